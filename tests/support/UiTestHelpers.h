#pragma once
// Helpers of the suites that drive the form classes without a display.
#include "MessageBox.h"
#include "TApplication.h"
#include "TWinControl.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

// Handles events until the condition holds; false after a wide time-out.
inline bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 60000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > timeoutMs) return false;
    Application->ProcessMessages();
  }
  return true;
}

// A press and release of the button at the centre of the control; graphic controls
// get it through their parent.
inline void PressAndRelease(TControl* Control, Qt::MouseButton Button = Qt::LeftButton) {
  QPoint At(Control->Width() / 2, Control->Height() / 2);
  TWinControl* window = dynamic_cast<TWinControl*>(Control);
  if (!window) {
    window = Control->Parent();
    At += QPoint(Control->Left(), Control->Top());
  }
  QWidget* widget = window->Widget();
  const QPointF local(At);
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent e(type, local, local, widget->mapToGlobal(local), Button,
                  type == QEvent::MouseButtonPress ? Button : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &e);
  }
}

// A press and release of a key on the control's widget (the input goes to the focus).
inline void Key(TWinControl* Control, int QtKey, const QString& Text = QString(),
                Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
  QKeyEvent down(QEvent::KeyPress, QtKey, Modifiers, Text);
  QApplication::sendEvent(Control->Widget(), &down);
  QKeyEvent up(QEvent::KeyRelease, QtKey, Modifiers, Text);
  QApplication::sendEvent(Control->Widget(), &up);
}

// Types the text key by key.
inline void Type(TWinControl* Control, const QString& Text) {
  for (QChar c : Text) Key(Control, c.toUpper().unicode(), QString(c));
}

// Answers message boxes without a display and records them.
class ScriptedMessageBoxes : public IMessageBoxBackend {
public:
  struct Box {
    std::string text, caption;
    UINT type;
  };
  explicit ScriptedMessageBoxes(int answer = IDOK) : answer(answer) { previous = SetMessageBoxBackend(this); }
  ~ScriptedMessageBoxes() override { SetMessageBoxBackend(previous); }
  ScriptedMessageBoxes(const ScriptedMessageBoxes&) = delete;
  ScriptedMessageBoxes& operator=(const ScriptedMessageBoxes&) = delete;
  int Show(HWND, const std::string& text, const std::string& caption, UINT type) override {
    boxes.push_back({text, caption, type});
    return answer;
  }
  int answer;
  std::vector<Box> boxes;

private:
  IMessageBoxBackend* previous;
};

#pragma once
// Helpers of the suites that drive the form classes without a display.
#include "MessageBox.h"
#include "TApplication.h"
#include "TWinControl.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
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

// The widget that takes the input of a control, and the control's point At in it:
// a graphic control gets its input through its parent.
inline QWidget* InputWidget(TControl* Control, QPoint& At) {
  TWinControl* window = dynamic_cast<TWinControl*>(Control);
  if (!window) {
    window = Control->Parent();
    At += QPoint(Control->Left(), Control->Top());
  }
  return window->Widget();
}

// Synthetic input at a client point of a control, as the window system sends it.
// A release holds no button; a move holds the given buttons.
inline void SendMouse(TControl* Control, QEvent::Type Type, int X, int Y, Qt::MouseButton Button = Qt::LeftButton,
                      Qt::KeyboardModifiers Mods = Qt::NoModifier, Qt::MouseButtons Held = Qt::NoButton) {
  QPoint at(X, Y);
  QWidget* widget = InputWidget(Control, at);
  const QPointF local(at);
  if (Type == QEvent::MouseButtonPress || Type == QEvent::MouseButtonDblClick) Held |= Button;
  if (Type == QEvent::MouseButtonRelease) Held &= ~Qt::MouseButtons(Button);
  QMouseEvent e(Type, local, local, widget->mapToGlobal(local), Type == QEvent::MouseMove ? Qt::NoButton : Button,
                Held, Mods);
  QApplication::sendEvent(widget, &e);
}

inline void SendPress(TControl* Control, int X, int Y, Qt::MouseButton Button = Qt::LeftButton,
                      Qt::KeyboardModifiers Mods = Qt::NoModifier) {
  SendMouse(Control, QEvent::MouseButtonPress, X, Y, Button, Mods);
}
inline void SendRelease(TControl* Control, int X, int Y, Qt::MouseButton Button = Qt::LeftButton,
                        Qt::KeyboardModifiers Mods = Qt::NoModifier) {
  SendMouse(Control, QEvent::MouseButtonRelease, X, Y, Button, Mods);
}
inline void SendMove(TControl* Control, int X, int Y, Qt::MouseButtons Held = Qt::NoButton,
                     Qt::KeyboardModifiers Mods = Qt::NoModifier) {
  SendMouse(Control, QEvent::MouseMove, X, Y, Qt::NoButton, Mods, Held);
}

// A press and release of the button at the centre of the control.
inline void PressAndRelease(TControl* Control, Qt::MouseButton Button = Qt::LeftButton) {
  SendPress(Control, Control->Width() / 2, Control->Height() / 2, Button);
  SendRelease(Control, Control->Width() / 2, Control->Height() / 2, Button);
}

// A key pressed and released on a window control, with the text it types.
inline void SendKey(TWinControl* Control, int QtKey, const QString& Text = QString(),
                    Qt::KeyboardModifiers Mods = Qt::NoModifier) {
  QKeyEvent down(QEvent::KeyPress, QtKey, Mods, Text);
  QApplication::sendEvent(Control->Widget(), &down);
  QKeyEvent up(QEvent::KeyRelease, QtKey, Mods, Text);
  QApplication::sendEvent(Control->Widget(), &up);
}

// A wheel turn over a client point of a control (delta in eighths of a degree,
// 120 a notch; negative towards the user).
inline void SendWheel(TControl* Control, int X, int Y, int Delta, Qt::KeyboardModifiers Mods = Qt::NoModifier) {
  QPoint at(X, Y);
  QWidget* widget = InputWidget(Control, at);
  const QPointF local(at);
  QWheelEvent e(local, widget->mapToGlobal(local), QPoint(), QPoint(0, Delta), Qt::NoButton, Mods,
                Qt::NoScrollPhase, false);
  QApplication::sendEvent(widget, &e);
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

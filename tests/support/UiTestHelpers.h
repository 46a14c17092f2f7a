#pragma once
// Helpers of the suites that drive the form classes without a display.
#include "MessageBox.h"
#include "TApplication.h"
#include "TWinControl.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

// The control's pixel at X, Y of its back buffer, painted afresh.
inline COLORREF PixelOf(TWinControl* Control, int X, int Y) {
  Control->Repaint();
  const QRgb p = Control->BackBuffer()->pixel(X, Y);
  return RGB(BYTE(qRed(p)), BYTE(qGreen(p)), BYTE(qBlue(p)));
}

// Handles events until the condition holds; false after a wide time-out. Between
// events the loop sleeps instead of spinning, woken each millisecond for conditions
// that another thread changes without a message.
inline bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 60000) {
  QElapsedTimer clock;
  clock.start();
  QTimer wake;
  if (QCoreApplication::instance()) wake.start(1);
  while (!done()) {
    if (clock.elapsed() > timeoutMs) return false;
    if (wake.isActive()) Application->HandleMessage();
    else Application->ProcessMessages();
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

// The key that types a character on a keyboard layout ("us" or "de"), as X delivers
// it: the X key code, Shift or AltGr, the Qt key and the character as text. Code 0
// when the layout has no such key.
struct TLayoutKey {
  quint32 Code = 0;
  Qt::KeyboardModifiers Mods;
  quint32 State = 0;  // the X modifier bits: Shift 0x1, AltGr (Mod5) 0x80
  int QtKey = 0;
  QString Text;
};

inline TLayoutKey LayoutKey(const std::string& Layout, char32_t Ch) {
  // Per key code: what it types alone, with Shift and with AltGr.
  struct Key {
    quint32 code;
    const char* levels;  // UTF-8, one character per level
  };
  static const std::vector<Key> us = {
      {10, "1!"}, {11, "2@"}, {12, "3#"}, {13, "4$"}, {14, "5%"}, {15, "6^"}, {16, "7&"}, {17, "8*"},
      {18, "9("}, {19, "0)"}, {20, "-_"}, {21, "=+"}, {34, "[{"}, {35, "]}"}, {47, ";:"}, {48, "'\""},
      {49, "`~"}, {51, "\\|"}, {59, ",<"}, {60, ".>"}, {61, "/?"}};
  static const std::vector<Key> de = {
      {10, "1!"}, {11, "2\"\u00b2"}, {12, "3\u00a7\u00b3"}, {13, "4$"}, {14, "5%"}, {15, "6&"},
      {16, "7/{"}, {17, "8(["}, {18, "9)]"}, {19, "0=}"}, {20, "\u00df?\\"}, {35, "+*~"},
      {34, "\u00fc\u00dc"}, {47, "\u00f6\u00d6"}, {48, "\u00e4\u00c4"}, {51, "#'"},
      {59, ",;"}, {60, ".:"}, {61, "-_"}, {94, "<>|"}, {24, "qQ@"}, {26, "eE\u20ac"}, {58, "mM\u00b5"}};
  const bool german = Layout == "de";
  const char* letterRows[3] = {german ? "qwertzuiop" : "qwertyuiop", "asdfghjkl", german ? "yxcvbnm" : "zxcvbnm"};
  const quint32 firstCodes[3] = {24, 38, 52};
  TLayoutKey key;
  int level = -1;
  for (const Key& k : german ? de : us) {
    const QList<uint> chars = QString::fromUtf8(k.levels).toUcs4();
    for (int l = 0; l < chars.size() && level < 0; ++l)
      if (chars[l] == Ch) {
        key.Code = k.code;
        level = l;
      }
  }
  for (int row = 0; row < 3 && level < 0; ++row)
    for (int i = 0; letterRows[row][i] && level < 0; ++i) {
      const char32_t c = static_cast<char32_t>(letterRows[row][i]);
      if (Ch == c || Ch == c - 32) {
        key.Code = firstCodes[row] + static_cast<quint32>(i);
        level = Ch == c ? 0 : 1;
      }
    }
  if (level < 0) return key;
  key.Mods = level == 1 ? Qt::ShiftModifier : level == 2 ? Qt::GroupSwitchModifier : Qt::NoModifier;
  key.State = level == 1 ? 0x1 : level == 2 ? 0x80 : 0;
  key.Text = QString::fromUcs4(&Ch, 1);
  key.QtKey = static_cast<int>(QChar::toUpper(Ch));  // as Qt names the key of a character
  return key;
}

// Types a line key by key on a window control as a keyboard of the layout sends it.
// False when the layout has no key for one of its characters.
inline bool SendLayoutText(TWinControl* Control, const std::string& Layout, const QString& Line) {
  for (const char32_t ch : Line.toUcs4()) {
    const TLayoutKey k = LayoutKey(Layout, ch);
    if (!k.Code) return false;
    QKeyEvent down(QEvent::KeyPress, k.QtKey, k.Mods, k.Code, 0, k.State, k.Text);
    QApplication::sendEvent(Control->Widget(), &down);
    QKeyEvent up(QEvent::KeyRelease, k.QtKey, k.Mods, k.Code, 0, k.State, k.Text);
    QApplication::sendEvent(Control->Widget(), &up);
  }
  return true;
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

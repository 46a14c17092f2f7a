#pragma once
// Helpers of the flat-control suites: synthetic input, pixels of what a control shows,
// and a plain form to hold the controls.
#include "Gdi.h"
#include "TControl.h"
#include "TForm.h"
#include "TWinControl.h"
#include "UiTestHelpers.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QWidget>
#include <gtest/gtest.h>

#include <string>

// A mouse event at a client position of a control; graphic controls through their parent.
inline void SendMouse(TControl* Control, QEvent::Type Type, int X, int Y, Qt::MouseButton Button = Qt::LeftButton) {
  auto* window = dynamic_cast<TWinControl*>(Control);
  if (!window) {
    window = Control->Parent();
    X += Control->Left();
    Y += Control->Top();
  }
  QWidget* widget = window->Widget();
  const QPointF local(X + window->NonClientMargins().left, Y + window->NonClientMargins().top);
  const QPointF global = widget->mapToGlobal(local);
  const Qt::MouseButtons held = Type == QEvent::MouseButtonRelease || Type == QEvent::MouseMove
                                    ? Qt::MouseButtons(Qt::NoButton)
                                    : Qt::MouseButtons(Button);
  QMouseEvent e(Type, local, local, global, Type == QEvent::MouseMove ? Qt::NoButton : Button, held, Qt::NoModifier);
  QApplication::sendEvent(widget, &e);
}

// A press and a release at a client position.
inline void SendClick(TControl* Control, int X, int Y) {
  SendMouse(Control, QEvent::MouseButtonPress, X, Y);
  SendMouse(Control, QEvent::MouseButtonRelease, X, Y);
}

// The pointer to a client position of a control (enter and leave follow).
inline void MovePointerTo(TControl* Control, int X, int Y) {
  const TPoint p = Control->ClientToScreen(TPoint(X, Y));
  SetCursorPos(p.x, p.y);
  SendMouse(Control, QEvent::MouseMove, X, Y, Qt::NoButton);
}

inline void SendKey(TWinControl* Control, int QtKey, const QString& Text = QString(),
                    Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
  QKeyEvent down(QEvent::KeyPress, QtKey, Modifiers, Text);
  QApplication::sendEvent(Control->Widget(), &down);
  QKeyEvent up(QEvent::KeyRelease, QtKey, Modifiers, Text);
  QApplication::sendEvent(Control->Widget(), &up);
}

// The colour a TColor shows as.
inline QRgb RgbOf(TColor Color) {
  const COLORREF c = ColorToRGB(Color);
  return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}

// What a window control shows, as the widget draws itself.
inline QImage Grab(TWinControl* Control) {
  return Control->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// What a control painted into its window's back buffer (graphic controls: their parent's).
inline QRgb BufferPixel(TControl* Control, int X, int Y) {
  auto* window = dynamic_cast<TWinControl*>(Control);
  if (!window) {
    window = Control->Parent();
    X += Control->Left();
    Y += Control->Top();
  }
  window->Update();
  const TRect m = window->NonClientMargins();
  return window->BackBuffer()->pixel(X + m.left, Y + m.top) | 0xFF000000u;
}

// Whether a pixel has the colour; prints both on failure.
inline testing::AssertionResult HasColor(const QImage& Image, int X, int Y, TColor Color) {
  const QRgb want = RgbOf(Color) | 0xFF000000u;
  const QRgb got = Image.pixel(X, Y) | 0xFF000000u;
  if (got == want) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "pixel (" << X << ", " << Y << ") is #" << std::hex << (got & 0xFFFFFF)
                                     << ", expected #" << (want & 0xFFFFFF);
}

// A borderless form on the offscreen screen, freed with the fixture.
class FlatControlsTest : public testing::Test {
protected:
  void SetUp() override {
    SetDeterministicFonts(true);
    SetCursorPos(5, 5);  // away from the form
    Form = new TForm(nullptr);
    Form->SetBorderStyle(bsNone);
    Form->SetBounds(100, 100, 400, 300);
    Form->SetColor(0x37371C);
  }
  void TearDown() override {
    SetMouseButtonSource(nullptr);
    SetCaptureControl(nullptr);
    FreeAndNil(Form);
    SetDeterministicFonts(false);
  }
  template <class T>
  T* Place(int Left, int Top, int Width, int Height, TWinControl* Parent = nullptr) {
    T* control = new T(Form);
    control->SetParent(Parent ? Parent : Form);
    control->SetBounds(Left, Top, Width, Height);
    return control;
  }
  TForm* Form = nullptr;
};

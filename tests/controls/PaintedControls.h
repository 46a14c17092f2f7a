#pragma once
// Helpers of the painted-control suites: a shown form to put controls on, synthetic
// mouse and key input, and the pixels of a window's back buffer.
#include "Gdi.h"
#include "TForm.h"
#include "UiTestHelpers.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

// A form without border at (100, 100), shown, with fonts that measure the same everywhere.
class PaintedForm : public testing::Test {
protected:
  void SetUp() override {
    SetDeterministicFonts(true);
    form = std::make_unique<TForm>(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetBounds(100, 100, 500, 300);
    form->SetColor(static_cast<TColor>(RGB(10, 20, 30)));
    form->Show();
  }
  void TearDown() override {
    SetMouseButtonSource(nullptr);
    SetCaptureControl(nullptr);
    form.reset();
    SetDeterministicFonts(false);
  }

  // A control of the given type on the form (or on Parent).
  template <class T>
  T* Make(int Left, int Top, int Width, int Height, TWinControl* Parent = nullptr) {
    T* c = new T(form.get());
    c->SetParent(Parent ? Parent : form.get());
    c->SetBounds(Left, Top, Width, Height);
    return c;
  }

  std::unique_ptr<TForm> form;
};

// The pixel at a client position of a window control after a repaint.
inline COLORREF Pixel(TWinControl* c, int x, int y) {
  c->Repaint();
  const QRgb p = c->BackBuffer()->pixel(x + c->NonClientMargins().left, y + c->NonClientMargins().top);
  return RGB(BYTE(qRed(p)), BYTE(qGreen(p)), BYTE(qBlue(p)));
}

// The pixel at a position of a control, a graphic one read from its parent's buffer.
inline COLORREF Pixel(TControl* c, int x, int y) {
  if (auto* w = dynamic_cast<TWinControl*>(c)) return Pixel(w, x, y);
  return Pixel(c->Parent(), c->Left() + x, c->Top() + y);
}

// What a control shows now: its area of its window's back buffer, after a repaint.
inline QImage Grab(TControl* c) {
  TWinControl* w = dynamic_cast<TWinControl*>(c);
  QRect area(0, 0, c->Width(), c->Height());
  if (!w) {
    w = c->Parent();
    area.translate(c->Left(), c->Top());
  }
  w->Repaint();
  return w->BackBuffer()->copy(area.translated(w->NonClientMargins().left, w->NonClientMargins().top));
}

// A pixel of a grabbed image as COLORREF.
inline COLORREF At(const QImage& img, int x, int y) {
  const QRgb p = img.pixel(x, y);
  return RGB(BYTE(qRed(p)), BYTE(qGreen(p)), BYTE(qBlue(p)));
}

// A mouse event at a client position of a control (graphic ones through their parent).
inline void Mouse(TControl* c, QEvent::Type type, int x, int y, Qt::MouseButton button = Qt::LeftButton) {
  TWinControl* w = dynamic_cast<TWinControl*>(c);
  if (!w) {
    w = c->Parent();
    x += c->Left();
    y += c->Top();
  }
  QWidget* widget = w->Widget();
  const QPointF local(x + w->NonClientMargins().left, y + w->NonClientMargins().top);
  Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
  QMouseEvent e(type, local, local, widget->mapToGlobal(local), type == QEvent::MouseMove ? Qt::NoButton : button,
                held, Qt::NoModifier);
  QApplication::sendEvent(widget, &e);
}

inline void Click(TControl* c, int x, int y) {
  Mouse(c, QEvent::MouseButtonPress, x, y);
  Mouse(c, QEvent::MouseButtonRelease, x, y);
}

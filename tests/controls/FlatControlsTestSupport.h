#pragma once
// Helpers of the flat-control suites beside the painted-control ones: the pointer over a
// control, pixels of what a widget shows, and a form that is shown only when a test says.
#include "Gdi.h"
#include "PaintedControls.h"
#include "TControl.h"
#include "TForm.h"
#include "TWinControl.h"
#include "UiTestHelpers.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <gtest/gtest.h>

#include <string>

// The shadow colours that the suites give their controls, apart from every other colour.
constexpr TColor kShadow = 0x0000A0;
constexpr TColor kNonShadow = 0x00A000;

// The pointer to a client position of a control (enter and leave follow).
inline void MovePointerTo(TControl* Control, int X, int Y) {
  const TPoint p = Control->ClientToScreen(TPoint(X, Y));
  SetCursorPos(p.x, p.y);
  Mouse(Control, QEvent::MouseMove, X, Y, Qt::NoButton);
}

// What a window control shows, as its widget draws itself (a Qt widget with what the
// control paints over it).
inline QImage GrabWidget(TWinControl* Control) {
  return Control->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Whether a pixel has the colour; prints both on failure.
inline testing::AssertionResult HasColor(const QImage& Image, int X, int Y, TColor Color) {
  const COLORREF want = ColorToRGB(Color), got = At(Image, X, Y);
  if (got == want) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "pixel (" << X << ", " << Y << ") is $" << std::hex << got << ", expected $"
                                     << want;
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

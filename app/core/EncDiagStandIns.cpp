/*
 * Draws and drives a check box on top of TCustomControl. A click and the space bar both end in
 * Click, which hands the opposite state to SetChecked; that stores it, asks for a repaint and
 * fires the event. Paint redraws the whole control from the stored state.
 */
#include "EncDiagStandIns.h"

#include "TCanvas.h"

namespace standin {

namespace {

// The caption at the left, centred vertically, on a clear background.
void PaintCaption(TCanvas* Canvas, const TFont* Font, int Left, int Height, const std::string& Text) {
  Canvas->Font->Assign(*Font);
  Canvas->Brush->SetStyle(bsClear);
  Canvas->TextOut(Left, (Height - Canvas->TextHeight("Xg")) / 2, Text);
}

void Fill(TCanvas* Canvas, TColor Color, const TRect& Rect) {
  Canvas->Brush->SetStyle(bsSolid);
  Canvas->Brush->SetColor(Color);
  Canvas->FillRect(Rect);
}

}  // namespace

TwkCheckBox::TwkCheckBox(TComponent* AOwner) : TCustomControl(AOwner) {
  ControlStyle = csCaptureMouse | csClickEvents | csSetCaption | csDoubleClicks;
  SetTabStop(true);
}

// The state is stored before the inherited Click runs, so a handler already reads the new value.
// Calling this class's own Click here would toggle again without end. An equal value returns early
// and fires nothing.
void TwkCheckBox::SetChecked(bool Value) {
  if (Value == FChecked) return;
  FChecked = Value;
  Invalidate();
  TCustomControl::Click();
}

void TwkCheckBox::SetGlyphBkColor(TColor Value) {
  FGlyphBkColor = Value;
  Invalidate();
}

void TwkCheckBox::Paint() {
  Fill(Canvas(), Color(), ClientRect());
  // In a client height of 21 the 13 pixel box starts at 4.
  const int top = (ClientHeight() - 13) / 2;
  Fill(Canvas(), FGlyphBkColor, TRect(0, top, 13, top + 13));
  Canvas()->Brush->SetColor(clWhite);
  Canvas()->FrameRect(TRect(0, top, 13, top + 13));
  if (FChecked) {
    Canvas()->Pen->SetColor(clWhite);
    Canvas()->Pen->SetWidth(2);
    Canvas()->Polyline({TPoint(3, top + 6), TPoint(5, top + 9), TPoint(10, top + 3)});
    Canvas()->Pen->SetWidth(1);
  }
  PaintCaption(Canvas(), Font(), 18, ClientHeight(), Caption());
}

// A click changes the state, and SetChecked fires OnClick.
void TwkCheckBox::Click() { SetChecked(!FChecked); }

void TwkCheckBox::KeyPress(char32_t& Key) {
  TCustomControl::KeyPress(Key);
  if (Key == U' ') Click();
}

void TwkCheckBox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (CanFocus()) SetFocus();
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

}  // namespace standin

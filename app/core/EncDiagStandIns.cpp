#include "EncDiagStandIns.h"

#include "TCanvas.h"

#include <algorithm>

namespace standin {

namespace {

void Fill(TCanvas* Canvas, TColor Color, const TRect& Rect) {
  Canvas->Brush->SetStyle(bsSolid);
  Canvas->Brush->SetColor(Color);
  Canvas->FillRect(Rect);
}

int Channel(TColor Color, int Shift) { return static_cast<int>((ColorToRGB(Color) >> Shift) & 0xFF); }

}  // namespace

TwBlendPaint::TwBlendPaint(TComponent* AOwner) : TCustomControl(AOwner) {
  ControlStyle = csAcceptsControls | csCaptureMouse | csClickEvents | csDoubleClicks;
}

void TwBlendPaint::SetEndColor(TColor Value) {
  FEndColor = Value;
  Invalidate();
}

void TwBlendPaint::Paint() {
  const int width = std::max(1, ClientWidth());
  for (int x = 0; x < width; ++x) {
    const auto mix = [&](int shift) {
      return Channel(Color(), shift) + (Channel(FEndColor, shift) - Channel(Color(), shift)) * x / width;
    };
    Canvas()->Pen->SetColor(static_cast<TColor>(mix(0) | mix(8) << 8 | mix(16) << 16));
    Canvas()->MoveTo(x, 0);
    Canvas()->LineTo(x, ClientHeight());
  }
}

TwColorBtn::TwColorBtn(TComponent* AOwner) : TCustomControl(AOwner) {
  ControlStyle = csCaptureMouse | csClickEvents | csSetCaption | csOpaque | csDoubleClicks;
  SetTabStop(true);
}

void TwColorBtn::Paint() {
  const TRect r = ClientRect();
  Fill(Canvas(), Color(), r);
  Canvas()->Brush->SetColor(clWhite);
  Canvas()->FrameRect(r);
  Canvas()->Font->Assign(*Font());
  Canvas()->Brush->SetStyle(bsClear);
  const TSize size = Canvas()->TextExtent(Caption());
  Canvas()->TextOut((r.Width() - size.cx) / 2, (r.Height() - size.cy) / 2, Caption());
}

void TwColorBtn::KeyPress(char32_t& Key) {
  TCustomControl::KeyPress(Key);
  if (Key == U' ') Click();
}

void TwColorBtn::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (CanFocus()) SetFocus();
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

}  // namespace standin

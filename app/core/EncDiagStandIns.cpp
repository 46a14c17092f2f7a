#include "EncDiagStandIns.h"

#include "TCanvas.h"

#include <algorithm>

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

int Channel(TColor Color, int Shift) { return static_cast<int>((ColorToRGB(Color) >> Shift) & 0xFF); }

// The number of characters of UTF-8 text.
size_t CharacterCount(const std::string& Text) {
  return static_cast<size_t>(std::count_if(Text.begin(), Text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

}  // namespace

TLabel::TLabel(TComponent* AOwner) : TGraphicControl(AOwner) {}

void TLabel::Paint() { PaintCaption(Canvas(), Font(), 0, Height(), Caption()); }

void TLabel::TextChanged() {
  TGraphicControl::TextChanged();
  Invalidate();
}

TEdit::TEdit(TComponent* AOwner) : TCustomControl(AOwner) {
  ControlStyle = csCaptureMouse | csClickEvents | csDoubleClicks | csOpaque;
  SetTabStop(true);
}

void TEdit::SetPasswordChar(char Value) {
  if (Value == FPasswordChar) return;
  FPasswordChar = Value;
  Invalidate();
}

std::string TEdit::DisplayText() const {
  return FPasswordChar == 0 ? Text() : std::string(CharacterCount(Text()), FPasswordChar);
}

void TEdit::Paint() {
  Fill(Canvas(), Color(), ClientRect());
  PaintCaption(Canvas(), Font(), 3, Height(), DisplayText());
}

void TEdit::KeyPress(char32_t& Key) {
  TCustomControl::KeyPress(Key);
  if (Key == 8) {
    std::string text = Text();
    while (!text.empty() && (text.back() & 0xC0) == 0x80) text.pop_back();
    if (!text.empty()) text.pop_back();
    SetText(text);
  } else if (Key >= 0x20) {
    SetText(Text() + KeyCharToUtf8(Key));
  }
}

void TEdit::TextChanged() {
  TCustomControl::TextChanged();
  Invalidate();
  if (OnChange) OnChange(this);
}

void TEdit::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (CanFocus()) SetFocus();
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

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

TwkCheckBox::TwkCheckBox(TComponent* AOwner) : TCustomControl(AOwner) {
  ControlStyle = csCaptureMouse | csClickEvents | csSetCaption | csDoubleClicks;
  SetTabStop(true);
}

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

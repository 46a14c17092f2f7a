/*
 * Stores one level per channel and draws the leading channels as vertical bars. Setters only
 * change state and ask for a repaint; Paint later reads that state, composes the picture in an
 * off-screen bitmap and copies it to the control in one step. Changing either end of the range
 * sends the stored levels through SetChannel again, so the percentages Paint computes stay within
 * 0..100.
 */
#include "wkSpectrum.h"

#include "TBitmap.h"
#include "TCanvas.h"

#include <algorithm>
#include <limits>

TwkSpectrum::TwkSpectrum(TComponent* AOwner) : TGraphicControl(AOwner) {
  ControlStyle |= csOpaque;
  SetBounds(0, 0, 100, 100);
}

void TwkSpectrum::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  TGraphicControl::SetBounds(ALeft, ATop, std::max(AWidth, 20), std::max(AHeight, 35));
}

void TwkSpectrum::SetChannel(int Channel, int Value) {
  if (Channel < 1 || Channel > 100) return;
  // std::clamp needs its lower bound not to exceed the upper one, which the inner min ensures.
  FChannels[size_t(Channel - 1)] = std::clamp(Value, std::min(FMin, FMax), FMax);
  Invalidate();
}

int TwkSpectrum::GetChannel(int Channel) const {
  return Channel < 1 || Channel > 100 ? 0 : FChannels[size_t(Channel - 1)];
}

int TwkSpectrum::ValueToPercent(int Value) const {
  if (FMax == FMin) return 0;
  // The 64-bit difference cannot overflow even when the range spans all of int. The quotient drops
  // fractions: 1 in 0..3 gives 33.
  return static_cast<int>((int64_t(Value) - FMin) * 100 / (int64_t(FMax) - FMin));
}

void TwkSpectrum::SetNumberOfChannels(int Value) {
  Value = std::clamp(Value, 1, 100);
  if (Value == FNumberOfChannels) return;
  FNumberOfChannels = Value;
  Invalidate();
}

void TwkSpectrum::SetMin(int Value) {
  // With Max at 100, a Value of 150 stores 99. The inner max keeps the subtraction from
  // overflowing when Max is the lowest int; Min then equals Max.
  FMin = Value > FMax ? std::max(FMax, std::numeric_limits<int>::min() + 1) - 1 : Value;
  ClampChannels();
}

void TwkSpectrum::SetMax(int Value) {
  FMax = Value < FMin ? std::min(FMin, std::numeric_limits<int>::max() - 1) + 1 : Value;
  ClampChannels();
}

// Clamping loses information: lowering Max from 100 to 50 turns a level of 80 into 50, and raising
// Max again does not bring 80 back.
void TwkSpectrum::ClampChannels() {
  for (int c = 1; c <= 100; ++c) SetChannel(c, FChannels[size_t(c - 1)]);
  Invalidate();
}

void TwkSpectrum::SetBarColor(TColor Value) { FBarColor = Value; Invalidate(); }
void TwkSpectrum::SetBarOffColor(TColor Value) { FBarOffColor = Value; Invalidate(); }
void TwkSpectrum::SetFaceColor(TColor Value) { FFaceColor = Value; Invalidate(); }
void TwkSpectrum::SetTopColor(TColor Value) { FTopColor = Value; Invalidate(); }

void TwkSpectrum::SetTopSize(int Value) {
  if (Value == FTopSize) return;
  FTopSize = Value;
  Invalidate();
}

void TwkSpectrum::SetUseLed(bool Value) {
  if (Value == FUseLed) return;
  FUseLed = Value;
  Invalidate();
}

void TwkSpectrum::SetUseSep(bool Value) {
  if (Value == FUseSep) return;
  FUseSep = Value;
  Invalidate();
}

void TwkSpectrum::Paint() {
  const int W = Width(), H = Height();
  TBitmap buffer;
  buffer.SetPixelFormat(pf24bit);
  buffer.SetSize(W, H);
  TCanvas* c = buffer.Canvas();
  const auto penAndBrush = [c](TColor color) {
    c->Pen->SetColor(color);
    c->Brush->SetColor(color);
  };
  penAndBrush(FUseLed ? FBarOffColor : FFaceColor);
  c->Pen->SetWidth(1);
  c->FillRect(TRect(0, 0, W, H));

  // Columns and heights are exact integer quotients: a full bar reaches the top, and
  // the last column ends at the right edge.
  const int n = FNumberOfChannels;
  for (int i = 0; i < n; ++i) {
    const int p = ValueToPercent(FChannels[size_t(i)]);
    // Neighbouring columns share an edge, so rounding leaves no gaps: W = 100 and n = 3 give edges
    // 0, 33, 66 and 100.
    const int x1 = static_cast<int>(int64_t(i) * W / n);
    int x2 = static_cast<int>(int64_t(i + 1) * W / n);
    if (FUseSep) --x2;
    // H = 35 and p = 50 give top = 18. A p of 1 gives top = 35, equal to H, and no bar is drawn.
    const int top = H - p * H / 100;
    penAndBrush(FBarColor);
    if (top < H) c->Rectangle(x1, top, x2, H);
    c->Pen->SetColor(FFaceColor);
    c->MoveTo(x2, 0);
    c->LineTo(x2, H);
    penAndBrush(FTopColor);
    if (FTopSize > 0 && top < H) c->Rectangle(x1, top, x2, top + FTopSize);
  }
  // Drawn last, so the dark rows cut through bars, caps and background alike.
  if (FUseLed) {
    c->Pen->SetColor(FFaceColor);
    for (int y = 1; y <= H; y += 2) {
      c->MoveTo(0, y);
      c->LineTo(W, y);
    }
  }
  Canvas()->Draw(0, 0, &buffer);
  if (OnPaint) OnPaint(this);
}

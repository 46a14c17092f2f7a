/*
 * Draws a gauge that shows a value between a minimum and a maximum, as a solid bar with a caption
 * or, when a block count is set, as a row of blocks. Setters store the new state and ask for a
 * redraw; Paint draws the borders inwards and hands the remaining rectangle to PaintSolid or
 * PaintLeds. Both take the bar's length from FilledWidth and fill it from FTile, a control-sized
 * sheet of the repeated glyph, or with the bar colour while that sheet is empty.
 */
#include "wGauge.h"

#include "Gdi.h"
#include "SysUtils.h"
#include "TBitmap.h"
#include "TCanvas.h"

#include <algorithm>
#include <limits>

namespace {

// Skips empty and inverted rectangles, so the painters can pass a part of zero width, such as the
// unfilled part of a full bar.
void fillRect(TCanvas* Canvas, const TRect& R, TColor Color) {
  if (R.right <= R.left || R.bottom <= R.top) return;
  Canvas->Brush->SetStyle(bsSolid);
  Canvas->Brush->SetColor(Color);
  Canvas->FillRect(R);
}

void bevel(TCanvas* Canvas, TRect& R, TBevelCut Cut, int Width) {
  if (Cut == bvNone) return;
  const bool lowered = Cut == bvLowered;
  Frame3D(Canvas, R, lowered ? clBtnShadow : clBtnHighlight, lowered ? clBtnHighlight : clBtnShadow, Width);
}

}  // namespace

TwGauge::TwGauge(TComponent* AOwner)
    : TGraphicControl(AOwner), FGlyph(std::make_unique<TBitmap>()), FTile(std::make_unique<TBitmap>()) {
  // csOpaque promises that the control covers its whole area, so Paint has to fill margins, gaps
  // and leftovers itself.
  ControlStyle |= csOpaque;
  SetBounds(0, 0, 75, 30);
  SetColor(clBtnFace);
  SetParentColor(true);
}

TwGauge::~TwGauge() = default;

void TwGauge::SetMin(int Value) {
  // SetMax may need FMin + 1, which would overflow for the largest int.
  if (Value > std::numeric_limits<int>::max() - 1) return;
  FMin = Value;
  // Lifts the old maximum to FMin + 1 if the new minimum has reached it; Percent and FilledWidth
  // divide by the difference.
  SetMax(FMax);
}

void TwGauge::SetMax(int Value) {
  FMax = Value > FMin ? Value : FMin + 1;
  Repaint();
}

int TwGauge::Percent() const {
  const int64_t p = (int64_t(FValue) - FMin) * 100 / (int64_t(FMax) - FMin);
  return static_cast<int>(std::clamp<int64_t>(p, 0, 100));
}

void TwGauge::SetPercent(int Value) {
  const int64_t p = std::min(static_cast<uint8_t>(Value), uint8_t(100));
  // Rounds down, so Percent can read back less: with a range of 0 to 7, 50 percent stores 3, which
  // reads as 42.
  SetValue(static_cast<int>(FMin + (int64_t(FMax) - FMin) * p / 100));
}

void TwGauge::SetValue(int Value) {
  if (Value == FValue) return;
  const int before = Percent();
  FValue = Value < FMin ? FMin : std::min(Value, FMax);
  if (FValue == FMin)
    DoMinimum();
  else if (FValue == FMax)
    DoMaximum();
  // With a range of 0 to 1000, going from 501 to 502 stays at 50 percent and can skip the repaint.
  if (!DrawOnlyWhenPCTChange || Percent() != before) Repaint();
}

void TwGauge::AddValue(int Step) { SetValue(static_cast<int>(std::clamp<int64_t>(
    int64_t(FValue) + Step, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()))); }

void TwGauge::DoMinimum() {
  if (OnMinimum) OnMinimum(this);
}

void TwGauge::DoMaximum() {
  if (OnMaximum) OnMaximum(this);
}

void TwGauge::SetCaption(const std::string& Value) {
  TGraphicControl::SetCaption(Value);
  Repaint();
}

// Each of these stores the value and repaints at once, also when it is the same.
void TwGauge::SetCaptionStyle(gaCaptionStyle Value) { FCaptionStyle = Value; Repaint(); }
void TwGauge::SetBarColor(TColor Value) { FBarColor = Value; Repaint(); }
void TwGauge::SetNumberOfLed(int Value) { FNumberOfLed = Value; Repaint(); }
void TwGauge::SetSpaceBetweenLed(uint8_t Value) { FSpaceBetweenLed = Value; Repaint(); }
void TwGauge::SetMargin(uint8_t Value) { FMargin = Value; Repaint(); }
void TwGauge::SetFrameWidth(uint8_t Value) { FFrameWidth = Value; Repaint(); }
void TwGauge::SetBevelOuter(TBevelCut Value) { FBevelOuter = Value; Repaint(); }
void TwGauge::SetBevelInner(TBevelCut Value) { FBevelInner = Value; Repaint(); }

void TwGauge::SetBevelWidth(int Value) {
  if (Value >= 1) FBevelWidth = Value;
  Repaint();
}

void TwGauge::SetGlyph(const TBitmap* Value) {
  FGlyph = std::make_unique<TBitmap>();
  FGlyph->Assign(Value);
  BuildGlyphTile();
  Invalidate();
}

void TwGauge::Loaded() {
  TGraphicControl::Loaded();
  BuildGlyphTile();
}

void TwGauge::BuildGlyphTile() {
  FTile->SetSize(0, 0);
  if (FGlyph->Empty()) return;
  const int W = Width(), H = Height(), gw = FGlyph->Width(), gh = FGlyph->Height();
  FTile->SetPixelFormat(pf24bit);
  FTile->SetSize(W, H);
  // The <= adds a last, partly visible tile: height 30 with a 16-pixel glyph gives rows at 0 and
  // 16, and BitBlt clips the overhang.
  for (int a = 0; a <= H / gh; ++a)
    for (int b = 0; b <= W / gw; ++b)
      BitBlt(FTile->Canvas()->Handle(), b * gw, a * gh, gw, gh, FGlyph->Canvas()->Handle(), 0, 0, SRCCOPY);
}

std::string TwGauge::CaptionText() const {
  std::vector<int32_t> args;
  switch (FCaptionStyle) {
    case gaPctBar: args = {Percent()}; break;
    case gaTotalBar: args = {FValue}; break;
    case gaTotPct: args = {FValue, Percent()}; break;
    case gaPctTot: args = {Percent(), FValue}; break;
  }
  try {
    return Format(Caption(), args);
  } catch (const EConvertError&) {
    // Nothing may leave a paint: the pattern shows as it stands.
    return Caption();
  }
}

int TwGauge::FilledWidth(int w) const {
  const int64_t a = int64_t(w) * (int64_t(FValue) - FMin) / (int64_t(FMax) - FMin);
  // The inner max keeps the upper bound from dropping below zero when the borders leave no room,
  // as clamp requires.
  return static_cast<int>(std::clamp<int64_t>(a, 0, std::max(0, w)));
}

void TwGauge::Paint() {
  TCanvas* c = Canvas();
  const int W = Width(), H = Height();
  // A changed control size is noticed here, before either painter copies from the tile.
  if (!FGlyph->Empty() && (FTile->Width() != W || FTile->Height() != H)) BuildGlyphTile();

  TRect r(0, 0, W, H);
  int64_t b = 0;
  bevel(c, r, FBevelOuter, FBevelWidth);
  if (FBevelOuter != bvNone) b += FBevelWidth;
  Frame3D(c, r, Color(), Color(), FFrameWidth);
  bevel(c, r, FBevelInner, FBevelWidth);
  if (FBevelInner != bvNone) b += FBevelWidth;
  b += FFrameWidth;
  // Two bevels of 1 and a frame of 2 give an inset of 4. The cap keeps the sum within int however
  // wide the borders are.
  const int inset = static_cast<int>(std::min<int64_t>(b, std::max(W, H)));
  r = TRect(inset, inset, W - inset, H - inset);
  c->Brush->SetStyle(bsSolid);
  c->Brush->SetColor(Color());
  for (int i = 0; i < FMargin; ++i) {
    c->FrameRect(r);
    InflateRect(&r, -1, -1);
  }
  if (FNumberOfLed > 0)
    PaintLeds(c, r);
  else
    PaintSolid(c, r);
  if (OnPaint) OnPaint(this);
}

void TwGauge::PaintSolid(TCanvas* c, const TRect& R) {
  const int w = R.Width(), h = R.Height();
  const int a = FilledWidth(w);
  const TRect filled(R.left, R.top, R.left + a, R.bottom), empty(R.left + a, R.top, R.right, R.bottom);
  const bool tiled = !FTile->Empty();
  fillRect(c, empty, Color());
  if (tiled && a > 0)
    BitBlt(c->Handle(), filled.left, filled.top, a, h, FTile->Canvas()->Handle(), 0, 0, SRCCOPY);
  else if (!tiled)
    fillRect(c, filled, FBarColor);
  if (Caption().empty()) return;

  const std::string text = CaptionText();
  c->Font->Assign(*Font());
  const TSize size = c->TextExtent(text);
  const int x = size.cx < w ? R.left + (w - size.cx) / 2 : R.left;
  const int y = size.cy < h ? R.top + (h - size.cy) / 2 : R.top;
  if (tiled) {
    c->Brush->SetStyle(bsClear);
    c->Font->SetColor(FBarColor);
    c->TextRect(R, x, y, text);
    return;
  }
  // Drawn twice, clipped: inverted where the bar covers it.
  c->Font->SetColor(Color());
  c->Brush->SetColor(FBarColor);
  if (a > 0) c->TextRect(filled, x, y, text);
  c->Font->SetColor(FBarColor);
  c->Brush->SetColor(Color());
  if (a < w) c->TextRect(empty, x, y, text);
}

void TwGauge::PaintLeds(TCanvas* c, const TRect& R) {
  const int w = R.Width(), h = R.Height(), n = FNumberOfLed, space = FSpaceBetweenLed;
  const int pitch = w / n;
  // Width 100 with 10 blocks and a space of 2 gives (100 - 18) / 10 = 8. The minimum of 1 keeps x
  // moving, so the loop below ends.
  const int d = static_cast<int>(std::max<int64_t>(1, (int64_t(w) - int64_t(space) * (n - 1)) / n));
  const int end = R.left + FilledWidth(w);
  const bool tiled = !FTile->Empty();
  int x = R.left;
  // A block is drawn whole once the filled length reaches into it: with blocks of 8 every 10
  // pixels, a length of 45 lights five, the last spanning 40 to 48. One that would cross the right
  // edge is left out.
  while (x < end && x + d <= R.right) {
    if (tiled)
      BitBlt(c->Handle(), x, R.top, d, h, FTile->Canvas()->Handle(), x - R.left, 0, SRCCOPY);
    else
      fillRect(c, TRect(x, R.top, x + d, R.bottom), FBarColor);
    if (x + pitch <= R.right) {
      fillRect(c, TRect(x + d, R.top, x + pitch, R.bottom), Color());
      x += space;
    }
    x += d;
  }
  if (x < R.right) fillRect(c, TRect(x, R.top, R.right, R.bottom), Color());
}

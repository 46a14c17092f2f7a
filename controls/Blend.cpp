/*
 * Paints a panel's area as a series of solid strips whose colours run from the panel's Color to
 * its end colour, or with a steel pattern. The gradient object holds the start colour and the
 * differences per channel; the panel template owns one and refreshes it whenever CM_COLORCHANGED
 * passes through its window procedure. SetColors must therefore have run before the strips are
 * painted, which the panel constructor sees to. Painting picks one geometry, limits the number of
 * steps to what the area can hold, and asks StepColor for the colour of each step.
 */
#include "Blend.h"

#include "Gdi.h"
#include "SlideBar.h"
#include "TBitmap.h"
#include "TCanvas.h"

#include <algorithm>

namespace {

// A COLORREF keeps red in the lowest byte, then green, then blue, hence the shifts 0, 8 and 16.
uint8_t channel(COLORREF c, int shift) { return static_cast<uint8_t>((c >> shift) & 0xFF); }

// Works like FillRect: a rectangle with right <= left or bottom <= top fills nothing
// (a blit with a negative size would paint the mirrored rectangle).
void fill(TCanvas* Canvas, int l, int t, int r, int b) {
  if (r <= l || b <= t) return;
  PatBlt(Canvas->Handle(), l, t, r - l, b - t, PATCOPY);
}

// The edge of strip k of count across size pixels: k * size / count rounded to nearest.
// In 64 bits, so Bands + 1 cannot overflow.
int stripEdge(int64_t k, int size, int64_t count) {
  // Each strip ends where the next begins, so there are no gaps or overlaps. For 100 pixels in 3
  // strips the edges are 0, 203 / 6 = 33, 403 / 6 = 67 and 603 / 6 = 100.
  return static_cast<int>((k * size * 2 + count) / (count * 2));
}

}  // namespace

void TBlendGradient::SetColors(TColor Start, TColor End) {
  const COLORREF s = ColorToRGB(Start), e = ColorToRGB(End);
  r0 = channel(s, 0);
  g0 = channel(s, 8);
  b0 = channel(s, 16);
  // A difference runs from -255 to 255, so it needs a signed type wider than a byte.
  dr = static_cast<int16_t>(channel(e, 0) - r0);
  dg = static_cast<int16_t>(channel(e, 8) - g0);
  db = static_cast<int16_t>(channel(e, 16) - b0);
}

// Step 0 is the start colour and step n the end colour. A channel from 200 to 100 has the
// difference -100, so step 1 of 4 gives 200 - 25 = 175. n must not be 0; the painters go to
// PaintStart in that case.
COLORREF TBlendGradient::StepColor(int k, int n) const {
  const auto step = [&](uint8_t start, int16_t diff) {
    return static_cast<BYTE>(static_cast<uint16_t>(start + MulDiv(k, diff, n)) & 0xFF);
  };
  return RGB(step(r0, dr), step(g0, dg), step(b0, db));
}

void TBlendGradient::Paint(TCanvas* Canvas, int W, int H) const {
  if (SteelLook) {
    Canvas->Brush->SetBitmap(SteelPatternBitmap());
    Canvas->FillRect(TRect(0, 0, W, H));
    // Taken off again so that later fills with this brush are not patterned.
    Canvas->Brush->SetBitmap(nullptr);
    return;
  }
  Canvas->Brush->SetStyle(bsSolid);
  switch (FillType) {
    case gHorz: PaintStrips(Canvas, W, H, false); break;
    case gVert: PaintStrips(Canvas, W, H, true); break;
    case gCenter: PaintCenter(Canvas, W, H); break;
    case gTopLeftBottomRight: PaintCorner(Canvas, W, H, true); break;
    case gTopRightBottomLeft: PaintCorner(Canvas, W, H, false); break;
    case gDiagLeft: PaintDiagonal(Canvas, W, H, true); break;
    case gDiagRight: PaintDiagonal(Canvas, W, H, false); break;
  }
}

// No steps to divide into: the whole area in the start colour, the one step there is.
void TBlendGradient::PaintStart(TCanvas* Canvas, int W, int H) const {
  Canvas->Brush->SetColor(static_cast<TColor>(StepColor(0, 1)));
  fill(Canvas, 0, 0, W, H);
}

void TBlendGradient::PaintStrips(TCanvas* Canvas, int W, int H, bool Vertical) const {
  if (Bands < 0) return;
  if (Bands == 0) return PaintStart(Canvas, W, H);
  const int64_t count = int64_t(Bands) + 1;
  const int size = Vertical ? H : W;
  // With more strips than pixels some have from == to and a width of 0: 256 strips across 100
  // pixels leave at most 100 visible.
  for (int k = 0; k <= Bands; ++k) {
    Canvas->Brush->SetColor(static_cast<TColor>(StepColor(k, Bands)));
    const int from = stripEdge(k, size, count), to = stripEdge(int64_t(k) + 1, size, count);
    if (Vertical)
      PatBlt(Canvas->Handle(), 0, from, W, to - from, PATCOPY);
    else
      PatBlt(Canvas->Handle(), from, 0, to - from, H, PATCOPY);
    if (k == Bands) break;  // k + 1 would overflow at the largest Bands
  }
}

void TBlendGradient::PaintCenter(TCanvas* Canvas, int W, int H) const {
  // At most half the shorter side, so that each ring is at least one pixel thick. For 100x60 and 8
  // bands dx is 6 and dy is 3; eight rings leave a 4x12 middle for the end colour.
  const int n = std::min({Bands, W / 2, H / 2});
  if (n <= 0) return PaintStart(Canvas, W, H);
  const int dx = std::max(1, (W / 2) / n), dy = std::max(1, (H / 2) / n);
  TRect r(0, 0, W, H);
  for (int k = 0; k <= n; ++k) {
    Canvas->Brush->SetColor(static_cast<TColor>(StepColor(k, n)));
    if (k < n) {
      fill(Canvas, r.left, r.top, r.right, r.top + dy);
      // The side bars stop short of the top and bottom bars, so no pixel of the ring is painted
      // twice.
      fill(Canvas, r.left, r.top + dy, r.left + dx, r.bottom - dy);
      fill(Canvas, r.left, r.bottom - dy, r.right, r.bottom);
      fill(Canvas, r.right - dx, r.top + dy, r.right, r.bottom - dy);
    } else {
      fill(Canvas, r.left, r.top, r.right, r.bottom);
    }
    InflateRect(&r, -dx, -dy);
  }
}

void TBlendGradient::PaintCorner(TCanvas* Canvas, int W, int H, bool BottomRight) const {
  const int n = std::min({Bands, W, H});
  if (n <= 0) return PaintStart(Canvas, W, H);
  const int dx = std::max(1, W / n), dy = std::max(1, H / n);
  TRect r(0, 0, W, H);
  // Counts down because the L-shaped strips start at the far corner, which gets the end colour,
  // and shrink towards the start corner. The division rounds down, so a rest can remain: 19x19
  // with 10 bands gives 11 strips of one pixel and leaves 8x8.
  for (int k = n; k >= 0; --k) {
    Canvas->Brush->SetColor(static_cast<TColor>(StepColor(k, n)));
    fill(Canvas, r.left, r.bottom - dy, r.right, r.bottom);
    if (BottomRight) {
      fill(Canvas, r.right - dx, r.top, r.right, r.bottom);
      r = TRect(0, 0, r.right - dx, r.bottom - dy);
    } else {
      fill(Canvas, r.left, r.top, r.left + dx, r.bottom);
      r = TRect(r.left + dx, r.top, r.right, r.bottom - dy);
    }
  }
  // The corner left over, in the last colour set: the start colour.
  fill(Canvas, r.left, r.top, r.right, r.bottom);
}

void TBlendGradient::PaintDiagonal(TCanvas* Canvas, int W, int H, bool FromLeft) const {
  const int n = std::min({Bands, W, H});
  if (n <= 0) return PaintStart(Canvas, W, H);
  const int dx = std::max(1, W / n), dy = std::max(1, H / n);
  // The leading edge of the first band passes through the top corner of its side.
  int x1 = FromLeft ? -W : 0, x2 = FromLeft ? W : 2 * W, y1 = -H, y2 = H;
  // From the right, the polygon covers all of the area below its leading edge, so each band paints
  // over the rest of the one before and the rising order of k matters. The pen takes the band's
  // colour too, or the outline would show as lines.
  const auto band = [&](COLORREF color, bool last) {
    Canvas->Brush->SetColor(static_cast<TColor>(color));
    Canvas->Pen->SetColor(static_cast<TColor>(color));
    if (FromLeft)
      Canvas->Polygon({TPoint(x1, y2), TPoint(x2, y1), TPoint(x2 + dx, y1 + dy),
                       last ? TPoint(W, H) : TPoint(x1 + dx, y2 + dy)});
    else
      Canvas->Polygon({TPoint(x1, y1), TPoint(x2, y2), TPoint(x2 - dx, y2 + dy), TPoint(x1 - dx, y2 + dy)});
  };
  for (int k = 0; k <= n; ++k) {
    band(StepColor(k, n), false);
    x1 += FromLeft ? dx : -dx;
    x2 += FromLeft ? dx : -dx;
    y1 += dy;
    y2 += dy;
  }
  // Covers what rounding left at the far corner. From the left on 19x19 with 10 bands, the leading
  // edge has only reached (11, 11), and the last point (W, H) stretches the polygon over the
  // remainder.
  band(StepColor(n, n), true);
}

template <class Base>
TBlendPanel<Base>::TBlendPanel(TComponent* AOwner) : Base(AOwner) {
  this->SetBounds(0, 0, 30, 30);
  this->SetColor(clFuchsia);
  // Runs this class's WndProc, which fills in the start colour and differences that the gradient
  // needs before its first paint.
  this->Perform(CM_COLORCHANGED);
}

template <class Base>
void TBlendPanel<Base>::SetEndColor(TColor Value) {
  if (Value == FGradient.EndColor) return;
  FGradient.EndColor = Value;
  this->Perform(CM_COLORCHANGED);
}

template <class Base>
void TBlendPanel<Base>::SetBands(int Value) {
  if (Value == FGradient.Bands) return;
  FGradient.Bands = Value;
  this->Perform(CM_COLORCHANGED);
}

template <class Base>
void TBlendPanel<Base>::SetFillType(gradType Value) {
  FGradient.FillType = Value;
  this->Perform(CM_COLORCHANGED);
}

template <class Base>
void TBlendPanel<Base>::SetSteelLook(bool Value) {
  if (Value == FGradient.SteelLook) return;
  FGradient.SteelLook = Value;
  // The pattern does not depend on the colours, so a repaint is enough.
  this->Refresh();
}

template <class Base>
void TBlendPanel<Base>::Paint() {
  FGradient.Paint(this->Canvas(), this->Width(), this->Height());
  if (OnPaint) OnPaint(this);
}

template <class Base>
void TBlendPanel<Base>::WndProc(TMessage& Message) {
  // The base class handles the message first; the gradient then takes its start colour from the
  // panel's current Color.
  Base::WndProc(Message);
  if (Message.Msg == CM_COLORCHANGED) FGradient.SetColors(this->Color(), FGradient.EndColor);
}

// The template bodies live in this file and the header declares these two instantiations extern,
// so a further base class needs a line in both places.
template class TBlendPanel<TCustomControl>;
template class TBlendPanel<TGraphicControl>;

TwBlendPaint::TwBlendPaint(TComponent* AOwner) : TBlendPanel<TCustomControl>(AOwner) {
  // Replaces the inherited style set, whereas the non-windowed twin adds to its own.
  ControlStyle = csAcceptsControls | csCaptureMouse | csClickEvents | csDoubleClicks;
}

TwNWBlendPaint::TwNWBlendPaint(TComponent* AOwner) : TBlendPanel<TGraphicControl>(AOwner) {
  ControlStyle |= csOpaque;
}

void TwNWBlendPaint::WndProc(TMessage& Message) {
  // Answered before the base class sees it, as a result of 0 means the panel was not hit.
  if (Message.Msg == CM_HITTEST && FPassMouseOn) {
    Message.Result = 0;
    return;
  }
  TBlendPanel<TGraphicControl>::WndProc(Message);
}

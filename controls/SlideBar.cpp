/*
 * Draws a slider and turns mouse and keyboard input into its value. BuildThumb paints the thumb
 * and its mask once for the current shape and colour, and Paint composes background, groove, ticks
 * and thumb off screen before copying them to the control. The mouse and key handlers work out a
 * new value and hand it to SetValue, which repaints and then fires the events. Paint also
 * refreshes the thumb rectangle that the next press is tested against. PositionToValue and
 * CalcThumbRect are inverse mappings, up to rounding, over the same track (the control's length
 * less the thumb's) and must change together.
 */
#include "SlideBar.h"

#include "Gdi.h"
#include "TBitmap.h"
#include "TCanvas.h"
#include "TStringList.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

TBitmap* SteelPatternBitmap() {
  // The lambda runs once, on the first call; later calls return the same bitmap, so callers must
  // not delete or alter it.
  static TBitmap* pattern = [] {
    auto* b = new TBitmap;
    b->SetPixelFormat(pf24bit);
    b->SetSize(8, 8);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) b->Canvas()->SetPixel(x, y, (x & 1) && (y & 1) ? clWhite : clSilver);
    return b;
  }();
  return pattern;
}

namespace {

// num / den rounded to the nearest integer, halves to even; den > 0.
int64_t roundHalfEven(int64_t num, int64_t den) {
  // C++ division truncates towards zero, so a negative remainder is turned into floor form first:
  // -7 / 2 gives q = -3, r = -1, then q = -4, r = 1. That is a tie with q even, so the result
  // stays -4. In the same way 5 / 2 gives 2 and 7 / 2 gives 4.
  int64_t q = num / den, r = num % den;
  if (r < 0) {
    --q;
    r += den;
  }
  if (2 * r > den || (2 * r == den && (q & 1))) ++q;
  return q;
}

// Stores a changed value; true when it changed.
template <class T>
bool store(T& Field, T Value) {
  if (Field == Value) return false;
  Field = Value;
  return true;
}

// Clamps in 64 bits before narrowing, so a sum that has left the int range still ends at the
// nearer limit.
int clampToRange(int64_t v, int lo, int hi) { return static_cast<int>(std::clamp<int64_t>(v, lo, hi)); }

// The thumb bitmap and its mask as one drawing surface: what a painter draws goes to
// the thumb in its colour and, where it makes the thumb opaque, black into the mask.
class ThumbPainter {
public:
  ThumbPainter(TBitmap& Thumb, TBitmap& Mask, int W, int H, TColor Body) : thumb(Thumb), mask(Mask), body(Body) {
    // White in the mask means transparent, so a painter must call clearMask or draw its opaque
    // parts in black. The thumb starts white as well and has to be made black wherever the mask
    // stays white, because the final OR would otherwise leave white pixels on the background.
    for (TBitmap* b : {&thumb, &mask}) {
      b->SetPixelFormat(pf24bit);
      b->SetSize(W, H);
      b->Canvas()->Brush->SetColor(clWhite);  // new bitmaps start white
      b->Canvas()->FillRect(TRect(0, 0, W, H));
    }
  }
  TCanvas* T() { return thumb.Canvas(); }
  TCanvas* M() { return mask.Canvas(); }
  // All opaque.
  void clearMask() { fillRect(M(), TRect(0, 0, mask.Width(), mask.Height()), clBlack); }
  void fillBody() { fillRect(T(), TRect(0, 0, thumb.Width(), thumb.Height()), body); }
  static void fillRect(TCanvas* c, const TRect& r, TColor color) {
    c->Brush->SetStyle(bsSolid);
    c->Brush->SetColor(color);
    c->FillRect(r);
  }
  static void line(TCanvas* c, TColor color, std::initializer_list<TPoint> points) {
    c->Pen->SetColor(color);
    c->Polyline(points);
  }
  // Pen and brush get the same colour, so the outline pixels belong to the filled shape.
  static void polygon(TCanvas* c, TColor color, std::initializer_list<TPoint> points) {
    c->Pen->SetColor(color);
    c->Brush->SetColor(color);
    c->Polygon(points);
  }
  void grey(std::initializer_list<TPoint> p) { line(T(), clGray, p); }
  void black(std::initializer_list<TPoint> p) { line(T(), clBlack, p); }
  void white(std::initializer_list<TPoint> p) { line(T(), clWhite, p); }
  // A part in the body colour that is opaque.
  void bodyPolygon(std::initializer_list<TPoint> p) {
    polygon(T(), body, p);
    polygon(M(), clBlack, p);
  }
  void bodyLine(std::initializer_list<TPoint> p) {
    line(T(), body, p);
    line(M(), clBlack, p);
  }
  // A pointer's notch: transparent (black in the thumb, white in the mask).
  void notch(std::initializer_list<TPoint> p) {
    polygon(T(), clBlack, p);
    polygon(M(), clWhite, p);
  }

  TBitmap& thumb;
  TBitmap& mask;
  TColor body;
};

void paintSquare(ThumbPainter& p) {
  p.clearMask();
  p.fillBody();
  p.grey({{0, 0}, {0, 18}, {18, 18}, {18, 0}, {0, 0}});
  p.grey({{2, 16}, {2, 2}, {17, 2}});
  // GDI leaves out the end point of a polyline, so the right edge runs on to y = -1 to make (19,
  // 0) black too.
  p.black({{0, 19}, {19, 19}, {19, -1}});
  p.white({{1, 1}, {1, 17}, {17, 17}, {17, 1}, {1, 1}});
}

void paintSquareHollow(ThumbPainter& p) {
  paintSquare(p);
  // Punches out the pixels 3 to 16 in both directions, since the right and bottom of a rectangle
  // are exclusive. Thumb and mask must get the same rectangle for the hole to show the background.
  ThumbPainter::fillRect(p.T(), TRect(3, 3, 17, 17), clBlack);
  ThumbPainter::fillRect(p.M(), TRect(3, 3, 17, 17), clWhite);
}

void paintRound(ThumbPainter& p, bool acrossLines) {
  ThumbPainter::fillRect(p.M(), TRect(0, 0, 15, 15), clWhite);
  p.M()->Pen->SetColor(clBlack);
  p.M()->Brush->SetColor(clBlack);
  // The mask's disc and the thumb's disc below use the same box, so the opaque area matches the
  // painted one. The fixed 15 agrees with the size thumbSize gives for both round styles.
  p.M()->Ellipse(0, 0, 15, 15);
  ThumbPainter::fillRect(p.T(), TRect(0, 0, 15, 15), clBlack);
  p.T()->Brush->SetColor(p.body);
  p.T()->Pen->SetColor(clGray);
  p.T()->Ellipse(0, 0, 15, 15);
  p.T()->Pen->SetColor(clWhite);
  // Arcs run counterclockwise from the first radial point to the second: from the upper right over
  // the top and left for the white edge, and with the points swapped round the lower right for the
  // black and grey ones.
  p.T()->Arc(1, 1, 14, 14, 15, 0, 5, 10);
  if (acrossLines)
    p.white({{2, 6}, {13, 6}});
  else
    p.white({{6, 2}, {6, 13}});
  p.T()->Pen->SetColor(clBlack);
  p.T()->Arc(0, 0, 15, 15, 5, 10, 15, 0);
  p.T()->Pen->SetColor(clGray);
  p.T()->Arc(0, 0, 14, 14, 5, 10, 15, 0);
  if (acrossLines)
    p.grey({{2, 8}, {13, 8}});
  else
    p.grey({{8, 2}, {8, 13}});
}

struct ThumbSize {
  int w, h;
};

// The coordinates in the painters are written for exactly these sizes, so a new size needs its
// shape redrawn as well. The default covers the six square styles.
ThumbSize thumbSize(TThumbStyle s) {
  switch (s) {
    case tsHorzHigh:
    case tsHorzLow: return {20, 10};
    case tsVertHigh:
    case tsVertLow: return {10, 20};
    case tsLeft:
    case tsRight: return {27, 11};
    case tsTop:
    case tsBottom: return {11, 27};
    case tsRound:
    case tsHorzRound: return {15, 15};
    default: return {20, 20};
  }
}

void paintThumb(TThumbStyle style, ThumbPainter& p) {
  switch (style) {
    case tsSquare: paintSquare(p); break;
    case tsSquarehollow: paintSquareHollow(p); break;
    case tsSquarehollowVert:
    case tsSquarehollowVLine:
      paintSquareHollow(p);
      // The two arrowheads reach from the frame into the hole, with tips at y = 6 and y = 12. They
      // are drawn after the hole and into the mask too, which makes their pixels opaque again; the
      // VLine style then joins the tips.
      p.bodyPolygon({{5, 2}, {9, 6}, {13, 2}});
      p.bodyPolygon({{5, 16}, {9, 12}, {13, 16}});
      if (style == tsSquarehollowVLine) p.bodyLine({{9, 5}, {9, 13}});
      break;
    case tsSquarehollowHorz:
    case tsSquarehollowHLine:
      paintSquareHollow(p);
      p.bodyPolygon({{2, 5}, {6, 9}, {2, 13}});
      p.bodyPolygon({{16, 5}, {12, 9}, {16, 13}});
      if (style == tsSquarehollowHLine) p.bodyLine({{5, 9}, {13, 9}});
      break;
    case tsHorzHigh:
      p.clearMask();
      p.fillBody();
      p.grey({{0, 9}, {0, 0}, {19, 0}});
      p.grey({{0, 5}, {18, 5}, {18, 8}, {2, 8}});
      p.grey({{18, 2}, {18, 3}});
      p.black({{19, 1}, {19, 9}, {0, 9}});
      p.white({{1, 6}, {1, 8}});
      p.white({{18, 1}, {1, 1}, {1, 4}, {18, 4}});
      break;
    case tsVertHigh:
      p.clearMask();
      p.fillBody();
      p.grey({{0, 19}, {0, 0}, {9, 0}, {5, 0}, {5, 18}, {2, 18}, {8, 18}, {8, 2}});
      p.black({{1, 19}, {9, 19}, {9, 0}});
      p.white({{6, 1}, {8, 1}});
      p.white({{1, 18}, {1, 1}, {4, 1}, {4, 17}});
      break;
    case tsHorzLow:
      p.clearMask();
      p.fillBody();
      p.grey({{19, 0}, {0, 0}, {0, 9}, {0, 4}, {18, 4}, {18, 2}, {18, 8}, {2, 8}});
      p.black({{1, 9}, {19, 9}, {19, 0}});
      p.white({{1, 8}, {1, 5}, {17, 5}});
      p.white({{1, 3}, {1, 1}, {18, 1}});
      break;
    case tsVertLow:
      p.clearMask();
      p.fillBody();
      p.grey({{0, 19}, {0, 0}, {9, 0}, {4, 0}, {4, 18}, {2, 18}, {8, 18}, {8, 2}});
      p.black({{9, 1}, {9, 19}, {0, 19}});
      p.white({{1, 18}, {1, 1}, {3, 1}});
      p.white({{8, 1}, {5, 1}, {5, 17}});
      break;
    case tsLeft:
      p.clearMask();
      // For the four pointer styles the mask is first made fully opaque and the corners beside the
      // tip are then cut out, so this order matters. The thumb is not filled with the body colour
      // here: pixels that no later polygon or line covers keep the white of the constructor and
      // act as highlights.
      p.notch({{0, 0}, {0, 10}, {7, 10}, {2, 5}, {7, 0}});
      ThumbPainter::polygon(p.T(), p.body, {{6, 5}, {9, 8}, {24, 8}, {24, 2}, {9, 2}});
      p.grey({{26, 0}, {8, 0}, {3, 5}, {7, 9}, {25, 9}, {25, 1}});
      // The part of this line below the notch lies on transparent pixels, where black changes
      // nothing, so it shows only under the body.
      p.black({{0, 10}, {26, 10}, {26, 0}});
      p.white({{25, 1}, {8, 1}, {4, 5}, {7, 8}});
      p.white({{8, 2}, {5, 5}, {8, 8}});
      break;
    case tsRight:
      p.clearMask();
      p.notch({{19, 0}, {26, 0}, {26, 10}, {19, 10}, {24, 5}});
      ThumbPainter::polygon(p.T(), p.body, {{2, 2}, {18, 2}, {21, 5}, {18, 8}, {2, 8}});
      p.grey({{0, 10}, {0, 0}, {18, 0}, {23, 5}});
      p.grey({{2, 9}, {18, 9}, {22, 5}});
      p.black({{1, 10}, {18, 10}, {24, 4}});
      p.white({{1, 9}, {1, 1}, {18, 1}, {22, 5}});
      break;
    case tsTop:
      p.clearMask();
      p.notch({{0, 6}, {0, 0}, {10, 0}, {10, 6}, {5, 1}});
      ThumbPainter::polygon(p.T(), p.body, {{5, 4}, {2, 7}, {2, 24}, {8, 24}, {8, 7}});
      p.grey({{5, 2}, {0, 7}, {0, 27}});
      p.grey({{0, 25}, {9, 25}, {9, 7}, {5, 3}});
      p.black({{1, 26}, {10, 26}, {10, 7}, {5, 2}});
      break;
    case tsBottom:
      p.clearMask();
      p.notch({{0, 20}, {5, 25}, {10, 20}, {10, 26}, {0, 26}});
      ThumbPainter::polygon(p.T(), p.body, {{2, 2}, {2, 19}, {5, 22}, {8, 19}, {8, 2}});
      p.grey({{10, 0}, {0, 0}, {0, 19}, {5, 24}});
      p.grey({{9, 2}, {9, 19}, {4, 24}});
      p.black({{10, 1}, {10, 19}, {4, 25}});
      p.white({{9, 1}, {1, 1}, {1, 19}, {5, 23}});
      break;
    case tsRound: paintRound(p, false); break;
    case tsHorzRound: paintRound(p, true); break;
  }
}

}  // namespace

TwSlideBar::TwSlideBar(TComponent* AOwner) : TCustomControl(AOwner), FLabels(std::make_unique<TStringList>()) {
  SetBounds(0, 0, 100, 20);
  SetTabStop(true);
  SetColor(clBtnFace);
  // Comes after SetColor, because the body colour is painted into the bitmap. Until here FThumb is
  // null, which the colour message handler checks.
  BuildThumb();
}

// Defaulted here, where TBitmap and TStringList are complete, because the unique_ptr members need
// the full types to delete them.
TwSlideBar::~TwSlideBar() = default;

void TwSlideBar::SetMin(int Value) {
  // Keeping Min strictly below Max guarantees a range of at least 1, by which CalcThumbRect and
  // PaintTicks divide. To go from 0..10 to 20..30, set Max first: SetMin(20) would be refused
  // while Max is 10.
  if (Value >= FMax || Value == FMin) return;
  FMin = Value;
  Invalidate();
}

void TwSlideBar::SetMax(int Value) {
  if (Value <= FMin || Value == FMax) return;
  FMax = Value;
  Invalidate();
}

void TwSlideBar::SetValue(int Value) {
  if (Value == FValue) return;
  if (Value >= FMin && Value <= FMax) FValue = Value;
  Repaint();
  if (OnChange) OnChange(this);
  // FValue is read afresh after OnChange, so if that handler sets another value, these tests see
  // the newer one.
  if (FValue == FMin && OnMinimum) OnMinimum(this);
  if (FValue == FMax && OnMaximum) OnMaximum(this);
}

void TwSlideBar::SetOrientation(TOrientation Value) { if (store(FOrientation, Value)) Invalidate(); }
void TwSlideBar::SetStyle(TBarStyle Value) { if (store(FStyle, Value)) Invalidate(); }
void TwSlideBar::SetFocusColor(TColor Value) { if (store(FFocusColor, Value)) Invalidate(); }
void TwSlideBar::SetNonFocusColor(TColor Value) { if (store(FNonFocusColor, Value)) Invalidate(); }
void TwSlideBar::SetTickWhere(TBarTickStyle Value) { if (store(FTickWhere, Value)) Invalidate(); }
void TwSlideBar::SetTickSize(int Value) { if (store(FTickSize, Value)) Invalidate(); }
void TwSlideBar::SetTickSpace(int Value) { if (store(FTickSpace, Value)) Invalidate(); }
void TwSlideBar::SetSteelLook(bool Value) { if (store(FSteelLook, Value)) Invalidate(); }

// Below 1 the tick loop would never end.
void TwSlideBar::SetStepPerTick(int32_t Value) {
  if (Value >= 1 && store(FStepPerTick, Value)) Invalidate();
}

void TwSlideBar::SetTickStyle(TwTickStyle Value) {
  FTickStyle = Value;
  Invalidate();
}

void TwSlideBar::SetTicks(bool Value) {
  FTicks = Value;
  Invalidate();
}

void TwSlideBar::SetThickness(uint8_t Value) {
  if (Value >= 1 && Value <= 10 && store(FThickness, Value)) Invalidate();
}

void TwSlideBar::SetThumbStyle(TThumbStyle Value) {
  FThumbStyle = Value;
  BuildThumb();
}

void TwSlideBar::SetLabels(const TStringList* Value) {
  // The strings are copied and the caller keeps its list; null empties the labels. No repaint is
  // needed as labels are not drawn.
  if (Value) FLabels->Assign(*Value);
  else FLabels->Clear();
}

// Replaces both bitmaps and the half sizes together, as hit tests, groove and value mapping
// combine them. A 27 x 11 thumb gives halves 13 and 5. FThumbRect keeps its old size until the
// next paint.
void TwSlideBar::BuildThumb() {
  FThumb = std::make_unique<TBitmap>();
  FThumbMask = std::make_unique<TBitmap>();
  const ThumbSize size = thumbSize(FThumbStyle);
  ThumbPainter painter(*FThumb, *FThumbMask, size.w, size.h, Color());
  paintThumb(FThumbStyle, painter);
  FHalfWidth = size.w / 2;
  FHalfHeight = size.h / 2;
  Invalidate();
}

bool TwSlideBar::IsVertical() { return FOrientation == orVertical; }

void TwSlideBar::SetFirstBevelPen(TCanvas* Canvas) {
  // The first pen draws the top and left edges of the groove and the first line of each tick, the
  // second pen the opposite ones. Swapping light and dark between them is all that separates
  // raised from lowered.
  Canvas->Pen->SetColor(FStyle == bsRaised ? clBtnHighlight : clBtnShadow);
}

void TwSlideBar::SetSecondBevelPen(TCanvas* Canvas) {
  Canvas->Pen->SetColor(FStyle == bsRaised ? clBtnShadow : clBtnHighlight);
}

int TwSlideBar::PositionToValue(int X, int Y) {
  // The value whose thumb CalcThumbRect centres on the point: the thumb's
  // travel, not the whole width, spans Min..Max, so both ends are reachable.
  const int64_t range = int64_t(FMax) - FMin;
  const int64_t track = IsVertical() ? Height() - FThumb->Height() : Width() - FThumb->Width();
  // A control no longer than its thumb leaves no travel to divide by, so every point gives Min.
  if (track <= 0) return FMin;
  const int64_t along =
      IsVertical() ? track - (int64_t(Y) - FHalfHeight) : int64_t(X) - FHalfWidth;
  // With width 100, a 10 wide thumb and 0..10, the track is 90: X = 50 is 45 along and gives 5, X
  // = 55 gives 500 / 90, rounded to 6. Vertically the distance is counted from the bottom, so Max
  // is at the top. Points beyond either end are clamped.
  return clampToRange(FMin + roundHalfEven(std::clamp<int64_t>(along, 0, track) * range, track), FMin, FMax);
}

int TwSlideBar::DraggedValue(int X, int Y) {
  // With more values than pixels a position cannot give back the exact value. For 0..1000 on a
  // track of 90, value 503 is drawn at pixel 45, which maps back to 500; returning to the press
  // point must still yield 503.
  if ((IsVertical() ? Y : X) == FPressCoord) return FPressValue;
  return IsVertical() ? PositionToValue(X, Y - FGrabOffset) : PositionToValue(X - FGrabOffset, Y);
}

void TwSlideBar::CalcThumbRect() {
  const int tw = FThumb->Width(), th = FThumb->Height();
  const int64_t range = int64_t(FMax) - FMin, offset = int64_t(FValue) - FMin;
  const auto along = [&](int track) {
    // Value 3 of 0..10 on a track of 90 lies 27 pixels along. The limits are needed because SetMin
    // and SetMax may leave the value outside the range. The test against 0 comes last, so a
    // negative track, in a control shorter than the thumb, also gives 0.
    int64_t r = roundHalfEven(offset * track, range);
    if (r > track) r = track;
    if (r < 0) r = 0;
    return static_cast<int>(r);
  };
  int left, top;
  if (IsVertical()) {
    top = Height() - along(Height() - th) - th;
    left = (Width() - tw) / 2;
  } else {
    left = along(Width() - tw);
    top = (Height() - th) / 2;
  }
  FThumbRect = TRect(left, top, left + tw, top + th);
}

// The groove ends where the thumb's centre stands at Min and Max. For a 100 x 20 control with a 10
// x 20 thumb and thickness 2 this gives L = 5, R = 95, T = 8, B = 11: the bevel lines lie on rows
// 8 and 11, with two rows between them.
TwSlideBar::Groove TwSlideBar::GrooveLines() const {
  const int tw = FThumb->Width(), th = FThumb->Height();
  Groove g{};
  if (FOrientation == orVertical) {
    g.L = (Width() - FThickness) / 2 - 1;
    g.R = g.L + FThickness + 1;
    g.T = FHalfHeight;
    g.B = Height() - th + FHalfHeight;
  } else {
    g.L = FHalfWidth;
    g.R = Width() - tw + FHalfWidth;
    g.T = (Height() - FThickness) / 2 - 1;
    g.B = g.T + FThickness + 1;
  }
  return g;
}

void TwSlideBar::PaintTicks(TCanvas* c, const Groove& g) {
  const bool vertical = IsVertical();
  const int64_t range = int64_t(FMax) - FMin;
  const int64_t track = vertical ? Height() - FThumb->Height() : Width() - FThumb->Width();
  const bool right = FTickWhere != ttsLeft, left = FTickWhere != ttsRight;
  // Each tick is a pair of parallel lines, the second shifted by one pixel in the other bevel
  // colour, which gives it the look of the groove.
  const auto tick = [&](int x0, int y0, int x1, int y1, int dx, int dy) {
    SetFirstBevelPen(c);
    c->MoveTo(x0, y0);
    c->LineTo(x1, y1);
    SetSecondBevelPen(c);
    c->MoveTo(x0 + dx, y0 + dy);
    c->LineTo(x1 + dx, y1 + dy);
  };
  // At most one tick per pixel of the track: a wide range keeps every k-th tick,
  // k the smallest that puts them a pixel or more apart.
  const int64_t perTick = std::max<int64_t>(FStepPerTick, 1);
  // A division rounded up: for a range of 1000, one value per tick and a track of 90, 1089 / 90
  // gives 12, so ticks stand 1.08 pixels apart.
  const int64_t skip = std::max<int64_t>(1, (range + perTick * std::max<int64_t>(track, 1) - 1) /
                                                (perTick * std::max<int64_t>(track, 1)));
  const int64_t step = perTick * skip;
  // The 64-bit counter can step past Max even when Max is the largest int. Max gets a tick only if
  // the steps land on it: 0..10 in steps of 3 ends at 9.
  for (int64_t v = FMin; v <= FMax; v += step) {
    // Numbers count the ticks before thinning, so with every 12th kept an owner-draw handler sees
    // 0, 12, 24. The cap matters because a full int range holds more ticks than an int can count.
    const int n = static_cast<int>(std::min<int64_t>((v - FMin) / perTick, INT32_MAX));
    const int shift = static_cast<int>((v - FMin) * track / range);
    if (vertical) {
      // A tick covers p and p + 1. The tick at Max is placed on T so that both lines stay within
      // the groove, as B - 1 and B do at Min; the horizontal case ends on R - 1 and R likewise.
      const int p = v == FMax ? g.T : g.B - shift - 1;
      if (right) {
        if (FTickStyle == tsOwnerDraw) {
          if (OnOwnerDraw) OnOwnerDraw(c, g.R + FTickSpace, p, false, n);
        } else {
          tick(g.R + FTickSpace, p, g.R + FTickSpace + FTickSize, p, 0, 1);
        }
      }
      if (left) {
        if (FTickStyle == tsOwnerDraw) {
          if (OnOwnerDraw) OnOwnerDraw(c, g.L - FTickSpace, p, true, n);
        } else {
          tick(g.L - FTickSpace, p, g.L - FTickSpace - FTickSize, p, 0, 1);
        }
      }
    } else {
      const int p = v == FMax ? g.R - 1 : g.L + shift;
      if (right) {
        if (FTickStyle == tsOwnerDraw) {
          if (OnOwnerDraw) OnOwnerDraw(c, p, g.B + FTickSpace, false, n);
        } else {
          tick(p, g.B + FTickSpace, p, g.B + FTickSpace + FTickSize, 1, 0);
        }
      }
      if (left) {
        if (FTickStyle == tsOwnerDraw) {
          if (OnOwnerDraw) OnOwnerDraw(c, p, g.T - FTickSpace, true, n);
        } else {
          tick(p, g.T - FTickSpace, p, g.T - FTickSpace - FTickSize, 1, 0);
        }
      }
    }
  }
}

void TwSlideBar::Paint() {
  const int W = Width(), H = Height();
  // An empty control has nothing to draw, and the buffer would have no size.
  if (W <= 0 || H <= 0) return;
  TBitmap buffer;
  buffer.SetPixelFormat(pf24bit);
  buffer.SetSize(W, H);
  TCanvas* c = buffer.Canvas();
  if (FSteelLook) {
    c->Brush->SetBitmap(SteelPatternBitmap());
    c->FillRect(TRect(0, 0, W, H));
    c->Brush->SetBitmap(nullptr);
  } else {
    // The parent's colour serves as background because the control's own colour is that of the
    // thumb's body.
    c->Brush->SetColor(Parent() ? Parent()->Color() : Color());
    c->FillRect(TRect(0, 0, W, H));
  }

  const Groove g = GrooveLines();
  c->Pen->SetStyle(psSolid);
  c->Pen->SetWidth(1);
  SetFirstBevelPen(c);
  c->MoveTo(g.R, g.T);
  c->LineTo(g.L, g.T);
  c->LineTo(g.L, g.B);
  SetSecondBevelPen(c);
  c->LineTo(g.R, g.B);
  // LineTo leaves out its end point, so going to T - 1 makes (R, T) the last pixel drawn.
  c->LineTo(g.R, g.T - 1);
  c->Brush->SetColor(Focused() ? FFocusColor : FNonFocusColor);
  c->Pen->SetStyle(psClear);
  // With no visible pen GDI draws a rectangle one pixel smaller at the right and bottom, so this
  // fills only the inside, up to R - 1 and B - 1, and leaves the bevel lines intact.
  c->Rectangle(g.L + 1, g.T + 1, g.R + 1, g.B + 1);
  // The ticks are drawn with this pen and would be invisible if it stayed clear.
  c->Pen->SetStyle(psSolid);

  if (FTicks) PaintTicks(c, g);

  // The thumb through its mask: the mask clears where the thumb is opaque, the thumb
  // (black where transparent) is OR-ed in.
  CalcThumbRect();
  const TRect& t = FThumbRect;
  BitBlt(c->Handle(), t.left, t.top, t.Width(), t.Height(), FThumbMask->Canvas()->Handle(), 0, 0, SRCAND);
  BitBlt(c->Handle(), t.left, t.top, t.Width(), t.Height(), FThumb->Canvas()->Handle(), 0, 0, SRCPAINT);

  Canvas()->Draw(0, 0, &buffer);
}

void TwSlideBar::TakeFocus() {
  if (!Focused() && CanFocus()) SetFocus();
}

void TwSlideBar::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  FMoved = false;
  TakeFocus();
  // Tested against the rectangle of the last paint, that is, the thumb the user sees.
  FGrabbed = FThumbRect.Contains(TPoint(X, Y));
  if (FGrabbed) {
    // The thumb is held where it was pressed: the press itself moves nothing.
    FPressCoord = IsVertical() ? Y : X;
    FPressValue = FValue;
    // Keeps the grip while dragging. With the thumb's centre at 50 and a press at 53 the offset is
    // 3, so moving to X = 62 is read as 59, which gives 6 for 0..10 on a track of 90.
    FGrabOffset = IsVertical() ? Y - (FThumbRect.top + FHalfHeight) : X - (FThumbRect.left + FHalfWidth);
  }
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TwSlideBar::MouseMove(TShiftState Shift, int X, int Y) {
  if ((Shift & ssLeft) && FGrabbed) {
    // Tells MouseUp that there was a drag, so the release position is applied as well.
    FMoved = true;
    SetValue(DraggedValue(X, Y));
  }
  TCustomControl::MouseMove(Shift, X, Y);
}

void TwSlideBar::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomControl::MouseUp(Button, Shift, X, Y);
  if (Button == mbLeft) {
    // Held in 64 bits so that a step beyond the largest or smallest int cannot overflow before it
    // is clamped.
    int64_t v = FValue;
    if (FGrabbed) {
      v = DraggedValue(X, Y);
    } else {
      // A click beside the thumb steps one towards the click.
      FMoved = true;
      if (IsVertical()) {
        const int centre = FThumbRect.top + FHalfHeight;
        if (Y < centre) ++v;
        else if (Y > centre) --v;
      } else {
        const int centre = FThumbRect.left + FHalfWidth;
        if (X < centre) --v;
        else if (X > centre) ++v;
      }
    }
    // A plain press and release on the thumb skips this and leaves the value alone. Clamping
    // matters because SetValue fires OnChange even for a value it rejects: at Max = 10 a step to
    // 11 becomes 10 again, is unchanged and fires nothing.
    if (FMoved) SetValue(clampToRange(v, FMin, FMax));
    Repaint();
  }
  FGrabbed = false;
  if (OnMouseUpTwo) OnMouseUpTwo(this, Button, Shift, X, Y);
}

void TwSlideBar::KeyDown(WORD& Key, TShiftState Shift) {
  // Page keys move a tenth of the range but at least 1: 25 for 0..255, 1 for 0..5. The outer clamp
  // below also brings back a value that was left outside the range.
  const int64_t step = std::max<int64_t>(1, (int64_t(FMax) - FMin) / 10);
  switch (Key) {
    case VK_PRIOR: SetValue(clampToRange(std::min<int64_t>(FMax, FValue + step), FMin, FMax)); break;
    case VK_NEXT: SetValue(clampToRange(std::max<int64_t>(FMin, FValue - step), FMin, FMax)); break;
    case VK_END: SetValue(FMax); break;
    case VK_HOME: SetValue(FMin); break;
    case VK_LEFT:
    case VK_DOWN:
      // Without this test a key press at Min would pass a rejected value to SetValue and still
      // fire OnChange and OnMinimum.
      if (FValue > FMin) SetValue(FValue - 1);
      break;
    case VK_UP:
    case VK_RIGHT:
      if (FValue < FMax) SetValue(FValue + 1);
      break;
    default: break;
  }
  TCustomControl::KeyDown(Key, Shift);
}

void TwSlideBar::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_GETDLGCODE:
      // Asks the dialog manager for the arrow keys, which would otherwise move the focus to
      // another control instead of reaching KeyDown.
      Message.Result = DLGC_WANTARROWS;
      return;
    // Paint covers the whole area from its buffer, so erasing first would only cause flicker.
    case WM_ERASEBKGND:
      Message.Result = 1;
      return;
    case WM_SIZE:
      // The orientation follows the shape at each size message and replaces one set by
      // SetOrientation; a square control becomes horizontal.
      FOrientation = Height() > Width() ? orVertical : orHorizontal;
      return;
    case CM_MOUSEENTER:
      if (AutoFocus && Message.LParam == 0) TakeFocus();
      break;
    case CM_COLORCHANGED:
      TCustomControl::WndProc(Message);
      // The body colour is part of the thumb bitmap, so a new colour needs a new thumb. FThumb is
      // still null when the constructor sets the colour.
      if (FThumb) BuildThumb();
      return;
    // The groove's fill depends on the focus, so gaining or losing it needs a repaint.
    case CM_ENTER:
    case CM_EXIT:
      TCustomControl::WndProc(Message);
      Invalidate();
      return;
    default: break;
  }
  TCustomControl::WndProc(Message);
}

// The eight drawing operations of annotations and measurements, in panel
// pixels. Each draws a black shadow one pixel right and down, then the figure
// in its colour; distance, angle and density also measure when asked.
#include "Dicom.h"

#include "AnnotationEntry.h"
#include "AnnotationState.h"
#include "Gdi.h"
#include "SysUtils.h"
#include "TBitmap.h"
#include "TCanvas.h"
#include "TNEWDATAFORM.h"
#include "ViewportGeometry.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

namespace {

constexpr COLORREF kShadow = 0x000000;
// Points beyond this lie far off any target; holding them there keeps the
// small offsets of the drawing within 32 bits.
constexpr int32_t kFarOff = 1 << 20;
constexpr int32_t kAnnotationFontQuality = 5;
constexpr double kMinimumLength = 0.0001;

void bound(std::initializer_list<int32_t*> values) {
  for (int32_t* v : values) *v = std::clamp(*v, -kFarOff, kFarOff);
}

struct TVec {
  double x = 0;
  double y = 0;
};

TVec operator-(TVec a, TVec b) { return {a.x - b.x, a.y - b.y}; }
TVec operator+(TVec a, TVec b) { return {a.x + b.x, a.y + b.y}; }
TVec operator*(double k, TVec a) { return {k * a.x, k * a.y}; }
double length(TVec a) { return std::hypot(a.x, a.y); }
double cross(TVec a, TVec b) { return a.x * b.y - a.y * b.x; }
POINT toPoint(TVec a) { return POINT{TruncToInt32(a.x), TruncToInt32(a.y)}; }
TVec toVec(POINT p) { return {static_cast<double>(p.x), static_cast<double>(p.y)}; }

// One figure drawn twice: the shadow one pixel right and down, then the figure.
// The drawing callback gets the offset, with the solid pen and the brush of the
// colour selected and the text colour set.
template <class Ink, class Figure>
void drawTwice(HDC dc, const std::pair<Ink, Ink>& inks, Figure&& figure) {
  const int saved = SaveDC(dc);
  SetBkMode(dc, TRANSPARENT);
  for (const Ink* ink : {&inks.first, &inks.second}) {
    SelectObject(dc, ink->Pen);
    SelectObject(dc, ink->Brush);
    SetTextColor(dc, ink->Color);
    figure(ink == &inks.first ? 1 : 0);
  }
  RestoreDC(dc, saved);
}

void line(HDC dc, POINT a, POINT b, int32_t d) {
  MoveToEx(dc, a.x + d, a.y + d, nullptr);
  LineTo(dc, b.x + d, b.y + d);
}

// The filled head with its tip on T, its base 25 pixels towards Q, 16 wide.
void arrowHead(HDC dc, POINT tip, POINT towards, int32_t d) {
  const TVec t = toVec(tip);
  TVec dir = toVec(towards) - t;
  double l = length(dir);
  if (l == 0) l = kMinimumLength;
  dir = (1.0 / l) * dir;
  const TVec a{std::trunc(t.x + 25 * dir.x), std::trunc(t.y + 25 * dir.y)};
  const TVec n{-dir.y, dir.x};
  const POINT corners[] = {toPoint(a + 8 * n), toPoint(a - 8 * n), tip};
  POINT shifted[3];
  for (int k = 0; k < 3; ++k) shifted[k] = POINT{corners[k].x + d, corners[k].y + d};
  Polygon(dc, shifted, 3);
}

void textAt(HDC dc, int32_t x, int32_t y, const std::string& text) {
  TextOut(dc, x, y, text.c_str(), static_cast<int>(text.size()));
}

// The two points after the nudges of the arrow and the distance: a vertical
// line moves its first point one pixel right, a horizontal one one down.
void nudge(int32_t& x1, int32_t& y1, int32_t x2, int32_t y2) {
  if (x1 == x2) ++x1;
  if (y1 == y2) ++y1;
}

// The angle between two directions in degrees, by the law of cosines; 0 for
// collinear directions and directions of length 0.
double angleBetween(TVec a, TVec b) {
  const double la = length(a), lb = length(b);
  if (la == 0 || lb == 0) return 0;
  const double c = (a.x * b.x + a.y * b.y) / (la * lb);
  if (!(c > -1 && c < 1)) return 0;
  return std::acos(c) * 180 / M_PI;
}

// Where the lines through a-b and c-d meet; false for parallel lines.
bool linesMeet(TVec a, TVec b, TVec c, TVec d, TVec& at) {
  const TVec r = b - a, s = d - c;
  const double den = cross(r, s);
  if (den == 0) return false;
  at = a + (cross(c - a, s) / den) * r;
  return std::isfinite(at.x) && std::isfinite(at.y);
}

// Whether the segments a-b and c-d meet; parallel ones never do.
bool segmentsMeet(TVec a, TVec b, TVec c, TVec d) {
  const TVec r = b - a, s = d - c;
  const double den = cross(r, s);
  if (std::fabs(den) < 0.0001) return false;
  const double t = cross(c - a, s) / den;
  const double u = cross(c - a, r) / den;
  return t >= 0 && t <= 1 && u >= 0 && u <= 1;
}

// S lies on a leg when one of its four diagonal one-pixel strokes meets it.
bool liesOn(TVec s, TVec a, TVec b) {
  for (const TVec d : {TVec{1, 1}, TVec{-1, -1}, TVec{1, -1}, TVec{-1, 1}})
    if (segmentsMeet(s, s + d, a, b)) return true;
  return false;
}

// The arc of radius 20 about V between P (leg 1's side) and Q (leg 2's), as
// the device context draws arcs (counter-clockwise from start to end).
void angleArc(HDC dc, POINT v, POINT p, POINT q, double b1, double b2, int32_t d) {
  const bool pRight = p.x >= v.x, pLeft = p.x <= v.x, pBelow = p.y >= v.y, pAbove = p.y <= v.y;
  const bool qRight = q.x >= v.x, qLeft = q.x <= v.x, qBelow = q.y >= v.y, qAbove = q.y <= v.y;
  bool order = (pRight && pBelow && qLeft && qBelow) || (pLeft && pBelow && qLeft && qAbove) ||
               (pLeft && pAbove && qRight && qAbove) || (pRight && pAbove && qRight && qBelow);
  if (!order) {
    // Quadrants 0..3 of a point strictly inside one, else -1.
    auto quadrant = [&](POINT a) {
      if (a.x == v.x || a.y == v.y) return -1;
      return a.x > v.x ? (a.y < v.y ? 0 : 3) : (a.y < v.y ? 1 : 2);
    };
    const int qp = quadrant(p), qq = quadrant(q);
    if (qp >= 0 && qq >= 0) {
      if (qp == qq) order = b1 < b2;
      else if ((qp + 2) % 4 == qq) order = b1 > b2;
    }
  }
  const POINT from = order ? q : p, to = order ? p : q;
  Arc(dc, v.x - 20 + d, v.y - 20 + d, v.x + 20 + d, v.y + 20 + d, from.x + d, from.y + d, to.x + d, to.y + d);
}

// The point 30 pixels from S towards F.
POINT towards(TVec s, TVec f, double distance) {
  TVec dir = f - s;
  const double l = length(dir);
  if (l == 0) return toPoint(s);
  return toPoint(s + (distance / l) * dir);
}


// Which rays of two legs an angle measures.
enum class TRays { None, Joined, Crossing, Other };

// The angle in degrees of the legs m[0]-m[1] and m[2]-m[3]: joined legs at the
// first leg's end, between its start and the second leg's end; crossing legs
// between their directions, towards their second points; other legs where their
// lines meet, towards the ends far1 and far2 (0 a leg's first point, 1 its second).
double legAngle(const TFORM_MAIN::TAngleLegs& m, TRays rays, int far1, int far2) {
  const TVec a{m[0].X, m[0].Y}, b{m[1].X, m[1].Y}, c{m[2].X, m[2].Y}, d{m[3].X, m[3].Y};
  TVec s;
  switch (rays) {
    case TRays::Joined: return angleBetween(a - b, d - b);
    case TRays::Crossing: return angleBetween(b - a, d - c);
    case TRays::Other:
      if (!linesMeet(a, b, c, d, s)) return 0;
      return angleBetween((far1 ? b : a) - s, (far2 ? d : c) - s);
    case TRays::None: break;
  }
  return 0;
}

}  // namespace

// ---- fonts and text sizes --------------------------------------------------------

HFONT TFORM_MAIN::AnnotationFont() const {
  const int32_t height = FPrinting ? FPrinterFontHeight : 24;
  const int32_t weight = FPrinting ? 100 : 10;
  const int64_t key = int64_t{weight} << 32 | uint32_t(height);
  if (FAnnotationFont && FAnnotationFontKey == key) return FAnnotationFont;
  if (FAnnotationFont) DeleteObject(FAnnotationFont);
  FAnnotationFont = CreateFont(height, 0, 0, 0, weight, 0, 0, 0, DEFAULT_CHARSET, 0, 0, kAnnotationFontQuality, 0, "");
  FAnnotationFontKey = key;
  FAnnotationLineHeight = TextHeightIn("TestText", FAnnotationFont);
  return FAnnotationFont;
}

std::pair<TFORM_MAIN::TAnnotationInk, TFORM_MAIN::TAnnotationInk> TFORM_MAIN::AnnotationInks(COLORREF Color) const {
  constexpr size_t kInks = 16;  // colours and widths in use at once are few
  const int32_t width = AnnotationState.PenWidth;
  if (FAnnotationInks.size() + 2 > kInks) DeleteAnnotationInks();
  const auto inkOf = [&](COLORREF c) {
    for (const TAnnotationInk& ink : FAnnotationInks)
      if (ink.Color == c && ink.Width == width) return ink;
    FAnnotationInks.push_back(TAnnotationInk{c, width, CreatePen(PS_SOLID, width, c), CreateSolidBrush(c)});
    return FAnnotationInks.back();
  };
  const TAnnotationInk shadow = inkOf(kShadow);
  return {shadow, inkOf(Color)};
}

void TFORM_MAIN::DeleteAnnotationInks() const {
  for (const TAnnotationInk& ink : FAnnotationInks) {
    DeleteObject(ink.Pen);
    DeleteObject(ink.Brush);
  }
  FAnnotationInks.clear();
}

int32_t TFORM_MAIN::AnnotationTextHeight() const {
  AnnotationFont();
  return FAnnotationLineHeight;
}

int32_t TFORM_MAIN::TextWidthOf(const std::string& Text) const { return TextWidthIn(Text, AnnotationFont()); }

int32_t TFORM_MAIN::TextHeightOf(const std::string& Text) const { return TextHeightIn(Text, AnnotationFont()); }

POINT TFORM_MAIN::PlaceMeasureText(POINT At, const std::vector<std::string>& Lines, int32_t Shadow) const {
  if (FMeasureTextArea.IsEmpty()) return At;
  int32_t width = 0;
  for (const std::string& line : Lines) width = std::max(width, TextWidthOf(line));
  const int32_t height = static_cast<int32_t>(Lines.size()) * AnnotationTextHeight();
  return KeepBlockInside(At, width + Shadow, height + Shadow, FMeasureTextArea, FMeasureTextAvoid);
}

// ---- the plain figures -----------------------------------------------------------

void TFORM_MAIN::DrawLineAnnotation(HDC DC, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, COLORREF Color) {
  bound({&X1, &Y1, &X2, &Y2});
  drawTwice(DC, AnnotationInks(Color), [&](int32_t d) { line(DC, POINT{X1, Y1}, POINT{X2, Y2}, d); });
}

void TFORM_MAIN::DrawCircleAnnotation(HDC DC, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, COLORREF Color) {
  bound({&X1, &Y1, &X2, &Y2});
  drawTwice(DC, AnnotationInks(Color), [&](int32_t d) {
    SelectObject(DC, GetStockObject(HOLLOW_BRUSH));
    Ellipse(DC, X1 + d, Y1 + d, X2 + d, Y2 + d);
  });
}

void TFORM_MAIN::DrawRectAnnotation(HDC DC, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, COLORREF Color) {
  bound({&X1, &Y1, &X2, &Y2});
  drawTwice(DC, AnnotationInks(Color), [&](int32_t d) {
    const POINT outline[] = {{X1 + d, Y1 + d}, {X1 + d, Y2 + d}, {X2 + d, Y2 + d}, {X2 + d, Y1 + d}, {X1 + d, Y1 + d}};
    Polyline(DC, outline, 5);
  });
}

void TFORM_MAIN::DrawTextAnnotation(HDC DC, int32_t X1, int32_t Y1, int32_t, int32_t, COLORREF Color,
                                    const std::string& Text) {
  bound({&X1, &Y1});
  const HFONT font = AnnotationFont();
  drawTwice(DC, AnnotationInks(Color), [&](int32_t d) {
    SelectObject(DC, font);
    textAt(DC, X1 + d, Y1 + d, Text);
  });
}

void TFORM_MAIN::DrawArrowAnnotation(HDC DC, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, COLORREF Color) {
  bound({&X1, &Y1, &X2, &Y2});
  nudge(X1, Y1, X2, Y2);
  drawTwice(DC, AnnotationInks(Color), [&](int32_t d) {
    line(DC, POINT{X1, Y1}, POINT{X2, Y2}, d);
    arrowHead(DC, POINT{X1, Y1}, POINT{X2, Y2}, d);
  });
}

// ---- measurements ----------------------------------------------------------------

void TFORM_MAIN::DrawDistanceAnnotation(HDC DC, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, COLORREF Color,
                                        const TImageView& View, bool Measure, double Distance) {
  bound({&X1, &Y1, &X2, &Y2});
  // The points as given are measured; the nudge only keeps the figure's
  // directions defined.
  const double mx1 = X1, my1 = Y1, mx2 = X2, my2 = Y2;
  nudge(X1, Y1, X2, Y2);
  const TVec p1{static_cast<double>(X1), static_cast<double>(Y1)}, p2{static_cast<double>(X2), static_cast<double>(Y2)};
  double l = length(p2 - p1);
  if (l == 0) l = kMinimumLength;
  const TVec u = (1.0 / l) * (p2 - p1);
  const TVec d{std::trunc(50 * u.x), std::trunc(50 * u.y)};
  const POINT outer1 = toPoint(p1 - d), outer2 = toPoint(p2 + d);

  // Without a pixel spacing nothing can be measured in millimetres.
  const bool measurable = View.Measurable();
  if (Measure) {
    Distance = View.Millimetres(mx1, my1, mx2, my2);
    AnnotationState.LastDistanceValue = Distance;
  }
  const HFONT font = AnnotationFont();
  const std::string text = FormatFloat("#,##0.00", Distance) + " mm";
  POINT at{X1 - 20, Y1 - 20};
  if (Y1 < Y2 && X1 < X2)
    at = POINT{X1 + 10, Y1 - 20};
  else if ((Y1 < Y2 && X1 > X2) || (Y1 > Y2 && X1 < X2))
    at = POINT{X1 + 10, Y1 + 10};
  if (measurable) at = PlaceMeasureText(at, {text}, 1);
  drawTwice(DC, AnnotationInks(Color), [&](int32_t o) {
    line(DC, outer1, POINT{X1, Y1}, o);
    line(DC, outer2, POINT{X2, Y2}, o);
    arrowHead(DC, POINT{X1, Y1}, outer1, o);
    arrowHead(DC, POINT{X2, Y2}, outer2, o);
    if (measurable) {
      SelectObject(DC, font);
      textAt(DC, at.x + o, at.y + o, text);
    }
  });
}

void TFORM_MAIN::DrawAngleAnnotation(HDC DC, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, COLORREF Color,
                                     int32_t X3, int32_t Y3, int32_t X4, int32_t Y4, const TAngleLegs* Measured,
                                     double Angle) {
  const bool secondLeg = X3 != -1 && Y3 != -1 && X4 != -1 && Y4 != -1;
  bound({&X1, &Y1, &X2, &Y2, &X3, &Y3, &X4, &Y4});
  // The legs as given decide which rays are measured; the nudges only keep the
  // figure's slopes finite.
  const bool joined = secondLeg && X2 - 10 < X3 && X3 < X2 + 10 && Y2 - 10 < Y3 && Y3 < Y2 + 10;
  const bool crossing = secondLeg && !joined &&
                        segmentsMeet(toVec(POINT{X1, Y1}), toVec(POINT{X2, Y2}), toVec(POINT{X3, Y3}),
                                     toVec(POINT{X4, Y4}));
  nudge(X1, Y1, X2, Y2);
  if (!secondLeg) {
    drawTwice(DC, AnnotationInks(Color), [&](int32_t d) { line(DC, POINT{X1, Y1}, POINT{X2, Y2}, d); });
    return;
  }
  nudge(X3, Y3, X4, Y4);
  const TVec p1 = toVec(POINT{X1, Y1}), p2 = toVec(POINT{X2, Y2});
  TVec p3 = toVec(POINT{X3, Y3});
  const TVec p4 = toVec(POINT{X4, Y4});

  // Slopes and intercepts with the y axis pointing up, from the nudged legs.
  const double s1 = -(p2.y - p1.y) / (p2.x - p1.x);
  const double s2 = -(p4.y - p3.y) / (p4.x - p3.x);
  const double b1 = -p1.y - s1 * p1.x;
  const double b2 = -p3.y - s2 * p3.x;
  const double sx = (b1 - b2) / (s2 - s1);
  const TVec meet{sx, -(s1 * sx + b1)};
  const bool haveVertex = s1 != s2 && std::isfinite(meet.x) && std::isfinite(meet.y);
  const POINT vertex = haveVertex ? toPoint(meet) : POINT{0, 0};
  const TVec s = toVec(vertex);

  if (joined) {
    p3 = p2;
    if (Measured) AnnotationState.FirstPoint = POINT{X2, Y2};
  }

  // Of each leg the end farther from S (its second point on a tie): 0 the
  // first, 1 the second.
  auto farther = [&](TVec a, TVec b) { return length(a - s) > length(b - s) ? 0 : 1; };
  const int far1 = farther(p1, p2), far2 = farther(p3, p4);
  const TVec f1 = far1 ? p2 : p1, f2 = far2 ? p4 : p3;
  double value = Angle;
  if (Measured) {
    // Measured where the legs lie in the patient, not on the panel's pixels.
    const TRays rays = joined       ? TRays::Joined
                       : !haveVertex ? TRays::None
                       : crossing    ? TRays::Crossing
                                     : TRays::Other;
    value = legAngle(*Measured, rays, far1, far2);
    AnnotationState.LastAngleValue = value;
  }

  const POINT q1 = toPoint(p1), q2 = toPoint(p2), q3 = toPoint(p3), q4 = toPoint(p4);
  const HFONT font = AnnotationFont();
  const std::string text = FormatFloat("#,##0.00", value) + "\u00B0";
  auto figure = [&](int32_t d) {
    line(DC, q1, q2, d);
    line(DC, q3, q4, d);
    if (crossing) {
      arrowHead(DC, q2, q1, d);
      arrowHead(DC, q4, q3, d);
    }
    if (joined) {
      angleArc(DC, q2, q1, q4, b1, b2, d);
    } else if (haveVertex && crossing) {
      if (length(p2 - s) > 50 && length(p4 - s) > 50) angleArc(DC, vertex, q2, q4, b1, b2, d);
    } else if (haveVertex) {
      angleArc(DC, vertex, toPoint(f1), toPoint(f2), b1, b2, d);
      if (!liesOn(s, p1, p2)) line(DC, vertex, towards(s, f1, 30), d);
      if (!liesOn(s, p3, p4)) line(DC, vertex, towards(s, f2, 30), d);
    }
  };
  const POINT at = PlaceMeasureText(POINT{X1 + 1, Y1 + 1}, {text}, 1);
  drawTwice(DC, AnnotationInks(Color), [&](int32_t d) {
    figure(d);
    // The value's shadow lies two pixels off, the value one.
    SelectObject(DC, font);
    textAt(DC, at.x + d, at.y + d, text);
  });
}

void TFORM_MAIN::DrawDensityAnnotation(HDC DC, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, COLORREF Color,
                                       const std::string& Text, bool Measure, int32_t Slot, int32_t Image) {
  bound({&X1, &Y1, &X2, &Y2});
  int32_t minimum = 0, maximum = 0, mean = 0;
  if (Measure) {
    AnnotationState.LastDensityText.clear();
    MeasureDensity(DC, X1, Y1, X2, Y2, Slot, Image);
    ParseDensityText(AnnotationState.LastDensityText, minimum, maximum, mean);
  } else if (!Text.empty()) {
    ParseDensityText(Text, minimum, maximum, mean);
  }
  const HFONT font = AnnotationFont();
  const int32_t h = AnnotationTextHeight();
  const bool values = minimum != 0 || maximum != 0 || mean != 0;
  const std::string lines[] = {"min:  " + (values ? std::to_string(minimum) : std::string()),
                               "max:  " + (values ? std::to_string(maximum) : std::string()),
                               "mean: " + (values ? std::to_string(mean) : std::string())};
  const POINT at = PlaceMeasureText(POINT{X2, Y2}, {lines[0], lines[1], lines[2]}, 1);
  drawTwice(DC, AnnotationInks(Color), [&](int32_t d) {
    SelectObject(DC, GetStockObject(HOLLOW_BRUSH));
    Ellipse(DC, X1 + d, Y1 + d, X2 + d, Y2 + d);
    SelectObject(DC, font);
    for (int k = 0; k < 3; ++k) textAt(DC, at.x + d, at.y + k * h + d, lines[k]);
  });
}

void TFORM_MAIN::MeasureDensity(HDC DC, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t Slot, int32_t Image) {
  TImageStore& store = NEWDATAFORM->Store;
  TImageRecord* record = store.ImageRecords(Slot, Image);
  const THeaderInfo* header = store.HeaderInfos(Slot, Image);
  TDatasetHandle* file = store.FileMemory(Slot, Image);
  TConvertParams* convert = store.ConvertParams(Slot, Image);
  TWindowParams* window = store.WindowParams(Slot, Image);
  if (!record || !header || !file || !convert || !window) return;
  RECT target{};
  if (GetClipBox(DC, &target) == RGN_ERROR) return;
  const TImageView view = MakeImageView(*record, *header, target.right - target.left, target.bottom - target.top);
  view.ToImage(X1, Y1);
  view.ToImage(X2, Y2);
  X1 /= 100;
  Y1 /= 100;
  X2 /= 100;
  Y2 /= 100;
  // The frame on screen: the conversion record names the last frame converted.
  TConvertParams shown = *convert;
  shown.Frame = record->CurrentFrame;
  TDensityRecord density{};
  density.Left = std::min(X1, X2);
  density.Top = std::min(Y1, Y2);
  density.Kind = 1;
  density.Width = std::max(TruncToInt32(std::fabs(static_cast<double>(X1) - X2)), 2);
  density.Height = std::max(TruncToInt32(std::fabs(static_cast<double>(Y1) - Y2)), 2);
  if (NEWDATAFORM->RenderLib.P_Density(file, &shown, window, &density) < 0) return;
  AnnotationState.LastDensityText = std::to_string(density.Minimum) + kAnnotationSeparator +
                                    std::to_string(density.Maximum) + kAnnotationSeparator +
                                    FormatFloat("#0", density.Mean);
}

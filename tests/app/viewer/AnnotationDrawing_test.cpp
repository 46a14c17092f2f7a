// The annotation and measurement figures on memory device contexts, the
// annotation layer of a rendered viewport and picking an entry, checked as the
// pixels a person would see.
#include "ViewportTestSupport.h"

#include "AnnotationState.h"
#include "Gdi.h"
#include "ImageTransforms.h"
#include "SysUtils.h"
#include "TCanvas.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

const std::string Bar = kAnnotationSeparator;

// A 32-bit memory picture filled with one colour.
struct MemoryDC {
  MemoryDC(int32_t width, int32_t height, COLORREF fill = 0x000000) {
    bitmap.SetPixelFormat(pf32bit);
    bitmap.SetSize(width, height);
    dc = bitmap.Canvas()->Handle();
    const HBRUSH brush = CreateSolidBrush(fill);
    const RECT all{0, 0, width, height};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
  }
  COLORREF At(int32_t x, int32_t y) const { return GetPixel(dc, x, y); }
  // Whether any pixel of the square of radius r about (x, y) has the colour.
  bool Near(int32_t x, int32_t y, COLORREF colour, int32_t r = 1) const {
    for (int32_t dy = -r; dy <= r; ++dy)
      for (int32_t dx = -r; dx <= r; ++dx)
        if (At(x + dx, y + dy) == colour) return true;
    return false;
  }
  TBitmap bitmap;
  HDC dc = nullptr;
};

// The same pixels in a region of two pictures.
bool SameRegion(const MemoryDC& a, const MemoryDC& b, const TRect& r) {
  for (int32_t y = r.top; y < r.bottom; ++y)
    for (int32_t x = r.left; x < r.right; ++x)
      if (a.At(x, y) != b.At(x, y)) return false;
  return true;
}

// Pixels that are not black (texts are smoothed: few take the exact colour).
int32_t Lit(const MemoryDC& m, const TRect& r) {
  int32_t n = 0;
  for (int32_t y = r.top; y < r.bottom; ++y)
    for (int32_t x = r.left; x < r.right; ++x) n += m.At(x, y) != 0x000000;
  return n;
}

class AnnotationDrawingTest : public ViewportTest {
protected:
  void SetUp() override {
    ViewportTest::SetUp();
    SetDeterministicFonts(true);
    savedFormat = FormatSettings;
    savedMove = colAnnotationMove;
    AnnotationState.Reset();
    v = MakeViewport(300, 300, 1, 199);
  }
  void TearDown() override {
    FormatSettings = savedFormat;
    colAnnotationMove = savedMove;
    AnnotationState.Reset();
    SetDeterministicFonts(false);
    ViewportTest::TearDown();
  }
  COLORREF Colour() const { return ColorToRGB(colAnnotation); }
  // An untransformed image from the panel's top left corner at that scale.
  static TImageView View(double scale, double spacing) {
    TImageView view;
    view.ScaleX = view.ScaleY = scale;
    view.Columns = view.Rows = 1000;
    view.SpacingRow = view.SpacingColumn = spacing;
    return view;
  }

  // An angle drawn and measured as the panel shows it, one pixel a millimetre.
  void DrawAngle(HDC dc, POINT p1, POINT p2, POINT p3, POINT p4) {
    TFORM_MAIN::TAngleLegs legs;
    const POINT points[] = {p1, p2, p3, p4};
    for (int k = 0; k < 4; ++k) legs[k] = TImagePoint{double(points[k].x), double(points[k].y)};
    v->DrawAngleAnnotation(dc, p1.x, p1.y, p2.x, p2.y, Colour(), p3.x, p3.y, p4.x, p4.y, &legs, 0);
  }

  TFORM_MAIN* v = nullptr;
  TFormatSettings savedFormat;
  TColor savedMove = 0;
};

TEST_F(AnnotationDrawingTest, ALineStartsAtItsFirstPointWithItsShadowOneRightAndDown) {
  MemoryDC m(200, 200, 0xFFFFFF);
  v->DrawLineAnnotation(m.dc, 20, 50, 120, 50, Colour());
  EXPECT_EQ(m.At(20, 50), Colour());
  EXPECT_EQ(m.At(119, 50), Colour());
  EXPECT_EQ(m.At(70, 51), 0x000000u);  // the shadow
  EXPECT_EQ(m.At(70, 49), 0xFFFFFFu);
  EXPECT_EQ(m.At(19, 50), 0xFFFFFFu);
}

TEST_F(AnnotationDrawingTest, TheArrowHeadIsFilledAtTheFirstPoint) {
  MemoryDC m(400, 200);
  v->DrawArrowAnnotation(m.dc, 100, 100, 300, 100, Colour());
  for (const POINT& p : {POINT{105, 101}, POINT{120, 97}, POINT{120, 105}}) EXPECT_EQ(m.At(p.x, p.y), Colour());
  EXPECT_NE(m.At(120, 112), Colour());
  EXPECT_EQ(m.At(250, 100), Colour());
  EXPECT_NE(m.At(290, 106), Colour());  // no head at the second point
}

TEST_F(AnnotationDrawingTest, ADistanceDrawsItsOuterSegmentsAndItsValueNotTheSpan) {
  FormatSettings = TFormatSettings::FromLocale("de_DE");
  MemoryDC m(400, 300);
  // 100 pixels at 200 % with 0.5 mm pixels: 25 mm.
  v->DrawDistanceAnnotation(m.dc, 100, 100, 160, 180, Colour(), View(2, 0.5), true, 0);
  EXPECT_DOUBLE_EQ(AnnotationState.LastDistanceValue, 25.0);
  EXPECT_EQ(MeasureValueText(AnnotationState.LastDistanceValue), "25.00");
  EXPECT_EQ(m.At(130, 140), 0x000000u);  // the span stays open
  EXPECT_EQ(m.At(85, 80), Colour());     // 50 pixels outward of each point
  EXPECT_EQ(m.At(175, 200), Colour());
  EXPECT_TRUE(m.Near(95, 93, Colour()));  // a head with its tip on the first point

  // The value with the user's separators, up and right of the first point.
  MemoryDC label(400, 300);
  v->DrawTextAnnotation(label.dc, 110, 80, 0, 0, Colour(), "25,00 mm");
  const TRect area(110, 80, 300, 115);
  EXPECT_GT(Lit(label, area), 20);
  EXPECT_TRUE(SameRegion(m, label, area));

  // Without a pixel spacing: no value and no text.
  MemoryDC plain(400, 300);
  v->DrawDistanceAnnotation(plain.dc, 100, 100, 160, 180, Colour(), View(2, 0), true, 0);
  EXPECT_EQ(AnnotationState.LastDistanceValue, 0);
  EXPECT_EQ(Lit(plain, area), 0);
  EXPECT_EQ(plain.At(85, 80), Colour());
}

TEST_F(AnnotationDrawingTest, AVerticalDistanceIsDrawnNudgedButMeasuredAsClicked) {
  MemoryDC m(400, 400);
  v->DrawDistanceAnnotation(m.dc, 100, 100, 100, 200, Colour(), View(1, 1), true, 0);
  EXPECT_DOUBLE_EQ(AnnotationState.LastDistanceValue, 100.0);
  // The nudged figure: its outer segment and head above the first point, one pixel right.
  EXPECT_EQ(m.At(101, 60), Colour());
  EXPECT_NE(m.At(100, 60), Colour());
  v->DrawDistanceAnnotation(m.dc, 50, 50, 50, 50, Colour(), View(1, 1), true, 0);
  EXPECT_DOUBLE_EQ(AnnotationState.LastDistanceValue, 0.0);
}

// The pixels where two pictures differ: how many, and their bounding box.
struct Difference {
  int32_t count = 0;
  TRect box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
};
Difference Differ(const MemoryDC& a, const MemoryDC& b, const TRect& r) {
  Difference d;
  for (int32_t y = r.top; y < r.bottom; ++y)
    for (int32_t x = r.left; x < r.right; ++x)
      if (a.At(x, y) != b.At(x, y)) {
        ++d.count;
        d.box = TRect(std::min(d.box.left, x), std::min(d.box.top, y), std::max(d.box.right, x + 1),
                      std::max(d.box.bottom, y + 1));
      }
  return d;
}

bool Overlap(const TRect& a, const TRect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

TEST_F(AnnotationDrawingTest, MeasuredValuesStayInsideThePanelAndOffTheInset) {
  const TRect panel(0, 0, 300, 200), inset(0, 0, 120, 80);
  // The value of a distance alone: the figure with it against the figure without
  // (no spacing, no value), within the bounds or without any.
  const auto distanceValue = [&](POINT p1, POINT p2, bool bounded) {
    MemoryDC with(300, 200), without(300, 200);
    if (bounded) v->SetMeasureTextBounds(panel, inset);
    v->DrawDistanceAnnotation(with.dc, p1.x, p1.y, p2.x, p2.y, Colour(), View(1, 1), true, 0);
    v->DrawDistanceAnnotation(without.dc, p1.x, p1.y, p2.x, p2.y, Colour(), View(1, 0), true, 0);
    v->SetMeasureTextBounds(TRect(0, 0, 0, 0), TRect(0, 0, 0, 0));
    return Differ(with, without, panel);
  };
  // Its own place starts 10 pixels before the right edge: cut there, whole when bounded.
  const Difference cut = distanceValue(POINT{280, 150}, POINT{200, 160}, false);
  const Difference whole = distanceValue(POINT{280, 150}, POINT{200, 160}, true);
  EXPECT_GT(whole.count, cut.count + 50);
  EXPECT_LE(whole.box.right, 300);
  EXPECT_GE(whole.box.top, 160);  // its height stays
  // Its own place lies under the inset: moved below it.
  const Difference covered = distanceValue(POINT{20, 60}, POINT{100, 120}, false);
  const Difference moved = distanceValue(POINT{20, 60}, POINT{100, 120}, true);
  EXPECT_TRUE(Overlap(covered.box, inset));
  EXPECT_FALSE(Overlap(moved.box, inset));
  EXPECT_GT(moved.count, 50);

  // The density labels below a region whose corner lies in the inset go below it.
  MemoryDC labels(300, 200), ellipse(300, 200);
  v->SetMeasureTextBounds(panel, inset);
  v->DrawDensityAnnotation(labels.dc, 10, 10, 40, 40, Colour(), "12" + Bar + "340" + Bar + "56", false, 199, 1);
  v->SetMeasureTextBounds(TRect(0, 0, 0, 0), TRect(0, 0, 0, 0));
  v->DrawCircleAnnotation(ellipse.dc, 10, 10, 40, 40, Colour());
  const Difference texts = Differ(labels, ellipse, panel);
  EXPECT_GT(texts.count, 50);
  EXPECT_FALSE(Overlap(texts.box, inset));
  EXPECT_GE(texts.box.left, 40);
}

TEST_F(AnnotationDrawingTest, ARightAngleDrawsTheShortArcInItsQuadrantAndMeasuresNinety) {
  MemoryDC m(400, 400);
  // An L whose second leg starts three pixels from the corner: joined there.
  // Fault: the nudge that keeps the vertical leg's slope finite was measured too
  // (89.71).
  DrawAngle(m.dc, {100, 300}, {100, 100}, {103, 102}, {300, 100});
  EXPECT_NEAR(AnnotationState.LastAngleValue, 90.0, 1e-9);
  EXPECT_TRUE(m.Near(114, 114, Colour(), 2));
  for (const POINT& p : {POINT{86, 86}, POINT{114, 86}, POINT{86, 114}}) EXPECT_FALSE(m.Near(p.x, p.y, Colour(), 2));
}

TEST_F(AnnotationDrawingTest, LegsNineAndTenPixelsApartAreJoinedAndNot) {
  MemoryDC m(400, 400);
  AnnotationState.FirstPoint = POINT{109, 100};
  DrawAngle(m.dc, {100, 300}, {100, 100}, {109, 100}, {300, 150});
  EXPECT_NEAR(AnnotationState.LastAngleValue, 90 - std::atan(0.25) * 180 / M_PI, 1e-9);  // at the corner
  EXPECT_EQ(AnnotationState.FirstPoint.x, 100);  // the pending point snaps onto it
  EXPECT_EQ(AnnotationState.FirstPoint.y, 100);
  // A vertical second leg 9 pixels right of the corner is joined as well: the
  // nudge of its first point does not count.
  DrawAngle(m.dc, {300, 100}, {100, 100}, {109, 105}, {109, 300});
  EXPECT_NEAR(AnnotationState.LastAngleValue, 90 - std::atan(9.0 / 200) * 180 / M_PI, 1e-9);

  AnnotationState.FirstPoint = POINT{110, 100};
  DrawAngle(m.dc, {100, 300}, {100, 100}, {110, 100}, {300, 150});
  // Where the lines meet, 50 / 190 of 10 pixels above the corner.
  EXPECT_NEAR(AnnotationState.LastAngleValue, 90 - std::atan((50 + 500.0 / 190) / 200) * 180 / M_PI, 1e-9);
  EXPECT_EQ(AnnotationState.FirstPoint.x, 110);
}

TEST_F(AnnotationDrawingTest, CrossingLegsMeasureTheAngleTowardsTheirSecondPoints) {
  MemoryDC m(400, 400);
  DrawAngle(m.dc, {100, 100}, {300, 300}, {100, 300}, {300, 100});
  EXPECT_NEAR(AnnotationState.LastAngleValue, 90.0, 1e-9);
  // Heads at both second points.
  EXPECT_TRUE(m.Near(290, 288, Colour()));
  EXPECT_TRUE(m.Near(290, 108, Colour()));
  // Crossing at an acute angle: towards the second points, not the obtuse one.
  DrawAngle(m.dc, {0, 200}, {400, 200}, {100, 300}, {300, 100});
  EXPECT_NEAR(AnnotationState.LastAngleValue, 45.0, 1e-9);
}

TEST_F(AnnotationDrawingTest, TheValueIsThatOfTheLegsGivenNotOfThePanelPoints) {
  MemoryDC m(400, 400);
  // Panel points of a right angle whose legs lie in the patient at 60 degrees.
  TFORM_MAIN::TAngleLegs legs{TImagePoint{100, 0}, TImagePoint{0, 0}, TImagePoint{0, 0}, TImagePoint{50, 50 * std::sqrt(3.0)}};
  v->DrawAngleAnnotation(m.dc, 300, 100, 100, 100, Colour(), 100, 100, 100, 300, &legs, 0);
  EXPECT_NEAR(AnnotationState.LastAngleValue, 60.0, 1e-9);
  EXPECT_EQ(MeasureValueText(AnnotationState.LastAngleValue), "60.00");
  // Without legs the stored value is shown and nothing is measured.
  AnnotationState.LastAngleValue = 12;
  v->DrawAngleAnnotation(m.dc, 300, 100, 100, 100, Colour(), 100, 100, 100, 300, nullptr, 33);
  EXPECT_EQ(AnnotationState.LastAngleValue, 12);
}

TEST_F(AnnotationDrawingTest, ParallelLegsAndEmptyRaysMeasureZero) {
  MemoryDC m(400, 400);
  AnnotationState.LastAngleValue = 12;
  DrawAngle(m.dc, {100, 100}, {200, 150}, {100, 200}, {200, 250});
  EXPECT_EQ(AnnotationState.LastAngleValue, 0);
  AnnotationState.LastAngleValue = 12;
  // Second leg of one point, joined onto the first leg's end.
  DrawAngle(m.dc, {100, 100}, {200, 150}, {200, 150}, {200, 150});
  EXPECT_EQ(AnnotationState.LastAngleValue, 0);
  // Far-off points saturate instead of overflowing.
  DrawAngle(m.dc, {INT32_MAX, 0}, {INT32_MIN, 5}, {0, INT32_MAX}, {7, INT32_MIN});
  EXPECT_TRUE(std::isfinite(AnnotationState.LastAngleValue));
  v->DrawDistanceAnnotation(m.dc, INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX, Colour(), View(1, 1), true, 0);
}

TEST_F(AnnotationDrawingTest, DensityLabelsStandAloneWithoutValuesAndWithThemFromTheText) {
  const int32_t h = v->TextHeightOf("TestText");
  const TRect area(62, 60, 300, 60 + 3 * h);
  MemoryDC m(300, 300);
  v->DrawDensityAnnotation(m.dc, 10, 10, 60, 60, Colour(), "", false, 199, 1);
  MemoryDC labels(300, 300);
  const char* const alone[] = {"min:  ", "max:  ", "mean: "};
  for (int k = 0; k < 3; ++k) v->DrawTextAnnotation(labels.dc, 60, 60 + k * h, 0, 0, Colour(), alone[k]);
  EXPECT_TRUE(SameRegion(m, labels, area));
  EXPECT_TRUE(m.Near(35, 10, Colour()));  // the ellipse

  MemoryDC valued(300, 300);
  v->DrawDensityAnnotation(valued.dc, 10, 10, 60, 60, Colour(), "12" + Bar + "340" + Bar + "56", false, 199, 1);
  MemoryDC expected(300, 300);
  const char* const lines[] = {"min:  12", "max:  340", "mean: 56"};
  for (int k = 0; k < 3; ++k) v->DrawTextAnnotation(expected.dc, 60, 60 + k * h, 0, 0, Colour(), lines[k]);
  EXPECT_TRUE(SameRegion(valued, expected, area));
  EXPECT_FALSE(SameRegion(valued, m, area));
}

// ---- the layer of a rendered viewport ----------------------------------------

class AnnotationLayerTest : public AnnotationDrawingTest {
protected:
  // A 64 x 32 CT shown in a 300 x 300 panel.
  void LoadWide() {
    dicomfiles::Image image = GreyCt(32);
    image.columns = 64;
    LoadSeries(0, {image});
    v->FSeriesSlot = 0;
  }
  QImage Panel() { return PanelImage(v, 1); }
  static QRgb Rgb(COLORREF c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)); }
  TImageView View() {
    v->ComputeFitRect(0, 1, v->ImagePanel(1)->Height(), v->ImagePanel(1)->Width());
    return MakeImageView(Record(0, 1), *form->Store.HeaderInfos(0, 1), v->ImagePanel(1)->Width(),
                         v->ImagePanel(1)->Height());
  }
};

TEST_F(AnnotationLayerTest, ALineEntryLiesWhereTheImagePointsAreShownAfterARotation) {
  LoadWide();
  Record(0, 1).Annotations = {WriteAnnotationEntry(tlLine, 1000, 500, 5000, 2500, "_")};
  PermuteTransformHistory(Record(0, 1).TransformHistory, itRotateRight);
  THeaderInfo& header = *form->Store.HeaderInfos(0, 1);
  std::swap(header.Columns, header.Rows);
  v->RedrawViewport();
  const TImageView view = View();
  int32_t x1 = 1000, y1 = 500, x2 = 5000, y2 = 2500;
  view.ToScreen(x1, y1);
  view.ToScreen(x2, y2);
  // Turned right: the image's left end lies at the top right.
  EXPECT_GT(x1, x2);
  EXPECT_LT(y1, y2);
  const QImage panel = Panel();
  EXPECT_EQ(panel.pixel(x1, y1), Rgb(Colour()));
  EXPECT_EQ(panel.pixel((x1 + x2) / 2, (y1 + y2) / 2), Rgb(Colour()));
}

TEST_F(AnnotationLayerTest, AnOpenAngleShowsItsFirstLegInTheMovingColour) {
  LoadWide();
  Record(0, 1).Annotations = {WriteAnnotationEntry(tlAngle, 1000, 800, 5000, 2800, "_")};
  v->RedrawViewport();
  const TImageView view = View();
  int32_t x = 1000, y = 800;
  view.ToScreen(x, y);
  EXPECT_EQ(Panel().pixel(x, y), Rgb(ColorToRGB(colAnnotationMove)));
  // Completed, it takes the annotation colour.
  Record(0, 1).Annotations = {"10" + Bar + "1000" + Bar + "800" + Bar + "5000" + Bar + "2800" + Bar + "5000" + Bar +
                              "2800" + Bar + "6000" + Bar + "500" + Bar + "90.00"};
  v->RedrawViewport();
  EXPECT_EQ(Panel().pixel(x, y), Rgb(Colour()));
}

TEST_F(AnnotationLayerTest, ADensityIsMeasuredAtItsFirstRenderAndShownFromItsEntryAfterwards) {
  // A ramp with a uniform block of 500 in rows and columns 10 .. 29.
  dicomfiles::Image image = GreyCt(64);
  image.pixels.resize(64 * 64);
  for (int32_t y = 0; y < 64; ++y)
    for (int32_t x = 0; x < 64; ++x)
      image.pixels[static_cast<size_t>(y * 64 + x)] =
          x >= 10 && x < 30 && y >= 10 && y < 30 ? 500 : static_cast<uint16_t>(x * 4);
  LoadSeries(0, {image});
  v->FSeriesSlot = 0;
  const std::string unmeasured = WriteAnnotationEntry(tlDensity, 1200, 1200, 2800, 2800, "");
  Record(0, 1).Annotations = {unmeasured};
  v->RedrawViewport();
  EXPECT_EQ(Record(0, 1).Annotations[0], WriteAnnotationEntry(tlDensity, 1200, 1200, 2800, 2800,
                                                              "500" + Bar + "500" + Bar + "500"));
  EXPECT_TRUE(AnnotationState.LastDensityText.empty());
  // Later renders show what the entry holds.
  const std::string shown = WriteAnnotationEntry(tlDensity, 1200, 1200, 2800, 2800, "1" + Bar + "2" + Bar + "3");
  Record(0, 1).Annotations = {shown};
  v->RedrawViewport();
  EXPECT_EQ(Record(0, 1).Annotations[0], shown);

  // A measurement that fails (here: of a frame the file lacks) leaves the
  // entry unmeasured, with its labels alone.
  Record(0, 1).Annotations = {unmeasured};
  Record(0, 1).CurrentFrame = 5;
  MemoryDC m(300, 300);
  v->DrawDensityAnnotation(m.dc, 10, 10, 60, 60, Colour(), "", true, 0, 1);
  v->StoreDensityResult(0, 1, 0);
  EXPECT_EQ(Record(0, 1).Annotations[0], unmeasured);
}

TEST_F(AnnotationLayerTest, ADensityMeasuresTheFrameOnScreenAndNothingWithoutTheFile) {
  // Two frames of 100 and 200: the first is shown, the last was converted last.
  dicomfiles::Image clip = GreyCt(32);
  clip.frames = 2;
  clip.pixels.assign(size_t{32} * 32, 100);
  clip.pixels.resize(size_t{2} * 32 * 32, 200);
  LoadSeries(0, {clip});
  v->FSeriesSlot = 0;
  ASSERT_EQ(form->Store.ConvertParams(0, 1)->Frame, 1);
  Record(0, 1).Annotations = {WriteAnnotationEntry(tlDensity, 800, 800, 2400, 2400, "")};
  v->RedrawViewport();
  EXPECT_EQ(Record(0, 1).Annotations[0], WriteAnnotationEntry(tlDensity, 800, 800, 2400, 2400,
                                                              "100" + Bar + "100" + Bar + "100"));
  // Without the file in memory nothing is measured.
  form->Store.ReleaseFileMemory(0, 1);
  MemoryDC m(300, 300);
  AnnotationState.LastDensityText = "stale";
  v->DrawDensityAnnotation(m.dc, 10, 10, 60, 60, Colour(), "", true, 0, 1);
  EXPECT_TRUE(AnnotationState.LastDensityText.empty());
}

TEST_F(AnnotationLayerTest, TheCompareToolsViewportsShowNoAnnotations) {
  LoadWide();
  Record(0, 1).Annotations = {WriteAnnotationEntry(tlLine, 1000, 1600, 5000, 1600, "_")};
  v->FCompareMember = 1;
  v->RedrawViewport();
  int32_t x = 3000, y = 1600;
  View().ToScreen(x, y);
  EXPECT_NE(Panel().pixel(x, y), Rgb(Colour()));
}

// ---- picking -----------------------------------------------------------------

TEST_F(AnnotationLayerTest, PickingFindsTheTopmostEntryUnderThePoint) {
  LoadWide();
  TImageRecord& record = Record(0, 1);
  EXPECT_EQ(v->SelectAnnotationAt(0, 1, 150, 150), -1);  // no entries
  record.Annotations = {WriteAnnotationEntry(tlLine, 0, 1600, 6400, 1600, "_"),
                        WriteAnnotationEntry(tlLine, 3200, 0, 3200, 3200, "_")};
  const TImageView view = View();
  int32_t cx = 3200, cy = 1600, lx = 1000, ly = 1600;
  view.ToScreen(cx, cy);
  view.ToScreen(lx, ly);
  EXPECT_EQ(v->SelectAnnotationAt(0, 1, cx, cy), 1);  // where they cross, the later one
  EXPECT_EQ(v->SelectAnnotationAt(0, 1, lx, ly), 0);
  // The pick pen is ten pixels wide.
  EXPECT_EQ(v->SelectAnnotationAt(0, 1, lx, ly - 4), 0);
  EXPECT_EQ(v->SelectAnnotationAt(0, 1, lx, ly - 6), -1);
  EXPECT_EQ(v->SelectAnnotationAt(0, 1, 5, 5), -1);
  EXPECT_EQ(v->SelectAnnotationAt(0, 1, -5, 5000), -1);
  EXPECT_EQ(AnnotationState.PenWidth, 1);

  // A black moving colour would make the pick picture's background a hit.
  colAnnotationMove = clBlack;
  EXPECT_EQ(v->SelectAnnotationAt(0, 1, 5, 5), -1);
  EXPECT_EQ(v->SelectAnnotationAt(0, 1, lx, ly), 0);
}

TEST_F(AnnotationLayerTest, ATextIsPickedAnywhereInItsBox) {
  LoadWide();
  Record(0, 1).Annotations = {WriteAnnotationEntry(tlText, 1000, 1000, 1000, 1000, "Wide text")};
  int32_t x = 1000, y = 1000;
  View().ToScreen(x, y);
  const int32_t w = v->TextWidthOf("Wide text"), h = v->TextHeightOf("Wide text");
  EXPECT_EQ(v->SelectAnnotationAt(0, 1, x + w / 2, y + h / 2), 0);
  EXPECT_EQ(v->SelectAnnotationAt(0, 1, x + w - 2, y + 2), 0);
  EXPECT_EQ(v->SelectAnnotationAt(0, 1, x + w + 8, y + h + 8), -1);
}

TEST_F(AnnotationLayerTest, AnAngleIsOpenOnlyWithItsUnderscore) {
  LoadWide();
  EXPECT_TRUE(v->IsAngleClosed(0, 1, 0));  // no entries
  Record(0, 1).Annotations = {WriteAnnotationEntry(tlAngle, 1, 2, 3, 4, "_"), WriteAnnotationEntry(tlLine, 1, 2, 3, 4, "_")};
  EXPECT_FALSE(v->IsAngleClosed(0, 1, 0));
  EXPECT_TRUE(v->IsAngleClosed(0, 1, 1));
  EXPECT_TRUE(v->IsAngleClosed(0, 1, 7));  // the last entry
  Record(0, 1).Annotations.push_back(
      WriteAnnotationEntry(tlAngle, 1, 2, 3, 4, "1" + Bar + "2" + Bar + "3" + Bar + "4" + Bar + "5"));
  EXPECT_TRUE(v->IsAngleClosed(0, 1, -1));
}

}  // namespace

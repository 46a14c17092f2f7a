// Angles drawn with the mouse on a shown image measure the angle in the patient:
// the same value at every zoom, pan, rotation and flip, each axis of the image at
// its own pixel spacing. The true angle is that of the clicked panel points, each
// panel axis taken at the millimetres that one of its pixels shows.
#include "ViewportTestSupport.h"

#include "ImageTransforms.h"
#include "UiTestHelpers.h"

#include <cmath>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {
// Its own names: the suite's files are compiled together.
namespace angles {

enum class Zoom { Fit, In, OutAndPanned, Hundred };

struct ViewCase {
  std::string name;
  const char* spacing;  // between rows \ between columns
  Zoom zoom;
  std::vector<TImageTransform> transforms;
};
void PrintTo(const ViewCase& c, std::ostream* os) { *os << c.name; }

// Which rays an angle measures: at the first leg's end when the second leg starts
// within 9 pixels of it, between the legs' directions when they cross, else where
// their lines meet, towards the ends farther from there.
enum class Rays { Joined, Crossing, Apart };

// Four clicks about the panel's centre: the first leg, then the second; a joined
// second leg starts that far from the first leg's end as drawn.
struct Figure {
  const char* name;
  Rays rays;
  POINT p1, p2, p3, p4;
};

const Figure kFigures[] = {
    {"L_horizontal_first", Rays::Joined, {-100, 0}, {0, 0}, {0, 0}, {0, -100}},
    {"L_vertical_first", Rays::Joined, {0, 100}, {0, 0}, {0, 0}, {100, 0}},
    {"right_angle_3_4_5", Rays::Joined, {-60, -80}, {0, 0}, {0, 0}, {80, -60}},
    {"angle_45", Rays::Joined, {-100, 0}, {0, 0}, {0, 0}, {-70, -70}},
    {"angle_30", Rays::Joined, {120, 0}, {0, 0}, {0, 0}, {104, 60}},
    {"obtuse", Rays::Joined, {-100, 0}, {0, 0}, {0, 0}, {50, -87}},
    {"joined_9_pixels_off", Rays::Joined, {-100, 0}, {0, 0}, {9, -9}, {0, -100}},
    {"crossing", Rays::Crossing, {-100, -50}, {100, 50}, {-60, 80}, {60, -80}},
    {"crossing_right_angle", Rays::Crossing, {-100, 0}, {100, 0}, {0, 100}, {0, -100}},
    {"apart", Rays::Apart, {-150, 0}, {-50, 0}, {0, -30}, {60, -110}},
};

struct Vec {
  double x, y;
};
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec operator*(double k, Vec a) { return {k * a.x, k * a.y}; }
double Cross(Vec a, Vec b) { return a.x * b.y - a.y * b.x; }
double Degrees(Vec a, Vec b) { return std::fabs(std::atan2(Cross(a, b), a.x * b.x + a.y * b.y)) * 180 / M_PI; }

// The figure's angle in the patient, with kx and ky millimetres to a panel pixel
// across and down.
double TrueAngle(const Figure& f, double kx, double ky) {
  const auto mm = [&](POINT p) { return Vec{p.x * kx, p.y * ky}; };
  const Vec a = mm(f.p1), b = mm(f.p2), c = mm(f.p3), d = mm(f.p4);
  switch (f.rays) {
    case Rays::Joined: return Degrees(a - b, d - b);
    case Rays::Crossing: return Degrees(b - a, d - c);
    case Rays::Apart: break;
  }
  const Vec s = a + (Cross(c - a, d - c) / Cross(b - a, d - c)) * (b - a);
  const auto farther = [&](Vec u, Vec w) { return std::hypot(u.x - s.x, u.y - s.y) > std::hypot(w.x - s.x, w.y - s.y) ? u : w; };
  return Degrees(farther(a, b) - s, farther(c, d) - s);
}

class MeasuredAngle : public InteractionTest, public testing::WithParamInterface<ViewCase> {
protected:
  void Click(TImage* panel, POINT p) {
    SendPress(panel, p.x, p.y);
    SendRelease(panel, p.x, p.y);
  }
};

TEST_P(MeasuredAngle, IsTheAngleInThePatientWithinAHundredthOfADegree) {
  const ViewCase& c = GetParam();
  dicomfiles::Image image = GreyCt(8);
  image.columns = 96;
  image.rows = 64;
  image.pixelSpacing = c.spacing;
  LoadSeries(0, {image});
  TFORM_MAIN* v = ShowViewport(0, 1, 700);
  v->FShowText = v->FShowScale = v->FShowOrientation = v->FShowButtons = 0;
  for (TImageTransform t : c.transforms) TransformImage(form->Store, 0, 1, t);
  v->RedrawViewport();  // the fit of the turned image
  TImage* panel = v->ImagePanel(1);
  TImageRecord& record = Record(0, 1);
  const int32_t w = panel->Width();
  switch (c.zoom) {
    case Zoom::Fit: break;
    case Zoom::In:
      for (int step = 0; step < 6; ++step) record.ZoomIncrement = v->ZoomInStep(0, 1);
      break;
    case Zoom::OutAndPanned:
      for (int step = 0; step < 4; ++step) record.ZoomIncrement = v->ZoomOutStep(0, 1);
      record.PanX = PercentTo(37, w);
      record.PanY = PercentTo(-23, w);
      break;
    case Zoom::Hundred: record.ZoomIncrement = PercentToWhole(100 - record.FitPercent, w); break;
  }
  v->RedrawViewport();

  const TImageView view = MakeImageView(record, *form->Store.HeaderInfos(0, 1), w, panel->Height());
  ASSERT_TRUE(view.Measurable());
  const bool turned = HasQuarterTurn(record.TransformHistory);
  const double kx = (turned ? view.SpacingRow : view.SpacingColumn) / view.ScaleX;
  const double ky = (turned ? view.SpacingColumn : view.SpacingRow) / view.ScaleY;
  const POINT centre{w / 2, panel->Height() / 2};
  const auto at = [&](POINT p) { return POINT{centre.x + p.x, centre.y + p.y}; };

  v->SetTool(tlAngle);
  for (const Figure& f : kFigures) {
    SCOPED_TRACE(f.name);
    record.Annotations.clear();
    Click(panel, at(f.p1));
    SendMove(panel, at(f.p2).x, at(f.p2).y);
    Click(panel, at(f.p2));
    ASSERT_EQ(record.Annotations.size(), 1u);
    POINT p3 = at(f.p3);
    if (f.rays == Rays::Joined) {
      int32_t x1, y1, x2, y2;
      std::string open;
      v->ParseAnnotation(record.Annotations[0], x1, y1, x2, y2, open);
      view.ToScreen(x2, y2);
      p3 = POINT{x2 + f.p3.x, y2 + f.p3.y};
    }
    Click(panel, p3);
    SendMove(panel, at(f.p4).x, at(f.p4).y);
    const double shown = AnnotationState.LastAngleValue;
    Click(panel, at(f.p4));
    ASSERT_EQ(record.Annotations.size(), 1u);
    int32_t x1, y1, x2, y2, x3, y3, x4, y4;
    std::string text;
    double stored = 0;
    EXPECT_EQ(v->ParseAnnotation(record.Annotations[0], x1, y1, x2, y2, text), tlAngle);
    v->ParseAnnotationF(text, x3, y3, x4, y4, stored);
    const double truth = TrueAngle(f, kx, ky);
    EXPECT_NEAR(shown, truth, 0.01) << "the figure under the mouse";
    EXPECT_NEAR(stored, truth, 0.01) << "the entry written";
    if (f.rays == Rays::Joined) {
      EXPECT_EQ(x3, x2);  // the second leg starts on the first leg's end
      EXPECT_EQ(y3, y2);
    }
  }
}

std::vector<ViewCase> AllCases() {
  const struct {
    const char* name;
    const char* value;
  } spacings[] = {{"square", "0.976562\\0.976562"}, {"wide_pixels", "0.19043\\0.976562"}};
  const struct {
    const char* name;
    Zoom zoom;
  } zooms[] = {{"fit", Zoom::Fit}, {"in", Zoom::In}, {"out_panned", Zoom::OutAndPanned}, {"100pct", Zoom::Hundred}};
  const std::pair<const char*, std::vector<TImageTransform>> transforms[] = {
      {"plain", {}},
      {"turned90", {itRotateRight}},
      {"turned180", {itRotateRight, itRotateRight}},
      {"turned270", {itRotateLeft}},
      {"flipped", {itFlip}},
      {"mirrored_turned90", {itMirror, itRotateRight}},
  };
  std::vector<ViewCase> cases;
  for (const auto& s : spacings)
    for (const auto& z : zooms)
      for (const auto& t : transforms)
        cases.push_back(ViewCase{std::string(s.name) + "_" + z.name + "_" + t.first, s.value, z.zoom, t.second});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, MeasuredAngle, testing::ValuesIn(AllCases()),
                         [](const testing::TestParamInfo<ViewCase>& i) { return i.param.name; });

}  // namespace angles
}  // namespace

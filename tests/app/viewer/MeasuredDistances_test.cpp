// Distances drawn with the mouse on a shown image measure the image as the
// panel shows it: the same length at every grid, zoom and rotation, each axis
// at its own pixel spacing. The true length comes from the picture: the span
// from one edge of the painted image to the other is the whole image.
#include "ViewportTestSupport.h"

#include "ImageTransforms.h"
#include "UiTestHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>

namespace {

enum class Zoom { Smallest, Fit, Largest };

struct DistanceCase {
  std::string name;
  const char* spacing;  // between rows \ between columns
  int32_t layout;
  Zoom zoom;
  int quarterTurns;
};
void PrintTo(const DistanceCase& c, std::ostream* os) { *os << c.name; }

// The image of a zoom: small enough to lie whole in a panel of the 4 x 5 grid
// at 1000 %, large enough to be more than a few pixels at 10 %.
void SizeOf(Zoom zoom, uint16_t& columns, uint16_t& rows) {
  switch (zoom) {
    case Zoom::Smallest: columns = 640, rows = 400; break;
    case Zoom::Fit: columns = 160, rows = 100; break;
    case Zoom::Largest: columns = 20, rows = 12; break;
  }
}

class MeasuredDistance : public InteractionTest, public testing::WithParamInterface<DistanceCase> {
protected:
  // The grey run of the panel's picture through its centre, along a row
  // (horizontal) or a column: [first, end).
  static void GreyRun(const QImage& picture, bool horizontal, int32_t& first, int32_t& end) {
    const int32_t cx = picture.width() / 2, cy = picture.height() / 2;
    const auto grey = [&](int32_t k) {
      return horizontal ? k >= 0 && k < picture.width() && IsGrey(picture.pixel(k, cy))
                        : k >= 0 && k < picture.height() && IsGrey(picture.pixel(cx, k));
    };
    const int32_t centre = horizontal ? cx : cy;
    first = end = centre;
    while (grey(first - 1)) --first;
    while (grey(end)) ++end;
  }
  // Draws a distance from a to b with presses and a move and returns the value
  // the figure measured; the entry written must say the same.
  double Measure(TFORM_MAIN* v, POINT a, POINT b) {
    TImage* panel = v->ImagePanel(1);
    const size_t before = form->Store.ImageRecords(0, 1)->Annotations.size();
    SendPress(panel, a.x, a.y);
    SendRelease(panel, a.x, a.y);
    SendMove(panel, b.x, b.y);
    const double value = AnnotationState.LastDistanceValue;
    SendPress(panel, b.x, b.y);
    SendRelease(panel, b.x, b.y);
    const auto& entries = form->Store.ImageRecords(0, 1)->Annotations;
    EXPECT_EQ(entries.size(), before + 1);
    if (entries.size() == before + 1) {
      int32_t x1, y1, x2, y2;
      std::string text;
      EXPECT_EQ(v->ParseAnnotation(entries.back(), x1, y1, x2, y2, text), tlDistance);
      EXPECT_EQ(text, MeasureValueText(value));
    }
    return value;
  }
};

TEST_P(MeasuredDistance, IsTheImagesOwnLengthWithinATenthOfAPercent) {
  const DistanceCase& c = GetParam();
  dicomfiles::Image image = GreyCt(8);
  SizeOf(c.zoom, image.columns, image.rows);
  // Pixels wider than tall show wider: fewer columns keep the image whole.
  const double stretch = std::atof(std::strchr(c.spacing, '\\') + 1) / std::atof(c.spacing);
  image.columns = static_cast<uint16_t>(std::max(1.0, std::round(image.columns / stretch)));
  image.pixelSpacing = c.spacing;
  LoadSeries(0, {image});
  TFORM_MAIN* v = ShowViewport(0, c.layout, 1300);
  v->FShowText = v->FShowScale = v->FShowOrientation = v->FShowButtons = 0;
  for (int k = 0; k < c.quarterTurns; ++k) TransformImage(form->Store, 0, 1, itRotateRight);
  v->RedrawViewport();  // the fit of the turned image
  TImageRecord& record = Record(0, 1);
  if (c.zoom != Zoom::Fit) {
    // Zoomed as far as the zoom tool goes: 10 % or 1000 %.
    for (int step = 0; step < 500; ++step) {
      const int32_t next = c.zoom == Zoom::Largest ? v->ZoomInStep(0, 1) : v->ZoomOutStep(0, 1);
      if (next == record.ZoomIncrement) break;
      record.ZoomIncrement = next;
    }
  }
  v->RedrawViewport();

  const QImage picture = PanelImage(v, 1);
  int32_t left, right, top, bottom;
  GreyRun(picture, true, left, right);
  GreyRun(picture, false, top, bottom);
  ASSERT_GT(right - left, 1);
  ASSERT_GT(bottom - top, 1);
  // Whole in the panel: its edges are the image's edges.
  ASSERT_GT(left, 0);
  ASSERT_GT(top, 0);
  ASSERT_LT(right, picture.width());
  ASSERT_LT(bottom, picture.height());

  const double rowSpacing = Record(0, 1).SpacingRow, columnSpacing = Record(0, 1).SpacingColumn;
  const double width = image.columns * columnSpacing, height = image.rows * rowSpacing;
  const bool turned = c.quarterTurns % 2 == 1;
  // Non-square pixels show in true proportions: the painted span across to the span
  // down as the millimetres (square ones are placed as they always were).
  const double shownRatio = turned ? height / width : width / height;
  if (stretch != 1) {
    EXPECT_NEAR(right - left, (bottom - top) * shownRatio, 2 + 0.01 * (right - left));
  }
  v->SetTool(tlDistance);
  const int32_t middle = (top + bottom) / 2;
  const double across = Measure(v, POINT{left, middle}, POINT{right, middle});
  EXPECT_NEAR(across, turned ? height : width, (turned ? height : width) * 0.001);
  const double diagonal = Measure(v, POINT{left, top}, POINT{right, bottom});
  EXPECT_NEAR(diagonal, std::hypot(width, height), std::hypot(width, height) * 0.001);
}

std::vector<DistanceCase> AllCases() {
  struct Named {
    const char* name;
    const char* value;
  };
  const Named spacings[] = {{"square", "0.5\\0.5"}, {"topogram", "0.19043\\0.976562"}};
  const struct {
    const char* name;
    int32_t code;
  } grids[] = {{"1x1", 1}, {"2x2", 5}, {"4x5", 9}};
  const struct {
    const char* name;
    Zoom zoom;
  } zooms[] = {{"10pct", Zoom::Smallest}, {"fit", Zoom::Fit}, {"1000pct", Zoom::Largest}};
  std::vector<DistanceCase> cases;
  for (const Named& s : spacings)
    for (const auto& g : grids)
      for (const auto& z : zooms)
        for (int turns = 0; turns < 4; ++turns)
          cases.push_back(DistanceCase{std::string(s.name) + "_" + g.name + "_" + z.name + "_turned" +
                                           std::to_string(90 * turns),
                                       s.value, g.code, z.zoom, turns});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, MeasuredDistance, testing::ValuesIn(AllCases()),
                         [](const testing::TestParamInfo<DistanceCase>& i) { return i.param.name; });

}  // namespace

// Panel points and image points in every orientation of an image, and the
// record of flips and rotations that names the orientation.
#include "ImageCoordinates.h"
#include "ImageTransforms.h"
#include "RenderRecords.h"
#include "TImageRecord.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

// A 512 x 256 image turned by a sequence of operations; after a quarter turn
// its header values are exchanged, as the rotations leave them.
struct Orientation {
  const char* name;
  std::vector<TImageTransform> operations;
  // Where the image's top-left pixel lands: 0 top left, 1 top right,
  // 2 bottom right, 3 bottom left of the displayed image.
  int corner;
};
void PrintTo(const Orientation& o, std::ostream* os) { *os << o.name; }

struct Turned {
  // The values 1 to 8 in an order that each operation permutes. The even index that holds the 1,
  // halved, is the number of the corner where the top-left pixel lands: a flip moves the 1 to
  // index 6, which is corner 3, bottom left.
  int16_t history[8];
  int32_t columns = 512;
  int32_t rows = 256;
};

Turned Turn(const Orientation& o) {
  Turned t;
  ResetTransformHistory(t.history);
  for (TImageTransform op : o.operations) {
    PermuteTransformHistory(t.history, op);
    // Each quarter turn exchanges the sides again, so two of them give 512 x 256 back.
    if (op == itRotateRight || op == itRotateLeft) std::swap(t.columns, t.rows);
  }
  return t;
}

class EveryOrientation : public testing::TestWithParam<Orientation> {};

TEST_P(EveryOrientation, ExactlyOneSlotIsMarked) {
  const Turned t = Turn(GetParam());
  int marked = 0;
  // The marked slot names the corner but not the whole orientation: fresh and flipped_then_right
  // both have the 1 at index 0 and differ in the entries after it.
  for (int k = 0; k < 4; ++k) marked += t.history[2 * k] == 1;
  EXPECT_EQ(marked, 1);
}

TEST_P(EveryOrientation, APointGoesToTheImageAndBackWithinOnePixel) {
  const Turned t = Turn(GetParam());
  struct View {
    double z;
    int32_t panX, panY;
  };
  // At the fit, and zoomed in and panned.
  for (const View& view : {View{1.0, 0, 0}, View{2.37, 35, -18}}) {
    for (int32_t y = 0; y < 700; y += 37) {
      // The grid runs over the whole panel and so leaves the image: at scale 1 an unturned image
      // covers x from 194 to 706 of 900. Points beside it must map there and back just as well.
      for (int32_t x = 0; x < 900; x += 41) {
        int32_t ix = x, iy = y;
        // Mind the order of the arguments: after the scale, each pair gives the vertical value
        // first, as in panY, panX, then rows, columns, then panel height, panel width.
        // MakeImageView below takes the panel's width first.
        ScreenToImage(ix, iy, t.history, view.z, view.panY, view.panX, t.rows, t.columns, 700, 900);
        ImageToScreen(ix, iy, t.history, view.z, view.panY, view.panX, t.rows, t.columns, 700, 900);
        ASSERT_LE(std::abs(ix - x), 1) << x << "," << y << " z " << view.z;
        ASSERT_LE(std::abs(iy - y), 1) << x << "," << y << " z " << view.z;
      }
    }
  }
}

TEST_P(EveryOrientation, TheTopLeftPixelLandsInTheTurnedCorner) {
  const Turned t = Turn(GetParam());
  // At scale 1 in a 1000 x 1000 panel the image lies centred.
  const int32_t left = (1000 - t.columns) / 2, top = (1000 - t.rows) / 2;
  // The far edges, one past the last pixel, because image point (0, 0) is the outer corner of its
  // pixel. Unturned, it shows at (244, 372); after a right turn the image is 256 wide and 512
  // high, and the same point shows at right, top, which is (628, 244).
  const int32_t right = left + t.columns, bottom = top + t.rows;
  int32_t x = 0, y = 0;
  ImageToScreen(x, y, t.history, 1.0, 0, 0, t.rows, t.columns, 1000, 1000);
  const int32_t cornerX[] = {left, right, right, left};
  const int32_t cornerY[] = {top, top, bottom, bottom};
  EXPECT_EQ(x, cornerX[GetParam().corner]);
  EXPECT_EQ(y, cornerY[GetParam().corner]);
}

// A 512 x 256 image with 0.25 mm between rows and 0.8 mm between columns, shown
// from (40, 30) at 2 by 1.5 panel pixels per pixel and turned as the case says.
TImageView TurnedView(const Turned& t) {
  TImageView view;
  std::copy(t.history, t.history + 8, view.Slots);
  view.Left = 40;
  view.Top = 30;
  view.ScaleX = 2;
  view.ScaleY = 1.5;
  view.Columns = t.columns;
  view.Rows = t.rows;
  // The spacings stay with the axes of the stored image and are not exchanged by a turn, unlike
  // Columns and Rows; Millimetres has to find from Slots which one applies to a panel direction.
  view.SpacingRow = 0.25;
  view.SpacingColumn = 0.8;
  return view;
}

TEST_P(EveryOrientation, ASpanMeasuresEachImageAxisAtItsOwnSpacing) {
  const Turned t = Turn(GetParam());
  const TImageView view = TurnedView(t);
  // The image's first row from end to end, and its first column, wherever the
  // turn shows them: 512 x 0.8 mm and 256 x 0.25 mm.
  auto panel = [&](double column, double row) {
    // Image points are in hundredths of a pixel, so column 512 is passed as 51200.
    int32_t x = static_cast<int32_t>(column * 100), y = static_cast<int32_t>(row * 100);
    view.ToScreen(x, y);
    return std::pair<double, double>(x, y);
  };
  const auto a = panel(0, 0), b = panel(512, 0), c = panel(0, 256), d = panel(512, 256);
  // After a right turn this row runs down the panel: 512 pixels x 1.5 = 768 panel pixels, which
  // must still measure 512 x 0.8 mm. Taking the spacing of the other axis would give 128 mm.
  EXPECT_NEAR(view.Millimetres(a.first, a.second, b.first, b.second), 409.6, 409.6 * 0.001);
  EXPECT_NEAR(view.Millimetres(a.first, a.second, c.first, c.second), 64.0, 64.0 * 0.001);
  EXPECT_NEAR(view.Millimetres(a.first, a.second, d.first, d.second), std::hypot(409.6, 64.0), 0.5);
}

// These are all eight orientations an image can have: four turns, each with and without a
// reflection. Longer sequences end in one of them. The names become part of the test names, so
// they must be unique and use letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, EveryOrientation,
    testing::Values(Orientation{"fresh", {}, 0}, Orientation{"flipped", {itFlip}, 3},
                    Orientation{"mirrored", {itMirror}, 1}, Orientation{"turned_right", {itRotateRight}, 1},
                    Orientation{"turned_left", {itRotateLeft}, 3},
                    Orientation{"half_turn", {itRotateRight, itRotateRight}, 2},
                    Orientation{"flipped_then_right", {itFlip, itRotateRight}, 0},
                    Orientation{"mirrored_then_right", {itMirror, itRotateRight}, 2}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(ImageCoordinates, ThePanelCentreAtTheFitIsTheImageCentre) {
  int16_t history[8];
  ResetTransformHistory(history);
  int32_t x = 500, y = 300;
  ScreenToImage(x, y, history, 1.0, 0, 0, 256, 512, 600, 1000);
  // Half of 512 columns is 256 pixels, or 25600 hundredths.
  EXPECT_EQ(x, 512 * 50);
  EXPECT_EQ(y, 256 * 50);
}

TEST(ImageCoordinates, AScaleOfZeroOrLessCountsAsOne) {
  int16_t history[8];
  ResetTransformHistory(history);
  for (double z : {0.0, -3.0}) {
    int32_t x = 500, y = 300;
    ScreenToImage(x, y, history, z, 0, 0, 256, 512, 600, 1000);
    EXPECT_EQ(x, 25600) << z;
    EXPECT_EQ(y, 12800) << z;
  }
}

TEST(ImageView, AnImageWithoutSpacingMeasuresNothing) {
  TImageView view;
  view.Columns = view.Rows = 10;
  EXPECT_FALSE(view.Measurable());
  EXPECT_EQ(view.Millimetres(0, 0, 100, 100), 0);
  view.SpacingRow = 0.5;
  EXPECT_EQ(view.Millimetres(0, 0, 100, 100), 0);  // one axis alone is no spacing
}

TEST(ImageView, TheRecordGivesBothSpacingsAndOneForAnAxisWithout) {
  TImageRecord record;
  THeaderInfo header{};
  header.Columns = header.Rows = 10;
  EXPECT_FALSE(MakeImageView(record, header, 100, 100).Measurable());  // no pixel spacing
  record.PixelSpacing = 0.19043f;
  record.SpacingRow = 0.19043f;
  record.SpacingColumn = 0.976562f;
  TImageView view = MakeImageView(record, header, 100, 100);
  EXPECT_FLOAT_EQ(view.SpacingRow, 0.19043f);
  EXPECT_FLOAT_EQ(view.SpacingColumn, 0.976562f);
  record.SpacingColumn = 0;  // a file with one value
  // The view is a value computed from the record, so it has to be made again after the record
  // changes. The missing column spacing becomes 0.19043, which PixelSpacing and SpacingRow both
  // hold here.
  view = MakeImageView(record, header, 100, 100);
  EXPECT_FLOAT_EQ(view.SpacingColumn, 0.19043f);
}

TEST(ImageCoordinates, FarOffPointsSaturateInsteadOfOverflowing) {
  int16_t history[8];
  ResetTransformHistory(history);
  int32_t x = INT32_MAX, y = INT32_MIN;
  // Dividing by 1e-9 gives values far beyond 32 bits. Converting such a double to int32_t is
  // undefined in C++, so the result has to be limited before the conversion, and each sign must
  // keep its own limit.
  ScreenToImage(x, y, history, 1e-9, 0, 0, 256, 512, 600, 1000);
  EXPECT_EQ(x, INT32_MAX);
  EXPECT_EQ(y, INT32_MIN);
  x = INT32_MAX;
  y = 0;
  ImageToScreen(x, y, history, 1e9, INT32_MIN, INT32_MAX, 256, 512, 600, 1000);
  EXPECT_EQ(x, INT32_MAX);
}

TEST(TransformHistory, OperationsUndoThemselvesAndEachOther) {
  int16_t h[8];
  ResetTransformHistory(h);
  const std::vector<int16_t> fresh(h, h + 8);
  // A right turn moves every entry two places on, with wrap-around, so four turns make eight
  // places and restore the order.
  for (int k = 0; k < 4; ++k) PermuteTransformHistory(h, itRotateRight);
  EXPECT_EQ(std::vector<int16_t>(h, h + 8), fresh);
  PermuteTransformHistory(h, itRotateRight);
  PermuteTransformHistory(h, itRotateLeft);
  EXPECT_EQ(std::vector<int16_t>(h, h + 8), fresh);
  for (TImageTransform op : {itFlip, itMirror}) {
    PermuteTransformHistory(h, op);
    PermuteTransformHistory(h, op);
    EXPECT_EQ(std::vector<int16_t>(h, h + 8), fresh);
  }
  PermuteTransformHistory(h, itFlip);
  // A flip reverses the first seven entries and leaves the eighth. The right turn that follows
  // then brings the 1 and the 8 round to the front.
  EXPECT_EQ(std::vector<int16_t>(h, h + 8), (std::vector<int16_t>{7, 6, 5, 4, 3, 2, 1, 8}));
  PermuteTransformHistory(h, itRotateRight);
  EXPECT_EQ(std::vector<int16_t>(h, h + 8), (std::vector<int16_t>{1, 8, 7, 6, 5, 4, 3, 2}));
  // The expected mirror order below is that of a fresh record, so the flip and the turn must be
  // cleared first.
  ResetTransformHistory(h);
  PermuteTransformHistory(h, itMirror);
  EXPECT_EQ(std::vector<int16_t>(h, h + 8), (std::vector<int16_t>{3, 2, 1, 8, 7, 6, 5, 4}));
}

// ---- non-square pixels ----------------------------------------------------------

// A record of 300 x 300 pixels, 0.366211 mm between rows and 0.976562 mm between
// columns (293 x 110 mm), turned by the given quarter turns.
struct Topogram {
  TImageRecord record;
  THeaderInfo header{};
  explicit Topogram(int quarterTurns, const char* spacing = "0.366211\\0.976562") {
    // Row spacing comes before the backslash and column spacing after it; atof stops at the
    // backslash by itself. The text must contain one, as strchr returns null otherwise.
    record.SpacingRow = record.PixelSpacing = static_cast<float>(std::atof(spacing));
    record.SpacingColumn = static_cast<float>(std::atof(std::strchr(spacing, '\\') + 1));
    // A square pixel count means a quarter turn needs no exchange of Columns and Rows here.
    header.Columns = header.Rows = 300;
    for (int k = 0; k < quarterTurns; ++k) PermuteTransformHistory(record.TransformHistory, itRotateRight);
  }
};

TEST(PixelAspect, StretchesTheCoarserAxisAsShown) {
  const struct {
    const char* spacing;
    int turns;
    double x, y;
  } cases[] = {
      {"0.5\\0.5", 0, 1, 1},
      {"0\\0", 0, 1, 1},
      {"0.366211\\0.976562", 0, 0.976562 / 0.366211, 1},
      {"0.366211\\0.976562", 1, 1, 0.976562 / 0.366211},
      {"0.366211\\0.976562", 2, 0.976562 / 0.366211, 1},
      {"2\\1", 3, 2, 1},
  };
  for (const auto& c : cases) {
    const Topogram t(c.turns, c.spacing);
    // The finer axis keeps factor 1 and the coarser one gets the ratio of the spacings, 0.976562 /
    // 0.366211 = 2.667. An odd number of turns moves that factor to the other panel axis, and
    // missing spacings count as square pixels.
    const TPixelAspect a = PixelAspect(t.record);
    EXPECT_NEAR(a.X, c.x, 1e-5) << c.spacing << " " << c.turns;
    EXPECT_NEAR(a.Y, c.y, 1e-5) << c.spacing << " " << c.turns;
  }
}

// The view shows the image in its true proportions, a horizontal line across it
// measures its millimetres, and panel and image points map both ways.
TEST(MakeImageView, ShowsNonSquarePixelsInTrueProportionsAtEveryTurnAndZoom) {
  for (int turns = 0; turns < 2; ++turns)
    for (const int32_t zoom : {0, PercentTo(120, 800), PercentTo(-20, 800)}) {
      Topogram t(turns);
      t.record.ZoomIncrement = zoom;
      t.record.PanX = PercentTo(31, 800);
      const TImageView view = MakeImageView(t.record, t.header, 800, 600);
      const double shownWidth = 300 * view.ScaleX, shownHeight = 300 * view.ScaleY;
      // 300 x 0.976562 is about 293 mm and 300 x 0.366211 about 110 mm; a quarter turn exchanges
      // them.
      const double wide = turns % 2 ? 110.0 : 293.0, high = turns % 2 ? 293.0 : 110.0;
      EXPECT_NEAR(shownWidth / shownHeight, wide / high, wide / high * 0.01) << turns << " " << zoom;
      const double across = view.Millimetres(view.Left, view.Top + 5, view.Left + shownWidth, view.Top + 5);
      EXPECT_NEAR(across, wide, wide * 0.005) << turns << " " << zoom;
      for (const auto& p : {std::pair<int32_t, int32_t>{17000, 4000}, {29000, 29900}, {150, 15000}}) {
        int32_t x = p.first, y = p.second;
        view.ToScreen(x, y);
        view.ToImage(x, y);
        // ToScreen rounds to whole panel pixels, and one of those covers 100 / scale hundredths of
        // an image pixel. At scale 0.5 that allows 200, plus 1 for the rounding on the way back.
        const double slack = 100 / std::min(view.ScaleX, view.ScaleY) + 1;
        EXPECT_NEAR(x, p.first, slack) << turns;
        EXPECT_NEAR(y, p.second, slack) << turns;
      }
    }
}

TEST(MakeImageView, SquarePixelsPlaceTheImageAsBefore) {
  Topogram t(0, "0.5\\0.5");
  t.header.Columns = 512;
  t.record.ZoomIncrement = PercentTo(77, 900);
  const TImageView view = MakeImageView(t.record, t.header, 900, 700);
  TRect placed;
  ASSERT_TRUE(ImagePlacement(512, 300, 700, 900, t.record.ZoomIncrement, 0, 0, placed));
  EXPECT_EQ(view.Left, placed.left);
  EXPECT_EQ(view.Top, placed.top);
  // The scales follow from the placed rectangle in whole pixels, not from the zoom itself, so that
  // the image's far edges fall exactly on the rectangle.
  EXPECT_DOUBLE_EQ(view.ScaleX, placed.Width() / 512.0);
  EXPECT_DOUBLE_EQ(view.ScaleY, placed.Height() / 300.0);
}

}  // namespace

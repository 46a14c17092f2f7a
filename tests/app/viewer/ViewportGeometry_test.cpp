#include "ViewportGeometry.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <ostream>
#include <string>
#include <utility>

namespace {

struct LayoutCase {
  const char* name;
  int32_t code;
  int32_t rows;
  int32_t columns;
};
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class LayoutCodes : public testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutCodes, GiveRowsAndColumnsOfTheTable) {
  const LayoutCase& c = GetParam();
  const TGridSize grid = LayoutGrid(c.code);
  EXPECT_EQ(grid.Rows, c.rows);
  EXPECT_EQ(grid.Columns, c.columns);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LayoutCodes,
    testing::Values(LayoutCase{"one", 1, 1, 1}, LayoutCase{"two_side_by_side", 2, 1, 2},
                    LayoutCase{"two_stacked", 3, 2, 1}, LayoutCase{"four", 5, 2, 2}, LayoutCase{"six_wide", 6, 2, 3},
                    LayoutCase{"eight", 7, 2, 4}, LayoutCase{"twelve_wide", 8, 3, 4},
                    LayoutCase{"twenty_wide", 9, 4, 5}, LayoutCase{"six_high", 11, 3, 2},
                    LayoutCase{"nine", 12, 3, 3}, LayoutCase{"twelve_high", 13, 4, 3},
                    LayoutCase{"sixteen", 14, 4, 4}, LayoutCase{"twenty_high", 15, 5, 4},
                    LayoutCase{"zero", 0, 0, 0}, LayoutCase{"four_is_none", 4, 0, 0},
                    LayoutCase{"ten_is_none", 10, 0, 0}, LayoutCase{"sixteen_is_none", 16, 0, 0},
                    LayoutCase{"negative", -1, 0, 0}),
    [](const testing::TestParamInfo<LayoutCase>& i) { return std::string(i.param.name); });

TEST(PanelPlace, PanelsSitOnePixelInsideTheirCells) {
  TRect r;
  ASSERT_TRUE(PanelPlace(4, LayoutGrid(5), 604, 404, r));
  EXPECT_EQ(r, TRect(303, 203, 603, 403));
  // Layout 9: twenty panels, panel 20 in row 4, column 5.
  ASSERT_TRUE(PanelPlace(20, LayoutGrid(9), 500, 400, r));
  EXPECT_EQ(r, Bounds(401, 301, 98, 98));
  EXPECT_FALSE(PanelPlace(5, LayoutGrid(5), 604, 404, r));
  EXPECT_FALSE(PanelPlace(1, LayoutGrid(4), 604, 404, r));
}

TEST(ScrollRange, CountsTheRowsThatDoNotFit) {
  EXPECT_EQ(ScrollRangeMax(LayoutGrid(5), 7), 2);   // ceil(3 / 2)
  EXPECT_EQ(ScrollRangeMax(LayoutGrid(5), 4), 0);
  EXPECT_EQ(ScrollRangeMax(LayoutGrid(1), 300), 299);
  EXPECT_EQ(ScrollRangeMax(LayoutGrid(9), 21), 1);
  // A code outside the table never divides by its 0 columns.
  EXPECT_EQ(ScrollRangeMax(LayoutGrid(4), 7), 0);
}

TEST(FitRect, Fits512SquareIntoALowPanel) {
  TFitResult fit;
  ASSERT_TRUE(FitRect(512, 512, 200, 300, fit));
  EXPECT_EQ(fit.Rect, TRect(54, 4, 246, 196));
  EXPECT_EQ(fit.FitPercent, 37);
  ASSERT_TRUE(FitRect(64, 32, 300, 300, fit));
  EXPECT_EQ(fit.Rect, TRect(4, 79, 296, 221));
  EXPECT_FALSE(FitRect(0, 512, 200, 300, fit));
  EXPECT_FALSE(FitRect(512, -1, 200, 300, fit));
}

TEST(ZoomUnits, PercentOfAndPercentToAreInverseAndGuardTheWidth) {
  EXPECT_EQ(PercentOf(150000, 400), 600);
  EXPECT_EQ(PercentTo(600, 400), 150000);
  EXPECT_EQ(PercentOf(100000, 0), 1);
  EXPECT_EQ(PercentTo(1, -5), 100000);
  EXPECT_EQ(PercentOf(-150000, 400), -600);
  // Beyond 32 bits is the limit, not an overflow.
  EXPECT_EQ(PercentTo(INT32_MAX, 1), INT32_MAX);
  EXPECT_EQ(PercentTo(INT32_MIN, 1), INT32_MIN);
}

TEST(ClampPan, LeavesACentredImageAlone) {
  int32_t panX = 0, panY = 0;
  EXPECT_FALSE(ClampPan(panX, panY, 0, 37, 300, 300, 512, 512));
  EXPECT_EQ(panX, 0);
  EXPECT_EQ(panY, 0);
}

TEST(ClampPan, PullsAnImageMovedOutBackToAFifthOfTheWidth) {
  // 512 at 37 %: 189 pixels wide, centred at 55, margin 60.
  int32_t panX = PercentTo(-300, 300), panY = 0;
  EXPECT_TRUE(ClampPan(panX, panY, 0, 37, 300, 300, 512, 512));
  EXPECT_EQ(panX, -PercentTo(300 - 60 - 55, 300));
  EXPECT_EQ(panY, 0);
  panX = 0;
  panY = PercentTo(300, 300);  // up and out at the top
  EXPECT_TRUE(ClampPan(panX, panY, 0, 37, 300, 300, 512, 512));
  EXPECT_EQ(panY, -PercentTo(60 - 55 - 189, 300));
}

TEST(ApplyPanZoom, MovesByThePanAndGrowsAboutTheCentre) {
  TRect dst(54, 4, 246, 196);
  int32_t fit = 37;
  EXPECT_EQ(ApplyPanZoom(dst, fit, PercentTo(10, 400), PercentTo(-20, 400), 0, 400, 512, 512), 37);
  EXPECT_EQ(dst, TRect(44, 24, 236, 216));
  // 163 points of zoom on top of the fit of a 400-wide target.
  TRect zoomed(104, 4, 296, 196);
  fit = 37;
  EXPECT_EQ(ApplyPanZoom(zoomed, fit, 0, 0, PercentTo(163, 400), 400, 512, 512), 37 + 163);
  EXPECT_EQ(zoomed, TRect(104 - 417, 4 - 417, 296 + 417, 196 + 417));
}

// Fault: 100 % showed a 512-pixel image 509 pixels wide: whole percentage points of
// the fit cannot give the image's own size. At 100 % the image has its own size about
// the same centre, panned or not, for every panel width.
TEST(ImagePlacement, At100PercentTheImageHasItsOwnSize) {
  for (int32_t width = 200; width <= 1400; width += 37)
    for (const auto& [columns, rows] : {std::pair{512.0, 512.0}, {300.0, 217.0}, {2.0 * 255, 255.0}}) {
      TFitResult fit;
      ASSERT_TRUE(FitRect(columns, rows, 700, width, fit));
      const int32_t zoom = PercentToWhole(100 - fit.FitPercent, width);
      for (const int32_t pan : {0, PercentTo(23, width)}) {
        TRect placed;
        ASSERT_TRUE(ImagePlacement(columns, rows, 700, width, zoom, pan, -pan, placed));
        EXPECT_EQ(placed.Width(), columns) << width << " " << columns << " " << pan;
        EXPECT_EQ(placed.Height(), rows) << width << " " << columns << " " << pan;
        // About the centre of the fit moved by the pan.
        TRect moved = fit.Rect;
        int32_t percent = fit.FitPercent;
        ApplyPanZoom(moved, percent, pan, -pan, 0, width, columns, rows);
        EXPECT_LE(std::abs((placed.left + placed.right) - (moved.left + moved.right)), 1) << width;
        EXPECT_LE(std::abs((placed.top + placed.bottom) - (moved.top + moved.bottom)), 1) << width;
      }
    }
}

TEST(PercentToWhole, ComesBackAsTheSamePercentagePoints) {
  for (int32_t width = 1; width <= 4000; width += 7)
    for (int32_t points = -99; points <= 900; points += 13) {
      EXPECT_EQ(PercentOf(PercentToWhole(points, width), width), points) << width << " " << points;
      EXPECT_LE(std::abs(PercentToWhole(points, width) - PercentTo(points, width)), 1);
    }
}

TEST(ImagePlacement, IsTheFitMovedByThePanAndGrownByTheZoom) {
  TRect placed;
  ASSERT_TRUE(ImagePlacement(512, 512, 200, 300, 0, 0, 0, placed));
  EXPECT_EQ(placed, TRect(54, 4, 246, 196));
  ASSERT_TRUE(ImagePlacement(512, 512, 200, 400, PercentTo(163, 400), PercentTo(10, 400), 0, placed));
  TFitResult fit;
  ASSERT_TRUE(FitRect(512, 512, 200, 400, fit));
  TRect expected = fit.Rect;
  ApplyPanZoom(expected, fit.FitPercent, PercentTo(10, 400), 0, PercentTo(163, 400), 400, 512, 512);
  EXPECT_EQ(placed, expected);
  EXPECT_FALSE(ImagePlacement(0, 512, 200, 300, 0, 0, 0, placed));
}

TEST(VisibleSourceRect, AnImageInsideTheTargetIsPaintedWhole) {
  TRect inside(54, 4, 246, 196);
  const TDisplayRect whole = VisibleSourceRect(inside, 512, 512, 300, 200);
  EXPECT_EQ(inside, TRect(54, 4, 246, 196));
  EXPECT_EQ(whole.Left, 0);
  EXPECT_EQ(whole.Top, 0);
  EXPECT_EQ(whole.Right, 512);
  EXPECT_EQ(whole.Bottom, 512);
}

TEST(VisibleSourceRect, CutsWholePixelsThatKeepTheirPlaceAtTheScale) {
  // 512 pixels shown 1000 wide from -100: the first visible column is 51 (at
  // -0.39), the last one 204 (ends at 300.39); rows from the top likewise,
  // counted from the bottom in the source.
  TRect dst(-100, -50, 900, 950);
  const TDisplayRect src = VisibleSourceRect(dst, 512, 512, 300, 300);
  EXPECT_EQ(src.Left, 51);
  EXPECT_EQ(src.Right, 205);
  EXPECT_EQ(src.Bottom, 512 - 25);
  EXPECT_EQ(src.Top, 512 - 180);
  // Painted where those pixels lie at 1000 / 512 per pixel, a little past the target.
  EXPECT_EQ(dst, TRect(-100 + 100, -50 + 49, -100 + 400, -50 + 352));
  // At 10x (a 1000 % zoom) every pixel keeps its place: column k starts at -105 + 10 k.
  TRect zoomed(-105, -105, 5015, 5015);
  const TDisplayRect part = VisibleSourceRect(zoomed, 512, 512, 300, 300);
  EXPECT_EQ(part.Left, 10);
  EXPECT_EQ(part.Right, 41);
  EXPECT_EQ(zoomed.left, -105 + 100);
  EXPECT_EQ(zoomed.right, -105 + 410);
}

TEST(VisibleSourceRect, AnImageOutsideTheTargetGivesNothingToPaint) {
  TRect beyond(400, 0, 500, 100);
  const TDisplayRect src = VisibleSourceRect(beyond, 20, 20, 300, 300);
  EXPECT_EQ(src.Right - src.Left, 0);
  TRect empty(-10, -10, -10, 5);
  EXPECT_EQ(VisibleSourceRect(empty, 20, 20, 3, 3).Right, 0);
}

struct BlockCase {
  const char* name;
  POINT at;
  TRect avoid;
  POINT expected;
};
void PrintTo(const BlockCase& c, std::ostream* os) { *os << c.name; }

class KeepBlockInside : public testing::TestWithParam<BlockCase> {};

// A 60 x 20 block in a 200 x 100 panel.
TEST_P(KeepBlockInside, StaysInTheAreaAndOffTheAvoidedPart) {
  const BlockCase& c = GetParam();
  const POINT p = ::KeepBlockInside(c.at, 60, 20, TRect(0, 0, 200, 100), c.avoid);
  EXPECT_EQ(p.x, c.expected.x);
  EXPECT_EQ(p.y, c.expected.y);
}

const TRect kNone(0, 0, 0, 0);
INSTANTIATE_TEST_SUITE_P(
    Table, KeepBlockInside,
    testing::Values(BlockCase{"inside_stays", {50, 40}, kNone, {50, 40}},
                    BlockCase{"past_the_right_edge", {180, 40}, kNone, {140, 40}},
                    BlockCase{"past_the_bottom_edge", {50, 95}, kNone, {50, 80}},
                    BlockCase{"above_and_left", {-30, -12}, kNone, {0, 0}},
                    BlockCase{"under_the_inset_moves_down_the_shorter_way", {10, 30}, TRect(0, 0, 50, 40), {10, 40}},
                    BlockCase{"under_a_tall_inset_moves_right", {10, 30}, TRect(0, 0, 50, 90), {50, 30}},
                    BlockCase{"beside_the_inset_stays", {50, 10}, TRect(0, 0, 50, 40), {50, 10}},
                    BlockCase{"no_room_right_or_below_goes_below", {10, 10}, TRect(0, 0, 180, 90), {10, 90}}),
    [](const testing::TestParamInfo<BlockCase>& i) { return std::string(i.param.name); });

TEST(KeepBlockInsideEdges, AnEmptyAreaLeavesTheBlockAndABigBlockKeepsItsCornerInside) {
  EXPECT_EQ(::KeepBlockInside(POINT{-40, 900}, 60, 20, kNone, kNone).y, 900);
  const POINT big = ::KeepBlockInside(POINT{30, 30}, 300, 20, TRect(0, 0, 200, 100), kNone);
  EXPECT_EQ(big.x, 0);
  EXPECT_EQ(big.y, 30);
}

// A 10 x 10 letter moved off text boxes in a 200 x 100 panel.
TEST(MoveBlockClear, PassesEachBoxInItsWayAndStaysWhereItCannotClearThem) {
  const TRect area(0, 0, 200, 100);
  const std::vector<TRect> boxes{TRect(50, 0, 150, 20), TRect(90, 20, 130, 35), TRect(0, 80, 40, 100)};
  TRect down(95, 3, 105, 13);
  ASSERT_TRUE(MoveBlockClear(down, 0, 1, boxes, area));
  EXPECT_EQ(down, TRect(95, 35, 105, 45));  // below the second box it met on the way
  TRect clear(160, 3, 170, 13);
  ASSERT_TRUE(MoveBlockClear(clear, 0, 1, boxes, area));
  EXPECT_EQ(clear, TRect(160, 3, 170, 13));
  TRect left(30, 85, 40, 95);
  ASSERT_TRUE(MoveBlockClear(left, 1, 0, boxes, area));
  EXPECT_EQ(left, TRect(40, 85, 50, 95));
  TRect up(20, 85, 30, 95);
  EXPECT_FALSE(MoveBlockClear(up, 0, -1, {TRect(0, 0, 200, 100)}, area));  // no room: stays
  EXPECT_EQ(up, TRect(20, 85, 30, 95));
}

TEST(MagnifierRects, CentresTheSquareOnThePointer) {
  TMagnifierRects m;
  // 100 x 100 image shown at scale 1 in a 100 x 100 panel, factor 2, square 40.
  ASSERT_TRUE(MagnifierRects(100, 100, TPixelAspect(), 100, 100, 0, 0, 1.0, 40, 40, 2.0, 50, 30, m));
  EXPECT_EQ(m.Square, TRect(30, 10, 70, 50));
  EXPECT_EQ(m.Source.Left, 40);
  EXPECT_EQ(m.Source.Right, 60);
  EXPECT_EQ(m.Source.Top, 100 - 20 - 20);
  EXPECT_EQ(m.Source.Bottom, 100 - 20);
  EXPECT_FALSE(MagnifierRects(100, 100, TPixelAspect(), 100, 100, 0, 0, 0.0, 40, 40, 2.0, 50, 30, m));
  EXPECT_FALSE(MagnifierRects(100, 100, TPixelAspect(), 100, 100, 0, 0, 1.0, 40, 40, 0.0, 50, 30, m));
}

TEST(MagnifierRects, TakesEachAxisOfNonSquarePixelsAtItsOwnScale) {
  TMagnifierRects m;
  // 100 x 40 pixels, each 2.5 times as tall as wide: shown as 100 x 100 at scale 1.
  ASSERT_TRUE(MagnifierRects(100, 40, TPixelAspect{1, 2.5}, 100, 100, 0, 0, 1.0, 40, 40, 2.0, 50, 30, m));
  EXPECT_EQ(m.Square, TRect(30, 10, 70, 50));
  EXPECT_EQ(m.Source.Left, 40);
  EXPECT_EQ(m.Source.Right, 60);
  // 8 pixel rows (20 shown) about row 12 (30 shown).
  EXPECT_EQ(m.Source.Top, 40 - 8 - 8);
  EXPECT_EQ(m.Source.Bottom, 40 - 8);
  EXPECT_FALSE(MagnifierRects(100, 40, TPixelAspect{0, 1}, 100, 100, 0, 0, 1.0, 40, 40, 2.0, 50, 30, m));
}

TEST(ImagePlacement, FitsTheShownExtentsOfNonSquarePixels) {
  // 300 x 300 pixels of 0.976562 x 0.366211 mm: 293 x 110 mm, wider by 2.667.
  const double x = 0.976562 / 0.366211;
  TRect placed;
  ASSERT_TRUE(ImagePlacement(300 * x, 300, 600, 800, 0, 0, 0, placed, true));
  EXPECT_NEAR(double(placed.Width()) / placed.Height(), 293.0 / 110.0, 293.0 / 110.0 * 0.005);
  // The longer side keeps its border of 8 pixels, in the middle of the panel.
  EXPECT_NEAR(placed.Width(), 800 - 8, 1);
  EXPECT_NEAR(placed.left + placed.right, 800, 2);
  EXPECT_NEAR(placed.top + placed.bottom, 600, 2);
  // Zoomed, it keeps the proportions.
  ASSERT_TRUE(ImagePlacement(300 * x, 300, 600, 800, PercentTo(150, 800), 0, 0, placed, true));
  EXPECT_NEAR(double(placed.Width()) / placed.Height(), 293.0 / 110.0, 293.0 / 110.0 * 0.005);
}

TEST(ZoomAnchorShift, KeepsThePointUnderTheAnchor) {
  // Same zoom: nothing moves.
  EXPECT_EQ(ZoomAnchorShift(50, 50, 300, 0, 120, 100, 300), 0);
  // Doubling about the centre of a filled panel keeps the pan.
  EXPECT_EQ(ZoomAnchorShift(100, 0, 300, 0, 150, 100, 300), 0);
  // Doubling about the left edge moves the image by half a panel.
  EXPECT_EQ(ZoomAnchorShift(100, 0, 300, 0, 0, 100, 300), -150);
  // A sum of 0 counts as a factor of 1.
  EXPECT_EQ(ZoomAnchorShift(-100, -100, 300, 0, 10, 100, 300), 0);
}

TEST(PrinterFontHeight, FollowsThePrinterResolution) {
  EXPECT_EQ(PrinterFontHeight(12, 0), 30);
  EXPECT_EQ(PrinterFontHeight(12, 600), 60);
  EXPECT_EQ(PrinterFontHeight(10, 300), 25);
}

TEST(OverlayFontHeight, CharacterHeightHeldToTheRoom) {
  EXPECT_EQ(OverlayFontHeight(12, 400), -9);
  EXPECT_EQ(OverlayFontHeight(100000, 400), -400);
  EXPECT_EQ(OverlayFontHeight(-100000, 400), 400);
  EXPECT_EQ(OverlayFontHeight(INT32_MAX, 0), -1);
  EXPECT_EQ(OverlayFontHeight(0, 400), 0);
  EXPECT_EQ(FontHeightWithin(250000, 3000), 3000);
}

TEST(TruncToInt32, NothingNonFiniteBecomesAnInteger) {
  EXPECT_EQ(TruncToInt32(1.0 / 0.0), 0);
  EXPECT_EQ(TruncToInt32(-2.9), -2);
  EXPECT_EQ(TruncToInt32(1e20), INT32_MAX);
  EXPECT_EQ(TruncToInt32(-1e20), INT32_MIN);
}

}  // namespace

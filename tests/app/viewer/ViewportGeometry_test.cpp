#include "ViewportGeometry.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>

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

TEST(VisibleSourceRect, ClipsTheDestinationAndCutsTheSource) {
  TRect dst(-100, -50, 400, 350);
  const TDisplayRect src = VisibleSourceRect(dst, 512, 512, 300, 300, 100);
  EXPECT_EQ(dst, TRect(0, 0, 300, 300));
  EXPECT_EQ(src.Left, 100);
  EXPECT_EQ(src.Top, 50);
  EXPECT_EQ(src.Right, 412);
  EXPECT_EQ(src.Bottom, 462);

  TRect inside(54, 4, 246, 196);
  const TDisplayRect whole = VisibleSourceRect(inside, 512, 512, 300, 200, 37);
  EXPECT_EQ(inside, TRect(54, 4, 246, 196));
  EXPECT_EQ(whole.Right, 512);
  EXPECT_EQ(whole.Bottom, 512);
}

TEST(VisibleSourceRect, APercentOfZeroOrLessCountsAsOneToOne) {
  // A panel too small to hold the image gives no percentage; nothing divides by it.
  for (int32_t percent : {0, -7}) {
    TRect dst(-10, -10, 5, 5);
    const TDisplayRect src = VisibleSourceRect(dst, 20, 20, 3, 3, percent);
    EXPECT_EQ(src.Left, 10);
    EXPECT_EQ(src.Bottom, 10);
    EXPECT_EQ(src.Top, 2);
    EXPECT_EQ(src.Right, 18);
  }
}

TEST(MagnifierRects, CentresTheSquareOnThePointer) {
  TMagnifierRects m;
  // 100 x 100 image shown at scale 1 in a 100 x 100 panel, factor 2, square 40.
  ASSERT_TRUE(MagnifierRects(100, 100, 100, 100, 0, 0, 1.0, 40, 40, 2.0, 50, 30, m));
  EXPECT_EQ(m.Square, TRect(30, 10, 70, 50));
  EXPECT_EQ(m.Source.Left, 40);
  EXPECT_EQ(m.Source.Right, 60);
  EXPECT_EQ(m.Source.Top, 100 - 20 - 20);
  EXPECT_EQ(m.Source.Bottom, 100 - 20);
  EXPECT_FALSE(MagnifierRects(100, 100, 100, 100, 0, 0, 0.0, 40, 40, 2.0, 50, 30, m));
  EXPECT_FALSE(MagnifierRects(100, 100, 100, 100, 0, 0, 1.0, 40, 40, 0.0, 50, 30, m));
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

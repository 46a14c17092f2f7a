// The area a saved monitor record takes on the screens of today.
#include "HostLayout.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

std::string Describe(const TRect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.Width()) + "x" +
         std::to_string(r.Height());
}

struct FitCase {
  const char* name;
  TRect saved;
  std::vector<TRect> screens;
  bool onScreen;
  TRect shown;
};
void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }

const TRect FullHd = Bounds(0, 0, 1920, 1080);
const TRect Laptop = Bounds(0, 0, 1024, 768);
// The least host at 96 dpi.
const int32_t MinWidth = MinHostWidth(PanelWidth), MinHeight = MinHostHeight(PanelWidth, TopBarHeight);

class FitToScreen : public testing::TestWithParam<FitCase> {};

TEST_P(FitToScreen, KeepsEachHostWithinTheScreenItIsOn) {
  const FitCase& c = GetParam();
  TRect area = c.saved;
  EXPECT_EQ(FitToScreens(area, c.screens, MinWidth, MinHeight), c.onScreen);
  EXPECT_EQ(Describe(area), Describe(c.shown));
}

INSTANTIATE_TEST_SUITE_P(
    Table, FitToScreen,
    testing::Values(FitCase{"fits_as_saved", FullHd, {FullHd}, true, FullHd},
                    FitCase{"larger_than_the_screen_today", FullHd, {Laptop}, true, Laptop},
                    FitCase{"second_monitor_unplugged", Bounds(1920, 0, 1920, 1080), {Laptop}, false,
                            Bounds(1920, 0, 1920, 1080)},
                    // Two halves of a wide screen on a narrower one: each keeps its part.
                    FitCase{"left_half_on_a_narrower_screen", Bounds(0, 0, 1280, 1440), {Bounds(0, 0, 1920, 1080)},
                            true, Bounds(0, 0, 1280, 1080)},
                    FitCase{"right_half_keeps_its_part", Bounds(1280, 0, 1280, 1440), {Bounds(0, 0, 1920, 1080)},
                            true, Bounds(1280, 0, 640, 1080)},
                    // A sliver could not hold the panel and a viewport: moved onto the screen.
                    FitCase{"sliver_moved_onto_the_screen", Bounds(960, 0, 960, 1080), {Laptop}, true,
                            Bounds(64, 0, 960, 768)},
                    FitCase{"on_the_screen_it_overlaps_most", Bounds(1000, 0, 1920, 1080),
                            {Laptop, Bounds(1024, 0, 1920, 1080)}, true, Bounds(1024, 0, 1896, 1080)},
                    FitCase{"screen_below_the_least_host_is_taken_whole", FullHd, {Bounds(0, 0, 400, 300)}, true,
                            Bounds(0, 0, 400, 300)},
                    FitCase{"no_screen", FullHd, {}, false, FullHd}),
    [](const auto& i) { return std::string(i.param.name); });

struct WorkareaCase {
  const char* name;
  TRect screen, workarea, area;
};
void PrintTo(const WorkareaCase& c, std::ostream* os) { *os << c.name; }

class HostOnAScreen : public testing::TestWithParam<WorkareaCase> {};

// Fault guarded: a work area smaller than the least host (a desktop panel that keeps most
// of the screen) squeezed the host below it. The host stands beside the panel while the
// work area holds it, else over the panel as far as it must, else on the whole screen.
TEST_P(HostOnAScreen, KeepsTheLeastHostBesideWhatTheDesktopKeeps) {
  const WorkareaCase& c = GetParam();
  EXPECT_EQ(Describe(HostArea(c.screen, c.workarea, MinWidth, MinHeight)), Describe(c.area));
  // A saved layout larger than the screen takes all of that area.
  TRect saved = FullHd;
  ASSERT_TRUE(FitToScreens(saved, {HostArea(c.screen, c.workarea, MinWidth, MinHeight)}, MinWidth, MinHeight));
  EXPECT_EQ(Describe(saved), Describe(c.area));
}

INSTANTIATE_TEST_SUITE_P(
    Table, HostOnAScreen,
    testing::Values(
        WorkareaCase{"beside_a_panel_on_top", FullHd, Bounds(0, 60, 1920, 1020), Bounds(0, 60, 1920, 1020)},
        WorkareaCase{"without_a_work_area", Laptop, TRect(), Laptop},
        // 349 = 82 + 267 high, 534 = 2 x 267 wide.
        WorkareaCase{"over_a_panel_on_top", Bounds(0, 0, 900, 400), Bounds(0, 60, 900, 340), Bounds(0, 51, 900, 349)},
        WorkareaCase{"over_a_panel_below", Bounds(0, 0, 900, 400), Bounds(0, 0, 900, 340), Bounds(0, 0, 900, 349)},
        WorkareaCase{"over_a_panel_on_the_left", Laptop, Bounds(600, 0, 424, 768), Bounds(490, 0, 534, 768)},
        WorkareaCase{"over_a_panel_on_the_right", Laptop, Bounds(0, 0, 500, 768), Bounds(0, 0, 534, 768)},
        WorkareaCase{"screen_below_the_least_host", Bounds(0, 0, 400, 300), Bounds(0, 60, 400, 240),
                     Bounds(0, 0, 400, 300)}),
    [](const auto& i) { return std::string(i.param.name); });

// Fault guarded: a host whose screen was gone stayed off the screens (or where the window
// manager pushed it, half off), and did not come back with its screen. It takes its
// saved size, as far as it fits, on the nearest screen, and its own area once that
// screen is back.
TEST(HostArea, AHostWhoseScreenIsGoneWaitsOnTheNearestScreen) {
  TMonitorRecord r;
  SetShownArea(r, Bounds(1920, 0, 1920, 1080));
  ASSERT_TRUE(ShowRecordOnScreens(r, {Laptop}));
  EXPECT_EQ(Describe(Bounds(r.Left, r.Top, r.Width, r.Height)), Describe(Laptop));
  ASSERT_TRUE(ShowRecordOnScreens(r, {FullHd}));
  EXPECT_EQ(Describe(Bounds(r.Left, r.Top, r.Width, r.Height)), Describe(FullHd));
  ASSERT_TRUE(ShowRecordOnScreens(r, {FullHd, Bounds(1920, 0, 1920, 1080)}));
  EXPECT_EQ(Describe(Bounds(r.Left, r.Top, r.Width, r.Height)), "1920,0 1920x1080");
  // Of two screens, the nearer one; without any, nothing changes.
  TMonitorRecord far;
  SetShownArea(far, Bounds(5000, 0, 800, 600));
  ASSERT_TRUE(ShowRecordOnScreens(far, {FullHd, Bounds(1920, 200, 1280, 1024)}));
  EXPECT_EQ(Describe(Bounds(far.Left, far.Top, far.Width, far.Height)), "2400,200 800x600");
  EXPECT_FALSE(ShowRecordOnScreens(far, {}));
  EXPECT_EQ(Describe(Bounds(far.Left, far.Top, far.Width, far.Height)), "2400,200 800x600");
}

// A tool window goes into its host as far as needed; one larger than it keeps its title.
TEST(HostArea, WindowsMoveIntoTheirAreaAsFarAsNeeded) {
  EXPECT_EQ(Describe(MovedInto(Bounds(100, 100, 300, 200), Laptop)), "100,100 300x200");
  EXPECT_EQ(Describe(MovedInto(Bounds(900, 700, 300, 200), Laptop)), "724,568 300x200");
  EXPECT_EQ(Describe(MovedInto(Bounds(-50, -20, 300, 200), Laptop)), "0,0 300x200");
  EXPECT_EQ(Describe(MovedInto(Bounds(500, 600, 1200, 900), Laptop)), "0,0 1200x900");
  const std::vector<TRect> hosts = {Laptop, Bounds(1024, 0, 1920, 1080)};
  EXPECT_EQ(NearestArea(Bounds(1000, 10, 100, 100), hosts), 1);
  EXPECT_EQ(NearestArea(Bounds(3000, 10, 100, 100), hosts), 1);
  EXPECT_EQ(NearestArea(Bounds(100, 900, 100, 100), hosts), 0);
  EXPECT_EQ(NearestArea(Bounds(100, 900, 100, 100), {}), -1);
}

// The saved area stays while the shown one changes, so that a screen that grows again
// gives the host its saved size back.
TEST(HostArea, KeepsTheSavedAreaThroughEveryFit) {
  TMonitorRecord r;
  r.Width = 1920;
  r.Height = 1080;
  r.Right = 1920;
  r.Bottom = 1080;
  ASSERT_TRUE(FitRecordToScreens(r, {Laptop}));
  EXPECT_EQ(Describe(Bounds(r.Left, r.Top, r.Width, r.Height)), Describe(Laptop));
  EXPECT_EQ(r.Right, 1024);
  EXPECT_EQ(r.Bottom, 768);
  ASSERT_TRUE(FitRecordToScreens(r, {FullHd}));
  EXPECT_EQ(Describe(Bounds(r.Left, r.Top, r.Width, r.Height)), Describe(FullHd));
  EXPECT_EQ(Describe(SavedArea(r)), Describe(FullHd));
}

}  // namespace

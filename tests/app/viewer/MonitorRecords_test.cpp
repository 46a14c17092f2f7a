/*
 * Takes made-up screen rectangles through the whole life of the monitor records: detection,
 * placing as tiles, a user action and the selection that is saved. Records and tiles are parallel
 * lists joined by MonitorID, so an action that splits a record builds the tiles anew from the
 * changed records. One parameterised test runs every row of the table, and records are compared as
 * short texts so that a failure shows all their fields at once.
 */
#include "HostLayout.h"
#include "MonitorRecords.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Records = std::vector<TMonitorRecord>;

// Prints edges, size, id, menu side and state, for example "1920,0-3840,1080 1920x1080 #1 m2 on".
// Width and Height come from the record's own fields, not from its edges, so a record whose size
// disagrees with its edges fails the comparison too.
std::string Describe(const TMonitorRecord& r) {
  return std::to_string(r.Left) + "," + std::to_string(r.Top) + "-" + std::to_string(r.Right) + "," +
         std::to_string(r.Bottom) + " " + std::to_string(r.Width) + "x" + std::to_string(r.Height) + " #" +
         std::to_string(r.MonitorID) + " m" + std::to_string(r.Menu) + (r.Used ? " on" : " off");
}

// The tiles as the window builds them from the records: side by place, cover by Used.
TTileChoices TilesOf(const Records& records, std::vector<TRect>* bounds = nullptr) {
  // The tile bounds expected in the table hold for this 560 x 300 area only: two full HD screens
  // give tiles 260 wide at 20 and 280, which leaves 20 at either end.
  const std::vector<TTilePlace> places = PlaceTiles(records, 560, 300);
  TTileChoices tiles;
  if (bounds) bounds->clear();
  for (size_t k = 0; k < places.size(); ++k) {
    tiles.push_back({records[k].MonitorID, places[k].MenuSide, records[k].Used});
    if (bounds) bounds->push_back(places[k].Bounds);
  }
  return tiles;
}

// What the user does between showing and "Speichern".
using Action = std::function<void(Records&, TTileChoices&)>;

Action Nothing() {
  return [](Records&, TTileChoices&) {};
}
// Checks the split's result where it happens and then rebuilds the tiles, as ids and count may
// have changed. The rebuilt tiles take their state from Used and their side from the place, so a
// state survives only if the split wrote it to the record.
Action Split(int32_t id, TSplitResult result) {
  return [=](Records& records, TTileChoices& tiles) {
    EXPECT_EQ(SplitMonitorRecord(records, MaxMonitors, id, tiles, MinHostWidth(PanelWidth)), result);
    tiles = TilesOf(records);
  };
}
Action ToggleThenSplit(int32_t id) {
  return [=](Records& records, TTileChoices& tiles) {
    // Menu sides are 1 and 2, so 3 minus the side swaps them.
    for (TTileChoice& t : tiles)
      if (t.MonitorID == id) t.MenuSide = 3 - t.MenuSide;
    Split(id, TSplitResult::Split)(records, tiles);
  };
}
// The ids are looked up when the action runs, not when the table is built; after a split they mean
// the renumbered tiles. An id without a tile changes nothing.
Action Disable(std::vector<int32_t> ids) {
  return [=](Records&, TTileChoices& tiles) {
    for (int32_t id : ids)
      for (TTileChoice& t : tiles)
        if (t.MonitorID == id) t.Enabled = false;
  };
}

// One row of the table. The sides may cover just the first tiles, as with four of ten below, and
// empty tileBounds are not checked; detected and saved must match in full, order included.
struct Case {
  const char* name;
  std::vector<TRect> screens;
  std::vector<std::string> detected;
  std::vector<int32_t> sides;     // menu sides of the first tiles
  std::vector<TRect> tileBounds;  // checked when given
  Action action;
  std::vector<std::string> saved;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

TRect ScreenAt(LONG left, LONG top, LONG width, LONG height) { return Bounds(left, top, width, height); }

// Each screen is 3840 x 1080, wider than twice its height, so detection halves it while the table
// has room. Five from 1920 on start at 1920, 5760, 9600, 13440 and 17280 and end at 21120.
std::vector<TRect> WideScreens(int count, LONG left) {
  std::vector<TRect> screens;
  for (int i = 0; i < count; ++i) screens.push_back(ScreenAt(left + i * 3840, 0, 3840, 1080));
  return screens;
}

std::vector<TRect> Plus(std::vector<TRect> a, const std::vector<TRect>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class MonitorSetupRules : public testing::TestWithParam<Case> {};

// The same steps for every row; the action gets the live records and tiles by reference, and the
// selection then works on whatever it left.
TEST_P(MonitorSetupRules, DetectPlaceChangeAndSave) {
  const Case& c = GetParam();
  Records records = DetectMonitorRecords(c.screens);
  std::vector<std::string> detected;
  for (const TMonitorRecord& r : records) detected.push_back(Describe(r));
  EXPECT_EQ(detected, c.detected);

  std::vector<TRect> bounds;
  TTileChoices tiles = TilesOf(records, &bounds);
  // The loop below indexes the tiles, so a wrong count has to end the test here.
  ASSERT_EQ(tiles.size(), records.size());
  for (size_t k = 0; k < c.sides.size(); ++k) EXPECT_EQ(tiles[k].MenuSide, c.sides[k]) << "tile " << k;
  if (!c.tileBounds.empty()) {
    EXPECT_EQ(bounds, c.tileBounds);
  }

  c.action(records, tiles);
  std::array<std::unique_ptr<TMonitorRecord>, MaxMonitors> table;
  // The table starts with null slots. The first n must be filled, as they are dereferenced below,
  // and the rest must still be null.
  const int32_t n = SelectMonitorRecords(records, MaxMonitors, tiles, table.data());
  std::vector<std::string> saved;
  for (int32_t k = 0; k < n; ++k) saved.push_back(Describe(*table[k]));
  EXPECT_EQ(saved, c.saved);
  for (size_t k = static_cast<size_t>(n); k < table.size(); ++k) EXPECT_FALSE(table[k]);
}

// Detection halves a screen only when it is wider than twice its height: 3840 x 1080 is split and
// its right half starts off, 2160 x 1080 stays whole. In the row with the eleventh record, one
// screen and four split ones use 1 + 4 x 2 = 9 records; the fifth wide screen takes the tenth
// undivided and the last screen gets none. Saving leaves out the tiles that are off, orders by
// place and numbers anew from 0.
INSTANTIATE_TEST_SUITE_P(
    Table, MonitorSetupRules,
    testing::Values(
        Case{"one_full_hd_screen",
             {ScreenAt(0, 0, 1920, 1080)},
             {"0,0-1920,1080 1920x1080 #0 m0 on"},
             {1},
             {},
             Nothing(),
             {"0,0-1920,1080 1920x1080 #0 m1 on"}},
        Case{"wide_screen_in_two_halves_right_one_off",
             {ScreenAt(0, 0, 3840, 1080)},
             {"0,0-1920,1080 1920x1080 #0 m0 on", "1920,0-3840,1080 1920x1080 #1 m0 off"},
             {1, 2},
             {},
             Nothing(),
             {"0,0-1920,1080 1920x1080 #0 m1 on"}},
        Case{"exactly_twice_as_wide_is_not_split",
             {ScreenAt(0, 0, 2160, 1080)},
             {"0,0-2160,1080 2160x1080 #0 m0 on"},
             {1},
             {},
             Nothing(),
             {"0,0-2160,1080 2160x1080 #0 m1 on"}},
        Case{"two_side_by_side_scaled_into_the_area",
             {ScreenAt(0, 0, 1920, 1080), ScreenAt(1920, 0, 1920, 1080)},
             {"0,0-1920,1080 1920x1080 #0 m0 on", "1920,0-3840,1080 1920x1080 #1 m0 on"},
             {1, 2},
             {Bounds(20, 76, 260, 146), Bounds(280, 76, 260, 146)},
             Nothing(),
             {"0,0-1920,1080 1920x1080 #0 m1 on", "1920,0-3840,1080 1920x1080 #1 m2 on"}},
        Case{"secondary_left_of_primary_saved_first",
             {ScreenAt(0, 0, 1920, 1080), ScreenAt(-1920, 0, 1920, 1080)},
             {"0,0-1920,1080 1920x1080 #0 m0 on", "-1920,0-0,1080 1920x1080 #1 m0 on"},
             {2, 1},
             {Bounds(280, 76, 260, 146), Bounds(20, 76, 260, 146)},
             Nothing(),
             {"-1920,0-0,1080 1920x1080 #0 m1 on", "0,0-1920,1080 1920x1080 #1 m2 on"}},
        Case{"ten_wide_screens_fill_the_table_and_no_split_fits",
             WideScreens(10, 0),
             {"0,0-1920,1080 1920x1080 #0 m0 on", "1920,0-3840,1080 1920x1080 #1 m0 off",
              "3840,0-5760,1080 1920x1080 #2 m0 on", "5760,0-7680,1080 1920x1080 #3 m0 off",
              "7680,0-9600,1080 1920x1080 #4 m0 on", "9600,0-11520,1080 1920x1080 #5 m0 off",
              "11520,0-13440,1080 1920x1080 #6 m0 on", "13440,0-15360,1080 1920x1080 #7 m0 off",
              "15360,0-17280,1080 1920x1080 #8 m0 on", "17280,0-19200,1080 1920x1080 #9 m0 off"},
             {1, 2, 1, 2},
             {},
             Split(0, TSplitResult::TableFull),
             {"0,0-1920,1080 1920x1080 #0 m1 on", "3840,0-5760,1080 1920x1080 #1 m1 on",
              "7680,0-9600,1080 1920x1080 #2 m1 on", "11520,0-13440,1080 1920x1080 #3 m1 on",
              "15360,0-17280,1080 1920x1080 #4 m1 on"}},
        Case{"wide_screen_needing_an_eleventh_record_kept_whole",
             Plus(Plus({ScreenAt(0, 0, 1920, 1080)}, WideScreens(5, 1920)), {ScreenAt(21120, 0, 1920, 1080)}),
             {"0,0-1920,1080 1920x1080 #0 m0 on", "1920,0-3840,1080 1920x1080 #1 m0 on",
              "3840,0-5760,1080 1920x1080 #2 m0 off", "5760,0-7680,1080 1920x1080 #3 m0 on",
              "7680,0-9600,1080 1920x1080 #4 m0 off", "9600,0-11520,1080 1920x1080 #5 m0 on",
              "11520,0-13440,1080 1920x1080 #6 m0 off", "13440,0-15360,1080 1920x1080 #7 m0 on",
              "15360,0-17280,1080 1920x1080 #8 m0 off", "17280,0-21120,1080 3840x1080 #9 m0 on"},
             {},
             {},
             Nothing(),
             {"0,0-1920,1080 1920x1080 #0 m1 on", "1920,0-3840,1080 1920x1080 #1 m2 on",
              "5760,0-7680,1080 1920x1080 #2 m2 on", "9600,0-11520,1080 1920x1080 #3 m2 on",
              "13440,0-15360,1080 1920x1080 #4 m2 on", "17280,0-21120,1080 3840x1080 #5 m2 on"}},
        // The side chosen before the split does not survive it: sides go by place.
        Case{"middle_click_splits_into_two_enabled_halves",
             {ScreenAt(0, 0, 2560, 1440)},
             {"0,0-2560,1440 2560x1440 #0 m0 on"},
             {1},
             {},
             ToggleThenSplit(0),
             {"0,0-1280,1440 1280x1440 #0 m1 on", "1280,0-2560,1440 1280x1440 #1 m2 on"}},
        // Fault guarded: splits went on down to hosts narrower than the browser panel.
        Case{"splits_stop_where_a_half_could_not_hold_the_panel_and_a_viewport",
             {ScreenAt(0, 0, 1920, 1080)},
             {"0,0-1920,1080 1920x1080 #0 m0 on"},
             {1},
             {},
             [](Records& records, TTileChoices& tiles) {
               // 1920 gives two halves of 960, which are wide enough; halving one of those would
               // give 480, which is refused. A refused split must leave the records as they were,
               // as the two saved entries show.
               Split(0, TSplitResult::Split)(records, tiles);
               Split(0, TSplitResult::HalvesTooNarrow)(records, tiles);
               Split(1, TSplitResult::HalvesTooNarrow)(records, tiles);
               // Only ids 0 and 1 exist by now.
               Split(7, TSplitResult::NoRecord)(records, tiles);
             },
             {"0,0-960,1080 960x1080 #0 m1 on", "960,0-1920,1080 960x1080 #1 m2 on"}},
        Case{"split_in_the_middle_moves_the_later_ones_up",
             {ScreenAt(0, 0, 1920, 1080), ScreenAt(1920, 0, 2560, 1440), ScreenAt(4480, 0, 1920, 1080)},
             {"0,0-1920,1080 1920x1080 #0 m0 on", "1920,0-4480,1440 2560x1440 #1 m0 on",
              "4480,0-6400,1080 1920x1080 #2 m0 on"},
             {1, 2, 1},
             {},
             [](Records& records, TTileChoices& tiles) {
               // Switched off before the split, while the screen at 4480 is still number 2. The
               // split makes it number 3, and its off state has to move along with it.
               Disable({2})(records, tiles);
               Split(1, TSplitResult::Split)(records, tiles);
               // Detection left the side at 0, so m1 shows that the split also wrote the tile's
               // side into the record.
               EXPECT_EQ(Describe(records[3]), "4480,0-6400,1080 1920x1080 #3 m1 off");
             },
             {"0,0-1920,1080 1920x1080 #0 m1 on", "1920,0-3200,1440 1280x1440 #1 m2 on",
              "3200,0-4480,1440 1280x1440 #2 m1 on"}},
        Case{"all_tiles_off_saves_none",
             {ScreenAt(0, 0, 1920, 1080), ScreenAt(1920, 0, 1920, 1080)},
             {"0,0-1920,1080 1920x1080 #0 m0 on", "1920,0-3840,1080 1920x1080 #1 m0 on"},
             {1, 2},
             {},
             Disable({0, 1}),
             {}}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace

/*
 * Drives TTemplateDraft, the model of a template page, with clicks and drags and compares the
 * viewports, links and key/value pairs that come out. PortraitDraft makes the page, AddByTwoClicks
 * puts a viewport on it and Values reads what would be saved; the load test goes the other way,
 * from a filled TPrintTemplate to a draft. The expected pixels follow from the grid: points widen
 * to whole cells, and a grid line is its index times the cell size with the fraction cut off.
 */
#include "PrintTemplateFile.h"
#include "TemplateDraft.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>

namespace {

// The UTF-8 bytes of the sign between the two ends of a saved link. Kept apart from the digits,
// because a digit straight after \xA6 in one literal would be read as part of the hex escape.
const std::string kBar = "\xC2\xA6";  // "¦"

// The portrait page of the editor with the default grid.
TTemplateDraft PortraitDraft() {
  TTemplateDraft draft;
  draft.SetPage(351, 492);
  draft.SetGrid(20, 28);
  return draft;
}

// The first point must lie off the existing viewports, where a press selects instead of starting
// one. The checks are EXPECT because ASSERT cannot be used in a function that returns a value.
TDraftViewport AddByTwoClicks(TTemplateDraft& draft, TPoint a, TPoint b, const TDraftOptions& options = {}) {
  EXPECT_EQ(draft.Press(a, false, options), TPagePress::Started);
  EXPECT_EQ(draft.Press(b, false, options), TPagePress::Added);
  return draft.Viewports.back();
}

// Gives lookup by key but loses the writer's order, so the order is tested on SectionValues
// itself. A missing key read with [] gives an empty text.
std::map<std::string, std::string> Values(const TTemplateDraft& draft) {
  std::map<std::string, std::string> values;
  for (const auto& [key, value] : draft.SectionValues("Name", "VORLAGE_4")) values[key] = value;
  return values;
}

TEST(TemplateDraft, DefaultGridCellsAndLines) {
  const TTemplateDraft draft = PortraitDraft();
  EXPECT_FLOAT_EQ(draft.CellWidth(), 17.55f);
  EXPECT_FLOAT_EQ(draft.CellHeight(), 17.5714286f);
  // 3 x 17.55 is 52.65: the fraction is cut, not rounded to 53.
  EXPECT_EQ(draft.ColumnLine(3), 52);
  EXPECT_EQ(draft.ColumnLine(19), 333);
  // 7 x 17.571428f is just below 123.
  EXPECT_EQ(draft.RowLine(7), 122);
}

TEST(TemplateDraft, ViewportOverThreeCellsIsSavedAsFractions) {
  TTemplateDraft draft = PortraitDraft();
  const TDraftViewport v = AddByTwoClicks(draft, TPoint(5, 5), TPoint(45, 10));
  EXPECT_EQ(v.Left, 0);
  EXPECT_EQ(v.Right, 52);
  EXPECT_EQ(v.Top, 0);
  EXPECT_EQ(v.Bottom, 17);
  EXPECT_TRUE(v.Selected);
  auto values = Values(draft);
  EXPECT_EQ(values["VP_1->Left"], "0");
  EXPECT_EQ(values["VP_1->Right"], "0.148148148148148");  // 52 / 351
  EXPECT_EQ(values["alignment"], "1");
  EXPECT_EQ(values["ClippingX"], "20");
  EXPECT_EQ(values["ClippingY"], "28");
  EXPECT_EQ(values["Image"], "VORLAGE_4.bmp");
}

TEST(TemplateDraft, PointsSnapOutwardEitherWay) {
  const TTemplateDraft draft = PortraitDraft();
  const TRect forward = draft.SnapToCells(TPoint(20, 20), TPoint(60, 40));
  const TRect backward = draft.SnapToCells(TPoint(60, 40), TPoint(20, 20));
  EXPECT_EQ(forward, TRect(17, 17, 70, 52));
  // Backwards the far point rounds up and the near one down: the same cells here.
  EXPECT_EQ(backward, TRect(17, 17, 70, 52));
}

TEST(TemplateDraft, DragRubberBandIsOnePixelLargerAndDrawnOnce) {
  TTemplateDraft draft = PortraitDraft();
  TRect band;
  EXPECT_FALSE(draft.RubberBand(TPoint(30, 30), band));
  draft.Press(TPoint(5, 5), false, {});
  ASSERT_TRUE(draft.RubberBand(TPoint(60, 40), band));
  // The snapped cells are (0, 0, 70, 52); only the band has the extra pixel, as the finished
  // viewport's right edge of 70 shows below.
  EXPECT_EQ(band, TRect(0, 0, 71, 53));
  EXPECT_FALSE(draft.RubberBand(TPoint(62, 41), band));  // same cells
  TPagePress result;
  EXPECT_FALSE(draft.Release(TPoint(8, 7), {}, result));  // a click: stays open
  ASSERT_TRUE(draft.Release(TPoint(60, 40), {}, result));
  EXPECT_EQ(result, TPagePress::Added);
  EXPECT_EQ(draft.Viewports.back().Right, 70);
}

TEST(TemplateDraft, ReleaseWithoutStartedViewportActsAsPress) {
  TTemplateDraft draft = PortraitDraft();
  AddByTwoClicks(draft, TPoint(5, 5), TPoint(45, 10));
  TPagePress result;
  // The second click closed the viewport, so nothing is open; the point lies inside it (0 to 52, 0
  // to 17) and selects it.
  ASSERT_TRUE(draft.Release(TPoint(45, 10), {}, result));
  EXPECT_EQ(result, TPagePress::Selected);
  EXPECT_EQ(draft.Viewports.size(), 1u);
}

TEST(TemplateDraft, RightClicksLinkTwoViewports) {
  TTemplateDraft draft = PortraitDraft();
  // The three viewports snap to the columns 0 to 52, 87 to 140 and 193 to 245, so x 20, 120 and
  // 220 hit the indexes 0, 1 and 2.
  AddByTwoClicks(draft, TPoint(5, 5), TPoint(40, 40));
  AddByTwoClicks(draft, TPoint(100, 5), TPoint(140, 40));
  AddByTwoClicks(draft, TPoint(200, 5), TPoint(240, 40));
  EXPECT_EQ(draft.Press(TPoint(220, 20), true, {}), TPagePress::Selected);
  EXPECT_EQ(draft.Press(TPoint(220, 20), true, {}), TPagePress::Selected);
  EXPECT_TRUE(draft.ScoutLinks.empty());  // the same viewport twice
  draft.RemoveAllLinks();
  draft.Press(TPoint(20, 20), true, {});
  draft.Press(TPoint(230, 30), true, {});
  ASSERT_EQ(draft.ScoutLinks.size(), 1u);
  EXPECT_EQ(draft.ScoutLinks[0], TScoutLink(0, 2));
  EXPECT_EQ(draft.PendingLinkEnd, -1);
  draft.Press(TPoint(120, 20), false, {});
  // Viewport 2 moves down to index 1, so its link must change from (0, 2) to (0, 1) to join the
  // same two viewports.
  ASSERT_TRUE(draft.DeleteSelected());
  ASSERT_EQ(draft.ScoutLinks.size(), 1u);
  EXPECT_EQ(draft.ScoutLinks[0], TScoutLink(0, 1));
  EXPECT_EQ(Values(draft)["ScoutLinks"], "0" + kBar + "1;");
}

// Fixed fault: deleting a viewport left the pending link end on its old index,
// so the next right-click could link a viewport that no longer exists.
TEST(TemplateDraft, DeleteMovesThePendingLinkEnd) {
  TTemplateDraft draft = PortraitDraft();
  AddByTwoClicks(draft, TPoint(5, 5), TPoint(40, 40));
  AddByTwoClicks(draft, TPoint(100, 5), TPoint(140, 40));
  draft.Press(TPoint(120, 20), true, {});  // viewport 1 is the pending end
  draft.Press(TPoint(20, 20), false, {});
  ASSERT_TRUE(draft.DeleteSelected());
  EXPECT_EQ(draft.PendingLinkEnd, 0);
  // The former viewport 1 kept its place on the page but is now index 0 and the pending end;
  // deleting it must leave no end, -1.
  draft.Press(TPoint(120, 20), false, {});
  ASSERT_TRUE(draft.DeleteSelected());
  EXPECT_EQ(draft.PendingLinkEnd, -1);
  EXPECT_FALSE(draft.DeleteSelected());
}

TEST(TemplateDraft, RemovingLinks) {
  TTemplateDraft draft = PortraitDraft();
  for (int i = 0; i < 3; ++i) AddByTwoClicks(draft, TPoint(5 + 100 * i, 5), TPoint(40 + 100 * i, 40));
  draft.ScoutLinks = {{0, 1}, {1, 2}, {0, 2}};
  draft.PendingLinkEnd = 2;
  // With viewport 0 selected only the link that does not touch it stays. The pending end goes too,
  // although it names viewport 2.
  draft.Press(TPoint(20, 20), false, {});
  ASSERT_TRUE(draft.RemoveSelectedLinks());
  EXPECT_EQ(draft.ScoutLinks, std::vector<TScoutLink>{TScoutLink(1, 2)});
  EXPECT_EQ(draft.PendingLinkEnd, -1);
  draft.RemoveAllLinks();
  EXPECT_TRUE(draft.ScoutLinks.empty());
}

TEST(TemplateDraft, NoFiftiethViewportAndNoEmptyOne) {
  TTemplateDraft draft = PortraitDraft();
  draft.SetGrid(10, 10);
  for (int i = 0; i < 49; ++i) {
    // Cells are 35.1 x 49.2 here, so each pair of clicks gets a cell of its own: i = 48 clicks at
    // (290, 206), column 8 of row 4.
    const int x = 35 * (i % 10) + 10, y = 49 * (i / 10) + 10;
    AddByTwoClicks(draft, TPoint(x, y), TPoint(x + 1, y + 1));
  }
  ASSERT_EQ(draft.Viewports.size(), 49u);
  // This cell is free, so only the count can be the reason to refuse, and that happens at the
  // second press, not the first.
  EXPECT_EQ(draft.Press(TPoint(330, 480), false, {}), TPagePress::Started);
  EXPECT_EQ(draft.Press(TPoint(331, 481), false, {}), TPagePress::Refused);
  EXPECT_EQ(draft.Viewports.size(), 49u);
  // Two clicks on one grid line span no cell: nothing is made.
  TTemplateDraft empty = PortraitDraft();
  empty.Press(TPoint(0, 0), false, {});
  EXPECT_EQ(empty.Press(TPoint(0, 0), false, {}), TPagePress::Refused);
  EXPECT_TRUE(empty.Viewports.empty());
}

TEST(TemplateDraft, SavedFlagsAndLayoutCodes) {
  TTemplateDraft draft = PortraitDraft();
  TDraftOptions options;
  options.ShowScout = 0;
  options.ShowAnnotations = 0;
  options.ShowPalette = 1;
  options.Cols = 2;
  options.Rows = 3;
  for (int i = 0; i < 3; ++i) AddByTwoClicks(draft, TPoint(5 + 100 * i, 5), TPoint(40 + 100 * i, 40), options);
  draft.Viewports[2].Options.Cols = 4;
  draft.Viewports[2].Options.Rows = 2;
  auto values = Values(draft);
  for (const char* k : {"1", "2", "3"}) {
    const std::string vp = std::string("VP_") + k + "->";
    // In the file these two differ from the options set above: annotations 0 is saved as 1,
    // palette 1 as 0, while ShowScout keeps its 0.
    EXPECT_EQ(values[vp + "ShowAnnotations"], "1") << vp;
    EXPECT_EQ(values[vp + "ShowPalette"], "0") << vp;
    EXPECT_EQ(values[vp + "ShowScout"], "0") << vp;
    EXPECT_EQ(values[vp + "ShowScale"], "1") << vp;
  }
  EXPECT_EQ(values["VP_1->Orientation"], "11");
  EXPECT_EQ(values["VP_3->Orientation"], "7");
  // Asked with count, since [] would insert the key.
  EXPECT_EQ(values.count("VP_4->Left"), 0u);
  // The writer's order: the head, then each viewport's eleven keys.
  const auto ordered = draft.SectionValues("N", "VORLAGE_0");
  ASSERT_EQ(ordered.size(), 6u + 3 * 11);
  EXPECT_EQ(ordered[0].first, "Name");
  EXPECT_EQ(ordered[5].first, "ScoutLinks");
  EXPECT_EQ(ordered[6].first, "VP_1->Left");
  EXPECT_EQ(ordered[9].first, "VP_1->Right");
  EXPECT_EQ(ordered[16].first, "VP_1->Orientation");
}

TEST(TemplateDraft, LoadTakesViewportsAndKnownLinks) {
  TPrintTemplate t;
  // Areas are read from index 1, so this one becomes Viewports[0]. The third and fourth numbers
  // are its bottom and right edges as fractions of the page.
  t.Areas[1] = TPrintTemplateArea{0, 0, 0.5f, 52.0f / 351, 1, 0, 1, 1, 0, 0, 7, 1003};
  t.Areas[2] = TPrintTemplateArea{0.5f, 0.5f, 1, 1, 0, 1, 0, 1, 1, 0, 11, 1014};
  t.Areas[4] = TPrintTemplateArea{0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1020};  // after the empty area 3
  // The pair 0¦1 comes twice in this text, but the draft keeps it once.
  t.ScoutLinks = "0" + kBar + "1;1" + kBar + "2;junk;0" + kBar + "1";
  TTemplateDraft draft = PortraitDraft();
  draft.Load(t);
  ASSERT_EQ(draft.Viewports.size(), 2u);
  EXPECT_EQ(draft.Viewports[0].Left, 0);
  EXPECT_EQ(draft.Viewports[0].Right, 52);
  // Half of 492 is 246, the line of row 14; like that of row 7 it falls just short and is cut to
  // 245.
  EXPECT_EQ(draft.Viewports[0].Bottom, 245);
  EXPECT_EQ(draft.Viewports[0].Options.Cols, 4);
  EXPECT_EQ(draft.Viewports[0].Options.Rows, 2);
  EXPECT_FALSE(draft.Viewports[0].Selected);
  EXPECT_EQ(draft.Viewports[1].Left, 175);
  EXPECT_EQ(draft.Viewports[1].Options.Cols, 2);
  // 1¦2 names a third viewport the draft does not have; "junk" reads as 0¦0.
  EXPECT_EQ(draft.ScoutLinks, (std::vector<TScoutLink>{{0, 1}, {0, 0}}));
  EXPECT_EQ(Values(draft)["VP_1->Orientation"], "7");
}

TEST(LayoutList, EntriesAndTheirGrids) {
  const std::vector<std::string> entries = LayoutListEntries();
  ASSERT_EQ(entries.size(), 12u);
  EXPECT_EQ(entries[0], "  1 x 1");  // no language table: text 4 is empty
  // The position in the list is not the saved code: 2 x 3 is entry 4 here but Orientation 11 in
  // the file.
  EXPECT_EQ(entries[4], "  2 x 3");
  EXPECT_EQ(entries[11], "  5 x 4");
  int32_t cols = 0, rows = 0;
  LayoutListGrid("Orientierung:  2 x 3", cols, rows);
  EXPECT_EQ(cols, 2);
  EXPECT_EQ(rows, 3);
  // A file can hold 4 x 2 as code 7, but as a list text it falls back to 1 x 1, as the empty text
  // does.
  LayoutListGrid("  4 x 2", cols, rows);
  EXPECT_EQ(cols, 1);
  EXPECT_EQ(rows, 1);
  LayoutListGrid("", cols, rows);
  EXPECT_EQ(cols, 1);
}

}  // namespace

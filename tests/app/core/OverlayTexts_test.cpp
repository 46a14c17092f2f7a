/*
 * Checks the texts laid over an image, from a single formatted value to the finished overlay of an
 * image record. FormatOverlayValue and FormatOverlayNumber are called directly, with separators
 * taken from the global FormatSettings. The BuildOverlay fixture fills a store with layouts, one
 * image record and a small fake file. BuildOverlayTexts then picks the layout by modality, asks
 * for each tag through P_GetDOString and writes the results to the record's screen or print copy.
 */
#include "OverlayTexts.h"
#include "SysUtils.h"
#include "TImageStore.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <initializer_list>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>

namespace {

// German separators, as the user's locale gives them.
class GermanNumbers {
public:
  // The initialiser copies the settings before the body changes them; they are global, so a change
  // left behind would reach the other tests.
  GermanNumbers() : saved(FormatSettings) { FormatSettings.DecimalSeparator = ","; FormatSettings.ThousandSeparator = "."; }
  // Runs too when a failed assertion leaves the test early.
  ~GermanNumbers() { FormatSettings = saved; }

private:
  TFormatSettings saved;
};

// The label goes into Text and is shown before the value. BuildOverlayTexts puts the finished line
// into Desc and leaves Text as it is.
TOverlayItem Item(int32_t group, int32_t element, int32_t kind, const char* format, const char* label) {
  TOverlayItem item;
  item.Group = group;
  item.Element = element;
  item.Kind = kind;
  item.Format = format;
  item.Text = label;
  return item;
}

struct OverlayValueCase {
  const char* name;
  TOverlayItem item;
  const char* value;
  const char* shown;
};

void PrintTo(const OverlayValueCase& c, std::ostream* os) { *os << c.name; }

class OverlayValue : public testing::TestWithParam<OverlayValueCase> {};

TEST_P(OverlayValue, IsFormattedForDisplay) {
  GermanNumbers german;
  const OverlayValueCase& c = GetParam();
  // 40 and 400 are the current window centre and width. Number items for 0028,1050 and 0028,1051
  // show them instead of the file's value, so "999" gives "C 40"; the same tag as a text item
  // keeps 999.
  EXPECT_EQ(FormatOverlayValue(c.item, c.value, 40, 400), c.shown);
}

// Dates are rearranged only from the eight-digit form; one of ten characters stays. Times are cut
// by position, so "1234" gives "12:34:" with the seconds left out. Numbers get one decimal, and a
// tie is rounded up: 1234567.25 ends in ",3". Of several values split by a backslash the first
// counts. Empty, unreadable and huge numbers show as 0,0.
INSTANTIATE_TEST_SUITE_P(
    Table, OverlayValue,
    testing::Values(
        OverlayValueCase{"date", Item(0x0008, 0x0020, 0, "DD.MM.YYYY", ""), "20240131", "31.01.2024"},
        OverlayValueCase{"date_of_ten_characters_unchanged", Item(0x0008, 0x0020, 0, "DD.MM.YYYY", ""), "2024.01.31",
                         "2024.01.31"},
        OverlayValueCase{"date_number_item_with_format", Item(0x0008, 0x0020, 1, "DD.MM.YYYY", "Am"), " 20240131 ",
                         "Am 31.01.2024"},
        OverlayValueCase{"time_drops_fraction", Item(0x0008, 0x0030, 0, "HH:MM:SS", ""), "123456.789", "12:34:56"},
        OverlayValueCase{"short_time_leaves_out_missing", Item(0x0008, 0x0030, 0, "HH:MM:SS", ""), "1234", "12:34:"},
        OverlayValueCase{"empty_time", Item(0x0008, 0x0030, 0, "HH:MM:SS", ""), "", "::"},
        OverlayValueCase{"text_trimmed", Item(0x0010, 0x0010, 0, "", "Name"), "  Muster^Max ", "Name Muster^Max"},
        OverlayValueCase{"missing_text_keeps_label", Item(0x0010, 0x0010, 0, "", "Name"), "", "Name "},
        OverlayValueCase{"other_format_unchanged", Item(0x0010, 0x0010, 0, "X", ""), "abc", "abc"},
        OverlayValueCase{"number", Item(0x0018, 0x0050, 1, "", ""), "2.5", "2,5"},
        OverlayValueCase{"number_grouped_and_rounded", Item(0x0018, 0x0050, 1, "", "Wert"), "1234567.25",
                         "Wert 1.234.567,3"},
        OverlayValueCase{"number_multi_valued", Item(0x0028, 0x0030, 1, "", ""), "0.5\\0.5", "0,5"},
        OverlayValueCase{"negative_number", Item(0x0020, 0x1041, 1, "", ""), "-12.04", "-12,0"},
        OverlayValueCase{"empty_number", Item(0x0018, 0x0050, 1, "", ""), "", "0,0"},
        OverlayValueCase{"not_a_number", Item(0x0018, 0x0050, 1, "", ""), "abc", "0,0"},
        OverlayValueCase{"huge_number", Item(0x0018, 0x0050, 1, "", ""), "1e300", "0,0"},
        OverlayValueCase{"window_centre", Item(0x0028, 0x1050, 1, "", "C"), "999", "C 40"},
        OverlayValueCase{"window_width", Item(0x0028, 0x1051, 1, "", "W"), "", "W 400"},
        OverlayValueCase{"window_centre_as_text", Item(0x0028, 0x1050, 0, "", "C"), "999", "C 999"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OverlayNumber, UsesTheSeparatorsGiven) {
  EXPECT_EQ(FormatOverlayNumber(12345.56), "12,345.6");
  EXPECT_EQ(FormatOverlayNumber(0.04), "0.0");
  // A negative number that rounds to zero loses its sign.
  EXPECT_EQ(FormatOverlayNumber(-0.04), "0.0");
  GermanNumbers german;
  // Rounding comes before grouping: 999.96 becomes 1000.0 and only then needs the thousands
  // separator.
  EXPECT_EQ(FormatOverlayNumber(999.96), "1.000,0");
}

std::array<TOverlayLayout, kOverlayLayoutCount> Layouts(std::initializer_list<const char*> names) {
  std::array<TOverlayLayout, kOverlayLayoutCount> layouts;
  size_t i = 0;
  for (const char* name : names) {
    layouts[i].Name = name;
    // An empty name gets a grid of 0 by 0, the mark that ends the table for FindOverlayLayout.
    layouts[i].Cols = layouts[i].Rows = name[0] ? 4 : 0;
    ++i;
  }
  return layouts;
}

TEST(OverlayLayoutChoice, ByModalityCaseBlindWithPrintVariant) {
  const auto layouts = Layouts({"MR", "CT", "CT_p", "", "US"});
  EXPECT_EQ(FindOverlayLayout(layouts, "ct", false), &layouts[1]);
  EXPECT_EQ(FindOverlayLayout(layouts, "ct", true), &layouts[2]);
  // MR has no "MR_p" beside it, and the screen layout is not taken in its place.
  EXPECT_EQ(FindOverlayLayout(layouts, "MR", true), nullptr);
  EXPECT_EQ(FindOverlayLayout(layouts, "US", false), nullptr);  // behind the end of the table
  // An empty modality must not match the unnamed record that ends the table.
  EXPECT_EQ(FindOverlayLayout(layouts, "", false), nullptr);
}

// The rendering library's string query over a fake file: lines "gggg,eeee=value".
int16_t FakeGetString(TDatasetHandle* dataset, uint16_t group, uint16_t element, char* buffer, int32_t size) {
  char tag[16];
  std::snprintf(tag, sizeof tag, "%04x,%04x=", group, element);
  // The file bytes carry no terminator, so the length has to come from Size.
  const std::string file(reinterpret_cast<const char*>(dataset->Bytes), dataset->Size);
  const size_t at = file.find(tag);
  if (at == std::string::npos) return -3;
  const size_t start = at + std::strlen(tag);
  // Without a newline behind the value, find gives npos and the length is still large enough for
  // substr to take the rest.
  std::string value = file.substr(start, file.find('\n', start) - start);
  // Keeps one byte of the buffer for the terminator that the copy below includes; size must be at
  // least 1.
  value = value.substr(0, static_cast<size_t>(size - 1));
  std::memcpy(buffer, value.c_str(), value.size() + 1);
  return static_cast<int16_t>(value.size());
}

class BuildOverlay : public testing::Test {
protected:
  void SetUp() override {
    store = std::make_unique<TImageStore>();
    store->RenderEntries.P_GetDOString = FakeGetString;
    ASSERT_EQ(store->AllocStore(), kStoreOk);
    store->OverlayLayouts = Layouts({"MR", "CT", "CT_p"});
    TOverlayLayout& screen = store->OverlayLayouts[1];
    screen.Font = "Arial";
    screen.FontSize = 14;
    TOverlayItem name = Item(0x0010, 0x0010, 0, "", "");
    name.Col = 1;
    name.UpperHalf = 1;
    name.Bold = 1;
    // The fourth item has group 0 and so ends the list: the finished overlay must hold only the
    // three before it.
    screen.Items = {name, Item(0x0028, 0x1050, 1, "", "C"), Item(0x0018, 0x0050, 1, "", "SD"),
                    Item(0, 0x0010, 0, "", "after the end")};
    store->OverlayLayouts[2].Items = {Item(0x0008, 0x0020, 0, "DD.MM.YYYY", "")};

    ASSERT_EQ(store->AllocImageRecords(2, 1), 1);
    // Lower case on purpose, as the layout is named "CT".
    std::strcpy(store->HeaderInfos(2, 1)->Modality, "ct");
    // The fake file has no 0028,1050, so a text of "C 40" can come only from here.
    store->WindowParams(2, 1)->Centre = 40;
    const std::string file = "0010,0010=Muster^Max\n0018,0050=2.5\n0008,0020=20240131\n";
    uint8_t* bytes = store->AllocFileMemory(2, 1, file.size());
    ASSERT_NE(bytes, nullptr);
    std::memcpy(bytes, file.data(), file.size());
  }

  std::unique_ptr<TImageStore> store;
};

TEST_F(BuildOverlay, FillsTheScreenAndPrintCopies) {
  GermanNumbers german;
  store->BuildOverlayTexts(2, 1, false);
  store->BuildOverlayTexts(2, 1, true);
  const TImageRecord& record = *store->ImageRecords(2, 1);

  const TOverlayLayout& screen = record.ScreenOverlay;
  EXPECT_EQ(screen.Name, "CT");
  EXPECT_EQ(screen.Font, "Arial");
  EXPECT_EQ(screen.FontSize, 14);
  EXPECT_EQ(screen.Cols, 4);
  ASSERT_EQ(screen.Items.size(), 3u);
  EXPECT_EQ(screen.Items[0].Desc, "Muster^Max");
  EXPECT_EQ(screen.Items[0].Col, 1);
  EXPECT_EQ(screen.Items[0].UpperHalf, 1);
  EXPECT_EQ(screen.Items[0].Bold, 1);
  EXPECT_EQ(screen.Items[1].Desc, "C 40");
  EXPECT_EQ(screen.Items[1].Text, "C");
  EXPECT_EQ(screen.Items[2].Desc, "SD 2,5");

  ASSERT_EQ(record.PrintOverlay.Items.size(), 1u);
  EXPECT_EQ(record.PrintOverlay.Name, "CT_p");
  EXPECT_EQ(record.PrintOverlay.Items[0].Desc, "31.01.2024");
}

TEST_F(BuildOverlay, WithoutLayoutOrLibraryLeavesTexts) {
  std::strcpy(store->HeaderInfos(2, 1)->Modality, "US");
  store->BuildOverlayTexts(2, 1, false);
  // No layout is named US, so the copy keeps its empty grid and has no items.
  EXPECT_EQ(store->ImageRecords(2, 1)->ScreenOverlay.Cols, 0);
  EXPECT_TRUE(store->ImageRecords(2, 1)->ScreenOverlay.Items.empty());

  std::strcpy(store->HeaderInfos(2, 1)->Modality, "CT");
  store->RenderEntries.P_GetDOString = nullptr;
  store->BuildOverlayTexts(2, 1, false);
  ASSERT_EQ(store->ImageRecords(2, 1)->ScreenOverlay.Items.size(), 3u);
  // Without the library function a tag gives no value, and this item has no label either. The
  // window centre below is still shown, since it comes from the record and not from the file.
  EXPECT_EQ(store->ImageRecords(2, 1)->ScreenOverlay.Items[0].Desc, "");
  EXPECT_EQ(store->ImageRecords(2, 1)->ScreenOverlay.Items[1].Desc, "C 40");

  store->BuildOverlayTexts(2, 2, false);  // absent image: nothing
  // Negative indexes have to be turned away like an absent image; the test only asks that the call
  // returns.
  store->BuildOverlayTexts(-1, 0, true);
}

}  // namespace

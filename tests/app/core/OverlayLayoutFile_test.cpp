// overlay.ini read into the overlay-layout table: the file's edge cases and
// the faults the reader guards against, as a table of files.
#include "DicomFiles.h"
#include "OverlayLayoutFile.h"
#include "OverlayTexts.h"
#include "SysUtils.h"
#include "TApplication.h"
#include "TNEWDATAFORM.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>

namespace {

using Table = std::array<TOverlayLayout, kOverlayLayoutCount>;

// Counts records up to the first with Cols or Rows 0, which marks the end of the table. A full
// table has no such record, so the index check comes first and ends the loop.
int usedLayouts(const Table& t) {
  int n = 0;
  while (n < kOverlayLayoutCount && t[static_cast<size_t>(n)].Cols != 0 && t[static_cast<size_t>(n)].Rows != 0) ++n;
  return n;
}

// The items a user of the table sees: up to the first with group or element 0.
int usedItems(const TOverlayLayout& l) {
  int n = 0;
  while (static_cast<size_t>(n) < l.Items.size() && l.Items[static_cast<size_t>(n)].Group != 0 &&
         l.Items[static_cast<size_t>(n)].Element != 0)
    ++n;
  return n;
}

// Each section is complete, with a grid and one item, so that only a lack of room can keep it out
// of the table.
std::string manySections(int count) {
  std::string text;
  for (int k = 0; k < count; ++k)
    text += "[M" + std::to_string(k) + "]\nCols=2\nRows=2\nA0=0,0,0x0010,0x0010,0,,,\n";
  return text;
}

struct ReadCase {
  const char* name;
  std::string file;
  // An assertion that fails in here ends only this function, not the test body that called it.
  std::function<void(const Table&)> check;
};
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class ReadLayouts : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadLayouts, FillsTheTable) {
  dicomfiles::TempFolder folder;
  const std::string path = folder / "overlay.ini";
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before the reader opens it.
  std::ofstream(path) << GetParam().file;
  Table table;
  // A used record from before the read: the reader has to clear the table, or the cases that
  // expect no layout would still count this one.
  table[0].Name = "stale";
  table[0].Cols = table[0].Rows = 3;
  ReadOverlayLayouts(path, table);
  GetParam().check(table);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReadLayouts,
    testing::Values(
        ReadCase{"screen_and_print_sections",
                 "[CT]\nCols=4\nRows=8\nA0=0,0,0x0010,0x0010,0,,,\n[CT_p]\nCols=2\nRows=2\nFont=Courier\nFontSize=9\n",
                 [](const Table& t) {
                   ASSERT_EQ(usedLayouts(t), 2);
                   EXPECT_EQ(t[0].Name, "CT");
                   // The section names no font, so the defaults Arial and 14 apply.
                   EXPECT_EQ(t[0].Font, "Arial");
                   EXPECT_EQ(t[0].FontSize, 14);
                   EXPECT_EQ(t[1].Font, "Courier");
                   EXPECT_EQ(t[1].FontSize, 9);
                   // Images of modality ct find both, by name without regard to case.
                   EXPECT_EQ(FindOverlayLayout(t, "ct", false), &t[0]);
                   // For printing the name looked for is the modality with "_p" behind it.
                   EXPECT_EQ(FindOverlayLayout(t, "ct", true), &t[1]);
                 }},
        ReadCase{"section_without_rows_takes_no_record",
                 "[MR]\nCols=4\nA0=0,0,0x0010,0x0010,0,,,\n[CR]\nCols=0\nRows=3\n[CT]\nCols=4\nRows=4\n",
                 [](const Table& t) {
                   // MR lacks Rows and CR has no columns. CT must move up to record 0, since an
                   // empty record before it would end the table for its users.
                   ASSERT_EQ(usedLayouts(t), 1);
                   EXPECT_EQ(t[0].Name, "CT");
                   // The item of the skipped MR section must not turn up in the record that CT
                   // takes.
                   EXPECT_TRUE(t[0].Items.empty());
                 }},
        ReadCase{"gap_in_the_items_ends_the_list",
                 "[CT]\nCols=2\nRows=2\nA0=0,0,0x0010,0x0010,0,,,\nA1=1,0,0x0010,0x0020,0,,,\n"
                 "A3=1,1,0x0008,0x0020,0,,,\n",
                 [](const Table& t) {
                   // A3 stretches the list to 4 items. The missing A2 keeps group 0 and so ends
                   // the list for its users: they see 2 items, although item 3 was read.
                   ASSERT_EQ(t[0].Items.size(), 4u);
                   EXPECT_EQ(t[0].Items[3].Element, 0x20);
                   EXPECT_EQ(t[0].Items[2].Group, 0);
                   EXPECT_EQ(usedItems(t[0]), 2);
                 }},
        ReadCase{"lower_case_key_ignored_upper_case_desc_read",
                 "[CT]\nCols=2\nRows=2\na5=0,0,0x0010,0x0010,0,,,\nA5DESC=Name\nA5desc=later\n",
                 [](const Table& t) {
                   // The description key alone stretches the list to index 5, thus 6 items; item 5
                   // has a text but no tag.
                   ASSERT_EQ(t[0].Items.size(), 6u);
                   EXPECT_EQ(t[0].Items[5].Desc, "Name");  // the first of two keys that match
                   EXPECT_EQ(t[0].Items[5].Group, 0);
                 }},
        ReadCase{"style_words_in_capitals_only",
                 "[CT]\nCols=2\nRows=2\nA0=0,0,0x0010,0x0010,0,,BOLD|UNDERLINED,\nA1=0,0,0x0010,0x0010,0,,bold,\n",
                 [](const Table& t) {
                   const TOverlayItem& a = t[0].Items[0];
                   EXPECT_TRUE(a.Bold && a.Underline);
                   EXPECT_FALSE(a.Italic || a.StrikeOut);
                   const TOverlayItem& b = t[0].Items[1];
                   // Style words are matched with case, unlike the "Desc" ending of a key.
                   EXPECT_FALSE(b.Bold || b.Underline || b.Italic || b.StrikeOut);
                 }},
        ReadCase{"date_item_on_a_ten_by_ten_grid",
                 "[CT]\nCols=10\nRows=10\nA0=2,3,0x0008,0x0020,0,Date:,,DD.MM.YYYY\n",
                 [](const Table& t) {
                   const TOverlayItem& i = t[0].Items[0];
                   // The row comes first in the file, then the column.
                   EXPECT_EQ(i.Row, 2);
                   EXPECT_EQ(i.Col, 3);
                   // Row 2 and column 3 are both less than half of 10, so both flags are set. The
                   // next case has 5 and 5, which already count as the lower and right halves.
                   EXPECT_EQ(i.LeftHalf, 1);
                   EXPECT_EQ(i.UpperHalf, 1);
                   EXPECT_EQ(i.Group, 8);
                   EXPECT_EQ(i.Element, 0x20);
                   EXPECT_EQ(i.Kind, 0);
                   EXPECT_EQ(i.Text, "Date:");
                   EXPECT_EQ(i.Format, "DD.MM.YYYY");
                 }},
        ReadCase{"right_and_lower_halves_and_decimal_tags",
                 "[CT]\nCols=10\nRows=10\nA0=5,5,16,32,1,,,\n",
                 [](const Table& t) {
                   const TOverlayItem& i = t[0].Items[0];
                   EXPECT_EQ(i.LeftHalf, 0);
                   EXPECT_EQ(i.UpperHalf, 0);
                   // Without the 0x prefix a tag number is decimal: 16 here is the group 0x0010.
                   EXPECT_EQ(i.Group, 16);
                   EXPECT_EQ(i.Kind, 1);
                 }},
        // Fault: item 100 would overrun the 100 items of a layout.
        ReadCase{"item_number_above_99_ignored",
                 "[CT]\nCols=2\nRows=2\nA99=0,0,0x0010,0x0010,0,,,\nA100=0,0,0x0010,0x0020,0,,,\nA100Desc=x\n",
                 [](const Table& t) { EXPECT_EQ(t[0].Items.size(), 100u); }},
        // Fault: a 31st layout would overrun the table.
        ReadCase{"layouts_beyond_the_thirtieth_ignored", manySections(31),
                 [](const Table& t) {
                   // M0 to M29 take the records; M30, the last of the 31 sections, is dropped and
                   // replaces none of them.
                   EXPECT_EQ(usedLayouts(t), 30);
                   EXPECT_EQ(t[29].Name, "M29");
                 }},
        // Fault: a group that is no number used to end the whole read.
        ReadCase{"group_that_is_no_number_skips_its_item",
                 "[CT]\nCols=2\nRows=2\nA0=0,0,0xZZ,0x0010,0,,,\nA1=0,0,0x0010,0x0020,0,,,\n[MR]\nCols=2\nRows=2\n",
                 [](const Table& t) {
                   ASSERT_EQ(usedLayouts(t), 2);
                   // The faulty item keeps its place with group 0, and A1 stays at index 1 instead
                   // of moving up. The MR section behind it is still read.
                   EXPECT_EQ(t[0].Items[0].Group, 0);
                   EXPECT_EQ(t[0].Items[1].Element, 0x20);
                 }},
        // Fault: keys that merely begin with "A" are no items.
        ReadCase{"author_key_skipped",
                 "[CT]\nCols=2\nRows=2\nAuthor=Someone\nA=0,0,0x0010,0x0010,0,,,\nA0Description=x\n",
                 [](const Table& t) {
                   // The section itself counts, as its grid is valid. A key needs a number right
                   // after the "A", and nothing but "Desc" may follow that number.
                   EXPECT_EQ(usedLayouts(t), 1);
                   EXPECT_TRUE(t[0].Items.empty());
                 }},
        // Fault: a negative grid is no grid.
        ReadCase{"negative_columns_skip_the_section", "[CT]\nCols=-1\nRows=4\n[MR]\nCols=1\nRows=-4\n",
                 [](const Table& t) { EXPECT_EQ(usedLayouts(t), 0); }},
        // Fault: texts longer than their field are cut on a character boundary.
        ReadCase{"long_texts_cut_to_254_bytes",
                 "[CT]\nCols=2\nRows=2\nFont=" + std::string(300, 'f') + "\nA0=0,0,0x0010,0x0010,0,a" +
                     std::string(150, 'x') + std::string(100, 'x') + "\xC3\xA4\xC3\xA4\xC3\xA4,,\nA0Desc=" +
                     std::string(253, 'd') + "\xC3\xA4\n",
                 [](const Table& t) {
                   // One-byte letters can be cut exactly at the limit: 300 become 254.
                   EXPECT_EQ(t[0].Font.size(), 254u);
                   // The text has 1 + 150 + 100 = 251 single bytes, then three letters of two
                   // bytes. The first letter ends at 253; the second would need 255, so it is left
                   // out whole.
                   EXPECT_EQ(t[0].Items[0].Text.size(), 253u);  // before the last whole character
                   // 253 + 2 = 255 bytes is one too many, so the two-byte letter goes and 253
                   // remain.
                   EXPECT_EQ(t[0].Items[0].Desc, std::string(253, 'd'));
                 }},
        ReadCase{"comma_in_a_text_shifts_the_fields", "[CT]\nCols=2\nRows=2\nA0=0,0,0x0010,0x0010,0,a,b,BOLD\n",
                 [](const Table& t) {
                   // There is no quoting: "b" lands in the style field, where it is no known word,
                   // and "BOLD" in the format field.
                   EXPECT_EQ(t[0].Items[0].Text, "a");
                   EXPECT_FALSE(t[0].Items[0].Bold);
                   EXPECT_EQ(t[0].Items[0].Format, "BOLD");
                 }}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(ReadLayouts, MissingFileLeavesTheTableEmpty) {
  Table table;
  // Makes record 0 look used, so that the count of 0 shows the table is cleared even when there is
  // no file to read.
  table[0].Cols = table[0].Rows = 1;
  ReadOverlayLayouts("/nonexistent/overlay.ini", table);
  EXPECT_EQ(usedLayouts(table), 0);
}

TEST(ReadLayouts, ShippedFileHasScreenAndPrintLayouts) {
  Table table;
  ReadOverlayLayouts(XLUMO_DATA_DIR "/overlay.ini", table);
  const TOverlayLayout* ct = FindOverlayLayout(table, "CT", false);
  ASSERT_NE(ct, nullptr);
  // The numbers from here on follow the CT section of the shipped overlay.ini and have to change
  // together with it.
  EXPECT_EQ(ct->Cols, 10);
  EXPECT_EQ(ct->Rows, 20);
  EXPECT_EQ(usedItems(*ct), 16);
  EXPECT_TRUE(ct->Items[0].Bold);
  EXPECT_EQ(ct->Items[4].LeftHalf, 0);
  EXPECT_NE(FindOverlayLayout(table, "CT", true), nullptr);
  EXPECT_NE(FindOverlayLayout(table, "CR", false), nullptr);
}

struct LayoutKeyCase {
  const char* key;
  bool desc;
  // 0 also comes back for keys without a number, such as "Ax" or "A-3", so the index alone does
  // not tell that a key means item 0.
  int index;
};
void PrintTo(const LayoutKeyCase& c, std::ostream* os) { *os << c.key; }

class ItemKey : public testing::TestWithParam<LayoutKeyCase> {};

TEST_P(ItemKey, GivesDescAndIndex) {
  EXPECT_EQ(TNEWDATAFORM::IsOverlayDescKey(GetParam().key), GetParam().desc);
  EXPECT_EQ(TNEWDATAFORM::OverlayItemIndex(GetParam().key), GetParam().index);
}

INSTANTIATE_TEST_SUITE_P(Table, ItemKey,
                         testing::Values(LayoutKeyCase{"A7", false, 7}, LayoutKeyCase{"A7Desc", true, 7},
                                         LayoutKeyCase{"A7desc", true, 7}, LayoutKeyCase{"A12DESC", true, 12},
                                         LayoutKeyCase{"A", false, 0}, LayoutKeyCase{"Ax", false, 0},
                                         LayoutKeyCase{"A-3", false, 0}, LayoutKeyCase{"Desc", true, 0}),
                         [](const auto& i) {
                           std::string name = i.param.key;
                           // GoogleTest allows only letters, digits and underscores in a parameter
                           // name: "A-3" becomes "A_3". The names must still differ from each
                           // other afterwards.
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

TEST(ItemField, SplitsAtCommasAndReadsStyles) {
  const std::string v = "1,2,0x0018,0x0050,1,SD:,ITALIC|STRIKEOUT,HH:MM:SS,extra";
  // The style field is spread over four indexes, 6 to 9, one flag for each style, of which ITALIC
  // and STRIKEOUT set two. This moves the format from the eighth place in the text to index 10.
  // "extra" is not given out: index 11 is empty.
  const char* const expected[] = {"1", "2", "0x0018", "0x0050", "1", "SD:", "0", "1", "0", "1", "HH:MM:SS", ""};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(TNEWDATAFORM::OverlayItemField(v, i), expected[i]) << i;
  // An index behind the last field or below 0 gives an empty text, so short lines need no check by
  // the caller.
  EXPECT_EQ(TNEWDATAFORM::OverlayItemField("1,2", 5), "");
  EXPECT_EQ(TNEWDATAFORM::OverlayItemField("1,2", -1), "");
}

TEST(LoadOverlayLayouts, ReadsTheUsersFileIntoTheStore) {
  Application->Initialize();
  dicomfiles::TempFolder folder;
  const char* saved = std::getenv("XDG_CONFIG_HOME");
  // A copy, because the setenv below may invalidate the text getenv points to. After that, saved
  // serves only to tell whether the variable was set.
  const std::string savedValue = saved ? saved : "";
  setenv("XDG_CONFIG_HOME", folder.Path().c_str(), 1);
  // Must hold before anything is written: if the path did not follow the variable, the lines below
  // would overwrite the overlay.ini of whoever runs the test.
  ASSERT_EQ(TNEWDATAFORM::GetOverlayIniPath(), folder.Path() + "/xlumo/overlay.ini");
  ASSERT_TRUE(ForceDirectories(folder.Path() + "/xlumo"));
  std::ofstream(TNEWDATAFORM::GetOverlayIniPath()) << "[US]\nCols=3\nRows=3\n";
  {
    // The inner block destroys the form while XDG_CONFIG_HOME still names the temporary folder.
    TNEWDATAFORM form(nullptr);
    form.LoadOverlayLayouts();
    EXPECT_EQ(form.Store.OverlayLayouts[0].Name, "US");
  }
  // A variable that was unset is removed again rather than set to an empty text.
  if (saved)
    setenv("XDG_CONFIG_HOME", savedValue.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
}

}  // namespace

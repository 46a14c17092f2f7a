// The overlay editor driven as a user would: mouse events on the grid image, keys
// and pastes into its edits, clicks on its buttons, answers to its message boxes.
#include "CustomizeOverlayForm.h"

#include "CaptionFit.h"
#include "Gdi.h"
#include "QVLanguage.h"
#include "TApplication.h"
#include "TBitmap.h"
#include "TCanvas.h"
#include "TIniFile.h"
#include "TNEWDATAFORM.h"
#include "TPicture.h"
#include "TStringList.h"
#include "TStrings.h"
#include "TempFolder.h"
#include "UiTestHelpers.h"

#include <QClipboard>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

// The fixture file: two layouts, a section without columns between them, and an
// item list with a gap after item 1.
const char* const FixtureIni =
    "[CT]\nCols=10\nRows=20\nFont=Arial\nFontSize=11\n"
    "A0=0,0,0x0010,0x0010,0,,BOLD,\nA0Desc=Name\n"
    "A1=2,3,0x0008,0x0020,0,Datum:,,DD.MM.YYYY\nA1Desc=Datum\n"
    "A3=5,5,0x0018,0x0050,1,,,\nA3Desc=Dicke\n"
    "[MR]\nCols=0\nRows=10\n"
    "[CT_p]\nCols=8\nRows=8\nFont=Arial\nFontSize=9\n";

// Every test gets a temporary configuration folder, a data form and an editor of its own. SetUp
// builds the editor before a test writes overlay.ini, so a test puts the file in place first and
// then calls Show, after which the layout list reflects it.
class OverlayEditor : public testing::Test {
protected:
  // The environment variable, the language and the global NEWDATAFORM are in place before the
  // editor is constructed. The xlumo folder has to exist because copy_file does not create parent
  // folders.
  void SetUp() override {
    SetDeterministicFonts(true);
    setenv("XDG_CONFIG_HOME", tmp.path().c_str(), 1);
    CurrentLanguage = &Language;
    std::filesystem::create_directories(tmp / "xlumo");
    Dataform = std::make_unique<TNEWDATAFORM>(nullptr);
    NEWDATAFORM = Dataform.get();
    Editor = std::make_unique<TCustomizeOverlayForm>(nullptr);
  }
  // The editor goes first, while the data form and the language are still alive. Both globals are
  // cleared because the objects they point to end with the fixture, and the next test would
  // otherwise start with dangling pointers.
  void TearDown() override {
    Editor.reset();
    NEWDATAFORM = nullptr;
    Dataform.reset();
    CurrentLanguage = nullptr;
    unsetenv("XDG_CONFIG_HOME");
    SetDeterministicFonts(false);
  }

  std::string iniPath() const { return tmp / "xlumo/overlay.ini"; }
  std::string iniValue(const std::string& Section, const std::string& Key) const {
    return TIniFile(iniPath()).ReadString(Section, Key, "<none>");
  }

  void Click(int X, int Y) {
    SendPress(Editor->GridImage, X, Y);
    SendRelease(Editor->GridImage, X, Y);
  }
  // Sends two moves with the left button held, one half way and one at the end, before the
  // release: Drag(235, 235, 5, 5) passes through (120, 120).
  void Drag(int X1, int Y1, int X2, int Y2) {
    SendPress(Editor->GridImage, X1, Y1);
    SendMove(Editor->GridImage, (X1 + X2) / 2, (Y1 + Y2) / 2, Qt::LeftButton);
    SendMove(Editor->GridImage, X2, Y2, Qt::LeftButton);
    SendRelease(Editor->GridImage, X2, Y2);
  }
  // Goes through the button, so a refused name or the question about overwriting shows up in boxes
  // just as it would for a user.
  void Save(const std::string& Name) {
    Editor->NameEdit->SetText(Name);
    PressAndRelease(Editor->SaveButton);
  }
  // The assertion ends only this helper, not the test that calls it. The layout is loaded by an
  // explicit call after the index is set.
  void Choose(const std::string& Name) {
    const int index = Editor->LayoutList->Items()->IndexOf(Name);
    ASSERT_GE(index, 0) << Name;
    Editor->LayoutList->SetItemIndex(index);
    Editor->LoadLayout();
  }
  // The grid image's pixel as $RRGGBB.
  uint32_t Pixel(int X, int Y) const {
    // A COLORREF holds red in its lowest byte, so red and blue change places and green stays:
    // 0x0000FF, pure red, becomes 0xFF0000.
    const COLORREF c = GetPixel(Editor->GridImage->Picture()->Bitmap()->Canvas()->Handle(), X, Y);
    return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
  }
  // Pixels of the rectangle [X1, X2) x [Y1, Y2) that are neither background nor grid.
  int TextPixels(int X1, int Y1, int X2, int Y2) const {
    // Antialiased edge pixels count as text too, since anything other than the two exact colours
    // is counted.
    int n = 0;
    for (int y = Y1; y < Y2; ++y)
      for (int x = X1; x < X2; ++x)
        if (Pixel(x, y) != 0x000000 && Pixel(x, y) != 0x585858) ++n;
    return n;
  }

  // Members are destroyed in reverse order, so the folder outlasts everything declared below it.
  TempFolder tmp;
  QVLanguage Language{"Deutsch", XLUMO_DATA_DIR "/qvlanguage.dat"};
  // Answers Yes unless a test sets another answer, and records the text, caption and type of each
  // box in boxes.boxes, which tests clear between steps.
  ScriptedMessageBoxes boxes{IDYES};
  std::unique_ptr<TNEWDATAFORM> Dataform;
  std::unique_ptr<TCustomizeOverlayForm> Editor;
};

struct TagCase {
  const char* name;
  const char* text;
  bool ok;
  // Compared only when ok is true; the refused cases carry 0 as a filler.
  int32_t value;
};
// GoogleTest finds this by its name and prints the case's name in messages instead of the bytes of
// the struct.
void PrintTo(const TagCase& c, std::ostream* os) { *os << c.name; }

class OverlayTag : public testing::TestWithParam<TagCase> {};

TEST_P(OverlayTag, AcceptsOneToFFFF) {
  const TagCase& c = GetParam();
  int32_t value = -1;
  EXPECT_EQ(ParseOverlayTag(c.text, value), c.ok);
  if (c.ok) {
    EXPECT_EQ(value, c.value);
  }
}

// The limits are tested from both sides: 0xFFFF passes and 0x10000 fails, and zero is refused
// although it is a number. The names become part of the test names, so they must be unique and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, OverlayTag,
                         testing::Values(TagCase{"decimal", "8", true, 8}, TagCase{"hex", "0x0008", true, 8},
                                         TagCase{"dollar", "$7FE0", true, 0x7FE0},
                                         TagCase{"largest", "0xFFFF", true, 0xFFFF},
                                         TagCase{"zero", "0x0000", false, 0},
                                         TagCase{"beyond_16_bits", "0x10000", false, 0},
                                         TagCase{"negative", "-8", false, 0}, TagCase{"empty", "", false, 0},
                                         TagCase{"junk", "0x00G8", false, 0}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(OverlayEditor, ShippedFileListsItsSections) {
  std::filesystem::copy_file(XLUMO_DATA_DIR "/overlay.ini", iniPath());
  Editor->Show();
  std::vector<std::string> sections, listed;
  TStringList names;
  TIniFile(iniPath()).ReadSections(&names);
  for (int i = 0; i < names.Count(); ++i) sections.push_back(names.Get(i));
  for (int i = 0; i < Editor->LayoutList->Items()->Count(); ++i) listed.push_back(Editor->LayoutList->Items()->Get(i));
  // Without this check two empty lists would compare equal and the test would pass on nothing.
  EXPECT_FALSE(listed.empty());
  EXPECT_EQ(listed, sections);
}

// The shipped file used to fill the table, so a fresh profile refused every new layout.
TEST_F(OverlayEditor, TheShippedFileTakesFourLayoutsOfTheUsersOwn) {
  std::filesystem::copy_file(XLUMO_DATA_DIR "/overlay.ini", iniPath());
  Editor->Show();
  const int shipped = Editor->LayoutList->Items()->Count();
  for (const char* name : {"Eigenes 1", "Eigenes 2", "Eigenes 3", "Eigenes 4"}) {
    Save(name);
    // 30 is the column count a fresh editor starts with; no layout was chosen before saving.
    EXPECT_EQ(iniValue(name, "Cols"), "30") << name;
  }
  // No box at all means that no save was refused and none asked about overwriting.
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_EQ(Editor->LayoutList->Items()->Count(), shipped + 4);
}

// With the fonts this system has, every caption fits its control, the name box starts
// empty, and the items of the shipped layouts lie whole on the grid: an item at the
// grid's right or lower edge shows as many pixels as two cells further in.
TEST_F(OverlayEditor, CaptionsFitAndItemsAtTheEdgesAreWhole) {
  SetDeterministicFonts(false);
  std::filesystem::copy_file(XLUMO_DATA_DIR "/overlay.ini", iniPath());
  Editor->Show();
  EXPECT_EQ(Editor->NameEdit->Text(), "");
  EXPECT_EQ(CutCaptions(Editor.get()), std::vector<std::string>{});
  for (const char* name : {"CT", "CT_p"}) {
    Choose(name);
    // This must be a copy: shownPixels replaces Layout.Items, which would destroy the items this
    // loop is walking over.
    const std::vector<TOverlayItem> items = Editor->Layout.Items;
    const int w = Editor->GridImage->Width(), h = Editor->GridImage->Height();
    for (const TOverlayItem& item : items) {
      if (item.Group == 0 || item.Element == 0) break;
      // An item without LeftHalf ends at its column instead of starting there, so with Col equal
      // to the column count its text touches the right edge. Rows work the same way with
      // UpperHalf.
      const bool right = !item.LeftHalf && item.Col == Editor->GridColumns;
      const bool bottom = !item.UpperHalf && item.Row == Editor->GridRows;
      if (!right && !bottom) continue;
      // Leaves the given item alone on the grid and has the image redrawn, so the count covers
      // that one text.
      const auto shownPixels = [&](const TOverlayItem& shown) {
        Editor->Layout.Items.assign(1, shown);
        Editor->GridEditChange(nullptr);
        return TextPixels(0, 0, w, h);
      };
      TOverlayItem inside = item;
      // Two cells further in, nothing can be cut by the edge, so a lower count at the original
      // place would mean lost pixels.
      if (right) inside.Col -= 2;
      if (bottom) inside.Row -= 2;
      EXPECT_EQ(shownPixels(item), shownPixels(inside)) << name << ": " << item.Desc;
    }
  }
}

TEST_F(OverlayEditor, LoadsALayoutUpToItsFirstGap) {
  tmp.write("xlumo/overlay.ini", FixtureIni);
  Editor->Show();
  // CT and CT_p remain; MR has Cols=0 and is not listed.
  ASSERT_EQ(Editor->LayoutList->Items()->Count(), 2);
  EXPECT_EQ(Editor->LayoutList->Items()->Get(1), "CT_p");
  Choose("CT");
  EXPECT_EQ(Editor->NameEdit->Text(), "CT");
  EXPECT_EQ(Editor->GridColumns, 10);
  EXPECT_EQ(Editor->GridRows, 20);
  EXPECT_EQ(Editor->FontSizeEdit->Text(), "11");
  // A0 and A1 are read, A2 is missing, and so A3 is not reached.
  ASSERT_EQ(Editor->Layout.Items.size(), 2u);
  EXPECT_EQ(Editor->Layout.Items[1].Format, "DD.MM.YYYY");
  EXPECT_EQ(Editor->SelectedItem, -1);
}

TEST_F(OverlayEditor, GridAndAddedItemEndingAtTheCentre) {
  Editor->Show();
  EXPECT_EQ(Editor->GridImage->Width(), 480);
  EXPECT_EQ(Editor->GridImage->Height(), 480);
  PressAndRelease(Editor->AddItemButton);
  EXPECT_TRUE(boxes.boxes.empty());
  ASSERT_EQ(Editor->Layout.Items.size(), 1u);
  const TOverlayItem& item = Editor->Layout.Items[0];
  // Column 15 of 30 on 480 pixels lies at 15 * 16 = 240, the centre. With both halves 0 the text
  // ends there, to the left of and above that point.
  EXPECT_EQ(item.Col, 15);
  EXPECT_EQ(item.Row, 15);
  EXPECT_EQ(item.LeftHalf, 0);
  EXPECT_EQ(item.UpperHalf, 0);
  EXPECT_EQ(item.Group, 8);
  EXPECT_EQ(item.Element, 0x60);
  EXPECT_EQ(Editor->SelectedItem, 0);

  // Lines of $585858 at trunc(i * 480 / 30) on black.
  EXPECT_EQ(Pixel(16, 5), 0x585858u);
  // Cells are 16 pixels wide, so lines fall on 16, 32 and so on up to 29 * 16 = 464, while 17 is
  // already background.
  EXPECT_EQ(Pixel(5, 32), 0x585858u);
  EXPECT_EQ(Pixel(17, 5), 0x000000u);
  EXPECT_EQ(Pixel(464, 100), 0x585858u);
  // "- KEIN TEXT -" in red, right and bottom on the centre.
  int right = -1, bottom = -1;
  // Looks for pixels without green or blue and with red above 0x40, which leaves out the grey
  // lines and the darkest antialiased edges. The limits of 234 and 228 below allow for the space a
  // font leaves beside and under its letters.
  for (int y = 200; y < 240; ++y)
    for (int x = 100; x < 240; ++x)
      if ((Pixel(x, y) & 0xFFFF) == 0 && Pixel(x, y) > 0x400000) {
        right = std::max(right, x);
        bottom = std::max(bottom, y);
      }
  EXPECT_GE(right, 234);
  EXPECT_GE(bottom, 228);
  // Starts at 241 because the grid line at 240 is no text and the item must not reach past it.
  EXPECT_EQ(TextPixels(241, 200, 300, 240), 0);
  EXPECT_EQ(TextPixels(150, 241, 240, 280), 0);

  // What a person sees: the same on the window, at the grid image's place.
  const QImage shot = Editor->Widget()->grab().toImage();
  // The image begins at (250, 55) in the window, so its point (16, 5) is (266, 60) there. The
  // point (245, 60) below lies just left of the image.
  const QPoint origin(240 + 10, 30 + 15 + 10);
  EXPECT_EQ(shot.pixel(origin + QPoint(16, 5)) & 0xFFFFFF, 0x585858u);
  EXPECT_EQ(shot.pixel(origin + QPoint(100, 300)) & 0xFFFFFF, 0x000000u);
  EXPECT_EQ(shot.pixel(245, 60) & 0xFFFFFF, 0x808080u);  // the page panel around it
}

// Cols=2147483647 once hung the editor for good, and a font size of 100000 drew boxes.
TEST_F(OverlayEditor, GridSizesAndFontSizesAreHeldToTheImage) {
  tmp.write("xlumo/overlay.ini",
            "[XA]\nCols=2147483647\nRows=2147483647\nFont=Arial\nFontSize=100000\n"
            "A0=0,0,0x0010,0x0010,0,,,\nA0Desc=N\n");
  Editor->Show();
  Choose("XA");
  // At 480 columns on 480 pixels each cell is one pixel wide.
  EXPECT_EQ(Editor->GridColumns, 480);
  EXPECT_EQ(Editor->GridRows, 480);
  Editor->GridColumnsEdit->SetText("9999999");
  Editor->GridRowsEdit->SetText("12");
  EXPECT_EQ(Editor->GridColumns, 480);
  EXPECT_EQ(Editor->GridRows, 12);
  // One letter as tall as the image at most: the click on it picks the item.
  EXPECT_GT(TextPixels(0, 0, 480, 480), 2000);
  Click(30, 200);
  EXPECT_EQ(Editor->SelectedItem, 0);
  Save("XA");
  // The file gets the limited value, not the 9999999 that still went into the edit.
  EXPECT_EQ(iniValue("XA", "Cols"), "480");
  EXPECT_EQ(iniValue("XA", "Rows"), "12");
}

TEST_F(OverlayEditor, DragsSnapToTheCornerCells) {
  Editor->Show();
  PressAndRelease(Editor->AddItemButton);
  // Starts just inside the lower right end of the placeholder text, which ends at (240, 240), so
  // the press lands on the item.
  Drag(235, 235, 5, 5);
  TOverlayItem item = Editor->Layout.Items[0];
  EXPECT_EQ(item.Col, 0);
  EXPECT_EQ(item.Row, 0);
  EXPECT_EQ(item.LeftHalf, 1);
  EXPECT_EQ(item.UpperHalf, 1);
  // The text now starts at (0, 0).
  EXPECT_GT(TextPixels(0, 0, 4, 20), 0);
  EXPECT_EQ(TextPixels(200, 200, 240, 240), 0);

  // The text now starts at the upper left corner, so that is where it has to be grabbed. The
  // target 475 lies in the last cell, 464 to 479, and gives column 30 with LeftHalf 0: the text
  // ends at 30 * 16 = 480.
  Drag(4, 6, 475, 475);
  item = Editor->Layout.Items[0];
  EXPECT_EQ(item.Col, 30);
  EXPECT_EQ(item.Row, 30);
  EXPECT_EQ(item.LeftHalf, 0);
  EXPECT_EQ(item.UpperHalf, 0);
  // The release has to end the drag, or later moves would go on shifting the item.
  EXPECT_FALSE(Editor->Grabbed);
  EXPECT_FALSE(Editor->Moving);
}

TEST_F(OverlayEditor, ItemWithoutDescriptionIsPickedByItsPlaceholder) {
  Editor->Show();
  PressAndRelease(Editor->AddItemButton);
  // Adding the item selected it. A click on empty grid takes the selection away and clears the tag
  // edits.
  Click(100, 100);
  EXPECT_EQ(Editor->SelectedItem, -1);
  EXPECT_EQ(Editor->GroupEdit->Text(), "");
  Click(235, 235);
  EXPECT_EQ(Editor->SelectedItem, 0);
  EXPECT_EQ(Editor->GroupEdit->Text(), "0x0008");
  EXPECT_EQ(Editor->ElementEdit->Text(), "0x0060");
}

TEST_F(OverlayEditor, RefusedTagsAddNothingAndChangeNothing) {
  Editor->Show();
  Editor->GroupEdit->SetText("0x0000");
  PressAndRelease(Editor->AddItemButton);
  Editor->GroupEdit->SetText("0x10000");
  PressAndRelease(Editor->AddItemButton);
  // One box for each refusal: zero, and a value that needs 17 bits.
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(boxes.boxes[1].text, LanguageText(159));
  EXPECT_EQ(boxes.boxes[1].caption, LanguageText(158));
  EXPECT_TRUE(Editor->Layout.Items.empty());

  Editor->GroupEdit->SetText("8");
  PressAndRelease(Editor->AddItemButton);
  ASSERT_EQ(Editor->Layout.Items.size(), 1u);
  EXPECT_EQ(Editor->Layout.Items[0].Group, 8);
  // While the group is refused, the other controls write nothing.
  Editor->GroupEdit->SetText("0x0000");
  Editor->DescEdit->SetText("Zeit");
  EXPECT_EQ(Editor->Layout.Items[0].Desc, "");
  // A valid group lets all controls be written again, so the description typed while it was
  // refused arrives now as well.
  Editor->GroupEdit->SetText("0x0020");
  EXPECT_EQ(Editor->Layout.Items[0].Group, 0x20);
  EXPECT_EQ(Editor->Layout.Items[0].Desc, "Zeit");
}

TEST_F(OverlayEditor, HundredItemsAtMost) {
  Editor->Show();
  for (int i = 0; i < 101; ++i) Editor->AddItem();
  // The 101st call is ignored without a message, and the selection stays on the last item, index
  // 99.
  EXPECT_EQ(Editor->Layout.Items.size(), 100u);
  EXPECT_EQ(Editor->SelectedItem, 99);
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(OverlayEditor, DeleteItemRemovesTheSelectedOne) {
  Editor->Show();
  // Nothing is selected yet, so this brings up a message instead of deleting.
  Editor->DeleteItem();
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, LanguageText(157));
  Editor->AddItem();
  Editor->ElementEdit->SetText("0x0061");  // written into item 0
  Editor->AddItem();
  // The second item is the selected one, since adding selects. Item 0 stays, and afterwards
  // nothing is selected.
  Editor->DeleteItem();
  ASSERT_EQ(Editor->Layout.Items.size(), 1u);
  EXPECT_EQ(Editor->Layout.Items[0].Element, 0x61);
  EXPECT_EQ(Editor->SelectedItem, -1);
}

TEST_F(OverlayEditor, CommasNeverReachTheItemText) {
  Editor->Show();
  Editor->AddItem();
  // Keys and the paste shortcut go to the edit, so it needs the focus first.
  Editor->TextEdit->SetFocus();
  Type(Editor->TextEdit, "W,L");
  QApplication::clipboard()->setText("x,y,");
  Key(Editor->TextEdit, Qt::Key_V, QString(), Qt::ControlModifier);
  // Typing leaves "WL" and the paste adds "xy". An item is stored as one line separated by commas,
  // where a comma in the text would shift the fields after it.
  EXPECT_EQ(Editor->TextEdit->Text(), "WLxy");
  EXPECT_EQ(Editor->Layout.Items[0].Text, "WLxy");
  Editor->DescEdit->SetText("Fenster, Breite");
  Save("CT");
  EXPECT_EQ(iniValue("CT", "A0"), "15,15,0x0008,0x0060,0,WLxy,,");
  // The description has a key of its own, so its comma does no harm and is kept.
  EXPECT_EQ(iniValue("CT", "A0Desc"), "Fenster, Breite");
}

TEST_F(OverlayEditor, LongTextsAreCutOnACharacterBoundary) {
  Editor->Show();
  Editor->AddItem();
  std::string umlauts;
  for (int i = 0; i < 200; ++i) umlauts += "\xC3\xA4";  // "ä" x 200 = 400 bytes
  Editor->DescEdit->SetText("a" + umlauts);
  // 1 + 126 * 2 = 253 bytes. One more "ä" would make 255, and half of one would leave invalid
  // UTF-8.
  EXPECT_EQ(Editor->Layout.Items[0].Desc.size(), 253u);  // "a" and 126 whole "ä"
}

TEST_F(OverlayEditor, DateRadioStoresTextKindAndDateFormat) {
  Editor->Show();
  Editor->AddItem();
  PressAndRelease(Editor->NumberRadio);
  EXPECT_EQ(Editor->Layout.Items[0].Kind, 1);
  PressAndRelease(Editor->BoldBox);
  PressAndRelease(Editor->StrikeOutBox);
  PressAndRelease(Editor->DateRadio);
  const TOverlayItem& item = Editor->Layout.Items[0];
  // Choosing the date undoes the kind 1 set by the number button: a date is stored as kind 0 and
  // is told apart by its format.
  EXPECT_EQ(item.Kind, 0);
  EXPECT_EQ(item.Format, "DD.MM.YYYY");
  Save("CT");
  EXPECT_EQ(iniValue("CT", "A0"), "15,15,0x0008,0x0060,0,,BOLD|STRIKEOUT,DD.MM.YYYY");
}

TEST_F(OverlayEditor, SavingAnExistingNameAsksWithoutRegardToCase) {
  tmp.write("xlumo/overlay.ini", FixtureIni);
  Editor->Show();
  Choose("CT");
  boxes.answer = IDNO;
  Save("ct");
  // Two boxes: the question, then after No the message that nothing was saved. The file must stay
  // the same byte for byte.
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(boxes.boxes[0].text, LanguageText(150) + "ct" + LanguageText(151));
  EXPECT_EQ(boxes.boxes[0].caption, LanguageText(148));
  EXPECT_EQ(boxes.boxes[0].type, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
  EXPECT_EQ(boxes.boxes[1].text, LanguageText(152));
  EXPECT_EQ(tmp.read("xlumo/overlay.ini"), FixtureIni);

  boxes.boxes.clear();
  boxes.answer = IDYES;
  Save("ct");
  EXPECT_EQ(boxes.boxes.size(), 1u);
  std::vector<std::string> listed;
  for (int i = 0; i < Editor->LayoutList->Items()->Count(); ++i) listed.push_back(Editor->LayoutList->Items()->Get(i));
  // The old CT is replaced, not joined by a second entry, and the new spelling stands at the end
  // of the list.
  EXPECT_EQ(listed, (std::vector<std::string>{"CT_p", "ct"}));
}

TEST_F(OverlayEditor, RefusedSectionNamesWriteNothing) {
  Editor->Show();
  // A closing bracket ends a section header in an INI file, so a name containing one could not be
  // read back.
  for (const char* name : {"", "[CT]", "C]T"}) {
    boxes.boxes.clear();
    Save(name);
    ASSERT_EQ(boxes.boxes.size(), 1u) << name;
    EXPECT_EQ(boxes.boxes[0].text, LanguageText(149)) << name;
  }
  // Not even an empty file may be left behind.
  EXPECT_FALSE(std::filesystem::exists(iniPath()));
}

TEST_F(OverlayEditor, FontSizeIsWrittenAsTyped) {
  Editor->Show();
  Editor->FontSizeEdit->SetText("9");
  Save("A");
  Editor->FontSizeEdit->SetText("groß");
  Save("B");
  EXPECT_EQ(iniValue("A", "FontSize"), "9");
  EXPECT_EQ(iniValue("B", "FontSize"), "groß");
  EXPECT_EQ(Dataform->Store.OverlayLayouts[0].FontSize, 9);
  // Text that is no number is kept in the file as typed, while the layout table falls back to size
  // 14.
  EXPECT_EQ(Dataform->Store.OverlayLayouts[1].FontSize, 14);
}

TEST_F(OverlayEditor, FaceMissingFromTheFontListIsKept) {
  tmp.write("xlumo/overlay.ini", "[CT]\nCols=4\nRows=4\nFont=Kein Solcher Font\nFontSize=10\n");
  Editor->Show();
  Choose("CT");
  // The font list cannot show the face and stays empty; saving must take the name from the layout
  // and not from the list.
  EXPECT_EQ(Editor->FontList->FontName(), "");
  Save("CT");
  EXPECT_EQ(iniValue("CT", "Font"), "Kein Solcher Font");
}

TEST_F(OverlayEditor, AFullTableTakesNoNewLayoutButAKnownOneIsOverwritten) {
  std::string text;
  // Fills every place in the table. The save of L7 below needs at least eight of them.
  for (int n = 0; n < kOverlayLayoutCount; ++n) text += "[L" + std::to_string(n) + "]\nCols=4\nRows=4\n";
  tmp.write("xlumo/overlay.ini", text);
  Editor->Show();
  Save("Einer zu viel");
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, LanguageText(152));
  EXPECT_EQ(tmp.read("xlumo/overlay.ini"), text);
  boxes.boxes.clear();
  Save("L7");
  // No layout was chosen, so the editor's own 30 columns replace the 4 from the file.
  EXPECT_EQ(iniValue("L7", "Cols"), "30");
  EXPECT_EQ(Editor->LayoutList->Items()->Count(), kOverlayLayoutCount);
}

TEST_F(OverlayEditor, SavedLayoutReadsBackItemForItem) {
  tmp.write("xlumo/overlay.ini", FixtureIni);
  Editor->Show();
  Choose("CT");
  // Choosing a layout selects no item, so these edits change none of the loaded ones and only
  // supply the values for the item added next.
  Editor->GroupEdit->SetText("0x0028");
  Editor->ElementEdit->SetText("$1050");
  Editor->DescEdit->SetText("Fenster");
  Editor->TextEdit->SetText("C:");
  Editor->AddItem();
  PressAndRelease(Editor->NumberRadio);
  PressAndRelease(Editor->UnderlineBox);
  PressAndRelease(Editor->ItalicBox);
  // The grid of 10 x 20 has cells of 48 x 24 pixels. The added item ends at the centre, column 5
  // and row 10; the target (5, 470) lies in the first column and the last row, which gives column
  // 0 and row 20.
  Drag(235, 235, 5, 470);
  Save("XA");
  const TOverlayLayout saved = Editor->Layout;
  const auto& table = Dataform->Store.OverlayLayouts;
  // CT and CT_p take places 0 and 1; MR without columns takes none.
  ASSERT_EQ(table[2].Name, "XA");
  EXPECT_EQ(table[2].Cols, 10);
  EXPECT_EQ(table[2].Rows, 20);
  EXPECT_EQ(table[2].Font, "Arial");
  // The table entry may hold more items than were saved, so only the saved ones are compared.
  ASSERT_GE(table[2].Items.size(), saved.Items.size());
  ASSERT_EQ(saved.Items.size(), 3u);
  for (size_t i = 0; i < saved.Items.size(); ++i) {
    const TOverlayItem &a = saved.Items[i], &b = table[2].Items[i];
    EXPECT_EQ(std::tie(a.Col, a.Row, a.LeftHalf, a.UpperHalf, a.Group, a.Element, a.Kind),
              std::tie(b.Col, b.Row, b.LeftHalf, b.UpperHalf, b.Group, b.Element, b.Kind))
        << i;
    EXPECT_EQ(std::tie(a.Text, a.Desc, a.Format), std::tie(b.Text, b.Desc, b.Format)) << i;
    EXPECT_EQ(std::tie(a.Bold, a.Underline, a.Italic, a.StrikeOut),
              std::tie(b.Bold, b.Underline, b.Italic, b.StrikeOut))
        << i;
  }
  EXPECT_EQ(saved.Items[2].Col, 0);
  EXPECT_EQ(saved.Items[2].Row, 20);
}

TEST_F(OverlayEditor, NewAndDeletedLayouts) {
  tmp.write("xlumo/overlay.ini", FixtureIni);
  Editor->Show();
  Choose("CT");
  PressAndRelease(Editor->NewButton);
  EXPECT_EQ(Editor->NameEdit->Text(), "Neue Modalität");
  EXPECT_TRUE(Editor->Layout.Items.empty());
  // A new layout clears the name and the items but keeps the grid of the one loaded before.
  EXPECT_EQ(Editor->GridColumns, 10);
  boxes.answer = IDNO;
  Editor->DeleteLayout();
  EXPECT_EQ(Editor->LayoutList->Items()->Count(), 2);
  boxes.answer = IDYES;
  Editor->DeleteLayout();
  ASSERT_EQ(boxes.boxes.size(), 2u);
  // The question names CT, the layout chosen in the list, although the name box already shows the
  // new name.
  EXPECT_EQ(boxes.boxes[1].text, LanguageText(153) + "CT" + LanguageText(154));
  EXPECT_EQ(boxes.boxes[1].caption, LanguageText(155));
  ASSERT_EQ(Editor->LayoutList->Items()->Count(), 1);
  EXPECT_EQ(Editor->LayoutList->Items()->Get(0), "CT_p");
  EXPECT_EQ(Editor->NameEdit->Text(), LanguageText(115));
}

}  // namespace

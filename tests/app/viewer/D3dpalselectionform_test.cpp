// The palette list of the 3D view: what it reads of d3dsettings.ini, what OK, a double
// click and "Abbrechen" return, and how it looks.
#include "D3dpalselectionform.h"

#include "Blend.h"
#include "DicomFiles.h"
#include "Folders.h"
#include "Gdi.h"
#include "TApplication.h"
#include "TLabel.h"
#include "TListView.h"
#include "TStrings.h"
#include "ThemeColors.h"
#include "WinApi.h"
#include "wAnimate.h"

#include <QHeaderView>
#include <QImage>
#include <QTreeView>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <ostream>

namespace {

// Runs the palette window against a temporary folder that stands in for the program folder, so
// each test decides which d3dsettings.ini the window finds. The window fills its list while it is
// constructed, so the settings have to be written before Make is called; Show is needed only for
// closing and painting. The fixture owns the one current window, and the tests drive its controls
// directly, then look at the rows, the number written through the result pointer, or the grabbed
// pixels.
class PaletteList : public testing::Test {
protected:
  void SetUp() override {
    // The 0 keeps a platform already set in the environment. This has to come before Initialize,
    // as Qt picks its platform when the application starts.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    Application->Initialize();
    SetExeFolder(folder.Path() + "/");
  }
  void TearDown() override {
    window.reset();
    SetExeFolder("");
  }
  // Binary mode keeps single bytes such as \xE4 as they are. The temporary stream closes at the
  // end of the statement, so the text is on disk before Make reads it.
  void WriteSettings(const std::string& Text) { std::ofstream(folder / "d3dsettings.ini", std::ios::binary) << Text; }
  // A second call frees the window before it, so pointers from an earlier Make are dead
  // afterwards. Result may be null.
  Td3dPalSelection* Make(int32_t* Result) {
    window = std::make_unique<Td3dPalSelection>(nullptr, Result);
    return window.get();
  }
  // One string per row, as name|type|number. The numbers lie in a separate vector with the same
  // index as the rows; an entry without a type leaves the middle empty, as in "Gefäße.pal||2".
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (int i = 0; i < window->ListView1->Items()->Count(); ++i) {
      const TListItem* item = window->ListView1->Items()->Item(i);
      rows.push_back(item->Caption() + "|" + item->SubItems()->Strings(0) + "|" +
                     std::to_string(window->PaletteNumbers()[static_cast<size_t>(i)]));
    }
    return rows;
  }

  dicomfiles::TempFolder folder;
  std::unique_ptr<Td3dPalSelection> window;
};

struct ListCase {
  const char* name;
  const char* file;  // null: no d3dsettings.ini
  std::vector<std::string> rows;
};
void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class PaletteListFile : public PaletteList, public testing::WithParamInterface<ListCase> {};

TEST_P(PaletteListFile, ListsTheEntriesFromTwoUpToTheFirstGap) {
  if (GetParam().file) WriteSettings(GetParam().file);
  Make(nullptr);
  EXPECT_EQ(Rows(), GetParam().rows);
}

// In the first case 4 is missing, so 5 is not reached although it is complete; in the second the
// list is empty because the search begins at 2. The lower-case section and keys must match too.
// The literal is split after \xDF because the following "e" would otherwise count as a hex digit.
INSTANTIATE_TEST_SUITE_P(
    Table, PaletteListFile,
    testing::Values(
        ListCase{"gap_after_three",
                 "[MPRPalette]\nMPR_PAL_2_FILE=Grau.pal\nMPR_PAL_2_TYPE=MPR\nMPR_PAL_3_FILE=Glut.pal\n"
                 "MPR_PAL_3_TYPE=MIP\nMPR_PAL_5_FILE=Knochen.pal\nMPR_PAL_5_TYPE=3D VOL\n",
                 {"Grau.pal|MPR|2", "Glut.pal|MIP|3"}},
        ListCase{"starts_at_one", "[MPRPalette]\nMPR_PAL_1_FILE=Grau.pal\nMPR_PAL_1_TYPE=MPR\n", {}},
        ListCase{"other_section", "[Palette]\nMPR_PAL_2_FILE=Grau.pal\n", {}},
        ListCase{"no_file", nullptr, {}},
        // Written on Windows: umlauts in Windows-1252.
        ListCase{"windows_1252", "[mprpalette]\nmpr_pal_2_file=Gef\xE4\xDF" "e.pal\nMPR_PAL_2_TYPE=3D VOL\n",
                 {"Gefäße.pal|3D VOL|2"}},
        ListCase{"utf8", "[MPRPalette]\nMPR_PAL_2_FILE=Gefäße.pal\n", {"Gefäße.pal||2"}}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(PaletteList, AFileThatNeverEndsStopsAfterAThousandEntries) {
  std::string text = "[MPRPalette]\n";
  // Numbers 2 to 1099 give 1098 entries without a gap, so only the limit can end the list: the
  // thousandth entry is number 1001.
  for (int n = 2; n < 1100; ++n) text += "MPR_PAL_" + std::to_string(n) + "_FILE=p" + std::to_string(n) + "\n";
  WriteSettings(text);
  Make(nullptr);
  ASSERT_EQ(window->PaletteNumbers().size(), 1000u);
  EXPECT_EQ(window->PaletteNumbers().back(), 1001);
}

TEST_F(PaletteList, OkAndDoubleClickReturnTheSelectedNumberCancelAndXReturnNothing) {
  WriteSettings("[MPRPalette]\nMPR_PAL_2_FILE=a\nMPR_PAL_3_FILE=b\nMPR_PAL_4_FILE=c\n");
  int32_t result = 0;
  Make(&result)->Show();
  window->wColorBtn18->Click();  // nothing selected: the window stays
  EXPECT_TRUE(window->Visible());
  EXPECT_EQ(result, 0);
  // A row is selected first, so the 0 below shows that cancelling drops a selection.
  window->ListView1->SetItemIndex(1);
  window->wColorBtn16->Click();
  EXPECT_FALSE(window->Visible());
  EXPECT_EQ(result, 0);

  Make(&result)->Show();
  window->ListView1->SetItemIndex(1);
  window->wColorBtn18->Click();
  EXPECT_FALSE(window->Visible());
  // The result is the number from the file, not the row: row 1 holds entry 3, as the numbers start
  // at 2.
  EXPECT_EQ(result, 3);

  Make(&result)->Show();
  window->ListView1->SetItemIndex(2);
  window->ListView1->OnDblClick(window->ListView1);
  EXPECT_EQ(result, 4);

  // Clears the 4 of the double click, which would otherwise hide whether the X writes anything.
  result = 0;
  Make(&result)->Show();
  window->ListView1->SetItemIndex(0);
  window->Label7->OnClick(window->Label7);
  EXPECT_FALSE(window->Visible());
  EXPECT_EQ(result, 0);

  // The instance of the start-up has no result to write.
  Make(nullptr)->Show();
  window->ListView1->SetItemIndex(0);
  window->wColorBtn18->Click();
  EXPECT_FALSE(window->Visible());
}

TEST_F(PaletteList, ShowsTheShippedPalettesInTwoColumnsUnderARoundedTitle) {
  SetExeFolder(XLUMO_DATA_DIR "/");
  Make(nullptr)->Show();
  EXPECT_EQ(window->ClientWidth(), 284);
  EXPECT_EQ(window->ClientHeight(), 177);
  EXPECT_EQ(window->FormStyle(), fsNormal);
  EXPECT_EQ(window->Label6->Caption(), "Palettenauswahl");
  EXPECT_EQ(window->ListView1->Columns()->Items(0)->Caption(), "Paletten Name");
  EXPECT_EQ(window->ListView1->Columns()->Items(1)->Caption(), "PalettenTyp");
  EXPECT_EQ(window->wColorBtn16->Caption(), "Abbrechen");
  EXPECT_EQ(window->wColorBtn18->Caption(), "OK");
  ASSERT_EQ(window->ListView1->Items()->Count(), 5);

  // GetWindowRgn copies into a region that must already exist; the copy belongs to the test and is
  // deleted below.
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(GetWindowRgn(window->Handle(), region), RGN_ERROR);
  // Only the top corners are cut: the lowest pixels at both sides, x 0 and 283 in row 176, still
  // belong to the window.
  EXPECT_FALSE(PtInRegion(region, 1, 1));
  EXPECT_FALSE(PtInRegion(region, 282, 1));
  EXPECT_TRUE(PtInRegion(region, 0, 176));
  EXPECT_TRUE(PtInRegion(region, 283, 176));
  DeleteObject(region);

  Application->ProcessMessages();
  const QImage shown = window->Widget()->grab().toImage();
  // A TColor holds red in its lowest byte, a QRgb holds blue there, so the channels are compared
  // one by one.
  const auto near = [](QRgb a, TColor b, int tolerance) {
    return std::abs(qRed(a) - int(b & 0xFF)) <= tolerance && std::abs(qGreen(a) - int((b >> 8) & 0xFF)) <= tolerance &&
           std::abs(qBlue(a) - int((b >> 16) & 0xFF)) <= tolerance;
  };
  // The title strip: dark at its edge, the accent in its middle, with white title text.
  EXPECT_TRUE(near(shown.pixel(142, 0), DialogBackColor, 2));
  EXPECT_TRUE(near(shown.pixel(142, 15), DialogAccentColor, 6));
  int white = 0;
  for (int y = 5; y < 25; ++y)
    for (int x = 10; x < 110; ++x) white += qGray(shown.pixel(x, y)) > 200;
  EXPECT_GT(white, 20);
  // The list's rows, each with white text in both columns, on the dark body; below the
  // fifth row nothing.
  const QRect list(3, 40, 277, 97);
  EXPECT_TRUE(near(shown.pixel(list.right() - 2, list.bottom() - 2), DialogBackColor, 2));
  int rowsWithText = 0;
  for (int y = list.top(); y <= list.bottom(); ++y) {
    bool name = false, type = false;
    for (int x = list.left(); x < list.left() + 190; ++x) name = name || qGray(shown.pixel(x, y)) > 200;
    for (int x = list.left() + 190; x < list.left() + 275; ++x) type = type || qGray(shown.pixel(x, y)) > 200;
    // A pixel line counts only if both columns have bright text in it.
    rowsWithText += name && type;
  }
  EXPECT_GT(rowsWithText, 20);  // the header and five rows of text
  // The column header: dark captions over both columns on its light face (its last row
  // is the list's edge).
  const int headerBottom = list.top() + window->ListView1->View()->header()->height() - 2;
  bool nameCaption = false, typeCaption = false;
  for (int y = list.top(); y < headerBottom; ++y) {
    // x 188 lies near the right end of the first column, clear of its caption, so this samples the
    // bare face.
    EXPECT_GT(qGray(shown.pixel(list.left() + 185, y)), 150) << y;
    for (int x = list.left(); x < list.left() + 190; ++x) nameCaption = nameCaption || qGray(shown.pixel(x, y)) < 80;
    for (int x = list.left() + 190; x < list.left() + 275; ++x)
      typeCaption = typeCaption || qGray(shown.pixel(x, y)) < 80;
  }
  EXPECT_TRUE(nameCaption && typeCaption);
  // The buttons in the accent colour.
  EXPECT_TRUE(near(shown.pixel(90, 146), DialogAccentColor, 6));
  EXPECT_TRUE(near(shown.pixel(181, 146), DialogAccentColor, 6));
  // The EXPECT checks above don't end the test, so the picture is saved even when one of them
  // fails.
  if (const char* shots = std::getenv("XLUMO_KEEP_SHOTS")) shown.save(QString(shots) + "/palette_list.png");
}

}  // namespace

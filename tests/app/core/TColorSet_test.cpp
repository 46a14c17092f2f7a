/*
 * Drives the settings dialog offscreen and checks three places against each other: its controls,
 * the global settings variables and the ini file on disk. The fixture writes a file into a
 * temporary folder, loads it into the globals and then shows the dialog, in that order, because
 * the first showing fills the controls from the globals. Presses and typing change the globals at
 * once, while the file changes when a tab's save button is pressed. Tables of cases cover values,
 * number texts and saved keys; the last tests look at window regions, dragging and grabbed pixels.
 * Globals outlive a test, so the teardown puts them back.
 */
#include "TColorSet.h"

#include "CoreTestFiles.h"
#include "FormTables.h"
#include "Gdi.h"
#include "GermanLocale.h"
#include "IViewport.h"
#include "MonitorList.h"
#include "QVLanguage.h"
#include "Settings.h"
#include "SysUtils.h"
#include "TIniFile.h"
#include "TNEWDATAFORM.h"
#include "TSettingsFile.h"
#include "TStringList.h"
#include "ThemeColors.h"
#include "UiTestHelpers.h"

#include <QComboBox>
#include <QImage>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

// A viewport that counts the full redraws it is asked for.
class CountingViewport : public TForm, public IViewport {
public:
  explicit CountingViewport(TComponent* AOwner) : TForm(AOwner) {}
  void SetFullRedraw(bool On) override { full = On; }
  // Counts a redraw when the full flag is on at the moment of the call, so a partial redraw leaves
  // the number as it was.
  void RedrawViewport() override { redraws += full ? 1 : 0; }
  bool full = false;
  int redraws = 0;
};

// The settings read from the user's qorbo.ini in a temporary folder, the German
// language table of the program, and the dialog over them.
class ColorSetDialog : public testing::Test {
protected:
  void SetUp() override {
    // The last argument 0 keeps a platform the caller has already chosen, while the 1 below
    // overrides the user's real folders. All three must be set before the application initializes.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("XDG_CONFIG_HOME", Folder.path().c_str(), 1);
    setenv("XDG_CACHE_HOME", (Folder / "cache").c_str(), 1);
    Application->Initialize();
    // A test may switch this global to German number format, so each test starts again from the
    // default.
    FormatSettings = TFormatSettings();
    // The global borrows a member of the fixture, so the teardown has to clear it before that
    // member is destroyed.
    CurrentLanguage = &Language;
  }
  void TearDown() override {
    // The dialog goes first, while the language table and the viewports it may use are still
    // alive.
    Dialog.reset();
    for (auto& v : Viewports) v.reset();
    // The table holds plain pointers to viewports owned by the fixture; left in place they would
    // point to freed objects in the next test.
    ViewportTable.fill(nullptr);
    FreeMonitorList();
    CurrentLanguage = nullptr;
    FormatSettings = TFormatSettings();
    ColorSetFilling = false;
  }

  // The folder part is the one given as XDG_CONFIG_HOME, so the test and the settings code work on
  // the same file.
  std::string iniFile() const { return Folder / "xlumo/qorbo.ini"; }
  // qorbo.ini with this text (mode 0600, as the start-up leaves it), read into the
  // settings, and the dialog shown.
  void Open(const std::string& Ini) {
    // Loading has to come first: the dialog takes its values from the globals at its first showing
    // and does not fill again later.
    Load(Ini);
    ShowDialog();
  }
  // Split from the showing so that a test can alter the globals in between.
  void Load(const std::string& Ini) {
    WriteTextFile(iniFile(), Ini);
    chmod(iniFile().c_str(), 0600);
    TSettingsFile().LoadSettings(nullptr);
  }
  void ShowDialog() {
    Dialog = std::make_unique<TColorSet>(nullptr);
    Dialog->Show();
  }
  std::string Written(const std::string& Section, const std::string& Key) const {
    return TIniFile(iniFile()).ReadString(Section, Key, "<none>");
  }
  // Two viewports on one monitor, the first visible.
  void AddViewports() {
    MonitorCount = 1;
    for (size_t k = 0; k < 2; ++k) {
      Viewports[k] = std::make_unique<CountingViewport>(nullptr);
      ViewportTable[k] = Viewports[k].get();
    }
    // The second viewport stays hidden on purpose, so a test can check that hidden viewports are
    // not redrawn.
    Viewports[0]->Show();
  }

  // Declared first and so destroyed last: the folder outlives the members that may still use files
  // in it.
  CoreTempFolder Folder;
  QVLanguage Language{"Deutsch", XLUMO_DATA_DIR "/qvlanguage.dat"};
  std::unique_ptr<TColorSet> Dialog;
  std::unique_ptr<CountingViewport> Viewports[2];
};

void SelectAllAndType(TEdit* Edit, const QString& Text) {
  Edit->SetFocus();
  // Without the selection the typed text would join the old text instead of replacing it.
  Edit->SelectAll();
  Type(Edit, Text);
}

// What the user picks from a colour box.
void Pick(TComboBox* Box, int Index) {
  Box->Combo()->setCurrentIndex(Index);
  // Qt does not emit activated when the index is set from code, just when a user picks an entry,
  // so the signal is raised by hand.
  Box->Combo()->activated(Index);
}

TEST_F(ColorSetDialog, IsABorderlessRoundedDialogWithSixTabsFromTheLanguageTable) {
  Open("");
  EXPECT_EQ(Dialog->ClientWidth(), 467);
  EXPECT_EQ(Dialog->ClientHeight(), 292);
  EXPECT_EQ(Dialog->BorderStyle(), bsNone);
  EXPECT_EQ(Dialog->FormStyle(), fsStayOnTop);
  EXPECT_EQ(Dialog->Label6->Caption(), "Einstellungen");
  EXPECT_EQ(Dialog->Label7->Caption(), "X");
  // The dialog opens on this page, so cases that work on its controls need no SetActivePage first.
  EXPECT_EQ(Dialog->ConfigPage->ActivePage(), Dialog->ElTabSheet5);
  std::vector<std::string> tabs;
  for (int i = 0; i < Dialog->ConfigPage->PageCount(); ++i) tabs.push_back(Dialog->ConfigPage->Pages(i)->Caption());
  EXPECT_EQ(tabs, (std::vector<std::string>{" Farben ", " WebPortal ", " Viewports ", " Scout ", " Sync ",
                                            " Glättung / Kanten "}));
  EXPECT_EQ(Dialog->wColorBtn9->Caption(), "Standard Werte");
  EXPECT_EQ(Dialog->wColorBtn8->Caption(), "Speichern");
  EXPECT_EQ(Dialog->cbNeverUse->Caption(), "Verwende Proxy:");
  EXPECT_EQ(Dialog->Label9->Caption(), "Viewport Anzahl  \"CT / MR\":");

  // GetWindowRgn copies into a region that already exists, so an empty one is made first. The
  // caller owns it and deletes it below.
  const HRGN region = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(GetWindowRgn(Dialog->Handle(), region), RGN_ERROR);
  // With 467 by 292 pixels the last column is 466 and the last row 291. The points near both upper
  // corners lie outside the rounded shape, while the middle of the top edge and both bottom
  // corners lie inside.
  EXPECT_FALSE(PtInRegion(region, 1, 1));
  EXPECT_FALSE(PtInRegion(region, 465, 1));
  EXPECT_TRUE(PtInRegion(region, 233, 0));
  EXPECT_TRUE(PtInRegion(region, 0, 291));
  EXPECT_TRUE(PtInRegion(region, 466, 291));
  DeleteObject(region);

  PressAndRelease(Dialog->Label7);
  EXPECT_FALSE(Dialog->Visible());
}

// ---- what the controls show, change and save ------------------------------------------

struct DialogCase {
  // Becomes part of the test name, so it must be unique in its table and hold just letters, digits
  // and underscores.
  const char* name;
  std::string ini;                          // the user's qorbo.ini before the first showing
  std::function<void(TColorSet&)> act;      // the user's work, with checks on the way
  std::vector<std::string> written;         // "Section/Key=value" in the file afterwards
};
// GoogleTest finds this function by its name and prints the case with it; otherwise a failure
// would show the raw bytes of the struct.
void PrintTo(const DialogCase& c, std::ostream* os) { *os << c.name; }

class DialogCases : public ColorSetDialog, public testing::WithParamInterface<DialogCase> {};

TEST_P(DialogCases, ShowChangeAndSave) {
  const DialogCase& c = GetParam();
  Open(c.ini);
  c.act(*Dialog);
  for (const std::string& line : c.written) {
    // Both searches take the first match, so a value may hold slashes itself. For
    // "WebPortal/BaseDir=/data/portal" slash is 9 and equals is 17, which gives the 7 letters of
    // "BaseDir" from position 10 and "/data/portal" as the value.
    const size_t slash = line.find('/'), equals = line.find('=');
    EXPECT_EQ(Written(line.substr(0, slash), line.substr(slash + 1, equals - slash - 1)), line.substr(equals + 1))
        << line;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, DialogCases,
    testing::Values(
        DialogCase{"never_use_proxy_is_written_back",
                   "[WebPortal]\nNeverUseProxy=1\nBaseDir=/data/portal\n",
                   [](TColorSet& d) {
                     d.ConfigPage->SetActivePage(d.ElTabSheet2);
                     // The box asks the opposite question ("Verwende Proxy:"), so a stored 1 shows
                     // as unchecked and the save has to turn it round again to write 1.
                     EXPECT_FALSE(d.cbNeverUse->Checked());
                     EXPECT_EQ(d.ed_DownPath->Text(), "/data/portal");
                     // The save writes all keys of its tab, also those the file did not have:
                     // MaxDownloads appears with its default of 10.
                     PressAndRelease(d.wColorBtn2);
                   },
                   {"WebPortal/NeverUseProxy=1", "WebPortal/BaseDir=/data/portal", "WebPortal/MaxDownloads=10"}},
        DialogCase{"scout_hidden_inverted_live_and_saved", "[ViewerSettings]\nScoutHidden=1\n",
                   [](TColorSet& d) {
                     EXPECT_FALSE(d.wkCheckBox1->Checked());
                     // The press checks the box, which clears ScoutHidden at once. The file still
                     // holds 1 until the save button below is pressed.
                     PressAndRelease(d.wkCheckBox1);
                     EXPECT_FALSE(ScoutHidden);
                     PressAndRelease(d.wColorBtn8);
                   },
                   {"ViewerSettings/ScoutHidden=0"}},
        DialogCase{"viewport_defaults_saved", "[ViewerSettings]\nVPstart=0\nVPCTMR=1\nVPOTH=2\n",
                   [](TColorSet& d) {
                     d.ConfigPage->SetActivePage(d.ElTabSheet3);
                     // The first index is the row (VPstart, VPCTMR, VPOTH) and the second the
                     // stored code, so VPstart=0 makes the twin at [0][0] visible.
                     EXPECT_TRUE(d.ViewportTwins[0][0]->Visible());
                     // Sets the defaults 3, 3 and 0 in the globals; the following button brings
                     // them into the file.
                     PressAndRelease(d.wColorBtn5);
                     EXPECT_EQ(VPstart, 3);
                     PressAndRelease(d.wColorBtn6);
                   },
                   {"ViewerSettings/VPstart=3", "ViewerSettings/VPCTMR=3", "ViewerSettings/VPOTH=0"}},
        DialogCase{"typed_smoothing_live_and_saved_whole", "[ViewerSettings]\nSmoothOn=300\n",
                   [](TColorSet& d) {
                     d.ConfigPage->SetActivePage(d.Misc);
                     EXPECT_EQ(d.edSmoothFak->Text(), "300");
                     SelectAllAndType(d.edSmoothFak, "250.7");
                     // The variable keeps the fraction but the save cuts it off: 250.7 is written
                     // as 250, where rounding would have given 251.
                     EXPECT_FLOAT_EQ(SmoothOn, 250.7f);
                     PressAndRelease(d.wColorBtn11);
                   },
                   {"ViewerSettings/SmoothOn=250"}},
        DialogCase{"second_showing_keeps_unsaved_changes", "[ViewerSettings]\nSmoothOn=300\nVPOTH=0\n",
                   [](TColorSet& d) {
                     d.ConfigPage->SetActivePage(d.Misc);
                     // No save button is pressed in this case. The controls keep the new values
                     // over closing and showing, while the file keeps 300 and 0.
                     SelectAllAndType(d.edSmoothFak, "150");
                     d.ConfigPage->SetActivePage(d.ElTabSheet3);
                     PressAndRelease(d.AN_BUTTON_2X2);
                     d.Close();
                     SmoothOn = 999.0f;  // the dialog fills only once
                     d.Show();
                     EXPECT_EQ(d.edSmoothFak->Text(), "150");
                     // The button chose column 3 of the last row, so the twin of the old column 0
                     // must be hidden: a row shows one choice at a time.
                     EXPECT_TRUE(d.ViewportTwins[2][3]->Visible());
                     EXPECT_FALSE(d.ViewportTwins[2][0]->Visible());
                   },
                   {"ViewerSettings/SmoothOn=300", "ViewerSettings/VPOTH=0"}},
        DialogCase{"sync_live_and_saved", "[ViewerSettings]\nSyncType=2\nSyncCW=1\n",
                   [](TColorSet& d) {
                     d.ConfigPage->SetActivePage(d.ElTabSheet4);
                     EXPECT_TRUE(d.SyncMan->Checked());
                     EXPECT_TRUE(d.SyncCW->Checked());
                     // The default button switches the type to 1 and clears SyncCW. The press on
                     // SyncMan then changes the type alone, so the save writes 2 together with the
                     // cleared flag.
                     PressAndRelease(d.wColorBtn3);
                     EXPECT_EQ(SyncType, 1);
                     EXPECT_FALSE(SyncCW);
                     PressAndRelease(d.SyncMan);
                     EXPECT_EQ(SyncType, 2);
                     PressAndRelease(d.wColorBtn7);
                   },
                   {"ViewerSettings/SyncType=2", "ViewerSettings/SyncCW=0", "ViewerSettings/SyncZoomMove=0"}},
        // Fault: a colour that the box does not list was saved as 0 (black).
        DialogCase{"custom_colour_survives_a_save", "[ViewerSettings]\ncolAnnotation=1193046\n",
                   [](TColorSet& d) {
                     d.ConfigPage->SetActivePage(d.ElTabSheet1);
                     // 1193046 is 0x123456, a colour missing from the list, which the box shows as
                     // no selection (-1).
                     EXPECT_EQ(d.wkColorComboBox3->ItemIndex(), -1);
                     // A pick in one box must leave the settings of the others alone. The save
                     // writes all colours of the tab, so the unlisted one has to survive although
                     // its box has no index to read it from.
                     Pick(d.wkColorComboBox1, 9);  // red
                     EXPECT_EQ(colScanline, 0x0000FF);
                     EXPECT_EQ(colAnnotation, 0x123456);
                     PressAndRelease(d.wColorBtn4);
                   },
                   {"ViewerSettings/colAnnotation=1193046", "ViewerSettings/colScanline=255"}},
        DialogCase{"picked_colour_replaces_the_custom_one", "[ViewerSettings]\ncolAnnotation=1193046\n",
                   [](TColorSet& d) {
                     d.ConfigPage->SetActivePage(d.ElTabSheet1);
                     // Black is stored as 0, so a real choice of black must be told apart from a
                     // box without a selection.
                     Pick(d.wkColorComboBox3, 0);  // black
                     EXPECT_EQ(colAnnotation, 0);
                     PressAndRelease(d.wColorBtn4);
                   },
                   {"ViewerSettings/colAnnotation=0"}},
        // Fault: an empty or non-numeric field was saved as 0, which deletes every
        // download at close.
        DialogCase{"empty_max_downloads_keeps_the_file_value", "[WebPortal]\nMaxDownloads=5\n",
                   [](TColorSet& d) {
                     d.ConfigPage->SetActivePage(d.ElTabSheet2);
                     EXPECT_EQ(d.ed_MaxDown->Text(), "5");
                     // Neither an empty text nor a word counts as a number, and after both saves
                     // the file must still hold the 5 it started with.
                     d.ed_MaxDown->SetText("");
                     PressAndRelease(d.wColorBtn2);
                     d.ed_MaxDown->SetText("viele");
                     PressAndRelease(d.wColorBtn2);
                   },
                   {"WebPortal/MaxDownloads=5"}},
        DialogCase{"explicit_zero_max_downloads_is_saved", "[WebPortal]\nMaxDownloads=5\n",
                   [](TColorSet& d) {
                     d.ConfigPage->SetActivePage(d.ElTabSheet2);
                     // A typed 0 is a real number and must be written, unlike the texts without a
                     // number in the case before.
                     d.ed_MaxDown->SetText("0");
                     PressAndRelease(d.wColorBtn2);
                   },
                   {"WebPortal/MaxDownloads=0"}},
        // Fault: EdgeDivisor 0 divides the edge filter by zero.
        DialogCase{"edge_values_held_to_the_tool_ranges", "[ViewerSettings]\nEdgeDivisor=12\nEdgeMatrixBase=1\n",
                   [](TColorSet& d) {
                     d.ConfigPage->SetActivePage(d.Misc);
                     // The setting is brought into range while the text is typed, without waiting
                     // for a save: 0 becomes 1 and 99 becomes 32. For the edge base the upper
                     // limit is 64.
                     SelectAllAndType(d.edEdgeDivisor, "0");
                     EXPECT_EQ(EdgeDivisor, 1);
                     SelectAllAndType(d.edEdgeDivisor, "99");
                     EXPECT_EQ(EdgeDivisor, 32);
                     SelectAllAndType(d.edEdgeBase, "99");
                     EXPECT_EQ(EdgeMatrixBase, 64);
                     d.edSmoothFak->SetFocus();  // leaving the edit shows what counts
                     EXPECT_EQ(d.edEdgeBase->Text(), "64");
                     // A text without a number sets this value to 1 instead of keeping the
                     // previous 64, which differs from how the download limit behaves.
                     d.edEdgeBase->SetText("x");
                     EXPECT_EQ(EdgeMatrixBase, 1);
                     PressAndRelease(d.wColorBtn11);
                   },
                   {"ViewerSettings/EdgeDivisor=32", "ViewerSettings/EdgeMatrixBase=1"}}),
    [](const auto& i) { return std::string(i.param.name); });

// ---- smoothing ----------------------------------------------------------------------------

struct SmoothCase {
  const char* name;
  // Put into the edit as a whole, not typed letter by letter.
  const char* text;
  float value;
};
void PrintTo(const SmoothCase& c, std::ostream* os) { *os << c.name; }

// About 1e60 when read as a number, far beyond the largest float of about 3.4e38.
const char SixtyNines[] = "999999999999999999999999999999999999999999999999999999999999";

class SmoothingTexts : public ColorSetDialog, public testing::WithParamInterface<SmoothCase> {};

TEST_P(SmoothingTexts, SetSmoothOnFromTheLeadingNumber) {
  // Set before the dialog opens, so that the edit is filled and read with the German comma. The
  // table shows that a point must be accepted as well.
  FormatSettings = TFormatSettings::FromLocale("de_DE");
  Open("");
  // Changing the text is enough to change SmoothOn; no key, focus change or save is needed.
  Dialog->edSmoothFak->SetText(GetParam().text);
  EXPECT_FLOAT_EQ(SmoothOn, GetParam().value);
}

// Reading stops at the first character that does not belong to the number: "180 %" gives 180, and
// "1e9999" gives 1 because exponents are not read. Without a leading number the result is 0, and a
// number too large is held at the largest float.
INSTANTIATE_TEST_SUITE_P(Table, SmoothingTexts,
                         testing::Values(SmoothCase{"point", "250.7", 250.7f}, SmoothCase{"comma", "250,7", 250.7f},
                                         SmoothCase{"trailing_text", "180 %", 180.0f},
                                         SmoothCase{"separator_without_digits", "180,", 180.0f},
                                         SmoothCase{"no_number", "abc", 0.0f}, SmoothCase{"empty", "", 0.0f},
                                         SmoothCase{"huge", "1e9999", 1.0f},
                                         SmoothCase{"too_many_digits", SixtyNines, 3.4028235e38f}),
                         [](const auto& i) { return std::string(i.param.name); });

// Fault: the edit was filled with the user's separator and read back with a point
// only, so merely showing the dialog cut 250.7 to 250.
TEST_F(ColorSetDialog, FirstShowingInAGermanLocaleKeepsTheSmoothingValue) {
  GermanLocale german;
  // The test needs a German locale on the machine and is skipped, not failed, where there is none.
  if (!german.Active()) GTEST_SKIP() << "no German locale available";
  FormatSettings = TFormatSettings::FromLocale("de_DE");
  Open("[ViewerSettings]\nSmoothOn=250.7\n");
  EXPECT_EQ(Dialog->edSmoothFak->Text(), "250,7");
  // The edit shows "250,7", and reading that text back must give the same value, so that showing
  // the dialog changes nothing.
  EXPECT_FLOAT_EQ(SmoothOn, 250.7f);
  PressAndRelease(Dialog->wColorBtn11);
  // The fraction is lost at the save and not earlier, as the check above shows.
  EXPECT_EQ(Written("ViewerSettings", "SmoothOn"), "250");
}

TEST_F(ColorSetDialog, SmoothingDefaultsRedrawOnlyWhenTheInterpolationChanges) {
  Open("[ViewerSettings]\nSmoothOn=300\nUseLinearInter=1\n");
  // Added after the dialog is open, so redraws asked for while it opens cannot enter the counts.
  AddViewports();
  Dialog->ConfigPage->SetActivePage(Dialog->Misc);
  EXPECT_TRUE(Dialog->wkRadioButton3->Checked());
  PressAndRelease(Dialog->wColorBtn10);  // linear already chosen: only the edit is reset
  EXPECT_EQ(Dialog->edSmoothFak->Text(), "200");
  EXPECT_FLOAT_EQ(SmoothOn, 200.0f);
  EXPECT_EQ(Viewports[0]->redraws, 0);

  // Switching away from linear is a real change and gives the first redraw. It also sets up the
  // next press of the default button, which now has something to switch back and gives the second.
  PressAndRelease(Dialog->wkRadioButton4);
  EXPECT_FALSE(UseLinearInter);
  EXPECT_FALSE(Dialog->wkRadioButton3->Checked());
  EXPECT_EQ(Viewports[0]->redraws, 1);
  PressAndRelease(Dialog->wColorBtn10);
  EXPECT_TRUE(UseLinearInter);
  EXPECT_EQ(Viewports[0]->redraws, 2);
  PressAndRelease(Dialog->wColorBtn11);  // saving redraws as well
  EXPECT_EQ(Viewports[0]->redraws, 3);
  EXPECT_EQ(Viewports[1]->redraws, 0);  // hidden
}

TEST_F(ColorSetDialog, FillingLeavesTheSettingsAlone) {
  // Several of these values cannot be rebuilt from the controls, so a control that wrote its state
  // back during the filling would be noticed.
  Open("[ViewerSettings]\nScoutHidden=1\nScoutAllLines=0\nSyncType=5\nUseLinearInter=0\ncolScanline=1193046\n");
  EXPECT_TRUE(ScoutHidden);
  EXPECT_FALSE(ScoutAllLines);
  EXPECT_TRUE(Dialog->wkRadioButton2->Checked());
  // A type of 5 shows as SyncMan, but pressing SyncMan stores 2. A write-back during the filling
  // would therefore leave 2 here.
  EXPECT_EQ(SyncType, 5);
  EXPECT_TRUE(Dialog->SyncMan->Checked());
  EXPECT_FALSE(UseLinearInter);
  EXPECT_EQ(colScanline, 0x123456);
  // This global flag must be down again once the dialog is shown.
  EXPECT_FALSE(ColorSetFilling);
}

TEST_F(ColorSetDialog, ViewportRowsOutsideTheCodesShowNoChoice) {
  Load("[ViewerSettings]\nVPstart=1\n");
  // Both values lie outside the four columns 0 to 3, one above and one below. They are set
  // directly in the globals, after the loading and before the dialog fills.
  VPCTMR = 7;
  VPOTH = -1;
  ShowDialog();
  Dialog->ConfigPage->SetActivePage(Dialog->ElTabSheet3);
  for (int column = 0; column < 4; ++column) {
    // Row 0 holds the valid code 1 and shows that column alone; the other two rows must show
    // nothing and must not pick a nearest column.
    EXPECT_EQ(Dialog->ViewportTwins[0][size_t(column)]->Visible(), column == 1);
    EXPECT_FALSE(Dialog->ViewportTwins[1][size_t(column)]->Visible());
    EXPECT_FALSE(Dialog->ViewportTwins[2][size_t(column)]->Visible());
  }
  EXPECT_EQ(Dialog->ViewportTwins[0][1]->Name, "PS_BUTTON_1X1_set");
  // A row without a choice must still accept one: this button stores code 2 and shows the twin in
  // that column.
  PressAndRelease(Dialog->CM_BUTTON_1X1U);
  EXPECT_EQ(VPCTMR, 2);
  EXPECT_TRUE(Dialog->ViewportTwins[1][2]->Visible());
}

// ---- each save writes its own keys ---------------------------------------------------------

struct SaveCase {
  const char* name;
  // A pointer to a member lets the table name a button before any dialog exists; the test applies
  // it to its own dialog.
  TwColorBtn* TColorSet::*button;
  // Compared as ordered lists, so the order in which the save writes its keys counts too. An empty
  // list means that the save must add nothing to that section.
  std::vector<std::string> viewerKeys, portalKeys;
};
void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }

class SaveButtons : public ColorSetDialog, public testing::WithParamInterface<SaveCase> {};

TEST_P(SaveButtons, WriteOnlyTheirTabsKeysAndKeepTheFilePrivate) {
  // Both sections start empty, so each key found later was written by the one save under test.
  Open("[WebPortal]\n[ViewerSettings]\n");
  TwColorBtn* save = Dialog.get()->*GetParam().button;
  // The cast relies on the save button sitting directly on its tab sheet, with no panel in
  // between.
  Dialog->ConfigPage->SetActivePage(static_cast<TTabSheet*>(save->Parent()));
  PressAndRelease(save);
  const TIniFile ini(iniFile());
  // With a null section it lists the sections of the file, otherwise the keys of the given
  // section, both in file order.
  const auto names = [&](const char* Section) {
    TStringList list;
    if (Section) ini.ReadSection(Section, &list);
    else ini.ReadSections(&list);
    std::vector<std::string> result;
    for (int i = 0; i < list.Count(); ++i) result.push_back(list[i]);
    return result;
  };
  EXPECT_EQ(names(nullptr), (std::vector<std::string>{"WebPortal", "ViewerSettings"}));
  EXPECT_EQ(names("ViewerSettings"), GetParam().viewerKeys);
  EXPECT_EQ(names("WebPortal"), GetParam().portalKeys);
  // The loading helper set this mode, and a save must not widen it, even if it rewrites the file.
  EXPECT_EQ(FileMode(iniFile()), 0600);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SaveButtons,
    testing::Values(
        SaveCase{"colours",
                 &TColorSet::wColorBtn4,
                 {"colScanline", "colAktiveScanline", "colAnnotation", "colAnnotationMove", "colTmpRahmen"},
                 {}},
        SaveCase{"web_portal",
                 &TColorSet::wColorBtn2,
                 {},
                 {"BaseDir", "MaxDownloads", "UpServer", "UpAppStart", "AutoLoadFromWP", "NeverUseProxy"}},
        SaveCase{"viewports", &TColorSet::wColorBtn6, {"VPstart", "VPCTMR", "VPOTH"}, {}},
        SaveCase{"scout",
                 &TColorSet::wColorBtn8,
                 {"ScoutOrientation4", "ScoutScanlinesAllImages", "ScoutImageInImage", "ScoutHidden", "ScoutAllLines"},
                 {}},
        SaveCase{"sync", &TColorSet::wColorBtn7, {"SyncType", "SyncCW", "SyncZoomMove"}, {}},
        SaveCase{"smoothing",
                 &TColorSet::wColorBtn11,
                 {"SmoothOn", "UseLinearInter", "EdgeDivisor", "EdgeMatrixBase"},
                 {}}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(ColorSetDialog, AMissingFileIsMadePrivateAndAnUnwritableOneRaisesTheFileError) {
  Open("");
  std::filesystem::remove(iniFile());
  // The handler is called directly, without a sender, so it must not depend on which control was
  // pressed.
  Dialog->wColorBtn6Click(nullptr);
  EXPECT_EQ(FileMode(iniFile()), 0600);
  EXPECT_EQ(Written("ViewerSettings", "VPstart"), std::to_string(VPstart));

  std::filesystem::remove_all(Folder / "xlumo");
  // A plain file where the folder belongs makes creation fail even for root, whom mere permission
  // bits would not stop.
  WriteTextFile(Folder / "xlumo", "a file where the folder belongs");
  EXPECT_THROW(Dialog->wColorBtn6Click(nullptr), EFCreateError);
}

// ---- window -------------------------------------------------------------------------------

std::vector<int> Alphas;
// A plain function that takes the place of the system call, so it has no state of its own and
// notes the values in the global list. TRUE reports success to the caller.
BOOL RecordAlpha(HWND, DWORD, BYTE Alpha, DWORD) {
  Alphas.push_back(Alpha);
  return TRUE;
}

TEST_F(ColorSetDialog, TheTitleStripDragsTheWindowTranslucently) {
  TNEWDATAFORM main(nullptr);
  NEWDATAFORM = &main;
  // Must be replaced before the dialog opens, because the showing itself already sets an alpha of
  // 255.
  main.RenderLib.Entries.SetLayeredWindowAttributes = RecordAlpha;
  Alphas.clear();
  Open("");
  EXPECT_EQ(Alphas, std::vector<int>{255});
  SetMouseButtonSource([] { return 0u; });  // released at once: the move ends
  Dialog->Label6MouseDown(Dialog->Label6, mbLeft, 0, 5, 5);
  SetMouseButtonSource(nullptr);
  // 255 comes from the showing, 100 from the start of the drag and the second 255 from its end,
  // which must make the window opaque again.
  EXPECT_EQ(Alphas, (std::vector<int>{255, 100, 255}));
  EXPECT_TRUE(Dialog->Visible());
  // The main form is local to this test and is gone before the teardown runs, so the dialog is
  // destroyed here and the global pointer cleared.
  Dialog.reset();
  NEWDATAFORM = nullptr;
}

// ---- pixels -------------------------------------------------------------------------------

COLORREF Pixel(const QImage& Image, int X, int Y) {
  const QRgb p = Image.pixel(X, Y);
  // Qt keeps red in the high colour byte and COLORREF in the low one, so the parts are regrouped:
  // opaque red 0xFFFF0000 becomes 0x000000FF.
  return RGB(BYTE(qRed(p)), BYTE(qGreen(p)), BYTE(qBlue(p)));
}

// The control's place in the form.
QPoint InForm(TControl* Control, int X, int Y) {
  // Adds the offsets up to the control without a parent, the form, whose own screen position is
  // left out. A point (2, 2) in a control at (10, 20) on a sheet at (5, 30) gives (17, 52).
  for (TControl* c = Control; c && c->Parent(); c = c->Parent()) X += c->Left(), Y += c->Top();
  return QPoint(X, Y);
}

QImage GrabTab(TColorSet* Dialog, TTabSheet* Sheet) {
  Dialog->ConfigPage->SetActivePage(Sheet);
  // Handles pending messages first, so the picture shows the new page and not the previous one.
  Application->ProcessMessages();
  return Dialog->Widget()->grab().toImage();
}

TEST_F(ColorSetDialog, EveryTabDrawsItsControlsOnTheThemeColours) {
  Open("[ViewerSettings]\ncolScanline=255\ncolAktiveScanline=65280\ncolAnnotation=16711680\n"
       "colAnnotationMove=65535\ncolTmpRahmen=1193046\nVPstart=3\nVPCTMR=0\nVPOTH=1\n");
  const QImage first = GrabTab(Dialog.get(), Dialog->ElTabSheet5);

  // The title strip runs from the dark to the light theme colour.
  EXPECT_EQ(Pixel(first, 0, 20), ThemeColorDark);
  EXPECT_EQ(Pixel(first, 466, 20), ThemeColorLight);
  // Differing from both ends proves a gradient here rather than a strip in one of the two colours.
  const COLORREF middle = Pixel(first, 233, 20);
  EXPECT_NE(middle, ThemeColorDark);
  EXPECT_NE(middle, ThemeColorLight);

  for (int i = 0; i < Dialog->ConfigPage->PageCount(); ++i) {
    TTabSheet* sheet = Dialog->ConfigPage->Pages(i);
    SCOPED_TRACE(sheet->Name);
    const QImage shot = GrabTab(Dialog.get(), sheet);
    // The sheet in the dark colour, its save button in the button colour, the active
    // tab in the light colour.
    const QPoint background = InForm(sheet, 4, sheet->Height() - 4);
    EXPECT_EQ(Pixel(shot, background.x(), background.y()), ThemeColorDark);
    TControl* save = nullptr;
    for (int k = 0; k < sheet->ControlCount(); ++k)
      if (sheet->Controls(k)->Caption() == "Speichern") save = sheet->Controls(k);
    // The button is found by its caption among the direct children of the sheet, and the test
    // stops if there is none.
    ASSERT_NE(save, nullptr);
    const QPoint face = InForm(save, 4, 4);
    EXPECT_EQ(Pixel(shot, face.x(), face.y()), ThemeColorButton);
    const QRect tab = Dialog->ConfigPage->TabBar()->tabRect(i);
    // Qt gives the rectangle relative to the tab bar. Using it from the page control works while
    // the bar sits in that control's upper left corner.
    const QPoint onTab = InForm(Dialog->ConfigPage, tab.left() + 2, tab.top() + 2);
    EXPECT_EQ(Pixel(shot, onTab.x(), onTab.y()), ThemeColorLight);
  }

  // The colour boxes show their colours.
  const QImage colours = GrabTab(Dialog.get(), Dialog->ElTabSheet1);
  // The decimal values of the ini text in box order: 255, 65280, 16711680 and 65535.
  const COLORREF expected[4] = {0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF};
  const TwkColorComboBox* boxes[4] = {Dialog->wkColorComboBox1, Dialog->wkColorComboBox2,
                                                 Dialog->wkColorComboBox3, Dialog->wkColorComboBox4};
  for (int i = 0; i < 4; ++i) {
    // The cast is needed because the helper takes a non-const pointer; it just reads positions.
    const QPoint swatch = InForm(const_cast<TwkColorComboBox*>(boxes[i]), 12, boxes[i]->Height() / 2);
    EXPECT_EQ(Pixel(colours, swatch.x(), swatch.y()), expected[i]) << i;
  }

  // The chosen layout of each row shows its highlighted picture, the others do not.
  const QImage layouts = GrabTab(Dialog.get(), Dialog->ElTabSheet3);
  // The codes of VPstart, VPCTMR and VPOTH from the ini text above, one column for each row.
  const int chosen[3] = {3, 0, 1};
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 4; ++column) {
      // A point inside the upper left pane of the picture.
      const QPoint pane = InForm(Dialog->ViewportButtons[size_t(row)][size_t(column)], 12, 12);
      const COLORREF colour = Pixel(layouts, pane.x(), pane.y());
      if (column == chosen[row]) EXPECT_EQ(colour, 0x0000C0FFu) << row << "," << column;
      else EXPECT_EQ(colour, ThemeColorLight) << row << "," << column;
    }
}

}  // namespace

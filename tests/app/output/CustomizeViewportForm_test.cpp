// The print-template editor driven as a user would: mouse events on the page image,
// clicks on its buttons, answers to its message boxes; what it shows checked as pixels.
#include "CustomizeViewportForm.h"

#include "CaptionFit.h"
#include "Gdi.h"
#include "PrintTemplateFile.h"
#include "QVLanguage.h"
#include "TApplication.h"
#include "TIniFile.h"
#include "TNEWDATAFORM.h"
#include "TempFolder.h"
#include "UiTestHelpers.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// Kept as a string of its own because digits follow it in the link lists: inside one literal,
// "\xA61" would be read as a single longer hex escape.
const std::string Bar = "\xC2\xA6";  // "¦"

// Gives each test a user folder, data form and editor of its own. Tests write vorlagen.ini after
// SetUp and before Show(), so the editor must not rely on the file's content while it is being
// constructed.
class TemplateEditor : public testing::Test {
protected:
  void SetUp() override {
    // The last argument 0 keeps a platform the caller has already chosen; XDG_CONFIG_HOME is
    // overwritten instead, so that the templates come from the test's folder. Both are set before
    // Initialize(), because Qt picks its platform when the application object is created.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("XDG_CONFIG_HOME", tmp.path().c_str(), 1);
    Application->Initialize();
    CurrentLanguage = &Language;
    std::filesystem::create_directories(tmp / "xlumo");
    Dataform = std::make_unique<TNEWDATAFORM>(nullptr);
    NEWDATAFORM = Dataform.get();
    Editor = std::make_unique<TCustomizeViewportForm>(nullptr);
  }
  // Takes down in the reverse order of SetUp: the editor goes while the data form and the language
  // are still there, and each global pointer is cleared so that it does not dangle into the next
  // test.
  void TearDown() override {
    Editor.reset();
    NEWDATAFORM = nullptr;
    Dataform.reset();
    CurrentLanguage = nullptr;
    unsetenv("XDG_CONFIG_HOME");
  }

  std::string iniPath() const { return tmp / "xlumo/vorlagen.ini"; }

  // A mouse event at a point of the page image, sent to the panel that holds it.
  void Mouse(QEvent::Type Type, int X, int Y, Qt::MouseButton Button = Qt::LeftButton) {
    QWidget* panel = Editor->PagePanel->Widget();
    // X and Y count from the image's corner, but the event goes to the panel, so the image's place
    // within it is added.
    const QPointF at(Editor->PageImage->Left() + X, Editor->PageImage->Top() + Y);
    // Follows Qt's convention: a release no longer lists its button as held, while a move names no
    // causing button but still lists the held one. Without that held button a move would not look
    // like part of a drag.
    const Qt::MouseButtons held = Type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Button);
    QMouseEvent e(Type, at, at, panel->mapToGlobal(at), Type == QEvent::MouseMove ? Qt::NoButton : Button, held,
                  Qt::NoModifier);
    // sendEvent delivers before it returns, so a test can check the draft right after the call.
    QApplication::sendEvent(panel, &e);
  }
  void Click(int X, int Y, Qt::MouseButton Button = Qt::LeftButton) {
    Mouse(QEvent::MouseButtonPress, X, Y, Button);
    Mouse(QEvent::MouseButtonRelease, X, Y, Button);
  }
  // Sends two moves, one halfway, so that the code for a growing selection runs more than once.
  // Drag(5, 5, 100, 120) presses at (5, 5), moves to (52, 62) and then (100, 120), and releases
  // there.
  void Drag(int X1, int Y1, int X2, int Y2) {
    Mouse(QEvent::MouseButtonPress, X1, Y1);
    Mouse(QEvent::MouseMove, (X1 + X2) / 2, (Y1 + Y2) / 2);
    Mouse(QEvent::MouseMove, X2, Y2);
    Mouse(QEvent::MouseButtonRelease, X2, Y2);
  }
  void Save(const std::string& Name) {
    Editor->NameEdit->SetText(Name);
    PressAndRelease(Editor->SaveButton);
  }
  // Selects the entry and calls LoadTemplate() directly instead of clicking in the list. A failed
  // ASSERT leaves just this helper; the calling test runs on.
  void Choose(const std::string& Name) {
    const int index = Editor->TemplateList->Items()->IndexOf(Name);
    ASSERT_GE(index, 0) << Name;
    Editor->TemplateList->SetItemIndex(index);
    Editor->LoadTemplate();
  }

  TempFolder tmp;
  QVLanguage Language{"Deutsch", XLUMO_DATA_DIR "/qvlanguage.dat"};
  // Answers message boxes with Yes unless a test changes the answer, and records them in order.
  // The record grows over the whole test, so tests clear it or count on from earlier boxes.
  ScriptedMessageBoxes boxes{IDYES};
  std::unique_ptr<TNEWDATAFORM> Dataform;
  std::unique_ptr<TCustomizeViewportForm> Editor;
};

// With the fonts this system has, every caption fits its control ("Viewport löschen" once
// lost its first and last letters).
TEST_F(TemplateEditor, EveryCaptionFitsItsControl) {
  Editor->Show();
  // Compared as a list and not as a count, so that a failure prints the captions that are cut.
  EXPECT_EQ(CutCaptions(Editor.get()), std::vector<std::string>{});
}

TEST_F(TemplateEditor, ViewportOverThreeCellsIsSavedAndReadBack) {
  Editor->Show();
  EXPECT_EQ(Editor->PageImage->Width(), 351);
  EXPECT_EQ(Editor->PageImage->Height(), 492);
  Click(5, 5);
  Click(45, 10);
  ASSERT_EQ(Editor->Draft.Viewports.size(), 1u);
  // The page is 351 pixels wide with 20 columns of 17.55 each. x = 45 falls in the third column,
  // whose right edge is 3 x 17.55 = 52.65, cut to 52.
  EXPECT_EQ(Editor->Draft.Viewports[0].Right, 52);
  Save("Drei Zellen");
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, LanguageText(235));
  EXPECT_EQ(boxes.boxes[0].caption, "xLumo - Info");
  // Opened after the save, so these values come from the file and are checked apart from the store
  // in memory. Edges are kept as fractions of the page: 52 / 351 = 0.148148...
  const TIniFile ini(iniPath());
  EXPECT_EQ(ini.ReadString("VORLAGE_0", "VP_1->Right", ""), "0.148148148148148");
  EXPECT_EQ(ini.ReadString("VORLAGE_0", "Image", ""), "VORLAGE_0.bmp");
  const TPrintTemplate& t = Dataform->Store.PrintTemplates[0];
  EXPECT_EQ(t.Name, "Drei Zellen");
  // Areas count from 1 like the VP_ keys, while the draft's viewports count from 0: Viewports[0]
  // is Areas[1], and the unused slot after it stays empty.
  EXPECT_FLOAT_EQ(t.Areas[1].Right, 52.0f / 351);
  EXPECT_TRUE(t.Areas[2].IsEmpty());
  EXPECT_EQ(Editor->TemplateList->Items()->Count(), 1);
}

TEST_F(TemplateEditor, SavedTemplateReadsBackRecordForRecord) {
  Editor->Show();
  Editor->ShowScoutBox->SetChecked(false);
  Editor->LayoutList->SetItemIndex(4);  // "  2 x 3"
  Drag(5, 5, 100, 120);
  // Set without calling OptionsChange, so the viewport already drawn keeps its 2 x 3 grid and the
  // next one starts with entry 0. The Orientation of 11 at the end depends on this.
  Editor->LayoutList->SetItemIndex(0);
  Click(200, 200);
  Click(300, 400);
  // The right clicks fall inside the first and then the second viewport, which links them as {0,
  // 1}.
  Click(50, 50, Qt::RightButton);
  Click(250, 300, Qt::RightButton);
  Save("Rundreise");
  TTemplateDraft reloaded;
  // The page size has to be set before loading, since the stored fractions become pixels by it. It
  // must equal the editor's portrait page for the edges to match exactly.
  reloaded.SetPage(351, 492);
  reloaded.Load(Dataform->Store.PrintTemplates[0]);
  ASSERT_EQ(reloaded.Viewports.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    const TDraftViewport &a = Editor->Draft.Viewports[i], &b = reloaded.Viewports[i];
    EXPECT_EQ(TRect(a.Left, a.Top, a.Right, a.Bottom), TRect(b.Left, b.Top, b.Right, b.Bottom)) << i;
    EXPECT_EQ(a.Options.ShowScout, b.Options.ShowScout) << i;
    EXPECT_EQ(a.Options.Cols, b.Options.Cols) << i;
    EXPECT_EQ(a.Options.Rows, b.Options.Rows) << i;
  }
  EXPECT_EQ(reloaded.ScoutLinks, (std::vector<TScoutLink>{{0, 1}}));
  EXPECT_EQ(Dataform->Store.PrintTemplates[0].Areas[1].Orientation, 11);
}

TEST_F(TemplateEditor, LandscapeSwapsTheGridAndEmptiesThePage) {
  Editor->Show();
  Click(5, 5);
  Click(45, 10);
  // The grid turns with the page: 20 x 28 cells on 351 x 492 pixels become 28 x 20 on 492 x 351.
  // The viewport is dropped.
  PressAndRelease(Editor->LandscapeRadio);
  EXPECT_TRUE(Editor->LandscapeRadio->Checked());
  EXPECT_FALSE(Editor->PortraitRadio->Checked());
  EXPECT_EQ(Editor->GridColumnsEdit->Text(), "28");
  EXPECT_EQ(Editor->GridRowsEdit->Text(), "20");
  EXPECT_EQ(Editor->PageImage->Width(), 492);
  EXPECT_EQ(Editor->PageImage->Height(), 351);
  EXPECT_EQ(Editor->Draft.GridColumns(), 28);
  EXPECT_TRUE(Editor->Draft.Viewports.empty());
  // Clicking the chosen button again changes nothing.
  PressAndRelease(Editor->LandscapeRadio);
  EXPECT_EQ(Editor->GridColumnsEdit->Text(), "28");
}

TEST_F(TemplateEditor, GridEditStartsANewTemplateOnlyWithANumber) {
  Editor->Show();
  Click(5, 5);
  Click(45, 10);
  // Setting the text is enough to run the change handling. A 0 is no usable column count, so the
  // draft stays; 10 replaces it with an empty one.
  Editor->GridColumnsEdit->SetText("0");
  EXPECT_EQ(Editor->Draft.Viewports.size(), 1u);
  Editor->GridColumnsEdit->SetText("10");
  EXPECT_TRUE(Editor->Draft.Viewports.empty());
  EXPECT_EQ(Editor->Draft.GridColumns(), 10);
  EXPECT_EQ(Editor->NameEdit->Text(), "Neue Vorlage");
}

// A grid of 9999999 columns once stalled the editor, one of INT_MAX hung it for good.
TEST_F(TemplateEditor, GridSizesFromTheFileAndTheEditsAreHeldToThePagesPixels) {
  tmp.write("xlumo/vorlagen.ini",
            "[VORLAGE_0]\nName=Riesig\nImage=VORLAGE_0.bmp\nalignment=2\nClippingX=2147483647\n"
            "ClippingY=2147483647\nVP_1->Left=0\nVP_1->Top=0\nVP_1->Bottom=0.5\nVP_1->Right=0.5\n"
            "VP_1->Orientation=1\n");
  Editor->Show();
  Choose("Riesig");
  // alignment=2 is landscape, 492 x 351 pixels, so the limit of one cell per pixel gives 492
  // columns and 351 rows.
  EXPECT_EQ(Editor->Draft.GridColumns(), 492);
  EXPECT_EQ(Editor->Draft.GridRows(), 351);
  ASSERT_EQ(Editor->Draft.Viewports.size(), 1u);
  EXPECT_EQ(Editor->Draft.Viewports[0].Right, 244);
  // Portrait holds the grid to the narrower page.
  PressAndRelease(Editor->PortraitRadio);
  EXPECT_EQ(Editor->Draft.GridColumns(), 351);
  EXPECT_EQ(Editor->Draft.GridRows(), 492);
  Editor->GridColumnsEdit->SetText("9999999");
  Editor->GridRowsEdit->SetText("5");
  EXPECT_EQ(Editor->Draft.GridColumns(), 351);
  EXPECT_EQ(Editor->Draft.GridRows(), 5);
  Save("Riesig");
  // The file receives the limited column count, not the 9999999 typed into the edit.
  EXPECT_EQ(TIniFile(iniPath()).ReadString("VORLAGE_0", "ClippingX", ""), "351");
  EXPECT_EQ(TIniFile(iniPath()).ReadString("VORLAGE_0", "ClippingY", ""), "5");
}

TEST_F(TemplateEditor, SavingAnExistingNameAsksCaseSensitively) {
  Editor->Show();
  Click(5, 5);
  Click(45, 10);
  Save("A");
  boxes.boxes.clear();
  boxes.answer = IDNO;
  Save("A");
  // Declining gives two boxes: the question, then the message that nothing was saved. A successful
  // save under a new name gives one.
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(boxes.boxes[0].text, LanguageText(233));
  EXPECT_EQ(boxes.boxes[0].type, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
  EXPECT_EQ(boxes.boxes[1].text, LanguageText(234));
  boxes.boxes.clear();
  boxes.answer = IDYES;
  Save("a");
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, LanguageText(235));
  EXPECT_EQ(Editor->TemplateList->Items()->Count(), 2);
  Save("A");  // asked, overwritten in place of the old section
  // Index 1, because box 0 is still the message from saving "a" above.
  EXPECT_EQ(boxes.boxes[1].text, LanguageText(233));
  EXPECT_EQ(TemplateNames(Dataform->Store.PrintTemplates), (std::vector<std::string>{"A", "a"}));
  boxes.boxes.clear();
  Save("");
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, LanguageText(232));
}

TEST_F(TemplateEditor, FullTableSavesNothing) {
  std::string text;
  for (int n = 0; n < kPrintTemplateCount; ++n)
    text += "[VORLAGE_" + std::to_string(n) + "]\nName=T" + std::to_string(n) + "\nImage=x.bmp\nalignment=1\n";
  tmp.write("xlumo/vorlagen.ini", text);
  Editor->Show();
  Click(5, 5);
  Click(45, 10);
  Save("Einer zu viel");
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, LanguageText(234));
  // The whole file is compared, so a refused save must not even rewrite or reorder the sections.
  EXPECT_EQ(tmp.read("xlumo/vorlagen.ini"), text);
}

TEST_F(TemplateEditor, LoadingKeepsTheNameTheViewportsAndTheKnownLinks) {
  // The links count viewports from 0, the VP_ keys from 1: 0¦1 joins VP_1 and VP_2. The lone
  // section is number 2, to show that gaps in the numbering are accepted.
  tmp.write("xlumo/vorlagen.ini",
            "[VORLAGE_2]\nName=Quer\nImage=VORLAGE_2.bmp\nalignment=2\nClippingX=10\nClippingY=8\n"
            "ScoutLinks=0" + Bar + "1;1" + Bar + "5;\n"
            "VP_1->Left=0\nVP_1->Top=0\nVP_1->Bottom=0.5\nVP_1->Right=0.5\nVP_1->Orientation=7\n"
            "VP_2->Left=0.5\nVP_2->Top=0.5\nVP_2->Bottom=1\nVP_2->Right=1\nVP_2->Orientation=5\n");
  Editor->Show();
  Choose("Quer");
  EXPECT_EQ(Editor->NameEdit->Text(), "Quer");
  EXPECT_TRUE(Editor->LandscapeRadio->Checked());
  EXPECT_EQ(Editor->PageImage->Width(), 492);
  EXPECT_EQ(Editor->GridColumnsEdit->Text(), "10");
  EXPECT_EQ(Editor->Draft.GridRows(), 8);
  ASSERT_EQ(Editor->Draft.Viewports.size(), 2u);
  EXPECT_EQ(Editor->Draft.Viewports[0].Options.Cols, 4);
  // 1¦5 names a viewport the template does not have.
  EXPECT_EQ(Editor->Draft.ScoutLinks, (std::vector<TScoutLink>{{0, 1}}));
  // Saved under the kept name: overwritten after asking, the 4 x 2 grid as code 7.
  PressAndRelease(Editor->SaveButton);
  EXPECT_EQ(boxes.boxes[0].text, LanguageText(233));
  const TIniFile ini(iniPath());
  // Saving numbers the sections anew from 0, so the template read from VORLAGE_2 is now in
  // VORLAGE_0 and its old section is gone.
  EXPECT_FALSE(ini.SectionExists("VORLAGE_2"));
  EXPECT_EQ(ini.ReadString("VORLAGE_0", "VP_1->Orientation", ""), "7");
  EXPECT_EQ(ini.ReadString("VORLAGE_0", "alignment", ""), "2");
  EXPECT_EQ(ini.ReadString("VORLAGE_0", "ClippingX", ""), "10");
}

TEST_F(TemplateEditor, SelectingAViewportShowsItsOptions) {
  Editor->Show();
  Click(5, 5);
  Click(100, 100);
  Click(200, 200);
  Click(300, 300);
  // The options of the selected, second viewport change.
  Editor->ShowTextBox->SetChecked(false);
  Editor->LayoutList->SetItemIndex(5);  // "  3 x 2"
  // Called by hand because setting the list's index from code does not by itself pass the choice
  // on to the selected viewport.
  Editor->OptionsChange(Editor->LayoutList);
  Click(50, 50);
  EXPECT_EQ(Editor->Draft.SelectedIndex(), 0);
  EXPECT_TRUE(Editor->ShowTextBox->Checked());
  EXPECT_EQ(Editor->LayoutList->ItemIndex(), 0);
  Click(250, 250);
  EXPECT_EQ(Editor->Draft.SelectedIndex(), 1);
  EXPECT_FALSE(Editor->ShowTextBox->Checked());
  EXPECT_EQ(Editor->LayoutList->ItemIndex(), 5);
  EXPECT_EQ(Editor->Draft.Viewports[1].Options.Cols, 3);
  // The flag is static and so shared by all forms of this class. It has to be down again once a
  // selection has filled the controls, before the click on the scale box below is made.
  EXPECT_FALSE(TCustomizeViewportForm::Filling);
  PressAndRelease(Editor->ShowScaleBox);
  EXPECT_EQ(Editor->Draft.Viewports[1].Options.ShowScale, 0);
  EXPECT_EQ(Editor->Draft.Viewports[0].Options.ShowScale, 1);
}

TEST_F(TemplateEditor, DeletingATemplateAsksFirst) {
  tmp.write("xlumo/vorlagen.ini", "[VORLAGE_0]\nName=Weg\nImage=VORLAGE_0.bmp\nalignment=1\n"
                                  "[VORLAGE_1]\nName=Bleibt\nImage=VORLAGE_1.bmp\nalignment=1\n");
  Editor->Show();
  // Called with no entry chosen: it must return without asking.
  Editor->DeleteTemplate();
  EXPECT_TRUE(boxes.boxes.empty());  // nothing chosen
  Choose("Weg");
  boxes.answer = IDNO;
  PressAndRelease(Editor->DeleteButton);
  EXPECT_EQ(Editor->TemplateList->Items()->Count(), 2);
  boxes.answer = IDYES;
  PressAndRelease(Editor->DeleteButton);
  // One box per press of the button: the declined question and the accepted one. The deletion
  // itself reports nothing.
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(boxes.boxes[1].text, LanguageText(231));
  EXPECT_EQ(TemplateNames(Dataform->Store.PrintTemplates), std::vector<std::string>{"Bleibt"});
  EXPECT_EQ(Editor->TemplateList->Items()->Count(), 1);
  EXPECT_EQ(Editor->NameEdit->Text(), "Neue Vorlage");
}

// The colour of a point of the form as the user sees it.
QRgb At(const QImage& Shot, int X, int Y) { return Shot.pixel(X, Y) & 0xFFFFFF; }

TEST_F(TemplateEditor, ShowsThePageGridViewportsAndLinks) {
  Editor->Show();
  // With these options off, the viewports show their plain fill at the points sampled below.
  for (TwkCheckBox* box : {Editor->ShowScoutBox, Editor->ShowScaleBox, Editor->ShowTextBox, Editor->ShowOrientationBox})
    box->SetChecked(false);
  Drag(5, 5, 100, 120);    // cells 0..5 x 0..6: (0, 0)-(105, 122)
  // 200 and 240 fall in columns 11 and 13, so the edges are 11 x 17.55 = 193.05 and 14 x 17.55 =
  // 245.7, both cut to whole pixels.
  Click(200, 200);         // two clicks: (193, 193)-(245, 263)
  Click(240, 260);
  Click(50, 50, Qt::RightButton);
  Click(220, 230, Qt::RightButton);
  ASSERT_EQ(Editor->Draft.Viewports.size(), 2u);
  ASSERT_EQ(Editor->Draft.ScoutLinks.size(), 1u);
  Editor->Repaint();
  const QImage shot = Editor->Widget()->grab().toImage();
  // The grab covers the whole form, so the page panel's offset (240, 45) is added to the image's
  // place in the panel. The two checks below pin the sum, on which the later points rest.
  const int ox = 240 + Editor->PageImage->Left(), oy = 30 + 15 + Editor->PageImage->Top();
  EXPECT_EQ(ox, 314);
  EXPECT_EQ(oy, 49);
  EXPECT_EQ(At(shot, 260, 300), 0x808080u);          // the page panel
  // (300, 450) lies clear of the grid, between the column lines at 298 and 315 and the row lines
  // at 439 and 456.
  EXPECT_EQ(At(shot, ox + 300, oy + 450), 0xC0C0C0u);  // the empty page
  // Grid lines at trunc(i x 17.55) and trunc(j x 17.571...).
  for (int i : {10, 19}) EXPECT_EQ(At(shot, ox + static_cast<int>(i * 17.55f), oy + 400), 0x888888u) << i;
  EXPECT_EQ(At(shot, ox + 300, oy + 421), 0x888888u);  // j = 24
  // The second viewport is selected: $FFCF9F as TColor is RGB 9F CF FF.
  EXPECT_EQ(At(shot, ox + 60, oy + 30), 0x4D84C1u);
  EXPECT_EQ(At(shot, ox + 200, oy + 250), 0x9FCFFFu);
  // The right edge 105 is exclusive, so the frame's last pixel column is 104.
  EXPECT_EQ(At(shot, ox + 105 - 1, oy + 30), 0x000000u);  // its black frame
  // The link: red dots at both centres, a red line between them.
  EXPECT_EQ(At(shot, ox + 52, oy + 61), 0xFF0000u);
  EXPECT_EQ(At(shot, ox + 219, oy + 228), 0xFF0000u);
  // Centres (52, 61) and (219, 228) lie as far apart in x as in y: bends 10 pixels in x.
  EXPECT_EQ(At(shot, ox + 60, oy + 61), 0xFF0000u);
  // x = 212 is 7 pixels before the centre at 219, and 60 above is 8 past the one at 52. Both are
  // within the 10 level pixels next to a dot, so y is still the centre's.
  EXPECT_EQ(At(shot, ox + 212, oy + 228), 0xFF0000u);
  // The title strip and the rounded top corners.
  const HRGN region = CreateRectRgn(0, 0, 0, 0);
  // GetWindowRgn copies into a region that must already exist, hence the empty one created first;
  // the copy belongs to the test, which deletes it.
  ASSERT_NE(GetWindowRgn(Editor->Handle(), region), RGN_ERROR);
  EXPECT_FALSE(PtInRegion(region, 1, 1));
  EXPECT_FALSE(PtInRegion(region, 758, 1));
  EXPECT_TRUE(PtInRegion(region, 380, 0));
  // The form is 760 x 570, so (0, 569) is its bottom left pixel: the lower corner stays square,
  // while (1, 1) and its mirror point (758, 1) are cut off.
  EXPECT_TRUE(PtInRegion(region, 0, 569));
  DeleteObject(region);
  EXPECT_EQ(At(shot, 10, 300), 0x1C3737u);  // DialogBackColor
}

}  // namespace

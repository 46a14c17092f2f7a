// The print dialog's series page and template page: layouts, page counts, tabs,
// releasing series, template geometry and scout links, the guards against
// re-entry, and what the page shows as pixels.
#include "PrintTestSupport.h"

#include "TIniFile.h"

#include <ostream>

namespace {

TEST_F(PrintDialogTest, FirstActivationMakesTheSeriesPageViewport) {
  TFORM_MAIN* v = SeriesPage();
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->Parent(), dialog->VP_Back);
  EXPECT_EQ(v->BoundsRect(), TRect(5, 5, 349, 489));
  EXPECT_EQ(v->FSeriesSlot, kEmptySlot);
  EXPECT_EQ(v->FLayout, 15);
  EXPECT_EQ(v->FPrintPage + v->FShowText + v->FShowOrientation + v->FScoutInImage, 4);
  EXPECT_EQ(v->FShowScale + v->FShowButtons + v->FShowPaletteBar, 0);
  EXPECT_EQ(PageCount(), "0");
  // The built-in PDF printer is there without a print server, and chosen.
  EXPECT_EQ(dialog->PrinterList->ItemIndex(), 0);
  EXPECT_NE(PrinterDC, nullptr);
  // A second activation changes nothing.
  dialog->FormActivate(dialog);
  EXPECT_EQ(SeriesPage(), v);
}

// Every item's text "c x r" and the grid its code gives agree; "2 x 3" is code 11.
TEST_F(PrintDialogTest, LayoutItemsGiveTheirGrids) {
  ASSERT_EQ(dialog->wkComboBox1->Items()->Count(), 12);
  for (int i = 0; i < 12; ++i) {
    const std::string text = dialog->wkComboBox1->Items()->Strings(i);
    dialog->wkComboBox1->SetItemIndex(i);
    dialog->wkComboBox1Change(nullptr);
    const std::string tail = text.substr(text.size() - 5);
    EXPECT_EQ(std::to_string(SeriesPage()->GridColumns()) + " x " + std::to_string(SeriesPage()->GridRows()), tail);
  }
  ChooseLayout("2 x 3");
  EXPECT_EQ(SeriesPage()->FLayout, 11);
}

TEST_F(PrintDialogTest, PageCountFollowsSeriesScoutsAndLayout) {
  LoadSeries(0, ConstantCts(9));
  LoadSeries(1, Scouts());
  SeriesPage()->FSeriesSlot = 0;
  ChooseLayout("2 x 2");
  EXPECT_EQ(PageCount(), "3");
  dialog->cbScoutPrint->SetChecked(true);  // 11 images in cells of 4
  EXPECT_EQ(PageCount(), "3");
  EXPECT_EQ(TIniFile(GetUserFolder() + "/qorbo.ini").ReadString("ViewerSettings", "InsertScoutsOnPrint", ""), "1");
  ChooseLayout("1 x 1");
  EXPECT_EQ(PageCount(), "11");
  dialog->cbScoutPrint->SetChecked(false);
  EXPECT_EQ(PageCount(), "9");
  EXPECT_EQ(TIniFile(GetUserFolder() + "/qorbo.ini").ReadString("ViewerSettings", "InsertScoutsOnPrint", ""), "0");
  SeriesPage()->FSeriesSlot = kEmptySlot;
  dialog->UpdatePageCount();
  EXPECT_EQ(PageCount(), "0");
}

// Scouts of a series in slot 198 would lie in 199, the empty marker: never counted.
TEST_F(PrintDialogTest, ScoutsOfSlot198AreNotCounted) {
  LoadSeries(198, ConstantCts(3));
  LoadSeries(199, Scouts());
  SeriesPage()->FSeriesSlot = 198;
  ChooseLayout("1 x 1");
  dialog->cbScoutPrint->SetChecked(true);
  EXPECT_EQ(PageCount(), "3");
}

TEST_F(PrintDialogTest, TheSettingIsReadAtTheFirstActivation) {
  delete dialog;
  TIniFile(GetUserFolder() + "/qorbo.ini").WriteString("ViewerSettings", "InsertScoutsOnPrint", "1");
  dialog = new TPrintForm(nullptr);
  ControlTable[17] = dialog;
  EXPECT_FALSE(dialog->cbScoutPrint->Checked());
  Activate();
  EXPECT_TRUE(dialog->cbScoutPrint->Checked());
}

TEST_F(PrintDialogTest, OrientationKeepsLayoutAndSeries) {
  LoadSeries(0, ConstantCts(9));
  SeriesPage()->FSeriesSlot = 0;
  ChooseLayout("3 x 2");
  const std::string pages = PageCount();
  dialog->wkRadioButton1->SetChecked(true);
  EXPECT_EQ(dialog->VP_Back->BoundsRect(), TRect(4, 71, 496, 423));
  EXPECT_EQ(SeriesPage()->BoundsRect(), TRect(5, 5, 489, 349));
  EXPECT_EQ(SeriesPage()->FLayout, 6);
  EXPECT_EQ(SeriesPage()->FSeriesSlot, 0);
  EXPECT_TRUE(SeriesPage()->Visible());
  EXPECT_EQ(PageCount(), pages);
  dialog->wkRadioButton2->SetChecked(true);
  EXPECT_EQ(dialog->VP_Back->BoundsRect(), TRect(71, 4, 423, 496));
  EXPECT_EQ(SeriesPage()->BoundsRect(), TRect(5, 5, 349, 489));
  EXPECT_EQ(SeriesPage()->FLayout, 6);
}

TEST_F(PrintDialogTest, ClearingTheSeriesPageReleasesOnlyWhatNoOtherViewportShows) {
  LoadSeries(0, ConstantCts(2));
  LoadSeries(1, Scouts());
  LoadSeries(2, ConstantCts(2));
  // Empty page: nothing is released.
  dialog->wColorBtn5Click(nullptr);
  EXPECT_TRUE(Used(0) && Used(1) && Used(2));

  // A monitor viewport shows the same slot (a copying drop): it stays.
  TFORM_MAIN* monitor = MakeViewport(200, 200, 1, 0);
  ViewportTable[0] = monitor;
  MonitorCount = 1;
  SeriesPage()->FSeriesSlot = 0;
  dialog->wColorBtn5Click(nullptr);
  EXPECT_EQ(SeriesPage()->FSeriesSlot, kEmptySlot);
  EXPECT_TRUE(Used(0) && Used(1));

  // Alone on it: the series and its scouts leave the store, the other series stays.
  monitor->FSeriesSlot = kEmptySlot;
  SeriesPage()->FSeriesSlot = 0;
  dialog->wColorBtn5Click(nullptr);
  EXPECT_FALSE(Used(0));
  EXPECT_FALSE(Used(1));
  EXPECT_TRUE(Used(2));
}

TEST_F(PrintDialogTest, TabChangesDestroyTemplateViewportsAndKeepTheSeriesPage) {
  LoadSeries(0, ConstantCts(4));
  LoadSeries(2, ConstantCts(3));
  SeriesPage()->FSeriesSlot = 0;
  ChooseTab(1);
  EXPECT_FALSE(SeriesPage()->Visible());
  EXPECT_TRUE(Used(0));
  EXPECT_EQ(PageCount(), "0");
  ChooseSymmetric("Vorlage  2 x 2");
  std::vector<TFORM_MAIN*> page = dialog->TemplateViewports();
  ASSERT_EQ(page.size(), 4u);
  page[1]->FSeriesSlot = 2;
  dialog->UpdatePageCount();
  EXPECT_EQ(PageCount(), "1");

  ChooseTab(0);
  EXPECT_TRUE(dialog->TemplateViewports().empty());
  EXPECT_FALSE(Used(2));
  EXPECT_TRUE(Used(0));
  EXPECT_TRUE(SeriesPage()->Visible());
  EXPECT_EQ(SeriesPage()->BoundsRect(), TRect(5, 5, 349, 489));
  EXPECT_EQ(PageCount(), "1");
}

TEST_F(PrintDialogTest, TabChangeWhileBuildingIsTurnedBack) {
  ChooseTab(1);
  dialog->FBuildingPage = true;
  ChooseTab(0);
  EXPECT_EQ(dialog->ElPageControl1->ActivePageIndex(), 1);
  EXPECT_FALSE(SeriesPage()->Visible());
  dialog->FBuildingPage = false;
}

TEST_F(PrintDialogTest, SymmetricTemplateGeometry) {
  ChooseTab(1);
  ChooseSymmetric("Vorlage  2 x 3");
  const std::vector<TFORM_MAIN*> page = dialog->TemplateViewports();
  ASSERT_EQ(page.size(), 6u);
  const int lefts[] = {2, 176}, tops[] = {2, 164, 326};
  for (size_t k = 0; k < page.size(); ++k) {
    TFORM_MAIN* v = page[k];
    EXPECT_EQ(v->BoundsRect(), TRect(lefts[k % 2], tops[k / 2], lefts[k % 2] + 174, tops[k / 2] + 162)) << k;
    EXPECT_EQ(v->FLayout, 1);
    EXPECT_EQ(v->FSeriesSlot, kEmptySlot);
    EXPECT_EQ(v->FOnTemplatePage + v->FPrintPage + v->FShowScale + v->FShowText, 4);
    EXPECT_EQ(v->FShowButtons + v->FShowPaletteBar, 0);
    EXPECT_EQ(v->FScoutLinks[0], -1);
  }
  EXPECT_EQ(dialog->wkComboBox2->ItemIndex(), -1);
  // The series page viewport stays first on the page: the renderer numbers the
  // template viewports after it.
  EXPECT_EQ(dialog->VP_Back->Controls(0), SeriesPage());
}

constexpr const char* kOwnTemplates = R"(
[VORLAGE_0]
Name=Zwei
Image=VORLAGE_0.bmp
Alignment=2
ScoutLinks=0¦1;1¦2;
VP_1->Left=0.5
VP_1->Top=0
VP_1->Bottom=0.5
VP_1->Right=1
VP_1->ShowScale=1
VP_1->ShowPalette=1
VP_1->Orientation=5
VP_2->Left=0.2
VP_2->Top=0
VP_2->Bottom=1
VP_2->Right=0.2
VP_2->Orientation=1
VP_3->Left=0
VP_3->Top=0.5
VP_3->Bottom=1
VP_3->Right=0.5
VP_3->ShowScout=1
VP_3->Orientation=1
[VORLAGE_1]
Name=Hoch
Image=VORLAGE_1.bmp
Alignment=1
ScoutLinks=0¦1
VP_1->Left=0
VP_1->Top=0
VP_1->Bottom=1
VP_1->Right=1
VP_1->Orientation=1
)";

TEST_F(PrintDialogTest, OwnTemplateGeometryFlagsAndScoutLinks) {
  WriteTemplates(kOwnTemplates);
  ChooseTab(1);
  // The tab change loaded the templates and chose the first.
  ASSERT_EQ(dialog->wkComboBox2->Items()->Count(), 2);
  EXPECT_EQ(dialog->wkComboBox2->ItemIndex(), 0);
  EXPECT_EQ(dialog->VP_Back->BoundsRect(), TRect(4, 71, 496, 423));
  const std::vector<TFORM_MAIN*> page = dialog->TemplateViewports();
  // Area 2 is no wider than a pixel: no viewport, yet area 3 keeps its number 2.
  ASSERT_EQ(page.size(), 2u);
  EXPECT_EQ(page[0]->BoundsRect(), TRect(247, 2, 247 + 245, 2 + 175));
  EXPECT_EQ(page[0]->FLayout, 5);
  EXPECT_EQ(page[0]->FShowScale + page[0]->FShowPaletteBar, 2);
  EXPECT_EQ(page[0]->FScoutInImage + page[0]->FShowText + page[0]->FShowButtons, 0);
  EXPECT_EQ(page[0]->FScoutLinks[0], 1);
  EXPECT_EQ(page[0]->FScoutLinks[1], -1);
  EXPECT_EQ(page[1]->BoundsRect(), TRect(2, 177, 2 + 245, 177 + 175));
  EXPECT_EQ(page[1]->FScoutInImage, 1);
  EXPECT_EQ(page[1]->FScoutLinks[0], 1);
  EXPECT_EQ(page[1]->FScoutLinks[1], -1);
  EXPECT_EQ(page[1]->FOnTemplatePage, 1);

  // The list without the last ";": the second viewport has no partner.
  dialog->wkComboBox2->SetItemIndex(1);
  dialog->wkComboBox2Change(dialog->wkComboBox2);
  ASSERT_EQ(dialog->TemplateViewports().size(), 1u);
  EXPECT_EQ(dialog->VP_Back->BoundsRect(), TRect(71, 4, 423, 496));
  EXPECT_EQ(dialog->TemplateViewports()[0]->FScoutLinks[0], -1);
}

struct LinkCase {
  const char* name;
  const char* text;
  int viewport;
  std::vector<int32_t> partners;
};
void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

class ScoutLinks : public testing::TestWithParam<LinkCase> {};

TEST_P(ScoutLinks, ListThePartners) {
  const LinkCase& c = GetParam();
  std::array<int32_t, 128> list;
  list.fill(-1);
  TPrintForm::ReadScoutLinks(list, c.text, c.viewport);
  std::vector<int32_t> got;
  for (int32_t p : list)
    if (p != -1) got.push_back(p);
  EXPECT_EQ(got, c.partners);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScoutLinks,
    testing::Values(LinkCase{"first", "0¦1;1¦2;", 0, {1}}, LinkCase{"middle", "0¦1;1¦2;", 1, {0, 2}},
                    LinkCase{"last", "0¦1;1¦2;", 2, {1}}, LinkCase{"no_closing_semicolon", "0¦1;1¦2", 2, {}},
                    LinkCase{"twice_named", "0¦1;1¦0;", 0, {1, 1}}, LinkCase{"blanks_and_sign", " 3¦ +1;", 1, {3}},
                    LinkCase{"last_mark_decides", "5¦7¦1;", 1, {5}}, LinkCase{"no_mark", "1;", 1, {}}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(ScoutLinkList, KeepsTheFirst128Partners) {
  std::string text;
  for (int k = 1; k <= 130; ++k) text += "0¦" + std::to_string(k) + ";";
  std::array<int32_t, 128> list;
  list.fill(-1);
  TPrintForm::ReadScoutLinks(list, text, 0);
  EXPECT_EQ(list[0], 1);
  EXPECT_EQ(list[127], 128);
}

TEST_F(PrintDialogTest, ChoicesOfTheTwoListsReplaceEachOther) {
  WriteTemplates(kOwnTemplates);
  LoadSeries(0, ConstantCts(2));
  LoadSeries(1, Scouts());
  ChooseTab(1);
  // A symmetric page replaces the own template and clears its choice.
  ChooseSymmetric("Vorlage  1 x 2");
  EXPECT_EQ(dialog->wkComboBox2->ItemIndex(), -1);
  ASSERT_EQ(dialog->TemplateViewports().size(), 2u);
  dialog->TemplateViewports()[1]->FSeriesSlot = 0;
  // "Landscape" rebuilds the symmetric page in its new shape; the series goes.
  dialog->rbVorLan->SetChecked(true);
  ASSERT_EQ(dialog->TemplateViewports().size(), 2u);
  EXPECT_EQ(dialog->VP_Back->BoundsRect(), TRect(4, 71, 496, 423));
  EXPECT_EQ(dialog->TemplateViewports()[0]->BoundsRect(), TRect(2, 2, 490, 176));
  EXPECT_FALSE(Used(0));
  EXPECT_FALSE(Used(1));

  // An own template releases the symmetric page's series and clears that choice.
  LoadSeries(2, ConstantCts(2));
  dialog->TemplateViewports()[0]->FSeriesSlot = 2;
  dialog->wkComboBox2->SetItemIndex(1);
  dialog->wkComboBox2Change(dialog->wkComboBox2);
  EXPECT_EQ(dialog->wkComboBox3->ItemIndex(), -1);
  EXPECT_FALSE(Used(2));
  ASSERT_EQ(dialog->TemplateViewports().size(), 1u);

  // "Porträt" while an own template is chosen does nothing.
  TFORM_MAIN* kept = dialog->TemplateViewports()[0];
  dialog->rbVorPor->SetChecked(true);
  EXPECT_EQ(dialog->TemplateViewports(), std::vector<TFORM_MAIN*>{kept});
  EXPECT_EQ(dialog->VP_Back->BoundsRect(), TRect(71, 4, 423, 496));
}

TEST_F(PrintDialogTest, ChoicesWhileBuildingOrPrintingAreTakenBack) {
  ChooseTab(1);
  ChooseSymmetric("Vorlage  2 x 2");
  const std::vector<TFORM_MAIN*> page = dialog->TemplateViewports();
  dialog->FBuildingPage = true;
  ChooseSymmetric("Vorlage  3 x 3");
  EXPECT_EQ(dialog->wkComboBox3->ItemIndex(), -1);
  EXPECT_EQ(dialog->TemplateViewports(), page);
  dialog->FBuildingPage = false;

  // While a job runs: no tab, template or series-page handler acts.
  LoadSeries(0, ConstantCts(2));
  page[0]->FSeriesSlot = 0;
  dialog->FJobRunning = true;
  ChooseSymmetric("Vorlage  3 x 3");
  dialog->wColorBtn3Click(nullptr);
  ChooseTab(0);
  EXPECT_EQ(dialog->ElPageControl1->ActivePageIndex(), 1);
  EXPECT_EQ(dialog->TemplateViewports(), page);
  EXPECT_TRUE(Used(0));
  dialog->FJobRunning = false;

  // "Seite löschen" empties the viewports and keeps them.
  dialog->wColorBtn3Click(nullptr);
  EXPECT_EQ(dialog->TemplateViewports(), page);
  EXPECT_EQ(page[0]->FSeriesSlot, kEmptySlot);
  EXPECT_FALSE(Used(0));
}

// Two template viewports on one slot: the slot goes with the last of them.
TEST_F(PrintDialogTest, ASharedSlotIsReleasedWithItsLastViewport) {
  LoadSeries(0, ConstantCts(2));
  ChooseTab(1);
  ChooseSymmetric("Vorlage  2 x 1");
  std::vector<TFORM_MAIN*> page = dialog->TemplateViewports();
  page[0]->FSeriesSlot = page[1]->FSeriesSlot = 0;
  TFORM_MAIN* monitor = MakeViewport(100, 100, 1, 0);
  ViewportTable[0] = monitor;
  MonitorCount = 1;
  dialog->ClearPrintViewports();
  EXPECT_TRUE(dialog->TemplateViewports().empty());
  EXPECT_TRUE(Used(0));  // the monitor still shows it

  ChooseSymmetric("Vorlage  2 x 1");
  page = dialog->TemplateViewports();
  page[0]->FSeriesSlot = page[1]->FSeriesSlot = 0;
  monitor->FSeriesSlot = kEmptySlot;
  dialog->wColorBtn3Click(nullptr);
  EXPECT_FALSE(Used(0));
  EXPECT_EQ(page[0]->FSeriesSlot, kEmptySlot);
  EXPECT_EQ(page[1]->FSeriesSlot, kEmptySlot);
}

TEST_F(PrintDialogTest, TheCoreReachesThePageThroughItsInterface) {
  ChooseTab(1);
  ChooseSymmetric("Vorlage  1 x 2");
  std::vector<IViewport*> expected{SeriesPage()};
  for (TFORM_MAIN* v : dialog->TemplateViewports()) expected.push_back(v);
  EXPECT_EQ(form->PrintPageViewports(), expected);
  const std::vector<ILoadViewport*> all = form->Viewports();
  EXPECT_EQ(all.size(), 3u);
  // The template list is refilled by the core's reader.
  WriteTemplates(kOwnTemplates);
  form->LoadPrintTemplates();
  ASSERT_EQ(dialog->wkComboBox2->Items()->Count(), 2);
  EXPECT_EQ(dialog->wkComboBox2->Items()->Strings(1), "Hoch");
  // Ctrl+D puts the series page back to "4 x 5".
  ChooseTab(0);
  ChooseLayout("1 x 1");
  dialog->ResetSeriesPage();
  EXPECT_EQ(SeriesPage()->FLayout, 15);
  EXPECT_EQ(dialog->wkComboBox1->ItemIndex(), 10);
}

// The dialog as a person sees it: the black sheet at (87, 52) in its grey frame, nine greys in the
// first nine cells of the 4 x 5 grid, black cells after them; again in landscape.
TEST_F(PrintDialogTest, TheSeriesPageShowsTheImagesInTheirCells) {
  LoadSeries(0, ConstantCts(9));
  SeriesPage()->FSeriesSlot = 0;
  dialog->UpdatePageCount();
  SeriesPage()->RedrawViewport();
  for (bool landscape : {false, true}) {
    if (landscape) dialog->wkRadioButton1->SetChecked(true);
    Application->ProcessMessages();
    const QImage shot = dialog->Widget()->grab().toImage();
    ASSERT_EQ(shot.size(), QSize(742, 562));
    // The sheet's top left corner: (16 + 71, 48 + 4) in portrait, (16 + 4, 48 + 71) in landscape.
    const QPoint corner = landscape ? QPoint(20, 119) : QPoint(87, 52);
    EXPECT_EQ(shot.pixel(corner) & 0xFFFFFF, 0u) << landscape;
    EXPECT_EQ(shot.pixel(corner - QPoint(1, 1)) & 0xFFFFFF, 0x808080u) << landscape;
    // Page (16 + VP_Back, 48 + VP_Back), viewport inset (5, 5); cells of 4 x 5.
    const TRect back = dialog->VP_Back->BoundsRect();
    const int x0 = 16 + back.Left() + 5, y0 = 48 + back.Top() + 5;
    const int cw = SeriesPage()->Width() / 4, ch = SeriesPage()->Height() / 5;
    for (int n = 1; n <= 10; ++n) {
      const int col = (n - 1) % 4, row = (n - 1) / 4;
      const int grey = CentreGrey(shot, x0 + col * cw, y0 + row * ch, cw, ch);
      if (n <= 9) EXPECT_NEAR(grey, ExpectedGrey(n), 4) << "image " << n << (landscape ? " landscape" : "");
      else EXPECT_EQ(grey, 0) << "empty cell";
    }
  }
}

}  // namespace

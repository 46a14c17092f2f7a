// Drag messages posted to the main window with packed positions: the drop mark, the
// drop of a series and of an image, the copy into a print-template viewport and the
// drag picture of a series.
#include "BrowserKey.h"
#include "DataformTestSupport.h"
#include "DicomFiles.h"
#include "FormTables.h"
#include "IPrintPage.h"
#include "MonitorList.h"
#include "TBitmap.h"
#include "TCanvas.h"
#include "TImage.h"
#include "TPanel.h"
#include "TPicture.h"
#include "TestPrintPage.h"
#include "WinApi.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using dicomfiles::Image;

// The main window handles its drag messages for real; openings are recorded.
class DropDataform : public RecordingDataform {
public:
  using RecordingDataform::RecordingDataform;
  void HandleDragMessage(int X, int Y, int Code) override { TNEWDATAFORM::HandleDragMessage(X, Y, Code); }
  void OpenBrowserItem(TElTreeItem* Item, TForm* Viewport) override {
    opened.push_back({Item, Viewport, SeriesBusy});
  }
  struct Opened {
    TElTreeItem* item;
    TForm* viewport;
    bool busy;
  };
  std::vector<Opened> opened;
};

// A viewport placed on the desktop whose first image panel lies 5 pixels in.
struct PlacedViewport : TestViewport {
  PlacedViewport() : panel(new TPanel(this)) {
    panel->SetParent(this);
    panel->SetBounds(5, 5, 100, 100);
    firstPanel = panel;
  }
  void Place(int left, int top) {
    SetBounds(left, top, 960, 540);
    SetVisible(true);
  }
  TPanel* panel;
};

LPARAM Packed(int x, int y) {
  return static_cast<LPARAM>((static_cast<uint32_t>(x) & 0xFFFF) | ((static_cast<uint32_t>(y) & 0xFFFF) << 16));
}

class Drops : public testing::Test {
protected:
  void SetUp() override {
    ResetCore();
    form = std::make_unique<DropDataform>(nullptr);
    form->HandleNeeded();
    NEWDATAFORM = form.get();
    ASSERT_TRUE(AttachRenderLibrary(*form));
    // Monitor 1 at the desktop's origin, monitor 2 to its left.
    MonitorCount = 2;
    v[0].Place(0, 0);
    v[1].Place(960, 0);
    v[2].Place(-1920, 0);
    v[3].Place(-960, 0);
    const size_t entries[] = {0, 1, 4, 5};
    for (size_t k = 0; k < 4; ++k) ViewportTable[entries[k]] = &v[k];
  }
  void TearDown() override {
    Application->ProcessMessages();
    form->Store.FreeAllSeries();
    ViewportTable = {};
    ControlTable = {};
    MonitorCount = 0;
    SeriesBusy = false;
    NEWDATAFORM = nullptr;
    form.reset();
  }

  void Post(UINT message, int x, int y) {
    PostMessage(form->Handle(), message, 0, Packed(x, y));
    Application->ProcessMessages();
  }
  // The marked viewports among the four of the monitors.
  std::vector<int> Marked() const {
    std::vector<int> marked;
    for (int k = 0; k < 4; ++k)
      if (v[k].marked) marked.push_back(k);
    return marked;
  }
  void Load(int32_t slot, int count, const std::string& tag = "") {
    std::vector<TLoadRow> rows;
    for (int i = 0; i < count; ++i) {
      Image image;
      image.rows = image.columns = 8;
      image.centre = "103";
      image.width = "100";
      image.sopUid = "1.2.3." + std::to_string(slot) + tag + "." + std::to_string(i + 1);
      const std::string path = folder / ("im" + std::to_string(files++) + ".dcm");
      ASSERT_TRUE(dicomfiles::write(image, path));
      rows.push_back({path, false});
    }
    form->Loader.LoadSeries(nullptr, slot, 0, rows);
    ASSERT_EQ(form->Store.SeriesRecords(slot)->ImageCount, count);
  }
  std::string Uid(int32_t slot, int32_t image) { return form->Store.ImageRecords(slot, image)->SopInstanceUid; }
  // The drag-out of a viewport: the origin and the picture window with the image number.
  TForm* DragOut(TestViewport& origin, int image) {
    auto* window = new TForm(nullptr);
    window->Tag = image;
    window->SetVisible(true);
    form->DragOriginViewport = &origin;
    form->DragImageWindow = window;
    return window;
  }

  CoreReset reset;
  dicomfiles::TempFolder folder;
  int files = 0;
  std::unique_ptr<DropDataform> form;
  PlacedViewport v[4];
};

struct MarkCase {
  const char* name;
  UINT message;
  int x, y;     // the drag window's top-left corner
  int marked;   // the viewport that gets the mark, -1 none
};
void PrintTo(const MarkCase& c, std::ostream* os) { *os << c.name; }

class DropMark : public Drops, public testing::WithParamInterface<MarkCase> {};

TEST_P(DropMark, FollowsTheCentreOfTheDragWindow) {
  const MarkCase& c = GetParam();
  v[0].marked = true;  // a mark from an earlier move
  Post(c.message, c.x, c.y);
  EXPECT_EQ(Marked(), c.marked < 0 ? std::vector<int>{} : std::vector<int>{c.marked});
  EXPECT_EQ(v[0].frameDraws, c.marked == 0 ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DropMark,
    testing::Values(MarkCase{"series_on_the_left_monitor", WM_DATAFORM_SERIESDRAG, -1920 + 100, 100, 2},
                    MarkCase{"series_point_is_the_centre", WM_DATAFORM_SERIESDRAG, -103 + 6, 300, 0},
                    MarkCase{"image_on_the_second_viewport", WM_DATAFORM_IMAGEDRAG, 925, 225, 1},
                    MarkCase{"image_negative_both_halves", WM_DATAFORM_IMAGEDRAG, -1000, -69, 3},
                    MarkCase{"on_the_panel_edge_is_outside", WM_DATAFORM_IMAGEDRAG, 5 - 75, 300, -1},
                    MarkCase{"between_two_viewports", WM_DATAFORM_IMAGEDRAG, 965 - 75, 300, -1},
                    MarkCase{"above_the_panels", WM_DATAFORM_IMAGEDRAG, 300, -75 + 5, -1}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(Drops, CompareViewportsAreMarkedOnlyWhileTheCompareToolIsShown) {
  TForm compareTool(nullptr);
  PlacedViewport compare[2];
  compare[0].Place(0, 0);  // over the first monitor viewport
  compare[1].Place(2000, 0);
  ControlTable[16] = &compareTool;
  ControlTable[21] = &compare[0];
  ControlTable[22] = &compare[1];

  Post(WM_DATAFORM_IMAGEDRAG, 200, 200);
  EXPECT_FALSE(compare[0].marked);
  EXPECT_EQ(Marked(), std::vector<int>{0});

  compareTool.SetVisible(true);
  Post(WM_DATAFORM_IMAGEDRAG, 200, 200);
  EXPECT_TRUE(compare[0].marked);
  EXPECT_TRUE(Marked().empty());
  Post(WM_DATAFORM_IMAGEDRAG, 2100, 200);
  EXPECT_FALSE(compare[0].marked);
  EXPECT_TRUE(compare[1].marked);
}

TEST_F(Drops, DroppedSeriesOpensInTheMarkedViewport) {
  TElTree tree(nullptr);
  TElTreeItem* item = tree.Items()->AddItem(nullptr);
  TestPrintPage print;
  print.SetVisible(true);
  ControlTable[17] = &print;
  form->DragItem = item;
  Post(WM_DATAFORM_SERIESDRAG, 960 + 200, 200);
  Post(WM_DATAFORM_SERIESDROP, 0, 0);
  ASSERT_EQ(form->opened.size(), 1u);
  EXPECT_EQ(form->opened[0].item, item);
  EXPECT_EQ(form->opened[0].viewport, &v[1]);
  EXPECT_TRUE(form->opened[0].busy);
  EXPECT_FALSE(SeriesBusy);
  EXPECT_EQ(form->DragItem, nullptr);
  EXPECT_TRUE(Marked().empty());
  EXPECT_EQ(print.pageCounts, 1);
}

TEST_F(Drops, SeriesDropWhileASeriesOpensOpensNothing) {
  TElTree tree(nullptr);
  form->DragItem = tree.Items()->AddItem(nullptr);
  Post(WM_DATAFORM_SERIESDRAG, 200, 200);
  SeriesBusy = true;
  Post(WM_DATAFORM_SERIESDROP, 0, 0);
  EXPECT_TRUE(form->opened.empty());
  EXPECT_TRUE(SeriesBusy);
  EXPECT_TRUE(Marked().empty());
}

TEST_F(Drops, ImageDropExchangesTheSeriesAndCrossesTheScrollPositions) {
  Load(0, 6, "a");
  Load(2, 3, "b");
  v[0].slot = 0;
  v[0].position = 2;
  v[1].slot = 2;
  v[1].position = 1;
  v[0].scrollMax = v[1].scrollMax = 5;
  form->Store.ImageRecords(0, 2)->Active = 1;
  DragOut(v[0], 5);
  Post(WM_DATAFORM_IMAGEDRAG, 960 + 100, 100);
  ASSERT_EQ(Marked(), std::vector<int>{1});
  Post(WM_DATAFORM_IMAGEDROP, 0, 0);

  EXPECT_EQ(v[1].slot, 0);
  EXPECT_EQ(v[0].slot, 2);
  EXPECT_EQ(v[1].position, 2);
  EXPECT_EQ(v[0].position, 1);
  EXPECT_TRUE(v[0].forceScout && v[1].forceScout);
  EXPECT_TRUE(v[1].active);
  EXPECT_FALSE(v[0].active);
  for (int32_t image = 1; image <= 6; ++image)
    EXPECT_EQ(form->Store.ImageRecords(0, image)->Active, image == 5 ? 1 : 0) << image;
  EXPECT_GE(v[0].redraws, 1);
  EXPECT_GE(v[1].redraws, 1);
  EXPECT_TRUE(Marked().empty());
  EXPECT_EQ(form->DragOriginViewport, nullptr);
  EXPECT_EQ(form->DragImageWindow, nullptr);
  EXPECT_FALSE(SeriesBusy);
}

TEST_F(Drops, DraggedImageMissingInTheTargetSeriesActivatesImageOne) {
  Load(0, 2);
  Load(2, 3);
  v[0].slot = 0;
  v[1].slot = 2;
  DragOut(v[1], 7);  // v[0] then shows slot 2, which has no image 7
  Post(WM_DATAFORM_IMAGEDRAG, 100, 100);
  Post(WM_DATAFORM_IMAGEDROP, 0, 0);
  EXPECT_EQ(v[0].slot, 2);
  EXPECT_EQ(form->Store.ImageRecords(2, 1)->Active, 1);
}

struct BusyCase {
  const char* name;
  bool origin;
  bool busy;       // a series opening runs
  bool busyAfter;
};
void PrintTo(const BusyCase& c, std::ostream* os) { *os << c.name; }

class ImageDropEnds : public Drops, public testing::WithParamInterface<BusyCase> {};

// Fault: the drop left the hidden window alive and the pointers set when a series
// was opening, and cleared the busy flag of an opening it did not start.
TEST_P(ImageDropEnds, HidesAndFreesTheWindowAndKeepsAnotherOpeningsFlag) {
  const BusyCase& c = GetParam();
  Load(0, 2);
  Load(2, 2);
  v[0].slot = 0;
  v[1].slot = 2;
  DragOut(v[0], 1);
  if (!c.origin) form->DragOriginViewport = nullptr;
  Post(WM_DATAFORM_IMAGEDRAG, 960 + 100, 100);
  SeriesBusy = c.busy;
  TForm* window = form->DragImageWindow;
  EXPECT_TRUE(window->Visible());
  Post(WM_DATAFORM_IMAGEDROP, 0, 0);
  EXPECT_EQ(v[1].slot, 2);
  EXPECT_EQ(v[0].slot, 0);
  EXPECT_TRUE(Marked().empty());
  EXPECT_EQ(form->DragImageWindow, nullptr);
  EXPECT_EQ(form->DragOriginViewport, nullptr);
  EXPECT_EQ(SeriesBusy, c.busyAfter);
}

INSTANTIATE_TEST_SUITE_P(Table, ImageDropEnds,
                         testing::Values(BusyCase{"while_a_series_opens", true, true, true},
                                         BusyCase{"without_origin", false, false, false},
                                         BusyCase{"without_origin_while_a_series_opens", false, true, true}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(Drops, ImageOnATemplateViewportCopiesAGridOfImagesAndTheChosenScout) {
  Load(0, 6, "a");
  Load(1, 3, "s");  // the scouts of slot 0
  form->Store.SeriesRecords(0)->ScoutImage = 2;
  form->Store.ImageRecords(0, 3)->Inverted = 1;
  form->Store.ImageRecords(0, 1)->ScoutImages = {"x"};
  v[0].slot = 0;
  TestPrintPage print;
  PlacedViewport page;
  page.SetParent(print.page);
  page.Place(0, 600);
  page.fromTemplate = true;
  page.rows = page.columns = 2;
  print.SetVisible(true);
  ControlTable[17] = &print;

  DragOut(v[0], 2);
  Post(WM_DATAFORM_IMAGEDRAG, 100, 700);
  ASSERT_TRUE(page.marked);
  Post(WM_DATAFORM_IMAGEDROP, 0, 0);

  ASSERT_EQ(page.slot, 2);  // the first free series slot
  TImageStore& store = form->Store;
  EXPECT_EQ(v[0].slot, 0);
  ASSERT_EQ(store.SeriesRecords(2)->ImageCount, 4);
  for (int32_t i = 1; i <= 4; ++i) EXPECT_EQ(Uid(2, i), Uid(0, i + 1)) << i;
  EXPECT_EQ(store.ImageRecords(2, 2)->Inverted, 1);
  EXPECT_EQ(store.SeriesRecords(2)->ScoutImage, 1);
  EXPECT_TRUE(store.ImageRecords(2, 1)->ScoutImages.empty());
  ASSERT_EQ(store.SeriesRecords(3)->ImageCount, 1);
  EXPECT_EQ(Uid(3, 1), Uid(1, 2));
  EXPECT_EQ(page.drawn.size(), 4u);
  EXPECT_EQ(store.ImageRecords(2, 1)->Active, 1);
  EXPECT_TRUE(page.active);
  EXPECT_FALSE(page.marked);
  EXPECT_EQ(print.pageCounts, 1);
  // The source series is whole.
  EXPECT_EQ(store.SeriesRecords(0)->ImageCount, 6);
  EXPECT_EQ(store.SeriesRecords(1)->ImageCount, 3);
}

struct PageExchangeCase {
  const char* name;
  int from, to;      // 0: the monitor's viewport, 1 and 2: viewports of the print page
  int fromPosition, toPosition;  // scroll positions once exchanged
  int reference;     // the scout reference's slot once exchanged; the dragged series' before
};
void PrintTo(const PageExchangeCase& c, std::ostream* os) { *os << c.name; }

class PageExchanges : public Drops, public testing::WithParamInterface<PageExchangeCase> {};

// Fault: the page took the scroll position of the viewport the image came from, so a
// 4 x 5 page showed images 9 to 28 of a series dragged at image 3 while images 1 to 20
// were printed. The page is printed from image 1, and its viewports show it from there.
TEST_P(PageExchanges, ExchangeShowsThePageFromImageOne) {
  const PageExchangeCase& c = GetParam();
  Load(0, 6, "a");
  Load(2, 6, "b");
  Load(4, 6, "c");
  TestPrintPage print;
  PlacedViewport page[2];
  page[0].Place(0, 600);
  page[1].Place(0, 1200);
  page[1].fromTemplate = true;
  TestViewport* viewports[] = {&v[0], &page[0], &page[1]};
  for (int k = 0; k < 3; ++k) {
    if (k > 0) page[k - 1].SetParent(print.page);
    viewports[k]->slot = 2 * k;
    viewports[k]->position = k + 1;
    viewports[k]->scrollMax = 5;
  }
  page[0].rows = 5;
  page[0].columns = 4;
  print.SetVisible(true);
  ControlTable[17] = &print;

  const int tops[] = {0, 600, 1200};
  form->Store.ScoutRefSlot = 2 * c.from;
  form->Store.ScoutRefImage = 3;
  DragOut(*viewports[c.from], 3);
  Post(WM_DATAFORM_IMAGEDRAG, 100, tops[c.to] + 100);
  Post(WM_DATAFORM_IMAGEDROP, 0, 0);
  EXPECT_EQ(viewports[c.to]->slot, 2 * c.from);
  EXPECT_EQ(viewports[c.from]->slot, 2 * c.to);
  EXPECT_EQ(viewports[c.to]->position, c.toPosition);
  EXPECT_EQ(viewports[c.from]->position, c.fromPosition);
  EXPECT_EQ(form->Store.ImageRecords(2 * c.from, 3)->Active, 1);
  EXPECT_EQ(print.pageCounts, 1);
  // Fault: a series that went onto the page left its scout line on the topogram of the
  // viewer until the dialog closed.
  EXPECT_EQ(form->Store.ScoutRefSlot, c.reference);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PageExchanges,
    testing::Values(PageExchangeCase{"monitor_onto_series_page", 0, 1, 2, 0, -1},
                    PageExchangeCase{"series_page_onto_monitor", 1, 0, 0, 2, 2},
                    PageExchangeCase{"template_viewport_onto_monitor", 2, 0, 0, 3, 4},
                    PageExchangeCase{"template_onto_series_page", 2, 1, 0, 0, 4}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(Drops, DropSeriesIntoAScoutSlotFreesOnlyThatSlot) {
  // Fault: a copy into slot d + 1 freed d + 2, the next series' slot.
  Load(0, 2, "src");
  Load(3, 2, "old scouts");
  Load(4, 2, "next series");
  form->DropSeries(0, 1, nullptr, 1, 1, 3);
  EXPECT_EQ(form->Store.SeriesRecords(3)->ImageCount, 1);
  EXPECT_EQ(Uid(3, 1), Uid(0, 1));
  EXPECT_EQ(form->Store.SeriesRecords(4)->ImageCount, 2);
}

TEST_F(Drops, DropSeriesOntoItsOwnSlotDoesNothing) {
  Load(0, 3);
  const std::string first = Uid(0, 1);
  form->DropSeries(0, 2, nullptr, 2, 1, 0);
  EXPECT_EQ(form->Store.SeriesRecords(0)->ImageCount, 3);
  EXPECT_EQ(Uid(0, 1), first);
  form->DropSeries(4, 1, nullptr, 2, 1, 6);  // no such source image
  EXPECT_FALSE(form->Store.IsSeriesSlotUsed(6));
}

TEST_F(Drops, CopiedImageKeepsItsTurnAndItsWindow) {
  Image image;
  image.rows = 4;
  image.columns = 8;
  image.centre = "103";
  image.width = "100";
  const std::string path = folder / "turned.dcm";
  ASSERT_TRUE(dicomfiles::write(image, path));
  form->Loader.LoadSeries(nullptr, 0, 0, {{path, false}});
  TImageStore& store = form->Store;
  // Turned right as the viewport's command does, then a narrow window.
  const int16_t right[8] = {7, 8, 1, 2, 3, 4, 5, 6};
  std::copy(std::begin(right), std::end(right), std::begin(store.ImageRecords(0, 1)->TransformHistory));
  RotateDisplayBitmap(store.FrameBitmaps(0, 1)->Frame(0), 9000, true, 16777470);
  std::swap(store.HeaderInfos(0, 1)->Columns, store.HeaderInfos(0, 1)->Rows);
  form->ApplyWindowToImage(0, 1, 103, 4);

  form->DropSeries(0, 1, nullptr, 1, 1, 2);
  const TDisplayBitmap* source = store.FrameBitmaps(0, 1)->Frame(0);
  const TDisplayBitmap* copy = store.FrameBitmaps(2, 1)->Frame(0);
  ASSERT_EQ(copy->Width, 4);
  ASSERT_EQ(copy->Height, 8);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 4; ++x)
      EXPECT_EQ(DisplayBitmapPixel(copy, x, y), DisplayBitmapPixel(source, x, y)) << x << "," << y;
  EXPECT_EQ(store.HeaderInfos(2, 1)->Columns, 4);
  EXPECT_EQ(store.WindowParams(2, 1)->Width, 4);
}

TEST_F(Drops, SeriesDragPictureShowsThumbnailTextsAndFrame) {
  TElTree tree(nullptr);
  tree.OnItemDeletion = [](TObject*, TElTreeItem* deleted) { FreeItemKey(deleted); };
  TElTreeItem* item = tree.Items()->AddItem(nullptr);
  const std::string sep = kBrowserKeySeparator;
  SetItemKey(item, "P" + sep + "Doe" + sep + "S" + sep + "01.01.2020" + sep + "CT" + sep + "7" + sep + "" + sep +
                       "1.2.3" + sep + "Thorax" + sep + "12" + sep,
             0);
  TImage image(nullptr);
  image.SetBounds(0, 0, 207, 52);
  // No picture: the texts and the frame all the same (they used to be left out).
  form->DrawSeriesThumbnail(&image, item, &tree);
  ASSERT_TRUE(image.Picture()->HasBitmap());
  EXPECT_EQ(image.Canvas()->Pixel(20, 20), static_cast<TColor>(RGB(57, 113, 113)));
  EXPECT_EQ(image.Canvas()->Pixel(0, 0), static_cast<TColor>(clWhite));

  TBitmap* thumbnail = item->MainStyle()->Picture();
  thumbnail->SetSize(50, 50);
  thumbnail->Canvas()->Brush->SetColor(clRed);
  thumbnail->Canvas()->FillRect(TRect(0, 0, 50, 50));
  form->DrawSeriesThumbnail(&image, item, &tree);
  TCanvas* c = image.Canvas();
  EXPECT_EQ(c->Pixel(20, 20), static_cast<TColor>(clRed));
  EXPECT_EQ(c->Pixel(150, 47), static_cast<TColor>(RGB(57, 113, 113)));
  for (const auto& [x, y] : {std::pair{0, 0}, {206, 0}, {206, 51}, {0, 51}, {100, 0}, {206, 30}})
    EXPECT_EQ(c->Pixel(x, y), static_cast<TColor>(clWhite)) << x << "," << y;
  // Letters on the three lines right of the thumbnail, and none further down.
  const auto letters = [&](int top, int bottom) {
    int n = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = 55; x < 200; ++x) n += c->Pixel(x, y) != static_cast<TColor>(RGB(57, 113, 113));
    return n;
  };
  for (int line = 0; line < 3; ++line) EXPECT_GT(letters(4 + 15 * line, 4 + 15 * line + 12), 5) << line;
  EXPECT_EQ(letters(47, 51), 0);
  tree.Items()->Clear();
}

}  // namespace

// A press on an image panel: the buttons drawn on the image, zooming while a
// button is held (the buttons come from the layer's test source), and where a
// drag begins.
#include "ViewportTestSupport.h"

#include "UiTestHelpers.h"

#include <functional>
#include <ostream>

namespace {

class MouseDownTest : public InteractionTest {
protected:
  TFORM_MAIN* Show(int32_t slot, int32_t layout = 1) { return ShowViewport(slot, layout, 302); }
  // The button source holds the buttons for the given number of queries.
  void HoldFor(unsigned buttons, int queries) {
    auto left = std::make_shared<int>(queries);
    SetMouseButtonSource([=] { return (*left)-- > 0 ? buttons : 0u; });
  }
  int32_t Percent(TFORM_MAIN* v, int32_t slot, int32_t image) {
    return PercentOf(Record(slot, image).ZoomIncrement, v->ImagePanel(1)->Width()) + Record(slot, image).FitPercent;
  }
  TImageView View(TFORM_MAIN* v, int32_t slot, int32_t image) {
    return MakeImageView(Record(slot, image), *form->Store.HeaderInfos(slot, image), v->ImagePanel(1)->Width(),
                         v->ImagePanel(1)->Height());
  }
  static dicomfiles::Image Image(const std::string& modality, int n) {
    dicomfiles::Image image = GreyCt(64);
    image.modality = modality;
    image.sopUid += "." + std::to_string(n);
    return image;
  }
};

// ---- the buttons at the right edge --------------------------------------------

TEST_F(MouseDownTest, TheSelectAllButtonOfACtTogglesEveryImagesSelection) {
  LoadSeries(0, {Image("CT", 1), Image("CT", 2), Image("CT", 3)});
  TFORM_MAIN* v = Show(0);
  const int32_t w = v->ImagePanel(1)->Width();
  ASSERT_TRUE(form->Store.SeriesRecords(0)->SliceSeries);
  SendPress(v->ImagePanel(1), w - 10, 66);  // between the buttons
  EXPECT_TRUE(Record(0, 2).Selected);
  SendPress(v->ImagePanel(1), w - 10, 50);
  EXPECT_FALSE(form->Store.SeriesRecords(0)->SliceSeries);
  for (int32_t k = 1; k <= 3; ++k) EXPECT_FALSE(Record(0, k).Selected) << k;
  SendPress(v->ImagePanel(1), w - 10, 50);
  for (int32_t k = 1; k <= 3; ++k) EXPECT_TRUE(Record(0, k).Selected) << k;
  // The pen below it switches how the scout lines are drawn.
  const uint8_t lines = form->Store.SeriesRecords(0)->ScoutAllLines;
  SendPress(v->ImagePanel(1), w - 10, 80);
  EXPECT_NE(form->Store.SeriesRecords(0)->ScoutAllLines, lines);
  // Without the buttons shown, nothing is clickable.
  v->FShowButtons = 0;
  SendPress(v->ImagePanel(1), w - 10, 50);
  EXPECT_TRUE(Record(0, 1).Selected);
}

TEST_F(MouseDownTest, ACrImageHasNoSelectAllButtonToClick) {
  LoadSeries(0, {Image("CR", 1), Image("CR", 2)});
  TFORM_MAIN* v = Show(0);
  Record(0, 1).Selected = Record(0, 2).Selected = 0;
  SendPress(v->ImagePanel(1), v->ImagePanel(1)->Width() - 10, 50);
  EXPECT_FALSE(Record(0, 1).Selected);
  EXPECT_FALSE(Record(0, 2).Selected);
}

// ---- the scout buttons ---------------------------------------------------------

class ScoutButtons : public MouseDownTest {
protected:
  // A CT of two images with scouts in the next slot; image 1 lists them.
  void Load(int scouts) {
    LoadSeries(0, {Image("CT", 1), Image("CT", 2)});
    std::vector<dicomfiles::Image> list;
    for (int k = 1; k <= scouts; ++k) list.push_back(Image("CT", 10 + k));
    LoadSeries(1, list);
    form->Store.SeriesRecords(0)->ScoutImage = 1;
    Record(0, 1).ScoutImages.clear();
    for (int k = 1; k <= scouts; ++k) Record(0, 1).ScoutImages.push_back(std::to_string(k));
    v = Show(0);
    v->FScoutInImage = 1;
  }
  TFORM_MAIN* v = nullptr;
};

TEST_F(ScoutButtons, TheInsetsButtonsStepHideAndShowTheScout) {
  Load(3);
  // The inset is a quarter of the 300-pixel panel wide: 75, its buttons at
  // q = 15: previous 16..29, next 46..59, hide 61..74; the strip is y 2..13.
  SendPress(v->ImagePanel(1), 52, 5);
  EXPECT_EQ(form->Store.SeriesRecords(0)->ScoutImage, 2);
  SendPress(v->ImagePanel(1), 20, 5);
  SendPress(v->ImagePanel(1), 20, 5);
  EXPECT_EQ(form->Store.SeriesRecords(0)->ScoutImage, 3);  // wrapped round
  SendPress(v->ImagePanel(1), 52, 20);                      // below the strip
  EXPECT_EQ(form->Store.SeriesRecords(0)->ScoutImage, 3);
  SendPress(v->ImagePanel(1), 70, 5);
  EXPECT_FALSE(v->FScoutInImage);
  SendPress(v->ImagePanel(1), 10, 10);  // the "Scout " label
  EXPECT_TRUE(v->FScoutInImage);
}

TEST_F(ScoutButtons, OneCandidateHasNoStepButtonsAndAScoutSeriesNoInset) {
  Load(1);
  SendPress(v->ImagePanel(1), 52, 5);
  EXPECT_EQ(form->Store.SeriesRecords(0)->ScoutImage, 1);
  // A series that shows scout lines draws no inset: its hide button is not there.
  form->Store.SeriesRecords(0)->ScoutSeries = 1;
  SendPress(v->ImagePanel(1), 70, 5);
  EXPECT_TRUE(v->FScoutInImage);
  EXPECT_FALSE(v->HitScoutShowButton(47, 5));
  EXPECT_TRUE(v->HitScoutShowButton(46, 16));
}

// ---- zoom ----------------------------------------------------------------------

TEST_F(MouseDownTest, ZoomStepsFollowTheTableAndStopAtTheLimits) {
  LoadSeries(0, {Image("CT", 1)});
  TFORM_MAIN* v = MakeViewport(502, 502, 1, 0);  // 500 pixels: the units convert exactly
  TImageRecord& r = Record(0, 1);
  const int32_t w = v->ImagePanel(1)->Width();
  struct Step {
    int32_t fit, percent, in, out;
  };
  for (const Step& s : {Step{40, 49, 51, 47}, Step{40, 50, 53, 48}, Step{100, 100, 105, 97}, Step{100, 150, 160, 145},
                        Step{100, 700, 800, 650}, Step{100, 995, 1000, 895}, Step{5, 11, 13, 10}}) {
    r.FitPercent = s.fit;
    r.ZoomIncrement = PercentTo(s.percent - s.fit, w);
    EXPECT_EQ(PercentOf(v->ZoomInStep(0, 1), w) + s.fit, s.in) << s.percent;
    EXPECT_EQ(PercentOf(v->ZoomOutStep(0, 1), w) + s.fit, s.out) << s.percent;
  }
  // A small image that fits beyond 1000 %: zooming in never makes it smaller.
  r.FitPercent = 1250;
  r.ZoomIncrement = 0;
  EXPECT_EQ(v->ZoomInStep(0, 1), 0);
  r.FitPercent = 8;
  EXPECT_EQ(v->ZoomOutStep(0, 1), 0);
}

TEST_F(MouseDownTest, HoldingTheButtonZoomsEveryImageOfACtAboutThePointAndRepaintsOnceMore) {
  LoadSeries(0, {Image("CT", 1), Image("CT", 2)});
  TFORM_MAIN* v = Show(0);
  const TImageView before = View(v, 0, 1);
  int32_t ix = 120, iy = 90;
  before.ToImage(ix, iy);
  const int32_t start = Percent(v, 0, 1);
  v->SetTool(tlZoomIn);
  HoldFor(MK_LBUTTON, 5);  // the start reads twice (pressed since, then held), then three passes
  v->FFullRedraw = 0;
  SendPress(v->ImagePanel(1), 120, 90);
  const int32_t after = Percent(v, 0, 1);
  EXPECT_GT(after, start);
  EXPECT_EQ(Record(0, 2).ZoomIncrement, Record(0, 1).ZoomIncrement);  // a CT zooms as a whole
  EXPECT_TRUE(v->FFullRedraw);
  EXPECT_FALSE(v->FZoomDrag);
  // The image point under the mouse stays there, within an image pixel.
  int32_t jx = 120, jy = 90;
  View(v, 0, 1).ToImage(jx, jy);
  EXPECT_NEAR(jx, ix, 100);
  EXPECT_NEAR(jy, iy, 100);
}

// Pixels 2.67 times as wide as tall: the zoom keeps the image point under the mouse
// on both axes, each at its own scale, and the image keeps its proportions.
TEST_F(MouseDownTest, ZoomingAboutThePointKeepsItOnAnImageOfNonSquarePixels) {
  dicomfiles::Image image = Image("CT", 1);
  image.pixelSpacing = "0.366211\\0.976562";
  LoadSeries(0, {image});
  TFORM_MAIN* v = Show(0);
  const TImageView before = View(v, 0, 1);
  EXPECT_NEAR(before.ScaleX / before.ScaleY, 0.976562 / 0.366211, 0.04);
  int32_t ix = 190, iy = 160;
  before.ToImage(ix, iy);
  v->SetTool(tlZoomIn);
  HoldFor(MK_LBUTTON, 5);
  v->FFullRedraw = 0;
  SendPress(v->ImagePanel(1), 190, 160);
  const TImageView after = View(v, 0, 1);
  EXPECT_GT(after.ScaleY, before.ScaleY);
  EXPECT_NEAR(after.ScaleX / after.ScaleY, 0.976562 / 0.366211, 0.04);
  int32_t jx = 190, jy = 160;
  after.ToImage(jx, jy);
  EXPECT_NEAR(jx, ix, 100);
  EXPECT_NEAR(jy, iy, 100);
}

TEST_F(MouseDownTest, ShiftZoomsInWithTheLeftAndOutWithTheRightButtonWhateverTheTool) {
  LoadSeries(0, {Image("CT", 1)});
  TFORM_MAIN* v = Show(0);
  const int32_t start = Percent(v, 0, 1);
  HoldFor(MK_LBUTTON, 3);
  SendPress(v->ImagePanel(1), 150, 150, Qt::LeftButton, Qt::ShiftModifier);
  const int32_t in = Percent(v, 0, 1);
  EXPECT_GT(in, start);
  HoldFor(MK_RBUTTON, 3);
  SendPress(v->ImagePanel(1), 150, 150, Qt::RightButton, Qt::ShiftModifier);
  EXPECT_LT(Percent(v, 0, 1), in);
}

TEST_F(MouseDownTest, ACrSeriesWithNothingActiveOrSelectedDoesNotZoom) {
  LoadSeries(0, {Image("CR", 1), Image("CR", 2)});
  TFORM_MAIN* v = Show(0);
  for (int32_t k = 1; k <= 2; ++k) Record(0, k).Active = Record(0, k).Selected = 0;
  const int32_t zoom = Record(0, 1).ZoomIncrement;
  v->SetTool(tlZoomIn);
  HoldFor(MK_LBUTTON, 4);
  SendPress(v->ImagePanel(1), 150, 150);
  EXPECT_EQ(Record(0, 1).ZoomIncrement, zoom);
  // Selected, it zooms alone.
  Record(0, 1).Selected = 1;
  HoldFor(MK_LBUTTON, 4);
  SendPress(v->ImagePanel(1), 150, 150);
  EXPECT_NE(Record(0, 1).ZoomIncrement, zoom);
  EXPECT_EQ(Record(0, 2).ZoomIncrement, zoom);
}

TEST_F(MouseDownTest, ALinkedSeriesZoomsEveryLinkedSlotThroughTheCoordinator) {
  LoadSeries(0, {Image("CT", 1)});
  LoadSeries(2, {Image("CT", 2)});
  LoadSeries(4, {Image("CT", 3)});
  TFORM_MAIN* v = Show(0);
  form->Store.SeriesRecords(0)->Linked = form->Store.SeriesRecords(2)->Linked = 1;
  const bool saved = SyncZoomMove;
  SyncZoomMove = true;
  const int32_t zoom = Record(4, 1).ZoomIncrement;
  form->calls.clear();
  v->SetTool(tlZoomIn);
  HoldFor(MK_LBUTTON, 3);
  SendPress(v->ImagePanel(1), 150, 150);
  SyncZoomMove = saved;
  EXPECT_EQ(Record(2, 1).ZoomIncrement, Record(0, 1).ZoomIncrement);
  EXPECT_EQ(Record(4, 1).ZoomIncrement, zoom);
  EXPECT_NE(std::find(form->calls.begin(), form->calls.end(), "refresh 2 1 0"), form->calls.end());
  EXPECT_EQ(form->calls.back(), "repaint linked");
}

// ---- drag origins ----------------------------------------------------------------

TEST_F(MouseDownTest, TheDragZoomOriginNeedsTheLeftButtonWithItsTool) {
  LoadSeries(0, {Image("CT", 1)});
  TFORM_MAIN* v = Show(0);
  v->SetTool(tlDragZoom);
  ZoomDragStartZoom = 77;
  SendPress(v->ImagePanel(1), 40, 50);
  EXPECT_EQ(ZoomDragStartX, 40);
  EXPECT_EQ(ZoomDragStartY, 50);
  EXPECT_EQ(ZoomDragStartZoom, 77);  // taken by the drag's first move
  SendPress(v->ImagePanel(1), 60, 70, Qt::RightButton);
  EXPECT_EQ(ZoomDragStartX, 0);
  EXPECT_EQ(ZoomDragStartZoom, 0);
  EXPECT_EQ(WindowDragOrigin.x, 60);
  EXPECT_EQ(WindowDragOrigin.y, 70);
  v->SetTool(tlNormal);
}

}  // namespace

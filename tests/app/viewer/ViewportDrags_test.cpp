// Mouse moves over a viewport: the window drag and its release, pan, drag zoom,
// magnifier, edge parameters and the drag-out of an image, the end of the
// drags, and the click and double click of a panel. What the user sees is
// checked in the panel's pixels on a CT with a horizontal grey ramp and a
// white mark in its top left corner.
#include "ViewportTestSupport.h"

#include "CoreFlags.h"
#include "Dragdropview.h"
#include "TCanvas.h"
#include "UiTestHelpers.h"
#include "ViewportGeometry.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <tuple>
#include <ostream>

namespace {

// Stored values along each row from 0 to 765 (window 383 / 766: black to white
// short of the last level), and a white 8 x 8 mark at the top left.
dicomfiles::Image RampCt(uint16_t size, int n = 1, const std::string& modality = "CT") {
  dicomfiles::Image image;
  image.modality = modality;
  image.rows = image.columns = size;
  image.centre = "383";
  image.width = "766";
  image.sopUid += "." + std::to_string(n);
  image.pixels.resize(size_t{size} * size);
  for (uint16_t y = 0; y < size; ++y)
    for (uint16_t x = 0; x < size; ++x)
      image.pixels[size_t{y} * size + x] = static_cast<uint16_t>(x < 8 && y < 8 ? 4000 : x * 766 / size);
  return image;
}

bool IsWhite(QRgb c) { return (c & 0xFFFFFF) == 0xFFFFFF; }

// The mean grey of a row of the panel between two columns.
double MeanGrey(const QImage& image, int y, int x0, int x1) {
  double sum = 0;
  for (int x = x0; x < x1; ++x) sum += qGray(image.pixel(x, y));
  return sum / (x1 - x0);
}

// The first white pixel, row by row, in the panel's top left (the overlay texts
// lie beside it): the mark's top left corner.
QPoint MarkCorner(const QImage& image) {
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 120; ++x)
      if (IsWhite(image.pixel(x, y))) return QPoint(x, y);
  return QPoint(-1, -1);
}

class DragTest : public InteractionTest {
protected:
  void SetUp() override {
    InteractionTest::SetUp();
    savedSyncCW = SyncCW;
    savedSyncZoomMove = SyncZoomMove;
    form->realWindow = true;
    SmoothOn = 100000;  // no smoothing: pictures compare pixel by pixel
    SetMouseButtonSource([] { return 0u; });
  }
  void TearDown() override {
    SyncCW = savedSyncCW;
    SyncZoomMove = savedSyncZoomMove;
    MaximisedView = ForceLayout = false;
    LastMouseX = LastMouseY = PanLastX = PanLastY = 0;
    ZoomDragStartX = ZoomDragStartY = ZoomDragStartZoom = 0;
    InteractionTest::TearDown();
  }
  // Images 1..count of the ramp, 128 pixels square, as the series of the slot.
  void LoadRamp(int count, int32_t slot = 0, const std::string& modality = "CT") {
    std::vector<dicomfiles::Image> images;
    for (int k = 1; k <= count; ++k) images.push_back(RampCt(128, slot * 100 + k, modality));
    LoadSeries(slot, images);
  }
  TImage* Panel(TFORM_MAIN* v, int32_t n = 1) { return v->ImagePanel(n); }
  void Move(TFORM_MAIN* v, int x, int y, TShiftState shift, int32_t n = 1) {
    v->PAN_TEMP_1_MouseMove(Panel(v, n), shift, x, y);
  }
  // The forwarded move of the coordinator that ends every drag.
  void End(TFORM_MAIN* v) { v->PAN_TEMP_1_MouseMove(form, 0, -333, -333); }
  TWindowParams& Window(int32_t slot, int32_t image) { return *form->Store.WindowParams(slot, image); }
  bool savedSyncCW = false;
  bool savedSyncZoomMove = false;
};

// ---- arithmetic ------------------------------------------------------------------

struct WindowStep {
  const char* name;
  int32_t start, extent, from, to, current, expected;
};
void PrintTo(const WindowStep& c, std::ostream* os) { *os << c.name; }
class WindowDragSteps : public testing::TestWithParam<WindowStep> {};

TEST_P(WindowDragSteps, TheValueFollowsTheMoveByItsFactor) {
  const WindowStep& c = GetParam();
  EXPECT_EQ(WindowDragValue(c.start, c.extent, c.from, c.to, c.current), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WindowDragSteps,
    testing::Values(
        // One panel width changes the centre by twice its start value.
        WindowStep{"right_a_whole_width", 400, 300, 0, 300, 0, 1200},
        WindowStep{"left_ten_pixels", 400, 300, 100, 90, 0, 373},
        // A start of -600 moves with the base of 100: 100 / 200 x 2 per pixel.
        WindowStep{"negative_start_uses_base_100", -600, 200, 50, 60, 0, -590},
        WindowStep{"small_start_uses_base_100", 40, 100, 50, 40, 0, 20},
        WindowStep{"factor_at_most_10", 30000, 100, 0, 3, 0, 30030},
        WindowStep{"no_move_keeps_the_current", 400, 300, 7, 7, 555, 555},
        WindowStep{"extent_0_counts_as_1", 400, 0, 0, 1, 0, 410},
        WindowStep{"saturates", 2000000000, 1, 0, 100000000, 0, 2147483647}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(DragArithmetic, EdgeValuesAndTheDragZoomsLimits) {
  // A whole panel width adds 30; the divisor stays within 1..32, the base 1..64.
  EXPECT_EQ(EdgeDragValue(12, 300, 300, EdgeDivisorHighest), 32);
  EXPECT_EQ(EdgeDragValue(12, 150, 300, EdgeDivisorHighest), 27);
  EXPECT_EQ(EdgeDragValue(12, -300, 300, EdgeDivisorHighest), 1);
  EXPECT_EQ(EdgeDragValue(1, 300, 300, EdgeMatrixBaseHighest), 31);
  EXPECT_EQ(EdgeDragValue(1, 5, 0, EdgeMatrixBaseHighest), 64);  // a height of 0 counts as 1
  // Fit 150 %: the total stays above 20 %, the added zoom above -130 %.
  EXPECT_EQ(DragZoomTotal(150, -1000) - 150, -130);
  EXPECT_EQ(DragZoomTotal(150, 2000), 900);
  EXPECT_EQ(DragZoomTotal(150, 25), 175);
  // A fit beyond 900 % widens the range: a one-pixel move is one point.
  EXPECT_EQ(DragZoomTotal(1550, 1), 1550);
  EXPECT_EQ(DragZoomTotal(1550, -1), 1549);
  EXPECT_EQ(DragZoomTotal(10, 1), 11);
}

// ---- the window drag -------------------------------------------------------------

TEST_F(DragTest, DraggingRightDarkensTheRampAndDraggingDownFlattensIt) {
  LoadRamp(1);
  TFORM_MAIN* v = ShowViewport(0, 1, 302);
  const QImage before = PanelImage(v, 1);
  const double grey = MeanGrey(before, 150, 10, 290);
  const int spread = qGray(before.pixel(280, 150)) - qGray(before.pixel(20, 150));

  Move(v, 100, 100, ssRight);  // the start: nothing drawn
  EXPECT_EQ(PanelImage(v, 1), before);
  Move(v, 160, 101, ssRight);
  // The centre rose by 383 / 300 x 2 per pixel, the width by 766 / 300 x 2.
  EXPECT_EQ(Window(0, 1).Centre, 383 + static_cast<int32_t>(383.0f / 300 * 2 * 60));
  EXPECT_EQ(Window(0, 1).Width, 766 + static_cast<int32_t>(766.0f / 300 * 2 * 1));
  EXPECT_TRUE(v->FWindowDrag);
  EXPECT_LT(MeanGrey(PanelImage(v, 1), 150, 10, 290), grey - 20);

  Move(v, 101, 250, ssRight);
  EXPECT_EQ(Window(0, 1).Centre, 385);
  const QImage flat = PanelImage(v, 1);
  EXPECT_LT(qGray(flat.pixel(280, 150)) - qGray(flat.pixel(20, 150)), spread * 2 / 3);
}

TEST_F(DragTest, AnExactlyHorizontalMoveStoresTheCentreButConvertsNothing) {
  LoadRamp(1);
  TFORM_MAIN* v = ShowViewport(0, 1, 302);
  const QImage before = PanelImage(v, 1);
  Move(v, 100, 100, ssRight);
  Move(v, 160, 100, ssRight);
  EXPECT_GT(Window(0, 1).Centre, 383);
  EXPECT_EQ(PanelImage(v, 1), before);
  Move(v, 160, 101, ssRight);  // off the start row: converted
  EXPECT_NE(PanelImage(v, 1), before);
}

TEST_F(DragTest, TheStoredWidthNeverFallsBelowOne) {
  LoadRamp(1);
  TFORM_MAIN* v = ShowViewport(0, 1, 302);
  Move(v, 100, 290, ssRight);
  Move(v, 101, 0, ssRight);
  EXPECT_EQ(Window(0, 1).Width, 1);
  // The picture shows that window: a hard step, no grey between black and white.
  const QImage hard = PanelImage(v, 1);
  for (int x = 10; x < 290; x += 7) {
    const int g = qGray(hard.pixel(x, 150));
    EXPECT_TRUE(g < 10 || g > 245) << x << ": " << g;
  }
}

TEST_F(DragTest, AnImageUnloadedInMidDragEndsTheDragQuietly) {
  LoadRamp(2);
  TFORM_MAIN* v = ShowViewport(0, 1, 302);
  Move(v, 100, 100, ssRight);
  form->Store.ReleaseFileMemory(0, 1);
  Move(v, 140, 140, ssRight);
  EXPECT_EQ(Window(0, 1).Centre, 383);
  EXPECT_FALSE(v->FWindowDrag);
  form->Store.FreeSeries(0);
  Move(v, 150, 150, ssRight);
  End(v);
  EXPECT_EQ(v->FDragSlot, -1);
}

TEST_F(DragTest, AnnotationToolsBlockEveryDrag) {
  LoadRamp(1);
  TFORM_MAIN* v = ShowViewport(0, 1, 302);
  for (int32_t tool = tlLine; tool <= tlDensity; ++tool) {
    CurrentTool = tool;
    for (TShiftState shift : {TShiftState(ssRight), TShiftState(ssLeft), TShiftState(ssLeft | ssCtrl),
                              TShiftState(ssMiddle)}) {
      Move(v, 100, 100, shift);
      Move(v, 150, 150, shift);
    }
    EXPECT_EQ(v->FDragStartX, -1) << tool;
    EXPECT_FALSE(v->AnyDragRunning()) << tool;
    EXPECT_EQ(Window(0, 1).Centre, 383) << tool;
    EXPECT_EQ(Record(0, 1).PanX, 0) << tool;
  }
}

// After the release only the selected images and the dragged one carry the
// window; with SyncCW the selected images of the linked series in visible
// viewports do too.
struct ReleaseCase {
  const char* name;
  bool linked, syncCW, otherFollows;
};
void PrintTo(const ReleaseCase& c, std::ostream* os) { *os << c.name; }
class WindowRelease : public DragTest, public testing::WithParamInterface<ReleaseCase> {};

TEST_P(WindowRelease, TheWindowGoesToTheSelectedImages) {
  const ReleaseCase& c = GetParam();
  LoadRamp(3, 0);
  LoadRamp(2, 2);
  TFORM_MAIN* v = ShowViewport(0, 5, 302);
  TFORM_MAIN* other = MakeViewport(302, 302, 5, 2, 320);
  MonitorCount = 1;
  ViewportTable[0] = v;
  ViewportTable[1] = other;
  SyncCW = c.syncCW;
  form->Store.SeriesRecords(0)->Linked = form->Store.SeriesRecords(2)->Linked = c.linked;
  Record(0, 1).Selected = 0;  // the dragged image
  Record(0, 2).Selected = 1;
  Record(0, 3).Selected = 0;
  Record(2, 1).Selected = 1;
  Record(2, 2).Selected = 0;
  const QImage third = PanelImage(v, 3);

  Move(v, 50, 50, ssRight);
  Move(v, 120, 80, ssRight);
  const int32_t centre = Window(0, 1).Centre, width = Window(0, 1).Width;
  ASSERT_GT(centre, 383);
  form->calls.clear();
  End(v);
  EXPECT_FALSE(v->FWindowDrag);
  EXPECT_EQ(v->FDragSlot, -1);
  // Each image the window goes to is converted by the coordinator once.
  const std::string window = " " + std::to_string(centre) + " " + std::to_string(width);
  std::vector<std::string> expected{"window 0 1" + window, "window 0 2" + window};
  if (c.otherFollows) expected.push_back("window 2 1" + window);
  std::vector<std::string> windows;
  for (const std::string& call : form->calls)
    if (call.rfind("window ", 0) == 0) windows.push_back(call);
  std::sort(windows.begin(), windows.end());
  EXPECT_EQ(windows, expected);
  EXPECT_EQ(PanelImage(v, 3), third);
}

INSTANTIATE_TEST_SUITE_P(Table, WindowRelease,
                         testing::Values(ReleaseCase{"alone", false, true, false},
                                         ReleaseCase{"linked_without_sync", true, false, false},
                                         ReleaseCase{"linked_with_sync", true, true, true}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(DragTest, AMultiFrameImageConvertsTheShownFrameWhileDraggingAndEveryFrameAtTheRelease) {
  dicomfiles::Image image = RampCt(64);
  image.frames = 4;
  LoadSeries(0, {image});
  TFORM_MAIN* v = ShowViewport(0, 1, 302);
  Record(0, 1).CurrentFrame = 2;
  TFrameBitmaps& frames = *form->Store.FrameBitmaps(0, 1);
  Move(v, 100, 100, ssRight);
  Move(v, 150, 120, ssRight);
  const int32_t centre = Window(0, 1).Centre;
  EXPECT_EQ(frames.Frame(2)->WindowCentre, centre);
  EXPECT_EQ(frames.Frame(1)->WindowCentre, 383);
  // Not selected, it still gets the window on every frame at the release.
  Record(0, 1).Selected = 0;
  form->calls.clear();
  End(v);
  EXPECT_EQ(std::count(form->calls.begin(), form->calls.end(),
                       "window 0 1 " + std::to_string(centre) + " " + std::to_string(Window(0, 1).Width)),
            1);
}

// A library that converts into the file's orientation: the frame on screen, not
// frame 0, gets the geometry of the turned-back image before it is converted.
TEST_F(DragTest, OnlyTheShownFrameGetsTheGeometryOfAFreshConversion) {
  dicomfiles::Image image = RampCt(64);
  image.rows = 32;
  image.pixels.resize(size_t{32} * 64);
  image.frames = 2;
  LoadSeries(0, {image});
  TFORM_MAIN* v = ShowViewport(0, 1, 302);
  const int16_t right[8] = {7, 8, 1, 2, 3, 4, 5, 6};
  std::copy(std::begin(right), std::end(right), std::begin(Record(0, 1).TransformHistory));
  TConvertParams* convert = form->Store.ConvertParams(0, 1);
  convert->Kind = 16;
  convert->Flags = 0;
  form->ReapplyImageTransforms(0, 1, true);
  TFrameBitmaps& frames = *form->Store.FrameBitmaps(0, 1);
  ASSERT_EQ(frames.Frame(0)->Width, 32);
  ASSERT_EQ(frames.Frame(1)->Width, 32);

  v->FitBitmapGeometry(0, 1, 1);
  EXPECT_EQ(frames.Frame(0)->Width, 32);
  EXPECT_EQ(frames.Frame(0)->Height, 64);
  EXPECT_EQ(frames.Frame(1)->Width, 64);
  EXPECT_EQ(frames.Frame(1)->Height, 32);
}

// ---- the scout inset ---------------------------------------------------------------

class ScoutInsetDrag : public DragTest {
protected:
  void SetUp() override {
    DragTest::SetUp();
    LoadRamp(2, 0);
    LoadRamp(1, 1);
    form->Store.SeriesRecords(0)->ScoutImage = 1;
    Record(0, 1).ScoutImages = {"1"};
    v = ShowViewport(0, 1, 302);
    v->FScoutInImage = 1;
    const TDisplayBitmap* scout = form->Store.FrameBitmaps(1, 1)->Frame(0);
    insetHeight = TFORM_MAIN::ScoutInsetSize("y", 300, scout->Width, scout->Height, 300);
  }
  TFORM_MAIN* v = nullptr;
  int32_t insetHeight = 0;
};

TEST_F(ScoutInsetDrag, ADragOnTheInsetsLastRowsWorksOnTheScout) {
  // The inset lies below the 16-pixel button strip: its last rows are y 16 + h - 1.
  const int y = kScoutInsetStrip + insetHeight - 2;
  Move(v, 30, y, ssRight);
  EXPECT_EQ(v->FDragSlot, 1);
  Move(v, 60, y + 20, ssRight);
  EXPECT_TRUE(v->FScoutWindowDrag);
  EXPECT_FALSE(v->FWindowDrag);
  EXPECT_GT(Window(1, 1).Centre, 383);
  EXPECT_EQ(Window(0, 1).Centre, 383);
  End(v);
  EXPECT_FALSE(v->FScoutWindowDrag);
  // Below the inset the drag is the image's.
  Move(v, 30, kScoutInsetStrip + insetHeight + 2, ssRight);
  EXPECT_EQ(v->FDragSlot, 0);
}

TEST_F(ScoutInsetDrag, AScoutSeriesHasNoInsetToDragOn) {
  form->Store.SeriesRecords(0)->ScoutSeries = 1;
  Move(v, 30, 40, ssRight);
  EXPECT_EQ(v->FDragSlot, 0);
  EXPECT_EQ(v->FDragImage, 1);
}

// ---- pan and drag zoom -------------------------------------------------------------

TEST_F(DragTest, APanMovesTheMarkByTheDragDistanceAfterAFirstMoveThatOnlyRecords) {
  LoadRamp(1);
  TFORM_MAIN* v = ShowViewport(0, 1, 302);
  const QPoint mark = MarkCorner(PanelImage(v, 1));
  ASSERT_NE(mark, QPoint(-1, -1));
  Move(v, 100, 100, ssLeft | ssAlt);
  EXPECT_EQ(Record(0, 1).PanX, 0);
  EXPECT_EQ(PanLastX, 100);
  EXPECT_TRUE(v->FPanDrag);
  Move(v, 130, 110, ssLeft | ssAlt);
  EXPECT_LT(Record(0, 1).PanX, 0);
  const QPoint moved = MarkCorner(PanelImage(v, 1));
  EXPECT_NEAR(moved.x() - mark.x(), 30, 1);
  EXPECT_NEAR(moved.y() - mark.y(), 10, 1);
  End(v);
  EXPECT_FALSE(v->FPanDrag);
  EXPECT_EQ(PanLastX, 0);
  // A previous position of exactly x = 0 skips the move.
  CurrentTool = tlPan;
  PanLastX = 0;
  PanLastY = 50;
  const int32_t panX = Record(0, 1).PanX;
  Move(v, 40, 60, ssLeft);
  EXPECT_EQ(Record(0, 1).PanX, panX);
}

TEST_F(DragTest, OutsideMrAndCtOnlyAChosenImagePansAndZooms) {
  LoadRamp(2, 0, "CR");
  TFORM_MAIN* v = ShowViewport(0, 3, 302);
  Record(0, 1).Active = Record(0, 1).Selected = 0;
  Record(0, 2).Active = 0;
  Record(0, 2).Selected = 1;
  CurrentTool = tlPan;
  Move(v, 50, 50, ssLeft);
  Move(v, 70, 60, ssLeft);
  EXPECT_EQ(Record(0, 1).PanX, 0);
  EXPECT_EQ(Record(0, 2).PanX, 0);
  End(v);
  CurrentTool = tlDragZoom;
  ZoomDragStartX = ZoomDragStartY = 50;
  Move(v, 50, 90, ssLeft);
  EXPECT_EQ(Record(0, 1).ZoomIncrement, 0);
  End(v);
  // Over the selected image the pan reaches the selected and active ones only.
  CurrentTool = tlPan;
  Move(v, 50, 50, ssLeft, 2);
  Move(v, 70, 60, ssLeft, 2);
  EXPECT_NE(Record(0, 2).PanX, 0);
  EXPECT_EQ(Record(0, 1).PanX, 0);
}

TEST_F(DragTest, APanOverAnEmptyPanelTakesNoCapture) {
  LoadRamp(1);
  TFORM_MAIN* v = ShowViewport(0, 5, 302);
  // Nothing releases the capture of a middle-button pan that never started.
  Move(v, 50, 50, ssMiddle, 2);
  Move(v, 60, 60, ssMiddle, 2);
  EXPECT_FALSE(v->FPanDrag);
  EXPECT_EQ(GetCaptureControl(), nullptr);
  Move(v, 50, 50, ssMiddle, 1);
  EXPECT_EQ(GetCaptureControl(), Panel(v, 1));
  End(v);
  EXPECT_EQ(GetCaptureControl(), nullptr);
}

TEST_F(DragTest, ALinkedPanReachesTheLinkedSeriesWithSyncZoomMove) {
  LoadRamp(1, 0);
  LoadRamp(1, 2);
  TFORM_MAIN* v = ShowViewport(0, 1, 302);
  form->Store.SeriesRecords(0)->Linked = form->Store.SeriesRecords(2)->Linked = 1;
  CurrentTool = tlPan;
  for (bool sync : {false, true}) {
    SyncZoomMove = sync;
    Move(v, 100, 100, ssLeft);
    Move(v, 120, 100, ssLeft);
    End(v);
    EXPECT_EQ(Record(2, 1).PanX != 0, sync);
  }
  EXPECT_EQ(Record(2, 1).PanX, Record(0, 1).PanX);
}

TEST_F(DragTest, ADragZoomKeepsTheStartPointFixedAndCapturesAStartZoomOf0) {
  LoadRamp(1);
  TFORM_MAIN* v = ShowViewport(0, 1, 302);
  CurrentTool = tlDragZoom;
  const QImage before = PanelImage(v, 1);
  const QPoint mark = MarkCorner(before);
  // The press on the mark's middle and on the ramp.
  const int x = mark.x() + 9, y = mark.y() + 9;
  ZoomDragStartX = x;
  ZoomDragStartY = y;
  ZoomDragStartZoom = 12345;  // the mouse-down's value: replaced by the image's 0
  Move(v, x, y + 60, ssLeft);
  EXPECT_EQ(ZoomDragStartZoom, 0);
  const int32_t w = Panel(v)->Width();
  EXPECT_NEAR(PercentOf(Record(0, 1).ZoomIncrement, w), 60, 1);
  const QImage zoomed = PanelImage(v, 1);
  EXPECT_TRUE(IsWhite(zoomed.pixel(x, y)));
  EXPECT_LT(MarkCorner(zoomed).x(), mark.x());
  EXPECT_LT(MarkCorner(zoomed).y(), mark.y());
  // Further moves count from the start; up beyond the limit stops at 20 %.
  Move(v, x, y - 1000, ssLeft);
  EXPECT_NEAR(PercentOf(Record(0, 1).ZoomIncrement, w) + Record(0, 1).FitPercent, 20, 1);
  End(v);
  EXPECT_EQ(ZoomDragStartX, 0);
  EXPECT_FALSE(v->FZoomDrag);
}

TEST_F(DragTest, ADragZoomInAWidePanelKeepsTheStartPointToo) {
  LoadRamp(2);
  TFORM_MAIN* v = ShowViewport(0, 3, 302);  // panels 300 wide, 149 high
  CurrentTool = tlDragZoom;
  const QPoint mark = MarkCorner(PanelImage(v, 1));
  ASSERT_NE(mark, QPoint(-1, -1));
  ZoomDragStartX = mark.x() + 4;
  ZoomDragStartY = mark.y() + 4;
  Move(v, ZoomDragStartX, ZoomDragStartY + 150, ssLeft);
  const QImage zoomed = PanelImage(v, 1);
  EXPECT_TRUE(IsWhite(zoomed.pixel(ZoomDragStartX, ZoomDragStartY)));
  EXPECT_LT(MarkCorner(zoomed).y(), mark.y());
}

TEST_F(DragTest, ARampPointUnderADragZoomsStartKeepsItsGrey) {
  LoadRamp(1);
  TFORM_MAIN* v = ShowViewport(0, 1, 302);
  CurrentTool = tlDragZoom;
  const QImage before = PanelImage(v, 1);
  ZoomDragStartX = 200;
  ZoomDragStartY = 150;
  Move(v, 200, 250, ssLeft);
  const QImage zoomed = PanelImage(v, 1);
  EXPECT_NEAR(qGray(zoomed.pixel(200, 150)), qGray(before.pixel(200, 150)), 6);
  EXPECT_GT(std::abs(qGray(zoomed.pixel(40, 150)) - qGray(before.pixel(40, 150))), 20);
}

// ---- magnifier and edge parameters --------------------------------------------------

TEST_F(DragTest, TheMagnifierShowsAnEnlargedSquareAndItsCtrlDragLeavesTheTool) {
  LoadRamp(1);
  TFORM_MAIN* v = ShowViewport(0, 1, 302);
  const int32_t savedW = MagnifierWidth, savedH = MagnifierHeight;
  const float savedFactor = MagnifierFactor;
  MagnifierWidth = MagnifierHeight = 100;
  MagnifierFactor = 2.0f;
  const QImage before = PanelImage(v, 1);
  Move(v, 150, 150, ssLeft | ssCtrl);
  EXPECT_TRUE(v->FMagnifierDrag);
  EXPECT_EQ(Screen->Cursor(), crNone);
  const QImage magnified = PanelImage(v, 1);
  // Twice the size inside the square: half the ramp's slope; outside it nothing changed.
  const int plain = qGray(before.pixel(180, 150)) - qGray(before.pixel(120, 150));
  const int inside = qGray(magnified.pixel(180, 150)) - qGray(magnified.pixel(120, 150));
  EXPECT_NEAR(2 * inside, plain, 6);
  EXPECT_EQ(magnified.pixel(40, 150), before.pixel(40, 150));
  End(v);
  EXPECT_FALSE(v->FMagnifierDrag);
  EXPECT_EQ(CurrentTool, tlMagnifier);
  EXPECT_EQ(Screen->Cursor(), crDefault);
  EXPECT_EQ(PanelImage(v, 1), before);
  MagnifierWidth = savedW;
  MagnifierHeight = savedH;
  MagnifierFactor = savedFactor;
}

TEST_F(DragTest, AnEdgeDragStartsAtTenPixelsAndKeepsItsValuesInRange) {
  LoadRamp(2);
  TFORM_MAIN* v = ShowViewport(0, 3, 302);
  TSeriesRecord& series = *form->Store.SeriesRecords(0);
  CurrentTool = tlAdjustEdges;
  Move(v, 100, 100, ssLeft);
  Move(v, 109, 91, ssLeft);
  EXPECT_FALSE(v->FEdgeDrag);
  EXPECT_EQ(series.EdgeDivisor, 12);
  const int32_t w = Panel(v)->Width(), h = Panel(v)->Height();
  Move(v, 110, 100, ssLeft);
  EXPECT_TRUE(v->FEdgeDrag);
  EXPECT_TRUE(series.EdgeEnhance);
  EXPECT_EQ(series.EdgeDivisor, 12 + static_cast<int32_t>(10.0 / w * 30));
  Move(v, 100 + 2 * w, 100 - h, ssLeft);
  EXPECT_EQ(series.EdgeDivisor, 32);
  EXPECT_EQ(series.EdgeMatrixBase, 1);
  v->RedrawViewport();  // both images painted with the filter
  form->calls.clear();
  End(v);
  EXPECT_FALSE(v->FEdgeDrag);
  // The other image's filter is renewed as it is painted again.
  EXPECT_NE(std::find(form->calls.begin(), form->calls.end(), "frame 0 2 0 1"), form->calls.end())
      << testing::PrintToString(form->calls);
}

// ---- drag-out ---------------------------------------------------------------------

TEST_F(DragTest, ADragOutNeedsElevenPixelsAndShowsTheImageInAFramedWindow) {
  LoadRamp(2);
  TFORM_MAIN* v = ShowViewport(0, 3, 302);
  Move(v, 100, 50, ssLeft, 2);
  Move(v, 110, 40, ssLeft, 2);
  EXPECT_EQ(form->DragImageWindow, nullptr);
  Move(v, 100, 61, ssLeft, 2);
  auto* drag = dynamic_cast<TDragDropViewport*>(form->DragImageWindow);
  ASSERT_NE(drag, nullptr);
  EXPECT_EQ(form->DragOriginViewport, v);
  EXPECT_EQ(drag->Owner(), v);
  EXPECT_EQ(drag->Tag, 2);
  EXPECT_EQ(drag->Width(), 150);
  EXPECT_EQ(drag->Height(), 150);
  EXPECT_TRUE(drag->Dropped);  // the move loop ended with the button up, and the drop was posted
  EXPECT_EQ(v->FDragStartX, -1);
  // Centred on the pointer.
  EXPECT_EQ(drag->Left(), TNEWDATAFORM::GetScreenLeft(Panel(v, 2)) + 100 - 75);
  const QImage picture = drag->Image1->Picture()->Bitmap()->Image().copy();
  ASSERT_EQ(picture.width(), 150);
  EXPECT_TRUE(IsGrey(picture.pixel(75, 75)));
  EXPECT_TRUE(IsWhite(picture.pixel(0, 0)) || IsWhite(picture.pixel(1, 0)));
  int white = 0;
  for (int x = 0; x < 150; ++x) white += IsWhite(picture.pixel(x, 0));
  EXPECT_GT(white, 30);
  EXPECT_LT(white, 120);  // dotted
}

// ---- click and double click ----------------------------------------------------------

TEST_F(DragTest, AClickMakesThePanelsImageTheActiveOneOfTheProgram) {
  LoadRamp(3, 0);
  LoadRamp(1, 2);
  TFORM_MAIN* v = ShowViewport(0, 5, 302);
  Record(2, 1).Active = 1;
  v->FActive = 0;
  PressAndRelease(Panel(v, 3));
  EXPECT_TRUE(v->FActive);
  EXPECT_TRUE(Record(0, 3).Active);
  EXPECT_FALSE(Record(0, 1).Active);
  EXPECT_FALSE(Record(2, 1).Active);
  EXPECT_EQ(form->Store.ScoutRefSlot, 0);
  EXPECT_EQ(form->Store.ScoutRefImage, 3);
  // An empty panel activates nothing.
  PressAndRelease(Panel(v, 4));
  EXPECT_FALSE(Record(0, 3).Active);
  EXPECT_EQ(form->Store.ScoutRefImage, 3);
}

TEST_F(DragTest, ADoubleClickTogglesTheMaximisedViewUnlessOnAScoutButtonOrWithoutAPoint) {
  LoadRamp(1, 0);
  LoadRamp(1, 1);
  form->Store.SeriesRecords(0)->ScoutImage = 1;
  TFORM_MAIN* v = ShowViewport(0, 1, 302);
  v->FScoutInImage = 0;
  LastMouseX = 0;
  LastMouseY = 150;
  v->PAN_TEMP_1_DblClick(Panel(v));
  EXPECT_FALSE(MaximisedView);
  LastMouseX = LastMouseY = 10;  // the "Scout" label
  v->PAN_TEMP_1_DblClick(Panel(v));
  EXPECT_FALSE(MaximisedView);
  LastMouseX = LastMouseY = 150;
  v->PAN_TEMP_1_DblClick(Panel(v));
  EXPECT_TRUE(MaximisedView);
  v->PAN_TEMP_1_DblClick(Panel(v));
  EXPECT_FALSE(MaximisedView);
}

// ---- the dispatch ------------------------------------------------------------------

TEST_F(DragTest, EveryRealMoveEndsTheOtherViewportsDragsAndForwardedOnesDoNot) {
  LoadRamp(1);
  TFORM_MAIN* v = ShowViewport(0, 1, 302);
  form->calls.clear();
  SendMove(Panel(v), 20, 30);
  EXPECT_EQ(LastMouseX, 20);
  EXPECT_EQ(LastMouseY, 30);
  End(v);
  EXPECT_EQ(form->calls, std::vector<std::string>{"propagate from a viewport"});
  EXPECT_EQ(LastMouseX, -333);
}

}  // namespace

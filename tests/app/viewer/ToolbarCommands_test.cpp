// The toolbar's tool and image commands on series of the store and real viewports:
// which images and slots they change, how the pixels and the transform words move,
// zoom, annotations and the display switches.
#include "ViewportTestSupport.h"

#include "ImageTransforms.h"
#include "Paneltopform_r.h"
#include "TPanel.h"
#include "TSpeedButton.h"
#include "TestPrintPage.h"

#include <functional>
#include <map>
#include <ostream>

namespace {

// A 4 x 3 image of two frames whose every pixel differs (the second frame the
// reverse of the first), shown with a window that keeps them apart.
dicomfiles::Image Asymmetric(int n, uint16_t columns = 4, uint16_t rows = 3) {
  dicomfiles::Image image;
  image.columns = columns;
  image.rows = rows;
  image.frames = 2;
  image.signedPixels = false;
  image.centre = "128";
  image.width = "256";
  image.sopUid = "1.2.826.0.1.3680043.9.7433.20." + std::to_string(n);
  image.instanceNumber = std::to_string(n);
  const size_t count = size_t{columns} * rows;
  for (size_t i = 0; i < 2 * count; ++i)
    image.pixels.push_back(static_cast<uint16_t>(i < count ? 10 + 20 * i : 10 + 20 * (2 * count - 1 - i)));
  return image;
}

// The pixels of a frame as shown, row by row from the top.
using Grid = std::vector<std::vector<uint32_t>>;
Grid Pixels(const TDisplayBitmap* frame) {
  Grid grid(static_cast<size_t>(frame->Height));
  for (int32_t y = 0; y < frame->Height; ++y)
    for (int32_t x = 0; x < frame->Width; ++x) grid[static_cast<size_t>(y)].push_back(DisplayBitmapPixel(frame, x, y));
  return grid;
}

std::vector<int16_t> Words(const TImageRecord& r) { return std::vector<int16_t>(r.TransformHistory, r.TransformHistory + 8); }

class ToolbarCommandsTest : public ViewportTest {
protected:
  void SetUp() override {
    ViewportTest::SetUp();
    savedSync = SyncZoomMove;
    SyncZoomMove = false;
    MonitorCount = 1;
    MonitorList[1] = std::make_unique<TMonitorRecord>();
    MonitorList[1]->Width = 1920;
    MonitorList[1]->Height = 1080;
    MonitorList[1]->Used = true;
    toolbar = std::make_unique<TNEWTOPFORM_R>(nullptr);
  }
  void TearDown() override {
    toolbar.reset();
    ViewportTable.fill(nullptr);
    ControlTable.fill(nullptr);
    FreeMonitorList();
    SyncZoomMove = savedSync;
    CurrentTool = tlNormal;
    ViewportTest::TearDown();
  }
  // A monitor viewport k of monitor 0 that shows the slot.
  TFORM_MAIN* Monitor(size_t k, int32_t slot, int32_t width = 200, int32_t height = 200) {
    TFORM_MAIN* v = MakeViewport(width, height, 1, slot, static_cast<int32_t>(k) * 210);
    ViewportTable[k] = v;
    v->UpdateScrollBar();
    v->RedrawViewport();
    return v;
  }
  void Activate(TFORM_MAIN* v) { form->current = v; }
  // The series loaded with no image active or selected.
  void Load(int32_t slot, const std::vector<dicomfiles::Image>& images) {
    LoadSeries(slot, images);
    for (int32_t k = 1; k <= static_cast<int32_t>(images.size()); ++k) Record(slot, k).Active = Record(slot, k).Selected = 0;
  }
  const TDisplayBitmap* Frame(int32_t slot, int32_t image, int32_t frame) {
    return form->Store.FrameBitmaps(slot, image)->Frame(frame);
  }
  void Click(TSpeedButton* TNEWTOPFORM_R::*button) { (toolbar.get()->*button)->Click(); }

  std::unique_ptr<TNEWTOPFORM_R> toolbar;
  bool savedSync = false;
};

// ---- the image operations ------------------------------------------------------

struct Operation {
  const char* name;
  TSpeedButton* TNEWTOPFORM_R::*button;
  std::vector<int16_t> words;  // after one click on a fresh image
  // The pixel shown at (x, y) afterwards, taken from the W x H image before.
  std::function<std::pair<int, int>(int x, int y, int W, int H)> source;
  bool turns;
};
void PrintTo(const Operation& o, std::ostream* os) { *os << o.name; }

class ImageOperation : public ToolbarCommandsTest, public testing::WithParamInterface<Operation> {};

// The active image and the selected one change in every frame; the third, neither
// active nor selected, and an empty frame stay as they are.
TEST_P(ImageOperation, MovesPixelsAndWordsTogetherOnTreatedImagesOnly) {
  const Operation& op = GetParam();
  Load(0, {Asymmetric(1), Asymmetric(2), Asymmetric(3)});
  Record(0, 1).Active = 1;
  Record(0, 2).Selected = 1;
  TDisplayBitmap* empty = form->Store.FrameBitmaps(0, 2)->Frame(1);
  FreeDisplayBitmap(empty);
  std::map<std::pair<int, int>, Grid> before;
  for (int image : {1, 2, 3})
    for (int frame : {0, 1})
      if (Frame(0, image, frame)->Data) before[{image, frame}] = Pixels(Frame(0, image, frame));
  Activate(Monitor(0, 0));

  Click(op.button);

  for (const auto& [key, grid] : before) {
    const auto [image, frame] = key;
    const Grid after = Pixels(Frame(0, image, frame));
    if (image == 3) {
      EXPECT_EQ(after, grid) << "image 3 was neither active nor selected";
      continue;
    }
    const int W = static_cast<int>(grid[0].size()), H = static_cast<int>(grid.size());
    ASSERT_EQ(after.size(), static_cast<size_t>(op.turns ? W : H)) << image << "/" << frame;
    for (int y = 0; y < static_cast<int>(after.size()); ++y)
      for (int x = 0; x < static_cast<int>(after[0].size()); ++x) {
        const auto [sx, sy] = op.source(x, y, W, H);
        EXPECT_EQ(after[size_t(y)][size_t(x)], grid[size_t(sy)][size_t(sx)]) << image << "/" << frame << " " << x << "," << y;
      }
  }
  EXPECT_EQ(empty->Data, nullptr);
  EXPECT_EQ(Words(Record(0, 1)), op.words);
  EXPECT_EQ(Words(Record(0, 2)), op.words);
  EXPECT_EQ(Words(Record(0, 3)), (std::vector<int16_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  // A turn exchanges the sizes the records keep; the third image keeps its own.
  for (int image : {1, 2, 3}) {
    const bool turned = op.turns && image != 3;
    EXPECT_EQ(form->Store.HeaderInfos(0, image)->Columns, turned ? 3 : 4) << image;
    EXPECT_EQ(form->Store.HeaderInfos(0, image)->Rows, turned ? 4 : 3) << image;
    EXPECT_EQ(Record(0, image).BitmapColumns, turned ? 3 : 4) << image;
    EXPECT_EQ(Record(0, image).BitmapRows, turned ? 4 : 3) << image;
  }
  EXPECT_EQ(Record(0, 1).Inverted, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ImageOperation,
    testing::Values(
        Operation{"flip_top_to_bottom", &TNEWTOPFORM_R::SpeedButton15, {7, 6, 5, 4, 3, 2, 1, 8},
                  [](int x, int y, int, int H) { return std::make_pair(x, H - 1 - y); }, false},
        Operation{"mirror_left_to_right", &TNEWTOPFORM_R::SpeedButton24, {3, 2, 1, 8, 7, 6, 5, 4},
                  [](int x, int y, int W, int) { return std::make_pair(W - 1 - x, y); }, false},
        Operation{"turn_minus_90", &TNEWTOPFORM_R::SpeedButton25, {3, 4, 5, 6, 7, 8, 1, 2},
                  [](int x, int y, int W, int) { return std::make_pair(W - 1 - y, x); }, true},
        Operation{"turn_plus_90", &TNEWTOPFORM_R::SpeedButton26, {7, 8, 1, 2, 3, 4, 5, 6},
                  [](int x, int y, int, int H) { return std::make_pair(y, H - 1 - x); }, true}),
    [](const auto& i) { return std::string(i.param.name); });

// Any sequence of clicks leaves pixels that the decoded words describe: the net
// flip, mirror and turn applied to the untouched frame give the same picture.
TEST_F(ToolbarCommandsTest, ClickSequencesLeavePixelsAsTheDecodedWordsSay) {
  Load(0, {Asymmetric(1)});
  Record(0, 1).Active = 1;
  Activate(Monitor(0, 0));
  const std::vector<TSpeedButton* TNEWTOPFORM_R::*> buttons = {
      &TNEWTOPFORM_R::SpeedButton15, &TNEWTOPFORM_R::SpeedButton26, &TNEWTOPFORM_R::SpeedButton24,
      &TNEWTOPFORM_R::SpeedButton26, &TNEWTOPFORM_R::SpeedButton15, &TNEWTOPFORM_R::SpeedButton25,
      &TNEWTOPFORM_R::SpeedButton24, &TNEWTOPFORM_R::SpeedButton26};
  TDisplayBitmap original{};
  const TDisplayBitmap* untouched = Frame(0, 1, 0);
  InitDisplayBitmap(&original, untouched->Width, untouched->Height, 8);
  AllocateDisplayBitmap(&original);
  std::copy(untouched->Data, untouched->Data + untouched->BytesPerLine * untouched->Height, original.Data);
  std::copy(untouched->Colors, untouched->Colors + 256, original.Colors);
  for (size_t n = 0; n < buttons.size(); ++n) {
    Click(buttons[n]);
    TDisplayBitmap expected = original;
    expected.Data = static_cast<uint8_t*>(std::malloc(size_t(original.BytesPerLine) * original.Height));
    std::copy(original.Data, original.Data + original.BytesPerLine * original.Height, expected.Data);
    int16_t net[3];
    NetTransformOf(Record(0, 1).TransformHistory, net);
    if (net[0]) FlipDisplayBitmap(&expected);
    if (net[1]) MirrorDisplayBitmap(&expected);
    if (net[2]) RotateDisplayBitmap(&expected, net[2] * 100, true, 0);
    EXPECT_EQ(Pixels(Frame(0, 1, 0)), Pixels(&expected)) << "after click " << n + 1;
    FreeDisplayBitmap(&expected);
  }
  FreeDisplayBitmap(&original);
}

TEST_F(ToolbarCommandsTest, InvertTogglesTheMarkAndThePixelsOfEveryFrame) {
  Load(0, {Asymmetric(1)});
  Record(0, 1).Selected = 1;
  const Grid before = Pixels(Frame(0, 1, 1));
  Activate(Monitor(0, 0));
  Record(0, 1).Inverted = 2;
  Click(&TNEWTOPFORM_R::SpeedButton13);
  EXPECT_EQ(Record(0, 1).Inverted, 1);
  EXPECT_NE(Pixels(Frame(0, 1, 1)), before);
  Click(&TNEWTOPFORM_R::SpeedButton13);
  EXPECT_EQ(Record(0, 1).Inverted, 0);
  EXPECT_EQ(Pixels(Frame(0, 1, 1)), before);
  EXPECT_EQ(Words(Record(0, 1)), (std::vector<int16_t>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(ToolbarCommandsTest, ATurnOf512By256Gives256By512) {
  dicomfiles::Image wide = Asymmetric(1, 512, 256);
  wide.frames = 1;
  wide.pixels.clear();
  Load(0, {wide});
  Record(0, 1).Active = 1;
  Activate(Monitor(0, 0));
  Click(&TNEWTOPFORM_R::SpeedButton26);
  EXPECT_EQ(form->Store.HeaderInfos(0, 1)->Columns, 256);
  EXPECT_EQ(form->Store.HeaderInfos(0, 1)->Rows, 512);
  EXPECT_EQ(Frame(0, 1, 0)->Width, 256);
  EXPECT_EQ(Frame(0, 1, 0)->Height, 512);
  Click(&TNEWTOPFORM_R::SpeedButton25);
  EXPECT_EQ(form->Store.HeaderInfos(0, 1)->Columns, 512);
  EXPECT_EQ(Words(Record(0, 1)), (std::vector<int16_t>{1, 2, 3, 4, 5, 6, 7, 8}));
}

// ---- targets: linked series, one slot shown twice, the scout slot ---------------

class ToolbarTargetsTest : public ToolbarCommandsTest {
protected:
  // V shows slot 0 (linked); B slot 2 (linked); C slot 4 (not linked); D, hidden,
  // slot 6 (linked). Every image is selected.
  void SetUp() override {
    ToolbarCommandsTest::SetUp();
    for (int32_t slot : {0, 2, 4, 6}) {
      Load(slot, {Asymmetric(slot + 1)});
      Record(slot, 1).Selected = 1;
      form->Store.SeriesRecords(slot)->Linked = slot != 4;
    }
    v = Monitor(0, 0);
    b = Monitor(1, 2);
    c = Monitor(2, 4);
    d = Monitor(3, 6);
    d->Hide();
    Activate(v);
  }
  bool Flipped(int32_t slot) { return Words(Record(slot, 1)) != std::vector<int16_t>{1, 2, 3, 4, 5, 6, 7, 8}; }
  TFORM_MAIN *v = nullptr, *b = nullptr, *c = nullptr, *d = nullptr;
};

TEST_F(ToolbarTargetsTest, LinkedSeriesFollowOnlyWithSynchronisedZoom) {
  Click(&TNEWTOPFORM_R::SpeedButton15);
  EXPECT_TRUE(Flipped(0));
  EXPECT_FALSE(Flipped(2)) << "SyncZoomMove is off";

  SyncZoomMove = true;
  Click(&TNEWTOPFORM_R::SpeedButton24);
  EXPECT_EQ(Words(Record(0, 1)), (std::vector<int16_t>{5, 6, 7, 8, 1, 2, 3, 4}));  // flip, then mirror
  EXPECT_TRUE(Flipped(2));
  EXPECT_FALSE(Flipped(4)) << "its series is not linked";
  EXPECT_FALSE(Flipped(6)) << "its viewport is hidden";

  // An unlinked active series changes alone, also with synchronised zoom.
  form->Store.SeriesRecords(0)->Linked = 0;
  Click(&TNEWTOPFORM_R::SpeedButton13);
  EXPECT_EQ(Record(0, 1).Inverted, 1);
  EXPECT_EQ(Record(2, 1).Inverted, 0);
}

// The active viewport is a target also when it is no monitor viewport (a compare
// viewport with a linked series): it and the linked monitor viewports change.
TEST_F(ToolbarTargetsTest, ACompareViewportIsTheFirstTarget) {
  SyncZoomMove = true;
  Load(8, {Asymmetric(9)});
  Record(8, 1).Selected = 1;
  form->Store.SeriesRecords(8)->Linked = 1;
  TFORM_MAIN* compare = MakeViewport(200, 200, 1, 8, 0, 400);
  ControlTable[21] = compare;
  Activate(compare);
  Click(&TNEWTOPFORM_R::SpeedButton15);
  EXPECT_TRUE(Flipped(8));
  EXPECT_TRUE(Flipped(0));
  EXPECT_TRUE(Flipped(2));
}

// Two viewports on one slot change it once (two mirrors would cancel out), and both
// show the change.
TEST_F(ToolbarTargetsTest, ASlotShownTwiceChangesOnceAndBothShowIt) {
  SyncZoomMove = true;
  b->FSeriesSlot = 0;
  b->RedrawViewport();
  const QImage before = PanelImage(b, 1);
  Click(&TNEWTOPFORM_R::SpeedButton24);
  EXPECT_EQ(Words(Record(0, 1)), (std::vector<int16_t>{3, 2, 1, 8, 7, 6, 5, 4}));
  EXPECT_NE(PanelImage(b, 1), before) << "the second viewport of the slot was not repainted";
  EXPECT_EQ(PanelImage(b, 1), PanelImage(v, 1));
  Click(&TNEWTOPFORM_R::SpeedButton26);
  EXPECT_EQ(form->Store.HeaderInfos(0, 1)->Columns, 3) << "one quarter turn, not a half turn";
}

// Slot 199 holds the scouts of slot 198: the series commands leave it alone, the
// viewport's own display switches still work.
TEST_F(ToolbarCommandsTest, TheScoutSlotIsLeftAlone) {
  Load(198, {Asymmetric(1)});
  Load(199, {Asymmetric(2)});
  Record(199, 1).Selected = 1;
  Record(199, 1).Annotations = {"4\xA6" "1\xA6" "1\xA6" "2\xA6" "2\xA6"};
  TSeriesRecord& scouts = *form->Store.SeriesRecords(199);
  TFORM_MAIN* v = Monitor(0, 199);
  Activate(v);
  for (auto button : {&TNEWTOPFORM_R::SpeedButton15, &TNEWTOPFORM_R::SpeedButton24, &TNEWTOPFORM_R::SpeedButton25,
                      &TNEWTOPFORM_R::SpeedButton26, &TNEWTOPFORM_R::SpeedButton13, &TNEWTOPFORM_R::SpeedButton51,
                      &TNEWTOPFORM_R::SpeedButton61, &TNEWTOPFORM_R::ToggleEdges, &TNEWTOPFORM_R::SpeedButton3})
    Click(button);
  EXPECT_EQ(Words(Record(199, 1)), (std::vector<int16_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(Record(199, 1).Inverted, 0);
  EXPECT_EQ(Record(199, 1).Annotations.size(), 1u);
  EXPECT_EQ(scouts.Linked, 0);
  EXPECT_EQ(scouts.EdgeEnhance, 0);
  EXPECT_EQ(scouts.ScanLinesAllImages, 0);
  const uint8_t text = v->FShowText;
  Click(&TNEWTOPFORM_R::SpeedButton35);
  EXPECT_NE(v->FShowText, text);
}

// ---- zoom --------------------------------------------------------------------------

TEST_F(ToolbarCommandsTest, HundredPercentRefitsFirstAndFitClearsZoomAndPan) {
  // Panel 1 of a 1 x 1 viewport 502 wide is 500 wide: an image 1225 wide fits at 40 %.
  dicomfiles::Image wide = Asymmetric(1, 1225, 10);
  wide.frames = 1;
  wide.pixels.clear();
  Load(0, {wide, wide});
  TFORM_MAIN* v = Monitor(0, 0, 502, 502);
  ASSERT_EQ(v->ImagePanel(1)->Width(), 500);
  Activate(v);
  for (int image : {1, 2}) {
    Record(0, image).FitPercent = 77;  // left over from another grid
    Record(0, image).PanX = 30;
    Record(0, image).PanY = -30;
  }
  CurrentTool = tlLine;
  Click(&TNEWTOPFORM_R::SpeedButton41);
  EXPECT_EQ(CurrentTool, tlNormal);
  // A CT: every image, selected or not.
  for (int image : {1, 2}) {
    EXPECT_EQ(Record(0, image).FitPercent, 40);
    EXPECT_EQ(Record(0, image).ZoomIncrement, 12000);
    EXPECT_EQ(Record(0, image).PanX, 0);
    EXPECT_EQ(Record(0, image).PanY, 0);
  }
  Click(&TNEWTOPFORM_R::SpeedButton40);
  EXPECT_EQ(Record(0, 2).ZoomIncrement, 0);
}

// Fault: 100 % showed the image a few pixels larger or smaller than its own size
// (a 512-pixel CT 509 pixels wide): the whole percentage of the fit, and its zoom
// value a point short. Each image pixel is one screen pixel, in panels of any width.
TEST_F(ToolbarCommandsTest, HundredPercentShowsOneImagePixelOnOneScreenPixel) {
  dicomfiles::Image ct = GreyCt(8);
  ct.columns = 300;
  ct.rows = 217;
  Load(0, {ct});
  for (const int32_t size : {997, 640, 1003, 781}) {
    SCOPED_TRACE(size);
    viewports.clear();
    TFORM_MAIN* v = Monitor(0, 0, size, size);
    v->FShowText = v->FShowScale = v->FShowOrientation = v->FShowButtons = 0;
    Activate(v);
    Click(&TNEWTOPFORM_R::SpeedButton41);
    // The grey of the image along the panel's middle row and column.
    const QImage shown = PanelImage(v, 1);
    int32_t across = 0, down = 0;
    for (int32_t x = 0; x < shown.width(); ++x) across += IsGrey(shown.pixel(x, shown.height() / 2));
    for (int32_t y = 0; y < shown.height(); ++y) down += IsGrey(shown.pixel(shown.width() / 2, y));
    EXPECT_EQ(across, 300);
    EXPECT_EQ(down, 217);
    const TImageView view = MakeImageView(Record(0, 1), *form->Store.HeaderInfos(0, 1), v->ImagePanel(1)->Width(),
                                          v->ImagePanel(1)->Height());
    EXPECT_EQ(view.ScaleX, 1.0);
    EXPECT_EQ(view.ScaleY, 1.0);
    ViewportTable[0] = nullptr;
  }
}

TEST_F(ToolbarCommandsTest, ZoomOfOtherModalitiesTakesOnlyActiveAndSelectedImages) {
  dicomfiles::Image a = Asymmetric(1), b = Asymmetric(2);
  a.modality = b.modality = "CR";
  Load(0, {a, b});
  Record(0, 1).Active = 1;
  Record(0, 2).ZoomIncrement = 555;
  Activate(Monitor(0, 0));
  Click(&TNEWTOPFORM_R::SpeedButton41);
  EXPECT_NE(Record(0, 1).ZoomIncrement, 0);
  EXPECT_EQ(Record(0, 2).ZoomIncrement, 555);
}

// ---- annotations and switches -------------------------------------------------------

TEST_F(ToolbarCommandsTest, DeleteAllAnnotationsClearsEveryImageOfTheActiveSeriesOnly) {
  Load(0, {Asymmetric(1), Asymmetric(2)});
  Load(2, {Asymmetric(3)});
  const std::vector<std::string> entry = {"4\xA6" "100\xA6" "100\xA6" "200\xA6" "200\xA6"};
  for (auto [slot, image] : {std::pair{0, 1}, {0, 2}, {2, 1}}) Record(slot, image).Annotations = entry;
  for (int32_t slot : {0, 2}) form->Store.SeriesRecords(slot)->Linked = 1;
  SyncZoomMove = true;
  TFORM_MAIN* v = Monitor(0, 0);
  Monitor(1, 2);
  Activate(v);
  CurrentTool = tlAngle;
  Click(&TNEWTOPFORM_R::SpeedButton51);
  EXPECT_TRUE(Record(0, 1).Annotations.empty());
  EXPECT_TRUE(Record(0, 2).Annotations.empty()) << "neither active nor selected, still cleared";
  EXPECT_EQ(Record(2, 1).Annotations, entry) << "a linked series keeps its annotations";
  EXPECT_EQ(CurrentTool, tlNormal);
}

struct ViewSwitch {
  const char* name;
  TSpeedButton* TNEWTOPFORM_R::*button;
  uint8_t TFORM_MAIN::*flag;
  bool whileHidden;  // switches also on a hidden viewport
};
void PrintTo(const ViewSwitch& s, std::ostream* os) { *os << s.name; }
class ViewSwitches : public ToolbarCommandsTest, public testing::WithParamInterface<ViewSwitch> {};

TEST_P(ViewSwitches, GoFromZeroToOneAndFromAnyOtherValueToZero) {
  const ViewSwitch& s = GetParam();
  Load(0, {Asymmetric(1)});
  TFORM_MAIN* v = Monitor(0, 0);
  v->*s.flag = 0;
  Click(s.button);  // no active viewport: nothing, and no crash
  EXPECT_EQ(v->*s.flag, 0);
  Activate(v);
  Click(s.button);
  EXPECT_EQ(v->*s.flag, 1);
  v->*s.flag = 2;
  Click(s.button);
  EXPECT_EQ(v->*s.flag, 0);
  v->Hide();
  Click(s.button);
  EXPECT_EQ(v->*s.flag, s.whileHidden ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ViewSwitches,
    testing::Values(ViewSwitch{"scout_in_image", &TNEWTOPFORM_R::SpeedButton31, &TFORM_MAIN::FScoutInImage, false},
                    ViewSwitch{"orientation", &TNEWTOPFORM_R::SpeedButton32, &TFORM_MAIN::FShowOrientation, true},
                    ViewSwitch{"scale", &TNEWTOPFORM_R::SpeedButton33, &TFORM_MAIN::FShowScale, true},
                    ViewSwitch{"text", &TNEWTOPFORM_R::SpeedButton35, &TFORM_MAIN::FShowText, true},
                    ViewSwitch{"buttons", &TNEWTOPFORM_R::SpeedButton21, &TFORM_MAIN::FShowButtons, true},
                    ViewSwitch{"histogram", &TNEWTOPFORM_R::SpeedButton12, &TFORM_MAIN::FShowHistogram, true}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(ToolbarCommandsTest, SeriesSwitchesNeedAVisibleViewportAndKeepScoutLinesIsGlobal) {
  Load(0, {Asymmetric(1)});
  TSeriesRecord& series = *form->Store.SeriesRecords(0);
  TFORM_MAIN* v = Monitor(0, 0);
  Activate(v);
  series.EdgeEnhance = 2;
  Click(&TNEWTOPFORM_R::SpeedButton61);
  Click(&TNEWTOPFORM_R::ToggleEdges);
  Click(&TNEWTOPFORM_R::SpeedButton3);
  EXPECT_EQ(series.Linked, 1);
  EXPECT_EQ(series.EdgeEnhance, 0);
  EXPECT_EQ(series.ScanLinesAllImages, 1);
  v->Hide();
  Click(&TNEWTOPFORM_R::SpeedButton61);
  Click(&TNEWTOPFORM_R::SpeedButton3);
  EXPECT_EQ(series.Linked, 1);
  EXPECT_EQ(series.ScanLinesAllImages, 1);

  KeepScoutLines = false;
  Click(&TNEWTOPFORM_R::SpeedButton7);
  EXPECT_TRUE(KeepScoutLines);
  Click(&TNEWTOPFORM_R::SpeedButton7);
  EXPECT_FALSE(KeepScoutLines);
}

// ---- tools ---------------------------------------------------------------------------

// A viewport that records the tools it is given.
class ToolViewport : public TFORM_MAIN {
public:
  explicit ToolViewport(TComponent* Owner) : TFORM_MAIN(Owner) {}
  void SetTool(int32_t Tool) override {
    tools.push_back(Tool);
    TFORM_MAIN::SetTool(Tool);
  }
  std::vector<int32_t> tools;
};

TEST_F(ToolbarCommandsTest, AToolButtonReachesEveryKindOfViewport) {
  std::vector<std::unique_ptr<ToolViewport>> all;
  auto make = [&] { return all.emplace_back(std::make_unique<ToolViewport>(nullptr)).get(); };
  ViewportTable[0] = make();
  ViewportTable[1] = make();
  ViewportTable[4] = make();  // monitor 1, not in use
  ControlTable[21] = make();
  ControlTable[22] = make();
  TForm compare(nullptr);
  TestPrintPage print;
  for (int i = 0; i < 3; ++i) make()->SetParent(print.page);

  // Without the compare tool its two viewports are left out.
  ControlTable[17] = &print;
  Click(&TNEWTOPFORM_R::SpeedButton47);
  ControlTable[16] = &compare;
  Click(&TNEWTOPFORM_R::SpeedButton54);
  const std::vector<std::vector<int32_t>> expected = {
      {tlLine, tlSelectAnnotation}, {tlLine, tlSelectAnnotation}, {}, {tlSelectAnnotation}, {tlSelectAnnotation},
      {tlLine, tlSelectAnnotation}, {tlLine, tlSelectAnnotation}, {tlLine, tlSelectAnnotation}};
  for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i]->tools, expected[i]) << "viewport " << i;
  EXPECT_EQ(CurrentTool, tlSelectAnnotation);
  for (ToolViewport* viewport : {all[5].get(), all[6].get(), all[7].get()}) viewport->SetParent(nullptr);
}

TEST_F(ToolbarCommandsTest, EachToolButtonSetsItsTool) {
  const std::pair<TSpeedButton* TNEWTOPFORM_R::*, int32_t> table[] = {
      {&TNEWTOPFORM_R::SpeedButton42, tlZoomIn},    {&TNEWTOPFORM_R::SpeedButton43, tlZoomOut},
      {&TNEWTOPFORM_R::SpeedButton44, tlPan},       {&TNEWTOPFORM_R::SpeedButton47, tlLine},
      {&TNEWTOPFORM_R::SpeedButton48, tlCircle},    {&TNEWTOPFORM_R::SpeedButton49, tlRectangle},
      {&TNEWTOPFORM_R::SpeedButton50, tlDistance},  {&TNEWTOPFORM_R::SpeedButton52, tlText},
      {&TNEWTOPFORM_R::SpeedButton53, tlArrow},     {&TNEWTOPFORM_R::SpeedButton55, tlAngle},
      {&TNEWTOPFORM_R::SpeedButton56, tlDensity},   {&TNEWTOPFORM_R::SpeedButton74, tlDragZoom},
      {&TNEWTOPFORM_R::SpeedButton14, tlMagnifier}, {&TNEWTOPFORM_R::AdjustEdges, tlAdjustEdges},
      {&TNEWTOPFORM_R::SpeedButton54, tlSelectAnnotation}};
  ToolViewport viewport(nullptr);
  ViewportTable[0] = &viewport;
  for (const auto& [button, tool] : table) {
    Click(button);
    EXPECT_EQ(viewport.tools.back(), tool) << (toolbar.get()->*button)->Name;
  }
  Click(&TNEWTOPFORM_R::SpeedButton59);
  Click(&TNEWTOPFORM_R::SpeedButton60);
  EXPECT_EQ(std::count(form->calls.begin(), form->calls.end(), "reset tools"), 2);
}

}  // namespace

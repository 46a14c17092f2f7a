// Window application, the replay of flips and rotations, linked stepping and the
// tool reset, on series loaded through the real rendering library and viewports of
// two monitors that record what the core asks of them.
#include "DataformTestSupport.h"
#include "DicomFiles.h"
#include "FormTables.h"
#include "IToolWindows.h"
#include "MonitorList.h"
#include "Settings.h"
#include "TLabel.h"
#include "TPanel.h"
#include "TScreen.h"
#include "TWindowPresetLabels.h"
#include "TestPrintPage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using dicomfiles::Image;

// A grey CT slice whose stored values 100 .. 106 run along each row; its file
// window shows them as middle greys.
Image GreyCt(uint16_t rows = 8, uint16_t columns = 8, int32_t frames = 1) {
  Image image;
  image.rows = rows;
  image.columns = columns;
  image.frames = frames;
  for (int i = 0; i < rows * columns; ++i) image.pixels.push_back(static_cast<uint16_t>(100 + i % 7));
  image.centre = "103";
  image.width = "100";
  return image;
}

// The library as one that re-converts from the file alone: the frame comes back
// without flips and inversion, with the kind and flags given.
P_ChangeCW_t RealChangeCW = nullptr;
int32_t ForgetfulKind = 16;
int16_t ForgetfulChangeCW(TDatasetHandle* Data, TDisplayBitmap* Bitmap, TConvertParams* Convert,
                          TWindowParams* Window) {
  Bitmap->Rotation = Bitmap->Mirrored = Bitmap->Inverted = 0;
  Convert->Rotation = Convert->Mirrored = Convert->Inverted = 0;
  const int16_t r = RealChangeCW(Data, Bitmap, Convert, Window);
  Convert->Kind = ForgetfulKind;
  Convert->Flags &= ~RL_FLAG_KEEPS_ORIENTATION;
  return r;
}

std::vector<uint32_t> Pixels(const TDisplayBitmap* bitmap) {
  std::vector<uint32_t> pixels;
  for (int32_t y = 0; bitmap && y < bitmap->Height; ++y)
    for (int32_t x = 0; x < bitmap->Width; ++x) pixels.push_back(DisplayBitmapPixel(bitmap, x, y));
  return pixels;
}

class WindowApplication : public testing::Test {
protected:
  void SetUp() override {
    ResetCore();
    form = std::make_unique<RecordingDataform>(nullptr);
    NEWDATAFORM = form.get();
    ASSERT_TRUE(AttachRenderLibrary(*form));
    // Viewports 0 and 1 of monitor 1, 0 and 1 of monitor 2.
    MonitorCount = 2;
    const size_t entries[] = {0, 1, 4, 5};
    for (size_t k = 0; k < 4; ++k) {
      ViewportTable[entries[k]] = &v[k];
      v[k].SetVisible(true);
    }
    SyncCW = false;
    SyncType = 1;
    ScrollDirection = 1;
  }
  void TearDown() override {
    form->Store.FreeAllSeries();
    ViewportTable = {};
    ControlTable = {};
    MonitorCount = 0;
    SyncCW = false;
    SyncType = 1;
    ScrollDirection = 1;
    NEWDATAFORM = nullptr;
    form.reset();
  }

  void Load(int32_t slot, const std::vector<Image>& images) {
    std::vector<TLoadRow> rows;
    for (const Image& image : images) {
      const std::string path = folder / ("im" + std::to_string(files++) + ".dcm");
      ASSERT_TRUE(dicomfiles::write(image, path));
      rows.push_back({path, false});
    }
    form->Loader.LoadSeries(nullptr, slot, 0, rows);
    ASSERT_EQ(form->Store.SeriesRecords(slot)->ImageCount, static_cast<int32_t>(images.size()));
  }
  // Records of images 1..count with these slice locations, no files.
  void Locations(int32_t slot, const std::vector<double>& locations) {
    TImageStore& store = form->Store;
    store.AllocImageRecords(slot, static_cast<int32_t>(locations.size()));
    store.SeriesRecords(slot)->ImageCount = static_cast<int32_t>(locations.size());
    for (size_t i = 0; i < locations.size(); ++i)
      store.ImageRecords(slot, static_cast<int32_t>(i) + 1)->SliceLocation = locations[i];
  }
  void Show(TestViewport& viewport, int32_t slot, bool linked = false) {
    viewport.slot = slot;
    if (TSeriesRecord* series = form->Store.SeriesRecords(slot)) series->Linked = linked ? 1 : 0;
  }
  const TDisplayBitmap* Frame(int32_t slot, int32_t image, int32_t frame = 0) {
    return form->Store.FrameBitmaps(slot, image)->Frame(frame);
  }
  // Inverts the image as the viewport's invert command does.
  void Invert(int32_t slot, int32_t image) {
    form->Store.ImageRecords(slot, image)->Inverted = 1;
    TFrameBitmaps* frames = form->Store.FrameBitmaps(slot, image);
    for (int32_t f = 0; f < frames->Count(); ++f) InvertDisplayBitmap(frames->Frame(f));
    form->Store.ConvertParams(slot, image)->Inverted = 1;
  }

  CoreReset reset;
  dicomfiles::TempFolder folder;
  int files = 0;
  std::unique_ptr<RecordingDataform> form;
  TestViewport v[4];
};

TEST_F(WindowApplication, NarrowWindowGoesToEveryImageOfTheActiveSeriesAndItsPanels) {
  Load(0, {GreyCt(), GreyCt(), GreyCt()});
  Load(2, {GreyCt()});
  Show(v[0], 0);
  Show(v[1], 2);
  v[0].active = true;
  v[0].columns = 2;  // images 1 and 2 are on the page, 3 is not
  const std::vector<uint32_t> before = Pixels(Frame(0, 1));
  const std::vector<uint32_t> other = Pixels(Frame(2, 1));

  form->ApplyWindowToSeries(0, 0);
  EXPECT_EQ(Pixels(Frame(0, 1)), before);
  EXPECT_TRUE(v[0].texts.empty());

  form->ApplyWindowToSeries(4, 103);
  for (int32_t image = 1; image <= 3; ++image) {
    EXPECT_NE(Pixels(Frame(0, image)), before) << image;
    EXPECT_EQ(form->Store.WindowParams(0, image)->Width, 4);
  }
  EXPECT_EQ(v[0].texts, (std::vector<std::string>{"0/1 103 4", "0/2 103 4", "0/3 103 4"}));
  EXPECT_EQ(v[0].drawn, (std::vector<std::string>{"1:1", "2:2", "-1:3"}));
  EXPECT_EQ(Pixels(Frame(2, 1)), other);
  EXPECT_TRUE(v[1].texts.empty());

  // Back to each file's window.
  form->ResetWindowOfSeries();
  EXPECT_EQ(Pixels(Frame(0, 2)), before);
  EXPECT_EQ(v[0].texts.back(), "0/3 103 100");
}

TEST_F(WindowApplication, NothingWithoutAVisibleActiveViewportThatShowsASeries) {
  Load(0, {GreyCt()});
  const std::vector<uint32_t> before = Pixels(Frame(0, 1));
  Show(v[0], 0);
  v[0].active = true;
  v[0].SetVisible(false);
  form->ApplyWindowToSeries(4, 103);
  v[0].SetVisible(true);
  v[0].slot = 199;
  form->ApplyWindowToSeries(4, 103);
  form->ResetWindowOfSeries();
  EXPECT_EQ(Pixels(Frame(0, 1)), before);
  EXPECT_TRUE(v[0].drawn.empty());
}

struct SyncCase {
  const char* name;
  bool syncCW;
  bool activeLinked;
  bool otherLinked;
  bool otherFollows;
};
void PrintTo(const SyncCase& c, std::ostream* os) { *os << c.name; }

class LinkedWindow : public WindowApplication, public testing::WithParamInterface<SyncCase> {};

TEST_P(LinkedWindow, FollowsOnlyWithSyncCW) {
  const SyncCase& c = GetParam();
  Load(0, {GreyCt()});
  Load(2, {GreyCt()});
  Load(4, {GreyCt()});
  Show(v[0], 0, c.activeLinked);
  Show(v[2], 2, c.otherLinked);  // on the second monitor
  Show(v[3], 4, false);
  v[0].active = true;
  SyncCW = c.syncCW;
  const std::vector<uint32_t> before = Pixels(Frame(2, 1));
  form->ApplyWindowToSeries(4, 103);
  EXPECT_NE(Pixels(Frame(0, 1)), before);
  EXPECT_EQ(Pixels(Frame(2, 1)) != before, c.otherFollows);
  EXPECT_EQ(v[2].drawn.size(), c.otherFollows ? 1u : 0u);
  EXPECT_EQ(Pixels(Frame(4, 1)), before);
}

INSTANTIATE_TEST_SUITE_P(Table, LinkedWindow,
                         testing::Values(SyncCase{"sync_on_both_linked", true, true, true, true},
                                         SyncCase{"sync_off", false, true, true, false},
                                         SyncCase{"active_not_linked", true, false, true, false},
                                         SyncCase{"other_not_linked", true, true, false, false}),
                         [](const auto& i) { return std::string(i.param.name); });

struct InvertCase {
  const char* name;
  bool forgetful;  // a library that re-converts without the inversion
  int32_t kind;
};
void PrintTo(const InvertCase& c, std::ostream* os) { *os << c.name; }

class InvertedWindow : public WindowApplication, public testing::WithParamInterface<InvertCase> {};

TEST_P(InvertedWindow, InvertedImageStaysInverted) {
  const InvertCase& c = GetParam();
  Load(0, {GreyCt()});
  Load(2, {GreyCt()});
  Invert(0, 1);
  RealChangeCW = form->RenderLib.Entries.P_ChangeCW;
  ForgetfulKind = c.kind;
  if (c.forgetful) form->RenderLib.Entries.P_ChangeCW = ForgetfulChangeCW;
  form->ApplyWindowToImage(0, 1, 103, 20);
  form->ApplyWindowToImage(2, 1, 103, 20);
  form->RenderLib.Entries.P_ChangeCW = RealChangeCW;

  TFrameBitmaps* twin = form->Store.FrameBitmaps(2, 1);
  const std::vector<uint32_t> plain = Pixels(twin->Frame(0));
  InvertDisplayBitmap(twin->Frame(0));
  EXPECT_NE(Pixels(Frame(0, 1)), plain);
  EXPECT_EQ(Pixels(Frame(0, 1)), Pixels(twin->Frame(0)));
}

INSTANTIATE_TEST_SUITE_P(Table, InvertedWindow,
                         testing::Values(InvertCase{"library_keeps_it_replay_path", false, 16},
                                         InvertCase{"other_kind_inverted_again", true, 5}),
                         [](const auto& i) { return std::string(i.param.name); });

struct ReplayCase {
  const char* name;
  int32_t frames;
  int32_t flags;
  int32_t kind;
  bool swap;
  bool turned;         // the frames are turned a quarter
  bool headerSwapped;  // the header's columns and rows are exchanged
};
void PrintTo(const ReplayCase& c, std::ostream* os) { *os << c.name; }

class Replay : public WindowApplication, public testing::WithParamInterface<ReplayCase> {};

TEST_P(Replay, QuarterTurnOfTheHistory) {
  const ReplayCase& c = GetParam();
  Load(0, {GreyCt(4, 8, c.frames)});
  Load(2, {GreyCt(4, 8, 1)});
  TImageRecord* record = form->Store.ImageRecords(0, 1);
  // The history of one turn to the right.
  const int16_t right[8] = {7, 8, 1, 2, 3, 4, 5, 6};
  std::copy(std::begin(right), std::end(right), std::begin(record->TransformHistory));
  form->Store.ConvertParams(0, 1)->Flags = c.flags;
  form->Store.ConvertParams(0, 1)->Kind = c.kind;

  form->ReapplyImageTransforms(0, 1, c.swap);

  const THeaderInfo* header = form->Store.HeaderInfos(0, 1);
  EXPECT_EQ(header->Columns, c.headerSwapped ? 4 : 8);
  EXPECT_EQ(header->Rows, c.headerSwapped ? 8 : 4);
  TDisplayBitmap* expected = form->Store.FrameBitmaps(2, 1)->Frame(0);
  if (c.turned) RotateDisplayBitmap(expected, 9000, true, 16777470);
  for (int32_t f = 0; f < c.frames; ++f) {
    EXPECT_EQ(Frame(0, 1, f)->Width, c.turned ? 4 : 8) << f;
    EXPECT_EQ(Pixels(Frame(0, 1, f)), Pixels(expected)) << f;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Replay,
    testing::Values(ReplayCase{"single_frame_swaps_once", 1, 0, 16, true, true, true},
                    ReplayCase{"three_frames_swap_once", 3, 0, 16, true, true, true},
                    ReplayCase{"no_swap_asked", 1, 0, 16, false, true, false},
                    ReplayCase{"library_keeps_orientation", 1, RL_FLAG_KEEPS_ORIENTATION, 16, true, false, false},
                    ReplayCase{"colour_kind", 1, 0, 24, true, false, false}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(WindowApplication, WindowChangeKeepsTheTurnWithTheLandedLibrary) {
  Load(0, {GreyCt(4, 8)});
  TDisplayBitmap* frame = form->Store.FrameBitmaps(0, 1)->Frame(0);
  RotateDisplayBitmap(frame, 9000, true, 16777470);
  form->ApplyWindowToImage(0, 1, 103, 20);
  EXPECT_EQ(Frame(0, 1)->Width, 4);
  EXPECT_EQ(Frame(0, 1)->Height, 8);
}

struct OneFrameCase {
  const char* name;
  int32_t kind;   // 16: the frames come back without flips; 5: only without the inversion
  bool mirrored;  // the history holds a mirror
  bool inverted;
};
void PrintTo(const OneFrameCase& c, std::ostream* os) { *os << c.name; }

class OneFrameConverted : public WindowApplication, public testing::WithParamInterface<OneFrameCase> {};

// A window drag converts only the frame on screen: only that frame gets the
// history or the inversion again, the others keep theirs.
TEST_P(OneFrameConverted, OnlyThatFrameIsTreatedAgain) {
  const OneFrameCase& c = GetParam();
  Load(0, {GreyCt(4, 8, 2)});
  TImageRecord* record = form->Store.ImageRecords(0, 1);
  TConvertParams* convert = form->Store.ConvertParams(0, 1);
  TFrameBitmaps* frames = form->Store.FrameBitmaps(0, 1);
  convert->Kind = c.kind;
  convert->Flags = 0;
  if (c.mirrored) {
    const int16_t mirror[8] = {0, 0, 1, 0, 0, 0, 0, 0};
    std::copy(std::begin(mirror), std::end(mirror), std::begin(record->TransformHistory));
    form->ReapplyImageTransforms(0, 1, false);
  }
  if (c.inverted) Invert(0, 1);
  const std::vector<uint32_t> treated = Pixels(Frame(0, 1, 0));
  ASSERT_EQ(Pixels(Frame(0, 1, 1)), treated);

  RealChangeCW = form->RenderLib.Entries.P_ChangeCW;
  ForgetfulKind = c.kind;
  convert->Frame = 1;
  ASSERT_GE(ForgetfulChangeCW(form->Store.FileMemory(0, 1), frames->Frame(1), convert, form->Store.WindowParams(0, 1)), 0);
  ASSERT_NE(Pixels(Frame(0, 1, 1)), treated);
  form->ReplayAfterConversion(0, 1, 1);

  EXPECT_EQ(Pixels(Frame(0, 1, 0)), treated);
  EXPECT_EQ(Pixels(Frame(0, 1, 1)), treated);
}

INSTANTIATE_TEST_SUITE_P(Table, OneFrameConverted,
                         testing::Values(OneFrameCase{"history_replayed", 16, true, false},
                                         OneFrameCase{"inverted_again", 5, false, true}),
                         [](const auto& i) { return std::string(i.param.name); });

struct LocationCase {
  const char* name;
  std::vector<double> locations;
  double at;
  int32_t position;  // the other viewport's scroll position afterwards (it starts at 3)
};
void PrintTo(const LocationCase& c, std::ostream* os) { *os << c.name; }

class SyncByLocation : public WindowApplication, public testing::WithParamInterface<LocationCase> {};

TEST_P(SyncByLocation, LinkedViewportShowsTheNearestImage) {
  const LocationCase& c = GetParam();
  Locations(0, {2.5});
  Locations(2, c.locations);
  Show(v[0], 0, true);
  Show(v[2], 2, true);
  v[2].position = 3;
  v[2].scrollMax = 10;
  form->SyncLinkedViewports(0, c.at);
  EXPECT_EQ(v[2].position, c.position);
  EXPECT_EQ(v[0].position, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SyncByLocation,
    testing::Values(LocationCase{"image_at_the_location", {0, 2.5, 5}, 2.5, 1},
                    LocationCase{"nearest_between", {0, 2.5, 5}, 4.0, 2},
                    LocationCase{"first_of_equal_distances", {0, 5}, 2.5, 0},
                    LocationCase{"every_image_at_the_location", {2.5, 2.5, 2.5}, 2.5, 3}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(WindowApplication, OnlyVisibleLinkedViewportsOfOtherSlotsStep) {
  Locations(0, {0, 1, 2, 3});
  Locations(2, {0, 1, 2, 3});
  Locations(4, {0, 1, 2, 3});
  Show(v[0], 0, true);
  Show(v[1], 0, true);   // the same slot
  Show(v[2], 2, false);  // not linked
  Show(v[3], 4, true);
  v[3].SetVisible(false);
  for (TestViewport& viewport : v) viewport.scrollMax = 10;
  form->SyncLinkedViewports(0, 3.0);
  for (TestViewport& viewport : v) EXPECT_EQ(viewport.position, 0);
  v[3].SetVisible(true);
  form->SyncLinkedViewports(0, 3.0);
  EXPECT_EQ(v[3].position, 3);
  EXPECT_TRUE(v[3].syncGuard);
}

TEST_F(WindowApplication, StepSyncMovesOnePositionWithinTheRange) {
  SyncType = 2;
  Locations(0, {0, 1});
  Locations(2, {0, 1});
  Show(v[0], 0, true);
  Show(v[2], 2, true);
  v[2].scrollMax = 2;
  v[2].position = 1;

  form->SyncLinkedViewports(0, 0.5);  // not a step
  EXPECT_EQ(v[2].position, 1);
  EXPECT_FALSE(v[2].syncGuard);

  const int32_t directions[] = {1, 1, 2, 2, 2};
  const int32_t expected[] = {0, 0, 1, 2, 2};
  for (size_t k = 0; k < std::size(directions); ++k) {
    ScrollDirection = directions[k];
    form->SyncLinkedViewports(0, -1);
    EXPECT_EQ(v[2].position, expected[k]) << k;
  }
  EXPECT_TRUE(v[2].syncGuard);
}

TEST_F(WindowApplication, ScrollToImageStaysWithinTheScrollRange) {
  v[0].columns = 2;
  v[0].scrollMax = 3;
  const std::pair<int32_t, int32_t> cases[] = {{6, 2}, {5, 1}, {1, 0}, {20, 3}};
  for (const auto& [image, position] : cases) {
    v[0].position = -7;
    form->ScrollToImage(&v[0], image);
    EXPECT_EQ(v[0].position, position) << "image " << image;
  }
  EXPECT_TRUE(v[0].syncGuard);
  EXPECT_EQ(v[0].scrollUpdates, 4);
}

TEST_F(WindowApplication, RefreshRedrawsTheImageWhereverItsSlotIsShown) {
  Show(v[0], 4);
  Show(v[2], 4);
  Show(v[1], 6);
  v[0].position = 1;
  form->RefreshImageInViewports(4, 2, 1);
  EXPECT_EQ(v[0].drawn, (std::vector<std::string>{"1:2"}));
  EXPECT_EQ(v[2].drawn, (std::vector<std::string>{"-1:2"}));
  EXPECT_TRUE(v[0].fullRedraw);
  EXPECT_TRUE(v[1].drawn.empty());
  v[3].slot = 199;
  form->RefreshImageInViewports(199, 1, 0);
  EXPECT_TRUE(v[3].drawn.empty());
}

TEST_F(WindowApplication, EscapeOnAHostResetsTheToolOfEveryViewport) {
  TestPrintPage print;
  TestViewport compare[2], printed;
  printed.SetParent(print.page);
  ControlTable[21] = &compare[0];
  ControlTable[22] = &compare[1];
  ControlTable[17] = &print;
  std::vector<TestViewport*> all{&v[0], &v[1], &v[2], &v[3], &compare[0], &compare[1], &printed};
  TForm host(nullptr);
  WORD key = 'A';
  form->HostFormKeyDown(&host, key, 0);
  for (TestViewport* viewport : all) EXPECT_EQ(viewport->tool, -1);
  key = 27;
  form->HostFormKeyDown(&host, key, 0);
  int resets = 0;
  for (TestViewport* viewport : all) {
    EXPECT_EQ(viewport->tool, 0);
    resets += viewport->annotationResets;
  }
  EXPECT_EQ(resets, 1);
}

// Fault: on two monitors, after a click on one, the window manager's activation of the
// other monitor's window (Alt+Tab, a taskbar) left the keys where they were, and the
// image keys stepped neither viewer. The keys follow the window: its active viewport
// keeps them, else the one last selected there takes them with the image it shows.
TEST_F(WindowApplication, TheKeysFollowTheActivationOfAMonitorsWindow) {
  TForm first(nullptr), second(nullptr), third(nullptr);
  HostFormTable[0] = &first;
  HostFormTable[1] = &second;
  Locations(0, {1, 2, 3, 4, 5, 6});
  Locations(2, {1, 2, 3, 4, 5, 6});
  Show(v[0], 0);  // monitor 1, one image a row: image 3 shows
  Show(v[2], 2);  // monitor 2, two images a row: 5 and 6 show
  v[0].position = 2;
  v[2].columns = 2;
  v[2].rows = 1;
  v[2].position = 2;
  TImageStore& store = form->Store;
  const auto click = [&](TestViewport& viewport, int32_t image) {
    for (int32_t s : {0, 2})
      for (int32_t i = 1; i <= 6; ++i) store.ImageRecords(s, i)->Active = 0;
    store.ImageRecords(viewport.slot, image)->Active = 1;
    form->SelectViewport(&viewport);
  };
  const auto activeImages = [&](int32_t slot) {
    std::vector<int32_t> active;
    for (int32_t i = 1; i <= 6; ++i)
      if (store.ImageRecords(slot, i)->Active) active.push_back(i);
    return active;
  };
  click(v[2], 6);
  click(v[0], 3);

  // Monitor 2's window activated: its viewport with the first image it shows.
  int32_t focused = v[2].focused;
  form->HostFormActivate(&second);
  EXPECT_TRUE(v[2].active);
  EXPECT_FALSE(v[0].active);
  EXPECT_GT(v[2].focused, focused);
  EXPECT_EQ(activeImages(2), std::vector<int32_t>{5});
  EXPECT_TRUE(activeImages(0).empty());
  EXPECT_EQ(store.ScoutRefSlot, 2);
  EXPECT_EQ(store.ScoutRefImage, 5);

  // Activated again with the keys there: the image marked active stays.
  click(v[2], 6);
  focused = v[2].focused;
  form->HostFormActivate(&second);
  EXPECT_GT(v[2].focused, focused);
  EXPECT_EQ(activeImages(2), std::vector<int32_t>{6});

  // Back to monitor 1: the image it shows.
  form->HostFormActivate(&first);
  EXPECT_TRUE(v[0].active);
  EXPECT_FALSE(v[2].active);
  EXPECT_EQ(activeImages(0), std::vector<int32_t>{3});
  EXPECT_EQ(store.ScoutRefSlot, 0);
  EXPECT_EQ(store.ScoutRefImage, 3);

  // A window that is no monitor's, or a monitor with nothing selected on it yet.
  MonitorCount = 3;
  focused = v[0].focused;
  form->HostFormActivate(&third);
  HostFormTable[2] = &third;
  form->HostFormActivate(&third);
  EXPECT_TRUE(v[0].active);
  EXPECT_EQ(v[0].focused, focused);

  // The selection lets events run, and the window system activates monitor 2's window
  // meanwhile (a late activation of the other window after a restore): that window's
  // viewport ends up with the keys and the scout reference, as its own activation gave.
  MonitorCount = 2;
  first.Show();
  second.Show();
  click(v[2], 6);
  bool moved = false;
  v[0].onFocus = [&] {
    if (moved) return;
    moved = true;
    second.BringToFront();
  };
  first.BringToFront();
  form->HostFormActivate(&first);
  v[0].onFocus = nullptr;
  EXPECT_TRUE(moved);
  EXPECT_EQ(Screen->ActiveForm(), &second);
  EXPECT_TRUE(v[2].active);
  EXPECT_FALSE(v[0].active);
  EXPECT_EQ(store.ScoutRefSlot, 2);
  HostFormTable = {};
}

// Fault: a series dropped on the print page made its image 1 the scout reference, and
// closing the print dialog only hid it: the scout line showed a slice nobody saw until
// the next scroll. When the page goes from the screen, the viewport last selected on a
// monitor takes the activation back with the image it shows; when it shows no image,
// or nothing shows, there is no reference and the topogram loses its line.
TEST_F(WindowApplication, WhenThePrintPageGoesTheShownImageIsTheScoutReferenceAgain) {
  struct Case {
    const char* name;
    int32_t slot;  // what the monitor's viewport shows once the page goes
    bool visible;
    int32_t refSlot, refImage;
  };
  const Case cases[] = {{"the image it shows", 0, true, 0, 4},
                        {"emptied by an exchange with the page", 199, true, -1, -1},
                        {"no viewport on the screen", 0, false, -1, -1}};
  TestPrintPage print;
  TestViewport page;
  page.SetParent(print.page);
  page.SetVisible(true);
  ControlTable[17] = &print;
  Locations(0, {1, 2, 3, 4, 5});
  Locations(4, {1, 2, 3, 4, 5});
  Locations(6, {0});
  TImageStore& store = form->Store;
  store.SeriesRecords(6)->ScoutSeries = 1;
  Show(v[1], 6);  // the topogram
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    print.Show();
    v[0].SetVisible(true);
    Show(v[0], 0);
    v[0].position = 3;  // image 4 shows
    store.ImageRecords(0, 4)->Active = 1;
    form->SelectViewport(&v[0]);
    // The drop: the page's copy, image 1 active and the reference.
    page.slot = 4;
    store.ImageRecords(4, 1)->Active = 1;
    store.ScoutRefSlot = 4;
    store.ScoutRefImage = 1;
    form->SelectViewport(&page);
    ASSERT_TRUE(page.active);

    // While the page shows, it keeps the activation.
    form->ReturnToShownViewport(nullptr);
    EXPECT_TRUE(page.active);
    EXPECT_EQ(store.ScoutRefSlot, 4);

    v[0].slot = c.slot;
    v[0].SetVisible(c.visible);
    const int32_t topogramRedraws = v[1].redraws;
    print.Hide();
    form->ReturnToShownViewport(nullptr);
    EXPECT_EQ(store.ScoutRefSlot, c.refSlot);
    EXPECT_EQ(store.ScoutRefImage, c.refImage);
    EXPECT_GT(v[1].redraws, topogramRedraws);
    EXPECT_EQ(v[0].active, c.visible);
    if (c.refSlot == 0) {
      EXPECT_FALSE(page.active);
      EXPECT_EQ(store.ImageRecords(0, 4)->Active, 1);
      EXPECT_EQ(store.ImageRecords(4, 1)->Active, 0);
      EXPECT_GT(v[0].focused, 0);
    }
  }
  ControlTable[17] = nullptr;
}

// Fault: the Printer Tool opened from the second monitor's toolbar, when it closed,
// selected the first monitor's active viewport again and moved the keys to the first
// monitor's window. The keys stay with the monitor the window came from: its viewport
// takes them when one shows there; else the active viewport keeps its shown image and
// the scout reference, and takes no keys. A window of no monitor gives them to it.
TEST_F(WindowApplication, AWindowThatGoesLeavesTheKeysWithTheMonitorItWasOpenedFrom) {
  TForm first(nullptr), second(nullptr);
  HostFormTable[0] = &first;
  HostFormTable[1] = &second;
  Locations(0, {1, 2, 3});
  Locations(2, {1, 2, 3});
  Show(v[0], 0);
  Show(v[2], 2);
  v[0].position = 1;  // image 2 shows
  TImageStore& store = form->Store;
  form->SelectViewport(&v[2]);
  form->SelectViewport(&v[0]);
  int32_t firstKeys = v[0].focused, secondKeys = v[2].focused;
  form->ReturnToShownViewport(&second);
  EXPECT_TRUE(v[2].active);
  EXPECT_FALSE(v[0].active);
  EXPECT_GT(v[2].focused, secondKeys);
  EXPECT_EQ(v[0].focused, firstKeys);
  EXPECT_EQ(store.ScoutRefSlot, 2);

  // The second monitor shows no viewport (the 3D view in their place).
  form->SelectViewport(&v[0]);
  firstKeys = v[0].focused;
  v[2].SetVisible(false);
  v[3].SetVisible(false);
  form->ReturnToShownViewport(&second);
  EXPECT_TRUE(v[0].active);
  EXPECT_EQ(v[0].focused, firstKeys);
  EXPECT_EQ(store.ImageRecords(0, 2)->Active, 1);
  EXPECT_EQ(store.ScoutRefSlot, 0);
  EXPECT_EQ(store.ScoutRefImage, 2);

  form->ReturnToShownViewport(nullptr);
  EXPECT_TRUE(v[0].active);
  EXPECT_GT(v[0].focused, firstKeys);
  HostFormTable = {};
}

TEST_F(WindowApplication, PresetWindowShowsTheFileWindowOfImageOne) {
  Load(0, {GreyCt()});
  Show(v[0], 0);
  v[0].active = true;
  // A preset window that records what it is shown.
  struct TRecordingPresets : TForm, IPresetWindow {
    TRecordingPresets() : TForm(nullptr) {}
    void ShowPresets(const TWindowPresetLabels&) override {}
    TWindowPresetLabels PresetLabels() const override { return {}; }
    void ShowOriginalWindow(int32_t Width, int32_t Centre) override { shown = {Width, Centre}; }
    std::vector<int32_t> shown;
  } presets;
  ControlTable[11] = &presets;
  form->ShowImageWindow();
  EXPECT_TRUE(presets.shown.empty());  // the dialog is hidden
  presets.SetVisible(true);
  form->ShowImageWindow();
  EXPECT_EQ(presets.shown, (std::vector<int32_t>{100, 103}));
  ControlTable[11] = nullptr;
}

}  // namespace

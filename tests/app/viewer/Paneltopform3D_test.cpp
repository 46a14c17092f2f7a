// The toolbar's 3D commands on monitors built as the start-up builds them (host window,
// toolbar, four viewports, the hidden 3D view), with the recording stand-in of the 3D
// library and, once, the real one.
#include "D3DTestSupport.h"

#include "D3dpalselectionform.h"
#include "Folders.h"
#include "Paneltopform_r.h"
#include "PictureChecks.h"
#include "TD3D_FORM.h"
#include "TListView.h"
#include "TSpeedButton.h"
#include "UiTestHelpers.h"
#include "wAnimate.h"

#include <QTimer>

#include <array>
#include <fstream>
#include <ostream>

namespace {

using Button = TSpeedButton* TNEWTOPFORM_R::*;
using T = TNEWTOPFORM_R;

// What the first open of the view hands the library for a series of Images images
// (the library's reconstructions come back empty).
std::string loadCalls(int32_t Images) {
  // Images changes only the AddSeries line: loadCalls(3) expects "AddSeries 68 3 0". The
  // orientations are read as 0, 1 and 2, the last two right after the coronal and sagittal
  // reconstructions, which matches the three numbers that kRemoveAll expects back on closing.
  return "SetMode 10\nSetPatientData\nAddSeries 68 " + std::to_string(Images) +
         " 0\nGetOrientation 0\nGetOptImageCount 2\nReconstructCor null 0 1\nGetOrientation 1\n"
         "GetOptImageCount 3\nReconstructSag null 0 2\nGetOrientation 2\n";
}
// Expected right after InitD3D, so only when a view is shown for the first time. A view that was
// closed and opens again is expected to send NewD3DWindowsize instead, without these two calls.
const std::string kFirstShowing = "GetFeatures\nRenderScene\n";
const std::string kRemoveAll = "RemoveSeries 0\nRemoveSeries 1\nRemoveSeries 2\n";

// Fixture for the toolbar tests. A test loads slices into a slot, builds monitors with AddMonitor,
// makes a viewport active, clicks toolbar buttons and compares the text from Calls with the exact
// calls it expects, in order.
class Toolbar3D : public D3DSeriesTest {
protected:
  // Plain pointers without ownership of their own: the toolbar, the viewports and the view are
  // created with the host as owner, so deleting the host deletes them too.
  struct Monitor {
    TForm* host;
    TNEWTOPFORM_R* toolbar;
    std::array<TFORM_MAIN*, 4> viewports;
    TD3D_FORM* view;
  };

  void SetUp() override {
    D3DSeriesTest::SetUp();
    // Makes the form the receiver of the store's notices; the test that releases all series
    // depends on this link to get the view closed. TearDown takes it away again while the form
    // still exists.
    form->Store.SetSink(form);
    SetExeFolder(folder.Path() + "/");
    // Gives the palette window two entries, numbered 2 and 3. List items count from 0, so choosing
    // item 0 is expected as SetPalette 2 and item 1 as SetPalette 3.
    std::ofstream(folder / "d3dsettings.ini") << "[MPRPalette]\nMPR_PAL_2_FILE=a.pal\nMPR_PAL_3_FILE=b.pal\n";
    // The recording starts empty for each test, and an optimal image count of 0 makes the
    // reconstructions come back empty, which keeps the expected load calls short and independent
    // of the slices.
    rec.clear();
    rec.setOptCount(0);
  }
  void TearDown() override {
    // The hosts go first, while the form and the store are still there. The global tables keep
    // plain pointers to the deleted windows, so they are emptied right after, or the next test
    // would find windows of this one.
    for (Monitor& m : monitors) delete m.host;
    monitors.clear();
    for (auto* table : {&HostFormTable, &ReportFormTable, &PortalViewerTable, &D3DFormTable}) table->fill(nullptr);
    ViewportTable.fill(nullptr);
    ControlTable.fill(nullptr);
    FreeMonitorList();
    SetExeFolder("");
    form->Store.SetSink(nullptr);
    D3DSeriesTest::TearDown();
  }

  // Monitor m (the next one) of 800 x 600 beside the ones before, with its windows and
  // the four viewports in layout 3.
  Monitor& AddMonitor(int32_t Menu, const std::string& Library = standIn("full")) {
    // Monitors are numbered from 0 in the window tables but from 1 in MonitorList. The second
    // monitor has m = 1: it spans 800 to 1600, sits in MonitorList[2] and owns ViewportTable[4] to
    // [7].
    const auto m = static_cast<int32_t>(monitors.size());
    const auto at = static_cast<size_t>(m);
    auto record = std::make_unique<TMonitorRecord>();
    record->Left = m * 800;
    record->Width = 800;
    record->Height = 600;
    record->Right = record->Left + 800;
    record->Bottom = 600;
    record->MonitorID = m;
    record->Used = true;
    record->Menu = Menu;
    MonitorList[at + 1] = std::move(record);
    MonitorCount = m + 1;

    Monitor monitor{};
    monitor.host = new TForm(nullptr);
    monitor.host->SetBorderStyle(bsNone);
    monitor.host->SetColor(clBlack);
    monitor.host->SetBounds(m * 800, 0, 800, 600);
    HostFormTable[at] = monitor.host;
    monitor.toolbar = new TNEWTOPFORM_R(monitor.host);
    monitor.toolbar->FMonitor = m;
    monitor.toolbar->SetParent(monitor.host);
    // Menu 1 leaves the left 267 pixels to the panel, so the toolbar covers 267 to 800. Any other
    // value puts it at 0 and leaves the right side, from 533 on, to the panel.
    monitor.toolbar->SetBounds(Menu == 1 ? 267 : 0, 0, 533, 82);
    monitor.toolbar->SetVisible(true);
    ControlTable[at] = monitor.toolbar;
    for (size_t k = 0; k < 4; ++k) {
      auto* viewport = new TFORM_MAIN(monitor.host, 1, 1, 0, 0, 100, 100);
      viewport->SetParent(monitor.host);
      // Slot 199 is the empty slot, so a new viewport shows no series until Activate gives it
      // another one.
      viewport->FSeriesSlot = 199;
      monitor.viewports[k] = viewport;
      ViewportTable[at * 4 + k] = viewport;
    }
    monitor.view = new TD3D_FORM(monitor.host, Library);
    monitor.view->SetParent(monitor.host);
    monitor.view->SetVisible(false);
    D3DFormTable[at] = monitor.view;
    monitor.host->Show();
    // Comes after the tables are filled and the host is shown, because the layout is asked for by
    // monitor number alone and not by passing the windows.
    form->SetMonitorLayout(m, 3);
    monitors.push_back(monitor);
    return monitors.back();
  }
  // The calls since the last look, patient texts left out.
  std::string Calls() {
    // Reading also clears the recording, so each call returns just what happened since the
    // previous one; tests call it without using the result to drop the calls of a preparing click.
    // Each recorded line must end with a newline for the split to work.
    std::string calls = rec.calls(), out;
    rec.clear();
    size_t from = 0;
    while (from < calls.size()) {
      const size_t end = calls.find('\n', from);
      std::string line = calls.substr(from, end - from);
      if (line.rfind("SetPatientData", 0) == 0) {
        // Skips the 14 letters of the name and the blank after it. The min keeps substr in range
        // when the line is the bare name, which then gives an empty text.
        patientTexts = line.substr(std::min(line.size(), size_t(15)));
        line = "SetPatientData";
      }
      out += line + "\n";
      from = end + 1;
    }
    return out;
  }
  // The viewport 0 of monitor 0 active, showing the slot.
  void Activate(int32_t Slot, size_t Monitor = 0) {
    // Sets the slot number directly and loads nothing, so a test can also activate an empty or a
    // free slot. The form has one active viewport for all monitors.
    TFORM_MAIN* viewport = monitors[Monitor].viewports[0];
    viewport->FSeriesSlot = Slot;
    form->current = viewport;
  }
  // Runs the button's handler before it returns. A handler that opens the palette window waits
  // inside this call, so AnswerPalette has to be called before it.
  static void Click(const Monitor& m, Button b) { (m.toolbar->*b)->Click(); }
  // The palette window that the next click opens takes item Item (or is cancelled when
  // -1); its position is kept.
  void AnswerPalette(int Item) {
    // The zero timer fires only once an event loop runs, which is the one of the open palette
    // window. The window is looked up among the components of the toolbars, and its position is
    // stored before a button closes it.
    QTimer::singleShot(0, [this, Item] {
      Td3dPalSelection* window = nullptr;
      for (const Monitor& m : monitors)
        for (int i = 0; i < m.toolbar->ComponentCount() && !window; ++i)
          window = dynamic_cast<Td3dPalSelection*>(m.toolbar->Components(i));
      ASSERT_NE(window, nullptr);
      paletteAt = {window->Left(), window->Top()};
      if (Item < 0) {
        window->wColorBtn16->Click();
        return;
      }
      window->ListView1->SetItemIndex(Item);
      window->wColorBtn18->Click();
    });
  }
  static QImage GrabHost(const Monitor& m) {
    Application->ProcessMessages();
    return m.host->Widget()->grab().toImage();
  }
  static std::array<int32_t, 4> Bounds(const TControl* c) { return {c->Left(), c->Top(), c->Width(), c->Height()}; }
  static bool ViewportsShown(const Monitor& m) {
    // False as soon as one viewport is hidden; it does not tell that all four are.
    for (TFORM_MAIN* v : m.viewports)
      if (!v->Visible()) return false;
    return true;
  }

  const Recorder rec{standIn("full")};
  std::vector<Monitor> monitors;
  std::string patientTexts;
  std::pair<int32_t, int32_t> paletteAt{-1, -1};
};

// ---- open buttons ---------------------------------------------------------------------

TEST_F(Toolbar3D, AFirst3DVolumeCoversTheViewerAreaInTheLibrarysOrderAndCloseGivesItBack) {
  LoadSlices(4, 3);
  Monitor& m = AddMonitor(1);
  // The report window and the portal viewer give the area up.
  auto* report = new TForm(m.host);
  auto* portal = new TForm(m.host);
  ReportFormTable[0] = report;
  PortalViewerTable[0] = portal;
  report->Show();
  portal->Show();
  Activate(4);
  // The viewer area is what remains beside the panel and below the toolbar: 800 - 270 = 530 wide
  // and 600 - 80 = 520 high, the size that InitD3D must receive.
  Click(m, &T::SpeedButton70);
  EXPECT_EQ(Calls(), "InitD3D 530x520\n" + kFirstShowing + loadCalls(3) + "SetPalette 4\nSetMode 2\n");
  EXPECT_EQ(patientTexts, "Doe^John|" + std::string(form->Store.HeaderInfos(4, 1)->BirthDate) + "|" +
                              form->Store.HeaderInfos(4, 1)->StudyDate);
  EXPECT_TRUE(m.view->Visible());
  EXPECT_EQ(Bounds(m.view), (std::array<int32_t, 4>{270, 80, 530, 520}));
  for (TFORM_MAIN* v : m.viewports) EXPECT_FALSE(v->Visible());
  EXPECT_FALSE(report->Visible());
  EXPECT_FALSE(portal->Visible());
  // The open buttons leave FMode at -1 although they send a SetMode; the on/off commands are the
  // ones that store their mode there.
  EXPECT_EQ(m.view->FMode, -1);

  Click(m, &T::SpeedButton70);  // the same series again: another palette
  EXPECT_EQ(Calls(), "SetPalette 2\nSetMode 2\n");

  Click(m, &T::SpeedButton71);
  EXPECT_EQ(Calls(), kRemoveAll);
  EXPECT_FALSE(m.view->Visible());
  EXPECT_TRUE(ViewportsShown(m));
  EXPECT_EQ(m.host->Tag, 3);
  // Layout 3 splits the area beside the panel into two by two: 533 / 2 gives 266 and (600 - 82) /
  // 2 gives 259. Viewport 3 is the lower right one, one width and one height away from (267, 82).
  EXPECT_EQ(Bounds(m.viewports[3]), (std::array<int32_t, 4>{267 + 266, 82 + 259, 266, 259}));
  Click(m, &T::SpeedButton71);  // closed already: nothing to hand back
  EXPECT_EQ(Calls(), "");
}

struct OpenCase {
  const char* name;
  Button button;
  // Calls after the load for the first click, and the complete calls for the second. They differ
  // for the two MPR buttons, which set no palette at first, and for vol_3d, which goes from
  // palette 4 to 2.
  std::string first, again;
};
void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }

class OpenButton : public Toolbar3D, public testing::WithParamInterface<OpenCase> {};

TEST_P(OpenButton, SetsItsModeAndPaletteOnTheFirstOpenAndOnEveryNextClick) {
  LoadSlices(4, 2);
  Monitor& m = AddMonitor(0);
  Activate(4);
  Click(m, GetParam().button);
  EXPECT_EQ(Calls(), "InitD3D 530x520\n" + kFirstShowing + loadCalls(2) + GetParam().first);
  EXPECT_EQ(Bounds(m.view), (std::array<int32_t, 4>{0, 80, 530, 520}));  // open buttons never reduce
  Click(m, GetParam().button);
  EXPECT_EQ(Calls(), GetParam().again);
}

INSTANTIATE_TEST_SUITE_P(Table, OpenButton,
                         testing::Values(OpenCase{"mpr_2d", &T::SpeedButton18, "SetMode 1\n", "SetPalette 2\nSetMode 1\n"},
                                         OpenCase{"mpr_3d", &T::SpeedButton66, "SetMode 0\n", "SetPalette 2\nSetMode 0\n"},
                                         OpenCase{"mip_2d", &T::SpeedButton67, "SetPalette 1\nSetMode 3\n",
                                                  "SetPalette 1\nSetMode 3\n"},
                                         OpenCase{"mip_3d", &T::SpeedButton68, "SetPalette 1\nSetMode 2\n",
                                                  "SetPalette 1\nSetMode 2\n"},
                                         OpenCase{"vol_2d", &T::SpeedButton69, "SetPalette 2\nSetMode 3\n",
                                                  "SetPalette 2\nSetMode 3\n"},
                                         OpenCase{"vol_3d", &T::SpeedButton70, "SetPalette 4\nSetMode 2\n",
                                                  "SetPalette 2\nSetMode 2\n"}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(Toolbar3D, A2DMipOverAn3DMprSwitchesModeAndPaletteWithoutHandingTheSeriesAgain) {
  LoadSlices(0, 2);
  Monitor& m = AddMonitor(1);
  Activate(0);
  Click(m, &T::SpeedButton66);
  Calls();
  Activate(199);  // another active viewport does not change the view's series
  Click(m, &T::SpeedButton67);
  EXPECT_EQ(Calls(), "SetPalette 1\nSetMode 3\n");
}

struct EmptyCase {
  const char* name;
  int32_t slot;  // of the active viewport; -1: none active
  Button button;
  bool opens;
  std::string calls;  // after the first showing
};
void PrintTo(const EmptyCase& c, std::ostream* os) { *os << c.name; }

class WithoutSeries : public Toolbar3D, public testing::WithParamInterface<EmptyCase> {};

TEST_P(WithoutSeries, OpensAnEmptyViewOrNothing) {
  const EmptyCase& c = GetParam();
  Monitor& m = AddMonitor(1);
  if (c.slot >= 0) Activate(c.slot);
  Click(m, c.button);
  EXPECT_EQ(m.view->Visible(), c.opens);
  EXPECT_EQ(ViewportsShown(m), !c.opens);
  EXPECT_EQ(Calls(), c.opens ? "InitD3D 530x520\n" + kFirstShowing + c.calls : "");
}

// No slices are loaded here. An open button needs an active viewport, an on/off button does not.
// Slot 199 skips the load and only sets mode 10, while the free slot 7 runs the whole load with 0
// images.
INSTANTIATE_TEST_SUITE_P(
    Table, WithoutSeries,
    testing::Values(EmptyCase{"open_without_active_viewport", -1, &T::SpeedButton67, false, ""},
                    EmptyCase{"on_off_without_active_viewport", -1, &T::SpeedButton64, true, "SetMode 10\n"},
                    EmptyCase{"open_on_the_empty_slot", 199, &T::SpeedButton67, true, "SetMode 10\n"},
                    // A free slot in range is handed over as it is: no images, no texts.
                    EmptyCase{"open_on_a_free_slot", 7, &T::SpeedButton67, true,
                              loadCalls(0) + "SetPalette 1\nSetMode 3\n"}),
    [](const auto& i) { return std::string(i.param.name); });

// ---- palette buttons ------------------------------------------------------------------

struct PlaceCase {
  const char* name;
  int32_t menu;
  Button button;
  int32_t left, height;
};
void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

class Placement : public Toolbar3D, public testing::WithParamInterface<PlaceCase> {};

// With the panel on the right, the palette and on/off commands leave a strip below.
TEST_P(Placement, OnlyPaletteAndOnOffCommandsReduceTheHeightWithThePanelOnTheRight) {
  const PlaceCase& c = GetParam();
  LoadSlices(0, 1);
  Monitor& m = AddMonitor(c.menu);
  Activate(0);
  // These two buttons open the palette window and would wait in it, so the answer is queued first.
  // The on/off and open buttons ask nothing and need none.
  if (c.button == &T::SpeedButton72 || c.button == &T::SpeedButton73) AnswerPalette(0);
  Click(m, c.button);
  EXPECT_EQ(Bounds(m.view), (std::array<int32_t, 4>{c.left, 80, 530, c.height}));
  EXPECT_TRUE(m.view->Visible());
}

// With the panel on the right, 520 - 132 - 2 leaves 386 for palette and on/off commands. An open
// button keeps 520 there, and so does a palette command with the panel on the left.
INSTANTIATE_TEST_SUITE_P(Table, Placement,
                         testing::Values(PlaceCase{"palette_panel_right", 0, &T::SpeedButton72, 0, 520 - 132 - 2},
                                         PlaceCase{"on_off_panel_right", 0, &T::SpeedButton65, 0, 386},
                                         PlaceCase{"open_panel_right", 0, &T::SpeedButton69, 0, 520},
                                         PlaceCase{"palette_panel_left", 1, &T::SpeedButton73, 270, 520}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(Toolbar3D, APaletteChoiceOpensTheViewWithItOrChangesTheOpenOne) {
  LoadSlices(0, 2);
  AddMonitor(0);
  Monitor& m = AddMonitor(1);
  // The active viewport is on the first monitor while the clicks go to the second one's toolbar:
  // the series follows the active viewport, the place of the view follows the toolbar.
  Activate(0);
  AnswerPalette(1);
  Click(m, &T::SpeedButton72);
  // Placed on the screen beside the second monitor's panel, below its toolbar.
  EXPECT_EQ(paletteAt, std::make_pair(800 + 270 + 450, 80));
  EXPECT_EQ(Calls(), "InitD3D 530x520\n" + kFirstShowing + loadCalls(2) + "SetPalette 3\nSetMode 3\n");
  AnswerPalette(0);
  Click(m, &T::SpeedButton73);
  EXPECT_EQ(Calls(), "SetPalette 2\nSetMode 2\n");
  // One window per click, none left afterwards.
  for (int i = 0; i < m.toolbar->ComponentCount(); ++i)
    EXPECT_EQ(dynamic_cast<Td3dPalSelection*>(m.toolbar->Components(i)), nullptr);
}

TEST_F(Toolbar3D, ACancelledPaletteWindowChangesNothingOpenOrClosed) {
  LoadSlices(0, 2);
  Monitor& m = AddMonitor(0);
  Activate(0);
  AnswerPalette(-1);
  // Cancelled while the view is closed, the click must not even initialise the library; the second
  // half repeats it with the view open.
  Click(m, &T::SpeedButton72);
  EXPECT_EQ(paletteAt, std::make_pair(450, 80));
  EXPECT_FALSE(m.view->Visible());
  EXPECT_TRUE(ViewportsShown(m));
  EXPECT_EQ(Calls(), "");
  Click(m, &T::SpeedButton67);
  Calls();
  AnswerPalette(-1);
  Click(m, &T::SpeedButton73);
  EXPECT_EQ(Calls(), "");
  EXPECT_TRUE(m.view->Visible());
}

// ---- without the library --------------------------------------------------------------

TEST_F(Toolbar3D, WithoutTheLibraryEveryOpenAndPaletteButtonSaysSoAndShowsNothing) {
  LoadSlices(0, 1);
  for (const std::string& library : {std::string("/nonexistent/RERAZ.so"), standIn("missing")}) {
    SCOPED_TRACE(library);
    ScriptedMessageBoxes boxes;
    Monitor& m = AddMonitor(1, library);
    boxes.boxes.clear();  // the list of missing entries at creation
    Activate(0);
    for (Button b : {&T::SpeedButton18, &T::SpeedButton66, &T::SpeedButton67, &T::SpeedButton68, &T::SpeedButton69,
                     &T::SpeedButton70, &T::SpeedButton72, &T::SpeedButton73}) {
      // No palette answer is queued for the last two buttons, so the message has to come instead
      // of the palette window and not after it.
      Click(m, b);
      ASSERT_EQ(boxes.boxes.size(), 1u);
      EXPECT_EQ(boxes.boxes[0].caption, "DirectX 8.1 not found");
      EXPECT_EQ(boxes.boxes[0].text,
                "Please install the latest version of DirectX.\nRERAZ.so konnte nicht geladen werden. Bitte "
                "installieren Sie xLumo neu.");
      EXPECT_EQ(boxes.boxes[0].type & 0xF0u, 0u);  // no icon
      EXPECT_FALSE(m.view->Visible());
      boxes.boxes.clear();
    }
    // The on/off commands ask nothing: an empty view, and no entry is called that is not there.
    Click(m, &T::SpeedButton62);
    EXPECT_TRUE(m.view->Visible());
    Click(m, &T::SpeedButton62);
    EXPECT_FALSE(m.view->Visible());
    EXPECT_TRUE(boxes.boxes.empty());
    // The active viewport dies with the host, so the pointer is cleared before. Removing the entry
    // keeps TearDown from deleting the host twice and lets the next round build monitor 0 again.
    form->current = nullptr;
    delete m.host;
    monitors.pop_back();
  }
}

// ---- on/off, release, other monitors ----------------------------------------------------

TEST_F(Toolbar3D, OnOffOpensInItsModeClosesOnItsModeAndSwitchesAnother) {
  LoadSlices(0, 2);
  Monitor& m = AddMonitor(1);
  Activate(0);
  Click(m, &T::SpeedButton63);
  EXPECT_EQ(Calls(), "InitD3D 530x520\n" + kFirstShowing + loadCalls(2) + "SetMode 1\n");
  EXPECT_EQ(m.view->FMode, 1);
  Click(m, &T::SpeedButton63);
  EXPECT_EQ(Calls(), kRemoveAll);
  EXPECT_FALSE(m.view->Visible());
  EXPECT_EQ(m.view->FMode, 1);  // the close keeps the mode

  // FMode is still 1 from the closed view, yet this opens in mode 0 and loads the series again,
  // since the close had removed it. The next click finds the view open in another mode and only
  // switches.
  Click(m, &T::SpeedButton62);
  EXPECT_EQ(Calls(), "NewD3DWindowsize 530x520\n" + loadCalls(2) + "SetMode 0\n");
  Click(m, &T::SpeedButton63);
  EXPECT_EQ(Calls(), "SetMode 1\n");
  EXPECT_EQ(m.view->FMode, 1);
  EXPECT_TRUE(m.view->Visible());
}

TEST_F(Toolbar3D, ReleasingAllSeriesClosesViewsThatAnOpenButtonOpened) {
  LoadSlices(0, 2);
  Monitor& m = AddMonitor(1);
  Activate(0);
  Click(m, &T::SpeedButton68);
  Calls();
  form->Store.FreeAllSeries();
  EXPECT_EQ(Calls(), kRemoveAll);
  EXPECT_FALSE(m.view->Visible());
  EXPECT_TRUE(ViewportsShown(m));
  EXPECT_FALSE(form->Store.IsSeriesSlotUsed(0));
}

TEST_F(Toolbar3D, AnOpenOnAnotherMonitorClosesTheFirstView) {
  LoadSlices(0, 2);
  Monitor& first = AddMonitor(1);
  Monitor& second = AddMonitor(0);
  Activate(0);
  Click(first, &T::SpeedButton70);
  Calls();
  Click(second, &T::SpeedButton67);
  EXPECT_EQ(Calls(), kRemoveAll + "InitD3D 530x520\n" + kFirstShowing + loadCalls(2) + "SetPalette 1\nSetMode 3\n");
  EXPECT_FALSE(first.view->Visible());
  EXPECT_TRUE(ViewportsShown(first));
  EXPECT_TRUE(second.view->Visible());
}

// ---- the real library -------------------------------------------------------------------

TEST_F(Toolbar3D, A2DMipOfTheBallFillsTheViewerAreaAndCloseBringsTheViewportsBack) {
  LoadSlices(0, 24);
  PaintBall(0, 24);
  Monitor& m = AddMonitor(1, std::string(XLUMO_BIN_DIR) + "/RERAZ.so");
  // Stops here if the real library did not load, because the click would then bring up a message
  // box instead of the view.
  ASSERT_EQ(m.view->FLibraryPresent, 1);
  Activate(0);
  Click(m, &T::SpeedButton67);
  Application->ProcessMessages();
  // Draws the render window at once, so that the grab below contains the finished projection.
  m.view->FRenderWindow->Repaint();
  const QImage mip = GrabHost(m);
  if (const char* shots = std::getenv("XLUMO_KEEP_SHOTS")) mip.save(QString(shots) + "/mip_2d.png");
  // Bright ball pixels in the area from (270, 80); left of it the host stays black.
  int bright = 0;
  for (int y = 82; y < mip.height(); ++y)
    for (int x = 270; x < mip.width(); ++x) bright += qGray(mip.pixel(x, y)) > 150;
  // A lower limit rather than an exact count, as the picture comes from real rendering. The rows
  // start at 82 to leave out the toolbar.
  EXPECT_GT(bright, 200);
  EXPECT_EQ(CountPicture(mip, QRect(0, 100, 260, 480)).nonBlack, 0);

  Click(m, &T::SpeedButton71);
  const QImage back = GrabHost(m);
  if (const char* shots = std::getenv("XLUMO_KEEP_SHOTS")) back.save(QString(shots) + "/mip_closed.png");
  EXPECT_TRUE(ViewportsShown(m));
  // Viewport 0 shows the grey slice again where layout 3 puts it.
  EXPECT_EQ(Bounds(m.viewports[0]), (std::array<int32_t, 4>{267, 82, 266, 259}));
  // The point (400, 212) is about the middle of viewport 0, half of 266 by 259 away from its
  // corner.
  EXPECT_TRUE(IsGrey(back.pixel(267 + 133, 82 + 130))) << std::hex << back.pixel(267 + 133, 82 + 130);
}

}  // namespace

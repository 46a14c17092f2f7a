// Cine playback in real viewports on Qt's offscreen platform: the order of the
// frames and rows, the two options of the cine window, stopping, nesting, and
// everything that may free what the loop plays while it lets messages through.
#include "Cine.h"
#include "ViewportTestSupport.h"

#include "CoreFlags.h"
#include "FormTables.h"
#include "SlideBar.h"
#include "TPanel.h"
#include "TScrollBar.h"
#include "TSpeedButton.h"
#include "TTimer.h"
#include "WinApi.h"
#include "wBtn2.h"

#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

namespace {

// The greys of the three frames.
constexpr int kFrameGreys[3] = {60, 130, 200};

// A uniform grey: a window so wide that the stored value shows as that grey.
int16_t StoredValueOf(int grey) { return static_cast<int16_t>(std::lround((grey / 255.0 - 0.5) * 4000.0)); }

dicomfiles::Image ThreeFrames() {
  dicomfiles::Image image;
  image.rows = image.columns = 32;
  image.frames = 3;
  image.centre = "0";
  image.width = "4001";
  for (int grey : kFrameGreys)
    image.pixels.insert(image.pixels.end(), 32 * 32, static_cast<uint16_t>(StoredValueOf(grey)));
  return image;
}

// A viewport that reports every repaint.
class CineViewport : public TFORM_MAIN {
public:
  using TFORM_MAIN::TFORM_MAIN;
  void RedrawViewport() override {
    TFORM_MAIN::RedrawViewport();
    ++paints;
    if (onPaint) onPaint();
  }
  std::function<void()> onPaint;
  int paints = 0;
};

class CineTest : public ViewportTest {
protected:
  void SetUp() override {
    ViewportTest::SetUp();
    AbortFlag = false;
    cine = new TCineForm(nullptr);
    ControlTable[13] = cine;
  }
  void TearDown() override {
    timers.clear();
    delete cine;
    ControlTable.fill(nullptr);
    AbortFlag = false;
    ViewportTest::TearDown();
  }

  // A 200 x 200 viewport of slot 0 with image 1 active and no delay.
  CineViewport* Player(int32_t layout = 1) {
    auto* v = MakeViewport<CineViewport>(200, 200, layout, 0);
    v->UpdateScrollBar();
    v->RedrawViewport();
    v->paints = 0;
    v->FCineDelay = 0;
    Record(0, 1).Active = 1;
    return v;
  }
  void LoadRows(int count) { LoadSeries(0, std::vector<dicomfiles::Image>(static_cast<size_t>(count), GreyCt(16))); }

  // Runs Action once, Ms milliseconds from now, while messages are let through.
  void After(unsigned Ms, std::function<void()> Action) {
    auto timer = std::make_unique<TTimer>(nullptr);
    TTimer* t = timer.get();
    t->SetInterval(Ms);
    t->OnTimer = [t, Action](TObject*) {
      t->SetEnabled(false);
      Action();
    };
    t->SetEnabled(true);
    timers.push_back(std::move(timer));
  }
  // Runs Action once V has painted more than N times, looked at every 20 ms while
  // messages are let through: a slow machine gets the steps it needs.
  void AfterPaints(CineViewport* V, int N, std::function<void()> Action) {
    After(20, [this, V, N, Action] {
      if (V->paints > N)
        Action();
      else
        AfterPaints(V, N, Action);
    });
  }
  // Ends a run that a fault keeps going, so the test fails instead of hanging.
  void Guard(TFORM_MAIN* v) {
    const auto alive = v->AliveToken();
    After(5000, [this, v, alive] {
      guardFired = true;
      if (*alive) v->FCineRunning = 0;
    });
  }

  // The grey in the middle of the first panel, as the viewport shows it.
  static int ShownGrey(TFORM_MAIN* v) {
    const QImage shown = v->PAN_IMG_BACK->Widget()->grab().toImage();
    const TImage* panel = v->ImagePanel(1);
    return qRed(shown.pixel(panel->Left() + panel->Width() / 2, panel->Top() + panel->Height() / 2));
  }

  TCineForm* cine = nullptr;
  std::vector<std::unique_ptr<TTimer>> timers;
  bool guardFired = false;
};

// ---- the order of the steps ---------------------------------------------------

struct OrderCase {
  const char* name;
  bool multiframe;
  bool backward;
  bool smooth;
  std::vector<int32_t> shown;  // frame or scroll position after each step
};
void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

class CineOrder : public CineTest, public testing::WithParamInterface<OrderCase> {};

TEST_P(CineOrder, StepsFollowTheOptionsOfTheCineWindow) {
  const OrderCase& c = GetParam();
  if (c.multiframe)
    LoadSeries(0, {ThreeFrames()});
  else
    LoadRows(10);
  CineViewport* v = Player();
  if (!c.multiframe) {
    ASSERT_EQ(v->ScrollBar1->Max(), 9);
  }
  cine->cbRunBackward->SetChecked(c.backward);
  cine->cbSmooth->SetChecked(c.smooth);
  v->FFullRedraw = c.smooth ? 0 : 1;

  std::vector<int32_t> shown;
  std::vector<int> greys;
  bool smoothEveryStep = true;
  v->onPaint = [&] {
    shown.push_back(c.multiframe ? Record(0, 1).CurrentFrame : v->ScrollBar1->Position());
    if (c.multiframe) greys.push_back(ShownGrey(v));
    smoothEveryStep = smoothEveryStep && v->FFullRedraw == (c.smooth ? 1 : 0);
    if (shown.size() == c.shown.size()) v->FCineRunning = 0;
  };
  Guard(v);
  v->StartCine();
  EXPECT_FALSE(guardFired);
  EXPECT_EQ(shown, c.shown);
  EXPECT_TRUE(smoothEveryStep);
  EXPECT_EQ(v->FCineRunning, 0);
  // What a person sees follows the frames.
  for (size_t k = 0; k < greys.size(); ++k) EXPECT_NEAR(greys[k], kFrameGreys[c.shown[k]], 2) << "step " << k;
}

INSTANTIATE_TEST_SUITE_P(
    Table, CineOrder,
    testing::Values(OrderCase{"frames_restart", true, false, false, {1, 2, 0, 1, 2, 0, 1}},
                    OrderCase{"frames_run_backward_smoothed", true, true, true, {1, 2, 1, 0, 1, 2, 1}},
                    OrderCase{"rows_restart", false, false, false, {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2}},
                    OrderCase{"rows_run_backward",
                              false,
                              true,
                              false,
                              {1, 2, 3, 4, 5, 6, 7, 8, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2}}),
    [](const auto& i) { return std::string(i.param.name); });

// ---- starting and stopping ---------------------------------------------------

TEST_F(CineTest, NoActiveImageDoesNothing) {
  LoadSeries(0, {ThreeFrames()});
  CineViewport* v = Player();
  Record(0, 1).Active = 0;
  v->StartCine();
  EXPECT_EQ(v->paints, 0);
  EXPECT_EQ(v->FCineRunning, 0);
  EXPECT_EQ(Record(0, 1).CurrentFrame, 0);
}

TEST_F(CineTest, StopsByTheFlagAndKeepsTheFrameReached) {
  LoadSeries(0, {ThreeFrames()});
  CineViewport* v = Player();
  v->FCineDelay = -20;  // counts as 0
  AfterPaints(v, 2, [v] { v->FCineRunning = 0; });
  Guard(v);
  v->StartCine();
  EXPECT_FALSE(guardFired);
  EXPECT_GT(v->paints, 2);
  // The last step painted stays.
  const int32_t frame = Record(0, 1).CurrentFrame;
  EXPECT_NEAR(ShownGrey(v), kFrameGreys[frame], 2);
}

TEST_F(CineTest, WithoutACineWindowBothOptionsAreOff) {
  LoadSeries(0, {ThreeFrames()});
  CineViewport* v = Player();
  delete cine;
  cine = nullptr;
  ControlTable[13] = new TForm(nullptr);  // a placeholder, not a cine window
  std::unique_ptr<TForm> placeholder(ControlTable[13]);
  std::vector<int32_t> frames;
  v->onPaint = [&] {
    frames.push_back(Record(0, 1).CurrentFrame);
    EXPECT_EQ(v->FFullRedraw, 0);
    if (frames.size() == 3) v->FCineRunning = 0;
  };
  v->StartCine();
  EXPECT_EQ(frames, (std::vector<int32_t>{1, 2, 0}));
  ControlTable[13] = nullptr;
}

// ---- what may go away while cine runs ------------------------------------------

struct GoneCase {
  const char* name;
  bool multiframe;
  std::function<void(CineTest* test, std::unique_ptr<TForm>& viewport)> action;
};
void PrintTo(const GoneCase& c, std::ostream* os) { *os << c.name; }

class CineGone : public CineTest, public testing::WithParamInterface<GoneCase> {};

TEST_P(CineGone, LoopEndsWithoutTouchingWhatWent) {
  const GoneCase& c = GetParam();
  if (c.multiframe)
    LoadSeries(0, {ThreeFrames()});
  else
    LoadRows(10);
  CineViewport* v = Player();
  std::unique_ptr<TForm> owned(viewports.back().release());
  viewports.pop_back();
  const auto alive = v->AliveToken();
  After(40, [this, &c, &owned] { c.action(this, owned); });
  Guard(v);
  v->StartCine();
  EXPECT_FALSE(guardFired);
  if (*alive) {
    EXPECT_EQ(v->FCineRunning, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, CineGone,
    testing::Values(
        GoneCase{"frames_free_all_series", true,
                 [](CineTest*, std::unique_ptr<TForm>&) { NEWDATAFORM->Store.FreeAllSeries(); }},
        GoneCase{"rows_free_all_series", false,
                 [](CineTest*, std::unique_ptr<TForm>&) { NEWDATAFORM->Store.FreeAllSeries(); }},
        GoneCase{"frames_slot_199", true,
                 [](CineTest*, std::unique_ptr<TForm>& v) { static_cast<TFORM_MAIN*>(v.get())->FSeriesSlot = 199; }},
        GoneCase{"rows_slot_199", false,
                 [](CineTest*, std::unique_ptr<TForm>& v) { static_cast<TFORM_MAIN*>(v.get())->FSeriesSlot = 199; }},
        GoneCase{"frames_ctrl_u_removes_the_image", true,
                 [](CineTest*, std::unique_ptr<TForm>& v) {
                   WORD key = 'U';
                   static_cast<TFORM_MAIN*>(v.get())->FormKeyDown(nullptr, key, ssCtrl);
                 }},
        GoneCase{"rows_abort_flag", false, [](CineTest*, std::unique_ptr<TForm>&) { AbortFlag = true; }},
        GoneCase{"frames_viewport_closed", true, [](CineTest*, std::unique_ptr<TForm>& v) { v.reset(); }},
        GoneCase{"rows_viewport_closed", false, [](CineTest*, std::unique_ptr<TForm>& v) { v.reset(); }}),
    [](const auto& i) { return std::string(i.param.name); });

// ---- nested starts ----------------------------------------------------------------

TEST_F(CineTest, ASecondStartNestsOnTheSameFlagAndBothEndWithIt) {
  LoadSeries(0, {ThreeFrames()});
  CineViewport* v = Player();
  bool innerReturned = false;
  After(30, [&] {
    v->StartCine();
    innerReturned = true;
  });
  After(90, [v] { v->FCineRunning = 0; });
  Guard(v);
  v->StartCine();
  EXPECT_FALSE(guardFired);
  EXPECT_TRUE(innerReturned);
  EXPECT_EQ(v->FCineRunning, 0);
}

// A start on another viewport holds the first loop inside its message pass until
// the second one ends; then the first goes on.
TEST_F(CineTest, AStartOnAnotherViewportHoldsTheFirstUntilItEnds) {
  LoadSeries(0, {ThreeFrames()});
  LoadSeries(2, std::vector<dicomfiles::Image>(10, GreyCt(16)));
  CineViewport* first = Player();
  CineViewport* second = MakeViewport<CineViewport>(200, 200, 1, 2);
  second->UpdateScrollBar();
  second->FCineDelay = 0;
  Record(2, 1).Active = 1;

  int firstPaintsWhenSecondStarted = -1;
  int firstPaintsWhileSecondRan = -1;
  second->onPaint = [&] {
    if (second->paints == 1) firstPaintsWhenSecondStarted = first->paints;
    if (second->paints == 10) {
      firstPaintsWhileSecondRan = first->paints;
      second->FCineRunning = 0;
    }
  };
  int firstPaintsAfter = 0;
  first->onPaint = [&] {
    if (firstPaintsWhileSecondRan >= 0 && ++firstPaintsAfter == 3) first->FCineRunning = 0;
  };
  After(30, [&] { second->StartCine(); });
  Guard(first);
  Guard(second);
  first->StartCine();
  EXPECT_FALSE(guardFired);
  // The first takes no step while the second runs: at most the repaint of the step it
  // was in when the second started still comes.
  EXPECT_GE(firstPaintsWhileSecondRan, firstPaintsWhenSecondStarted);
  EXPECT_LE(firstPaintsWhileSecondRan, firstPaintsWhenSecondStarted + 1);
  EXPECT_EQ(firstPaintsAfter, 3);
}

// ---- the cine window -----------------------------------------------------------

TEST_F(CineTest, WindowStartsStopsAndSetsTheDelayOfTheActiveViewport) {
  LoadSeries(0, {ThreeFrames()});
  CineViewport* v = Player();
  form->current = v;
  cine->Speed->SetValue(40);
  EXPECT_EQ(v->FCineDelay, 40);
  // The slide bar moved while cine runs: the running loop takes the new delay.
  After(60, [&] {
    cine->Speed->SetValue(2);
    AfterPaints(v, 4, [&] { cine->SpeedButton20Click(cine->SpeedButton20); });
  });
  Guard(v);
  cine->SpeedButton27Click(cine->SpeedButton27);
  EXPECT_FALSE(guardFired);
  EXPECT_EQ(v->FCineDelay, 2);
  EXPECT_EQ(v->FCineRunning, 0);
  EXPECT_GT(v->paints, 4);
}

// A clip whose file gives its frame rate (30 frames per second) starts at it, and the
// window's slide bar shows it. A delay chosen for that clip holds when it starts again;
// the rate does not carry over to a file without one, which plays at the chosen delay.
TEST_F(CineTest, AFileWithAFrameRateStartsAtItAndTheChosenDelayHoldsForIt) {
  dicomfiles::Image clip = ThreeFrames();
  clip.modality = "US";
  clip.frameTime = "33.3";
  clip.cineRate = "30";
  clip.displayFrameRate = "30";
  LoadSeries(0, {clip});
  CineViewport* v = Player();
  form->current = v;
  std::vector<DWORD> ticks;
  DWORD started = 0;
  const auto playSteps = [&](size_t steps) {
    ticks.clear();
    started = GetTickCount();
    v->paints = 0;
    v->onPaint = [&, steps] {
      ticks.push_back(GetTickCount());
      if (ticks.size() == steps) v->FCineRunning = 0;
    };
    Guard(v);
    cine->SpeedButton27Click(cine->SpeedButton27);
    EXPECT_FALSE(guardFired);
  };
  playSteps(7);
  EXPECT_EQ(v->FCineDelay, 33);
  EXPECT_EQ(cine->Speed->Value(), 33);
  // Each step lasts the delay at least, whatever else the machine does: the seventh
  // starts six delays after the first.
  ASSERT_EQ(ticks.size(), 7u);
  EXPECT_GE(ticks.back() - started, 6u * 33u);

  cine->Speed->SetValue(60);
  EXPECT_EQ(v->FCineDelay, 60);
  playSteps(2);
  EXPECT_EQ(v->FCineDelay, 60);
  EXPECT_EQ(cine->Speed->Value(), 60);

  // Another clip with its rate, then a series without one.
  clip.frameTime = "";
  clip.cineRate = "";
  clip.displayFrameRate = "25";
  LoadSeries(0, {clip});
  Record(0, 1).Active = 1;
  playSteps(2);
  EXPECT_EQ(v->FCineDelay, 40);
  EXPECT_EQ(cine->Speed->Value(), 40);
  LoadSeries(0, {ThreeFrames()});
  Record(0, 1).Active = 1;
  playSteps(2);
  EXPECT_EQ(v->FCineDelay, 60);
  EXPECT_EQ(cine->Speed->Value(), 60);
}

TEST_F(CineTest, WindowDoesNothingWithoutAVisibleActiveViewport) {
  LoadSeries(0, {ThreeFrames()});
  CineViewport* v = Player();
  for (IViewport* current : {static_cast<IViewport*>(nullptr), static_cast<IViewport*>(v)}) {
    form->current = current;
    if (current) v->Hide();
    v->FCineRunning = 1;
    cine->Speed->SetValue(cine->Speed->Value() + 2);
    cine->SpeedButton20Click(nullptr);
    cine->SpeedButton27Click(nullptr);
    EXPECT_EQ(v->FCineDelay, 0);
    EXPECT_EQ(v->FCineRunning, 1);
    EXPECT_EQ(v->paints, 0);
  }
  v->FCineRunning = 0;
}

}  // namespace

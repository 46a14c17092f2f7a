// The slide bar: value arithmetic, mouse and keys, and the look of the program's sliders.
#include "SlideBar.h"

#include "PaintedControls.h"
#include "TStringList.h"

#include <algorithm>
#include <climits>
#include <ostream>
#include <vector>

namespace {

struct TickCase {
  const char* name;
  int min, max, step;
  std::vector<int> values;  // the values that get a tick
};
void PrintTo(const TickCase& c, std::ostream* os) { *os << c.name; }

class SlideBarTicks : public PaintedForm, public testing::WithParamInterface<TickCase> {};

TEST_P(SlideBarTicks, TicksRunFromMinInStepsUpToMax) {
  const TickCase& c = GetParam();
  auto* bar = Make<TwSlideBar>(0, 0, 329, 40);
  bar->SetMax(c.max);
  bar->SetMin(c.min);
  bar->SetStepPerTick(c.step);
  bar->SetTickStyle(tsOwnerDraw);
  struct Tick {
    int x, y;
    bool left;
    int n;
  };
  std::vector<Tick> ticks;
  bar->OnOwnerDraw = [&](TCanvas*, int x, int y, bool left, int n) { ticks.push_back({x, y, left, n}); };
  bar->Repaint();
  ASSERT_EQ(ticks.size(), 2 * c.values.size());
  // tsVertHigh thumb: 10 wide, so the groove runs from L = 5 to R = 324.
  const int track = 329 - 10;
  for (size_t i = 0; i < c.values.size(); ++i) {
    const Tick& below = ticks[2 * i];
    const Tick& above = ticks[2 * i + 1];
    const int64_t v = c.values[i];
    const int x = v == c.max ? 323 : 5 + static_cast<int>((v - c.min) * track / (int64_t(c.max) - c.min));
    EXPECT_EQ(below.x, x) << "tick " << i;
    EXPECT_FALSE(below.left);
    EXPECT_TRUE(above.left);
    EXPECT_EQ(below.n, static_cast<int>(i));
    EXPECT_EQ(below.y, 21 + 3);  // B + TickSpace
    EXPECT_EQ(above.y, 18 - 3);  // T - TickSpace
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SlideBarTicks,
    testing::Values(TickCase{"zero_to_25_by_2_ends_at_24", 0, 25, 2, {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24}},
                    TickCase{"zero_to_10_by_1_ends_at_max", 0, 10, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
                    TickCase{"negative_range", -6, 6, 4, {-6, -2, 2, 6}},
                    TickCase{"step_beyond_range", 0, 10, 50, {0}},
                    TickCase{"whole_int_range", INT_MIN, INT_MAX, 1 << 30,
                             {INT_MIN, INT_MIN + (1 << 30), 0, 1 << 30}}),
    [](const auto& i) { return std::string(i.param.name); });

struct ThumbCase {
  const char* name;
  int width, height, min, max, value;
  int lowerMax;  // 0: keep Max
  TRect thumb;
};
void PrintTo(const ThumbCase& c, std::ostream* os) { *os << c.name; }

class SlideBarThumb : public PaintedForm, public testing::WithParamInterface<ThumbCase> {};

TEST_P(SlideBarThumb, ThumbRectRoundsHalvesToEvenAndStaysOnTheTrack) {
  const ThumbCase& c = GetParam();
  auto* bar = Make<TwSlideBar>(0, 0, c.width, c.height);
  bar->SetMax(c.max);
  bar->SetMin(c.min);
  bar->SetValue(c.value);
  if (c.lowerMax) bar->SetMax(c.lowerMax);
  bar->CalcThumbRect();
  EXPECT_EQ(bar->ThumbRect(), c.thumb);
}

// The default thumb is 10 x 20: the track is 90 pixels on a 100 x 20 slider.
INSTANTIATE_TEST_SUITE_P(
    Table, SlideBarThumb,
    testing::Values(ThumbCase{"middle", 100, 20, 0, 10, 5, 0, TRect(45, 0, 55, 20)},
                    ThumbCase{"third", 100, 20, 0, 3, 1, 0, TRect(30, 0, 40, 20)},
                    ThumbCase{"half_rounds_down_to_even", 100, 20, 0, 4, 1, 0, TRect(22, 0, 32, 20)},
                    ThumbCase{"half_rounds_up_to_even", 100, 20, 0, 4, 3, 0, TRect(68, 0, 78, 20)},
                    ThumbCase{"value_above_a_lowered_max", 100, 20, 0, 10, 8, 4, TRect(90, 0, 100, 20)},
                    ThumbCase{"vertical_min_at_bottom", 20, 100, 0, 10, 0, 0, TRect(5, 80, 15, 100)},
                    ThumbCase{"vertical_max_at_top", 20, 100, 0, 10, 10, 0, TRect(5, 0, 15, 20)},
                    ThumbCase{"whole_int_range", 100, 20, INT_MIN, INT_MAX, 0, 0, TRect(45, 0, 55, 20)},
                    ThumbCase{"smaller_than_the_thumb", 6, 5, 0, 10, 10, 0, TRect(0, -7, 10, 13)}),
    [](const auto& i) { return std::string(i.param.name); });

using SlideBars = PaintedForm;

TEST_F(SlideBars, ValueSetterEventsAndItsQuirk) {
  auto* bar = Make<TwSlideBar>(0, 0, 100, 20);
  std::string log;
  bar->OnChange = [&](TObject*) { log += "change " + std::to_string(bar->Value()) + " "; };
  bar->OnMinimum = [&](TObject*) { log += "min "; };
  bar->OnMaximum = [&](TObject*) { log += "max "; };
  bar->SetValue(10);
  bar->SetValue(10);  // unchanged: nothing
  EXPECT_EQ(log, "change 10 max ");
  log.clear();
  // Outside the range: ignored, yet OnChange fires (and OnMaximum for the old value).
  bar->SetValue(11);
  EXPECT_EQ(bar->Value(), 10);
  EXPECT_EQ(log, "change 10 max ");
  log.clear();
  bar->SetValue(0);
  EXPECT_EQ(log, "change 0 min ");

  // Refusals: Min not at or above Max, Max not at or below Min, Thickness 1..10.
  bar->SetMin(10);
  bar->SetMax(0);
  bar->SetMax(-3);
  EXPECT_EQ(bar->Min(), 0);
  EXPECT_EQ(bar->Max(), 10);
  bar->SetThickness(0);
  bar->SetThickness(11);
  EXPECT_EQ(bar->Thickness(), 2);
  bar->SetThickness(10);
  EXPECT_EQ(bar->Thickness(), 10);
  bar->SetStepPerTick(0);
  bar->SetStepPerTick(-5);
  EXPECT_EQ(bar->StepPerTick(), 1);
  // Lowering Max below Value leaves Value alone.
  bar->SetValue(8);
  bar->SetMax(5);
  EXPECT_EQ(bar->Value(), 8);

  TStringList labels;
  labels.Add("leise");
  labels.Add("laut");
  bar->SetLabels(&labels);
  labels.Clear();
  EXPECT_EQ(bar->Labels()->Count(), 2);
}

TEST_F(SlideBars, PressDragAndClicksBesideTheThumb) {
  auto* bar = Make<TwSlideBar>(0, 0, 100, 20);
  std::string log;
  bar->OnMouseUpTwo = [&](TObject*, TMouseButton, TShiftState, int, int) {
    log += "up " + std::to_string(bar->Value()) + " ";
  };
  bar->Repaint();  // the thumb rectangle of the last paint: at 0..10, its travel 90 pixels
  // A press on the thumb moves nothing; the thumb is held one pixel left of its centre.
  Mouse(bar, QEvent::MouseButtonPress, 4, 10);
  EXPECT_TRUE(bar->Focused());
  EXPECT_EQ(bar->Value(), 0);
  Mouse(bar, QEvent::MouseMove, 36, 10);  // thumb at 32: 3.56
  EXPECT_EQ(bar->Value(), 4);
  Mouse(bar, QEvent::MouseMove, 250, 10);  // captured: beyond the end gives Max
  EXPECT_EQ(bar->Value(), 10);
  Mouse(bar, QEvent::MouseButtonRelease, 55, 10);  // thumb at 51: 5.67
  EXPECT_EQ(bar->Value(), 6);
  EXPECT_EQ(log, "up 6 ");
  log.clear();
  // Beside the thumb (now at 54..64): one step towards the click, on release.
  Mouse(bar, QEvent::MouseButtonPress, 90, 10);
  EXPECT_EQ(bar->Value(), 6);
  Mouse(bar, QEvent::MouseButtonRelease, 90, 10);
  EXPECT_EQ(bar->Value(), 7);
  Click(bar, 2, 10);
  Click(bar, 2, 10);
  EXPECT_EQ(bar->Value(), 5);
  EXPECT_EQ(log, "up 7 up 6 up 5 ");
  // Without JumpToMouse a press on the thumb sets nothing either.
  bar->JumpToMouse = false;
  bar->Repaint();
  const TRect t = bar->ThumbRect();
  Mouse(bar, QEvent::MouseButtonPress, t.left + 1, 10);
  EXPECT_EQ(bar->Value(), 5);
  Mouse(bar, QEvent::MouseButtonRelease, t.left + 1, 10);
  EXPECT_EQ(bar->Value(), 5);
}

// The cine window's slider: 500 values on 189 pixels of travel. Its value is what its
// thumb shows: a click on the thumb keeps the value, a drag leaves the thumb under the
// pointer wherever it lets go, and the two ends give Min and Max.
TEST_F(SlideBars, TheValueIsTheOneTheThumbShows) {
  auto* bar = Make<TwSlideBar>(0, 0, 209, 18);
  bar->SetMax(500);
  bar->SetThumbStyle(tsSquarehollowVLine);
  bar->SetTicks(false);
  for (int value : {0, 1, 33, 100, 101, 499, 500}) {
    bar->SetValue(value);
    bar->Repaint();
    const TRect t = bar->ThumbRect();
    for (int x : {t.left, t.left + 10, t.right - 1}) {
      Click(bar, x, 9);
      EXPECT_EQ(bar->Value(), value) << "click at " << x;
    }
  }
  // Held at its centre and let go anywhere: the thumb lies under the pointer, held to
  // the ends of its travel, and the ends give exactly Min and Max.
  for (int x = -30; x <= 240; ++x) {
    bar->SetValue(100);
    bar->Repaint();
    const int centre = bar->ThumbRect().left + 10;
    Mouse(bar, QEvent::MouseButtonPress, centre, 9);
    Mouse(bar, QEvent::MouseMove, x, 9);
    Mouse(bar, QEvent::MouseButtonRelease, x, 9);
    bar->CalcThumbRect();
    const int left = std::clamp(x - 10, 0, 189);
    ASSERT_EQ(bar->ThumbRect().left, left) << "let go at " << x << ", value " << bar->Value();
    if (left == 0) {
      EXPECT_EQ(bar->Value(), 0);
    }
    if (left == 189) {
      EXPECT_EQ(bar->Value(), 500);
    }
  }
}

TEST_F(SlideBars, KeysStepByOneOrATenthOfTheRange) {
  auto* bar = Make<TwSlideBar>(0, 0, 100, 20);
  bar->SetMax(25);
  bar->SetFocus();
  std::vector<int> seen;
  bar->OnKeyDown = [&](TObject*, WORD&, TShiftState) { seen.push_back(bar->Value()); };
  const int keys[] = {Qt::Key_PageUp, Qt::Key_PageUp, Qt::Key_Right, Qt::Key_Up, Qt::Key_End,
                      Qt::Key_Right,  Qt::Key_PageDown, Qt::Key_Left, Qt::Key_Down, Qt::Key_Home,
                      Qt::Key_Left,   Qt::Key_PageDown};
  for (int k : keys) Key(bar, k);
  EXPECT_EQ(seen, (std::vector<int>{2, 4, 5, 6, 25, 25, 23, 22, 21, 0, 0, 0}));
  EXPECT_TRUE(bar->Focused());  // the arrows stay with the slider

  // The whole integer range: the step is a tenth of it, and nothing overflows. (A tick
  // for every value would be four billion ticks.)
  bar->SetTicks(false);
  bar->SetMin(INT_MIN);
  bar->SetMax(INT_MAX);
  bar->SetValue(0);
  Key(bar, Qt::Key_PageUp);
  EXPECT_EQ(bar->Value(), 429496729);
  Key(bar, Qt::Key_End);
  Key(bar, Qt::Key_PageUp);
  Key(bar, Qt::Key_Up);
  EXPECT_EQ(bar->Value(), INT_MAX);
  Key(bar, Qt::Key_Home);
  Key(bar, Qt::Key_PageDown);
  Key(bar, Qt::Key_Down);
  EXPECT_EQ(bar->Value(), INT_MIN);
  EXPECT_EQ(bar->PositionToValue(50, 10), 0);
  EXPECT_EQ(bar->PositionToValue(-5, 10), INT_MIN);
  EXPECT_EQ(bar->PositionToValue(100, 10), INT_MAX);
}

TEST_F(SlideBars, ATallSliderTurnsVerticalWithMinAtTheBottom) {
  auto* bar = Make<TwSlideBar>(0, 0, 100, 20);
  bar->SetOrientation(orHorizontal);
  bar->SetBounds(0, 0, 20, 100);
  EXPECT_TRUE(bar->IsVertical());
  EXPECT_EQ(bar->PositionToValue(10, 100), 0);
  EXPECT_EQ(bar->PositionToValue(10, 0), 10);
  EXPECT_EQ(bar->PositionToValue(10, 25), 8);  // 7.5 rounds to even
  bar->SetValue(10);
  bar->Repaint();
  EXPECT_EQ(bar->ThumbRect().top, 0);
  // A click below the thumb's centre lowers the value, above it raises it.
  Click(bar, 10, 90);
  EXPECT_EQ(bar->Value(), 9);
  bar->SetBounds(0, 0, 100, 20);
  EXPECT_FALSE(bar->IsVertical());
  // No size: Min, and no division.
  bar->SetBounds(0, 0, 0, 0);
  EXPECT_EQ(bar->PositionToValue(0, 0), 0);
}

TEST_F(SlideBars, AutoFocusTakesTheFocusOnEntering) {
  auto* other = Make<TwSlideBar>(0, 40, 100, 20);
  auto* bar = Make<TwSlideBar>(0, 0, 100, 20);
  other->SetFocus();
  int entered = 0;
  bar->OnMouseEnter = [&](TObject*) { ++entered; };
  bar->Perform(CM_MOUSEENTER);
  EXPECT_TRUE(other->Focused());
  bar->AutoFocus = true;
  bar->Perform(CM_MOUSEENTER);
  EXPECT_TRUE(bar->Focused());
  EXPECT_EQ(entered, 2);
}

// The program's cine and palette sliders.
TEST_F(SlideBars, ProgramSliderShowsGrooveFocusColourAndHollowThumb) {
  auto* bar = Make<TwSlideBar>(0, 0, 329, 18);
  bar->SetTickWhere(ttsLeft);
  bar->SetThumbStyle(tsSquarehollowVLine);
  bar->SetStyle(bsRaised);
  bar->SetTicks(false);
  bar->SetStepPerTick(2);
  bar->SetMax(25);
  bar->SetValue(12);
  bar->SetColor(static_cast<TColor>(RGB(200, 100, 0)));
  bar->SetFocusColor(clRed);
  bar->SetNonFocusColor(clBlue);
  const COLORREF parent = RGB(10, 20, 30), body = RGB(200, 100, 0), highlight = GetSysColor(COLOR_BTNHIGHLIGHT),
                 shadow = GetSysColor(COLOR_BTNSHADOW);

  QImage img = Grab(bar);
  // Groove: L = 10, R = 319, T = 7, B = 10; raised: light top and left, dark bottom and right.
  EXPECT_EQ(At(img, 50, 7), highlight);
  EXPECT_EQ(At(img, 10, 8), highlight);
  EXPECT_EQ(At(img, 50, 10), shadow);
  EXPECT_EQ(At(img, 319, 8), shadow);
  EXPECT_EQ(At(img, 50, 8), RGB(0, 0, 255));
  EXPECT_EQ(At(img, 318, 9), RGB(0, 0, 255));
  EXPECT_EQ(At(img, 50, 6), parent);
  EXPECT_EQ(At(img, 50, 11), parent);
  // Thumb at round(12 * 309 / 25) = 148, top (18 - 20) / 2 = -1.
  bar->CalcThumbRect();
  ASSERT_EQ(bar->ThumbRect(), TRect(148, -1, 168, 19));
  EXPECT_EQ(At(img, 148, 5), RGB(128, 128, 128));  // grey outer frame
  EXPECT_EQ(At(img, 149, 5), RGB(255, 255, 255));  // white inner frame
  EXPECT_EQ(At(img, 167, 5), RGB(0, 0, 0));        // black right edge
  EXPECT_EQ(At(img, 152, 0), RGB(255, 255, 255));  // white inner frame, top
  EXPECT_EQ(At(img, 157, 2), body);                // upper triangle
  EXPECT_EQ(At(img, 157, 8), body);                // the line down the middle
  // Through the hollow centre: the groove and the parent.
  EXPECT_EQ(At(img, 153, 8), RGB(0, 0, 255));
  EXPECT_EQ(At(img, 153, 10), shadow);
  EXPECT_EQ(At(img, 153, 12), parent);

  bar->SetFocus();
  img = Grab(bar);
  EXPECT_EQ(At(img, 50, 8), RGB(255, 0, 0));
  EXPECT_EQ(At(img, 153, 9), RGB(255, 0, 0));
}

TEST_F(SlideBars, EveryThumbShapeBuildsAndKeepsItsSize) {
  const struct {
    TThumbStyle style;
    int w, h;
  } shapes[] = {{tsHorzHigh, 20, 10},  {tsVertHigh, 10, 20}, {tsHorzLow, 20, 10},  {tsVertLow, 10, 20},
                {tsLeft, 27, 11},      {tsRight, 27, 11},    {tsTop, 11, 27},      {tsBottom, 11, 27},
                {tsRound, 15, 15},     {tsHorzRound, 15, 15}, {tsSquare, 20, 20},  {tsSquarehollow, 20, 20},
                {tsSquarehollowVert, 20, 20}, {tsSquarehollowVLine, 20, 20}, {tsSquarehollowHorz, 20, 20},
                {tsSquarehollowHLine, 20, 20}};
  auto* bar = Make<TwSlideBar>(0, 0, 200, 40);
  bar->SetSteelLook(true);
  bar->SetValue(5);
  for (const auto& s : shapes) {
    SCOPED_TRACE(s.style);
    bar->SetThumbStyle(s.style);
    bar->CalcThumbRect();
    EXPECT_EQ(bar->ThumbRect().Width(), s.w);
    EXPECT_EQ(bar->ThumbRect().Height(), s.h);
    const QImage img = Grab(bar);
    // The round thumb is opaque in its circle only: its corner shows the steel.
    if (s.style == tsRound) {
      const TRect t = bar->ThumbRect();
      const COLORREF corner = At(img, t.left, t.top);
      EXPECT_TRUE(corner == RGB(192, 192, 192) || corner == RGB(255, 255, 255));
    }
  }
}

// A range of 100000 once painted 100000 ticks on 319 pixels.
TEST_F(SlideBars, AtMostOneTickPerPixelOnMultiplesOfTheStep) {
  auto* bar = Make<TwSlideBar>(0, 0, 329, 40);
  bar->SetMax(100000);
  bar->SetStepPerTick(3);
  bar->SetTickWhere(ttsRight);
  bar->SetTickStyle(tsOwnerDraw);
  std::vector<std::pair<int, int>> ticks;  // x, tick number
  bar->OnOwnerDraw = [&](TCanvas*, int x, int, bool, int n) { ticks.emplace_back(x, n); };
  bar->Repaint();
  ASSERT_GT(ticks.size(), 150u);
  EXPECT_LE(ticks.size(), 320u);
  EXPECT_EQ(ticks.front(), std::make_pair(5, 0));
  for (size_t i = 1; i < ticks.size(); ++i) {
    EXPECT_GT(ticks[i].first, ticks[i - 1].first) << i;
    EXPECT_EQ(ticks[i].second, ticks[1].second * static_cast<int>(i)) << i;  // every k-th tick of the step
  }
}

}  // namespace

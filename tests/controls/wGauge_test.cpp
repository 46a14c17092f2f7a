// The gauge: its range arithmetic, events, repaints and both drawing modes as pixels.
#include "wGauge.h"

#include "PaintedControls.h"
#include "TBitmap.h"
#include "TCanvas.h"
#include "TFont.h"
#include "UiTestHelpers.h"

#include <climits>
#include <ostream>

namespace {

// One row of the range table. min, max and value go in through the setters in that order; the next
// three are read back. events is the exact log of the handlers, one word with a trailing space per
// call, so "max " also says that the handler ran once and that SetMin and SetMax fired nothing.
// name becomes part of the test's name and must be unique, made of letters, digits and
// underscores.
struct RangeCase {
  const char* name;
  int min, max, value;
  int storedMax, storedValue, percent;
  const char* events;
};
// GoogleTest picks this up by overload lookup; without it a failing case would be printed as the
// raw bytes of the struct.
void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.name; }

class GaugeRange : public PaintedForm, public testing::WithParamInterface<RangeCase> {};

TEST_P(GaugeRange, ClampsValueKeepsMaxAboveMinAndFiresAtTheEnds) {
  const RangeCase& c = GetParam();
  auto* gauge = Make<TwGauge>(0, 0, 100, 17);
  std::string events;
  gauge->OnMinimum = [&](TObject*) { events += "min "; };
  gauge->OnMaximum = [&](TObject*) { events += "max "; };
  gauge->SetMin(c.min);
  gauge->SetMax(c.max);
  gauge->SetValue(c.value);
  EXPECT_EQ(gauge->Max(), c.storedMax);
  EXPECT_EQ(gauge->Value(), c.storedValue);
  EXPECT_EQ(gauge->Percent(), c.percent);
  EXPECT_EQ(events, c.events);
  gauge->Repaint();  // and it paints without trouble
}

// Percent is cut off, not rounded: 1 of 3 gives 33. "whole_int_range" has a span of 2^32 - 1,
// which no int holds, and "large_counts" needs 30000000 * 100 = 3000000000, also past INT_MAX, so
// both hold only with wider arithmetic. In "max_not_above_min" Max 5 is raised to 6, and the value
// 9 is then limited to that 6.
INSTANTIATE_TEST_SUITE_P(
    Table, GaugeRange,
    testing::Values(RangeCase{"third", 0, 3, 1, 3, 1, 33, ""},
                    RangeCase{"above_max", 0, 100, 150, 100, 100, 100, "max "},
                    RangeCase{"below_min", 10, 20, 5, 20, 10, 0, "min "},
                    RangeCase{"max_not_above_min", 5, 5, 9, 6, 6, 100, "max "},
                    RangeCase{"negative_range", -50, 50, 0, 50, 0, 50, ""},
                    RangeCase{"whole_int_range", INT_MIN, INT_MAX, INT_MAX - 1, INT_MAX, INT_MAX - 1, 99, ""},
                    RangeCase{"large_counts", 0, 40000000, 30000000, 40000000, 30000000, 75, ""}),
    [](const auto& i) { return std::string(i.param.name); });

using Gauges = PaintedForm;

TEST_F(Gauges, SettersAndEventsAtTheEnds) {
  auto* gauge = Make<TwGauge>(0, 0, 100, 17);
  int maxima = 0;
  gauge->OnMaximum = [&](TObject*) { ++maxima; };
  gauge->SetValue(150);
  gauge->SetValue(150);  // 150 differs from the stored 100: fires again
  EXPECT_EQ(maxima, 2);
  // Setting the value that is already stored is no change, so the count stays at 2 although the
  // gauge stands at its maximum.
  gauge->SetValue(100);
  EXPECT_EQ(maxima, 2);

  // Min re-applies Max; neither clamps Value again.
  gauge->SetMin(200);
  EXPECT_EQ(gauge->Max(), 201);
  EXPECT_EQ(gauge->Value(), 100);
  gauge->SetMin(INT_MAX);  // Min + 1 would not fit
  EXPECT_EQ(gauge->Min(), 200);
  gauge->SetMin(0);
  // Lowering Max from 300 to 100 after the value was set leaves Value at 300, above the range.
  // Percent and the painting have to cope with that state.
  gauge->SetMax(300);
  gauge->SetValue(300);
  gauge->SetMax(100);
  EXPECT_EQ(gauge->Value(), 300);
  EXPECT_EQ(gauge->Percent(), 100);  // limited, not 300 as a byte (44)
  // The bar stays inside its area: the margin (the parent's colour) and the bevel show.
  const QImage img = Grab(gauge);
  // The gauge is 100 wide and its bar area runs from 2 up to 98: column 97 is the bar's last, 98
  // the margin, 99 the bevel. A bar drawn for 300 % would cover both.
  EXPECT_EQ(At(img, 97, 8), RGB(255, 0, 255));
  EXPECT_EQ(At(img, 98, 8), RGB(10, 20, 30));
  EXPECT_EQ(At(img, 99, 8), GetSysColor(COLOR_BTNSHADOW));

  // The sum starts from the stored 300, not from the limited 100: 300 - 260 = 40. Adding INT_MAX
  // to 40 would overflow an int, yet must end at Max.
  gauge->AddValue(-260);
  EXPECT_EQ(gauge->Value(), 40);
  gauge->AddValue(INT_MAX);
  EXPECT_EQ(gauge->Value(), 100);
}

TEST_F(Gauges, PercentWriterHitsEveryPercentExactly) {
  auto* gauge = Make<TwGauge>(0, 0, 100, 17);
  // With the range 0 to 100 value and percent are the same number, so a rounding slip in either
  // direction shows at the percent where it happens.
  for (int p = 0; p <= 100; ++p) {
    gauge->SetPercent(p);
    ASSERT_EQ(gauge->Value(), p);
    ASSERT_EQ(gauge->Percent(), p);
  }
  gauge->SetPercent(200);  // as a byte 200, limited to 100
  EXPECT_EQ(gauge->Value(), 100);
  gauge->SetPercent(300);  // as a byte 44
  EXPECT_EQ(gauge->Value(), 44);
  gauge->SetMin(1000);
  gauge->SetMax(3000);
  // 1000 + 29 * 2000 / 100 = 1580: the percentage applies to the span and Min is added afterwards.
  gauge->SetPercent(29);
  EXPECT_EQ(gauge->Value(), 1580);
}

TEST_F(Gauges, RepaintsOnEverySetterButOnlyOnPercentChangesWhenAsked) {
  auto* gauge = Make<TwGauge>(0, 0, 100, 17);
  int paints = 0;
  gauge->OnPaint = [&](TObject*) { ++paints; };
  form->Repaint();
  // The first paint of the form is not counted; from here on only the setters can raise the
  // counter.
  paints = 0;
  gauge->SetBarColor(gauge->BarColor());
  gauge->SetCaption(gauge->Caption());
  gauge->SetMargin(gauge->Margin());
  // Each setter paints even when it is given the value it already has, and at once: no Update
  // comes before the count.
  EXPECT_EQ(paints, 3);

  // One percent is now 1000 steps: 1000 and 1001 are both 1 %, 2000 is 2 %.
  gauge->SetMax(100000);
  gauge->SetValue(1000);
  gauge->DrawOnlyWhenPCTChange = true;
  paints = 0;
  gauge->SetValue(1001);
  // Carries out a repaint that is merely pending, so that zero means none was requested either.
  form->Update();
  EXPECT_EQ(paints, 0);
  gauge->SetValue(2000);
  EXPECT_EQ(paints, 1);
}

TEST_F(Gauges, CaptionStylesAndABadPatternThatShowsAsItStands) {
  ScriptedMessageBoxes boxes;
  auto* gauge = Make<TwGauge>(0, 0, 100, 17);
  gauge->SetMax(200);
  gauge->SetValue(84);
  // 84 of 200 is 42 %. The style decides which numbers the pattern gets and in which order:
  // gaTotPct value then percent, gaPctTot percent then value, which "%1:d/%0:d" swaps by index.
  // The last three rows cannot be formatted (wrong type, lone percent sign, too many numbers) and
  // come back unchanged, without a message box.
  const struct {
    gaCaptionStyle style;
    const char* pattern;
    const char* text;
  } cases[] = {{gaPctBar, "%d%%", "42%"},           {gaTotalBar, "%d von 200", "84 von 200"},
               {gaTotPct, "%d (%d%%)", "84 (42%)"}, {gaPctTot, "%1:d/%0:d", "84/42"},
               {gaPctBar, "0%%", "0%"},             {gaPctBar, "%s", "%s"},
               {gaPctBar, "50%", "50%"},            {gaTotPct, "%d %d %d", "%d %d %d"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    gauge->SetCaptionStyle(c.style);
    gauge->SetCaption(c.pattern);
    EXPECT_EQ(gauge->CaptionText(), c.text);
  }
  EXPECT_TRUE(boxes.boxes.empty());
}

// The download panel's gauge as the program shows it, at 50 %.
TEST_F(Gauges, ProgramLookSplitsBarAndInvertedCaptionAtHalf) {
  const COLORREF face = RGB(0x39, 0x71, 0x71), white = RGB(255, 255, 255);
  auto* gauge = Make<TwGauge>(10, 10, 204, 17);
  gauge->SetColor(static_cast<TColor>(face));
  gauge->SetBarColor(clWhite);
  gauge->Font()->SetColor(clWhite);
  // Smoothed text would bring in blended shades, and the loop below accepts only the two pure
  // colours.
  gauge->Font()->SetQuality(fqNonAntialiased);
  gauge->SetCaption("%d%%");
  gauge->SetPercent(50);
  const QImage img = Grab(gauge);
  // A raised one-pixel bevel, then one pixel of Color.
  EXPECT_EQ(At(img, 0, 0), GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(At(img, 203, 16), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(At(img, 1, 1), face);
  EXPECT_EQ(At(img, 202, 15), face);
  // The bar area runs from 2 to 202: the boundary lies at 102.
  EXPECT_EQ(At(img, 2, 2), white);
  EXPECT_EQ(At(img, 101, 2), white);
  EXPECT_EQ(At(img, 102, 2), face);
  EXPECT_EQ(At(img, 201, 14), face);
  // Glyph shapes depend on the font, so the caption is only counted: some of its pixels must lie
  // on either side of column 102, each in the colour opposite to its background.
  int inverted = 0, plain = 0;
  for (int y = 2; y < 15; ++y)
    for (int x = 2; x < 202; ++x) {
      const COLORREF c = At(img, x, y);
      ASSERT_TRUE(c == white || c == face) << x << "," << y;
      if (x < 102 && c == face) ++inverted;  // caption drawn in Color over the bar
      if (x >= 102 && c == white) ++plain;   // caption drawn in BarColor beside it
    }
  EXPECT_GT(inverted, 5);
  EXPECT_GT(plain, 5);
}

TEST_F(Gauges, LedSegmentsLightUpToTheValue) {
  const COLORREF face = RGB(0x39, 0x71, 0x71);
  auto* gauge = Make<TwGauge>(0, 0, 104, 17);
  gauge->SetColor(static_cast<TColor>(face));
  gauge->SetBarColor(clLime);
  gauge->SetCaption("%d%%");  // not drawn in LED mode
  gauge->SetNumberOfLed(10);
  gauge->SetPercent(50);
  const QImage img = Grab(gauge);
  // The area of 100 pixels holds ten segments of 10: nine coloured columns and a gap. At 50 % the
  // first five are lit, columns 2 to 50, with gaps at 11, 21 and so on.
  for (int x = 2; x < 102; ++x) {
    const int i = (x - 2) / 10, inSegment = (x - 2) % 10 < 9;
    const COLORREF expected = i < 5 && inSegment ? RGB(0, 255, 0) : face;
    EXPECT_EQ(At(img, x, 8), expected) << x;
  }
  // A negative count draws the solid bar.
  gauge->SetNumberOfLed(-3);
  // The solid bar does draw the caption, which could cover the pixels checked. Column 11 was a gap
  // before and must now be filled; 52 is the first column past the half.
  gauge->SetCaption("");
  const QImage solid = Grab(gauge);
  EXPECT_EQ(At(solid, 10, 8), RGB(0, 255, 0));
  EXPECT_EQ(At(solid, 11, 8), RGB(0, 255, 0));
  EXPECT_EQ(At(solid, 52, 8), face);
}

TEST_F(Gauges, GlyphIsTiledIntoTheBar) {
  TBitmap glyph;
  glyph.SetPixelFormat(pf24bit);
  glyph.SetSize(3, 3);
  // Nine different colours, so a shifted, mirrored or stretched tile cannot pass. The tiling
  // starts at the area's corner (2, 2), and 40 by 13 pixels are no multiple of 3, so the cut tiles
  // at the right and bottom edges are covered too.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) glyph.Canvas()->SetPixel(x, y, static_cast<TColor>(RGB(80 * x, 80 * y, 7)));
  auto* gauge = Make<TwGauge>(0, 0, 44, 17);
  gauge->SetGlyph(&glyph);
  gauge->SetValue(100);
  const QImage img = Grab(gauge);
  for (int y = 2; y < 15; ++y)
    for (int x = 2; x < 42; ++x) ASSERT_EQ(At(img, x, y), RGB(80 * ((x - 2) % 3), 80 * ((y - 2) % 3), 7)) << x << "," << y;
  // A glyph without height counts as empty.
  TBitmap flat;
  flat.SetSize(5, 0);
  gauge->SetGlyph(&flat);
  gauge->SetBarColor(clRed);
  EXPECT_EQ(Pixel(gauge, 10, 8), RGB(255, 0, 0));
}

}  // namespace

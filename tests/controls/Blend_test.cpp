// The gradient panels and the steel pattern, checked by the pixels they paint.
#include "Blend.h"

#include "PaintedControls.h"
#include "SlideBar.h"
#include "TBitmap.h"
#include "TCanvas.h"

#include <ostream>
#include <set>

namespace {

// TColor keeps red in the low byte, so Dark is red 0x1C, green 0x37, blue 0x37 and Light is 0x39,
// 0x71, 0x71: every channel rises between them.
constexpr TColor Dark = 0x0037371C, Light = 0x00717139;

// Channel c of step k of n, as the strips are coloured: start + k * diff / n rounded.
BYTE stepChannel(COLORREF from, COLORREF to, int shift, int k, int n) {
  // The channels are ints so that b - a may be negative for a channel that falls. For red from
  // Dark (28) to Light (57) at k = 7 of 15, MulDiv(7, 29, 15) rounds 13.53 to 14, which gives 42;
  // at k = n the result is exactly b.
  const int a = (from >> shift) & 0xFF, b = (to >> shift) & 0xFF;
  return BYTE(a + MulDiv(k, b - a, n));
}

COLORREF step(COLORREF from, COLORREF to, int k, int n) {
  return RGB(stepChannel(from, to, 0, k, n), stepChannel(from, to, 8, k, n), stepChannel(from, to, 16, k, n));
}

using Gradients = PaintedForm;

// The rings run from k = 0 to 14, while the end colour would need k = 15. It belongs to the
// centre, and that has no height here, so Light must not show anywhere.
TEST_F(Gradients, TitleStripRingsShowEveryStepButTheCentreColour) {
  auto* strip = Make<TwBlendPaint>(0, 0, 268, 30);
  strip->SetColor(Dark);
  strip->SetEndColor(Light);
  strip->SetFillType(gCenter);
  // n = min(255, 134, 15) = 15, dx = 8, dy = 1: ring k is colour k.
  for (int k = 0; k < 15; ++k) {
    SCOPED_TRACE(k);
    // Ring k is 8 pixels wide at the left, so 8 * k + 3 lies inside its band and not on an edge.
    // The next line takes the mirrored band at the right, and the one after it the top band, which
    // is a single row.
    EXPECT_EQ(Pixel(strip, 8 * k + 3, 15), step(Dark, Light, k, 15));
    EXPECT_EQ(Pixel(strip, 267 - 8 * k - 3, 15), step(Dark, Light, k, 15));
    EXPECT_EQ(Pixel(strip, 134, k), step(Dark, Light, k, 15));
  }
  // The centre left for the end colour is 28 x 0 pixels.
  const QImage img = Grab(strip);
  // An assertion that returns at the first hit, since a wrongly filled centre would otherwise
  // report a long run of pixels.
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 268; ++x) ASSERT_NE(At(img, x, y), COLORREF(Light)) << x << "," << y;
}

// Neither the fill type nor the bands are set, so this also pins the defaults: vertical, with 255
// bands.
TEST_F(Gradients, VerticalStripsCoverEveryRowOnce) {
  auto* panel = Make<TwBlendPaint>(0, 0, 40, 58);
  const COLORREF from = RGB(0, 10, 250), to = RGB(255, 200, 0);
  panel->SetColor(static_cast<TColor>(from));
  panel->SetEndColor(static_cast<TColor>(to));
  // 256 strips on 58 rows: most are 0 high. Row y belongs to the one strip k with
  // MulDiv(k, 58, 256) <= y < MulDiv(k + 1, 58, 256).
  const QImage img = Grab(panel);
  for (int y = 0; y < 58; ++y) {
    int owner = -1;
    // The bounds rise with k, so at most one strip holds a row. Row 0 belongs to k = 2, because
    // MulDiv(2, 58, 256) = 0 and MulDiv(3, 58, 256) = 1. The position divides by 256 but the
    // colour by 255; the last row, 57, belongs to k = 253 and so stays short of the end colour.
    for (int k = 0; k <= 255; ++k)
      if (MulDiv(k, 58, 256) <= y && y < MulDiv(k + 1, 58, 256)) owner = k;
    ASSERT_GE(owner, 0);
    EXPECT_EQ(At(img, 20, y), step(from, to, owner, 255)) << "row " << y;
  }
}

// With 256 strips on 256 columns each strip is one pixel wide, and column x has the colour of step
// x.
TEST_F(Gradients, EachChannelRunsOnItsOwnAlsoDownwards) {
  auto* panel = Make<TwBlendPaint>(0, 0, 256, 10);
  panel->SetColor(static_cast<TColor>(RGB(255, 0, 128)));
  panel->SetEndColor(static_cast<TColor>(RGB(0, 255, 128)));
  panel->SetFillType(gHorz);
  EXPECT_EQ(Pixel(panel, 0, 5), RGB(255, 0, 128));
  EXPECT_EQ(Pixel(panel, 255, 5), RGB(0, 255, 128));
  int lastRed = 256;
  for (int x = 0; x < 256; x += 5) {
    const COLORREF c = Pixel(panel, x, 5);
    EXPECT_LE(GetRValue(c), lastRed);
    // Red falls and green rises by exactly one per column, so no rounding disturbs the sum: column
    // 100 has red 155 and green 100.
    EXPECT_EQ(GetRValue(c) + GetGValue(c), 255);
    EXPECT_EQ(GetBValue(c), 128);
    lastRed = GetRValue(c);
  }
}

// Where each geometry puts the start and the end colour.
struct CornerCase {
  const char* name;
  gradType type;
  // Client pixels of the 121 x 81 panel, whose far corner is therefore (120, 80).
  TPoint start, end;
};
// GoogleTest finds this overload by the argument's type and prints the case's name in place of its
// raw bytes.
void PrintTo(const CornerCase& c, std::ostream* os) { *os << c.name; }

// The fixture already is a test class, so the parameter comes in through the interface alone;
// TestWithParam would add a second testing::Test base.
class GradientCorners : public PaintedForm, public testing::WithParamInterface<CornerCase> {};

TEST_P(GradientCorners, StartAndEndColourSitWhereTheGeometrySays) {
  const CornerCase& c = GetParam();
  // Four bands: every strip is at least a pixel, and the centre ring keeps one pixel.
  auto* panel = Make<TwBlendPaint>(0, 0, 121, 81);
  panel->SetColor(clRed);
  panel->SetEndColor(clBlue);
  // For the centre geometry n = min(4, 60, 40) = 4, with rings 15 wide and 10 high. That leaves
  // 121 - 120 by 81 - 80 pixels, the single one at (60, 40) which the table samples.
  panel->SetBands(4);
  panel->SetFillType(c.type);
  EXPECT_EQ(Pixel(panel, c.start.x, c.start.y), RGB(255, 0, 0));
  EXPECT_EQ(Pixel(panel, c.end.x, c.end.y), RGB(0, 0, 255));
}

// The generator turns each name into the test's suffix, so names must be unique and hold letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, GradientCorners,
    testing::Values(CornerCase{"horz", gHorz, {0, 40}, {120, 40}}, CornerCase{"vert", gVert, {60, 0}, {60, 80}},
                    CornerCase{"center", gCenter, {0, 0}, {60, 40}},
                    CornerCase{"top_left_bottom_right", gTopLeftBottomRight, {0, 0}, {120, 80}},
                    CornerCase{"top_right_bottom_left", gTopRightBottomLeft, {120, 0}, {0, 80}},
                    CornerCase{"diag_left", gDiagLeft, {0, 0}, {120, 80}},
                    CornerCase{"diag_right", gDiagRight, {120, 0}, {0, 80}}),
    [](const auto& i) { return std::string(i.param.name); });

// Cases that must paint the whole panel in one colour, and must not fail.
struct UniformCase {
  const char* name;
  gradType type;
  int width, height, bands;
  // Lime, the start colour, in the same-colour cases; blue in the others, so that a strip painted
  // by mistake stands out.
  TColor end;
};
void PrintTo(const UniformCase& c, std::ostream* os) { *os << c.name; }

class UniformGradients : public PaintedForm, public testing::WithParamInterface<UniformCase> {};

TEST_P(UniformGradients, PaintTheStartColourEverywhere) {
  const UniformCase& c = GetParam();
  // The windowed and the non-windowed panel must give the same picture from the same settings.
  for (bool windowed : {true, false}) {
    SCOPED_TRACE(windowed ? "windowed" : "non-windowed");
    TControl* panel;
    if (windowed) {
      auto* p = Make<TwBlendPaint>(10, 10, c.width, c.height);
      p->SetColor(clLime);
      p->SetEndColor(c.end);
      p->SetBands(c.bands);
      p->SetFillType(c.type);
      panel = p;
    } else {
      auto* p = Make<TwNWBlendPaint>(10, 10, c.width, c.height);
      p->SetColor(clLime);
      p->SetEndColor(c.end);
      p->SetBands(c.bands);
      p->SetFillType(c.type);
      panel = p;
    }
    const QImage img = Grab(panel);
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) ASSERT_EQ(At(img, x, y), RGB(0, 255, 0)) << x << "," << y;
    // Both panels are placed at (10, 10), so the first one goes before the second is made.
    delete panel;
  }
}

// The one-pixel centre cases reach zero by another way than the bands: at 30 x 1, n = min(255, 15,
// 0) = 0, which must not end up as the divisor of the ring width.
INSTANTIATE_TEST_SUITE_P(
    Table, UniformGradients,
    testing::Values(UniformCase{"same_colours_horz", gHorz, 30, 12, 255, clLime},
                    UniformCase{"same_colours_vert", gVert, 30, 12, 255, clLime},
                    UniformCase{"same_colours_center", gCenter, 30, 12, 255, clLime},
                    UniformCase{"same_colours_tlbr", gTopLeftBottomRight, 30, 12, 255, clLime},
                    UniformCase{"same_colours_trbl", gTopRightBottomLeft, 30, 12, 255, clLime},
                    UniformCase{"same_colours_diag_left", gDiagLeft, 30, 12, 255, clLime},
                    UniformCase{"same_colours_diag_right", gDiagRight, 30, 12, 255, clLime},
                    UniformCase{"no_bands_horz", gHorz, 30, 12, 0, clBlue},
                    UniformCase{"no_bands_vert", gVert, 30, 12, 0, clBlue},
                    UniformCase{"no_bands_center", gCenter, 30, 12, 0, clBlue},
                    UniformCase{"no_bands_tlbr", gTopLeftBottomRight, 30, 12, 0, clBlue},
                    UniformCase{"no_bands_diag_right", gDiagRight, 30, 12, 0, clBlue},
                    UniformCase{"negative_bands_center", gCenter, 30, 12, -4, clBlue},
                    UniformCase{"negative_bands_diag_left", gDiagLeft, 30, 12, -4, clBlue},
                    UniformCase{"center_one_pixel_high", gCenter, 30, 1, 255, clBlue},
                    UniformCase{"center_one_pixel_wide", gCenter, 1, 12, 255, clBlue}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(Gradients, EmptyPanelsAndNegativeBandsPaintWithoutFailing) {
  for (gradType t : {gHorz, gVert, gCenter, gTopLeftBottomRight, gTopRightBottomLeft, gDiagLeft, gDiagRight}) {
    auto* empty = Make<TwNWBlendPaint>(0, 0, 0, 20);
    empty->SetFillType(t);
    // The empty panel has no pixel to look at; the form's repaint is what would bring a failure
    // out.
    form->Repaint();
    delete empty;
  }
  // Negative bands paint no strips: the windowed panel shows its colour from the erase.
  auto* panel = Make<TwBlendPaint>(0, 0, 30, 12);
  panel->SetColor(clYellow);
  panel->SetEndColor(clBlue);
  panel->SetBands(-1);
  EXPECT_EQ(Pixel(panel, 15, 6), RGB(255, 255, 0));
}

TEST_F(Gradients, AnUnchangedEndColourDoesNotRepaintButTheFillTypeAlwaysDoes) {
  auto* panel = Make<TwBlendPaint>(0, 0, 50, 30);
  int paints = 0;
  panel->OnPaint = [&](TObject*) { ++paints; };
  panel->SetEndColor(clRed);
  panel->Repaint();
  // The first end colour and the repaint have painted by now; counting starts from a panel with
  // nothing pending.
  paints = 0;
  panel->SetEndColor(clRed);
  panel->SetBands(255);
  // Update paints just what was invalidated, so a setter that did nothing leaves the count alone.
  panel->Update();
  EXPECT_EQ(paints, 0);
  panel->SetFillType(gVert);
  panel->Update();
  EXPECT_EQ(paints, 1);
  panel->SetEndColor(clBlue);
  panel->Update();
  EXPECT_EQ(paints, 2);
  // The copy follows system colours at the time they are set.
  panel->SetColor(clBtnFace);
  panel->SetEndColor(clBtnFace);
  // A system colour is an index and not an RGB value, so it has to be resolved before its channels
  // can be split into steps.
  EXPECT_EQ(Pixel(panel, 25, 29), GetSysColor(COLOR_BTNFACE));
}

TEST_F(Gradients, PassMouseOnLetsTheClickReachTheControlBeneath) {
  auto* below = Make<TwNWBlendPaint>(10, 10, 60, 40);
  auto* above = Make<TwNWBlendPaint>(20, 20, 60, 40);
  std::string log;
  below->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int x, int y) {
    log += "below(" + std::to_string(x) + "," + std::to_string(y) + ") ";
  };
  above->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { log += "above "; };
  // The point lies in both panels. The later one is on top, and for the lower one it is 30 - 10 =
  // 20 in each direction.
  Click(form.get(), 30, 30);
  EXPECT_EQ(log, "above ");
  log.clear();
  above->SetPassMouseOn(true);
  Click(form.get(), 30, 30);
  EXPECT_EQ(log, "below(20,20) ");
}

TEST_F(Gradients, SteelPatternHasSixteenWhitePixelsAndFillsASteelPanel) {
  TBitmap* steel = SteelPatternBitmap();
  // The same bitmap comes back from each call, so it is shared and the test does not free it.
  ASSERT_EQ(steel, SteelPatternBitmap());
  ASSERT_EQ(steel->Width(), 8);
  ASSERT_EQ(steel->Height(), 8);
  int white = 0;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      const TColor c = steel->Canvas()->Pixel(x, y);
      // White needs both coordinates odd: 4 columns by 4 rows, 16 of the 64 pixels.
      const bool odd = (x & 1) && (y & 1);
      EXPECT_EQ(c, odd ? clWhite : clSilver) << x << "," << y;
      white += c == clWhite;
    }
  EXPECT_EQ(white, 16);

  auto* panel = Make<TwBlendPaint>(0, 0, 16, 16);
  panel->SetSteelLook(true);
  std::set<COLORREF> seen;
  const QImage img = Grab(panel);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) seen.insert(At(img, x, y));
  // Equality of the sets also rules out any gradient colour left on the panel.
  EXPECT_EQ(seen, (std::set<COLORREF>{RGB(192, 192, 192), RGB(255, 255, 255)}));
}

}  // namespace

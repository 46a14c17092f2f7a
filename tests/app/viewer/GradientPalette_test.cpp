/*
 * Checks the 256-entry palette built from three colours, an optional mark and the reserved
 * colours, and the two helpers that blend colours and cut a gradient into bands. The palette tests
 * build a plain table without a mark and compare the marked one with it entry by entry. Where the
 * parts overlap, the reserved entries 251 to 255 win over the mark, and the mark over the
 * gradient.
 */
#include "GradientPalette.h"

#include <gtest/gtest.h>

namespace {

// Leaves out peFlags, so comparisons see the colour alone. A COLORREF holds red in its lowest
// byte: 0x0000FF is red and 0xFF0000 is blue.
COLORREF colorOf(const PALETTEENTRY& e) { return RGB(e.peRed, e.peGreen, e.peBlue); }

TPaletteMark markAt(int32_t position, int32_t width, COLORREF color = 0x0000FF) {
  TPaletteMark mark;
  mark.Show = true;
  mark.Position = position;
  mark.Width = width;
  mark.Color = color;
  return mark;
}

constexpr COLORREF kBlack = 0x000000, kWhite = 0xFFFFFF;

TEST(GradientPalette, BlackWhiteBlackRisesToHalfGreyAndFallsBack) {
  const auto e = GradientPaletteEntries(kBlack, kWhite, kBlack, TPaletteMark{}, TReservedColors{});
  EXPECT_EQ(colorOf(e[0]), kBlack);
  EXPECT_EQ(colorOf(e[127]), RGB(127, 127, 127));
  // From entry 127 back to black: the middle colour itself occurs nowhere.
  EXPECT_EQ(colorOf(e[128]), RGB(127, 127, 127));
  // The fall loses one level per entry here: 122 entries after 128, grey 127 has come down to 5.
  EXPECT_EQ(colorOf(e[250]), RGB(5, 5, 5));
  EXPECT_EQ(e[100].peFlags, 0);
}

TEST(GradientPalette, ReservedEntriesHoldTheScoutLineColours) {
  const TReservedColors reserved{0xFF0000, 0x00FF00, 0x008080};
  const auto e = GradientPaletteEntries(kBlack, kWhite, kBlack, markAt(250, 10), reserved);
  EXPECT_EQ(colorOf(e[251]), 0xFF0000u);
  EXPECT_EQ(e[251].peBlue, 255);
  EXPECT_EQ(colorOf(e[252]), 0x00FF00u);
  EXPECT_EQ(colorOf(e[253]), 0x008080u);
  EXPECT_EQ(colorOf(e[254]), kBlack);
  EXPECT_EQ(colorOf(e[255]), kWhite);
  for (int i = 251; i < 256; ++i) EXPECT_EQ(e[static_cast<size_t>(i)].peFlags, PC_RESERVED) << i;
  // The band at 250 is cut at the end of the table: its first entry is its
  // start, the rest lies under the reserved entries.
  EXPECT_EQ(colorOf(e[250]), colorOf(GradientPaletteEntries(kBlack, kWhite, kBlack, TPaletteMark{}, reserved)[250]));
}

TEST(GradientPalette, MarkRisesToItsColourAndFallsToTheEntryAfterTheBand) {
  const auto plain = GradientPaletteEntries(kBlack, kWhite, kBlack, TPaletteMark{}, TReservedColors{});
  // Width 10 is the length of one slope, not of the whole band: entries 100 to 109 rise and 110 to
  // 119 fall, so the plain gradient resumes at 120.
  const auto e = GradientPaletteEntries(kBlack, kWhite, kBlack, markAt(100, 10), TReservedColors{});
  EXPECT_EQ(colorOf(e[99]), colorOf(plain[99]));
  EXPECT_EQ(colorOf(e[100]), colorOf(plain[100]));  // step 0 of the rise
  EXPECT_EQ(colorOf(e[109]), 0x0000FFu);            // the mark colour
  EXPECT_EQ(colorOf(e[110]), 0x0000FFu);            // the fall starts there
  EXPECT_EQ(colorOf(e[119]), colorOf(plain[120]));
  EXPECT_EQ(colorOf(e[120]), colorOf(plain[120]));
  // Step 4 of 9 from a grey, whose channels are equal, towards pure red: red has grown and blue
  // has shrunk.
  const COLORREF rising = colorOf(e[104]);
  EXPECT_GT(GetRValue(rising), GetBValue(rising));
}

TEST(GradientPalette, MarkWidthsZeroAndOne) {
  const auto plain = GradientPaletteEntries(kBlack, kWhite, kBlack, TPaletteMark{}, TReservedColors{});
  const auto none = GradientPaletteEntries(kBlack, kWhite, kBlack, markAt(100, 0), TReservedColors{});
  for (size_t i = 0; i < 256; ++i) EXPECT_EQ(colorOf(none[i]), colorOf(plain[i])) << i;
  // Width 1: one entry in the mark colour, the next one the colour after the band.
  const auto one = GradientPaletteEntries(kBlack, kWhite, kBlack, markAt(100, 1), TReservedColors{});
  EXPECT_EQ(colorOf(one[100]), 0x0000FFu);
  EXPECT_EQ(colorOf(one[101]), colorOf(plain[102]));
  EXPECT_EQ(colorOf(one[102]), colorOf(plain[102]));
}

TEST(GradientPalette, MarkPositionIsHeldToTheTable) {
  // Position -40 is held to 0, so the rise takes entries 0 to 2 and reaches the mark colour at
  // entry 2.
  const auto low = GradientPaletteEntries(kBlack, kWhite, kBlack, markAt(-40, 3), TReservedColors{});
  EXPECT_EQ(colorOf(low[2]), 0x0000FFu);
  const auto high = GradientPaletteEntries(kBlack, kWhite, kBlack, markAt(900, 3), TReservedColors{});
  EXPECT_EQ(colorOf(high[255]), kWhite);  // reserved wins
}

TEST(InterpolateColor, StepsPerChannelAndTakesTheEndAtZeroSteps) {
  // Half of 255 is 127.5. The rising channel gives 0 + 128 and the falling one 255 - 128 = 127, so
  // the change is what gets rounded, away from zero. Equal ends stay as they are.
  EXPECT_EQ(InterpolateColor(RGB(0, 255, 10), RGB(255, 0, 10), 1, 2), RGB(128, 127, 10));
  EXPECT_EQ(InterpolateColor(kBlack, kWhite, 0, 0), kWhite);
}

// Each half gets 101 / 2 = 50 rows: the first runs from the first colour to the second over rows 0
// to 49, the second half back again over rows 50 to 99.
TEST(GradientBand, TwoHalvesOf256BandsLeaveAnOddLastRow) {
  const COLORREF red = 0x0000FF;
  EXPECT_EQ(GradientBand(0, false, 101, red, kBlack).Top, 0);
  EXPECT_EQ(GradientBand(0, false, 101, red, kBlack).Color, red);
  EXPECT_EQ(GradientBand(255, false, 101, red, kBlack).Bottom, 50);
  EXPECT_EQ(GradientBand(255, false, 101, red, kBlack).Color, kBlack);
  EXPECT_EQ(GradientBand(0, true, 101, red, kBlack).Top, 50);
  EXPECT_EQ(GradientBand(0, true, 101, red, kBlack).Color, kBlack);
  EXPECT_EQ(GradientBand(255, true, 101, red, kBlack).Bottom, 100);  // row 100 stays
  EXPECT_EQ(GradientBand(255, true, 101, red, kBlack).Color, red);
}

}  // namespace

// The spectrum display: channel clamping, the size limits and the bar layout as pixels.
#include "wkSpectrum.h"

#include "PaintedControls.h"

#include <climits>
#include <vector>

namespace {

using Spectrum = PaintedForm;

const COLORREF Green = RGB(0, 255, 0), Yellow = RGB(255, 255, 0), SpectrumBlack = RGB(0, 0, 0);

TEST_F(Spectrum, ChannelsAreClampedWhenSetAndWhenTheRangeChanges) {
  auto* s = Make<TwkSpectrum>(0, 0, 100, 100);
  s->SetMax(1000);
  s->SetChannel(5, 2000);
  s->SetChannel(6, 700);
  s->SetChannel(7, -3);
  s->SetChannel(0, 50);    // no such channel
  s->SetChannel(101, 50);
  EXPECT_EQ(s->GetChannel(5), 1000);
  EXPECT_EQ(s->GetChannel(6), 700);
  EXPECT_EQ(s->GetChannel(7), 0);
  s->SetMax(500);
  EXPECT_EQ(s->GetChannel(5), 500);
  EXPECT_EQ(s->GetChannel(6), 500);
  EXPECT_EQ(s->GetChannel(1), 0);
  s->SetMin(800);  // above Max: Max - 1
  EXPECT_EQ(s->Min(), 499);
  EXPECT_EQ(s->GetChannel(1), 499);
  s->SetMax(100);  // below Min: Min + 1
  EXPECT_EQ(s->Max(), 500);
  // Min equal to Max: every bar empty, and no division.
  s->SetMin(500);
  EXPECT_EQ(s->ValueToPercent(500), 0);
  s->SetMin(INT_MAX);
  s->SetMax(INT_MIN);
  s->Repaint();
  s->SetNumberOfChannels(0);
  EXPECT_EQ(s->NumberOfChannels(), 1);
  s->SetNumberOfChannels(500);
  EXPECT_EQ(s->NumberOfChannels(), 100);
}

TEST_F(Spectrum, KeepsAMinimumSize) {
  auto* s = Make<TwkSpectrum>(0, 0, 100, 100);
  s->SetBounds(5, 6, 10, 10);
  EXPECT_EQ(s->BoundsRect(), TRect(5, 6, 25, 41));
}

// Bars of alternating full and empty channels on a row near the bottom: the widths of
// the full ones.
std::vector<int> fullBarWidths(const QImage& img, int y) {
  std::vector<int> widths;
  int run = 0;
  for (int x = 0; x < img.width(); ++x) {
    if (At(img, x, y) == Green) {
      ++run;
    } else if (run) {
      widths.push_back(run);
      run = 0;
    }
  }
  if (run) widths.push_back(run);
  return widths;
}

TEST_F(Spectrum, HundredChannelsOn881PixelsGiveBarsOf8Or9) {
  form->SetBounds(0, 0, 900, 320);
  auto* s = Make<TwkSpectrum>(0, 0, 881, 297);
  s->SetNumberOfChannels(100);
  s->SetUseLed(false);
  for (int c = 1; c <= 100; c += 2) s->SetChannel(c, 100);
  for (bool sep : {false, true}) {
    SCOPED_TRACE(sep ? "with separators" : "without");
    s->SetUseSep(sep);
    const std::vector<int> widths = fullBarWidths(Grab(s), 290);
    ASSERT_EQ(widths.size(), 50u);
    for (int w : widths) EXPECT_TRUE(w == (sep ? 7 : 8) || w == (sep ? 8 : 9)) << w;
  }
}

TEST_F(Spectrum, FullBarsReachTheTopAndEmptyOnesShowNothing) {
  auto* s = Make<TwkSpectrum>(0, 0, 77 * 2, 57);
  s->SetNumberOfChannels(77);
  s->SetUseLed(false);
  s->SetUseSep(false);
  s->SetTopSize(3);
  s->SetChannel(1, 100);
  s->SetChannel(77, 100);
  s->SetChannel(2, 50);
  QImage img = Grab(s);
  // A full bar: the cap in its top rows, the bar below; the last column ends at the edge.
  EXPECT_EQ(At(img, 0, 0), Yellow);
  EXPECT_EQ(At(img, 0, 2), Yellow);
  EXPECT_EQ(At(img, 0, 3), Green);
  EXPECT_EQ(At(img, 0, 56), Green);
  EXPECT_EQ(At(img, 153, 0), Yellow);
  // Half: 57 - 50 * 57 div 100 = 29.
  EXPECT_EQ(At(img, 2, 28), SpectrumBlack);
  EXPECT_EQ(At(img, 2, 29), Yellow);
  EXPECT_EQ(At(img, 2, 32), Green);
  // Empty: neither bar nor cap.
  EXPECT_EQ(At(img, 6, 56), SpectrumBlack);
  // No cap with TopSize 0.
  s->SetTopSize(0);
  img = Grab(s);
  EXPECT_EQ(At(img, 0, 0), Green);
}

TEST_F(Spectrum, LedLookDrawsEverySecondRowInTheFaceColour) {
  auto* s = Make<TwkSpectrum>(0, 0, 40, 40);
  s->SetNumberOfChannels(2);
  s->SetUseSep(false);
  s->SetTopSize(0);
  s->SetChannel(1, 100);
  const QImage img = Grab(s);
  for (int y = 0; y < 40; ++y) {
    SCOPED_TRACE(y);
    EXPECT_EQ(At(img, 5, y), y % 2 ? SpectrumBlack : Green);
    EXPECT_EQ(At(img, 30, y), y % 2 ? SpectrumBlack : RGB(0, 128, 0));  // the off colour
  }
}

}  // namespace

// A plain grey frame converted straight into a small bitmap must look like the
// whole frame converted and then resampled, and report the same window.
#include "DicomFixture.h"
#include "RenderRecords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <random>
#include <string>

#include <unistd.h>

namespace {

using fixture::Bitmap;
using fixture::Handle;

constexpr int32_t kSize = 50;

struct ReducedCase {
  const char* name;
  uint16_t columns, rows;
  uint16_t allocated;
  bool isSigned;
  const char* photometric;
  double slope, intercept;
  bool window;
  double centre, width;
  // A pixel value that small is read into memory, not windowed from the
  // bytes: the frame comes back whole and the caller resamples it.
  bool whole = false;
};

void PrintTo(const ReducedCase& c, std::ostream* os) { *os << c.name; }

// A body on a dark background: a disc with a hard edge, a soft gradient inside
// and noise, spread over most of the stored values.
std::vector<int32_t> body(const ReducedCase& c) {
  const int32_t lowest = c.isSigned ? -(1 << (c.allocated - 1)) : 0;
  const int32_t highest = c.isSigned ? (1 << (c.allocated - 1)) - 1 : (1 << std::min<int>(c.allocated, 12)) - 1;
  const double span = static_cast<double>(highest) - lowest;
  std::mt19937 rng(c.columns * 7 + c.rows + c.allocated);
  std::uniform_real_distribution<double> noise(-span / 40, span / 40);
  std::vector<int32_t> values;
  const double cx = c.columns / 2.0, cy = c.rows / 2.0, r = std::min(c.columns, c.rows) * 0.4;
  for (int32_t y = 0; y < c.rows; ++y)
    for (int32_t x = 0; x < c.columns; ++x) {
      const bool inside = (x - cx) * (x - cx) + (y - cy) * (y - cy) < r * r;
      double v = inside ? lowest + span * (0.4 + 0.4 * x / c.columns) : lowest + span * 0.05;
      v += noise(rng);
      values.push_back(static_cast<int32_t>(std::clamp(v, static_cast<double>(lowest), static_cast<double>(highest))));
    }
  return values;
}

fixture::Image image(const ReducedCase& c) {
  fixture::Image image;
  image.columns = c.columns;
  image.rows = c.rows;
  image.bitsAllocated = c.allocated;
  image.signedPixels = c.isSigned;
  image.photometric = c.photometric;
  image.slope = c.slope;
  image.intercept = c.intercept;
  image.window = c.window;
  image.centre = c.centre;
  image.width = c.width;
  image.values = body(c);
  return image;
}

// The thumbnail's first conversion of a file, asking for a 50 x 50 bitmap.
int16_t ConvertReduced(Handle& file, Bitmap& bitmap, TConvertParams& convert, TWindowParams& window) {
  if (!(bitmap.bmp.Flags & DISPLAY_BITMAP_ALLOCATED)) InitDisplayBitmap(&bitmap.bmp, kSize, kSize, 8);
  convert = TConvertParams{};
  convert.Flags = 0x40 | RL_FLAG_REDUCED;
  window = TWindowParams{};
  window.FirstConversion = 1;
  return PV_DO2LEAD(file.get(), &bitmap.bmp, &convert, &window);
}

// The frame converted small against the whole frame converted and resampled:
// the same window and at most 2 grey levels apart.
void CompareWithWholeFrame(const ReducedCase& c) {
  Handle file(fixture::bytes(image(c)));

  Bitmap whole;
  TConvertParams wholeConvert{};
  wholeConvert.Flags = 0x40;
  TWindowParams wholeWindow{};
  wholeWindow.FirstConversion = 1;
  ASSERT_EQ(PV_DO2LEAD(file.get(), &whole.bmp, &wholeConvert, &wholeWindow), RL_OK);
  // As the thumbnail did it: colours first, then resampled.
  ASSERT_EQ(ConvertDisplayBitmap(&whole.bmp, &whole.bmp, 24), kBitmapOk);
  ASSERT_EQ(ResampleDisplayBitmap(&whole.bmp, kSize, kSize, rsLinear), kBitmapOk);

  Bitmap reduced;
  TConvertParams convert{};
  TWindowParams window{};
  ASSERT_EQ(ConvertReduced(file, reduced, convert, window), RL_OK);
  if (c.whole) {
    ASSERT_EQ(reduced.bmp.Width, c.columns);
    ASSERT_EQ(ResampleDisplayBitmap(&reduced.bmp, kSize, kSize, rsLinear), kBitmapOk);
  }
  ASSERT_EQ(reduced.bmp.Width, kSize);
  ASSERT_EQ(reduced.bmp.Height, kSize);
  EXPECT_EQ(convert.Flags & RL_FLAG_REDUCED, RL_FLAG_REDUCED);
  EXPECT_EQ(convert.Kind, RL_KIND_GREY);
  EXPECT_EQ(window.Centre, wholeWindow.Centre);
  EXPECT_EQ(window.Width, wholeWindow.Width);
  EXPECT_EQ(reduced.bmp.WindowCentre, whole.bmp.WindowCentre);

  int worst = 0, dark = 256, bright = -1;
  for (int32_t y = 0; y < kSize; ++y)
    for (int32_t x = 0; x < kSize; ++x) {
      const int level = reduced.grey(x, y);
      worst = std::max(worst, std::abs(level - whole.grey(x, y)));
      dark = std::min(dark, level);
      bright = std::max(bright, level);
    }
  EXPECT_LE(worst, 2);
  // Not a flat picture that would pass any comparison.
  if (c.columns > 1) {
    EXPECT_GT(bright - dark, 60);
  }
}

class ReducedFrame : public testing::TestWithParam<ReducedCase> {};

TEST_P(ReducedFrame, LooksLikeTheWholeFrameResampled) { CompareWithWholeFrame(GetParam()); }

const ReducedCase kCases[] = {
    {"Ct512Signed16", 512, 512, 16, true, "MONOCHROME2", 1, -1024, true, 40, 400},
    {"Wide512x256", 512, 256, 16, true, "MONOCHROME2", 1, -1024, true, 40, 400},
    {"Unsigned16NoWindow", 512, 512, 16, false, "MONOCHROME2", 1, 0, false, 0, 0},
    {"RescaleCrossingZero", 300, 200, 16, false, "MONOCHROME2", 2, -3000, true, 100, 2000},
    {"Monochrome1", 256, 256, 16, false, "MONOCHROME1", 1, 0, true, 2000, 3000},
    {"Unsigned8", 128, 96, 8, false, "MONOCHROME2", 1, 0, false, 0, 0},
    {"Signed8Window", 90, 90, 8, true, "MONOCHROME2", 1, 0, true, 0, 100},
    {"OddSizes", 67, 45, 16, true, "MONOCHROME2", 1, 0, false, 0, 0},
    {"Tall", 31, 333, 16, true, "MONOCHROME2", 0.5, 10, true, 0, 500},
    {"SinglePixel", 1, 1, 16, true, "MONOCHROME2", 1, 0, true, 0, 10, true},
};

INSTANTIATE_TEST_SUITE_P(Cases, ReducedFrame, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ReducedCase>& info) { return info.param.name; });

// The display table shapes the levels before they are resampled, as the
// whole frame's colours do.
TEST(ReducedFrameOthers, TakesTheDisplayTable) {
  const std::string path = std::string(P_tmpdir) + "/reduced_lut_" + std::to_string(getpid()) + ".dat";
  {
    std::ofstream out(path, std::ios::binary);
    out.write("XLUT\x01\x02", 6);
    for (int i = 0; i < 256; ++i) out.put(static_cast<char>(static_cast<uint8_t>(255 * std::sqrt(i / 255.0))));
    for (int i = 0; i < 256; ++i) out.put(static_cast<char>(i));
  }
  ASSERT_EQ(P_ReadLUT(1, path.c_str()), RL_OK);
  std::remove(path.c_str());
  ASSERT_EQ(P_SetLUTIndex(0), RL_OK);
  CompareWithWholeFrame(kCases[0]);
  P_SetLUTIndex(1);
}

// Frames that are not plain grey come back whole; so do callers that hand in
// an allocated bitmap.
TEST(ReducedFrameOthers, ComeBackWhole) {
  fixture::Image colour;
  colour.columns = colour.rows = 64;
  colour.bitsAllocated = 8;
  colour.photometric = "RGB";
  Handle rgb(fixture::bytes(colour));
  Bitmap small;
  TConvertParams convert{};
  TWindowParams window{};
  ASSERT_EQ(ConvertReduced(rgb, small, convert, window), RL_OK);
  EXPECT_EQ(small.bmp.Width, 64);
  EXPECT_EQ(small.bmp.BitsPerPixel, 24);

  fixture::Image grey;
  grey.columns = grey.rows = 64;
  Handle plain(fixture::bytes(grey));
  Bitmap allocated;
  InitDisplayBitmap(&allocated.bmp, kSize, kSize, 8);
  ASSERT_EQ(AllocateDisplayBitmap(&allocated.bmp), kBitmapOk);
  ASSERT_EQ(ConvertReduced(plain, allocated, convert, window), RL_OK);
  EXPECT_EQ(allocated.bmp.Width, 64);
}

}  // namespace

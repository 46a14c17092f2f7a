/*
 * Checks the display bitmap functions: setting up and freeing, turning, flipping, copying,
 * converting, resampling and painting. InitDisplayBitmap fixes the shape, AllocateDisplayBitmap
 * adds the pixels, and FreeDisplayBitmap releases them. Rows lie bottom-up in memory while
 * DisplayBitmapPixel counts from the top, so code that touches Data directly has to turn the row
 * number round. Most picture tests start from Numbered, whose pixel values tell where each pixel
 * came from, and compare the result in reading order.
 */
#include "DisplayBitmap.h"
#include "DisplaySurface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

// An 8-bit bitmap whose pixel (x, y from the top) holds the value y * width + x.
struct Numbered {
  TDisplayBitmap bmp{};
  // Uses EXPECT because the fatal ASSERT macros return from the function, which a constructor does
  // not allow. Values wrap at 256, so in larger bitmaps they repeat.
  Numbered(int32_t w, int32_t h, int32_t bits = 8) {
    EXPECT_EQ(InitDisplayBitmap(&bmp, w, h, bits), kBitmapOk);
    EXPECT_EQ(AllocateDisplayBitmap(&bmp), kBitmapOk);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) set(x, y, static_cast<uint8_t>(y * w + x));
  }
  ~Numbered() { FreeDisplayBitmap(&bmp); }
  void set(int32_t x, int32_t y, uint8_t v) {
    // Row 0 from the top is the last one in memory: with height 2, y = 0 lies one BytesPerLine
    // into Data.
    uint8_t* p = bmp.Data + (bmp.Height - 1 - y) * bmp.BytesPerLine + x * (bmp.BitsPerPixel / 8);
    // With 24 bits the channels get v, v + 1 and v + 2 as blue, green and red, so swapped channels
    // show up.
    for (int k = 0; k < bmp.BitsPerPixel / 8; ++k) p[k] = static_cast<uint8_t>(v + k);
  }
  // The grey level at (x, y from the top): the blue channel of the pixel colour.
  uint8_t at(int32_t x, int32_t y) const { return static_cast<uint8_t>(DisplayBitmapPixel(&bmp, x, y)); }
  // Reads through DisplayBitmapPixel, so the padding at the row ends is left out.
  std::vector<uint8_t> grid() const {
    std::vector<uint8_t> out;
    for (int32_t y = 0; y < bmp.Height; ++y)
      for (int32_t x = 0; x < bmp.Width; ++x) out.push_back(at(x, y));
    return out;
  }
};

TEST(DisplayBitmap, InitRejectsBadShapesAndAllocatesZeroedRows) {
  TDisplayBitmap b{};
  EXPECT_EQ(InitDisplayBitmap(&b, 0, 5, 8), kBitmapBadArgument);
  EXPECT_EQ(InitDisplayBitmap(&b, 5, 5, 16), kBitmapBadArgument);
  EXPECT_EQ(InitDisplayBitmap(nullptr, 5, 5, 8), kBitmapBadArgument);
  ASSERT_EQ(InitDisplayBitmap(&b, 5, 3, 24), kBitmapOk);
  EXPECT_EQ(b.BytesPerLine, 16);  // 15 bytes rounded up to a multiple of 4
  EXPECT_FALSE(b.Flags & DISPLAY_BITMAP_ALLOCATED);
  // A shape without pixels is refused, not treated as an empty picture.
  EXPECT_EQ(FlipDisplayBitmap(&b), kBitmapNotAllocated);
  ASSERT_EQ(AllocateDisplayBitmap(&b), kBitmapOk);
  EXPECT_TRUE(b.Flags & DISPLAY_BITMAP_ALLOCATED);
  EXPECT_EQ(DisplayBitmapPixel(&b, 4, 2), 0u);
  FreeDisplayBitmap(&b);
  EXPECT_FALSE(b.Flags & DISPLAY_BITMAP_ALLOCATED);
  EXPECT_EQ(b.Data, nullptr);
  // Freeing drops the pixels but keeps the shape.
  EXPECT_EQ(b.Width, 5);
  FreeDisplayBitmap(&b);  // twice is harmless
}

TEST(DisplayBitmap, QuarterTurnsMoveCornersClockwise) {
  Numbered n(3, 2);  // 0 1 2 / 3 4 5
  // Angles are in hundredths of a degree, and positive ones turn clockwise.
  ASSERT_EQ(RotateDisplayBitmap(&n.bmp, 9000, true, 0x010000FE), kBitmapOk);
  ASSERT_EQ(n.bmp.Width, 2);
  ASSERT_EQ(n.bmp.Height, 3);
  // The left column read upwards, 3 then 0, becomes the top row.
  EXPECT_EQ(n.grid(), (std::vector<uint8_t>{3, 0, 4, 1, 5, 2}));
  ASSERT_EQ(RotateDisplayBitmap(&n.bmp, 27000, true, 0), kBitmapOk);
  EXPECT_EQ(n.grid(), (std::vector<uint8_t>{0, 1, 2, 3, 4, 5}));
  // Same turn as 27000: the right column 2, 5 becomes the top row.
  ASSERT_EQ(RotateDisplayBitmap(&n.bmp, -9000, true, 0), kBitmapOk);
  EXPECT_EQ(n.grid(), (std::vector<uint8_t>{2, 5, 1, 4, 0, 3}));
  // Only quarter turns are supported.
  EXPECT_EQ(RotateDisplayBitmap(&n.bmp, 4500, true, 0), kBitmapBadArgument);
}

// Turns of sizes with whole blocks and tiles of blocks, with edges beside them, and
// narrower than a block, in both depths: every pixel lands where a quarter turn puts it.
TEST(DisplayBitmap, QuarterTurnsOfBlocksAndEdges) {
  struct Size {
    int32_t w, h;
  };
  for (int bits : {8, 24})
    for (Size size : {Size{16, 8}, Size{19, 13}, Size{13, 19}, Size{7, 9}, Size{1, 17}, Size{32, 48}, Size{83, 70},
                       Size{131, 17}})
      for (int32_t angle : {9000, 27000}) {
        Numbered before(size.w, size.h, bits), after(size.w, size.h, bits);
        ASSERT_EQ(RotateDisplayBitmap(&after.bmp, angle, true, 0), kBitmapOk);
        ASSERT_EQ(after.bmp.Width, size.h);
        ASSERT_EQ(after.bmp.Height, size.w);
        // Width and height have changed places, so y runs to the old width and x to the old
        // height.
        for (int32_t y = 0; y < size.w; ++y)
          for (int32_t x = 0; x < size.h; ++x) {
            // Looks up the source of each target pixel. In a 3 x 2 picture the target (0, 0) comes
            // from (0, 1) after 9000, the bottom left, and from (2, 0) after 27000, the top right.
            const uint8_t expected =
                angle == 9000 ? before.at(y, size.h - 1 - x) : before.at(size.w - 1 - y, x);
            ASSERT_EQ(after.at(x, y), expected)
                << bits << " bits " << size.w << "x" << size.h << " angle " << angle << " at " << x << "," << y;
          }
      }
}

TEST(DisplayBitmap, FlipAndMirror) {
  Numbered n(3, 2);
  ASSERT_EQ(FlipDisplayBitmap(&n.bmp), kBitmapOk);
  EXPECT_EQ(n.grid(), (std::vector<uint8_t>{3, 4, 5, 0, 1, 2}));
  ASSERT_EQ(MirrorDisplayBitmap(&n.bmp), kBitmapOk);
  // Flip and mirror together are a half turn, hence the reversed list.
  EXPECT_EQ(n.grid(), (std::vector<uint8_t>{5, 4, 3, 2, 1, 0}));
}

TEST(DisplayBitmap, TurnWithoutResizeKeepsSizeAndFills) {
  Numbered n(4, 2);
  // The low byte of the fill colour 0x010000FE is 254, which picks this entry of the colour table.
  n.bmp.Colors[254] = TDisplayColor{7, 7, 7, 0};
  ASSERT_EQ(RotateDisplayBitmap(&n.bmp, 9000, false, 0x010000FE), kBitmapOk);
  ASSERT_EQ(n.bmp.Width, 4);
  ASSERT_EQ(n.bmp.Height, 2);
  // The turned 2 x 4 picture is centred; its middle rows show, the sides are filled.
  const uint32_t fill = DisplayBitmapPixel(&n.bmp, 0, 0);
  EXPECT_EQ(fill, 0x070707u);
  // The full turn would give the rows 4 0, 5 1, 6 2 and 7 3. Height 2 leaves room for the middle
  // two, and width 4 puts them in columns 1 and 2.
  EXPECT_EQ(n.at(1, 0), 5);
  EXPECT_EQ(n.at(2, 0), 1);
  EXPECT_EQ(n.at(3, 1), fill & 0xFF);
}

// Whatever flips, mirrors and turns were applied, mirroring a fresh copy when
// the record says Mirrored and then turning it Rotation times gives the same
// pixels: the record is what a re-conversion reproduces.
TEST(DisplayBitmap, OrientationRecordReproducesAnySequence) {
  // The fixed seed makes a failing trial repeat with the same steps.
  std::mt19937 rng(7);
  for (int trial = 0; trial < 50; ++trial) {
    Numbered worked(3, 2), fresh(3, 2);
    const int steps = 1 + trial % 6;
    for (int s = 0; s < steps; ++s) {
      switch (rng() % 4) {
        case 0: FlipDisplayBitmap(&worked.bmp); break;
        case 1: MirrorDisplayBitmap(&worked.bmp); break;
        case 2: RotateDisplayBitmap(&worked.bmp, 9000, true, 0); break;
        default: RotateDisplayBitmap(&worked.bmp, 27000, true, 0); break;
      }
    }
    // The mirror has to come before the turns, as the two do not commute. A single flip, for
    // example, equals a mirror followed by two quarter turns.
    if (worked.bmp.Mirrored) MirrorDisplayBitmap(&fresh.bmp);
    RotateDisplayBitmap(&fresh.bmp, 9000 * worked.bmp.Rotation, true, 0);
    ASSERT_EQ(fresh.bmp.Width, worked.bmp.Width);
    ASSERT_EQ(fresh.grid(), worked.grid()) << "trial " << trial;
  }
}

TEST(DisplayBitmap, InvertTwiceRestoresAndToggles) {
  Numbered n(3, 2, 24);
  const auto before = n.grid();
  ASSERT_EQ(InvertDisplayBitmap(&n.bmp), kBitmapOk);
  EXPECT_EQ(n.bmp.Inverted, 1);
  EXPECT_EQ(n.at(0, 0), 255);
  // Pixels read as red, green, blue from the high byte down, so blue 255 - 1 = 0xFE comes last.
  EXPECT_EQ(DisplayBitmapPixel(&n.bmp, 1, 0), 0xFCFDFEu);  // 255 - (1, 2, 3) per channel
  ASSERT_EQ(InvertDisplayBitmap(&n.bmp), kBitmapOk);
  EXPECT_EQ(n.bmp.Inverted, 0);
  EXPECT_EQ(n.grid(), before);
}

TEST(DisplayBitmap, CopyRectCountsRowsFromTheBottomAndClips) {
  Numbered n(4, 3);  // rows from the top: 0..3, 4..7, 8..11
  TDisplayBitmap part{};
  // Only a placeholder shape without pixels; the copy gives the target its own size.
  InitDisplayBitmap(&part, 1, 1, 8);
  // Set by hand to see that the copy takes over the orientation record.
  n.bmp.Rotation = 1;
  ASSERT_EQ(CopyDisplayBitmapRect(&part, &n.bmp, 1, 0, 2, 2), kBitmapOk);  // the two bottom rows
  ASSERT_EQ(part.Width, 2);
  ASSERT_EQ(part.Height, 2);
  // Column 1 of the two bottom rows holds 5 6 over 9 10.
  EXPECT_EQ(DisplayBitmapPixel(&part, 0, 0) & 0xFF, 5u);
  EXPECT_EQ(DisplayBitmapPixel(&part, 1, 1) & 0xFF, 10u);
  EXPECT_EQ(part.Rotation, 1);
  // Row 2 from the bottom is the top row, whose last pixel is 3. The target still holds the
  // earlier copy and must be replaced.
  ASSERT_EQ(CopyDisplayBitmapRect(&part, &n.bmp, 3, 2, 10, 10), kBitmapOk);  // clipped to 1 x 1
  EXPECT_EQ(part.Width, 1);
  EXPECT_EQ(DisplayBitmapPixel(&part, 0, 0) & 0xFF, 3u);
  // Starts just past the right edge, so clipping leaves nothing and the call fails.
  EXPECT_EQ(CopyDisplayBitmapRect(&part, &n.bmp, 4, 0, 2, 2), kBitmapBadArgument);
  EXPECT_EQ(CopyDisplayBitmapRect(&part, &part, 0, 0, 1, 1), kBitmapBadArgument);
  FreeDisplayBitmap(&part);
}

TEST(DisplayBitmap, ConvertThroughColourTableAndBack) {
  Numbered n(2, 1);
  // The members are in the order blue, green, red, reserved, so this is red 10, green 20, blue 30.
  n.bmp.Colors[1] = TDisplayColor{30, 20, 10, 0};
  // Source and target may be the same bitmap here, unlike in CopyDisplayBitmapRect.
  ASSERT_EQ(ConvertDisplayBitmap(&n.bmp, &n.bmp, 24), kBitmapOk);
  EXPECT_EQ(n.bmp.BitsPerPixel, 24);
  EXPECT_EQ(DisplayBitmapPixel(&n.bmp, 1, 0), 0x0A141Eu);
  TDisplayBitmap grey{};
  ASSERT_EQ(ConvertDisplayBitmap(&grey, &n.bmp, 8), kBitmapOk);
  // 0.299 * 10 + 0.587 * 20 + 0.114 * 30 = 18.15, rounded to 18.
  EXPECT_EQ(DisplayBitmapPixel(&grey, 1, 0) & 0xFF, 18u);  // luminance of (10, 20, 30)
  EXPECT_EQ(grey.Colors[200].Red, 200);
  FreeDisplayBitmap(&grey);
}

TEST(DisplayBitmap, HistogramAndColourTable) {
  Numbered n(3, 2);
  // Turns the only 5 into a second 0.
  n.set(2, 1, 0);
  // Filled with 99 so that entries the histogram failed to clear would be seen.
  std::vector<uint32_t> table(256, 99);
  ASSERT_EQ(DisplayBitmapHistogram(&n.bmp, table.data(), 256), kBitmapOk);
  EXPECT_EQ(table[0], 2u);
  EXPECT_EQ(table[5], 0u);
  EXPECT_EQ(table[200], 0u);

  TDisplayColor colors[2] = {{1, 2, 3, 4}, {5, 6, 7, 8}};
  ASSERT_EQ(SetDisplayBitmapColors(&n.bmp, 254, 2, colors), kBitmapOk);
  // 255 + 2 goes one past the 256 entries; the call before ends exactly at the last.
  EXPECT_EQ(SetDisplayBitmapColors(&n.bmp, 255, 2, colors), kBitmapBadArgument);
  TDisplayColor back[256];
  ASSERT_EQ(GetDisplayBitmapColors(&n.bmp, 0, 256, back), kBitmapOk);
  EXPECT_EQ(back[255].Red, 7);
  EXPECT_EQ(MakeDisplayPalette(&n.bmp).Entries[254].Reserved, 4);
}

TEST(DisplayBitmap, ResampleModes) {
  Numbered n(2, 2);  // 0 1 / 2 3
  ASSERT_EQ(ResampleDisplayBitmap(&n.bmp, 4, 4, rsNearest), kBitmapOk);
  EXPECT_EQ(n.grid(), (std::vector<uint8_t>{0, 0, 1, 1, 0, 0, 1, 1, 2, 2, 3, 3, 2, 2, 3, 3}));

  for (TResampleMode mode : {rsLinear, rsCubic}) {
    // A horizontal ramp shrunk 512 -> 50 stays a ramp, without overshoot at the ends.
    TDisplayBitmap ramp{};
    InitDisplayBitmap(&ramp, 512, 8, 8);
    AllocateDisplayBitmap(&ramp);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 512; ++x) ramp.Data[y * ramp.BytesPerLine + x] = static_cast<uint8_t>(x / 2);
    ASSERT_EQ(ResampleDisplayBitmap(&ramp, 50, 50, mode), kBitmapOk);
    int last = -1;
    for (int x = 0; x < 50; ++x) {
      // Each step must be at least the one before; starting last at -1 lets any first value pass.
      const int v = static_cast<int>(DisplayBitmapPixel(&ramp, x, 25) & 0xFF);
      EXPECT_GE(v, last) << "mode " << mode << " x " << x;
      last = v;
    }
    // One output pixel covers 512 / 50 = 10.24 columns, so the ends average about 2 and 253, well
    // within these limits.
    EXPECT_LE(DisplayBitmapPixel(&ramp, 0, 0) & 0xFF, 6u);
    EXPECT_GE(DisplayBitmapPixel(&ramp, 49, 0) & 0xFF, 249u);
    FreeDisplayBitmap(&ramp);
  }
  EXPECT_EQ(ResampleDisplayBitmap(&n.bmp, 0, 4, rsLinear), kBitmapBadArgument);
}

// Words resampled straight from their rows (top-down in memory, so the rows
// are walked with a negative step) look like their levels as a bitmap resampled,
// at widths off the vector step and with a row reaching many outputs.
TEST(DisplayBitmap, ResampleGreyWordsMatchesTheLevelsResampled) {
  struct Size { int32_t w, h, outW, outH; };
  std::mt19937 rng(5);
  for (const bool sixteen : {false, true})
    for (const Size s : {Size{512, 512, 50, 50}, Size{67, 45, 50, 34}, Size{13, 300, 3, 50}, Size{3, 2, 50, 50}}) {
      SCOPED_TRACE(testing::Message() << (sixteen ? 16 : 8) << " bits, " << s.w << " x " << s.h);
      std::vector<float> levels(sixteen ? 65536 : 256);
      // Whole levels from 0 to 255 fit a bitmap byte exactly, so the reference loses nothing
      // before it is resampled.
      for (float& level : levels) level = static_cast<float>(rng() % 256);
      const size_t line = static_cast<size_t>(s.w) * (sixteen ? 2 : 1);
      std::vector<uint8_t> words(line * static_cast<size_t>(s.h));
      for (uint8_t& b : words) b = static_cast<uint8_t>(rng());
      TDisplayBitmap whole{};
      InitDisplayBitmap(&whole, s.w, s.h, 8);
      AllocateDisplayBitmap(&whole);
      for (int32_t y = 0; y < s.h; ++y)
        for (int32_t x = 0; x < s.w; ++x) {
          // The words start with the top row and the bitmap with the bottom one, hence the
          // reversed row.
          const uint8_t* word = words.data() + static_cast<size_t>(s.h - 1 - y) * line + x * (sixteen ? 2 : 1);
          // 16-bit words have the low byte first: the bytes 0x34 0x12 select level 0x1234.
          whole.Data[y * whole.BytesPerLine + x] = static_cast<uint8_t>(levels[sixteen ? word[0] | word[1] << 8 : word[0]]);
        }
      ASSERT_EQ(ResampleDisplayBitmap(&whole, s.outW, s.outH, rsLinear), kBitmapOk);

      TDisplayBitmap small{};
      // Only the shape is set, which tells ResampleGreyWords the output size; the pixels have to
      // come from that call.
      InitDisplayBitmap(&small, s.outW, s.outH, 8);
      // Begins at the last row in memory and steps backwards, so rows arrive bottom-up as in the
      // reference bitmap.
      const TGreyWords source{words.data() + static_cast<size_t>(s.h - 1) * line, -static_cast<ptrdiff_t>(line),
                              sixteen, levels.data()};
      ASSERT_EQ(ResampleGreyWords(&small, s.w, s.h, source), kBitmapOk);
      int worst = 0;
      for (int32_t y = 0; y < s.outH; ++y)
        for (int32_t x = 0; x < s.outW; ++x)
          worst = std::max(worst, std::abs(small.Data[y * small.BytesPerLine + x] - whole.Data[y * whole.BytesPerLine + x]));
      // The two ways may round differently, so one level of difference is allowed.
      EXPECT_LE(worst, 1);
      FreeDisplayBitmap(&whole);
      FreeDisplayBitmap(&small);
    }
  TDisplayBitmap small{};
  InitDisplayBitmap(&small, 5, 5, 8);
  EXPECT_EQ(ResampleGreyWords(&small, 4, 4, TGreyWords{nullptr, 4, false, nullptr}), kBitmapBadArgument);
}

TEST(DisplayBitmap, PaintStretchesBottomUpSourceThroughSelectedPalette) {
  Numbered n(2, 2);  // 0 1 / 2 3 from the top
  TDisplaySurface surface(6, 6, 0xABCDEF);
  // The source rectangle (0, 1)-(2, 2) is the top row of the bitmap.
  const TDisplayRect src{0, 1, 2, 2};
  // The right and bottom edges are exclusive: 4 x 2 surface pixels are painted, the value 0 in
  // columns 1 and 2 and the value 1 in columns 3 and 4.
  ASSERT_EQ(PaintDisplayBitmap(surface, &n.bmp, &src, TDisplayRect{1, 1, 5, 3}), kBitmapOk);
  EXPECT_EQ(surface.Pixel(0, 1), 0xABCDEFu);
  EXPECT_EQ(surface.Pixel(1, 1), 0x000000u);
  EXPECT_EQ(surface.Pixel(4, 2), 0x010101u);
  EXPECT_EQ(surface.Pixel(4, 3), 0xABCDEFu);

  TDisplayPalette red = MakeDisplayPalette(&n.bmp);
  // Only the palette has entry 3 in red. The bitmap's own table is unchanged, so a red corner
  // proves that the selected palette is used.
  red.Entries[3] = TDisplayColor{0, 0, 255, 0};
  surface.SelectPalette(&red);
  ASSERT_EQ(PaintDisplayBitmap(surface, &n.bmp, nullptr, TDisplayRect{0, 0, 6, 6}), kBitmapOk);
  EXPECT_EQ(surface.Pixel(5, 5), 0xFF0000u);
  EXPECT_EQ(surface.Pixel(0, 5), 0x020202u);

  const TDisplayRect outside{0, 0, 3, 2};
  // A source rectangle beyond the bitmap is refused, while the destination below is clipped.
  EXPECT_EQ(PaintDisplayBitmap(surface, &n.bmp, &outside, TDisplayRect{0, 0, 6, 6}), kBitmapBadArgument);
  // A destination partly off the target is clipped.
  ASSERT_EQ(PaintDisplayBitmap(surface, &n.bmp, nullptr, TDisplayRect{-6, -6, 6, 6}), kBitmapOk);
  // Each bitmap pixel covers 6 x 6 surface pixels here, so only the bottom right one, value 3,
  // falls on the surface.
  EXPECT_EQ(surface.Pixel(5, 5), 0xFF0000u);
}

}  // namespace

/*
 * Checks that bottom-up display bitmaps are painted into a device context with the right rows,
 * stretching and colours, and that live GDI objects are counted. The fixture holds an 8 x 8
 * picture: a test paints through dc and reads the outcome back with pixel(). The palette test
 * paints the same bitmap first with its own colours and then through a selected palette; the
 * counting test needs no picture.
 */
#include "DisplayTarget.h"

#include "Gdi.h"
#include "TBitmap.h"
#include "TCanvas.h"
#include "WinApi.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

// A 2 x 2 8-bit display bitmap whose pixels hold 0 1 / 2 3 from the top, with
// a grey colour table; or 24-bit with one colour per pixel.
struct SmallBitmap {
  explicit SmallBitmap(int32_t bits) {
    InitDisplayBitmap(&bmp, 2, 2, bits);
    AllocateDisplayBitmap(&bmp);
    for (int32_t i = 0; i < 4; ++i) {
      // Rows are stored from the bottom up, so the top pixels 0 and 1 go into the second stored
      // row: i = 0 gives an offset of one BytesPerLine, i = 2 an offset of 0.
      uint8_t* px = bmp.Data + (1 - i / 2) * bmp.BytesPerLine + (i % 2) * (bits / 8);
      if (bits == 8) {
        *px = static_cast<uint8_t>(i);
      } else {
        px[0] = static_cast<uint8_t>(10 * i);  // blue
        px[1] = 0;
        px[2] = static_cast<uint8_t>(200 + i);  // red
      }
    }
  }
  ~SmallBitmap() { FreeDisplayBitmap(&bmp); }
  TDisplayBitmap bmp{};
};

class DisplayTarget : public testing::Test {
protected:
  void SetUp() override {
    picture.SetPixelFormat(pf32bit);
    picture.SetSize(8, 8);
    dc = picture.Canvas()->Handle();
  }
  QRgb pixel(int x, int y) { return picture.Image().pixel(x, y); }
  TBitmap picture;
  HDC dc = nullptr;
};

TEST_F(DisplayTarget, PaintsBottomUpRowsStretchedIntoTheContext) {
  SmallBitmap grey(8);
  const TDisplayRect top{0, 1, 2, 2};  // the top row of the bitmap
  ASSERT_EQ(PaintDisplayBitmap(dc, &grey.bmp, &top, TDisplayRect{0, 0, 4, 2}), kBitmapOk);
  EXPECT_EQ(pixel(0, 0), qRgb(0, 0, 0));
  EXPECT_EQ(pixel(3, 1), qRgb(1, 1, 1));
  EXPECT_EQ(pixel(0, 2), qRgb(0, 0, 0));  // below the destination: untouched black
  SmallBitmap colour(24);
  ASSERT_EQ(PaintDisplayBitmap(dc, &colour.bmp, nullptr, TDisplayRect{4, 4, 8, 8}), kBitmapOk);
  EXPECT_EQ(pixel(4, 4), qRgb(200, 0, 0));
  EXPECT_EQ(pixel(7, 7), qRgb(203, 0, 30));
  // Three columns are asked of a bitmap two wide, so the call is refused instead of cutting the
  // rectangle to fit.
  const TDisplayRect outside{0, 0, 3, 2};
  EXPECT_EQ(PaintDisplayBitmap(dc, &grey.bmp, &outside, TDisplayRect{0, 0, 4, 4}), kBitmapBadArgument);
}

TEST_F(DisplayTarget, EightBitPixelsGoThroughTheSelectedPalette) {
  SmallBitmap grey(8);
  grey.bmp.Colors[3] = TDisplayColor{0, 0, 255, 0};
  const HPALETTE own = CreateDisplayPalette(&grey.bmp);
  ASSERT_NE(own, nullptr);
  PALETTEENTRY entry{};
  ASSERT_EQ(GetPaletteEntries(own, 3, 1, &entry), 1u);
  EXPECT_EQ(entry.peRed, 255);
  // Without a palette of its own the context paints the bitmap's colours.
  ASSERT_EQ(PaintDisplayBitmap(dc, &grey.bmp, nullptr, TDisplayRect{0, 0, 2, 2}), kBitmapOk);
  EXPECT_EQ(pixel(1, 1), qRgb(255, 0, 0));

  // LOGPALETTE already contains one entry, so 255 more make room for 256.
  std::vector<uint8_t> block(sizeof(LOGPALETTE) + 255 * sizeof(PALETTEENTRY));
  auto* logical = reinterpret_cast<LOGPALETTE*>(block.data());
  logical->palVersion = 0x300;
  logical->palNumEntries = 256;
  PALETTEENTRY* e = logical->palPalEntry;
  // Entry i is pure green of strength i, so a painted colour tells which index it came from: index
  // 3 must come out as (0, 3, 0), not as the red set in the bitmap.
  for (int i = 0; i < 256; ++i) *e++ = PALETTEENTRY{0, static_cast<BYTE>(i), 0, 0};
  const HPALETTE green = CreatePalette(logical);
  const HPALETTE old = SelectPalette(dc, green, FALSE);
  ASSERT_EQ(PaintDisplayBitmap(dc, &grey.bmp, nullptr, TDisplayRect{0, 0, 2, 2}), kBitmapOk);
  EXPECT_EQ(pixel(1, 1), qRgb(0, 3, 0));
  EXPECT_EQ(pixel(0, 1), qRgb(0, 2, 0));
  // A palette must not be deleted while a context has it selected, so the former one, or the stock
  // one if there was none, goes back first.
  SelectPalette(dc, old ? old : static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE);
  DeleteObject(green);
  DeleteObject(own);
}

TEST(GuiResources, CountsLiveGdiObjectsOfThisProcess) {
  const DWORD before = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  const HPEN pen = CreatePen(PS_SOLID, 1, 0);
  const HBRUSH brush = CreateSolidBrush(0);
  EXPECT_EQ(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS), before + 2);
  // Fetching a stock object creates nothing, so the count below returns to its starting value
  // without a matching delete.
  GetStockObject(BLACK_BRUSH);
  DeleteObject(pen);
  DeleteObject(brush);
  EXPECT_EQ(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS), before);
  EXPECT_EQ(GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS), 0u);
  EXPECT_EQ(GetGuiResources(reinterpret_cast<HANDLE>(42), GR_GDIOBJECTS), 0u);
}

}  // namespace

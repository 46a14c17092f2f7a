// Bitmaps: pixel formats and their conversions, palettes, BMP files (also broken ones),
// colours.
#include "EInvalidGraphic.h"
#include "Gdi.h"
#include "TBitmap.h"
#include "TCanvas.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// Checks TBitmap from the outside: pixel formats and conversions, palettes, BMP bytes and files,
// then colour lookup and MulDiv. Colours are read through the bitmap's canvas, while ScanLine
// shows the stored bytes, so a test can tell a changed palette index from a changed colour.
// Unusual and damaged files are assembled in memory by bmpFile with two little-endian writers,
// patched at fixed header offsets where needed, and handed to LoadFromBytes. The round trip saves
// one bitmap per format, checks header and row layout by hand, then loads the same bytes again.
COLORREF bitmapPx(TBitmap& bm, int x, int y) { return COLORREF(bm.Canvas()->Pixel(x, y)); }

// Stores the low 16 bits of x, low byte first, whatever the byte order of the host. There is no
// bounds check: v must already hold at least at + 2 bytes.
void put16(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  v[at] = uint8_t(x);
  v[at + 1] = uint8_t(x >> 8);
}
// Negative values come in as two's complement, so uint32_t(-2) is stored as FE FF FF FF and reads
// back as a signed -2.
void put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + size_t(i)] = uint8_t(x >> (8 * i));
}

// A BMP file with a 40-byte header, the given colour table and pixel bytes.
std::vector<uint8_t> bmpFile(int w, int h, int bits, uint32_t compression,
                             const std::vector<uint32_t>& table, const std::vector<uint8_t>& pixels) {
  // 54 is the 14-byte file header plus the 40-byte info header. A table of two colours therefore
  // puts the pixels at offset 62.
  size_t off = 54 + table.size() * 4;
  std::vector<uint8_t> f(off + pixels.size(), 0);
  f[0] = 'B';
  f[1] = 'M';
  put32(f, 2, uint32_t(f.size()));
  put32(f, 10, uint32_t(off));
  put32(f, 14, 40);
  put32(f, 18, uint32_t(w));
  put32(f, 22, uint32_t(h));
  put16(f, 26, 1);
  put16(f, 28, uint32_t(bits));
  put32(f, 30, compression);
  put32(f, 46, uint32_t(table.size()));
  // Entries are written as 0x00RRGGBB. Low byte first gives the order blue, green, red, reserved
  // that the format wants: 0xFF0000 becomes 00 00 FF 00, which is red.
  for (size_t i = 0; i < table.size(); ++i) put32(f, 54 + 4 * i, table[i]);
  // The bytes are copied as given, so the caller supplies the padding of each row to a multiple of
  // four bytes.
  std::memcpy(f.data() + off, pixels.data(), pixels.size());
  return f;
}

TEST(Bitmap, NewBitmapsAreBlackInEveryFormat) {
  for (TPixelFormat f : {pfDevice, pf1bit, pf8bit, pf24bit, pf32bit}) {
    TBitmap bm;
    // The format is set while the bitmap has no size yet and has to survive SetSize.
    bm.SetPixelFormat(f);
    bm.SetSize(3, 2);
    EXPECT_EQ(bm.PixelFormat(), f);
    EXPECT_EQ(bitmapPx(bm, 2, 1), RGB(0, 0, 0)) << f;
  }
  TBitmap empty;
  EXPECT_TRUE(empty.Empty());
  EXPECT_EQ(empty.PixelFormat(), pfDevice);
}

TEST(Bitmap, ResizeKeepsThePixelsThatFit) {
  TBitmap bm;
  bm.SetSize(4, 4);
  bm.Canvas()->SetPixel(1, 1, clRed);
  bm.Canvas()->SetPixel(3, 3, clBlue);
  // Width and height change one after the other, so the bitmap passes through 8 x 4 on its way to
  // 8 x 3. Pixel (1,1) must survive both steps; (3,3) goes with the last row, and (6,2) lies in
  // the added columns.
  bm.SetWidth(8);
  bm.SetHeight(3);
  EXPECT_EQ(bitmapPx(bm, 1, 1), RGB(255, 0, 0));
  EXPECT_EQ(bitmapPx(bm, 6, 2), RGB(0, 0, 0));
  EXPECT_EQ(bm.Width(), 8);
  EXPECT_EQ(bm.Height(), 3);
}

TEST(Bitmap, PixelFormatChangesConvertThePixels) {
  TBitmap bm;
  bm.SetPixelFormat(pf24bit);
  bm.SetSize(3, 1);
  bm.Canvas()->SetPixel(0, 0, TColor(RGB(250, 10, 10)));
  bm.Canvas()->SetPixel(1, 0, TColor(RGB(200, 200, 200)));
  bm.Canvas()->SetPixel(2, 0, clWhite);
  // To 8 bits: the nearest entry of the bitmap's palette.
  std::vector<uint8_t> buf(sizeof(LOGPALETTE) + 3 * sizeof(PALETTEENTRY));
  auto* lp = reinterpret_cast<LOGPALETTE*>(buf.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = 3;
  lp->palPalEntry[0] = {0, 0, 0, 0};
  lp->palPalEntry[1] = {255, 0, 0, 0};
  lp->palPalEntry[2] = {255, 255, 255, 0};
  HPALETTE pal = CreatePalette(lp);
  bm.SetPalette(pal);
  // The handle is gone before the conversion below, which therefore must not depend on the caller
  // keeping the palette alive.
  DeleteObject(pal);
  bm.SetPixelFormat(pf8bit);
  // (250,10,10) is off red by 5, 10 and 10, so it gets index 1. Grey 200 is 55 per channel away
  // from white but 200 from black, so it gets index 2.
  EXPECT_EQ(bm.ScanLine(0)[0], 1);
  EXPECT_EQ(bm.ScanLine(0)[1], 2);
  EXPECT_EQ(bitmapPx(bm, 0, 0), RGB(255, 0, 0));
  // Colour to monochrome: the brush colour becomes 1 (white), all else 0.
  bm.Canvas()->Brush->SetColor(clWhite);
  // Pixel 1 began as grey 200, but the 8-bit step stored it as palette white. It now equals the
  // brush colour and becomes 1, while the red pixel 0 becomes 0.
  bm.SetMonochrome(true);
  EXPECT_TRUE(bm.Monochrome());
  EXPECT_EQ(bm.PixelFormat(), pf1bit);
  EXPECT_EQ(bitmapPx(bm, 0, 0), RGB(0, 0, 0));
  EXPECT_EQ(bitmapPx(bm, 1, 0), RGB(255, 255, 255));
  // Monochrome to colour: 0 takes the font colour, 1 the brush colour.
  bm.Canvas()->Font->SetColor(clRed);
  bm.Canvas()->Brush->SetColor(clLime);
  bm.SetMonochrome(false);
  EXPECT_EQ(bitmapPx(bm, 0, 0), RGB(255, 0, 0));
  EXPECT_EQ(bitmapPx(bm, 2, 0), RGB(0, 255, 0));
}

TEST(Bitmap, PaletteOfAnEightBitBitmap) {
  TBitmap bm;
  bm.SetPixelFormat(pf8bit);
  bm.SetSize(2, 1);
  // Writes the index itself, past the colour matching of the canvas. No palette has been set, so
  // the colour of index 5 comes from the one the bitmap brings along.
  bm.ScanLine(0)[1] = 5;
  HPALETTE pal = bm.Palette();
  ASSERT_NE(pal, nullptr);
  PALETTEENTRY e[256];
  EXPECT_EQ(GetPaletteEntries(pal, 0, 256, e), 256u);
  EXPECT_EQ(RGB(e[5].peRed, e[5].peGreen, e[5].peBlue), bitmapPx(bm, 1, 0));
  EXPECT_EQ(GetNearestPaletteIndex(pal, RGB(e[5].peRed, e[5].peGreen, e[5].peBlue)), 5u);
  // A new palette recolours the same indices.
  std::vector<uint8_t> buf(sizeof(LOGPALETTE) + 8 * sizeof(PALETTEENTRY));
  // LOGPALETTE already contains one entry, so the buffer has room for one more than the eight in
  // use.
  auto* lp = reinterpret_cast<LOGPALETTE*>(buf.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = 8;
  for (int i = 0; i < 8; ++i) lp->palPalEntry[i] = {BYTE(i * 30), 0, 0, 0};
  HPALETTE mine = CreatePalette(lp);
  bm.SetPalette(mine);
  EXPECT_EQ(bm.ScanLine(0)[1], 5);
  // Entry 5 has red 5 * 30 = 150. The stored index is unchanged; its meaning is what moved.
  EXPECT_EQ(bitmapPx(bm, 1, 0), RGB(150, 0, 0));
  EXPECT_TRUE(DeleteObject(mine));
}

struct RoundTrip {
  const char* name;
  TPixelFormat format;
  int bits;
};
// GoogleTest finds this overload by argument type and prints the case name in place of the raw
// bytes of the struct.
void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.name; }
class BmpRoundTrip : public testing::TestWithParam<RoundTrip> {};
INSTANTIATE_TEST_SUITE_P(Formats, BmpRoundTrip,
                         testing::Values(RoundTrip{"mono", pf1bit, 1}, RoundTrip{"bits8", pf8bit, 8},
                                         RoundTrip{"bits24", pf24bit, 24},
                                         RoundTrip{"bits32", pf32bit, 32}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_P(BmpRoundTrip, SavesTheWindowsLayoutAndReadsItBack) {
  TBitmap bm;
  bm.SetPixelFormat(GetParam().format);
  bm.SetSize(13, 3);  // odd width: rows are padded
  // One bit per pixel holds black and white here, so red would not come back as red.
  COLORREF ink = GetParam().format == pf1bit ? RGB(255, 255, 255) : RGB(255, 0, 0);
  bm.Canvas()->SetPixel(0, 2, TColor(ink));   // bottom left
  bm.Canvas()->SetPixel(12, 0, TColor(ink));  // top right
  std::vector<uint8_t> f = bm.SaveToBytes();
  ASSERT_GT(f.size(), 54u);
  EXPECT_EQ(f[0], 'B');
  EXPECT_EQ(f[1], 'M');
  uint32_t off = f[10] | (f[11] << 8) | (f[12] << 16) | (uint32_t(f[13]) << 24);
  EXPECT_EQ(f[28], GetParam().bits);
  int32_t height = int32_t(f[22] | (f[23] << 8) | (f[24] << 16) | (uint32_t(f[25]) << 24));
  EXPECT_EQ(height, 3);  // positive: bottom-up
  // Rows are rounded up to whole 32-bit words. 13 pixels take 4 bytes at 1 bit, 16 at 8 bits, 40
  // at 24 bits and 52 at 32 bits.
  size_t stride = (13 * size_t(GetParam().bits) + 31) / 32 * 4;
  EXPECT_EQ(f.size(), off + 3 * stride);
  // The first row in the file is the bottom row: its first pixel is set.
  const uint8_t* first = f.data() + off;
  // At 1 bit the leftmost pixel is the highest bit. At 8 bits any index but 0 will do, as the
  // index of red is not fixed by this test. At 24 and 32 bits the third byte is red.
  bool set = GetParam().bits == 1    ? (first[0] & 0x80) != 0
             : GetParam().bits == 8  ? first[0] != 0
                                     : first[2] == 255;
  EXPECT_TRUE(set);

  TBitmap back;
  back.LoadFromBytes(f);
  EXPECT_EQ(back.Width(), 13);
  EXPECT_EQ(back.Height(), 3);
  EXPECT_EQ(back.PixelFormat(), GetParam().format);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 13; ++x) EXPECT_EQ(bitmapPx(back, x, y), bitmapPx(bm, x, y)) << x << "," << y;
}

TEST(Bitmap, FilesGoThroughATemporaryAndBack) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  std::string path = dir.filePath("thumb.bmp").toStdString();
  TBitmap bm;
  bm.SetSize(50, 50);
  bm.Canvas()->Pen->SetColor(clYellow);
  bm.Canvas()->MoveTo(5, 25);
  bm.Canvas()->LineTo(40, 8);
  // The line is drawn before the conversion, so yellow must have an exact match among the 8-bit
  // colours: the pixel is compared for equality after loading.
  bm.SetPixelFormat(pf8bit);
  bm.SaveToFile(path);
  // One file in the folder means that saving leaves nothing beside the target.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
  TBitmap back;
  back.LoadFromFile(path);
  EXPECT_EQ(back.PixelFormat(), pf8bit);
  EXPECT_EQ(bitmapPx(back, 5, 25), RGB(255, 255, 0));
  EXPECT_THROW(back.LoadFromFile(dir.filePath("missing.bmp").toStdString()), EInvalidGraphic);
  EXPECT_THROW(bm.SaveToFile(dir.filePath("no/such/folder/x.bmp").toStdString()), EInvalidGraphic);
}

TEST(Bitmap, ReadsFourBitRunLengthSixteenBitAndTopDownFiles) {
  // 4 bits, 3 x 1, indices 1 2 3.
  TBitmap four;
  // Two pixels share a byte, the left one in the high half: 0x12 0x30 reads as 1, 2, 3 and an
  // unused 0. Two more bytes fill the row to four.
  four.LoadFromBytes(bmpFile(3, 1, 4, BI_RGB, {0, 0xFF0000, 0x00FF00, 0x0000FF},
                             {0x12, 0x30, 0, 0}));
  EXPECT_EQ(four.PixelFormat(), pf4bit);
  EXPECT_EQ(bitmapPx(four, 0, 0), RGB(255, 0, 0));
  EXPECT_EQ(bitmapPx(four, 2, 0), RGB(0, 0, 255));

  // RLE8, 4 x 2: bottom row three 1s then 2; top row absolute run 2 1 2 1.
  TBitmap rle;
  // Pairs are count and index: (3,1) (1,2). After a 0, a second 0 ends the row, 4 announces four
  // literal indices, and 1 ends the bitmap.
  rle.LoadFromBytes(bmpFile(4, 2, 8, BI_RLE8, {0, 0xFF0000, 0x0000FF},
                            {3, 1, 1, 2, 0, 0, 0, 4, 2, 1, 2, 1, 0, 1}));
  EXPECT_EQ(bitmapPx(rle, 0, 1), RGB(255, 0, 0));
  EXPECT_EQ(bitmapPx(rle, 3, 1), RGB(0, 0, 255));
  EXPECT_EQ(bitmapPx(rle, 0, 0), RGB(0, 0, 255));
  EXPECT_EQ(bitmapPx(rle, 1, 0), RGB(255, 0, 0));

  // 16 bits 5-5-5: one white and one pure blue pixel.
  TBitmap sixteen;
  // The words are 0x7FFF and 0x001F, low byte first. A full 5-bit channel of 31 has to widen to
  // 255, not to 248.
  sixteen.LoadFromBytes(bmpFile(2, 1, 16, BI_RGB, {}, {0xFF, 0x7F, 0x1F, 0x00}));
  EXPECT_EQ(bitmapPx(sixteen, 0, 0), RGB(255, 255, 255));
  EXPECT_EQ(bitmapPx(sixteen, 1, 0), RGB(0, 0, 255));

  // Top-down 24 bits: the first row in the file is the top row.
  std::vector<uint8_t> f = bmpFile(1, 2, 24, BI_RGB, {}, {0, 0, 255, 0, 255, 0, 0, 0});
  put32(f, 22, uint32_t(-2));
  TBitmap top;
  top.LoadFromBytes(f);
  EXPECT_EQ(bitmapPx(top, 0, 0), RGB(255, 0, 0));
  EXPECT_EQ(bitmapPx(top, 0, 1), RGB(0, 0, 255));
}

TEST(Bitmap, BrokenFilesAreRefusedCleanly) {
  std::vector<uint8_t> good = bmpFile(4, 4, 8, BI_RGB, {0, 0xFFFFFF}, std::vector<uint8_t>(16, 1));
  struct Case {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> damage;
  };
  // Most cases change one header field. The height 0x80000000 has no positive counterpart in 32
  // bits, and the pixel offset 0xFFFFFFF0 plus the 16 pixel bytes would wrap to 0 in 32-bit
  // arithmetic.
  const Case cases[] = {
      {"empty", [](std::vector<uint8_t>& f) { f.clear(); }},
      {"not_bm", [](std::vector<uint8_t>& f) { f[0] = 'P'; }},
      {"truncated_pixels", [](std::vector<uint8_t>& f) { f.resize(f.size() - 5); }},
      {"truncated_header", [](std::vector<uint8_t>& f) { f.resize(30); }},
      {"huge", [](std::vector<uint8_t>& f) { put32(f, 18, 100000); put32(f, 22, 100000); }},
      {"zero_width", [](std::vector<uint8_t>& f) { put32(f, 18, 0); }},
      {"negative_width", [](std::vector<uint8_t>& f) { put32(f, 18, uint32_t(-4)); }},
      {"min_height", [](std::vector<uint8_t>& f) { put32(f, 22, 0x80000000u); }},
      {"bad_bits", [](std::vector<uint8_t>& f) { put16(f, 28, 7); }},
      {"bad_planes", [](std::vector<uint8_t>& f) { put16(f, 26, 3); }},
      {"bad_compression", [](std::vector<uint8_t>& f) { put32(f, 30, 9); }},
      {"header_past_end", [](std::vector<uint8_t>& f) { put32(f, 14, 0x7FFFFFF0); }},
      {"pixels_past_end", [](std::vector<uint8_t>& f) { put32(f, 10, 0xFFFFFFF0u); }},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> f = good;
    c.damage(f);
    TBitmap bm;
    EXPECT_THROW(bm.LoadFromBytes(f), EInvalidGraphic) << c.name;
  }
  // Run lengths that point outside the bitmap are dropped, not written.
  TBitmap rle;
  // In order: a run of 200 in a row of 2, a jump by (250,250), a run of 9 from there, and a
  // literal run of 5 with two bytes left. Loading must still succeed.
  rle.LoadFromBytes(bmpFile(2, 2, 8, BI_RLE8, {0, 0xFFFFFF},
                            {200, 1, 0, 2, 250, 250, 9, 1, 0, 5, 1, 1}));
  EXPECT_EQ(rle.Width(), 2);
  // Indices beyond the colour table stay inside it.
  TBitmap wild;
  // Index 200 meets a table of two colours and is expected to show white, the last entry.
  wild.LoadFromBytes(bmpFile(2, 1, 8, BI_RGB, {0, 0xFFFFFF}, {1, 200, 0, 0}));
  EXPECT_EQ(bitmapPx(wild, 1, 0), RGB(255, 255, 255));
}

TEST(Colors, SystemColoursAndMulDiv) {
  EXPECT_EQ(ColorToRGB(clBtnFace), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(ColorToRGB(clRed), RGB(255, 0, 0));
  EXPECT_EQ(RGB(0x39, 0x71, 0x71), 0x717139u);
  // Halves round away from zero: 10 * 3 / 4 = 7.5 gives 8, and 1 / 2 gives 1. A zero divisor and a
  // result beyond 32 bits both give -1, the same value that -1 * 1 / 2 yields legitimately.
  struct Case { int a, b, c, result; };
  for (Case k : {Case{1, 1, 2, 1}, Case{-1, 1, 2, -1}, Case{10, 3, 4, 8}, Case{5, 255, 255, 5},
                 Case{7, 1, 0, -1}, Case{0x7FFFFFFF, 2, 1, -1}, Case{-11, 72, 96, -8}}) {
    EXPECT_EQ(MulDiv(k.a, k.b, k.c), k.result) << k.a << "*" << k.b << "/" << k.c;
  }
}

}  // namespace

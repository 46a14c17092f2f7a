// Drawing on off-screen bitmaps: exact pixels for lines, edges, fills, blits and
// colours; text through extents and positions.
#include "FontResolver.h"
#include "Gdi.h"
#include "TBitmap.h"
#include "TCanvas.h"
#include "WinApi.h"

#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// Checks what canvas and GDI calls leave on a target, pixel by pixel for figures and blits, by
// extents and bounding boxes for most of the text. Many tests build a bitmap with makeBitmap, draw
// through TCanvas or the HDC from its Handle, and read back with px. The raster operations are
// compared with a bitwise model, and the cache and clip tests draw one scene by two routes and
// compare the results. Painter targets are read from their QImage once painting has ended. Pens,
// brushes and fonts stay selected until another object replaces them, so tests swap them out
// before deleting them.
constexpr COLORREF kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255),
                   kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0);

// The brush keeps the fill colour afterwards. Tests that draw with the brush, or depend on the
// background colour taken from it, set their own first. On 8-bit and 1-bit targets the fill should
// be a colour that the format can hold.
std::unique_ptr<TBitmap> makeBitmap(TPixelFormat format, int w, int h, TColor fill = clBlack) {
  auto bm = std::make_unique<TBitmap>();
  bm->SetPixelFormat(format);
  bm->SetSize(w, h);
  bm->Canvas()->Brush->SetColor(fill);
  bm->Canvas()->FillRect(Rect(0, 0, w, h));
  return bm;
}

COLORREF px(TBitmap& bm, int x, int y) { return COLORREF(bm.Canvas()->Pixel(x, y)); }

// QRgb keeps red in bits 16 to 23 and COLORREF keeps it in the lowest byte, so the channels are
// taken apart and put together again. Alpha is dropped.
COLORREF SwapColor(QRgb c) { return RGB(BYTE(qRed(c)), BYTE(qGreen(c)), BYTE(qBlue(c))); }

// Pixels of the bitmap that differ from the background, as a bounding rectangle.
TRect inkBox(TBitmap& bm, COLORREF background) {
  // The box starts inside out, so the first differing pixel sets all four sides. Right and bottom
  // are exclusive: a single pixel at (5,5) gives 5, 5, 6, 6. With no ink at all the box stays
  // inverted, right and bottom at -1.
  TRect box(bm.Width(), bm.Height(), -1, -1);
  for (int y = 0; y < bm.Height(); ++y)
    for (int x = 0; x < bm.Width(); ++x)
      if (px(bm, x, y) != background) {
        box.left = std::min<LONG>(box.left, x);
        box.top = std::min<LONG>(box.top, y);
        box.right = std::max<LONG>(box.right, x + 1);
        box.bottom = std::max<LONG>(box.bottom, y + 1);
      }
  return box;
}

struct FormatCase {
  const char* name;
  TPixelFormat format;
};
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

class EveryFormat : public testing::TestWithParam<FormatCase> {};

INSTANTIATE_TEST_SUITE_P(Formats, EveryFormat,
                         testing::Values(FormatCase{"bits32", pf32bit}, FormatCase{"bits24", pf24bit},
                                         FormatCase{"bits8", pf8bit}, FormatCase{"bits1", pf1bit}),
                         [](const auto& i) { return std::string(i.param.name); });

// Red cannot be stored in one bit, so monochrome cases draw in white on the black that makeBitmap
// fills in.
COLORREF ink(TPixelFormat f) { return f == pf1bit ? kWhite : kRed; }

TEST_P(EveryFormat, LinesLeaveOutTheirLastPoint) {
  auto bm = makeBitmap(GetParam().format, 20, 20);
  TCanvas* c = bm->Canvas();
  c->Pen->SetColor(TColor(ink(GetParam().format)));
  c->MoveTo(2, 3);
  c->LineTo(12, 3);   // horizontal
  c->MoveTo(15, 2);
  c->LineTo(15, 10);  // vertical
  c->MoveTo(2, 6);
  // Runs from (2,6) towards (8,12) and sets six pixels, the last at (7,11).
  c->LineTo(8, 12);   // diagonal
  EXPECT_EQ(px(*bm, 2, 3), ink(GetParam().format));
  EXPECT_EQ(px(*bm, 11, 3), ink(GetParam().format));
  EXPECT_EQ(px(*bm, 12, 3), kBlack);
  EXPECT_EQ(px(*bm, 15, 9), ink(GetParam().format));
  EXPECT_EQ(px(*bm, 15, 10), kBlack);
  EXPECT_EQ(px(*bm, 7, 11), ink(GetParam().format));
  EXPECT_EQ(px(*bm, 8, 12), kBlack);
  // The pen position moves to the end point although that pixel was left out. The next LineTo
  // starts there and sets it, so joined lines have neither gaps nor doubled points.
  EXPECT_EQ(c->PenPos(), TPoint(8, 12));
}

TEST_P(EveryFormat, RectanglesAndFillsExcludeRightAndBottom) {
  bool mono = GetParam().format == pf1bit;
  // On one bit pen and fill are both white, so that case proves the extents but cannot tell
  // outline from interior.
  COLORREF fill = mono ? kWhite : kBlue, pen = mono ? kWhite : kRed;
  auto bm = makeBitmap(GetParam().format, 20, 20);
  TCanvas* c = bm->Canvas();
  c->Brush->SetColor(TColor(fill));
  // Covers columns 2 to 5 and rows 2 to 4.
  c->FillRect(Rect(2, 2, 6, 5));
  EXPECT_EQ(px(*bm, 2, 2), fill);
  EXPECT_EQ(px(*bm, 5, 4), fill);
  EXPECT_EQ(px(*bm, 6, 4), kBlack);
  EXPECT_EQ(px(*bm, 5, 5), kBlack);

  c->Pen->SetColor(TColor(pen));
  c->Rectangle(8, 8, 14, 12);  // outline on columns 8 and 13, rows 8 and 11
  EXPECT_EQ(px(*bm, 8, 8), pen);
  EXPECT_EQ(px(*bm, 13, 11), pen);
  EXPECT_EQ(px(*bm, 10, 10), fill);
  EXPECT_EQ(px(*bm, 14, 11), kBlack);
  EXPECT_EQ(px(*bm, 13, 12), kBlack);

  // The frame takes the brush colour, not the pen's, is one pixel wide and leaves its interior
  // alone, as (3,15) shows.
  c->FrameRect(Rect(2, 14, 6, 18));
  EXPECT_EQ(px(*bm, 2, 14), fill);
  EXPECT_EQ(px(*bm, 5, 17), fill);
  EXPECT_EQ(px(*bm, 3, 15), kBlack);
  EXPECT_EQ(px(*bm, 6, 17), kBlack);
}

TEST_P(EveryFormat, FocusRectangleTwiceRestoresEveryPixel) {
  auto bm = makeBitmap(GetParam().format, 16, 16);
  TCanvas* c = bm->Canvas();
  // The white block covers 4 to 11 and the focus frame runs along 2 and 13. The frame thus falls
  // wholly on black, and the block must stay as it is.
  c->Brush->SetColor(clWhite);
  c->FillRect(Rect(4, 4, 12, 12));
  std::vector<COLORREF> before;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) before.push_back(px(*bm, x, y));
  c->DrawFocusRect(Rect(2, 2, 14, 14));
  int changed = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) changed += px(*bm, x, y) != before[size_t(y * 16 + x)];
  // The frame is 12 x 12, so its outline has 4 * 12 - 4 = 44 pixels.
  EXPECT_EQ(changed, 22);  // every other pixel of the 44-pixel frame
  EXPECT_NE(px(*bm, 2, 2), kBlack);
  EXPECT_EQ(px(*bm, 3, 2), kBlack);
  // The frame is drawn by inverting, so the same call with the same rectangle takes it away again.
  // A caller must repeat the exact rectangle for that to work.
  c->DrawFocusRect(Rect(2, 2, 14, 14));
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) ASSERT_EQ(px(*bm, x, y), before[size_t(y * 16 + x)]);
}

TEST(Canvas, NullPenRectangleIsOnePixelSmaller) {
  auto bm = makeBitmap(pf32bit, 10, 10);
  TCanvas* c = bm->Canvas();
  c->Pen->SetStyle(psClear);
  c->Brush->SetColor(TColor(kGreen));
  // Without a pen the fill stops one pixel earlier on the right and at the bottom: it covers 2 to
  // 4, where FillRect with the same numbers would cover 2 to 5.
  c->Rectangle(2, 2, 6, 6);
  EXPECT_EQ(px(*bm, 2, 2), kGreen);
  EXPECT_EQ(px(*bm, 4, 4), kGreen);
  EXPECT_EQ(px(*bm, 5, 4), kBlack);
  EXPECT_EQ(px(*bm, 4, 5), kBlack);
}

TEST(Canvas, PolylineDrawsEveryVertexButTheLast) {
  auto bm = makeBitmap(pf32bit, 12, 12);
  TCanvas* c = bm->Canvas();
  c->Pen->SetColor(TColor(kRed));
  // The figure stays open. Each inner vertex is set because the next segment starts on it; nothing
  // starts on (1,8), so that one stays black.
  c->Polyline({TPoint(1, 1), TPoint(8, 1), TPoint(8, 8), TPoint(1, 8)});
  EXPECT_EQ(px(*bm, 1, 1), kRed);
  EXPECT_EQ(px(*bm, 8, 1), kRed);
  EXPECT_EQ(px(*bm, 8, 8), kRed);
  EXPECT_EQ(px(*bm, 2, 8), kRed);
  EXPECT_EQ(px(*bm, 1, 8), kBlack);
}

TEST(Canvas, PenWidthsAndRoundEnds) {
  struct Case { int width; int rows; };
  for (Case k : {Case{1, 1}, Case{3, 3}, Case{5, 5}, Case{10, 10}}) {
    auto bm = makeBitmap(pf32bit, 60, 40);
    TCanvas* c = bm->Canvas();
    c->Pen->SetColor(TColor(kRed));
    c->Pen->SetWidth(k.width);
    c->MoveTo(20, 20);
    c->LineTo(40, 20);
    int rows = 0;
    // Column 30 is midway along the line, clear of both round ends, so the count is the width of
    // the pen alone.
    for (int y = 0; y < 40; ++y) rows += px(*bm, 30, y) == kRed;
    EXPECT_EQ(rows, k.rows) << "width " << k.width;
    if (k.width > 2) {
      // Wide pens end round, past both end points, without square corners.
      EXPECT_EQ(px(*bm, 40 + k.width / 2 - 1, 20), kRed) << "width " << k.width;
      EXPECT_EQ(px(*bm, 20 - k.width / 2 + 1, 20), kRed) << "width " << k.width;
      if (k.width >= 5) {
        // The corner of a square end would be here, (42,18) for width 5 and (45,15) for width 10.
        // A round end leaves it empty.
        EXPECT_EQ(px(*bm, 40 + k.width / 2, 20 - k.width / 2), kBlack) << "width " << k.width;
      }
    }
  }
}

TEST(Canvas, EllipsesArcsAndPolygons) {
  auto bm = makeBitmap(pf32bit, 40, 40);
  TCanvas* c = bm->Canvas();
  c->Pen->SetColor(TColor(kRed));
  c->Brush->SetColor(TColor(kBlue));
  c->Ellipse(0, 0, 11, 11);  // inside 0..10
  EXPECT_EQ(px(*bm, 0, 5), kRed);
  EXPECT_EQ(px(*bm, 10, 5), kRed);
  EXPECT_EQ(px(*bm, 11, 5), kBlack);
  EXPECT_EQ(px(*bm, 5, 5), kBlue);
  EXPECT_EQ(px(*bm, 0, 0), kBlack);
  // Counter-clockwise from the right to the top: the upper right quarter only.
  c->Arc(20, 0, 31, 11, 31, 5, 25, 0);
  EXPECT_EQ(px(*bm, 30, 5), kRed);
  EXPECT_EQ(px(*bm, 29, 2), kRed);
  EXPECT_EQ(px(*bm, 22, 2), kBlack);
  EXPECT_EQ(px(*bm, 20, 5), kBlack);
  EXPECT_EQ(px(*bm, 25, 10), kBlack);
  // A filled triangle with its outline through every vertex.
  c->Polygon({TPoint(5, 20), TPoint(15, 20), TPoint(5, 30)});
  EXPECT_EQ(px(*bm, 5, 20), kRed);
  EXPECT_EQ(px(*bm, 15, 20), kRed);
  EXPECT_EQ(px(*bm, 5, 30), kRed);
  EXPECT_EQ(px(*bm, 7, 23), kBlue);
  EXPECT_EQ(px(*bm, 14, 29), kBlack);
}

TEST(Canvas, DottedPensAndTheirGaps) {
  auto bm = makeBitmap(pf32bit, 30, 10, clWhite);
  HDC dc = bm->Canvas()->Handle();
  HPEN dot = CreatePen(PS_DOT, 1, kRed);
  HGDIOBJ old = SelectObject(dc, dot);
  // In transparent mode the gaps of a dotted pen keep what was there; in opaque mode they are
  // painted in the background colour. The two lines at y = 2 and y = 4 differ in that setting
  // alone.
  SetBkMode(dc, TRANSPARENT);
  MoveToEx(dc, 0, 2, nullptr);
  LineTo(dc, 12, 2);
  SetBkMode(dc, OPAQUE);
  SetBkColor(dc, kBlue);
  MoveToEx(dc, 0, 4, nullptr);
  LineTo(dc, 12, 4);
  std::string row2, row4;
  for (int x = 0; x < 12; ++x) {
    // White shows as a dot in both strings, so a gap left unpainted in opaque mode would appear in
    // row4.
    row2 += px(*bm, x, 2) == kRed ? 'x' : '.';
    row4 += px(*bm, x, 4) == kRed ? 'x' : px(*bm, x, 4) == kBlue ? 'o' : '.';
  }
  EXPECT_EQ(row2, "xxx...xxx...");
  EXPECT_EQ(row4, "xxxoooxxxooo");

  LOGBRUSH lb{BS_SOLID, kGreen, 0};
  // A geometric dotted pen of width 1 repeats every two pixels, while the cosmetic pen above
  // repeats every six with three on and three off.
  HPEN geo = ExtCreatePen(PS_GEOMETRIC | PS_DOT, 1, &lb, 0, nullptr);
  SelectObject(dc, geo);
  SetBkMode(dc, TRANSPARENT);
  MoveToEx(dc, 0, 6, nullptr);
  LineTo(dc, 8, 6);
  std::string row6;
  for (int x = 0; x < 8; ++x) row6 += px(*bm, x, 6) == kGreen ? 'x' : '.';
  EXPECT_EQ(row6, "x.x.x.x.");
  // Selecting the first pen again releases geo; dot was released when geo took its place. A pen
  // still selected could not be deleted, and the two checks below would fail.
  SelectObject(dc, old);
  EXPECT_TRUE(DeleteObject(dot));
  EXPECT_TRUE(DeleteObject(geo));
}

TEST(Canvas, RasterOperationsOfBitBlt) {
  // Source and destination colours chosen so every operation gives a distinct result.
  const COLORREF s = RGB(0xF0, 0x0F, 0xAA), d = RGB(0xCC, 0x33, 0x0F);
  struct Case { DWORD rop; COLORREF expected; };
  // Inverted values are masked to 24 bits because the top byte of a COLORREF colour must stay
  // zero. SRCINVERT, for example, gives F0 ^ CC = 3C for red, 0F ^ 33 = 3C for green and AA ^ 0F =
  // A5 for blue.
  const Case cases[] = {{SRCCOPY, s},
                        {SRCAND, s & d},
                        {SRCPAINT, s | d},
                        {SRCINVERT, s ^ d},
                        {NOTSRCCOPY, ~s & 0xFFFFFF},
                        {DSTINVERT, ~d & 0xFFFFFF}};
  for (const Case& k : cases) {
    auto src = makeBitmap(pf32bit, 4, 4, TColor(s));
    auto dst = makeBitmap(pf24bit, 4, 4, TColor(d));
    // The blit covers (1,1) to (2,2) of a 4 x 4 target, so (3,3) has to keep the destination
    // colour. Source and target also differ in depth, which takes a conversion into the same path.
    BitBlt(dst->Canvas()->Handle(), 1, 1, 2, 2, src->Canvas()->Handle(), 0, 0, k.rop);
    EXPECT_EQ(px(*dst, 1, 1), k.expected) << std::hex << k.rop;
    EXPECT_EQ(px(*dst, 2, 2), k.expected) << std::hex << k.rop;
    EXPECT_EQ(px(*dst, 3, 3), d) << std::hex << k.rop;
  }
}

TEST(Canvas, MonochromeRulesOfBlits) {
  // Colour to monochrome: the source's background colour becomes white (1).
  auto colour = makeBitmap(pf32bit, 4, 1, TColor(kBlue));
  colour->Canvas()->SetPixel(1, 0, TColor(kRed));
  colour->Canvas()->SetPixel(2, 0, TColor(kGreen));
  auto mono = makeBitmap(pf1bit, 4, 1);
  HDC cdc = colour->Canvas()->Handle();
  // The background colour of the source context decides here, not that of the target. The test is
  // for equality, not brightness: blue and green both turn black, red turns white.
  SetBkColor(cdc, kRed);
  BitBlt(mono->Canvas()->Handle(), 0, 0, 4, 1, cdc, 0, 0, SRCCOPY);
  EXPECT_EQ(px(*mono, 0, 0), kBlack);
  EXPECT_EQ(px(*mono, 1, 0), kWhite);
  EXPECT_EQ(px(*mono, 2, 0), kBlack);

  // Monochrome to colour: 0 takes the text colour, 1 the background colour.
  auto out = makeBitmap(pf32bit, 4, 1);
  HDC odc = out->Canvas()->Handle();
  // In this direction the colours come from the target context.
  SetTextColor(odc, kGreen);
  SetBkColor(odc, kBlue);
  BitBlt(odc, 0, 0, 4, 1, mono->Canvas()->Handle(), 0, 0, SRCCOPY);
  EXPECT_EQ(px(*out, 0, 0), kGreen);
  EXPECT_EQ(px(*out, 1, 0), kBlue);
}

TEST(Canvas, BrushThroughMaskPaintsWhereTheMaskIsWhite) {
  auto mask = makeBitmap(pf1bit, 4, 1);
  mask->Canvas()->SetPixel(1, 0, clWhite);
  mask->Canvas()->SetPixel(3, 0, clWhite);
  auto dst = makeBitmap(pf32bit, 4, 1, TColor(kBlue));
  TCanvas* c = dst->Canvas();
  c->Brush->SetColor(TColor(kRed));
  HDC dc = c->Handle();
  // These two colours expand the monochrome mask to all zeros and all ones. With other values the
  // bitwise operation below would mix colours in place of choosing between them.
  SetTextColor(dc, kBlack);
  SetBkColor(dc, kWhite);
  // The operation works out as D ^ (S & (P ^ D)). Where the mask is all ones this is the brush P,
  // where it is zero the target D is left.
  BitBlt(dc, 0, 0, 4, 1, mask->Canvas()->Handle(), 0, 0, ROP_DSPDxax);
  EXPECT_EQ(px(*dst, 0, 0), kBlue);
  EXPECT_EQ(px(*dst, 1, 0), kRed);
  EXPECT_EQ(px(*dst, 2, 0), kBlue);
  EXPECT_EQ(px(*dst, 3, 0), kRed);
}

TEST(Canvas, BrushCopyReplacesOneColourWithTheBrush) {
  auto glyph = makeBitmap(pf24bit, 3, 1, clWhite);
  glyph->Canvas()->SetPixel(1, 0, TColor(kRed));
  auto dst = makeBitmap(pf32bit, 3, 1);
  dst->Canvas()->Brush->SetColor(TColor(kGreen));
  // The brush of the receiving canvas fills in for white, so it is set before the call. The red
  // pixel differs from the given colour and is copied.
  dst->Canvas()->BrushCopy(Rect(0, 0, 3, 1), glyph.get(), Rect(0, 0, 3, 1), clWhite);
  EXPECT_EQ(px(*dst, 0, 0), kGreen);
  EXPECT_EQ(px(*dst, 1, 0), kRed);
  EXPECT_EQ(px(*dst, 2, 0), kGreen);
}

// ---- every ternary raster operation -----------------------------------------------

// An operation by its definition: bit i of the code is the result for the pattern,
// source and destination bits p, s, d with i = 4p + 2s + d.
COLORREF ReferenceRop(uint8_t code, COLORREF p, COLORREF s, COLORREF d) {
  COLORREF r = 0;
  for (int bit = 0; bit < 24; ++bit) {
    // Code 0xCC has bits 2, 3, 6 and 7 set, exactly the indices in which s is 1, so it copies the
    // source.
    const int i = int((p >> bit) & 1) * 4 + int((s >> bit) & 1) * 2 + int((d >> bit) & 1);
    r |= COLORREF((code >> i) & 1) << bit;
  }
  return r;
}

// Operands of an 8 x 2 blit. Row 0: pixel x has all bits of p, s and d set as bits 2,
// 1 and 0 of x say, so the eight pixels show the eight bits of the code. Row 1: greys
// whose bits mix, so each of their bits shows the code as well.
constexpr COLORREF kAll = 0xFFFFFF;
// F0, CC and AA hold, at bit position k, the three binary digits of k. So in row 1 bit k of each
// channel shows bit k of the code, and the result is the grey of the code itself: code 0x5A gives
// RGB(0x5A, 0x5A, 0x5A).
COLORREF RopP(int x, int y) { return y == 0 ? ((x & 4) ? kAll : 0) : RGB(0xF0, 0xF0, 0xF0); }
COLORREF RopS(int x, int y) { return y == 0 ? ((x & 2) ? kAll : 0) : RGB(0xCC, 0xCC, 0xCC); }
COLORREF RopD(int x, int y) { return y == 0 ? ((x & 1) ? kAll : 0) : RGB(0xAA, 0xAA, 0xAA); }

struct RopTarget {
  const char* name;
  // Painter uses one image pixel for each canvas pixel, ScaledPainter a block of 2 x 2.
  enum Kind { Bitmap, Painter, ScaledPainter } kind;
  TPixelFormat format;  // of a bitmap
  // The monochrome target has 1 here, since the greys of row 1 cannot be held in one bit.
  int rows;             // rows that the target can show exactly
};
void PrintTo(const RopTarget& t, std::ostream* os) { *os << t.name; }

class EveryRasterOperation : public testing::TestWithParam<RopTarget> {
protected:
  void SetUp() override {
    pattern.SetPixelFormat(pf32bit);
    pattern.SetSize(8, 8);
    // Row 0 of the pattern carries the eight combinations and the rows below it the grey. The blit
    // starts at the origin, so pattern row 0 meets target row 0 and pattern row 1 meets target row
    // 1.
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) pattern.Canvas()->SetPixel(x, y, TColor(RopP(x, y == 0 ? 0 : 1)));
    source = makeBitmap(pf32bit, 8, 2);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 8; ++x) source->Canvas()->SetPixel(x, y, TColor(RopS(x, y)));
    source->Canvas()->Brush->SetColor(clWhite);  // the background colour: 1 on a monochrome target
  }
  // The 8 x 2 pixels after a BitBlt with the code (row 1 only where the target has it).
  std::vector<COLORREF> Run(uint8_t code) {
    const RopTarget& t = GetParam();
    std::vector<COLORREF> out;
    // The pattern is attached for the blit alone and taken off again, so no target keeps using the
    // fixture's bitmap after Run.
    const auto blit = [&](TCanvas* c) {
      c->Brush->SetBitmap(&pattern);
      // The code sits in bits 16 to 23. The named Windows constants also carry a low word, as in
      // 0x00CC0020 for SRCCOPY; here it is zero, so the blit has to go by the code alone.
      BitBlt(c->Handle(), 0, 0, 8, 2, source->Canvas()->Handle(), 0, 0, DWORD(code) << 16);
      c->Brush->SetBitmap(nullptr);
    };
    if (t.kind == RopTarget::Bitmap) {
      // The destination is an operand and is overwritten by the result, so each code gets a new
      // target with fresh contents.
      auto dst = makeBitmap(t.format, 8, 2);
      // In the grey palette index i is grey i. Each grey operand and result therefore has an exact
      // entry, and combining indices gives the same answer as combining colours. It is set before
      // the operands are drawn, so that they are matched against it.
      if (t.format == pf8bit) dst->SetPalette(GreyPalette());
      for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 8; ++x) dst->Canvas()->SetPixel(x, y, TColor(RopD(x, y)));
      blit(dst->Canvas());
      for (int y = 0; y < t.rows; ++y)
        for (int x = 0; x < 8; ++x) out.push_back(px(*dst, x, y));
      return out;
    }
    // A painter, as windows and their lists are painted; scaled twice on a high-density screen.
    const int k = t.kind == RopTarget::ScaledPainter ? 2 : 1;
    QImage page(8 * k, 2 * k, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 2 * k; ++y)
      for (int x = 0; x < 8 * k; ++x) {
        // Dividing by k gives all pixels of a k x k block the operand of one canvas pixel.
        const COLORREF d = RopD(x / k, y / k);
        page.setPixel(x, y, qRgb(GetRValue(d), GetGValue(d), GetBValue(d)));
      }
    {
      // The inner block ends the painter before the image is read. Inside it the canvas is unbound
      // first, while the painter still exists.
      QPainter painter(&page);
      painter.scale(k, k);
      TCanvas c(DeviceContext::Kind::Display);
      c.BindPainter(&painter, 8, 2, 96);
      blit(&c);
      c.Unbind();
    }
    for (int y = 0; y < t.rows; ++y)
      for (int x = 0; x < 8; ++x) {
        const COLORREF first = SwapColor(page.pixel(k * x, k * y));
        // Compares opposite corners of a block: a scaled canvas pixel has to come out in one
        // colour. Without scaling both corners are the same pixel.
        EXPECT_EQ(SwapColor(page.pixel(k * x + k - 1, k * y + k - 1)), first) << x << "," << y;
        out.push_back(first);
      }
    return out;
  }
  // Built on first use and kept for the whole run, shared by the codes. The buffer adds 255
  // entries to the one inside LOGPALETTE, which makes 256.
  static HPALETTE GreyPalette() {
    static HPALETTE palette = [] {
      std::vector<uint8_t> block(sizeof(LOGPALETTE) + 255 * sizeof(PALETTEENTRY));
      auto* logical = reinterpret_cast<LOGPALETTE*>(block.data());
      logical->palVersion = 0x300;
      logical->palNumEntries = 256;
      for (int i = 0; i < 256; ++i) logical->palPalEntry[i] = PALETTEENTRY{BYTE(i), BYTE(i), BYTE(i), 0};
      return CreatePalette(logical);
    }();
    return palette;
  }
  TBitmap pattern;
  std::unique_ptr<TBitmap> source;
};

INSTANTIATE_TEST_SUITE_P(
    Targets, EveryRasterOperation,
    testing::Values(RopTarget{"bits32", RopTarget::Bitmap, pf32bit, 2}, RopTarget{"bits24", RopTarget::Bitmap, pf24bit, 2},
                    RopTarget{"bits8_grey", RopTarget::Bitmap, pf8bit, 2}, RopTarget{"bits1", RopTarget::Bitmap, pf1bit, 1},
                    RopTarget{"painter", RopTarget::Painter, pf32bit, 2},
                    RopTarget{"painter_scaled", RopTarget::ScaledPainter, pf32bit, 2}),
    [](const auto& i) { return std::string(i.param.name); });

// Fault: a painter knew four codes and drew any other as a plain copy.
TEST_P(EveryRasterOperation, MatchesTheDefinitionOfTheCode) {
  for (int code = 0; code < 256; ++code) {
    const std::vector<COLORREF> got = Run(uint8_t(code));
    // A target with two rows returns 16 pixels, the monochrome one 8. Index 11, for example, is
    // pixel (3,1).
    for (size_t i = 0; i < got.size(); ++i) {
      const int x = int(i % 8), y = int(i / 8);
      EXPECT_EQ(got[i], ReferenceRop(uint8_t(code), RopP(x, y), RopS(x, y), RopD(x, y)))
          << "code 0x" << std::hex << code << std::dec << " at " << x << "," << y;
    }
    if (HasFailure()) break;  // one code's report is enough
  }
}

TEST(Canvas, StretchAndMirrorByNearestNeighbour) {
  auto src = makeBitmap(pf32bit, 2, 1, TColor(kRed));
  src->Canvas()->SetPixel(1, 0, TColor(kBlue));
  auto dst = makeBitmap(pf32bit, 4, 2);
  HDC s = src->Canvas()->Handle(), d = dst->Canvas()->Handle();
  StretchBlt(d, 0, 0, 4, 1, s, 0, 0, 2, 1, SRCCOPY);
  EXPECT_EQ(px(*dst, 0, 0), kRed);
  EXPECT_EQ(px(*dst, 1, 0), kRed);
  EXPECT_EQ(px(*dst, 2, 0), kBlue);
  EXPECT_EQ(px(*dst, 3, 0), kBlue);
  // A negative width runs leftwards from x = 3 over columns 3 to 0, so the first source pixel,
  // red, lands on the right.
  StretchBlt(d, 3, 1, -4, 1, s, 0, 0, 2, 1, SRCCOPY);  // mirrored
  EXPECT_EQ(px(*dst, 0, 1), kBlue);
  EXPECT_EQ(px(*dst, 3, 1), kRed);
}

TEST(Canvas, TransparentBlitSkipsTheColourKey) {
  auto src = makeBitmap(pf32bit, 2, 2, RGB(255, 0, 255));
  src->Canvas()->SetPixel(0, 0, TColor(kRed));
  auto dst = makeBitmap(pf8bit, 4, 4, TColor(kBlue));
  // The colour to skip is given in source colours, before anything is matched to the 8-bit target.
  // The stretch doubles each source pixel: red fills (0,0) to (1,1), and the rest keeps the blue.
  TransparentBlt(dst->Canvas()->Handle(), 0, 0, 4, 4, src->Canvas()->Handle(), 0, 0, 2, 2,
                 RGB(255, 0, 255));
  EXPECT_EQ(px(*dst, 0, 0), kRed);
  EXPECT_EQ(px(*dst, 1, 1), kRed);
  EXPECT_EQ(px(*dst, 2, 0), kBlue);
  EXPECT_EQ(px(*dst, 3, 3), kBlue);
}

TEST(Canvas, StretchDIBitsThroughColourTableAndPalette) {
  // A 2 x 2 bottom-up DIB: the first row in memory is the bottom row.
  struct {
    // BITMAPINFO declares a table of one colour. This layout reserves all 256 behind the header,
    // as an 8-bit DIB with a colour count of zero calls for.
    BITMAPINFOHEADER h;
    RGBQUAD colors[256];
  } info{};
  info.h = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 2, 2, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
  // RGBQUAD lists blue first, then green and red.
  info.colors[1] = RGBQUAD{0, 0, 255, 0};   // red
  info.colors[2] = RGBQUAD{255, 0, 0, 0};   // blue
  info.colors[3] = RGBQUAD{0, 255, 0, 0};   // green
  const uint8_t rows[8] = {1, 2, 0, 0, 3, 0, 0, 0};  // bottom: red blue; top: green black
  auto bm = makeBitmap(pf32bit, 4, 4, clWhite);
  HDC dc = bm->Canvas()->Handle();
  // The return value counts source rows, 2, not the 4 rows painted.
  EXPECT_EQ(StretchDIBits(dc, 0, 0, 4, 4, 0, 0, 2, 2, rows,
                          reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, SRCCOPY), 2);
  EXPECT_EQ(px(*bm, 0, 0), kGreen);
  EXPECT_EQ(px(*bm, 3, 1), kBlack);
  EXPECT_EQ(px(*bm, 1, 3), kRed);
  EXPECT_EQ(px(*bm, 2, 2), kBlue);

  // Source rows are counted from the bottom: (0, 1) is the top row of this DIB.
  StretchDIBits(dc, 0, 0, 2, 1, 0, 1, 2, 1, rows, reinterpret_cast<BITMAPINFO*>(&info),
                DIB_RGB_COLORS, SRCCOPY);
  EXPECT_EQ(px(*bm, 0, 0), kGreen);
  // This is the telling check: the first stretch left green at (1,0), and the black can come only
  // from the second pixel of the upper DIB row.
  EXPECT_EQ(px(*bm, 1, 0), kBlack);

  // DIB_PAL_COLORS: the table holds indices into the selected palette.
  std::vector<uint8_t> buf(sizeof(LOGPALETTE) + 4 * sizeof(PALETTEENTRY));
  auto* lp = reinterpret_cast<LOGPALETTE*>(buf.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = 4;
  lp->palPalEntry[0] = {0, 0, 0, 0};
  lp->palPalEntry[1] = {0, 255, 0, 0};
  lp->palPalEntry[2] = {255, 255, 255, 0};
  lp->palPalEntry[3] = {0, 0, 255, 0};
  HPALETTE pal = CreatePalette(lp);
  HPALETTE oldPal = SelectPalette(dc, pal, FALSE);
  EXPECT_NE(RealizePalette(dc), GDI_ERROR);
  // The same memory now holds 16-bit palette indices where the RGBQUAD colours were. Four indices
  // take the space of the first two colours.
  WORD* indices = reinterpret_cast<WORD*>(info.colors);
  indices[0] = 0; indices[1] = 3; indices[2] = 2; indices[3] = 1;
  StretchDIBits(dc, 0, 0, 2, 2, 0, 0, 2, 2, rows, reinterpret_cast<BITMAPINFO*>(&info),
                DIB_PAL_COLORS, SRCCOPY);
  EXPECT_EQ(px(*bm, 0, 1), kBlue);   // index 1 -> palette entry 3
  EXPECT_EQ(px(*bm, 1, 1), kWhite);  // index 2 -> palette entry 2
  EXPECT_EQ(px(*bm, 0, 0), kGreen);  // index 3 -> palette entry 1
  // PALETTEINDEX colours resolve through the same palette.
  bm->Canvas()->Brush->SetColor(TColor(PALETTEINDEX(3)));
  bm->Canvas()->FillRect(Rect(3, 3, 4, 4));
  EXPECT_EQ(px(*bm, 3, 3), kBlue);
  // The palette is taken out of the context first, since deleting it is expected to succeed.
  SelectPalette(dc, oldPal, FALSE);
  EXPECT_TRUE(DeleteObject(pal));
}

TEST(Canvas, StretchDIBitsTopDownAnd24Bit) {
  BITMAPINFO info{};
  info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 2, -2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  // Top-down rows of 2 pixels (B, G, R) padded to 8 bytes.
  const uint8_t rows[16] = {0, 0, 255, 255, 0, 0, 0, 0, 0, 255, 0, 255, 255, 255, 0, 0};
  // The target has 8 bits, so red, blue, green and white must each have an exact entry in the
  // palette it starts with.
  auto bm = makeBitmap(pf8bit, 2, 2);
  StretchDIBits(bm->Canvas()->Handle(), 0, 0, 2, 2, 0, 0, 2, 2, rows, &info, DIB_RGB_COLORS,
                SRCCOPY);
  EXPECT_EQ(px(*bm, 0, 0), kRed);
  EXPECT_EQ(px(*bm, 1, 0), kBlue);
  EXPECT_EQ(px(*bm, 0, 1), kGreen);
  EXPECT_EQ(px(*bm, 1, 1), kWhite);
}

TEST(Canvas, AlphaBlendConstantAndPerPixel) {
  BLENDFUNCTION constant{AC_SRC_OVER, 0, 128, 0};
  auto src = makeBitmap(pf32bit, 2, 2, TColor(RGB(200, 100, 0)));
  auto dst = makeBitmap(pf32bit, 2, 2, TColor(RGB(0, 100, 200)));
  // With constant alpha 128 red is 200 * 128 / 255, about 100, and blue is 200 * 127 / 255, also
  // about 100 after rounding.
  AlphaBlend(dst->Canvas()->Handle(), 0, 0, 2, 2, src->Canvas()->Handle(), 0, 0, 2, 2, constant);
  EXPECT_EQ(px(*dst, 0, 0), RGB(100, 100, 100));

  // Canvas drawing leaves alpha 0: with per-pixel alpha the source adds to what is there.
  BLENDFUNCTION perPixel{AC_SRC_OVER, 0, 130, AC_SRC_ALPHA};
  auto black = makeBitmap(pf32bit, 2, 2);
  auto a = makeBitmap(pf32bit, 2, 2, TColor(RGB(255, 0, 0)));
  auto b = makeBitmap(pf32bit, 2, 2, TColor(RGB(0, 0, 255)));
  // With alpha 0 in the pixels the target keeps its full weight. The first blend adds 130 red to
  // black; the second adds 120 blue and leaves that red in place, which an ordinary mix would have
  // reduced.
  AlphaBlend(black->Canvas()->Handle(), 0, 0, 2, 2, a->Canvas()->Handle(), 0, 0, 2, 2, perPixel);
  perPixel.SourceConstantAlpha = 120;
  AlphaBlend(black->Canvas()->Handle(), 0, 0, 2, 2, b->Canvas()->Handle(), 0, 0, 2, 2, perPixel);
  EXPECT_EQ(px(*black, 1, 1), RGB(130, 0, 120));

  // A premultiplied source with its own alpha: opaque, transparent and half pixels.
  auto alpha = std::make_unique<TBitmap>();
  alpha->SetPixelFormat(pf32bit);
  alpha->SetAlphaFormat(afPremultiplied);
  alpha->SetSize(3, 1);
  // Writes the pixels past the canvas, because drawing would leave alpha at 0. Each word is
  // 0xAARRGGBB, and the colour parts must already be multiplied by alpha.
  uint32_t* line = reinterpret_cast<uint32_t*>(alpha->ScanLine(0));
  line[0] = 0xFFFF0000u;  // opaque red
  line[1] = 0x00000000u;  // transparent
  line[2] = 0x80800000u;  // half red, premultiplied
  auto under = makeBitmap(pf32bit, 3, 1, TColor(RGB(0, 0, 200)));
  BLENDFUNCTION full{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  AlphaBlend(under->Canvas()->Handle(), 0, 0, 3, 1, alpha->Canvas()->Handle(), 0, 0, 3, 1, full);
  EXPECT_EQ(px(*under, 0, 0), RGB(255, 0, 0));
  EXPECT_EQ(px(*under, 1, 0), RGB(0, 0, 200));
  // Alpha is 128. Red is already premultiplied and counts as it stands, 128; the blue below keeps
  // 127 / 255 of 200, about 100.
  EXPECT_EQ(px(*under, 2, 0), RGB(128, 0, 100));

  // Stretched over a rectangle larger than the target on every side.
  auto halves = makeBitmap(pf32bit, 2, 2, TColor(kRed));
  halves->Canvas()->SetPixel(1, 0, TColor(kBlue));
  halves->Canvas()->SetPixel(1, 1, TColor(kBlue));
  auto result = makeBitmap(pf32bit, 4, 4);
  BLENDFUNCTION most{AC_SRC_OVER, 0, 250, AC_SRC_ALPHA};
  // Two source pixels spread over 14 columns, 7 each, from x = -5. The change from red to blue
  // thus falls at x = 2, and the clipped part must not shift it.
  EXPECT_TRUE(AlphaBlend(result->Canvas()->Handle(), -5, -5, 14, 14, halves->Canvas()->Handle(), 0, 0,
                         2, 2, most));
  EXPECT_EQ(px(*result, 1, 3), RGB(250, 0, 0));
  EXPECT_EQ(px(*result, 2, 0), RGB(0, 0, 250));
}

TEST(Canvas, AlphaBlendIsBoundByNameFromMsimg32) {
  HMODULE lib = LoadLibrary("msimg32.dll");
  ASSERT_NE(lib, nullptr);
  using AlphaBlendFn = BOOL (*)(HDC, int, int, int, int, HDC, int, int, int, int, BLENDFUNCTION);
  // The function is called through a plain pointer, so this signature has to agree with the one
  // behind the name. The library is released only after the last call through it.
  auto fn = reinterpret_cast<AlphaBlendFn>(GetProcAddress(lib, "AlphaBlend"));
  ASSERT_NE(fn, nullptr);
  auto src = makeBitmap(pf32bit, 1, 1, TColor(RGB(200, 0, 0)));
  auto dst = makeBitmap(pf32bit, 1, 1);
  EXPECT_TRUE(fn(dst->Canvas()->Handle(), 0, 0, 1, 1, src->Canvas()->Handle(), 0, 0, 1, 1,
                 BLENDFUNCTION{AC_SRC_OVER, 0, 255, 0}));
  EXPECT_EQ(px(*dst, 0, 0), RGB(200, 0, 0));
  FreeLibrary(lib);
}

TEST(Canvas, ClippingOriginAndClipBox) {
  auto bm = makeBitmap(pf32bit, 20, 20);
  HDC dc = bm->Canvas()->Handle();
  RECT box{};
  EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
  EXPECT_EQ(TRect(box), Rect(0, 0, 20, 20));
  // Saves origin and clip together; the restore further down must bring back both.
  int saved = SaveDC(dc);
  SetViewportOrgEx(dc, 5, 5, nullptr);
  // The rectangle is in logical coordinates, so the origin has to be moved first for it to land on
  // device pixels 5 to 8. GetClipBox answers in logical coordinates too, hence 0, 0, 4, 4.
  IntersectClipRect(dc, 0, 0, 4, 4);  // device 5..8
  GetClipBox(dc, &box);
  EXPECT_EQ(TRect(box), Rect(0, 0, 4, 4));
  RECT all{-5, -5, 15, 15};
  // The rectangle is larger than the clip on all four sides, so the edges of the white area come
  // from the clip alone.
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  EXPECT_TRUE(RestoreDC(dc, saved));
  EXPECT_EQ(px(*bm, 5, 5), kWhite);
  EXPECT_EQ(px(*bm, 8, 8), kWhite);
  EXPECT_EQ(px(*bm, 9, 8), kBlack);
  EXPECT_EQ(px(*bm, 4, 5), kBlack);
  POINT org{};
  GetViewportOrgEx(dc, &org);
  EXPECT_EQ(org.x, 0);
}

TEST(Canvas, PatternBrushAndPatBlt) {
  // The 8 x 8 steel pattern: silver, white where x and y are odd.
  TBitmap pattern;
  pattern.SetSize(8, 8);
  pattern.Canvas()->Brush->SetColor(clSilver);
  pattern.Canvas()->FillRect(Rect(0, 0, 8, 8));
  for (int y = 1; y < 8; y += 2)
    for (int x = 1; x < 8; x += 2) pattern.Canvas()->SetPixel(x, y, clWhite);
  auto bm = makeBitmap(pf32bit, 20, 20);
  bm->Canvas()->Brush->SetBitmap(&pattern);
  // (9,9) falls on an odd place of the next tile and is white, (10,9) has an even column and is
  // silver. Tiles counted from (0,0) or from (2,2) look the same here, so the test does not settle
  // where the pattern starts.
  bm->Canvas()->FillRect(Rect(2, 2, 18, 18));
  bm->Canvas()->Brush->SetBitmap(nullptr);
  EXPECT_EQ(px(*bm, 9, 9), kWhite);
  EXPECT_EQ(px(*bm, 10, 9), RGB(192, 192, 192));
  EXPECT_EQ(px(*bm, 17, 17), kWhite);
  EXPECT_EQ(px(*bm, 18, 17), kBlack);
  HDC dc = bm->Canvas()->Handle();
  PatBlt(dc, 0, 0, 4, 4, DSTINVERT);
  EXPECT_EQ(px(*bm, 0, 0), kWhite);
  PatBlt(dc, 0, 0, 4, 4, DSTINVERT);
  EXPECT_EQ(px(*bm, 0, 0), kBlack);
}

TEST(Canvas, EdgesAndFrame3D) {
  auto bm = makeBitmap(pf32bit, 10, 10);
  RECT r{0, 0, 10, 10};
  HDC dc = bm->Canvas()->Handle();
  // Two rings are drawn, and BF_ADJUST shrinks the rectangle to what lies inside them, from 10 x
  // 10 to 6 x 6. A caller can go on drawing the contents with r.
  DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
  EXPECT_EQ(TRect(r), Rect(2, 2, 8, 8));
  EXPECT_EQ(px(*bm, 0, 0), GetSysColor(COLOR_3DLIGHT));
  EXPECT_EQ(px(*bm, 9, 9), GetSysColor(COLOR_3DDKSHADOW));
  EXPECT_EQ(px(*bm, 9, 0), GetSysColor(COLOR_3DDKSHADOW));
  EXPECT_EQ(px(*bm, 1, 1), GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(px(*bm, 8, 8), GetSysColor(COLOR_BTNSHADOW));

  auto f = makeBitmap(pf32bit, 10, 10);
  TRect fr(0, 0, 10, 10);
  // The rectangle is changed in place, by two pixels on each side. Both rings have the same
  // colours, red at the top and left, blue at the bottom and right.
  Frame3D(f->Canvas(), fr, TColor(kRed), TColor(kBlue), 2);
  EXPECT_EQ(fr, Rect(2, 2, 8, 8));
  EXPECT_EQ(px(*f, 0, 0), kRed);
  EXPECT_EQ(px(*f, 0, 9), kBlue);  // the bottom line runs to the left edge
  EXPECT_EQ(px(*f, 9, 0), kBlue);
  EXPECT_EQ(px(*f, 1, 1), kRed);
  EXPECT_EQ(px(*f, 2, 2), kBlack);
}

TEST(Canvas, GdiHandlesAreCheckedNotTrusted) {
  HBRUSH brush = CreateSolidBrush(kRed);
  EXPECT_TRUE(DeleteObject(brush));
  // A deleted handle has to fail in each later use: deleting it again, selecting it, filling with
  // it.
  EXPECT_FALSE(DeleteObject(brush));  // stale
  auto bm = makeBitmap(pf32bit, 2, 2);
  HDC dc = bm->Canvas()->Handle();
  EXPECT_EQ(SelectObject(dc, brush), nullptr);
  RECT r{0, 0, 2, 2};
  EXPECT_EQ(FillRect(dc, &r, brush), 0);
  HPEN pen = CreatePen(PS_SOLID, 1, kRed);
  // While the pen is selected DeleteObject has to refuse it. The old pen goes back in before the
  // second attempt.
  HGDIOBJ old = SelectObject(dc, pen);
  EXPECT_FALSE(DeleteObject(pen));  // still selected
  SelectObject(dc, old);
  EXPECT_TRUE(DeleteObject(pen));
  HDC mem = CreateCompatibleDC(dc);
  EXPECT_TRUE(DeleteDC(mem));
  EXPECT_FALSE(DeleteDC(mem));
  EXPECT_EQ(SetTextColor(mem, kRed), CLR_INVALID);
  EXPECT_FALSE(BitBlt(dc, 0, 0, 1, 1, mem, 0, 0, SRCCOPY));
  // Colour index + 1 in place of a brush.
  FillRect(dc, &r, reinterpret_cast<HBRUSH>(uintptr_t(COLOR_BTNFACE + 1)));
  EXPECT_EQ(px(*bm, 1, 1), GetSysColor(COLOR_BTNFACE));
}

TEST(Canvas, MemoryContextWithCompatibleBitmap) {
  auto target = makeBitmap(pf32bit, 8, 8);
  HDC dc = target->Canvas()->Handle();
  HDC mem = CreateCompatibleDC(dc);
  HBITMAP bmp = CreateCompatibleBitmap(dc, 4, 4);
  // Keeps the bitmap that the context came with, which goes back in before bmp is deleted.
  HGDIOBJ old = SelectObject(mem, bmp);
  RECT r{0, 0, 4, 4};
  HBRUSH magenta = CreateSolidBrush(RGB(255, 0, 255));
  FillRect(mem, &r, magenta);
  HPEN pen = CreatePen(PS_SOLID, 1, kGreen);
  HGDIOBJ oldPen = SelectObject(mem, pen);
  MoveToEx(mem, 0, 1, nullptr);
  LineTo(mem, 4, 1);
  // Magenta is left out, so of the 4 x 4 source only the green line arrives: row 1 there is row 3
  // here, in columns 2 to 5.
  TransparentBlt(dc, 2, 2, 4, 4, mem, 0, 0, 4, 4, RGB(255, 0, 255));
  EXPECT_EQ(px(*target, 2, 2), kBlack);
  EXPECT_EQ(px(*target, 2, 3), kGreen);
  EXPECT_EQ(px(*target, 5, 3), kGreen);
  SelectObject(mem, oldPen);
  SelectObject(mem, old);
  DeleteDC(mem);
  EXPECT_TRUE(DeleteObject(pen));
  EXPECT_TRUE(DeleteObject(magenta));
  EXPECT_TRUE(DeleteObject(bmp));
  BITMAP info{};
  // After deletion the handle must not yield a size or format any more; 0 means that nothing was
  // written.
  EXPECT_EQ(GetObject(bmp, sizeof info, &info), 0);
}

TEST(Canvas, PainterTargetsDrawLikeImages) {
  // A printer page is drawn through a painter; here the painter's device is an image.
  QImage page(40, 20, QImage::Format_RGB32);
  page.fill(Qt::white);
  QPainter painter(&page);
  TCanvas c(DeviceContext::Kind::Printer);
  // Gives the canvas its page size and resolution. The clip box and the device capabilities
  // checked below come from these numbers, not from the image.
  c.BindPainter(&painter, 40, 20, 600);
  HDC dc = c.Handle();
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 600);
  EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASPRINTER);
  RECT box{};
  GetClipBox(dc, &box);
  EXPECT_EQ(TRect(box), Rect(0, 0, 40, 20));
  c.Brush->SetColor(TColor(kBlue));
  c.FillRect(Rect(2, 2, 6, 6));
  c.Pen->SetColor(TColor(kRed));
  c.MoveTo(10, 3);
  c.LineTo(20, 3);
  BITMAPINFO info{};
  info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 1, 1, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  const uint8_t green[4] = {0, 255, 0, 0};
  // A single green pixel, its row padded to four bytes, is enlarged to columns 30 to 33 and rows
  // 10 to 13.
  StretchDIBits(dc, 30, 10, 4, 4, 0, 0, 1, 1, green, &info, DIB_RGB_COLORS, SRCCOPY);
  EXPECT_EQ(GetPixel(dc, 0, 0), CLR_INVALID);  // a painter cannot be read back
  // The painter has to finish before the image is read directly.
  painter.end();
  auto at = [&](int x, int y) { return SwapColor(page.pixel(x, y)); };
  EXPECT_EQ(at(2, 2), kBlue);
  EXPECT_EQ(at(5, 5), kBlue);
  EXPECT_EQ(at(6, 5), kWhite);
  EXPECT_EQ(at(10, 3), kRed);
  EXPECT_EQ(at(19, 3), kRed);
  EXPECT_EQ(at(20, 3), kWhite);
  EXPECT_EQ(at(30, 10), kGreen);
  EXPECT_EQ(at(33, 13), kGreen);
  EXPECT_EQ(at(34, 13), kWhite);
}

// --- text ---------------------------------------------------------------------------

class CanvasText : public testing::Test {
protected:
  // The font switch is not tied to one canvas, so TearDown turns it off again. The tests of the
  // Fonts suite further down run without it.
  void SetUp() override { SetDeterministicFonts(true); }
  void TearDown() override { SetDeterministicFonts(false); }
};

TEST_F(CanvasText, HeightsFollowGdi) {
  TBitmap bm;
  bm.SetSize(10, 10);
  HDC dc = bm.Canvas()->Handle();
  // A negative height asks for the size of the letters without internal leading, a positive one,
  // as in the bold font below, for the whole cell. That is why the first check subtracts the
  // leading and the second does not.
  HFONT em = CreateFont(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  HGDIOBJ old = SelectObject(dc, em);
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 20);
  EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
  HFONT cell = CreateFont(30, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  SelectObject(dc, cell);
  GetTextMetrics(dc, &tm);
  EXPECT_NEAR(tm.tmHeight, 30, 1);
  SelectObject(dc, old);
  DeleteObject(em);
  DeleteObject(cell);

  TFont font;
  font.SetPixelsPerInch(96);
  font.SetHeight(-11);
  // 11 pixels at 96 per inch are 11 * 72 / 96 = 8.25 points, reported as 8. The other way, 12
  // points give 12 * 96 / 72 = 16 pixels, negative because it is a letter height.
  EXPECT_EQ(font.Size(), 8);
  font.SetSize(12);
  EXPECT_EQ(font.Height(), -16);
}

TEST_F(CanvasText, TextOutAlignmentAndOpaqueBackground) {
  auto bm = makeBitmap(pf32bit, 200, 60, clWhite);
  TCanvas* c = bm->Canvas();
  c->Font->SetHeight(-16);
  c->Font->SetColor(clBlack);
  TSize ext = c->TextExtent("Wg");
  ASSERT_GT(ext.cx, 10);
  // Opaque: the extent box is filled with the background colour, exactly.
  c->Brush->SetColor(TColor(kBlue));
  c->TextOut(10, 10, "Wg");
  // The filled box is half open like other rectangles: its last pixel is one short of the extent
  // in each direction, and the next one is still white.
  EXPECT_EQ(px(*bm, 10, 10), kBlue);
  EXPECT_EQ(px(*bm, 10 + ext.cx - 1, 10 + ext.cy - 1), kBlue);
  EXPECT_EQ(px(*bm, 10 + ext.cx, 10), kWhite);
  EXPECT_EQ(px(*bm, 10, 10 + ext.cy), kWhite);

  // Right and bottom alignment, transparent: the ink ends left of x and above y.
  auto t = makeBitmap(pf32bit, 200, 60, clWhite);
  HDC dc = t->Canvas()->Handle();
  // Borrows the font of the first canvas, so ext also holds for this bitmap. That canvas must stay
  // alive while the handle is in use.
  SelectObject(dc, c->Font->Handle());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, kBlack);
  SetTextAlign(dc, TA_RIGHT | TA_BOTTOM);
  TextOut(dc, 150, 50, "Wg", -1);
  TRect ink = inkBox(*t, kWhite);
  EXPECT_LE(ink.right, 150);
  // The last letter may leave a few pixels of its advance empty, so the ink can end up to 4 pixels
  // before the point.
  EXPECT_GE(ink.right, 150 - 4);
  EXPECT_LE(ink.bottom, 50);
  EXPECT_GE(ink.left, 150 - ext.cx - 1);
  EXPECT_GE(ink.top, 50 - ext.cy - 1);
}

TEST_F(CanvasText, DrawTextLayout) {
  auto bm = makeBitmap(pf32bit, 300, 200, clWhite);
  TCanvas* c = bm->Canvas();
  c->Font->SetHeight(-12);
  HDC dc = c->Handle();
  SIZE word{};
  GetTextExtentPoint32(dc, "Datei", -1, &word);

  RECT calc{0, 0, 0, 0};
  // DT_CALCRECT measures and paints nothing: it writes the size to the rectangle and returns the
  // height. The bitmap is therefore still blank when the centred text is drawn and measured
  // further down.
  int h = DrawText(dc, "&Datei", -1, &calc, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(calc.right, word.cx);  // the accelerator mark takes no room
  EXPECT_EQ(h, word.cy);
  RECT calc2{0, 0, 0, 0};
  DrawText(dc, "&&", -1, &calc2, DT_CALCRECT | DT_SINGLELINE);
  SIZE amp{};
  GetTextExtentPoint32(dc, "&", -1, &amp);
  EXPECT_EQ(calc2.right, amp.cx);

  // Word breaks: three words in a rectangle that holds two.
  SIZE two{};
  GetTextExtentPoint32(dc, "Datei Datei", -1, &two);
  // Two words plus 2 pixels fit, so the third goes to a second line. Afterwards the right side is
  // pulled in to the widest line, without the 2 spare pixels.
  RECT wrap{0, 0, two.cx + 2, 0};
  DrawText(dc, "Datei Datei Datei", -1, &wrap, DT_CALCRECT | DT_WORDBREAK);
  EXPECT_EQ(wrap.bottom, 2 * word.cy);
  EXPECT_EQ(wrap.right, two.cx);
  RECT lines{0, 0, 300, 0};
  // A carriage return with line feed counts as one break, like the lone line feed, which makes
  // three lines.
  DrawText(dc, "a\r\nb\nc", -1, &lines, DT_CALCRECT);
  EXPECT_EQ(lines.bottom, 3 * word.cy);

  // Centred in both directions, transparent.
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, kBlack);
  RECT box{100, 100, 200, 160};
  DrawText(dc, "Datei", -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  TRect ink = inkBox(*bm, kWhite);
  int left = 100 + (100 - word.cx) / 2, top = 100 + (60 - word.cy) / 2;
  EXPECT_GE(ink.left, left - 1);
  EXPECT_LE(ink.right, left + word.cx + 1);
  EXPECT_GE(ink.top, top);
  EXPECT_LE(ink.bottom, top + word.cy);

  // Right-aligned into a clipped rectangle draws nothing outside it.
  auto clip = makeBitmap(pf32bit, 100, 40, clWhite);
  HDC cdc = clip->Canvas()->Handle();
  SetBkMode(cdc, TRANSPARENT);
  // Only 20 pixels wide, less than the text needs. Right alignment pushes the excess out to the
  // left, where the clip has to cut it.
  RECT narrow{10, 10, 30, 30};
  DrawText(cdc, "Datei Datei Datei", -1, &narrow, DT_RIGHT | DT_SINGLELINE);
  TRect cink = inkBox(*clip, kWhite);
  EXPECT_GE(cink.left, 10);
  EXPECT_LE(cink.right, 30);
}

TEST_F(CanvasText, TextOnEightAndOneBitBitmapsUsesOnlyTheirColours) {
  for (TPixelFormat f : {pf8bit, pf1bit}) {
    auto bm = makeBitmap(f, 60, 30, clWhite);
    TCanvas* c = bm->Canvas();
    c->Font->SetHeight(-16);
    c->Font->SetColor(clBlack);
    c->Brush->SetStyle(bsClear);
    c->TextOut(5, 5, "Ag");
    TRect ink = inkBox(*bm, kWhite);
    // Without this check a bitmap left blank would pass the loop below.
    EXPECT_FALSE(ink.IsEmpty());
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 60; ++x) {
        COLORREF p = px(*bm, x, y);
        // Any shade between the two would mean that smoothed edges were written to a format that
        // should get plain text.
        ASSERT_TRUE(p == kWhite || p == kBlack) << x << "," << y;
      }
  }
}

// Antialiased text, thin ellipses and arcs and solid triangles on 32-bit bitmaps
// come from caches of their pixels; a clip of two rectangles leaves them to QPainter.
// Both give the same pixels on a background of every grey and colour, wherever
// the figures lie (whole, or cut by the edge).
TEST_F(CanvasText, CachedFiguresAndTextMatchQPainterPixelForPixel) {
  constexpr int kW = 300, kH = 200;
  const auto scene = [&](bool cached) {
    auto bm = makeBitmap(pf32bit, kW, kH);
    // The background colour is worked out from x and y alone, so both scenes start from the same
    // scattered pixels.
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) bm->Canvas()->SetPixel(x, y, TColor(((x * 37 + y * 101) * 2654435761u >> 8) & 0xFFFFFF));
    HDC dc = bm->Canvas()->Handle();
    if (!cached) {
      // All but the last pixel: two rectangles.
      HRGN top = CreateRectRgn(0, 0, kW, kH - 1), bottom = CreateRectRgn(0, kH - 1, kW - 1, kH);
      CombineRgn(top, top, bottom, RGN_OR);
      // The context works with its own copy of the region, as in Windows, so both handles can be
      // deleted at once.
      SelectClipRgn(dc, top);
      DeleteObject(top);
      DeleteObject(bottom);
    }
    const HFONT font = CreateFont(24, 0, 0, 0, 10, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 5, 0, "");
    SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SelectObject(dc, GetStockObject(HOLLOW_BRUSH));
    const COLORREF colours[] = {RGB(255, 255, 0), RGB(0, 0, 0), RGB(30, 200, 90)};
    for (int k = 0; k < 12; ++k) {
      const COLORREF c = colours[k % 3];
      // The first round starts at (-20,-10), cut at the left and the top; later ones spread over
      // the bitmap.
      const int x = (k * 53) % 280 - 20, y = (k * 31) % 190 - 10;  // some cut by the edge
      SetTextColor(dc, c);
      TextOut(dc, x, y, k % 2 ? "mean: 123" : "Befund 7 \xC2\xB0", -1);
      const HPEN pen = CreatePen(PS_SOLID, 1, c);
      const HBRUSH brush = CreateSolidBrush(c);
      // Ellipse and Arc run with the hollow brush and show their thin outline only. The solid
      // brush comes in just for the triangle and goes out again before the next round.
      const HGDIOBJ oldPen = SelectObject(dc, pen);
      Ellipse(dc, x, y, x + 20 + k * 7, y + 15 + k * 5);
      Arc(dc, x + 40, y, x + 80, y + 40, x + 90, y + 5 + k, x + 45 - k, y + 60);
      const HGDIOBJ oldBrush = SelectObject(dc, brush);
      // The corners move with k, so each round has a triangle of another shape: the second corner
      // is at (x + 125, y + 18) for k = 0 and at (x + 114, y + 29) for k = 11.
      const POINT head[] = {{x + 100, y + 10}, {x + 125 - k, y + 18 + k}, {x + 109, y + 34}};
      Polygon(dc, head, 3);
      SelectObject(dc, oldBrush);
      SelectObject(dc, oldPen);
      DeleteObject(pen);
      DeleteObject(brush);
    }
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
    return bm;
  };
  auto cached = scene(true), painted = scene(false);
  int differing = 0;
  // The corner pixel that the two-rectangle clip shuts out is not compared. Differences are
  // counted, so a failure gives one number and not thousands of messages.
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if ((x != kW - 1 || y != kH - 1) && px(*cached, x, y) != px(*painted, x, y)) ++differing;
  EXPECT_EQ(differing, 0);
}

// Wide lines, polygons, ellipses and arcs under a small clip: figures wholly
// outside it are skipped, and inside it every pixel is the one the unclipped
// figure sets, even where the clip only just touches the pen's edge.
TEST_F(CanvasText, WideFiguresUnderASmallClipSetTheSamePixelsInside) {
  constexpr int kW = 120, kH = 100;
  // A null clip draws the reference; otherwise the same calls run with the drawing limited to the
  // given rectangle.
  const auto scene = [&](const RECT* clip) {
    auto bm = makeBitmap(pf32bit, kW, kH);
    HDC dc = bm->Canvas()->Handle();
    if (clip) IntersectClipRect(dc, clip->left, clip->top, clip->right, clip->bottom);
    const HPEN pen = CreatePen(PS_SOLID, 10, RGB(255, 255, 0));
    const HBRUSH brush = CreateSolidBrush(RGB(0, 200, 90));
    SelectObject(dc, pen);
    SelectObject(dc, brush);
    MoveToEx(dc, 20, 20, nullptr);
    LineTo(dc, 60, 30);
    const POINT head[] = {{70, 60}, {95, 68}, {79, 84}};
    Polygon(dc, head, 3);
    SelectObject(dc, GetStockObject(HOLLOW_BRUSH));
    Ellipse(dc, 10, 50, 40, 80);
    Arc(dc, 70, 10, 100, 40, 110, 12, 72, 50);
    // The stock objects take the place of pen and brush, so both can be deleted before the bitmap
    // is returned.
    SelectObject(dc, GetStockObject(BLACK_PEN));
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(pen);
    DeleteObject(brush);
    return bm;
  };
  auto whole = scene(nullptr);
  int checked = 0, inked = 0;
  // Every third pixel in both directions gives 40 * 34 = 1360 positions, each with a scene of its
  // own clipped to that one pixel.
  for (int y = 0; y < kH; y += 3)
    for (int x = 0; x < kW; x += 3) {
      const RECT pixel{x, y, x + 1, y + 1};
      auto clipped = scene(&pixel);
      ++checked;
      if (px(*whole, x, y) != 0) ++inked;
      EXPECT_EQ(px(*clipped, x, y), px(*whole, x, y)) << x << "," << y;
    }
  // More than a tenth of the positions must carry ink; otherwise the comparison would mostly set
  // black against black.
  EXPECT_GT(inked, checked / 10);
}

// The faces the forms name are drawn by installed families of the same widths, or
// no wider where no twin exists. Fault: "Sylfaen" fell to a wider serif and the
// browser panel's "Downloads:" ran under its gauge.
TEST(Fonts, FacesTheFormsNameDrawWithTheirSubstitutes) {
  struct Case {
    const char* face;
    const char* family;
  };
  const Case cases[] = {{"Arial", "Liberation Sans"},         {"MS Sans Serif", "Liberation Sans"},
                        {"Microsoft Sans Serif", "Liberation Sans"}, {"Tahoma", "Liberation Sans"},
                        {"System", "Liberation Sans"},        {"Times New Roman", "Liberation Serif"},
                        {"MS Serif", "Liberation Serif"},     {"Sylfaen", "Liberation Serif"},
                        {"Courier New", "Liberation Mono"},   {"Verdana", "DejaVu Sans"}};
  for (const Case& c : cases) {
    LOGFONT lf{};
    lf.lfHeight = -21;
    // Cuts a longer name to the fixed field and ends it with a zero.
    std::snprintf(lf.lfFaceName, LF_FACESIZE, "%s", c.face);
    // QFontInfo tells which family was really matched, not which was asked for. The test therefore
    // needs the listed families to be installed.
    EXPECT_EQ(QFontInfo(FontResolver::font(lf)).family().toStdString(), c.family) << c.face;
  }
}

// Right-aligned text ends left of its point in the faces the forms name, at every small
// height: where the glyphs' fractional places end beyond the whole advance (the last
// letter of "Untersuchungszeit" at 9 pixels), the run starts one pixel further left.
TEST(Fonts, RightAlignedTextEndsLeftOfItsPoint) {
  // Two faces, ten heights and four texts make 80 runs, each on a bitmap of its own, so ink from
  // one cannot hide in the box of another.
  for (const char* face : {"Arial", "MS Sans Serif"})
    for (int height = 7; height <= 16; ++height)
      for (const char* text : {"Untersuchungszeit", "Untersuchungsdatum", "Fensterzentrum", "Viewport l\xC3\xB6schen"}) {
        auto bm = makeBitmap(pf32bit, 200, 30, clWhite);
        HDC dc = bm->Canvas()->Handle();
        HFONT font = CreateFont(-height, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, face);
        HGDIOBJ old = SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, kBlack);
        SetTextAlign(dc, TA_RIGHT | TA_TOP);
        TextOut(dc, 180, 5, text, -1);
        SelectObject(dc, old);
        DeleteObject(font);
        // The right side of the box is exclusive, so 180 allows ink up to column 179.
        EXPECT_LE(inkBox(*bm, kWhite).right, 180) << face << " " << height << " " << text;
      }
}

TEST(Fonts, FacesResolveAndTheListKnowsThem) {
  struct Found {
    bool arial = false, verdana = false;
    DWORD arialType = 0;
    int count = 0;
  } found;
  TBitmap bm;
  bm.SetSize(1, 1);
  // A null family asks for the whole list. The callback is a plain function and cannot capture, so
  // the address of found travels through the data argument.
  EnumFontFamilies(bm.Canvas()->Handle(), nullptr,
                   [](const LOGFONT* f, const TEXTMETRIC*, DWORD type, intptr_t data) {
                     auto* out = reinterpret_cast<Found*>(data);
                     ++out->count;
                     if (std::string(f->lfFaceName) == "Arial") {
                       out->arial = true;
                       out->arialType = type;
                     }
                     if (std::string(f->lfFaceName) == "Verdana") out->verdana = true;
                     // Any value but zero goes on with the list; zero would end it early and make
                     // the count wrong.
                     return 1;
                   },
                   reinterpret_cast<intptr_t>(&found));
  EXPECT_TRUE(found.arial);
  EXPECT_EQ(found.arialType, TRUETYPE_FONTTYPE);
  EXPECT_TRUE(found.verdana);
  EXPECT_GT(found.count, 4);

  // A printer lists no fonts.
  TCanvas printer(DeviceContext::Kind::Printer);
  int printerFonts = 0;
  EnumFontFamilies(printer.Handle(), nullptr,
                   [](const LOGFONT*, const TEXTMETRIC*, DWORD, intptr_t data) {
                     ++*reinterpret_cast<int*>(data);
                     return 1;
                   },
                   reinterpret_cast<intptr_t>(&printerFonts));
  // The counter stays 0 when the callback is never called for the printer context.
  EXPECT_EQ(printerFonts, 0);
}

}  // namespace

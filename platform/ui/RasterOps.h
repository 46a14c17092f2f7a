#pragma once
// Pixel code for the drawing layer: raw pixel values of an image of any depth,
// nearest colour search and GDI's ternary raster operations. Internal.
#include "GdiTypes.h"
#include <QImage>
#include <unordered_map>
#include <vector>

// COLORREF (0x00BBGGRR) and the raw true-colour value (0x00RRGGBB) convert both ways
// by the same swap.
inline uint32_t SwapRB(uint32_t v) {
  return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
}

// Raw values: a bit (1 bpp), an index (8 bpp) or 0x00RRGGBB (24 and 32 bpp).
class PixelImage {
public:
  explicit PixelImage(QImage& image);
  static bool Supported(const QImage& image);
  int depth() const { return m_depth; }
  uint32_t mask() const { return m_mask; }
  int width() const { return m_image.width(); }
  int height() const { return m_image.height(); }
  bool hasAlpha() const { return m_image.format() == QImage::Format_ARGB32_Premultiplied; }

  void readRow(int y, int x, int n, uint32_t* out) const;
  void writeRow(int y, int x, int n, const uint32_t* in);
  uint32_t get(int x, int y) const;
  void set(int x, int y, uint32_t raw);
  // Premultiplied 0xAARRGGBB of a 32-bit image with alpha.
  const uint32_t* argbRow(int y) const;
  uint32_t* argbRow(int y);

  COLORREF colorOf(uint32_t raw) const;
  uint32_t rawOf(COLORREF rgb);  // nearest table entry for 8 and 1 bpp

private:
  QImage& m_image;
  uchar* m_bits = nullptr;  // the pixels once written through set (32 bits)
  qsizetype m_stride = 0;
  int m_depth;
  uint32_t m_mask;
  std::vector<COLORREF> m_table;
  std::unordered_map<uint32_t, uint32_t> m_nearest;
};

// Index of the nearest colour (squared distance; the first of equals wins).
int NearestIndex(const std::vector<COLORREF>& table, COLORREF rgb);

// GDI's ternary raster operation, from bit 16..23 of the ROP code.
inline uint32_t Rop3(uint8_t code, uint32_t p, uint32_t s, uint32_t d) {
  switch (code) {
    case 0x00: return 0;
    case 0xFF: return ~0u;
    case 0xCC: return s;
    case 0x33: return ~s;
    case 0x88: return s & d;
    case 0xEE: return s | d;
    case 0x66: return s ^ d;
    case 0xF0: return p;
    case 0x5A: return p ^ d;
    case 0x55: return ~d;
    case 0xAA: return d;
    case 0xE2: return d ^ (s & (p ^ d));
    case 0xB8: return p ^ (s & (d ^ p));
    default: break;
  }
  uint32_t r = 0;
  for (int i = 0; i < 8; ++i)
    if ((code >> i) & 1) r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  return r;
}
// What an operation does to the destination where pattern and source are known:
// bit by bit D becomes (D & keep) ^ flip. Drawn that way on targets whose pixels
// only a painter reaches.
struct RopEffect {
  uint32_t keep, flip;
};
inline RopEffect RopOnDest(uint8_t code, uint32_t p, uint32_t s) {
  const uint32_t flip = Rop3(code, p, s, 0);
  return {Rop3(code, p, s, ~0u) ^ flip, flip};
}
inline bool RopUsesSource(uint8_t code) { return ((code >> 2) ^ code) & 0x33; }
inline bool RopUsesPattern(uint8_t code) { return ((code >> 4) ^ code) & 0x0F; }
inline bool RopUsesDest(uint8_t code) { return ((code >> 1) ^ code) & 0x55; }
inline uint8_t RopCode(DWORD rop) { return uint8_t((rop >> 16) & 0xFF); }

// The dash pattern of a thin styled pen, in pixels on / off, repeating.
std::vector<int> DashPattern(int style, bool geometric, int width);

// Pixels of a thin line from a to b (Bresenham), b excluded.
template <class Plot>
void ThinLine(int x0, int y0, int x1, int y1, Plot plot) {
  int dx = x1 > x0 ? x1 - x0 : x0 - x1, dy = y1 > y0 ? y1 - y0 : y0 - y1;
  int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int n = dx > dy ? dx : dy;
  if (dx >= dy) {
    int err = 2 * dy - dx;
    for (int i = 0; i < n; ++i) {
      plot(x0, y0);
      if (err > 0 || (err == 0 && sy > 0)) { y0 += sy; err -= 2 * dx; }
      err += 2 * dy;
      x0 += sx;
    }
  } else {
    int err = 2 * dx - dy;
    for (int i = 0; i < n; ++i) {
      plot(x0, y0);
      if (err > 0 || (err == 0 && sx > 0)) { x0 += sx; err -= 2 * dy; }
      err += 2 * dx;
      y0 += sy;
    }
  }
}

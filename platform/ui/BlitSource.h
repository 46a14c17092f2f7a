#pragma once
// The source side of the blits: pixels of an image or of DIB rows in memory, and the
// nearest-neighbour mapping of destination pixels onto source pixels. Internal to the
// drawing layer.
#include "GdiTypes.h"
#include "RasterOps.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <vector>

namespace uidetail {

// A source of pixels for the blits: an image, or DIB rows in memory.
struct Source {
  int width = 0, height = 0;
  int depth = 0;                      // 1, 4, 8 (indexed), 16, 24, 32
  const uchar* bits = nullptr;        // DIB rows, or null for an image
  qsizetype stride = 0;
  bool bottomUp = false;
  bool msbFirst = true;
  bool alpha = false;                 // 32-bit premultiplied alpha
  bool rgb888 = false;                // an image stored R, G, B
  uint32_t masks[3] = {0, 0, 0};      // 16 and 32 bits with bit fields
  std::vector<COLORREF> table;        // indexed colours
  bool monoFromDc = false;            // a monochrome context: 0 = text, 1 = background colour
  COLORREF bk = RGB(255, 255, 255);   // the source's background colour (colour to mono)

  const uchar* row(int y) const { return bits + (bottomUp ? height - 1 - y : y) * stride; }
  bool indexed() const { return depth <= 8; }
  uint32_t indexAt(const uchar* r, int x) const {
    switch (depth) {
      case 1: return msbFirst ? (r[x >> 3] >> (7 - (x & 7))) & 1 : (r[x >> 3] >> (x & 7)) & 1;
      case 4: return (x & 1) ? r[x >> 1] & 0xF : r[x >> 1] >> 4;
      default: return r[x];
    }
  }
  static uint32_t field(uint32_t v, uint32_t mask) {
    if (!mask) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    uint32_t m = mask >> shift;
    uint32_t value = (v >> shift) & m;
    return m == 0xFF ? value : value * 255 / m;
  }
  // Premultiplied 0xAARRGGBB (alpha 0 unless the source has alpha) of a true-colour pixel.
  uint32_t argbAt(const uchar* r, int x) const {
    switch (depth) {
      case 16: {
        uint32_t v = r[2 * x] | (r[2 * x + 1] << 8);
        uint32_t m0 = masks[0] ? masks[0] : 0x7C00, m1 = masks[1] ? masks[1] : 0x03E0,
                 m2 = masks[2] ? masks[2] : 0x001F;
        return (field(v, m0) << 16) | (field(v, m1) << 8) | field(v, m2);
      }
      case 24: {
        const uchar* p = r + 3 * x;
        return rgb888 ? (uint32_t(p[0]) << 16) | (p[1] << 8) | p[2]
                      : (uint32_t(p[2]) << 16) | (p[1] << 8) | p[0];
      }
      default: {
        uint32_t v = reinterpret_cast<const uint32_t*>(r)[x];
        if (masks[0] && bits)
          return (field(v, masks[0]) << 16) | (field(v, masks[1]) << 8) | field(v, masks[2]);
        return alpha ? v : (v & 0xFFFFFF);
      }
    }
  }
};

Source sourceOfImage(const QImage& img, COLORREF bk);

struct BlitGeometry {
  QRect dst;            // device rectangle on the target
  QRect src;            // source rectangle
  bool mirrorX = false, mirrorY = false;
  std::vector<int> xs;  // source column per destination column
  std::vector<int> ys;  // source row per destination row
};

// The geometry of a blit; false when an extent is zero (nothing to do).
bool blitGeometry(int x, int y, int w, int h, int xs, int ys, int ws, int hs, QPoint origin,
                  BlitGeometry& g);
// The destination rectangle whose columns map onto existing source columns.
QRect columnsWithSource(const BlitGeometry& g, int sourceWidth);

}  // namespace uidetail

/*
 * Reads and writes the pixels of a QImage as raw values that do not depend on its format: a
 * palette index for 1 and 8 bit images, 0xRRGGBB for 24 and 32 bit ones. rawOf and colorOf convert
 * between these and COLORREF, which has red in the low byte. Rows and single pixels go through the
 * same raw form, and nothing here checks coordinates. The free functions find the nearest palette
 * entry and give the dash lengths of pen styles.
 */
#include "RasterOps.h"

#include "Gdi.h"

namespace {

int depthOf(QImage::Format f) {
  switch (f) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB: return 1;
    case QImage::Format_Indexed8: return 8;
    case QImage::Format_BGR888:
    case QImage::Format_RGB888: return 24;
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied: return 32;
    default: return 0;
  }
}

}  // namespace

PixelImage::PixelImage(QImage& image)
    : m_image(image), m_depth(depthOf(image.format())),
      m_mask(m_depth == 1 ? 1u : m_depth == 8 ? 0xFFu : 0xFFFFFFu) {
  if (m_depth <= 8) {
    const QVector<QRgb> table = image.colorTable();
    for (QRgb c : table) m_table.push_back(SwapRB(c & 0xFFFFFF));
    // Padding with black gives every index a pixel can hold an entry; a mono image without a table
    // reads 0 as black and 1 as white.
    size_t needed = m_depth == 1 ? 2 : 256;
    if (m_depth == 1 && m_table.empty()) m_table = {RGB(0, 0, 0), RGB(255, 255, 255)};
    while (m_table.size() < needed) m_table.push_back(0);
  }
}

bool PixelImage::Supported(const QImage& image) {
  return !image.isNull() && depthOf(image.format()) != 0;
}

void PixelImage::readRow(int y, int x, int n, uint32_t* out) const {
  const uchar* line = m_image.constScanLine(y);
  switch (m_image.format()) {
    case QImage::Format_Mono:
      for (int i = 0; i < n; ++i) {
        int xx = x + i;
        // The leftmost pixel is the highest bit: x = 10 is in byte 1, shifted right by 7 - 2 = 5.
        // MonoLSB shifts by 2 instead.
        out[i] = (line[xx >> 3] >> (7 - (xx & 7))) & 1;
      }
      break;
    case QImage::Format_MonoLSB:
      for (int i = 0; i < n; ++i) {
        int xx = x + i;
        out[i] = (line[xx >> 3] >> (xx & 7)) & 1;
      }
      break;
    case QImage::Format_Indexed8:
      for (int i = 0; i < n; ++i) out[i] = line[x + i];
      break;
    case QImage::Format_BGR888: {
      const uchar* p = line + 3 * x;
      for (int i = 0; i < n; ++i, p += 3) out[i] = (uint32_t(p[2]) << 16) | (p[1] << 8) | p[0];
      break;
    }
    case QImage::Format_RGB888: {
      const uchar* p = line + 3 * x;
      for (int i = 0; i < n; ++i, p += 3) out[i] = (uint32_t(p[0]) << 16) | (p[1] << 8) | p[2];
      break;
    }
    default: {
      const uint32_t* p = reinterpret_cast<const uint32_t*>(line) + x;
      for (int i = 0; i < n; ++i) out[i] = p[i] & 0xFFFFFF;
      break;
    }
  }
}

void PixelImage::writeRow(int y, int x, int n, const uint32_t* in) {
  uchar* line = m_image.scanLine(y);
  switch (m_image.format()) {
    case QImage::Format_Mono:
      for (int i = 0; i < n; ++i) {
        int xx = x + i;
        uchar bit = uchar(0x80 >> (xx & 7));
        if (in[i] & 1) line[xx >> 3] |= bit; else line[xx >> 3] &= uchar(~bit);
      }
      break;
    case QImage::Format_MonoLSB:
      for (int i = 0; i < n; ++i) {
        int xx = x + i;
        uchar bit = uchar(1 << (xx & 7));
        if (in[i] & 1) line[xx >> 3] |= bit; else line[xx >> 3] &= uchar(~bit);
      }
      break;
    case QImage::Format_Indexed8:
      for (int i = 0; i < n; ++i) line[x + i] = uchar(in[i]);
      break;
    case QImage::Format_BGR888: {
      uchar* p = line + 3 * x;
      for (int i = 0; i < n; ++i, p += 3) {
        p[0] = uchar(in[i]); p[1] = uchar(in[i] >> 8); p[2] = uchar(in[i] >> 16);
      }
      break;
    }
    case QImage::Format_RGB888: {
      uchar* p = line + 3 * x;
      for (int i = 0; i < n; ++i, p += 3) {
        p[0] = uchar(in[i] >> 16); p[1] = uchar(in[i] >> 8); p[2] = uchar(in[i]);
      }
      break;
    }
    default: {
      uint32_t* p = reinterpret_cast<uint32_t*>(line) + x;
      // Alpha is forced to opaque, so a written pixel is also valid in the premultiplied format;
      // readRow drops alpha again.
      for (int i = 0; i < n; ++i) p[i] = 0xFF000000u | (in[i] & 0xFFFFFF);
      break;
    }
  }
}

uint32_t PixelImage::get(int x, int y) const {
  uint32_t v;
  readRow(y, x, 1, &v);
  return v;
}

void PixelImage::set(int x, int y, uint32_t raw) {
  if (m_depth != 32) {
    writeRow(y, x, 1, &raw);
    return;
  }
  // Lines plot pixel by pixel: the row address without a call per pixel.
  if (!m_bits) {
    // bits() detaches a shared image, so it is called once, at the first write. The kept address
    // holds only as long as the image keeps this buffer.
    m_bits = m_image.bits();
    m_stride = m_image.bytesPerLine();
  }
  reinterpret_cast<uint32_t*>(m_bits + y * m_stride)[x] = 0xFF000000u | (raw & 0xFFFFFF);
}

const uint32_t* PixelImage::argbRow(int y) const {
  return reinterpret_cast<const uint32_t*>(m_image.constScanLine(y));
}

uint32_t* PixelImage::argbRow(int y) { return reinterpret_cast<uint32_t*>(m_image.scanLine(y)); }

COLORREF PixelImage::colorOf(uint32_t raw) const {
  if (m_depth <= 8) return raw < m_table.size() ? m_table[raw] : 0;
  return SwapRB(raw & 0xFFFFFF);
}

// Palette searches are remembered per colour, which relies on m_table staying as the constructor
// filled it.
uint32_t PixelImage::rawOf(COLORREF rgb) {
  rgb &= 0xFFFFFF;
  if (m_depth > 8) return SwapRB(rgb);
  auto it = m_nearest.find(rgb);
  if (it != m_nearest.end()) return it->second;
  uint32_t index = uint32_t(NearestIndex(m_table, rgb));
  m_nearest.emplace(rgb, index);
  return index;
}

// Compares squared RGB distances. In a black and white table, grey 128 is 3 * 128² = 49152 from
// black and 3 * 127² = 48387 from white, so it gives index 1. A tie keeps the lower index, and an
// empty table gives 0.
int NearestIndex(const std::vector<COLORREF>& table, COLORREF rgb) {
  int best = 0;
  long bestDist = -1;
  int r = GetRValue(rgb), g = GetGValue(rgb), b = GetBValue(rgb);
  for (size_t i = 0; i < table.size(); ++i) {
    int dr = GetRValue(table[i]) - r, dg = GetGValue(table[i]) - g, db = GetBValue(table[i]) - b;
    long dist = long(dr) * dr + long(dg) * dg + long(db) * db;
    if (bestDist < 0 || dist < bestDist) {
      best = int(i);
      bestDist = dist;
      if (dist == 0) break;
    }
  }
  return best;
}

// Lengths alternate between dash and gap; an empty result means no dashes. Geometric pens scale
// with the width, so PS_DASH at width 3 gives {9, 3}, while the other patterns ignore it.
std::vector<int> DashPattern(int style, bool geometric, int width) {
  int w = width < 1 ? 1 : width;
  if (geometric) {
    switch (style) {
      case PS_DASH: return {3 * w, w};
      case PS_DOT: return {w, w};
      case PS_DASHDOT: return {3 * w, w, w, w};
      case PS_DASHDOTDOT: return {3 * w, w, w, w, w, w};
      default: return {};
    }
  }
  switch (style) {
    case PS_DASH: return {18, 6};
    case PS_DOT: return {3, 3};
    case PS_DASHDOT: return {9, 6, 3, 6};
    case PS_DASHDOTDOT: return {9, 3, 3, 3, 3, 3};
    case PS_ALTERNATE: return {1, 1};
    default: return {};
  }
}

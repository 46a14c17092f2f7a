/*
 * Prepares blits: it describes the pixels of a QImage without copying them, and turns signed
 * extents into positive rectangles plus one source index per destination column and row. Those
 * indices may fall outside the source, so columnsWithSource can trim the destination to the
 * columns that have one.
 */
#include "BlitSource.h"

namespace uidetail {
namespace {

// Maps destination columns or rows onto source ones (nearest neighbour, centre sampling).
std::vector<int> sampleMap(int dstLen, int srcStart, int srcLen, bool mirror) {
  std::vector<int> map(static_cast<size_t>(dstLen));
  for (int i = 0; i < dstLen; ++i) {
    int j = mirror ? dstLen - 1 - i : i;
    // Scales the centre of pixel j: 4 pixels from 2 take offsets 0, 0, 1, 1, and 2 pixels from 4
    // take 1 and 3.
    map[size_t(i)] = srcStart + int((int64_t(2 * j + 1) * srcLen) / (2 * int64_t(dstLen)));
  }
  return map;
}

}  // namespace

Source sourceOfImage(const QImage& img, COLORREF bk) {
  Source s;
  s.width = img.width();
  s.height = img.height();
  // Borrowed from the image, which must outlive the Source and keep its buffer.
  s.bits = img.constBits();
  s.stride = img.bytesPerLine();
  s.bk = bk;
  switch (img.format()) {
    case QImage::Format_Mono: s.depth = 1; break;
    case QImage::Format_MonoLSB: s.depth = 1; s.msbFirst = false; break;
    case QImage::Format_Indexed8: s.depth = 8; break;
    case QImage::Format_BGR888: s.depth = 24; break;
    case QImage::Format_RGB888: s.depth = 24; s.rgb888 = true; break;
    case QImage::Format_ARGB32_Premultiplied: s.depth = 32; s.alpha = true; break;
    default: s.depth = 32; break;
  }
  if (s.depth <= 8) {
    for (QRgb c : img.colorTable()) s.table.push_back(SwapRB(c & 0xFFFFFF));
    // Padded to 2 or 256 entries, so every index a pixel can hold has a colour.
    s.table.resize(size_t(1) << s.depth, 0);
    if (s.depth == 1) s.monoFromDc = true;
  }
  return s;
}

bool blitGeometry(int x, int y, int w, int h, int xs, int ys, int ws, int hs, QPoint origin,
                  BlitGeometry& g) {
  if (w == 0 || h == 0 || ws == 0 || hs == 0) return false;
  // Two negative extents on one axis cancel out. This must be worked out before the signs are
  // dropped below.
  bool mirrorX = (w < 0) != (ws < 0), mirrorY = (h < 0) != (hs < 0);
  // A negative extent runs back from the given point, which it includes.
  if (w < 0) { x += w + 1; w = -w; }
  // With y = 10 and h = -3 the rows are 8, 9 and 10, so y becomes 8 and h becomes 3.
  if (h < 0) { y += h + 1; h = -h; }
  if (ws < 0) { xs += ws + 1; ws = -ws; }
  if (hs < 0) { ys += hs + 1; hs = -hs; }
  g.dst = QRect(x + origin.x(), y + origin.y(), w, h);
  g.src = QRect(xs, ys, ws, hs);
  g.mirrorX = mirrorX;
  g.mirrorY = mirrorY;
  g.xs = sampleMap(w, xs, ws, mirrorX);
  g.ys = sampleMap(h, ys, hs, mirrorY);
  return true;
}

// Trimming the two ends is enough because xs runs in one direction. The width is 0 when no column
// has a source.
QRect columnsWithSource(const BlitGeometry& g, int sourceWidth) {
  int c0 = 0, c1 = int(g.xs.size());
  while (c0 < c1 && (g.xs[size_t(c0)] < 0 || g.xs[size_t(c0)] >= sourceWidth)) ++c0;
  while (c1 > c0 && (g.xs[size_t(c1 - 1)] < 0 || g.xs[size_t(c1 - 1)] >= sourceWidth)) --c1;
  return QRect(g.dst.left() + c0, g.dst.top(), c1 - c0, g.dst.height());
}

}  // namespace uidetail

#pragma once
// The state behind a DeviceContext and the drawing primitives its calls share:
// clipping, colours, brushes and pens, fills, outlines and text runs. Internal to
// the drawing layer.
#include "DeviceContext.h"
#include "GdiObject.h"
#include "RasterOps.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QRegion>
#include <algorithm>
#include <array>
#include <functional>
#include <utility>
#include <vector>

namespace uidetail {

inline void hold(GdiObject* o) {
  if (o) ++o->selections;
}
inline void drop(GdiObject* o) {
  if (o && o->selections > 0) --o->selections;
}

inline QRect toQRect(int l, int t, int r, int b) {
  if (r < l) std::swap(l, r);
  if (b < t) std::swap(t, b);
  return QRect(l, t, r - l, b - t);
}

inline QColor qcolor(COLORREF rgb) { return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb)); }

// Sampled colours of a brush in the raw values of a target.
struct BrushSampler {
  bool none = true;
  uint32_t solid = 0;
  int pw = 0, ph = 0;
  std::vector<uint32_t> pattern;
  QPoint org;

  uint32_t at(int x, int y) const {
    if (pattern.empty()) return solid;
    int px = (x - org.x()) % pw, py = (y - org.y()) % ph;
    if (px < 0) px += pw;
    if (py < 0) py += ph;
    return pattern[size_t(py) * pw + px];
  }
  void row(int y, int x, int n, uint32_t* out) const {
    if (pattern.empty()) {
      std::fill(out, out + n, solid);
      return;
    }
    for (int i = 0; i < n; ++i) out[i] = at(x + i, y);
  }
};

// Where pixels may be written: the target's bounds within the clip region.
struct Clip {
  QRegion region;
  QRect bounds;
  bool simple = true;
  bool contains(int x, int y) const {
    return bounds.contains(x, y) && (simple || region.contains(QPoint(x, y)));
  }
};

// The selected objects and settings of a context; Save keeps copies of it.
struct DcState {
  GdiObject* pen = nullptr;
  GdiObject* brush = nullptr;
  GdiObject* font = nullptr;
  GdiObject* palette = nullptr;
  GdiObject* bitmap = nullptr;  // memory contexts only
  COLORREF text = RGB(0, 0, 0);
  COLORREF bk = RGB(255, 255, 255);
  int bkMode = OPAQUE;
  UINT align = TA_LEFT | TA_TOP;
  QPoint pos, origin, brushOrg;
  int stretchMode = BLACKONWHITE;
  bool clipped = false;
  QRegion clip;  // device coordinates

  void holdAll() const {
    hold(pen); hold(brush); hold(font); hold(palette); hold(bitmap);
  }
  void dropAll() const {
    drop(pen); drop(brush); drop(font); drop(palette); drop(bitmap);
  }
};

}  // namespace uidetail

struct DeviceContext::Impl {
  DeviceContext* self = nullptr;
  HDC handle = nullptr;
  Kind kind = Kind::Memory;
  QImage* image = nullptr;
  QPainter* painter = nullptr;
  int pw = 0, ph = 0, pdpi = 96;
  std::unique_ptr<PageGeometry> page;
  std::unique_ptr<Attachment> attachment;
  uidetail::DcState st;
  std::vector<uidetail::DcState> saved;

  int width() const { return image ? image->width() : painter ? pw : page ? page->width : 0; }
  int height() const { return image ? image->height() : painter ? ph : page ? page->height : 0; }
  bool pixels() const { return image && PixelImage::Supported(*image); }
  int depth() const {
    if (!image) return 32;
    switch (image->format()) {
      case QImage::Format_Mono:
      case QImage::Format_MonoLSB: return 1;
      case QImage::Format_Indexed8: return 8;
      case QImage::Format_BGR888:
      case QImage::Format_RGB888: return 24;
      default: return 32;
    }
  }
  // Drawn through QPainter straight onto the target (24 and 32 bits, or a painter).
  bool direct() const { return painter || (image && depth() >= 24); }
  QPoint dev(int x, int y) const { return QPoint(x + st.origin.x(), y + st.origin.y()); }

  uidetail::Clip clip() const;
  // The clip's bounds within the target when the clip is at most one rectangle
  // (no region is built); false for a clip of several rectangles.
  bool clipRect(QRect& bounds) const;
  // Whether nothing within these device bounds can reach the pixels of an image
  // target (its clip); painters keep their own transform and always draw.
  bool clippedAway(const QRect& bounds) const;
  // The colour a COLORREF stands for here (palette index and system colours resolved).
  COLORREF resolve(COLORREF c) const;
  uidetail::BrushSampler sampler(GdiObject* brush, PixelImage& px) const;
  QBrush qbrush(GdiObject* brush) const;

  int penWidth() const { return st.pen && st.pen->penWidth > 1 ? st.pen->penWidth : 1; }
  bool penNull() const { return !st.pen || st.pen->penStyleKind() == PS_NULL; }
  // Thin pens are drawn by our own line code: width 1, and a style it knows.
  bool thinPen() const {
    if (penNull() || penWidth() > 1) return false;
    int s = st.pen->penStyleKind();
    return s != PS_USERSTYLE;
  }
  QPen qpen() const;

  // The selected font resolved once per font object.
  const GdiObject::Resolved& fontInfo() const;
  QFont qfont(bool stencil) const { return stencil ? fontInfo().aliased : fontInfo().font; }
  const QFontMetrics& metrics() const { return fontInfo().metrics; }

  // Runs a QPainter drawing in device coordinates: straight onto 24 and 32-bit images
  // and painters, through a coverage layer onto 8 and 1-bit images.
  template <class Draw>
  void paint(QRect bounds, Draw draw) {
    uidetail::Clip c = clip();
    if (painter) {
      painter->save();
      if (st.clipped) painter->setClipRegion(c.region, Qt::IntersectClip);
      painter->setRenderHint(QPainter::Antialiasing, false);
      draw(*painter, false);
      painter->restore();
      return;
    }
    if (!image || !PixelImage::Supported(*image)) return;
    if (depth() >= 24) {
      QPainter p(image);
      if (st.clipped) p.setClipRegion(c.region);
      draw(p, false);
      return;
    }
    QRect area = bounds.adjusted(-1, -1, 1, 1) & c.bounds;
    if (area.isEmpty()) return;
    QImage layer(area.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(0);
    {
      QPainter p(&layer);
      p.translate(-area.topLeft());
      draw(p, true);
    }
    PixelImage px(*image);
    for (const QRect& r : c.region) {
      QRect part = r & area;
      for (int y = part.top(); y <= part.bottom(); ++y) {
        const QRgb* src = reinterpret_cast<const QRgb*>(layer.constScanLine(y - area.top()));
        for (int x = part.left(); x <= part.right(); ++x) {
          QRgb v = src[x - area.left()];
          if (qAlpha(v) < 128) continue;
          QRgb u = qUnpremultiply(v);
          px.set(x, y, px.rawOf(SwapRB(u & 0xFFFFFF)));
        }
      }
    }
  }

  // Figures QPainter draws without antialiasing are the same pixels wherever they
  // lie whole within the target: each drawn once into a scratch image, by its key
  // (kind and shape relative to its box), then set straight onto 32-bit images.
  // False where that does not apply (then QPainter draws).
  bool drawCachedFigure(const std::array<int, 8>& key, const QRect& box, QRgb color,
                        const std::function<void(QPainter&, QPoint offset)>& draw);

  // Fills device rectangles with a raster operation of pattern and destination.
  void patFill(const QRect& area, GdiObject* brush, uint8_t code);
  void painterPatFill(const QRect& area, GdiObject* brush, uint8_t code);
  // A raster operation onto the painter over a device rectangle: each pixel D becomes
  // (D & keep) ^ flip, from the colour bits of two 32-bit images of the rectangle's size.
  void painterRop(const QRect& area, const QImage& keep, const QImage& flip);
  void fillSolid(const QRect& area, COLORREF color);

  // A thin line (or outline) through count points in device coordinates with the
  // selected pen; the last point is drawn only when asked (closed figures).
  void thinPolyline(const QPoint* pts, size_t count, bool closed);
  void widePolyline(const QPoint* pts, size_t count, bool closed);
  void outline(const QPoint* pts, size_t count, bool closed);

  // Device rectangle of a text run at (x, y) with the current alignment.
  struct TextRun {
    bool stencil = false;  // drawn with the font without antialiasing
    int width = 0, ascent = 0, descent = 0;
    QPoint baseline;
    QRect box;
  };
  TextRun layoutText(int x, int y, const QString& text, bool stencil);
  void drawRun(const TextRun& run, const QString& text, const QRect* clipTo);
  // An antialiased run on a 32-bit image blended from its cached coverage, pixel
  // for pixel as QPainter blends glyphs; false where that path does not apply.
  bool drawCachedRun(const TextRun& run, const QString& text, QRgb color);
};

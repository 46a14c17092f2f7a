// The drawing primitives that the calls of a device context share.
#include "DeviceContextImpl.h"

#include "FontResolver.h"

#include <QPaintEngine>
#include <map>
#include <QPainterPath>

using namespace uidetail;

Clip DeviceContext::Impl::clip() const {
  Clip c;
  c.bounds = QRect(0, 0, width(), height());
  if (st.clipped) {
    c.region = st.clip & c.bounds;
    c.bounds = c.region.boundingRect();
    // With at most one rectangle the bounds describe the region fully, so Clip::contains can skip
    // the slower region test.
    c.simple = c.region.rectCount() <= 1;
  } else {
    c.region = QRegion(c.bounds);
  }
  return c;
}

bool DeviceContext::Impl::clipRect(QRect& bounds) const {
  bounds = QRect(0, 0, width(), height());
  if (!st.clipped) return true;
  // On this return the bounds are still those of the whole target, not of the clip, so callers
  // must not use them.
  if (st.clip.rectCount() > 1) return false;
  bounds &= st.clip.boundingRect();
  return true;
}

bool DeviceContext::Impl::clippedAway(const QRect& bounds) const {
  if (painter || !image) return false;
  const QRect whole(0, 0, width(), height());
  return !bounds.intersects(st.clipped ? st.clip.boundingRect() & whole : whole);
}

COLORREF DeviceContext::Impl::resolve(COLORREF c) const {
  // The top byte tells the kind of colour: 0x01000003 is palette entry 3, 0xFF in the top byte
  // names a system colour by its low byte, and with other values the low 24 bits are the colour. A
  // palette index out of range takes entry 0.
  switch (c >> 24) {
    case 0x01: {
      const std::vector<PALETTEENTRY>& e =
          st.palette ? st.palette->entries : DefaultPaletteEntries();
      size_t i = c & 0xFFFF;
      if (i >= e.size()) i = 0;
      return e.empty() ? 0 : RGB(e[i].peRed, e[i].peGreen, e[i].peBlue);
    }
    case 0xFF: return GetSysColor(int(c & 0xFF));
    default: return c & 0xFFFFFF;
  }
}

// Colours are converted to raw target values once here, so the fill loops can combine them with
// pixels directly. The result depends on the current text and background colours, and so holds for
// one drawing call.
BrushSampler DeviceContext::Impl::sampler(GdiObject* brush, PixelImage& px) const {
  BrushSampler s;
  if (!brush || brush->brushStyle == BS_NULL) return s;
  s.none = false;
  s.org = st.brushOrg;
  if (brush->brushStyle == BS_PATTERN && !brush->pattern.isNull()) {
    const QImage& pat = brush->pattern;
    s.pw = pat.width();
    s.ph = pat.height();
    s.pattern.resize(size_t(s.pw) * s.ph);
    bool mono = pat.format() == QImage::Format_Mono;
    // In a one-bit pattern, 0 bits take the text colour and 1 bits the background colour. qbrush
    // keeps to the same order, so images and painters agree.
    uint32_t zero = px.rawOf(resolve(st.text)), one = px.rawOf(resolve(st.bk));
    for (int y = 0; y < s.ph; ++y)
      for (int x = 0; x < s.pw; ++x) {
        uint32_t v;
        if (mono)
          v = pat.pixelIndex(x, y) ? one : zero;
        else
          v = px.rawOf(SwapRB(pat.pixel(x, y) & 0xFFFFFF));
        s.pattern[size_t(y) * s.pw + x] = v;
      }
  } else {
    s.solid = px.rawOf(resolve(brush->color));
  }
  return s;
}

QBrush DeviceContext::Impl::qbrush(GdiObject* brush) const {
  if (!brush || brush->brushStyle == BS_NULL) return Qt::NoBrush;
  if (brush->brushStyle == BS_PATTERN && !brush->pattern.isNull()) {
    QImage tex = brush->pattern;
    if (tex.format() == QImage::Format_Mono) {
      // The colour table is set on a local copy, which leaves the brush's own pattern unchanged
      // for later calls with other colours.
      tex.setColorTable({qcolor(resolve(st.text)).rgb(), qcolor(resolve(st.bk)).rgb()});
      tex = tex.convertToFormat(QImage::Format_RGB32);
    }
    return QBrush(tex);
  }
  return QBrush(qcolor(resolve(brush->color)));
}


QPen DeviceContext::Impl::qpen() const {
  if (penNull()) return Qt::NoPen;
  QPen p(qcolor(resolve(st.pen->color)));
  int w = penWidth();
  // Width 0 is Qt's cosmetic pen, which stays one pixel wide under any transform of the painter.
  p.setWidth(w <= 1 ? 0 : w);
  DWORD cap = st.pen->penStyle & PS_ENDCAP_MASK, join = st.pen->penStyle & PS_JOIN_MASK;
  if (w <= 1) {
    p.setCapStyle(Qt::FlatCap);
  } else {
    p.setCapStyle(cap == PS_ENDCAP_FLAT ? Qt::FlatCap
                  : cap == PS_ENDCAP_SQUARE ? Qt::SquareCap : Qt::RoundCap);
    p.setJoinStyle(join == PS_JOIN_BEVEL ? Qt::BevelJoin
                   : join == PS_JOIN_MITER ? Qt::MiterJoin : Qt::RoundJoin);
  }
  std::vector<int> dash = DashPattern(st.pen->penStyleKind(), st.pen->geometricPen(), w);
  if (!dash.empty()) {
    QVector<qreal> pattern;
    // Qt measures dashes in pen widths: a dash of 12 pixels with a pen 4 wide becomes 3.
    qreal unit = w <= 1 ? 1.0 : qreal(w);
    for (int d : dash) pattern << d / unit;
    p.setDashPattern(pattern);
  }
  return p;
}

const GdiObject::Resolved& DeviceContext::Impl::fontInfo() const {
  static GdiObject fallback(GdiKind::Font);
  GdiObject* f = st.font ? st.font : &fallback;
  bool det = FontResolver::deterministic();
  // The resolved font is stored on the font object and shared by the contexts that select it. It
  // is replaced when the deterministic setting changes, so a returned reference should not be kept
  // across such a change.
  if (!f->resolved || f->resolved->deterministic != det) {
    QFont font = FontResolver::font(f->font);
    QFont aliased = font;
    aliased.setStyleStrategy(QFont::NoAntialias);
    f->resolved = std::make_shared<GdiObject::Resolved>(
        GdiObject::Resolved{det, font, aliased, QFontMetrics(font)});
    f->resolved->ascent = f->resolved->metrics.ascent();
    f->resolved->descent = f->resolved->metrics.descent();
  }
  return *f->resolved;
}

bool DeviceContext::Impl::drawCachedFigure(const std::array<int, 8>& key, const QRect& box, QRgb color,
                                           const std::function<void(QPainter&, QPoint)>& draw) {
  constexpr int kMargin = 4, kLargest = 1024, kFigures = 512;
  if (painter || !image || box.width() > kLargest || box.height() > kLargest) return false;
  if (image->format() != QImage::Format_RGB32 && image->format() != QImage::Format_ARGB32_Premultiplied) return false;
  QRect bounds;
  // The box and its margin must lie whole within a single clip rectangle, because the runs are
  // written below without a test per pixel. A box starting at column 2 is refused, as its margin
  // begins at -2.
  if (!clipRect(bounds) || !bounds.contains(box.adjusted(-kMargin, -kMargin, kMargin, kMargin))) return false;
  // Keys hold the box's size too: the figure's pixels relative to its box, as runs
  // of pixels along rows.
  struct Run {
    int y, x, length;
  };
  // One cache serves all contexts. The colour is not part of the key, so a figure drawn in several
  // colours takes one entry.
  static std::map<std::array<int, 10>, std::vector<Run>> figures;
  std::array<int, 10> full{};
  std::copy(key.begin(), key.end(), full.begin());
  full[8] = box.width();
  full[9] = box.height();
  auto found = figures.find(full);
  if (found == figures.end()) {
    // A full cache is emptied as a whole; figures still in use are drawn again at their next call.
    if (figures.size() >= kFigures) figures.clear();
    QImage scratch(box.width() + 2 * kMargin, box.height() + 2 * kMargin, QImage::Format_RGB32);
    scratch.fill(0xFF000000u);
    {
      QPainter p(&scratch);
      p.setRenderHint(QPainter::Antialiasing, false);
      // The offset puts the box's corner at (4, 4) of the scratch image, so pixels that spill a
      // little over the box are still caught.
      draw(p, QPoint(kMargin, kMargin) - box.topLeft());
    }
    std::vector<Run> runs;
    for (int y = 0; y < scratch.height(); ++y) {
      const QRgb* row = reinterpret_cast<const QRgb*>(scratch.constScanLine(y));
      for (int x = 0; x < scratch.width(); ++x) {
        if (row[x] == 0xFF000000u) continue;
        // A pixel next to the last run in the same row lengthens it: columns 5, 6 and 7 become one
        // run of length 3. Positions are relative to the box and can be negative within the
        // margin.
        if (!runs.empty() && runs.back().y == y - kMargin && runs.back().x + runs.back().length == x - kMargin)
          ++runs.back().length;
        else
          runs.push_back(Run{y - kMargin, x - kMargin, 1});
      }
    }
    found = figures.emplace(full, std::move(runs)).first;
  }
  // The non-const bits() may detach the image from shared copies, so the pointer is taken once
  // before the runs are written.
  uchar* bits = image->bits();
  const qsizetype stride = image->bytesPerLine();
  for (const Run& r : found->second)
    std::fill_n(reinterpret_cast<uint32_t*>(bits + (box.top() + r.y) * stride) + box.left() + r.x, r.length, color);
  return true;
}

void DeviceContext::Impl::patFill(const QRect& area, GdiObject* brush, uint8_t code) {
  if (painter) {
    painterPatFill(area, brush, code);
    return;
  }
  if (!pixels()) return;
  PixelImage px(*image);
  BrushSampler bs = sampler(brush, px);
  bool usesP = RopUsesPattern(code), usesD = RopUsesDest(code);
  // Only operations that read the pattern stop without a brush. Others, such as inverting the
  // destination (0x55), go on.
  if (usesP && bs.none) return;
  Clip c = clip();
  std::vector<uint32_t> pr, dr, out;
  uint32_t mask = px.mask();
  // The rectangles of a region do not overlap, so each pixel is combined once; with an operation
  // that reads the destination, a second pass would change the result.
  for (const QRect& r : c.region) {
    QRect part = r & area;
    if (part.isEmpty()) continue;
    int n = part.width();
    pr.resize(size_t(n)); dr.resize(size_t(n)); out.resize(size_t(n));
    if (code == 0xF0 && bs.pattern.empty()) {
      // A solid brush copied as it is: one row written over the whole part.
      std::fill(out.begin(), out.end(), bs.solid & mask);
      for (int y = part.top(); y <= part.bottom(); ++y) px.writeRow(y, part.left(), n, out.data());
      continue;
    }
    for (int y = part.top(); y <= part.bottom(); ++y) {
      if (usesP) bs.row(y, part.left(), n, pr.data());
      if (usesD) px.readRow(y, part.left(), n, dr.data());
      for (int i = 0; i < n; ++i)
        out[size_t(i)] = Rop3(code, usesP ? pr[size_t(i)] : 0, 0, usesD ? dr[size_t(i)] : 0) & mask;
      px.writeRow(y, part.left(), n, out.data());
    }
  }
}

void DeviceContext::Impl::painterPatFill(const QRect& area, GdiObject* brush, uint8_t code) {
  // These three results do not depend on the destination (pattern, black, white), so a plain fill
  // does on any painter.
  if (code == 0xF0 || code == 0x00 || code == 0xFF) {
    painter->save();
    if (st.clipped) painter->setClipRegion(clip().region, Qt::IntersectClip);
    painter->fillRect(area, code == 0xF0 ? qbrush(brush) : code == 0x00 ? QBrush(Qt::black) : QBrush(Qt::white));
    painter->restore();
    return;
  }
  const QRect part = area & clip().bounds;
  if (part.isEmpty()) return;
  // This single pixel is never drawn; it gives the sampler a 32-bit format in which to express its
  // colours.
  QImage rgb(1, 1, QImage::Format_RGB32);
  PixelImage px(rgb);
  const BrushSampler bs = sampler(brush, px);
  if (RopUsesPattern(code) && bs.none) return;
  QImage keep(part.size(), QImage::Format_RGB32), flip(part.size(), QImage::Format_RGB32);
  for (int y = 0; y < part.height(); ++y) {
    auto* k = reinterpret_cast<uint32_t*>(keep.scanLine(y));
    auto* f = reinterpret_cast<uint32_t*>(flip.scanLine(y));
    for (int x = 0; x < part.width(); ++x) {
      // The operation is split for each pixel into bits to keep and bits to flip. For 0x5A,
      // pattern XOR destination, all bits are kept and the pattern is the flip.
      const RopEffect e = RopOnDest(code, bs.none ? 0 : bs.at(part.left() + x, part.top() + y), 0);
      k[x] = 0xFF000000u | e.keep;
      f[x] = 0xFF000000u | e.flip;
    }
  }
  painterRop(part, keep, flip);
}

void DeviceContext::Impl::painterRop(const QRect& area, const QImage& keep, const QImage& flip) {
  // One pass over both images finds the simple cases: nothing changes, or the result does not
  // depend on the destination and can be drawn as an ordinary image.
  bool keepsNone = true, keepsAll = true, flipsNone = true;
  for (int y = 0; y < area.height(); ++y) {
    const auto* k = reinterpret_cast<const uint32_t*>(keep.constScanLine(y));
    const auto* f = reinterpret_cast<const uint32_t*>(flip.constScanLine(y));
    for (int x = 0; x < area.width(); ++x) {
      keepsNone = keepsNone && !(k[x] & 0xFFFFFF);
      keepsAll = keepsAll && (k[x] & 0xFFFFFF) == 0xFFFFFF;
      flipsNone = flipsNone && !(f[x] & 0xFFFFFF);
    }
  }
  if (keepsAll && flipsNone) return;
  painter->save();
  if (st.clipped) painter->setClipRegion(clip().region, Qt::IntersectClip);
  painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
  if (keepsNone) {
    painter->drawImage(area.topLeft(), flip);
  } else if (painter->paintEngine() && painter->paintEngine()->hasFeature(QPaintEngine::RasterOpModes)) {
    // The AND must come before the XOR. For a destination byte 0xAA, keep 0xF0 and flip 0x0F, this
    // gives 0xA0 and then 0xAF; the other order would end at 0xA0.
    if (!keepsAll) {
      painter->setCompositionMode(QPainter::RasterOp_SourceAndDestination);
      painter->drawImage(area.topLeft(), keep);
    }
    if (!flipsNone) {
      painter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
      painter->drawImage(area.topLeft(), flip);
    }
  } else {
    // A painter that cannot combine with its pixels (a PDF page): what the operation
    // keeps stays, everything else is worked out over white paper.
    QImage over(area.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < area.height(); ++y) {
      const auto* k = reinterpret_cast<const uint32_t*>(keep.constScanLine(y));
      const auto* f = reinterpret_cast<const uint32_t*>(flip.constScanLine(y));
      auto* o = reinterpret_cast<uint32_t*>(over.scanLine(y));
      for (int x = 0; x < area.width(); ++x) {
        const uint32_t kk = k[x] & 0xFFFFFF, ff = f[x] & 0xFFFFFF;
        // White paper has all bits set, so (D & keep) ^ flip shortens to keep ^ flip. Keeping and
        // flipping all bits, an inversion, thus gives black, while an unchanged pixel stays
        // transparent.
        o[x] = kk == 0xFFFFFF && !ff ? 0u : 0xFF000000u | (kk ^ ff);
      }
    }
    painter->drawImage(area.topLeft(), over);
  }
  painter->restore();
}

void DeviceContext::Impl::fillSolid(const QRect& area, COLORREF color) {
  // A temporary brush on the stack is enough, since patFill is done with it when it returns.
  GdiObject b(GdiKind::Brush);
  b.color = color;
  patFill(area, &b, 0xF0);
}

void DeviceContext::Impl::thinPolyline(const QPoint* pts, size_t count, bool closed) {
  if (count < 2 || penNull()) return;
  if (!pixels()) {
    QPen pen = qpen();
    // Empty bounds do no harm here: paint uses them only for the layer of 8 and 1-bit images,
    // which do not take this branch.
    paint(QRect(), [&](QPainter& p, bool) {
      p.setPen(pen);
      p.setBrush(Qt::NoBrush);
      if (closed)
        p.drawPolygon(QPolygon(QVector<QPoint>(pts, pts + count)));
      else
        p.drawPolyline(QPolygon(QVector<QPoint>(pts, pts + count)));
    });
    return;
  }
  PixelImage px(*image);
  uint32_t color = px.rawOf(resolve(st.pen->color));
  const std::vector<int> dash = DashPattern(st.pen->penStyleKind(), st.pen->geometricPen(), 1);
  QRect bounds;
  if (dash.empty() && px.depth() == 32 && clipRect(bounds)) {
    // A solid line on 32 bits within one rectangle: each pixel set straight.
    uchar* bits = image->bits();
    const qsizetype stride = image->bytesPerLine();
    const uint32_t value = 0xFF000000u | (color & 0xFFFFFF);
    const int l = bounds.left(), t = bounds.top(), r = bounds.right(), b = bounds.bottom();
    auto set = [&](int x, int y) {
      // The line may run outside the target, so each pixel is tested before its address is used.
      if (x >= l && x <= r && y >= t && y <= b) reinterpret_cast<uint32_t*>(bits + y * stride)[x] = value;
    };
    for (size_t i = 0; i + 1 < count; ++i) ThinLine(pts[i].x(), pts[i].y(), pts[i + 1].x(), pts[i + 1].y(), set);
    if (closed) ThinLine(pts[count - 1].x(), pts[count - 1].y(), pts[0].x(), pts[0].y(), set);
    return;
  }
  const Clip c = clip();
  const uint32_t gap = px.rawOf(resolve(st.bk));
  const bool opaqueGaps = st.bkMode == OPAQUE;
  // The dash position lives outside the plotting function, so the pattern runs on around corners
  // instead of starting again with each segment.
  size_t seg = 0;
  int left = dash.empty() ? 0 : dash[0];
  auto plot = [&](int x, int y) {
    bool on = true;
    if (!dash.empty()) {
      on = (seg % 2) == 0;
      // The count goes down before the clip test, so hidden pixels use up their share and the
      // dashes do not shift with the clip. With dashes {3, 1}, three pixels are drawn, the fourth
      // is a gap, and the next starts over.
      if (--left == 0) {
        seg = (seg + 1) % dash.size();
        left = dash[seg];
      }
    }
    if (!c.contains(x, y)) return;
    if (on)
      px.set(x, y, color);
    else if (opaqueGaps)
      px.set(x, y, gap);
  };
  for (size_t i = 0; i + 1 < count; ++i) ThinLine(pts[i].x(), pts[i].y(), pts[i + 1].x(), pts[i + 1].y(), plot);
  if (closed) ThinLine(pts[count - 1].x(), pts[count - 1].y(), pts[0].x(), pts[0].y(), plot);
}

void DeviceContext::Impl::widePolyline(const QPoint* pts, size_t count, bool closed) {
  if (count < 2 || penNull()) return;
  int left = pts[0].x(), top = pts[0].y(), right = left, bottom = top;
  for (size_t i = 1; i < count; ++i) {
    const QPoint& p = pts[i];
    left = std::min(left, p.x());
    top = std::min(top, p.y());
    right = std::max(right, p.x());
    bottom = std::max(bottom, p.y());
  }
  const int w = penWidth() + 1;
  if (clippedAway(QRect(QPoint(left - w, top - w), QPoint(right + w, bottom + w)))) return;
  QPen pen = qpen();
  QPainterPath path;
  // Half a pixel moves the path onto pixel centres, in line with the boxes of ellipses and arcs.
  path.moveTo(pts[0].x() + 0.5, pts[0].y() + 0.5);
  for (size_t i = 1; i < count; ++i) path.lineTo(pts[i].x() + 0.5, pts[i].y() + 0.5);
  if (closed) path.closeSubpath();
  // The bounds grow by the full pen width on each side. They matter on 8 and 1-bit images, where
  // they set the size of the coverage layer.
  QRect bounds = path.boundingRect().toAlignedRect().adjusted(-pen.width(), -pen.width(),
                                                                pen.width(), pen.width());
  paint(bounds, [&](QPainter& p, bool) {
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
  });
}

void DeviceContext::Impl::outline(const QPoint* pts, size_t count, bool closed) {
  // Pens wider than one pixel and user styles go to QPainter as a path. A null pen also takes the
  // second branch, where widePolyline returns at once.
  if (thinPen())
    thinPolyline(pts, count, closed);
  else
    widePolyline(pts, count, closed);
}

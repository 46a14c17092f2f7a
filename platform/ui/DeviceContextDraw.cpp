// Lines, figures, fills and single pixels of a device context.
#include "DeviceContextImpl.h"

#include <cmath>

using namespace uidetail;

namespace {

// A solid pen of one pixel: its figures are plain pixels of its colour.
bool solidThinPen(const DeviceContext::Impl& d) { return d.thinPen() && d.st.pen->penStyleKind() == PS_SOLID; }

}  // namespace

// The current position is kept in logical coordinates and gets the origin added at each use, so a
// change of origin also moves the start of the next line. It advances even when the pen draws
// nothing.
bool DeviceContext::LineTo(int x, int y) {
  const QPoint pts[] = {d->dev(d->st.pos.x(), d->st.pos.y()), d->dev(x, y)};
  d->outline(pts, 2, false);
  d->st.pos = QPoint(x, y);
  return true;
}

bool DeviceContext::Polyline(const POINT* points, int count) {
  if (!points || count < 2) return false;
  std::vector<QPoint> pts;
  for (int i = 0; i < count; ++i) pts.push_back(d->dev(points[i].x, points[i].y));
  d->outline(pts.data(), pts.size(), false);
  return true;
}

bool DeviceContext::Polygon(const POINT* points, int count) {
  if (!points || count < 2) return false;
  std::vector<QPoint> pts;
  pts.reserve(size_t(count));
  for (int i = 0; i < count; ++i) pts.push_back(d->dev(points[i].x, points[i].y));
  int left = pts[0].x(), top = pts[0].y(), right = left, bottom = top;
  for (const QPoint& p : pts) {
    left = std::min(left, p.x());
    top = std::min(top, p.y());
    right = std::max(right, p.x());
    bottom = std::max(bottom, p.y());
  }
  // The margin leaves room for the pen around the corner points, so a figure is skipped only when
  // its outline is out of reach too.
  const int w = d->penWidth() + 1;
  if (d->clippedAway(QRect(QPoint(left - w, top - w), QPoint(right + w, bottom + w)))) return true;
  const GdiObject* fill = d->st.brush;
  if (fill && fill->brushStyle != BS_NULL) {
    // Built on demand: when the figure cache already holds the triangle, no polygon is made.
    const auto poly = [&] {
      QPolygonF points;
      for (const QPoint& p : pts) points << QPointF(p);
      return points;
    };
    const QRect box(left, top, right - left, bottom - top);
    // Triangles (arrowheads) in a solid colour come from the figure cache.
    bool cached = false;
    if (count == 3 && !(fill->brushStyle == BS_PATTERN && !fill->pattern.isNull())) {
      // The first slot is the kind of figure (3 here, 1 for ellipses, 2 for arcs), followed by the
      // corners relative to the box. Corners (10,20), (14,20), (12,24) give 3, 0,0, 4,0, 2,4 and a
      // zero, so the same arrowhead elsewhere finds the same entry.
      std::array<int, 8> key{3};
      for (int i = 0; i < 3; ++i) {
        key[size_t(1 + 2 * i)] = pts[size_t(i)].x() - box.left();
        key[size_t(2 + 2 * i)] = pts[size_t(i)].y() - box.top();
      }
      cached = d->drawCachedFigure(key, box, qcolor(d->resolve(fill->color)).rgba(), [&](QPainter& p, QPoint o) {
        p.setPen(Qt::NoPen);
        // White only marks the covered pixels for the cache, which takes black as untouched. The
        // real colour is passed separately and applied when the figure is set on the image.
        p.setBrush(Qt::white);
        p.drawPolygon(poly().translated(o), Qt::OddEvenFill);
      });
    }
    if (!cached) {
      const QBrush brush = d->qbrush(d->st.brush);
      const QPointF org(d->st.brushOrg);
      d->paint(box, [&](QPainter& p, bool) {
        p.setPen(Qt::NoPen);
        p.setBrush(brush);
        p.setBrushOrigin(org);
        p.drawPolygon(poly(), Qt::OddEvenFill);
      });
    }
  }
  // The outline comes after the fill so that it covers the fill's edge.
  d->outline(pts.data(), pts.size(), true);
  return true;
}

bool DeviceContext::Rectangle(int l, int t, int r, int b) {
  QRect rect = toQRect(l, t, r, b).translated(d->st.origin);
  if (rect.isEmpty()) return true;
  bool nullPen = d->penNull();
  // The right and bottom edges are exclusive: (0, 0, 10, 5) covers columns 0 to 9 and rows 0 to 4.
  // With a null pen the fill shrinks to 9 by 4.
  if (nullPen) {
    // Without a pen the filled area is one pixel smaller on the right and bottom.
    d->patFill(rect.adjusted(0, 0, -1, -1), d->st.brush, 0xF0);
    return true;
  }
  if (d->thinPen()) {
    // The fill leaves out the one-pixel frame, 8 by 3 in a 10 by 5 rectangle. With a side of 2 or
    // less there is no interior, and the frame alone covers everything.
    if (rect.width() > 2 && rect.height() > 2)
      d->patFill(rect.adjusted(1, 1, -1, -1), d->st.brush, 0xF0);
    QPoint a = rect.topLeft(), z = rect.bottomRight();
    const QPoint corners[] = {a, QPoint(z.x(), a.y()), z, QPoint(a.x(), z.y())};
    d->thinPolyline(corners, 4, true);
    return true;
  }
  // A wide pen is centred on the edge pixels and reaches inwards, so the whole rectangle is filled
  // first and the outline painted over it.
  d->patFill(rect, d->st.brush, 0xF0);
  QPoint a = rect.topLeft(), z = rect.bottomRight();
  const QPoint corners[] = {a, QPoint(z.x(), a.y()), z, QPoint(a.x(), z.y())};
  d->widePolyline(corners, 4, true);
  return true;
}

bool DeviceContext::Ellipse(int l, int t, int r, int b) {
  QRect rect = toQRect(l, t, r, b).translated(d->st.origin);
  int w = d->penWidth();
  if (rect.isEmpty() || d->clippedAway(rect.adjusted(-w, -w, w, w))) return true;
  // The curve runs through pixel centres: a rectangle starting at 0 and 10 wide gives a box from
  // 0.5 to 9.5.
  QRectF box(rect.left() + 0.5, rect.top() + 0.5, rect.width() - 1, rect.height() - 1);
  QPen pen = d->qpen();
  QBrush brush = d->qbrush(d->st.brush);
  QPointF org(d->st.brushOrg);
  // Without a fill the pixels depend on the size alone, which drawCachedFigure adds to the key, so
  // the kind is all that is passed. Filled ellipses and other pens go through paint.
  if (brush.style() == Qt::NoBrush && solidThinPen(*d)) {
    QPen white = pen;
    white.setColor(Qt::white);
    if (d->drawCachedFigure({1}, rect, pen.color().rgba(), [&](QPainter& p, QPoint o) {
          p.setPen(white);
          p.setBrush(Qt::NoBrush);
          p.drawEllipse(box.translated(o));
        }))
      return true;
  }
  d->paint(rect.adjusted(-w, -w, w, w), [&](QPainter& p, bool) {
    p.setPen(pen);
    p.setBrush(brush);
    p.setBrushOrigin(org);
    p.drawEllipse(box);
  });
  return true;
}

bool DeviceContext::Arc(int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  QRect rect = toQRect(l, t, r, b).translated(d->st.origin);
  const int w = d->penWidth();
  if (rect.isEmpty() || d->penNull() || d->clippedAway(rect.adjusted(-w, -w, w, w))) return true;
  QRectF box(rect.left() + 0.5, rect.top() + 0.5, rect.width() - 1, rect.height() - 1);
  QPointF c = box.center();
  // The two points need not lie on the curve; they serve as directions from the centre.
  QPointF s = QPointF(d->dev(xs, ys)) + QPointF(0.5, 0.5), e = QPointF(d->dev(xe, ye)) + QPointF(0.5, 0.5);
  // Angles counter-clockwise from the x axis, with y pointing up.
  double a0 = std::atan2(-(s.y() - c.y()), s.x() - c.x()) * 180.0 / M_PI;
  double a1 = std::atan2(-(e.y() - c.y()), e.x() - c.x()) * 180.0 / M_PI;
  // The arc runs counter-clockwise from start to end. A start at 90 and an end at 0 degrees give
  // -90, which becomes 270; equal directions give 360, the whole ellipse.
  double span = a1 - a0;
  while (span <= 0) span += 360.0;
  QPen pen = d->qpen();
  // Qt takes angles in sixteenths of a degree, so 90 degrees is 1440. As integers they also serve
  // in the cache key.
  const int start = int(std::lround(a0 * 16)), length = int(std::lround(span * 16));
  if (solidThinPen(*d)) {
    QPen white = pen;
    white.setColor(Qt::white);
    if (d->drawCachedFigure({2, start, length}, rect, pen.color().rgba(), [&](QPainter& p, QPoint o) {
          p.setPen(white);
          p.setBrush(Qt::NoBrush);
          p.drawArc(box.translated(o), start, length);
        }))
      return true;
  }
  d->paint(rect.adjusted(-w, -w, w, w), [&](QPainter& p, bool) {
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawArc(box, start, length);
  });
  return true;
}

// A null brush, like a hollow one, draws nothing and still counts as success.
bool DeviceContext::FillRect(const RECT& r, GdiObject* brush) {
  QRect rect = toQRect(r.left, r.top, r.right, r.bottom).translated(d->st.origin);
  if (rect.isEmpty()) return true;
  d->patFill(rect, brush, 0xF0);
  return true;
}

bool DeviceContext::FrameRect(const RECT& r, GdiObject* brush) {
  QRect rect = toQRect(r.left, r.top, r.right, r.bottom).translated(d->st.origin);
  if (rect.isEmpty()) return true;
  int x0 = rect.left(), y0 = rect.top(), w = rect.width(), h = rect.height();
  // Four strips that do not overlap: a 5 by 4 frame is two rows of 5 pixels and two sides of 2.
  // The tests below drop the strips that would coincide in a rectangle one or two pixels thick.
  d->patFill(QRect(x0, y0, w, 1), brush, 0xF0);
  if (h > 1) d->patFill(QRect(x0, y0 + h - 1, w, 1), brush, 0xF0);
  if (h > 2) {
    d->patFill(QRect(x0, y0 + 1, 1, h - 2), brush, 0xF0);
    if (w > 1) d->patFill(QRect(x0 + w - 1, y0 + 1, 1, h - 2), brush, 0xF0);
  }
  return true;
}

bool DeviceContext::PatBlt(int x, int y, int w, int h, DWORD rop) {
  uint8_t code = RopCode(rop);
  if (RopUsesSource(code)) return false;
  // Negative extents are allowed, since toQRect swaps the edges: x 10 with w -5 fills columns 5 to
  // 9.
  QRect rect = toQRect(x, y, x + w, y + h).translated(d->st.origin);
  if (rect.isEmpty()) return true;
  d->patFill(rect, d->st.brush, code);
  return true;
}

bool DeviceContext::DrawFocusRect(const RECT& r) {
  QRect rect = toQRect(r.left, r.top, r.right, r.bottom).translated(d->st.origin);
  if (rect.isEmpty()) return true;
  if (!d->pixels()) {
    if (d->painter) {
      QPen pen(Qt::black, 0, Qt::DotLine);
      d->paint(rect, [&](QPainter& p, bool) {
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // QPainter's drawRect with a thin pen reaches one pixel past the width and height, hence
        // the smaller rectangle.
        p.drawRect(rect.adjusted(0, 0, -1, -1));
      });
    }
    return true;
  }
  // Every other pixel of the frame inverted: drawing it twice restores the pixels.
  PixelImage px(*d->image);
  Clip c = d->clip();
  uint32_t mask = px.mask();
  auto flip = [&](int x, int y) {
    // The choice of pixels depends on device coordinates alone, so a second call with the same
    // rectangle and origin hits the same ones.
    if (((x + y) & 1) == 0 && c.contains(x, y)) px.set(x, y, px.get(x, y) ^ mask);
  };
  int l = rect.left(), t = rect.top(), rr = rect.right(), bb = rect.bottom();
  for (int x = l; x <= rr; ++x) flip(x, t);
  if (bb > t)
    for (int x = l; x <= rr; ++x) flip(x, bb);
  // The sides leave out the corner rows, and the tests skip a side that coincides with another. A
  // pixel flipped twice in one call would come back to its old value and leave a hole.
  for (int y = t + 1; y < bb; ++y) {
    flip(l, y);
    if (rr > l) flip(rr, y);
  }
  return true;
}

bool DeviceContext::DrawEdge(RECT* r, UINT edge, UINT flags) {
  if (!r) return false;
  TRect rect(*r);
  auto line = [&](int x0, int y0, int x1, int y1, int sys) {
    if (x1 <= x0 || y1 <= y0) return;
    d->fillSolid(QRect(x0, y0, x1 - x0, y1 - y0).translated(d->st.origin), GetSysColor(sys));
  };
  auto ring = [&](int lt, int rb) {
    if (rect.IsEmpty()) return;
    // The top and left strips stop one pixel short, leaving the top right and bottom left corners
    // to the strips in the rb colour.
    if (flags & BF_TOP) line(rect.left, rect.top, rect.right - 1, rect.top + 1, lt);
    if (flags & BF_LEFT) line(rect.left, rect.top, rect.left + 1, rect.bottom - 1, lt);
    if (flags & BF_BOTTOM) line(rect.left, rect.bottom - 1, rect.right, rect.bottom, rb);
    if (flags & BF_RIGHT) line(rect.right - 1, rect.top, rect.right, rect.bottom, rb);
    // Only the sides asked for move inwards, so a second ring lies directly inside the first, and
    // the middle fill reaches the border where no side was drawn.
    if (flags & BF_LEFT) ++rect.left;
    if (flags & BF_TOP) ++rect.top;
    if (flags & BF_RIGHT) --rect.right;
    if (flags & BF_BOTTOM) --rect.bottom;
  };
  UINT outer = edge & BDR_OUTER, inner = edge & BDR_INNER;
  if (flags & BF_MONO) {
    if (outer) ring(COLOR_WINDOWFRAME, COLOR_WINDOWFRAME);
    if (inner) ring(COLOR_WINDOW, COLOR_WINDOW);
  } else if (flags & BF_FLAT) {
    if (outer) ring(COLOR_BTNSHADOW, COLOR_BTNSHADOW);
    if (inner) ring(COLOR_BTNFACE, COLOR_BTNFACE);
  } else {
    // These are exact comparisons: a value with both the raised and the sunken bit draws no ring
    // and takes no space.
    if (outer == BDR_RAISEDOUTER) ring(COLOR_3DLIGHT, COLOR_3DDKSHADOW);
    else if (outer == BDR_SUNKENOUTER) ring(COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
    if (inner == BDR_RAISEDINNER) ring(COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW);
    else if (inner == BDR_SUNKENINNER) ring(COLOR_3DDKSHADOW, COLOR_3DLIGHT);
  }
  if ((flags & BF_MIDDLE) && !rect.IsEmpty())
    line(rect.left, rect.top, rect.right, rect.bottom, COLOR_BTNFACE);
  // The caller gets back what the rings left over: two rings on all sides turn 0 to 10 into 2 to
  // 8.
  if (flags & BF_ADJUST) *r = rect;
  return true;
}

COLORREF DeviceContext::GetPixel(int x, int y) const {
  if (!d->pixels()) return CLR_INVALID;
  QPoint p = d->dev(x, y);
  if (!d->clip().contains(p.x(), p.y())) return CLR_INVALID;
  PixelImage px(*d->image);
  return px.colorOf(px.get(p.x(), p.y()));
}

COLORREF DeviceContext::SetPixel(int x, int y, COLORREF c) {
  QPoint p = d->dev(x, y);
  COLORREF rgb = d->resolve(c);
  if (!d->pixels()) {
    if (!d->painter) return CLR_INVALID;
    d->fillSolid(QRect(p, QSize(1, 1)), rgb);
    return rgb;
  }
  if (!d->clip().contains(p.x(), p.y())) return CLR_INVALID;
  PixelImage px(*d->image);
  // The colour goes through the target's raw value and back, so the result is the one the image
  // really holds, which may differ from the one asked for.
  uint32_t raw = px.rawOf(rgb);
  px.set(p.x(), p.y(), raw);
  return px.colorOf(raw);
}

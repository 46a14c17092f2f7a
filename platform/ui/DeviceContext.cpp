#include "DeviceContext.h"

#include "FontResolver.h"
#include "GdiObject.h"
#include "RasterOps.h"

#include <QFontMetrics>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <mutex>
#include <unordered_map>

namespace {

// Device contexts by handle.
struct DcTable {
  std::mutex mutex;
  std::unordered_map<uintptr_t, DeviceContext*> contexts;
  uintptr_t next = 0x1004;  // ids 4 apart from the GDI object ids (multiples of 8)
};

DcTable& dcTable() {
  static DcTable* t = new DcTable;
  return *t;
}

void hold(GdiObject* o) {
  if (o) ++o->selections;
}
void drop(GdiObject* o) {
  if (o && o->selections > 0) --o->selections;
}

QRect toQRect(int l, int t, int r, int b) {
  if (r < l) std::swap(l, r);
  if (b < t) std::swap(t, b);
  return QRect(l, t, r - l, b - t);
}

QColor qcolor(COLORREF rgb) { return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb)); }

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

Source sourceOfImage(const QImage& img, COLORREF bk) {
  Source s;
  s.width = img.width();
  s.height = img.height();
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
    s.table.resize(size_t(1) << s.depth, 0);
    if (s.depth == 1) s.monoFromDc = true;
  }
  return s;
}

// Maps destination columns or rows onto source ones (nearest neighbour, centre sampling).
std::vector<int> sampleMap(int dstLen, int srcStart, int srcLen, bool mirror) {
  std::vector<int> map(static_cast<size_t>(dstLen));
  for (int i = 0; i < dstLen; ++i) {
    int j = mirror ? dstLen - 1 - i : i;
    map[size_t(i)] = srcStart + int((int64_t(2 * j + 1) * srcLen) / (2 * int64_t(dstLen)));
  }
  return map;
}

}  // namespace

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

struct DeviceContext::Impl {
  DeviceContext* self = nullptr;
  HDC handle = nullptr;
  Kind kind = Kind::Memory;
  QImage* image = nullptr;
  QPainter* painter = nullptr;
  int pw = 0, ph = 0, pdpi = 96;
  std::unique_ptr<PageGeometry> page;
  std::unique_ptr<Attachment> attachment;
  DcState st;
  std::vector<DcState> saved;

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

  Clip clip() const {
    Clip c;
    c.bounds = QRect(0, 0, width(), height());
    if (st.clipped) {
      c.region = st.clip & c.bounds;
      c.bounds = c.region.boundingRect();
      c.simple = c.region.rectCount() <= 1;
    } else {
      c.region = QRegion(c.bounds);
    }
    return c;
  }

  COLORREF resolve(COLORREF c) const {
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

  BrushSampler sampler(GdiObject* brush, PixelImage& px) const {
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

  QBrush qbrush(GdiObject* brush) const {
    if (!brush || brush->brushStyle == BS_NULL) return Qt::NoBrush;
    if (brush->brushStyle == BS_PATTERN && !brush->pattern.isNull()) {
      QImage tex = brush->pattern;
      if (tex.format() == QImage::Format_Mono) {
        tex.setColorTable({qcolor(resolve(st.text)).rgb(), qcolor(resolve(st.bk)).rgb()});
        tex = tex.convertToFormat(QImage::Format_RGB32);
      }
      return QBrush(tex);
    }
    return QBrush(qcolor(resolve(brush->color)));
  }

  int penWidth() const { return st.pen && st.pen->penWidth > 1 ? st.pen->penWidth : 1; }
  bool penNull() const { return !st.pen || st.pen->penStyleKind() == PS_NULL; }
  // Thin pens are drawn by our own line code: width 1, and a style it knows.
  bool thinPen() const {
    if (penNull() || penWidth() > 1) return false;
    int s = st.pen->penStyleKind();
    return s != PS_USERSTYLE;
  }

  QPen qpen() const {
    if (penNull()) return Qt::NoPen;
    QPen p(qcolor(resolve(st.pen->color)));
    int w = penWidth();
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
      qreal unit = w <= 1 ? 1.0 : qreal(w);
      for (int d : dash) pattern << d / unit;
      p.setDashPattern(pattern);
    }
    return p;
  }

  // The selected font resolved once per font object.
  const GdiObject::Resolved& fontInfo() const {
    static GdiObject fallback(GdiKind::Font);
    GdiObject* f = st.font ? st.font : &fallback;
    bool det = FontResolver::deterministic();
    if (!f->resolved || f->resolved->deterministic != det) {
      QFont font = FontResolver::font(f->font);
      QFont aliased = font;
      aliased.setStyleStrategy(QFont::NoAntialias);
      f->resolved = std::make_shared<GdiObject::Resolved>(
          GdiObject::Resolved{det, font, aliased, QFontMetrics(font)});
    }
    return *f->resolved;
  }
  QFont qfont(bool stencil) const { return stencil ? fontInfo().aliased : fontInfo().font; }
  const QFontMetrics& metrics() const { return fontInfo().metrics; }

  // Runs a QPainter drawing in device coordinates: straight onto 24 and 32-bit images
  // and painters, through a coverage layer onto 8 and 1-bit images.
  template <class Draw>
  void paint(QRect bounds, Draw draw) {
    Clip c = clip();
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

  // Fills device rectangles with a raster operation of pattern and destination.
  void patFill(const QRect& area, GdiObject* brush, uint8_t code) {
    if (painter) {
      painterPatFill(area, brush, code);
      return;
    }
    if (!pixels()) return;
    PixelImage px(*image);
    BrushSampler bs = sampler(brush, px);
    bool usesP = RopUsesPattern(code), usesD = RopUsesDest(code);
    if (usesP && bs.none) return;
    Clip c = clip();
    std::vector<uint32_t> pr, dr, out;
    uint32_t mask = px.mask();
    for (const QRect& r : c.region) {
      QRect part = r & area;
      if (part.isEmpty()) continue;
      int n = part.width();
      pr.resize(size_t(n)); dr.resize(size_t(n)); out.resize(size_t(n));
      for (int y = part.top(); y <= part.bottom(); ++y) {
        if (usesP) bs.row(y, part.left(), n, pr.data());
        if (usesD) px.readRow(y, part.left(), n, dr.data());
        for (int i = 0; i < n; ++i)
          out[size_t(i)] = Rop3(code, usesP ? pr[size_t(i)] : 0, 0, usesD ? dr[size_t(i)] : 0) & mask;
        px.writeRow(y, part.left(), n, out.data());
      }
    }
  }

  void painterPatFill(const QRect& area, GdiObject* brush, uint8_t code) {
    painter->save();
    if (st.clipped) painter->setClipRegion(clip().region, Qt::IntersectClip);
    switch (code) {
      case 0xF0: painter->fillRect(area, qbrush(brush)); break;
      case 0x00: painter->fillRect(area, Qt::black); break;
      case 0xFF: painter->fillRect(area, Qt::white); break;
      default:
        if (painter->paintEngine() &&
            painter->paintEngine()->hasFeature(QPaintEngine::RasterOpModes)) {
          if (code == 0x55) {
            painter->setCompositionMode(QPainter::RasterOp_NotDestination);
            painter->fillRect(area, Qt::white);
          } else if (code == 0x5A) {
            painter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            painter->fillRect(area, qbrush(brush));
          }
        }
        break;
    }
    painter->restore();
  }

  // A thin line (or outline) in device coordinates with the selected pen; the last
  // point is drawn only when asked (closed figures).
  void thinPolyline(const std::vector<QPoint>& pts, bool closed) {
    if (pts.size() < 2 || penNull()) return;
    if (!pixels()) {
      QPen pen = qpen();
      paint(QRect(), [&](QPainter& p, bool) {
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        if (closed)
          p.drawPolygon(QPolygon(QVector<QPoint>(pts.begin(), pts.end())));
        else
          p.drawPolyline(QPolygon(QVector<QPoint>(pts.begin(), pts.end())));
      });
      return;
    }
    PixelImage px(*image);
    Clip c = clip();
    uint32_t color = px.rawOf(resolve(st.pen->color));
    uint32_t gap = px.rawOf(resolve(st.bk));
    bool opaqueGaps = st.bkMode == OPAQUE;
    std::vector<int> dash = DashPattern(st.pen->penStyleKind(), st.pen->geometricPen(), 1);
    size_t seg = 0;
    int left = dash.empty() ? 0 : dash[0];
    auto plot = [&](int x, int y) {
      bool on = true;
      if (!dash.empty()) {
        on = (seg % 2) == 0;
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
    for (size_t i = 0; i + 1 < pts.size(); ++i)
      ThinLine(pts[i].x(), pts[i].y(), pts[i + 1].x(), pts[i + 1].y(), plot);
    if (closed) {
      ThinLine(pts.back().x(), pts.back().y(), pts.front().x(), pts.front().y(), plot);
    }
  }

  void widePolyline(const std::vector<QPoint>& pts, bool closed) {
    if (pts.size() < 2 || penNull()) return;
    QPen pen = qpen();
    QPainterPath path;
    path.moveTo(pts[0].x() + 0.5, pts[0].y() + 0.5);
    for (size_t i = 1; i < pts.size(); ++i) path.lineTo(pts[i].x() + 0.5, pts[i].y() + 0.5);
    if (closed) path.closeSubpath();
    QRect bounds = path.boundingRect().toAlignedRect().adjusted(-pen.width(), -pen.width(),
                                                                  pen.width(), pen.width());
    paint(bounds, [&](QPainter& p, bool) {
      p.setPen(pen);
      p.setBrush(Qt::NoBrush);
      p.drawPath(path);
    });
  }

  void outline(const std::vector<QPoint>& pts, bool closed) {
    if (thinPen())
      thinPolyline(pts, closed);
    else
      widePolyline(pts, closed);
  }

  // Device rectangle of a text run at (x, y) with the current alignment.
  struct TextRun {
    QFont font;
    int width = 0, ascent = 0, descent = 0;
    QPoint baseline;
    QRect box;
  };
  TextRun layoutText(int x, int y, const QString& text, bool stencil) {
    TextRun run;
    run.font = qfont(stencil);
    const QFontMetrics& m = metrics();
    run.width = m.horizontalAdvance(text);
    run.ascent = m.ascent();
    run.descent = m.descent();
    UINT h = st.align & (TA_CENTER), v = st.align & TA_BASELINE;
    int left = h == TA_RIGHT ? x - run.width : h == TA_CENTER ? x - run.width / 2 : x;
    int base = v == TA_BASELINE ? y : v == TA_BOTTOM ? y - run.descent : y + run.ascent;
    QPoint d = dev(left, base);
    run.baseline = d;
    run.box = QRect(d.x(), d.y() - run.ascent, run.width, run.ascent + run.descent);
    return run;
  }

  void drawRun(const TextRun& run, const QString& text, const QRect* clipTo) {
    QColor color = qcolor(resolve(st.text));
    QRect bounds = run.box.adjusted(-2, -2, 2, 2);
    if (clipTo) bounds &= *clipTo;
    paint(bounds, [&](QPainter& p, bool stencil) {
      if (clipTo) p.setClipRect(*clipTo, Qt::IntersectClip);
      QFont f = run.font;
      if (stencil) f.setStyleStrategy(QFont::NoAntialias);
      p.setFont(f);
      p.setPen(color);
      p.drawText(run.baseline, text);
    });
  }

  void fillSolid(const QRect& area, COLORREF color) {
    GdiObject b(GdiKind::Brush);
    b.color = color;
    patFill(area, &b, 0xF0);
  }
};

// ---------------------------------------------------------------------------------

DeviceContext::DeviceContext(Kind kind) : d(std::make_unique<Impl>()) {
  d->self = this;
  d->kind = kind;
  d->st.pen = GdiTable::stock(BLACK_PEN);
  d->st.brush = GdiTable::stock(WHITE_BRUSH);
  d->st.font = GdiTable::stock(SYSTEM_FONT);
  d->st.palette = GdiTable::stock(DEFAULT_PALETTE);
  if (kind == Kind::Memory) {
    d->st.bitmap = GdiTable::defaultBitmap();
    d->image = &d->st.bitmap->image;
  }
  d->st.holdAll();
  DcTable& t = dcTable();
  std::lock_guard<std::mutex> lock(t.mutex);
  uintptr_t id = (t.next += 8);
  d->handle = reinterpret_cast<HDC>(id);
  t.contexts.emplace(id, this);
}

DeviceContext::~DeviceContext() {
  d->painter = nullptr;
  d->attachment.reset();
  {
    DcTable& t = dcTable();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.contexts.erase(reinterpret_cast<uintptr_t>(d->handle));
  }
  d->st.dropAll();
  for (const DcState& s : d->saved) s.dropAll();
}

HDC DeviceContext::Handle() const { return d->handle; }

DeviceContext* DeviceContext::FromHandle(HDC dc) {
  if (!dc) return nullptr;
  DcTable& t = dcTable();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto it = t.contexts.find(reinterpret_cast<uintptr_t>(dc));
  return it == t.contexts.end() ? nullptr : it->second;
}

void DeviceContext::BindImage(QImage* image, Kind kind) {
  d->image = image;
  d->painter = nullptr;
  d->kind = kind;
}

void DeviceContext::BindPainter(QPainter* painter, int width, int height, int dpi, Kind kind) {
  d->image = nullptr;
  d->painter = painter;
  d->pw = width;
  d->ph = height;
  d->pdpi = dpi > 0 ? dpi : 96;
  d->kind = kind;
}

void DeviceContext::Unbind() {
  d->image = d->st.bitmap ? &d->st.bitmap->image : nullptr;
  d->painter = nullptr;
}

QImage* DeviceContext::Image() const { return d->image; }
QPainter* DeviceContext::Painter() const { return d->painter; }
DeviceContext::Kind DeviceContext::DeviceKind() const { return d->kind; }
int DeviceContext::Width() const { return d->width(); }
int DeviceContext::Height() const { return d->height(); }
int DeviceContext::Dpi() const {
  if (d->painter) return d->pdpi;
  if (d->page) return d->page->dpiX;
  return 96;
}
int DeviceContext::DpiY() const { return d->page ? d->page->dpiY : Dpi(); }

void DeviceContext::SetPage(const PageGeometry& page) { d->page = std::make_unique<PageGeometry>(page); }
const DeviceContext::PageGeometry* DeviceContext::Page() const { return d->page.get(); }
void DeviceContext::Attach(std::unique_ptr<Attachment> attachment) { d->attachment = std::move(attachment); }
DeviceContext::Attachment* DeviceContext::Attached() const { return d->attachment.get(); }

HGDIOBJ DeviceContext::Select(HGDIOBJ object) {
  GdiObject* o = GdiTable::find(object);
  if (!o) return nullptr;
  GdiObject** slot = nullptr;
  switch (o->kind) {
    case GdiKind::Pen: slot = &d->st.pen; break;
    case GdiKind::Brush: slot = &d->st.brush; break;
    case GdiKind::Font: slot = &d->st.font; break;
    case GdiKind::Palette: return SelectPalette(static_cast<HPALETTE>(object));
    case GdiKind::Bitmap:
      if (d->kind != Kind::Memory) return nullptr;
      slot = &d->st.bitmap;
      break;
    case GdiKind::Region: {
      QRegion r = o->region;
      return reinterpret_cast<HGDIOBJ>(intptr_t(SelectClip(&r)));
    }
  }
  GdiObject* old = *slot;
  hold(o);
  *slot = o;
  drop(old);
  if (o->kind == GdiKind::Bitmap) {
    d->image = &o->image;
    d->painter = nullptr;
  }
  return old ? old->handle : nullptr;
}

HGDIOBJ DeviceContext::Current(UINT objectType) const {
  GdiObject* o = nullptr;
  switch (objectType) {
    case OBJ_PEN: o = d->st.pen; break;
    case OBJ_BRUSH: o = d->st.brush; break;
    case OBJ_FONT: o = d->st.font; break;
    case OBJ_PAL: o = d->st.palette; break;
    case OBJ_BITMAP: o = d->st.bitmap; break;
    default: break;
  }
  return o ? o->handle : nullptr;
}

HPALETTE DeviceContext::SelectPalette(HPALETTE palette) {
  GdiObject* o = GdiTable::find(palette, GdiKind::Palette);
  if (!o) return nullptr;
  GdiObject* old = d->st.palette;
  hold(o);
  d->st.palette = o;
  drop(old);
  return old ? static_cast<HPALETTE>(old->handle) : nullptr;
}

GdiObject* DeviceContext::SelectedBrush() const { return d->st.brush; }
GdiObject* DeviceContext::SelectedPalette() const { return d->st.palette; }

int DeviceContext::Save() {
  d->saved.push_back(d->st);
  d->st.holdAll();
  return int(d->saved.size());
}

bool DeviceContext::Restore(int saved) {
  int n = int(d->saved.size());
  if (saved < 0) saved = n + 1 + saved;
  if (saved < 1 || saved > n) return false;
  DcState restored = d->saved[size_t(saved - 1)];
  restored.holdAll();
  for (int i = saved - 1; i < n; ++i) d->saved[size_t(i)].dropAll();
  d->saved.resize(size_t(saved - 1));
  d->st.dropAll();
  d->st = restored;
  if (d->kind == Kind::Memory && d->st.bitmap && !d->painter) d->image = &d->st.bitmap->image;
  return true;
}

COLORREF DeviceContext::SetTextColor(COLORREF c) { std::swap(c, d->st.text); return c; }
COLORREF DeviceContext::TextColor() const { return d->st.text; }
COLORREF DeviceContext::SetBkColor(COLORREF c) { std::swap(c, d->st.bk); return c; }
COLORREF DeviceContext::BkColor() const { return d->st.bk; }
int DeviceContext::SetBkMode(int mode) {
  if (mode != TRANSPARENT && mode != OPAQUE) return 0;
  std::swap(mode, d->st.bkMode);
  return mode;
}
int DeviceContext::BkMode() const { return d->st.bkMode; }
UINT DeviceContext::SetTextAlign(UINT align) { std::swap(align, d->st.align); return align; }
UINT DeviceContext::TextAlign() const { return d->st.align; }

POINT DeviceContext::SetOrigin(POINT origin) {
  POINT old{d->st.origin.x(), d->st.origin.y()};
  d->st.origin = QPoint(origin.x, origin.y);
  return old;
}
POINT DeviceContext::Origin() const { return POINT{d->st.origin.x(), d->st.origin.y()}; }
POINT DeviceContext::SetBrushOrigin(POINT origin) {
  POINT old{d->st.brushOrg.x(), d->st.brushOrg.y()};
  d->st.brushOrg = QPoint(origin.x, origin.y);
  return old;
}
int DeviceContext::SetStretchMode(int mode) {
  if (mode < BLACKONWHITE || mode > HALFTONE) return 0;
  std::swap(mode, d->st.stretchMode);
  return mode;
}
POINT DeviceContext::MoveTo(int x, int y) {
  POINT old{d->st.pos.x(), d->st.pos.y()};
  d->st.pos = QPoint(x, y);
  return old;
}
POINT DeviceContext::Position() const { return POINT{d->st.pos.x(), d->st.pos.y()}; }

namespace {
int regionKind(const QRegion& r) {
  return r.isEmpty() ? NULLREGION : r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}
}  // namespace

int DeviceContext::IntersectClip(const RECT& r) {
  QRect dr = toQRect(r.left, r.top, r.right, r.bottom).translated(d->st.origin);
  QRegion base = d->st.clipped ? d->st.clip : QRegion(0, 0, d->width(), d->height());
  d->st.clip = base & QRegion(dr);
  d->st.clipped = true;
  return regionKind(d->st.clip);
}

int DeviceContext::ExcludeClip(const RECT& r) {
  QRect dr = toQRect(r.left, r.top, r.right, r.bottom).translated(d->st.origin);
  QRegion base = d->st.clipped ? d->st.clip : QRegion(0, 0, d->width(), d->height());
  d->st.clip = base.subtracted(QRegion(dr));
  d->st.clipped = true;
  return regionKind(d->st.clip);
}

int DeviceContext::SelectClip(const QRegion* deviceRegion) {
  if (!deviceRegion) {
    d->st.clipped = false;
    d->st.clip = QRegion();
    return SIMPLEREGION;
  }
  d->st.clip = *deviceRegion;
  d->st.clipped = true;
  return regionKind(d->st.clip);
}

int DeviceContext::ClipBox(RECT* r) const {
  Clip c = d->clip();
  QRect b = c.region.boundingRect().translated(-d->st.origin);
  if (r) *r = RECT{b.left(), b.top(), b.left() + b.width(), b.top() + b.height()};
  return regionKind(c.region);
}

COLORREF DeviceContext::Resolve(COLORREF c) const { return d->resolve(c); }

// --- lines and figures --------------------------------------------------------------

bool DeviceContext::LineTo(int x, int y) {
  std::vector<QPoint> pts{d->dev(d->st.pos.x(), d->st.pos.y()), d->dev(x, y)};
  d->outline(pts, false);
  d->st.pos = QPoint(x, y);
  return true;
}

bool DeviceContext::Polyline(const POINT* points, int count) {
  if (!points || count < 2) return false;
  std::vector<QPoint> pts;
  for (int i = 0; i < count; ++i) pts.push_back(d->dev(points[i].x, points[i].y));
  d->outline(pts, false);
  return true;
}

bool DeviceContext::Polygon(const POINT* points, int count) {
  if (!points || count < 2) return false;
  std::vector<QPoint> pts;
  for (int i = 0; i < count; ++i) pts.push_back(d->dev(points[i].x, points[i].y));
  QBrush brush = d->qbrush(d->st.brush);
  if (brush.style() != Qt::NoBrush) {
    QPolygonF poly;
    for (const QPoint& p : pts) poly << QPointF(p);
    QPointF org(d->st.brushOrg);
    d->paint(poly.boundingRect().toAlignedRect(), [&](QPainter& p, bool) {
      p.setPen(Qt::NoPen);
      p.setBrush(brush);
      p.setBrushOrigin(org);
      p.drawPolygon(poly, Qt::OddEvenFill);
    });
  }
  d->outline(pts, true);
  return true;
}

bool DeviceContext::Rectangle(int l, int t, int r, int b) {
  QRect rect = toQRect(l, t, r, b).translated(d->st.origin);
  if (rect.isEmpty()) return true;
  bool nullPen = d->penNull();
  if (nullPen) {
    // Without a pen the filled area is one pixel smaller on the right and bottom.
    d->patFill(rect.adjusted(0, 0, -1, -1), d->st.brush, 0xF0);
    return true;
  }
  if (d->thinPen()) {
    if (rect.width() > 2 && rect.height() > 2)
      d->patFill(rect.adjusted(1, 1, -1, -1), d->st.brush, 0xF0);
    QPoint a = rect.topLeft(), z = rect.bottomRight();
    d->thinPolyline({a, QPoint(z.x(), a.y()), z, QPoint(a.x(), z.y())}, true);
    return true;
  }
  d->patFill(rect, d->st.brush, 0xF0);
  QPoint a = rect.topLeft(), z = rect.bottomRight();
  d->widePolyline({a, QPoint(z.x(), a.y()), z, QPoint(a.x(), z.y())}, true);
  return true;
}

bool DeviceContext::Ellipse(int l, int t, int r, int b) {
  QRect rect = toQRect(l, t, r, b).translated(d->st.origin);
  if (rect.isEmpty()) return true;
  QRectF box(rect.left() + 0.5, rect.top() + 0.5, rect.width() - 1, rect.height() - 1);
  QPen pen = d->qpen();
  QBrush brush = d->qbrush(d->st.brush);
  QPointF org(d->st.brushOrg);
  int w = d->penWidth();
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
  if (rect.isEmpty() || d->penNull()) return true;
  QRectF box(rect.left() + 0.5, rect.top() + 0.5, rect.width() - 1, rect.height() - 1);
  QPointF c = box.center();
  QPointF s = QPointF(d->dev(xs, ys)) + QPointF(0.5, 0.5), e = QPointF(d->dev(xe, ye)) + QPointF(0.5, 0.5);
  // Angles counter-clockwise from the x axis, with y pointing up.
  double a0 = std::atan2(-(s.y() - c.y()), s.x() - c.x()) * 180.0 / M_PI;
  double a1 = std::atan2(-(e.y() - c.y()), e.x() - c.x()) * 180.0 / M_PI;
  double span = a1 - a0;
  while (span <= 0) span += 360.0;
  QPen pen = d->qpen();
  int w = d->penWidth();
  d->paint(rect.adjusted(-w, -w, w, w), [&](QPainter& p, bool) {
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawArc(box, int(std::lround(a0 * 16)), int(std::lround(span * 16)));
  });
  return true;
}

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
    if (((x + y) & 1) == 0 && c.contains(x, y)) px.set(x, y, px.get(x, y) ^ mask);
  };
  int l = rect.left(), t = rect.top(), rr = rect.right(), bb = rect.bottom();
  for (int x = l; x <= rr; ++x) flip(x, t);
  if (bb > t)
    for (int x = l; x <= rr; ++x) flip(x, bb);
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
    if (flags & BF_TOP) line(rect.left, rect.top, rect.right - 1, rect.top + 1, lt);
    if (flags & BF_LEFT) line(rect.left, rect.top, rect.left + 1, rect.bottom - 1, lt);
    if (flags & BF_BOTTOM) line(rect.left, rect.bottom - 1, rect.right, rect.bottom, rb);
    if (flags & BF_RIGHT) line(rect.right - 1, rect.top, rect.right, rect.bottom, rb);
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
    if (outer == BDR_RAISEDOUTER) ring(COLOR_3DLIGHT, COLOR_3DDKSHADOW);
    else if (outer == BDR_SUNKENOUTER) ring(COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
    if (inner == BDR_RAISEDINNER) ring(COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW);
    else if (inner == BDR_SUNKENINNER) ring(COLOR_3DDKSHADOW, COLOR_3DLIGHT);
  }
  if ((flags & BF_MIDDLE) && !rect.IsEmpty())
    line(rect.left, rect.top, rect.right, rect.bottom, COLOR_BTNFACE);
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
  uint32_t raw = px.rawOf(rgb);
  px.set(p.x(), p.y(), raw);
  return px.colorOf(raw);
}

// --- text ---------------------------------------------------------------------------

bool DeviceContext::TextOut(int x, int y, const std::string& text) {
  return ExtTextOut(x, y, 0, nullptr, text);
}

bool DeviceContext::ExtTextOut(int x, int y, UINT options, const RECT* rect,
                               const std::string& text) {
  bool update = (d->st.align & TA_UPDATECP) != 0;
  if (update) {
    x = d->st.pos.x();
    y = d->st.pos.y();
  }
  QString s = QString::fromUtf8(text.data(), int(text.size()));
  Impl::TextRun run = d->layoutText(x, y, s, !d->direct());
  QRect clipRect;
  bool clipped = false;
  if (rect) {
    clipRect = toQRect(rect->left, rect->top, rect->right, rect->bottom).translated(d->st.origin);
    if (options & ETO_OPAQUE) d->fillSolid(clipRect, d->resolve(d->st.bk));
    clipped = (options & ETO_CLIPPED) != 0;
  }
  if (d->st.bkMode == OPAQUE) {
    QRect box = clipped ? run.box & clipRect : run.box;
    d->fillSolid(box, d->resolve(d->st.bk));
  }
  if (!s.isEmpty()) d->drawRun(run, s, clipped ? &clipRect : nullptr);
  if (update) {
    UINT h = d->st.align & TA_CENTER;
    if (h == TA_RIGHT) d->st.pos.rx() -= run.width;
    else if (h != TA_CENTER) d->st.pos.rx() += run.width;
  }
  return true;
}

SIZE DeviceContext::TextExtent(const std::string& text) const {
  QString s = QString::fromUtf8(text.data(), int(text.size()));
  const QFontMetrics& m = d->metrics();
  return SIZE{m.horizontalAdvance(s), m.ascent() + m.descent()};
}

TEXTMETRIC DeviceContext::TextMetrics() const {
  QFont f = d->qfont(false);
  const QFontMetrics& m = d->metrics();
  TEXTMETRIC tm{};
  tm.tmAscent = m.ascent();
  tm.tmDescent = m.descent();
  tm.tmHeight = tm.tmAscent + tm.tmDescent;
  tm.tmInternalLeading = std::max(0, tm.tmHeight - f.pixelSize());
  tm.tmExternalLeading = std::max(0, m.leading());
  tm.tmAveCharWidth = m.horizontalAdvance(QLatin1Char('x'));
  tm.tmMaxCharWidth = m.maxWidth();
  LOGFONT lf{};
  if (d->st.font) lf = d->st.font->font;
  tm.tmWeight = lf.lfWeight ? lf.lfWeight : FW_NORMAL;
  tm.tmItalic = lf.lfItalic;
  tm.tmUnderlined = lf.lfUnderline;
  tm.tmStruckOut = lf.lfStrikeOut;
  tm.tmFirstChar = 32;
  tm.tmLastChar = 255;
  tm.tmDefaultChar = '?';
  tm.tmBreakChar = ' ';
  tm.tmDigitizedAspectX = tm.tmDigitizedAspectY = Dpi();
  tm.tmPitchAndFamily = QFontInfo(f).fixedPitch() ? 0 : 1;  // GDI's bit: set = variable pitch
  tm.tmCharSet = lf.lfCharSet;
  return tm;
}

namespace {

struct TextLine {
  QString text;
  int width = 0;
  int prefix = -1;  // index of the underlined accelerator character, or -1
};

// Removes accelerator marks: "&&" stands for "&", "&x" underlines x.
QString stripPrefix(const QString& s, int* underline) {
  QString out;
  *underline = -1;
  for (int i = 0; i < s.size(); ++i) {
    if (s[i] == QLatin1Char('&') && i + 1 < s.size()) {
      ++i;
      if (s[i] != QLatin1Char('&') && *underline < 0) *underline = out.size();
    } else if (s[i] == QLatin1Char('&')) {
      continue;
    }
    out += s[i];
  }
  return out;
}

}  // namespace

int DeviceContext::DrawText(const std::string& text, RECT* rect, UINT format) {
  if (!rect) return 0;
  QString s = QString::fromUtf8(text.data(), int(text.size()));
  int underline = -1;
  if (!(format & DT_NOPREFIX)) s = stripPrefix(s, &underline);
  bool stencil = !d->direct();
  const QFontMetrics& m = d->metrics();
  int tabWidth = 8 * m.horizontalAdvance(QLatin1Char('x'));
  bool tabs = (format & DT_EXPANDTABS) != 0;
  auto width = [&](const QString& t) {
    if (!tabs || !t.contains(QLatin1Char('\t'))) return m.horizontalAdvance(t);
    int x = 0;
    const QStringList parts = t.split(QLatin1Char('\t'));
    for (int i = 0; i < parts.size(); ++i) {
      x += m.horizontalAdvance(parts[i]);
      if (i + 1 < parts.size() && tabWidth > 0) x = (x / tabWidth + 1) * tabWidth;
    }
    return x;
  };
  int rectWidth = rect->right - rect->left;
  std::vector<TextLine> lines;
  int consumed = 0;  // characters of s before the current paragraph
  auto addLine = [&](const QString& t, int start) {
    TextLine l;
    l.text = t;
    l.width = width(t);
    if (underline >= start && underline < start + t.size()) l.prefix = underline - start;
    lines.push_back(l);
  };
  if (format & DT_SINGLELINE) {
    QString one = s;
    one.remove(QLatin1Char('\r'));
    one.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if ((format & DT_END_ELLIPSIS) && width(one) > rectWidth)
      one = m.elidedText(one, Qt::ElideRight, rectWidth);
    addLine(one, 0);
  } else {
    QString norm = s;
    norm.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    norm.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList paragraphs = norm.split(QLatin1Char('\n'));
    for (const QString& para : paragraphs) {
      if (!(format & DT_WORDBREAK) || width(para) <= rectWidth) {
        addLine(para, consumed);
      } else {
        int start = 0;
        while (start < para.size()) {
          // As many words as fit; a word wider than the rectangle stands alone.
          int end = -1, from = start;
          while (true) {
            int space = para.indexOf(QLatin1Char(' '), from);
            int candidate = space < 0 ? int(para.size()) : space;
            if (end >= 0 && width(para.mid(start, candidate - start)) > rectWidth) break;
            end = candidate;
            if (space < 0) break;
            from = space + 1;
          }
          QString piece = para.mid(start, end - start);
          while (piece.endsWith(QLatin1Char(' '))) piece.chop(1);
          addLine(piece, consumed + start);
          start = end;
          while (start < para.size() && para[start] == QLatin1Char(' ')) ++start;
        }
      }
      consumed += para.size() + 1;
    }
  }
  int lineHeight = m.ascent() + m.descent();
  if (format & DT_EXTERNALLEADING) lineHeight += std::max(0, m.leading());
  int total = lineHeight * int(lines.size());
  int maxWidth = 0;
  for (const TextLine& l : lines) maxWidth = std::max(maxWidth, l.width);
  if (format & DT_CALCRECT) {
    rect->right = rect->left + maxWidth;
    rect->bottom = rect->top + total;
    return total;
  }
  int y = rect->top;
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER)
      y = rect->top + (rect->bottom - rect->top - total) / 2;
    else if (format & DT_BOTTOM)
      y = rect->bottom - total;
  }
  QRect clipRect =
      toQRect(rect->left, rect->top, rect->right, rect->bottom).translated(d->st.origin);
  bool clip = !(format & DT_NOCLIP);
  UINT savedAlign = d->st.align;
  d->st.align = TA_LEFT | TA_TOP;
  for (const TextLine& l : lines) {
    int x = rect->left;
    if (format & DT_CENTER)
      x = rect->left + (rectWidth - l.width) / 2;
    else if (format & DT_RIGHT)
      x = rect->right - l.width;
    if (d->st.bkMode == OPAQUE) {
      QRect box = QRect(d->dev(x, y), QSize(l.width, lineHeight));
      d->fillSolid(clip ? box & clipRect : box, d->resolve(d->st.bk));
    }
    QString drawn = l.text;
    if (tabs && drawn.contains(QLatin1Char('\t'))) {
      const QStringList parts = drawn.split(QLatin1Char('\t'));
      int cx = 0;
      for (int i = 0; i < parts.size(); ++i) {
        Impl::TextRun run = d->layoutText(x + cx, y, parts[i], stencil);
        d->drawRun(run, parts[i], clip ? &clipRect : nullptr);
        cx += m.horizontalAdvance(parts[i]);
        if (i + 1 < parts.size() && tabWidth > 0) cx = (cx / tabWidth + 1) * tabWidth;
      }
    } else if (!drawn.isEmpty()) {
      Impl::TextRun run = d->layoutText(x, y, drawn, stencil);
      d->drawRun(run, drawn, clip ? &clipRect : nullptr);
    }
    if (l.prefix >= 0 && !(format & DT_HIDEPREFIX) && l.prefix < l.text.size()) {
      int ux = x + width(l.text.left(l.prefix));
      int uw = m.horizontalAdvance(l.text.mid(l.prefix, 1));
      int uy = y + m.ascent() + std::max(1, m.underlinePos());
      QRect bar = QRect(d->dev(ux, uy), QSize(uw, std::max(1, m.lineWidth())));
      d->fillSolid(clip ? bar & clipRect : bar, d->resolve(d->st.text));
    }
    y += lineHeight;
  }
  d->st.align = savedAlign;
  int top = rect->top;
  return (format & DT_SINGLELINE) && (format & (DT_VCENTER | DT_BOTTOM)) ? y - top : total;
}

// --- blits --------------------------------------------------------------------------

namespace {

struct BlitGeometry {
  QRect dst;            // device rectangle on the target
  QRect src;            // source rectangle
  bool mirrorX = false, mirrorY = false;
  std::vector<int> xs;  // source column per destination column
  std::vector<int> ys;  // source row per destination row
};

bool blitGeometry(int x, int y, int w, int h, int xs, int ys, int ws, int hs, QPoint origin,
                  BlitGeometry& g) {
  if (w == 0 || h == 0 || ws == 0 || hs == 0) return false;
  bool mirrorX = (w < 0) != (ws < 0), mirrorY = (h < 0) != (hs < 0);
  // A negative extent runs back from the given point, which it includes.
  if (w < 0) { x += w + 1; w = -w; }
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

}  // namespace

// The one blit engine: copies, stretches, raster operations, colour keys and alpha.
struct BlitJob {
  enum Mode { Rop, Key, Alpha } mode = Rop;
  uint8_t code = 0xCC;
  COLORREF key = 0;
  BLENDFUNCTION blend{};
};

namespace {

// Converts source pixels into the raw values of a target.
class SourceConverter {
public:
  SourceConverter(const Source& s, PixelImage& dst, COLORREF text, COLORREF bk)
      : m_s(s), m_dst(dst) {
    if (s.indexed()) {
      size_t n = s.table.size();
      m_lut.resize(n);
      for (size_t i = 0; i < n; ++i) {
        if (dst.depth() == 1 && s.depth == 1)
          m_lut[i] = uint32_t(i);
        else if (s.monoFromDc && dst.depth() > 1)
          m_lut[i] = dst.rawOf(i ? bk : text);
        else
          m_lut[i] = raw(s.table[i]);
      }
    }
  }
  uint32_t raw(COLORREF rgb) {
    if (m_dst.depth() == 1) return (rgb & 0xFFFFFF) == (m_s.bk & 0xFFFFFF) ? 1u : 0u;
    return m_dst.rawOf(rgb);
  }
  // Destination raw values for source row sy at the mapped columns.
  void row(int sy, const int* cols, int n, uint32_t* out) {
    const uchar* r = m_s.row(sy);
    if (m_s.indexed()) {
      for (int i = 0; i < n; ++i) out[i] = m_lut[m_s.indexAt(r, cols[i])];
    } else if (m_dst.depth() >= 24) {
      for (int i = 0; i < n; ++i) out[i] = m_s.argbAt(r, cols[i]) & 0xFFFFFF;
    } else {
      for (int i = 0; i < n; ++i) out[i] = raw(SwapRB(m_s.argbAt(r, cols[i]) & 0xFFFFFF));
    }
  }
  // Source colours (COLORREF) and alpha for keys and blending.
  COLORREF color(const uchar* r, int x, uint32_t* alpha) const {
    if (m_s.indexed()) {
      *alpha = 0;
      return m_s.table[m_s.indexAt(r, x)];
    }
    uint32_t v = m_s.argbAt(r, x);
    *alpha = m_s.alpha ? v >> 24 : 0;
    return SwapRB(v & 0xFFFFFF);
  }

private:
  const Source& m_s;
  PixelImage& m_dst;
  std::vector<uint32_t> m_lut;
};

inline uint32_t mul255(uint32_t v, uint32_t a) { return (v * a + 127) / 255; }

}  // namespace

namespace {

bool runBlit(DeviceContext::Impl& d, const BlitGeometry& g, const Source& src, const BlitJob& job) {
  if (!d.pixels()) return false;
  PixelImage px(*d.image);
  Clip c = d.clip();
  // Destination columns and rows whose source pixel exists.
  int c0 = 0, c1 = int(g.xs.size());
  while (c0 < c1 && (g.xs[size_t(c0)] < 0 || g.xs[size_t(c0)] >= src.width)) ++c0;
  while (c1 > c0 && (g.xs[size_t(c1 - 1)] < 0 || g.xs[size_t(c1 - 1)] >= src.width)) --c1;
  QRect valid(g.dst.left() + c0, g.dst.top(), c1 - c0, g.dst.height());
  SourceConverter conv(src, px, d.resolve(d.st.text), d.resolve(d.st.bk));
  uint8_t code = job.code;
  bool usesP = job.mode == BlitJob::Rop && RopUsesPattern(code);
  bool usesD = job.mode != BlitJob::Rop || RopUsesDest(code);
  bool usesS = job.mode != BlitJob::Rop || RopUsesSource(code);
  BrushSampler bs = d.sampler(d.st.brush, px);
  if (usesP && bs.none) return true;
  uint32_t mask = px.mask();
  std::vector<uint32_t> sr, pr, dr, out;
  COLORREF key = job.key & 0xFFFFFF;
  uint32_t sca = job.blend.SourceConstantAlpha;
  bool perPixel = (job.blend.AlphaFormat & AC_SRC_ALPHA) != 0;
  for (const QRect& r : c.region) {
    QRect part = r & valid;
    if (part.isEmpty()) continue;
    int n = part.width();
    int off = part.left() - g.dst.left();
    const int* cols = g.xs.data() + off;
    sr.resize(size_t(n)); pr.resize(size_t(n)); dr.resize(size_t(n)); out.resize(size_t(n));
    int lastSy = -1;
    bool reuse = job.mode == BlitJob::Rop && !usesP && !usesD;
    for (int y = part.top(); y <= part.bottom(); ++y) {
      int sy = g.ys[size_t(y - g.dst.top())];
      if (sy < 0 || sy >= src.height) continue;
      if (reuse && sy == lastSy) {
        px.writeRow(y, part.left(), n, out.data());
        continue;
      }
      lastSy = sy;
      if (job.mode == BlitJob::Rop) {
        if (usesS) conv.row(sy, cols, n, sr.data());
        if (usesP) bs.row(y, part.left(), n, pr.data());
        if (usesD) px.readRow(y, part.left(), n, dr.data());
        if (code == 0xCC) {
          std::copy(sr.begin(), sr.end(), out.begin());
        } else {
          for (size_t i = 0; i < size_t(n); ++i)
            out[i] = Rop3(code, pr[i], sr[i], dr[i]) & mask;
        }
        px.writeRow(y, part.left(), n, out.data());
        continue;
      }
      const uchar* srow = src.row(sy);
      px.readRow(y, part.left(), n, dr.data());
      bool dstAlpha = px.hasAlpha();
      uint32_t* argb = dstAlpha ? px.argbRow(y) + part.left() : nullptr;
      for (int i = 0; i < n; ++i) {
        uint32_t alpha = 0;
        COLORREF s = conv.color(srow, cols[i], &alpha);
        if (job.mode == BlitJob::Key) {
          if ((s & 0xFFFFFF) == key) { out[size_t(i)] = dr[size_t(i)]; continue; }
          out[size_t(i)] = conv.raw(s);
          continue;
        }
        // Premultiplied source over the destination; without per-pixel alpha the
        // constant alpha weighs both.
        COLORREF dc = px.colorOf(dr[size_t(i)]);
        uint32_t keep = perPixel ? 255 - mul255(alpha, sca) : 255 - sca;
        uint32_t rr = std::min(255u, mul255(GetRValue(s), sca) + mul255(GetRValue(dc), keep));
        uint32_t gg = std::min(255u, mul255(GetGValue(s), sca) + mul255(GetGValue(dc), keep));
        uint32_t bb = std::min(255u, mul255(GetBValue(s), sca) + mul255(GetBValue(dc), keep));
        out[size_t(i)] = px.rawOf(RGB(BYTE(rr), BYTE(gg), BYTE(bb)));
        if (argb) {
          uint32_t a = perPixel ? mul255(alpha, sca) : sca;
          uint32_t da = argb[i] >> 24;
          argb[i] = (std::min(255u, a + mul255(da, 255 - a)) << 24) | (argb[i] & 0xFFFFFF);
        }
      }
      if (dstAlpha) {
        // Keep the blended alpha bytes: write colours only.
        for (int i = 0; i < n; ++i)
          argb[i] = (argb[i] & 0xFF000000u) | (out[size_t(i)] & 0xFFFFFF);
      } else {
        px.writeRow(y, part.left(), n, out.data());
      }
    }
  }
  return true;
}

// Blits onto a painter (printer, PDF): the source rectangle as an image at its own
// resolution, which the painter stretches.
bool painterBlit(DeviceContext::Impl& d, const BlitGeometry& g, const Source& src,
                 const BlitJob& job) {
  QRect sr = g.src & QRect(0, 0, src.width, src.height);
  if (sr.isEmpty()) return true;
  QImage img(sr.size(), job.mode == BlitJob::Rop ? QImage::Format_RGB32
                                                 : QImage::Format_ARGB32_Premultiplied);
  QImage dummy(1, 1, QImage::Format_RGB32);
  PixelImage rgb(dummy);
  SourceConverter conv(src, rgb, d.resolve(d.st.text), d.resolve(d.st.bk));
  COLORREF text = d.resolve(d.st.text), bk = d.resolve(d.st.bk);
  for (int y = 0; y < sr.height(); ++y) {
    const uchar* srow = src.row(sr.top() + y);
    uint32_t* line = reinterpret_cast<uint32_t*>(img.scanLine(y));
    for (int x = 0; x < sr.width(); ++x) {
      int sx = sr.left() + x;
      uint32_t alpha = 0;
      COLORREF c = src.monoFromDc && src.indexed() ? (src.indexAt(srow, sx) ? bk : text)
                                                   : conv.color(srow, sx, &alpha);
      uint32_t v = 0xFF000000u | SwapRB(c & 0xFFFFFF);
      if (job.mode == BlitJob::Key && (c & 0xFFFFFF) == (job.key & 0xFFFFFF)) v = 0;
      line[x] = v;
    }
  }
  if (g.mirrorX || g.mirrorY) img = img.mirrored(g.mirrorX, g.mirrorY);
  // The part of the destination that the source rectangle within the source covers.
  double fx0 = double(sr.left() - g.src.left()) / g.src.width();
  double fx1 = double(sr.left() + sr.width() - g.src.left()) / g.src.width();
  double fy0 = double(sr.top() - g.src.top()) / g.src.height();
  double fy1 = double(sr.top() + sr.height() - g.src.top()) / g.src.height();
  if (g.mirrorX) { double t = fx0; fx0 = 1 - fx1; fx1 = 1 - t; }
  if (g.mirrorY) { double t = fy0; fy0 = 1 - fy1; fy1 = 1 - t; }
  QRectF target(g.dst.left() + fx0 * g.dst.width(), g.dst.top() + fy0 * g.dst.height(),
                (fx1 - fx0) * g.dst.width(), (fy1 - fy0) * g.dst.height());
  QPainter* p = d.painter;
  p->save();
  if (d.st.clipped) p->setClipRegion(d.clip().region, Qt::IntersectClip);
  if (job.mode == BlitJob::Alpha) p->setOpacity(job.blend.SourceConstantAlpha / 255.0);
  if (job.mode == BlitJob::Rop && job.code != 0xCC && p->paintEngine() &&
      p->paintEngine()->hasFeature(QPaintEngine::RasterOpModes)) {
    switch (job.code) {
      case 0x88: p->setCompositionMode(QPainter::RasterOp_SourceAndDestination); break;
      case 0xEE: p->setCompositionMode(QPainter::RasterOp_SourceOrDestination); break;
      case 0x66: p->setCompositionMode(QPainter::RasterOp_SourceXorDestination); break;
      case 0x33: p->setCompositionMode(QPainter::RasterOp_NotSource); break;
      default: break;
    }
  }
  p->drawImage(target, img);
  p->restore();
  return true;
}

// Blits a rectangle of src into d (a copy of the source first when both are one
// image). Colour keys and alpha take a monochrome source as plain pixels.
bool blitFrom(DeviceContext::Impl& d, DeviceContext::Impl& src, int x, int y, int w, int h, int xs, int ys,
              int ws, int hs, const BlitJob& job) {
  BlitGeometry g;
  if (!blitGeometry(x, y, w, h, xs + src.st.origin.x(), ys + src.st.origin.y(), ws, hs, d.st.origin, g))
    return true;
  QImage copy;
  const QImage* simg = src.image;
  if (simg == d.image) {
    copy = simg->copy();
    simg = &copy;
  }
  Source s = sourceOfImage(*simg, src.resolve(src.st.bk));
  if (job.mode != BlitJob::Rop) s.monoFromDc = false;
  return d.painter ? painterBlit(d, g, s, job) : runBlit(d, g, s, job);
}

}  // namespace

bool DeviceContext::StretchBlt(int x, int y, int w, int h, DeviceContext* src, int xs, int ys,
                               int ws, int hs, DWORD rop) {
  uint8_t code = RopCode(rop);
  if (!RopUsesSource(code)) return PatBlt(x, y, w, h, rop);
  if (!src || !src->d->pixels()) return false;
  BlitJob job;
  job.code = code;
  return blitFrom(*d, *src->d, x, y, w, h, xs, ys, ws, hs, job);
}

bool DeviceContext::TransparentBlt(int x, int y, int w, int h, DeviceContext* src, int xs, int ys,
                                   int ws, int hs, COLORREF transparent) {
  if (!src || !src->d->pixels() || w < 0 || h < 0 || ws < 0 || hs < 0) return false;
  BlitJob job;
  job.mode = BlitJob::Key;
  job.key = transparent;
  return blitFrom(*d, *src->d, x, y, w, h, xs, ys, ws, hs, job);
}

bool DeviceContext::AlphaBlend(int x, int y, int w, int h, DeviceContext* src, int xs, int ys,
                               int ws, int hs, BLENDFUNCTION blend) {
  if (!src || !src->d->pixels() || w < 0 || h < 0 || ws < 0 || hs < 0) return false;
  if (blend.BlendOp != AC_SRC_OVER) return false;
  BlitJob job;
  job.mode = BlitJob::Alpha;
  job.blend = blend;
  return blitFrom(*d, *src->d, x, y, w, h, xs, ys, ws, hs, job);
}

int DeviceContext::StretchDIBits(int x, int y, int w, int h, int xs, int ys, int ws, int hs,
                                 const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
  if (!bits || !info) return 0;
  const BITMAPINFOHEADER& bh = info->bmiHeader;
  int bpp = bh.biBitCount;
  if (bh.biWidth <= 0 || bh.biHeight == 0 || bh.biHeight == INT32_MIN) return 0;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return 0;
  bool fields = bh.biCompression == BI_BITFIELDS;
  if (bh.biCompression != BI_RGB && !(fields && (bpp == 16 || bpp == 32))) return 0;
  Source s;
  s.width = bh.biWidth;
  s.height = bh.biHeight < 0 ? -bh.biHeight : bh.biHeight;
  s.depth = bpp;
  s.bits = static_cast<const uchar*>(bits);
  s.stride = qsizetype((int64_t(s.width) * bpp + 31) / 32 * 4);
  s.bottomUp = bh.biHeight > 0;
  s.bk = d->resolve(d->st.bk);
  const uchar* colors = reinterpret_cast<const uchar*>(info) + bh.biSize;
  if (fields) {
    const uint32_t* m = reinterpret_cast<const uint32_t*>(colors);
    s.masks[0] = m[0]; s.masks[1] = m[1]; s.masks[2] = m[2];
  }
  if (bpp <= 8) {
    size_t n = size_t(1) << bpp;
    size_t used = bh.biClrUsed && bh.biClrUsed < n ? bh.biClrUsed : n;
    s.table.assign(n, 0);
    if (usage == DIB_PAL_COLORS) {
      const WORD* idx = reinterpret_cast<const WORD*>(colors);
      const std::vector<PALETTEENTRY>& e =
          d->st.palette ? d->st.palette->entries : DefaultPaletteEntries();
      for (size_t i = 0; i < used; ++i) {
        size_t k = idx[i] < e.size() ? idx[i] : 0;
        s.table[i] = e.empty() ? 0 : RGB(e[k].peRed, e[k].peGreen, e[k].peBlue);
      }
    } else {
      const RGBQUAD* q = reinterpret_cast<const RGBQUAD*>(colors);
      for (size_t i = 0; i < used; ++i) s.table[i] = RGB(q[i].rgbRed, q[i].rgbGreen, q[i].rgbBlue);
    }
  }
  uint8_t code = RopCode(rop);
  if (!RopUsesSource(code)) return PatBlt(x, y, w, h, rop) ? s.height : 0;
  // Rows of a bottom-up DIB are counted from its bottom.
  int top = s.bottomUp ? s.height - ys - hs : ys;
  if (hs < 0) top = s.bottomUp ? s.height - 1 - ys : ys;
  BlitGeometry g;
  if (!blitGeometry(x, y, w, h, xs, top, ws, hs, d->st.origin, g)) return s.height;
  BlitJob job;
  job.code = code;
  bool ok;
  if (d->painter) {
    ok = painterBlit(*d, g, s, job);
  } else if (d->pixels() && code == 0xCC && bpp == 8 && d->depth() == 32 && !d->st.clipped) {
    // The display path of every image: 8-bit rows through a colour table, stretched.
    uint32_t lut[256];
    for (int i = 0; i < 256; ++i) lut[i] = 0xFF000000u | SwapRB(s.table[size_t(i)]);
    int c0 = 0, c1 = int(g.xs.size());
    while (c0 < c1 && (g.xs[size_t(c0)] < 0 || g.xs[size_t(c0)] >= s.width)) ++c0;
    while (c1 > c0 && (g.xs[size_t(c1 - 1)] < 0 || g.xs[size_t(c1 - 1)] >= s.width)) --c1;
    QRect area = QRect(g.dst.left() + c0, g.dst.top(), c1 - c0, g.dst.height()) &
                 QRect(0, 0, d->width(), d->height());
    int n = area.width();
    const int* cols = g.xs.data() + (area.left() - g.dst.left());
    int lastSy = -1;
    const uint32_t* last = nullptr;
    for (int yy = area.top(); yy <= area.bottom(); ++yy) {
      int sy = g.ys[size_t(yy - g.dst.top())];
      if (sy < 0 || sy >= s.height) continue;
      uint32_t* out = reinterpret_cast<uint32_t*>(d->image->scanLine(yy)) + area.left();
      if (sy == lastSy && last) {
        std::copy(last, last + n, out);
        continue;
      }
      const uchar* r = s.row(sy);
      for (int i = 0; i < n; ++i) out[i] = lut[r[cols[i]]];
      lastSy = sy;
      last = out;
    }
    ok = true;
  } else {
    ok = runBlit(*d, g, s, job);
  }
  return ok ? s.height : 0;
}

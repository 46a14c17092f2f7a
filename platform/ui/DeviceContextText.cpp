// Text of a device context: runs, extents, metrics and DrawText.
#include "DeviceContextImpl.h"

#include "DrawTextLayout.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#endif

using namespace uidetail;

DeviceContext::Impl::TextRun DeviceContext::Impl::layoutText(int x, int y, const QString& text,
                                                             bool stencil) {
  // Far beyond any device a text draws nothing; held there, the arithmetic below
  // cannot overflow.
  constexpr int kFar = 1 << 28;
  x = std::clamp(x, -kFar, kFar);
  y = std::clamp(y, -kFar, kFar);
  TextRun run;
  run.stencil = stencil;
  const GdiObject::Resolved& font = fontInfo();
  run.width = font.advance(text);
  run.ascent = font.ascent;
  run.descent = font.descent;
  UINT h = st.align & (TA_CENTER), v = st.align & TA_BASELINE;
  // A right-aligned run ends where its glyphs end, so none of them passes x.
  int left = h == TA_RIGHT ? x - font.reach(text) : h == TA_CENTER ? x - run.width / 2 : x;
  int base = v == TA_BASELINE ? y : v == TA_BOTTOM ? y - run.descent : y + run.ascent;
  QPoint d = dev(left, base);
  run.baseline = d;
  run.box = QRect(d.x(), d.y() - run.ascent, run.width, run.ascent + run.descent);
  return run;
}

namespace {

constexpr int kCachedRuns = 512;  // per font; the cache starts again beyond

// QPainter's product of each byte of a 32-bit pixel with a (0..255), rounded as
// it rounds: the four bytes in 16-bit lanes of one 64-bit product.
inline uint32_t byteMul(uint32_t x, uint32_t a) {
  constexpr uint64_t kLanes = 0x00ff00ff00ff00ffull;
  uint64_t t = ((uint64_t{x} << 24) | x) & kLanes;
  t *= a;
  t = ((t + ((t >> 8) & kLanes) + 0x0080008000800080ull) >> 8) & kLanes;
  return uint32_t(t | (t >> 24));
}

// QPainter's blend of glyph pixels onto 32-bit pixels in one colour: a pixel of
// coverage a becomes s + dst x (255 - alpha of s), where s is the colour times a.
// Coverage 0 leaves the pixel as it is and 255 sets the colour, so a row can be
// blended whole, eight pixels at a time on processors with AVX2.
class GlyphBlend {
public:
  explicit GlyphBlend(uint32_t src) : FColour(src) {
    for (uint32_t a = 0; a < 256; ++a) FSource[a] = byteMul(src, a);
  }
  // The n pixels of a row under the coverage of a run's row.
  void row(uint32_t* dst, const uint8_t* cover, int n) const {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) {
      rowAvx2(dst, cover, n);
      return;
    }
#endif
    rowFrom(0, dst, cover, n);
  }

private:
  uint32_t blend(uint32_t dst, uint8_t a) const {
    const uint32_t s = FSource[a];
    return s + byteMul(dst, 255 - (s >> 24));
  }
  void rowFrom(int x, uint32_t* dst, const uint8_t* cover, int n) const {
    for (; x < n; ++x)
      if (cover[x]) dst[x] = cover[x] == 255 ? FColour : blend(dst[x], cover[x]);
  }
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
  // The product of byteMul in each 16-bit lane.
  __attribute__((target("avx2"))) static __m256i times(__m256i v, __m256i a) {
    const __m256i t = _mm256_mullo_epi16(v, a);
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), _mm256_set1_epi16(0x80)),
                             8);
  }
  // The alpha lane of each pixel, in all four of its lanes.
  __attribute__((target("avx2"))) static __m256i alphas(__m256i v) {
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(v, 0xFF), 0xFF);
  }
  // Eight pixels at a time: each byte of the pixels in a 16-bit lane, two pixels
  // in each half of a register as the unpacking instructions place them.
  __attribute__((target("avx2"))) void rowAvx2(uint32_t* dst, const uint8_t* cover, int n) const {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i colour = _mm256_set1_epi32(int(FColour));
    const __m256i source = _mm256_unpacklo_epi8(colour, zero);
    const __m256i full = _mm256_set1_epi16(255);
    // Coverage bytes 0..3 repeated for the pixels of the lower half, 4..7 the upper.
    const __m256i spread = _mm256_setr_epi8(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3,  //
                                            4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7);
    int x = 0;
    for (; x + 8 <= n; x += 8) {
      uint64_t eight;
      std::memcpy(&eight, cover + x, sizeof eight);
      if (eight == 0) continue;
      __m256i* p = reinterpret_cast<__m256i*>(dst + x);
      if (eight == ~uint64_t{0}) {
        _mm256_storeu_si256(p, colour);
        continue;
      }
      const __m256i a = _mm256_shuffle_epi8(_mm256_set1_epi64x(int64_t(eight)), spread);
      const __m256i sLow = times(source, _mm256_unpacklo_epi8(a, zero));
      const __m256i sHigh = times(source, _mm256_unpackhi_epi8(a, zero));
      const __m256i d = _mm256_loadu_si256(p);
      const __m256i low = _mm256_add_epi16(sLow, times(_mm256_unpacklo_epi8(d, zero), _mm256_sub_epi16(full, alphas(sLow))));
      const __m256i high =
          _mm256_add_epi16(sHigh, times(_mm256_unpackhi_epi8(d, zero), _mm256_sub_epi16(full, alphas(sHigh))));
      _mm256_storeu_si256(p, _mm256_packus_epi16(low, high));
    }
    rowFrom(x, dst, cover, n);
  }
#endif

  uint32_t FColour;
  uint32_t FSource[256];
};

// The blends of the last colours drawn: runs come in a few colours at a time
// (a figure and its shadow).
const GlyphBlend& glyphBlend(uint32_t src) {
  constexpr size_t kColours = 4;
  struct Slot {
    uint32_t colour = 0;
    std::unique_ptr<GlyphBlend> blend;
  };
  thread_local Slot recent[kColours];
  thread_local size_t next = 0;
  for (const Slot& s : recent)
    if (s.blend && s.colour == src) return *s.blend;
  Slot& s = recent[next];
  next = (next + 1) % kColours;
  s.colour = src;
  s.blend = std::make_unique<GlyphBlend>(src);
  return *s.blend;
}

// The coverage of a run: drawn once in white on black with the run's font, its
// baseline on whole pixels like every run, and trimmed to its ink.
GdiObject::TextCoverage coverageOf(const QFont& font, const QFontMetrics& m, const QString& text) {
  const int margin = std::max(4, m.height());  // ink may reach past advance and box
  const QPoint base(margin, margin + m.ascent());
  QImage canvas(m.horizontalAdvance(text) + 2 * margin, m.height() + 2 * margin, QImage::Format_RGB32);
  canvas.fill(0xFF000000u);
  {
    QPainter p(&canvas);
    p.setFont(font);
    p.setPen(QColor(255, 255, 255));
    p.drawText(base, text);
  }
  int left = canvas.width(), top = canvas.height(), right = -1, bottom = -1;
  for (int y = 0; y < canvas.height(); ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(canvas.constScanLine(y));
    for (int x = 0; x < canvas.width(); ++x)
      if (qRed(row[x])) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  }
  GdiObject::TextCoverage c;
  if (right < 0) return c;
  c.offset = QPoint(left, top) - base;
  c.width = right - left + 1;
  c.height = bottom - top + 1;
  c.coverage.resize(size_t(c.width) * size_t(c.height));
  for (int y = 0; y < c.height; ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(canvas.constScanLine(top + y)) + left;
    for (int x = 0; x < c.width; ++x) c.coverage[size_t(y) * size_t(c.width) + size_t(x)] = uint8_t(qRed(row[x]));
  }
  return c;
}

}  // namespace

bool DeviceContext::Impl::drawCachedRun(const TextRun& run, const QString& text, QRgb color) {
  if (painter || !image) return false;
  if (image->format() != QImage::Format_RGB32 && image->format() != QImage::Format_ARGB32_Premultiplied) return false;
  if (run.stencil) return false;
  QRect bounds;
  if (!clipRect(bounds)) return false;
  const GdiObject::Resolved& font = fontInfo();
  auto found = font.runs.find(text);
  if (found == font.runs.end()) {
    if (font.runs.size() >= kCachedRuns) font.runs.clear();
    found = font.runs.insert(text, coverageOf(font.font, font.metrics, text));
  }
  const GdiObject::TextCoverage& cover = *found;
  const QPoint at = run.baseline + cover.offset;
  const QRect whole(at, QSize(cover.width, cover.height));
  const QRect area = whole & bounds;
  if (area.isEmpty()) return true;
  uchar* bits = image->bits();
  const qsizetype stride = image->bytesPerLine();
  const GlyphBlend& blend = glyphBlend(color);
  for (int y = area.top(); y <= area.bottom(); ++y) {
    uint32_t* row = reinterpret_cast<uint32_t*>(bits + y * stride) + area.left();
    blend.row(row, cover.coverage.data() + size_t(y - at.y()) * size_t(cover.width) + (area.left() - at.x()),
              area.width());
  }
  return true;
}

void DeviceContext::Impl::drawRun(const TextRun& run, const QString& text, const QRect* clipTo) {
  QColor color = qcolor(resolve(st.text));
  if (!clipTo && drawCachedRun(run, text, color.rgba())) return;
  QRect bounds = run.box.adjusted(-2, -2, 2, 2);
  if (clipTo) bounds &= *clipTo;
  paint(bounds, [&](QPainter& p, bool stencil) {
    if (clipTo) p.setClipRect(*clipTo, Qt::IntersectClip);
    p.setFont(qfont(run.stencil || stencil));
    p.setPen(color);
    p.drawText(run.baseline, text);
  });
}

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
  const GdiObject::Resolved& font = d->fontInfo();
  return SIZE{font.advance(s), font.ascent + font.descent};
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

int DeviceContext::DrawText(const std::string& text, RECT* rect, UINT format) {
  if (!rect) return 0;
  const QString s = QString::fromUtf8(text.data(), int(text.size()));
  const QFontMetrics& m = d->metrics();
  const int rectWidth = rect->right - rect->left;
  const DrawTextLayout layout = layoutDrawText(s, format, DrawTextMetrics::of(m), rectWidth);
  if (format & DT_CALCRECT) {
    rect->right = rect->left + layout.width;
    rect->bottom = rect->top + layout.height;
    return layout.height;
  }
  int y = rect->top;
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER)
      y = rect->top + (rect->bottom - rect->top - layout.height) / 2;
    else if (format & DT_BOTTOM)
      y = rect->bottom - layout.height;
  }
  const QRect clipRect =
      toQRect(rect->left, rect->top, rect->right, rect->bottom).translated(d->st.origin);
  const bool clip = !(format & DT_NOCLIP);
  const bool stencil = !d->direct();
  const UINT savedAlign = d->st.align;
  d->st.align = TA_LEFT | TA_TOP;
  for (const DrawTextLine& l : layout.lines) {
    int x = rect->left;
    if (format & DT_CENTER)
      x = rect->left + (rectWidth - l.width) / 2;
    else if (format & DT_RIGHT)
      x = rect->right - l.width;
    if (d->st.bkMode == OPAQUE) {
      QRect box = QRect(d->dev(x, y), QSize(l.width, layout.lineHeight));
      d->fillSolid(clip ? box & clipRect : box, d->resolve(d->st.bk));
    }
    for (const DrawTextRun& piece : l.runs) {
      Impl::TextRun run = d->layoutText(x + piece.x, y, piece.text, stencil);
      d->drawRun(run, piece.text, clip ? &clipRect : nullptr);
    }
    if (!l.underline.isEmpty()) {
      QRect bar = l.underline.translated(d->dev(x, y));
      d->fillSolid(clip ? bar & clipRect : bar, d->resolve(d->st.text));
    }
    y += layout.lineHeight;
  }
  d->st.align = savedAlign;
  int top = rect->top;
  return (format & DT_SINGLELINE) && (format & (DT_VCENTER | DT_BOTTOM)) ? y - top : layout.height;
}

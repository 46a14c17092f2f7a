// Blits between device contexts.
#include "DeviceContextBlit.h"

#include "DeviceContextImpl.h"

#include <algorithm>

namespace uidetail {
namespace {

// Converts source pixels into the raw values of a target.
class SourceConverter {
public:
  // For an indexed source each table entry is converted once, so a row needs only lookups. Between
  // two 1-bit images the index passes through unchanged. A monochrome context drawn on a deeper
  // target takes the text colour for 0 and the background colour for 1. Source and target are kept
  // by reference and must outlive the converter.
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
    // On a 1-bit target, the source's background colour becomes 1 and every other colour 0.
    if (m_dst.depth() == 1) return (rgb & 0xFFFFFF) == (m_s.bk & 0xFFFFFF) ? 1u : 0u;
    return m_dst.rawOf(rgb);
  }
  // Destination raw values for source row sy at the mapped columns.
  void row(int sy, const int* cols, int n, uint32_t* out) {
    // The columns are not checked here; the callers clip to columnsWithSource first.
    const uchar* r = m_s.row(sy);
    if (m_s.indexed()) {
      for (int i = 0; i < n; ++i) out[i] = m_lut[m_s.indexAt(r, cols[i])];
    } else if (m_dst.depth() >= 24) {
      // Targets of 24 and 32 bits take the source's channel order directly. The branch below swaps
      // red and blue first, because raw expects a COLORREF.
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

// Multiplies two values of 0 to 255 as fractions of 255, rounded to nearest: 200 and 128 give
// 25727 / 255 = 100. With a = 255, v comes back unchanged.
inline uint32_t mul255(uint32_t v, uint32_t a) { return (v * a + 127) / 255; }

// A plain copy of 32-bit pixels into a 32-bit target, as the converter and the
// row writer would do it (colour kept, alpha set), in one pass; straight along
// the row when the columns follow each other, as they do without stretching.
void copyRow32(const uchar* row, const int* cols, int n, uint32_t* out) {
  const auto* in = reinterpret_cast<const uint32_t*>(row);
  // Columns 5 to 8 with n = 4 differ by 3, so they follow each other and are read straight on.
  // Mirrored columns give a negative difference and take the lookup path.
  if (n > 0 && cols[n - 1] - cols[0] == n - 1) {
    in += cols[0];
    for (int i = 0; i < n; ++i) out[i] = 0xFF000000u | (in[i] & 0xFFFFFF);
  } else {
    for (int i = 0; i < n; ++i) out[i] = 0xFF000000u | (in[cols[i]] & 0xFFFFFF);
  }
}

}  // namespace

// Draws on an image, one clip rectangle at a time and row by row. A raster operation combines raw
// pixel values, while colour key and alpha work on colours. Returns false only when the target has
// no pixels; a blit that is clipped away entirely still succeeds.
bool runBlit(DeviceContext::Impl& d, const BlitGeometry& g, const Source& src, const BlitJob& job) {
  if (!d.pixels()) return false;
  PixelImage px(*d.image);
  Clip c = d.clip();
  // Limits the destination to columns that have a source pixel, so the entries of g.xs used below
  // are valid. Rows are checked one at a time in the loop.
  const QRect valid = columnsWithSource(g, src.width);
  SourceConverter conv(src, px, d.resolve(d.st.text), d.resolve(d.st.bk));
  uint8_t code = job.code;
  bool usesP = job.mode == BlitJob::Rop && RopUsesPattern(code);
  bool usesD = job.mode != BlitJob::Rop || RopUsesDest(code);
  bool usesS = job.mode != BlitJob::Rop || RopUsesSource(code);
  BrushSampler bs = d.sampler(d.st.brush, px);
  // An operation that needs the pattern draws nothing without a brush, and that counts as success.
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
    // g.xs is indexed from the left edge of the whole destination: with that edge at 10 and a part
    // starting at 14, the part begins at entry 4.
    int off = part.left() - g.dst.left();
    const int* cols = g.xs.data() + off;
    sr.resize(size_t(n)); pr.resize(size_t(n)); dr.resize(size_t(n)); out.resize(size_t(n));
    // Reset for each clip rectangle, because the row kept in out has that rectangle's columns and
    // width.
    int lastSy = -1;
    const bool plainCopy = job.mode == BlitJob::Rop && code == 0xCC && src.depth == 32 && !src.masks[0] &&
                           px.depth() == 32;
    // When stretching down the page, rows repeat: at double height the source rows run 0, 0, 1, 1,
    // and the second of each pair is written from out again. That is wrong if the result depends
    // on the brush row or the old destination. A plain copy never fills out, so it is left out
    // too.
    bool reuse = job.mode == BlitJob::Rop && !usesP && !usesD && !plainCopy;
    for (int y = part.top(); y <= part.bottom(); ++y) {
      int sy = g.ys[size_t(y - g.dst.top())];
      // Destination rows without a source row stay as they are.
      if (sy < 0 || sy >= src.height) continue;
      if (reuse && sy == lastSy) {
        px.writeRow(y, part.left(), n, out.data());
        continue;
      }
      lastSy = sy;
      if (plainCopy) {
        copyRow32(src.row(sy), cols, n, px.argbRow(y) + part.left());
        continue;
      }
      if (job.mode == BlitJob::Rop) {
        if (usesS) conv.row(sy, cols, n, sr.data());
        if (usesP) bs.row(y, part.left(), n, pr.data());
        if (usesD) px.readRow(y, part.left(), n, dr.data());
        if (code == 0xCC) {
          std::copy(sr.begin(), sr.end(), out.begin());
        } else {
          // The mask cuts the result to the bits of the target's depth, since an inverting
          // operation sets high bits as well.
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
          // A pixel of the key colour puts the old destination value back, so the whole row can be
          // written in one go.
          if ((s & 0xFFFFFF) == key) { out[size_t(i)] = dr[size_t(i)]; continue; }
          out[size_t(i)] = conv.raw(s);
          continue;
        }
        // Premultiplied source over the destination; without per-pixel alpha the
        // constant alpha weighs both.
        COLORREF dc = px.colorOf(dr[size_t(i)]);
        // With per-pixel alpha 128 and constant 255, keep is 127: source 100 over destination 200
        // gives 100 + 100 = 200. With constant alpha 64 alone, keep is 191: source 200 over
        // destination 100 gives 50 + 75 = 125.
        uint32_t keep = perPixel ? 255 - mul255(alpha, sca) : 255 - sca;
        // The sum is capped because a source colour greater than its alpha could pass 255 and wrap
        // in the BYTE cast.
        uint32_t rr = std::min(255u, mul255(GetRValue(s), sca) + mul255(GetRValue(dc), keep));
        uint32_t gg = std::min(255u, mul255(GetGValue(s), sca) + mul255(GetGValue(dc), keep));
        uint32_t bb = std::min(255u, mul255(GetBValue(s), sca) + mul255(GetBValue(dc), keep));
        out[size_t(i)] = px.rawOf(RGB(BYTE(rr), BYTE(gg), BYTE(bb)));
        if (argb) {
          uint32_t a = perPixel ? mul255(alpha, sca) : sca;
          uint32_t da = argb[i] >> 24;
          // Coverage adds up like the colours: a = 128 over da = 128 gives 128 + 64 = 192. The
          // colour bits are left for the loop after this one.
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


namespace {

// The source rectangle sr as an image for a painter, mirrored as the blit asks.
QImage painterImage(DeviceContext::Impl& d, const BlitGeometry& g, const Source& src, const BlitJob& job,
                    const QRect& sr) {
  // Key and alpha blits need an alpha channel; for a key, the matching pixels become fully
  // transparent.
  QImage img(sr.size(), job.mode == BlitJob::Rop ? QImage::Format_RGB32
                                                 : QImage::Format_ARGB32_Premultiplied);
  // The converter must be given a target, but color() reads only the source, so one pixel is
  // enough.
  QImage dummy(1, 1, QImage::Format_RGB32);
  PixelImage rgb(dummy);
  SourceConverter conv(src, rgb, d.resolve(d.st.text), d.resolve(d.st.bk));
  COLORREF text = d.resolve(d.st.text), bk = d.resolve(d.st.bk);
  // 24-bit rows without a colour key (every printed image): the same values, byte by byte.
  const bool plain24 = src.depth == 24 && job.mode != BlitJob::Key;
  for (int y = 0; y < sr.height(); ++y) {
    const uchar* srow = src.row(sr.top() + y);
    uint32_t* line = reinterpret_cast<uint32_t*>(img.scanLine(y));
    if (plain24) {
      const uchar* p = srow + 3 * sr.left();
      // Red is byte 0 or 2 depending on the source's order and blue is the other one; green is in
      // the middle both ways.
      const int r = src.rgb888 ? 0 : 2, b = 2 - r;
      for (int x = 0; x < sr.width(); ++x, p += 3)
        line[x] = 0xFF000000u | (uint32_t(p[r]) << 16) | (uint32_t(p[1]) << 8) | p[b];
      continue;
    }
    for (int x = 0; x < sr.width(); ++x) {
      int sx = sr.left() + x;
      uint32_t alpha = 0;
      // A monochrome context shows the destination's text and background colours here, as in
      // runBlit, not those of its own table.
      COLORREF c = src.monoFromDc && src.indexed() ? (src.indexAt(srow, sx) ? bk : text)
                                                   : conv.color(srow, sx, &alpha);
      uint32_t v = 0xFF000000u | SwapRB(c & 0xFFFFFF);
      if (job.mode == BlitJob::Key && (c & 0xFFFFFF) == (job.key & 0xFFFFFF)) v = 0;
      line[x] = v;
    }
  }
  // Mirrored only once it is filled, so the loop can read the source in its own order. painterBlit
  // mirrors the target rectangle to match.
  if (g.mirrorX || g.mirrorY) img = img.mirrored(g.mirrorX, g.mirrorY);
  return img;
}

// Any operation but a plain copy, pixel by pixel at the destination's resolution:
// what it does to each destination pixel, drawn by the painter.
bool painterRopBlit(DeviceContext::Impl& d, const BlitGeometry& g, const Source& src, uint8_t code) {
  // A painter's pixels cannot be read back, so the operation is not computed on them. With pattern
  // and source known, each pixel comes down to which destination bits stay and which are flipped.
  // Two images collect that, and painterRop applies them in one call.
  const QRect area = columnsWithSource(g, src.width) & d.clip().bounds;
  if (area.isEmpty()) return true;
  QImage rgb(1, 1, QImage::Format_RGB32);
  PixelImage px(rgb);
  SourceConverter conv(src, px, d.resolve(d.st.text), d.resolve(d.st.bk));
  const BrushSampler bs = d.sampler(d.st.brush, px);
  const bool usesP = RopUsesPattern(code);
  if (usesP && bs.none) return true;
  const int n = area.width();
  const int* cols = g.xs.data() + (area.left() - g.dst.left());
  // Starts as zeros because RopOnDest is given a pattern value even when the code uses none.
  std::vector<uint32_t> sr(size_t(n), 0), pr(size_t(n), 0);
  QImage keep(area.size(), QImage::Format_RGB32), flip(area.size(), QImage::Format_RGB32);
  for (int y = area.top(); y <= area.bottom(); ++y) {
    auto* k = reinterpret_cast<uint32_t*>(keep.scanLine(y - area.top()));
    auto* f = reinterpret_cast<uint32_t*>(flip.scanLine(y - area.top()));
    const int sy = g.ys[size_t(y - g.dst.top())];
    if (sy < 0 || sy >= src.height) {  // no source row: the destination stays
      std::fill(k, k + n, 0xFFFFFFFFu);
      std::fill(f, f + n, 0xFF000000u);
      continue;
    }
    conv.row(sy, cols, n, sr.data());
    if (usesP) bs.row(y, area.left(), n, pr.data());
    for (int i = 0; i < n; ++i) {
      const RopEffect e = RopOnDest(code, pr[size_t(i)], sr[size_t(i)]);
      k[i] = 0xFF000000u | e.keep;
      f[i] = 0xFF000000u | e.flip;
    }
  }
  d.painterRop(area, keep, flip);
  return true;
}

}  // namespace

bool painterBlit(DeviceContext::Impl& d, const BlitGeometry& g, const Source& src,
                 const BlitJob& job) {
  // Only a plain copy, a colour key or alpha can be drawn as an image; other operations depend on
  // what is already on the page.
  if (job.mode == BlitJob::Rop && job.code != 0xCC) return painterRopBlit(d, g, src, job.code);
  QRect sr = g.src & QRect(0, 0, src.width, src.height);
  if (sr.isEmpty()) return true;
  // The part of the destination that the source rectangle within the source covers.
  double fx0 = double(sr.left() - g.src.left()) / g.src.width();
  // For a source rectangle from -10, 100 wide, on an image 50 wide, sr covers 0 to 49, so the
  // fractions are 0.1 and 0.6. On a destination 200 wide the image then fills 20 to 120.
  double fx1 = double(sr.left() + sr.width() - g.src.left()) / g.src.width();
  double fy0 = double(sr.top() - g.src.top()) / g.src.height();
  double fy1 = double(sr.top() + sr.height() - g.src.top()) / g.src.height();
  // Mirroring turns the range round: 0.1 to 0.6 becomes 0.4 to 0.9.
  if (g.mirrorX) { double t = fx0; fx0 = 1 - fx1; fx1 = 1 - t; }
  if (g.mirrorY) { double t = fy0; fy0 = 1 - fy1; fy1 = 1 - t; }
  QRectF target(g.dst.left() + fx0 * g.dst.width(), g.dst.top() + fy0 * g.dst.height(),
                (fx1 - fx0) * g.dst.width(), (fy1 - fy0) * g.dst.height());
  QPainter* p = d.painter;
  // Clip and opacity are set for this blit only; restore below takes them back. The clip is
  // intersected, so one already set on the painter still applies.
  p->save();
  if (d.st.clipped) p->setClipRegion(d.clip().region, Qt::IntersectClip);
  if (job.mode == BlitJob::Alpha) p->setOpacity(job.blend.SourceConstantAlpha / 255.0);
  // A plain copy of 24-bit rows goes to the context's owner first (a printer's document).
  bool drawn = false;
  // PixelRows has no way to express mirroring, so mirrored copies are drawn as an image.
  if (d.attachment && src.depth == 24 && job.mode == BlitJob::Rop && job.code == 0xCC && !g.mirrorX &&
      !g.mirrorY) {
    DeviceContext::PixelRows rows;
    rows.First = src.row(sr.top()) + 3 * sr.left();
    // First points at the top row as seen, so with bottom-up storage the next row lies at a lower
    // address.
    rows.Step = src.bottomUp ? -src.stride : src.stride;
    rows.Width = sr.width();
    rows.Height = sr.height();
    rows.Rgb = src.rgb888;
    drawn = d.attachment->DrawRows(*p, target, rows);
  }
  if (!drawn) p->drawImage(target, painterImage(d, g, src, job, sr));
  p->restore();
  return true;
}


namespace {

// Blits a rectangle of src into d (a copy of the source first when both are one
// image). Colour keys and alpha take a monochrome source as plain pixels.
bool blitFrom(DeviceContext::Impl& d, DeviceContext::Impl& src, int x, int y, int w, int h, int xs, int ys,
              int ws, int hs, const BlitJob& job) {
  BlitGeometry g;
  // False means there is nothing to draw, which counts as success. The source position is moved by
  // the source context's own origin.
  if (!blitGeometry(x, y, w, h, xs + src.st.origin.x(), ys + src.st.origin.y(), ws, hs, d.st.origin, g))
    return true;
  QImage copy;
  const QImage* simg = src.image;
  // Within one image, rows already written would be read again as source where the two areas
  // overlap. The copy is declared outside the block because s goes on reading from it.
  if (simg == d.image) {
    copy = simg->copy();
    simg = &copy;
  }
  Source s = sourceOfImage(*simg, src.resolve(src.st.bk));
  if (job.mode != BlitJob::Rop) s.monoFromDc = false;
  return d.painter ? painterBlit(d, g, s, job) : runBlit(d, g, s, job);
}


}  // namespace
}  // namespace uidetail

using namespace uidetail;

bool DeviceContext::StretchBlt(int x, int y, int w, int h, DeviceContext* src, int xs, int ys,
                               int ws, int hs, DWORD rop) {
  uint8_t code = RopCode(rop);
  // Without a source in the operation, src is never looked at and may be null.
  if (!RopUsesSource(code)) return PatBlt(x, y, w, h, rop);
  if (!src || !src->d->pixels()) return false;
  BlitJob job;
  job.code = code;
  return blitFrom(*d, *src->d, x, y, w, h, xs, ys, ws, hs, job);
}

bool DeviceContext::TransparentBlt(int x, int y, int w, int h, DeviceContext* src, int xs, int ys,
                                   int ws, int hs, COLORREF transparent) {
  // Negative sizes are refused here and in AlphaBlend, while StretchBlt passes them on to
  // blitGeometry.
  if (!src || !src->d->pixels() || w < 0 || h < 0 || ws < 0 || hs < 0) return false;
  BlitJob job;
  job.mode = BlitJob::Key;
  job.key = transparent;
  return blitFrom(*d, *src->d, x, y, w, h, xs, ys, ws, hs, job);
}

bool DeviceContext::AlphaBlend(int x, int y, int w, int h, DeviceContext* src, int xs, int ys,
                               int ws, int hs, BLENDFUNCTION blend) {
  if (!src || !src->d->pixels() || w < 0 || h < 0 || ws < 0 || hs < 0) return false;
  // Source-over is the one operation the blend code computes, so others fail before anything is
  // drawn.
  if (blend.BlendOp != AC_SRC_OVER) return false;
  BlitJob job;
  job.mode = BlitJob::Alpha;
  job.blend = blend;
  return blitFrom(*d, *src->d, x, y, w, h, xs, ys, ws, hs, job);
}

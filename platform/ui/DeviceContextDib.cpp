// StretchDIBits: device-independent bitmap rows onto a device context.
#include "DeviceContextBlit.h"

#include "DeviceContextImpl.h"

#include <algorithm>

using namespace uidetail;

namespace {

// The rows of a DIB as a blit source; false for a format that GDI refuses.
bool sourceOfDib(const DeviceContext::Impl& d, const void* bits, const BITMAPINFO* info, UINT usage,
                 Source& s) {
  const BITMAPINFOHEADER& bh = info->bmiHeader;
  int bpp = bh.biBitCount;
  // A height of INT32_MIN is refused because negating it for a top-down bitmap below would
  // overflow.
  if (bh.biWidth <= 0 || bh.biHeight == 0 || bh.biHeight == INT32_MIN) return false;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
  bool fields = bh.biCompression == BI_BITFIELDS;
  if (bh.biCompression != BI_RGB && !(fields && (bpp == 16 || bpp == 32))) return false;
  s.width = bh.biWidth;
  s.height = bh.biHeight < 0 ? -bh.biHeight : bh.biHeight;
  s.depth = bpp;
  s.bits = static_cast<const uchar*>(bits);
  // Rows are padded to whole 32-bit words: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 is 3
  // words, so 12 bytes. The product is taken in 64 bits because a large width times the depth can
  // exceed an int.
  s.stride = qsizetype((int64_t(s.width) * bpp + 31) / 32 * 4);
  s.bottomUp = bh.biHeight > 0;
  s.bk = d.resolve(d.st.bk);
  const uchar* colors = reinterpret_cast<const uchar*>(info) + bh.biSize;
  if (fields) {
    const uint32_t* m = reinterpret_cast<const uint32_t*>(colors);
    s.masks[0] = m[0]; s.masks[1] = m[1]; s.masks[2] = m[2];
  }
  if (bpp <= 8) {
    size_t n = size_t(1) << bpp;
    // A biClrUsed of zero, or one of n or more, means a full table. The table still gets all n
    // entries, so any pixel value is a valid index: at 8 bits with biClrUsed 16, entries 16 to 255
    // stay black.
    size_t used = bh.biClrUsed && bh.biClrUsed < n ? bh.biClrUsed : n;
    s.table.assign(n, 0);
    if (usage == DIB_PAL_COLORS) {
      // Here the table holds 16-bit indices into the selected palette, not colours. An index past
      // its end takes entry 0.
      const WORD* idx = reinterpret_cast<const WORD*>(colors);
      const std::vector<PALETTEENTRY>& e =
          d.st.palette ? d.st.palette->entries : DefaultPaletteEntries();
      for (size_t i = 0; i < used; ++i) {
        size_t k = idx[i] < e.size() ? idx[i] : 0;
        s.table[i] = e.empty() ? 0 : RGB(e[k].peRed, e[k].peGreen, e[k].peBlue);
      }
    } else {
      const RGBQUAD* q = reinterpret_cast<const RGBQUAD*>(colors);
      for (size_t i = 0; i < used; ++i) s.table[i] = RGB(q[i].rgbRed, q[i].rgbGreen, q[i].rgbBlue);
    }
  }
  return true;
}

// The display path of every image: 8-bit rows through a colour table, stretched onto
// an unclipped 32-bit target. Kept out of its caller, so the loop has the registers.
__attribute__((noinline)) void stretch8To32(DeviceContext::Impl& d, const BlitGeometry& g, const Source& s) {
  // The 256 lookups into the table rely on a source of depth 8, for which sourceOfDib has sized it
  // to 256.
  uint32_t lut[256];
  for (int i = 0; i < 256; ++i) lut[i] = 0xFF000000u | SwapRB(s.table[size_t(i)]);
  QRect area = columnsWithSource(g, s.width) & QRect(0, 0, d.width(), d.height());
  int n = area.width();
  const int* cols = g.xs.data() + (area.left() - g.dst.left());
  int lastSy = -1;
  const uint32_t* last = nullptr;
  for (int yy = area.top(); yy <= area.bottom(); ++yy) {
    int sy = g.ys[size_t(yy - g.dst.top())];
    if (sy < 0 || sy >= s.height) continue;
    uint32_t* out = reinterpret_cast<uint32_t*>(d.image->scanLine(yy)) + area.left();
    // When enlarging, neighbouring target rows often share a source row, so the finished row is
    // copied instead of being looked up again.
    if (sy == lastSy && last) {
      std::copy(last, last + n, out);
      continue;
    }
    const uchar* r = s.row(sy);
    for (int i = 0; i < n; ++i) out[i] = lut[r[cols[i]]];
    lastSy = sy;
    last = out;
  }
}

}  // namespace

int DeviceContext::StretchDIBits(int x, int y, int w, int h, int xs, int ys, int ws, int hs,
                                 const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
  if (!bits || !info) return 0;
  Source s;
  if (!sourceOfDib(*d, bits, info, usage, s)) return 0;
  uint8_t code = RopCode(rop);
  if (!RopUsesSource(code)) return PatBlt(x, y, w, h, rop) ? s.height : 0;
  // Rows of a bottom-up DIB are counted from its bottom.
  int top = s.bottomUp ? s.height - ys - hs : ys;
  // With a negative height the start is the row ys itself: for 10 bottom-up rows and ys 2, hs 3
  // gives 5 above, while hs -3 gives 7 here.
  if (hs < 0) top = s.bottomUp ? s.height - 1 - ys : ys;
  BlitGeometry g;
  if (!blitGeometry(x, y, w, h, xs, top, ws, hs, d->st.origin, g)) return s.height;
  BlitJob job;
  job.code = code;
  bool ok = true;
  // The order matters: a painter takes precedence, and the fast path needs an unclipped target
  // because stretch8To32 does not look at the clip.
  if (d->painter)
    ok = painterBlit(*d, g, s, job);
  else if (d->pixels() && code == 0xCC && s.depth == 8 && d->depth() == 32 && !d->st.clipped)
    stretch8To32(*d, g, s);
  else
    ok = runBlit(*d, g, s, job);
  return ok ? s.height : 0;
}

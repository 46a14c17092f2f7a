/*
 * Paints bottom-up display bitmaps into top-down 32-bit pixels by nearest neighbour. The free
 * function clips, scales and looks up colours on a buffer it is given; the surface owns such a
 * buffer and passes its width as the stride. A selected palette is only reported, so the caller
 * picks the colour table and hands it in.
 */
#include "DisplaySurface.h"

#include <algorithm>

void StretchDisplayRows(uint32_t* pixels, int32_t width, int32_t height, int32_t stride,
                        const TDisplayRect& dst, const TDisplayRect& src, const TDisplayBitmap& bitmap,
                        const TDisplayColor* colors) {
  // In 64 bits, since the difference of two int32 edges can exceed int32.
  const int64_t dw = int64_t{dst.Right} - dst.Left, dh = int64_t{dst.Bottom} - dst.Top;
  const int64_t sw = int64_t{src.Right} - src.Left, sh = int64_t{src.Bottom} - src.Top;
  if (!pixels || dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0 || !bitmap.Data) return;
  // Only dst is clipped, so src must lie inside the bitmap. The scale still comes from the whole
  // dst: with Left -2, Right 2 and source columns 0..1, x = 0 reads column 2 * 2 / 4 = 1.
  const int32_t x0 = std::max(dst.Left, 0), x1 = std::min(dst.Right, width);
  const int32_t y0 = std::max(dst.Top, 0), y1 = std::min(dst.Bottom, height);
  if (x0 >= x1 || y0 >= y1) return;

  std::vector<int32_t> columns(static_cast<size_t>(x1 - x0));
  for (int32_t x = x0; x < x1; ++x)
    columns[static_cast<size_t>(x - x0)] = static_cast<int32_t>(src.Left + (int64_t{x} - dst.Left) * sw / dw);
  for (int32_t y = y0; y < y1; ++y) {
    // The top target row shows the top source row, which is the highest bottom-up index.
    const auto sy = static_cast<int32_t>(src.Bottom - 1 - (int64_t{y} - dst.Top) * sh / dh);
    const uint8_t* in = bitmap.Data + static_cast<size_t>(sy) * static_cast<size_t>(bitmap.BytesPerLine);
    uint32_t* out = pixels + static_cast<size_t>(y) * static_cast<size_t>(stride);
    for (int32_t x = x0; x < x1; ++x) {
      const int32_t sx = columns[static_cast<size_t>(x - x0)];
      if (bitmap.BitsPerPixel == 8) {
        // Read for 8-bit pixels only; 24-bit ones never touch colors.
        const TDisplayColor& c = colors[in[sx]];
        out[x] = (uint32_t{c.Red} << 16) | (uint32_t{c.Green} << 8) | c.Blue;
      } else {
        const uint8_t* p = in + 3 * sx;
        out[x] = (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
      }
    }
  }
}

// Negative sizes become 0. The pixels are sized from the clamped members, which must stay declared
// before them.
TDisplaySurface::TDisplaySurface(int32_t width, int32_t height, uint32_t background)
    : m_width(std::max(width, 0)),
      m_height(std::max(height, 0)),
      m_pixels(static_cast<size_t>(m_width) * static_cast<size_t>(m_height), background) {}

uint32_t TDisplaySurface::Pixel(int32_t x, int32_t y) const {
  // Outside the surface the result equals a black pixel.
  if (x < 0 || y < 0 || x >= m_width || y >= m_height) return 0;
  return m_pixels[static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x)];
}

void TDisplaySurface::SelectPalette(const TDisplayPalette* palette) {
  m_hasPalette = palette != nullptr;
  if (palette) m_palette = *palette;
}

const TDisplayColor* TDisplaySurface::SelectedPalette() const {
  return m_hasPalette ? m_palette.Entries : nullptr;
}

void TDisplaySurface::StretchRows(const TDisplayRect& dst, const TDisplayRect& src, const TDisplayBitmap& bitmap,
                                  const TDisplayColor* colors) {
  StretchDisplayRows(m_pixels.data(), m_width, m_height, m_width, dst, src, bitmap, colors);
}

#pragma once
// A device context over plain memory: 32-bit pixels 0x00RRGGBB, top row first.
// Tests paint into it, and a drawing layer can paint into its own pixels with
// StretchDisplayRows.
#include "DisplayBitmap.h"

#include <vector>

// Nearest-neighbour stretch of src (rows from the bitmap's bottom) into dst of
// a 32-bit pixel buffer of width x height (stride in pixels), clipped to it.
void StretchDisplayRows(uint32_t* pixels, int32_t width, int32_t height, int32_t stride,
                        const TDisplayRect& dst, const TDisplayRect& src, const TDisplayBitmap& bitmap,
                        const TDisplayColor* colors);

class TDisplaySurface : public IDisplayTarget {
public:
  TDisplaySurface(int32_t width, int32_t height, uint32_t background = 0);

  int32_t Width() const { return m_width; }
  int32_t Height() const { return m_height; }
  uint32_t Pixel(int32_t x, int32_t y) const;
  uint32_t* Pixels() { return m_pixels.data(); }
  // Selects a palette (copied), or none with null.
  void SelectPalette(const TDisplayPalette* palette);

  const TDisplayColor* SelectedPalette() const override;
  void StretchRows(const TDisplayRect& dst, const TDisplayRect& src, const TDisplayBitmap& bitmap,
                   const TDisplayColor* colors) override;

private:
  int32_t m_width;
  int32_t m_height;
  std::vector<uint32_t> m_pixels;
  bool m_hasPalette = false;
  TDisplayPalette m_palette{};
};

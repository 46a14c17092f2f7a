#pragma once
// Display bitmaps on a device context: painting a rectangle of a bitmap into a
// rectangle of the context through the palette selected there, and the palette
// to select for a bitmap.
#include "DisplayBitmap.h"
#include "GdiTypes.h"

// A device context as a display target: draws with StretchDIBits and reads
// the palette selected into the context (none while the default one is).
class THdcDisplayTarget : public IDisplayTarget {
public:
  explicit THdcDisplayTarget(HDC dc);
  const TDisplayColor* SelectedPalette() const override;
  void StretchRows(const TDisplayRect& dst, const TDisplayRect& src, const TDisplayBitmap& bitmap,
                   const TDisplayColor* colors) override;

private:
  HDC FDC;
  bool FHasPalette = false;
  TDisplayColor FPalette[256] = {};
};

// Paints src of the bitmap (rows counted from its bottom; null: the whole
// bitmap) into dst of the context, nearest neighbour, SRCCOPY. Results as the
// display-bitmap operations give them.
int PaintDisplayBitmap(HDC dc, const TDisplayBitmap* bitmap, const TDisplayRect* src, const TDisplayRect& dst);

// The palette to select before painting the bitmap: its 256 colours (a grey
// ramp without a bitmap). The caller deletes it.
HPALETTE CreateDisplayPalette(const TDisplayBitmap* bitmap);

#pragma once
// The colour arithmetic of a viewport's custom palette and of the gradient
// that stands in for an image that cannot be shown.
#include "Gdi.h"

#include <array>
#include <cstdint>

// The colour at step i of k from start to end: per channel
// start + MulDiv(i, end - start, k), kept as one byte. Step i of 0 is the end.
COLORREF InterpolateColor(COLORREF start, COLORREF end, int32_t i, int32_t k);

// The highlighted band of a custom palette.
struct TPaletteMark {
  bool Show = false;
  int32_t Position = 100;  // entry where the band starts, held to 0..255
  int32_t Width = 10;      // 0 draws no band
  COLORREF Color = 0x0000FF;
};

// The colours of the reserved entries 251 to 255: the scout line, the active
// and the other scout lines, black and white.
struct TReservedColors {
  COLORREF ScoutLine = 0xFF0000;
  COLORREF ActiveScanline = 0x00FF00;
  COLORREF Scanline = 0x008080;
};

// Puts the reserved colours into entries 251..255 (flag PC_RESERVED).
void SetReservedEntries(std::array<PALETTEENTRY, 256>& entries, const TReservedColors& reserved);

// The 256 entries: start towards middle over the whole table, then entries
// 128..255 again from entry 127 towards end, the mark band over them, and the
// reserved entries 251..255 (flag PC_RESERVED).
std::array<PALETTEENTRY, 256> GradientPaletteEntries(COLORREF start, COLORREF middle, COLORREF end,
                                                     const TPaletteMark& mark, const TReservedColors& reserved);

constexpr BYTE PC_RESERVED = 0x01;

// One band of the two-way gradient over an area whose height is taken from its
// top at 0: band i (0..255) of the upper half (lower false) or of the lower half.
struct TGradientBand {
  int32_t Top = 0;
  int32_t Bottom = 0;
  COLORREF Color = 0;
};
TGradientBand GradientBand(int32_t i, bool lower, int32_t height, COLORREF a, COLORREF b);

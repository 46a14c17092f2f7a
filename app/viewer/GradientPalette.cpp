/*
 * Blends colours channel by channel and builds from that a 256-entry palette and the bands of a
 * two-way gradient. The palette is made in layers, each written over the one before: the full
 * ramp, the upper half, the mark band and last the reserved entries. Later layers read their
 * starting colours from what the earlier ones left in the table.
 */
#include "GradientPalette.h"

#include <algorithm>

namespace {

BYTE channel(BYTE start, BYTE end, int32_t i, int32_t k) {
  // A mark one entry wide comes here with k = w - 1 = 0: its entry takes the mark colour outright,
  // and nothing is divided by zero.
  if (k == 0) return end;
  return static_cast<BYTE>(start + MulDiv(i, int{end} - int{start}, k));
}

PALETTEENTRY entryOf(COLORREF c, BYTE flags = 0) { return PALETTEENTRY{GetRValue(c), GetGValue(c), GetBValue(c), flags}; }

COLORREF colorOf(const PALETTEENTRY& e) { return RGB(e.peRed, e.peGreen, e.peBlue); }

}  // namespace

COLORREF InterpolateColor(COLORREF start, COLORREF end, int32_t i, int32_t k) {
  return RGB(channel(GetRValue(start), GetRValue(end), i, k), channel(GetGValue(start), GetGValue(end), i, k),
             channel(GetBValue(start), GetBValue(end), i, k));
}

std::array<PALETTEENTRY, 256> GradientPaletteEntries(COLORREF start, COLORREF middle, COLORREF end,
                                                     const TPaletteMark& mark, const TReservedColors& reserved) {
  std::array<PALETTEENTRY, 256> entries{};
  for (int32_t i = 0; i < 256; ++i) entries[static_cast<size_t>(i)] = entryOf(InterpolateColor(start, middle, i, 255));
  // A channel going from 0 to a middle of 200 stands at 100 here (127 * 200 / 255, rounded), and
  // the upper half starts from that.
  const COLORREF half = colorOf(entries[127]);
  for (int32_t i = 0; i < 128; ++i)
    entries[static_cast<size_t>(128 + i)] = entryOf(InterpolateColor(half, end, i, 127));

  if (mark.Show && mark.Width > 0) {
    const int32_t p = std::clamp(mark.Position, 0, 255);
    const int32_t w = mark.Width;
    auto at = [&](int32_t index) { return colorOf(entries[static_cast<size_t>(std::min(index, 255))]); };
    const COLORREF before = at(p);
    for (int32_t i = 0; i < w && p + i <= 255; ++i)
      entries[static_cast<size_t>(p + i)] = entryOf(InterpolateColor(before, mark.Color, i, w - 1));
    // Read after the rise, so it is the mark colour unless the table ended first. Position 100 and
    // width 10 rise over 100..109 and fall over 110..119 towards entry 120, which neither loop
    // writes.
    const COLORREF fallFrom = at(p + w - 1);
    const COLORREF fallTo = at(p + 2 * w);
    for (int32_t i = 0; i < w && p + w + i < 256; ++i)
      entries[static_cast<size_t>(p + w + i)] = entryOf(InterpolateColor(fallFrom, fallTo, i, w - 1));
  }

  // Has to come last: a mark band may run through 251..255.
  SetReservedEntries(entries, reserved);
  return entries;
}

void SetReservedEntries(std::array<PALETTEENTRY, 256>& entries, const TReservedColors& reserved) {
  entries[251] = entryOf(reserved.ScoutLine, PC_RESERVED);
  entries[252] = entryOf(reserved.ActiveScanline, PC_RESERVED);
  entries[253] = entryOf(reserved.Scanline, PC_RESERVED);
  entries[254] = entryOf(0x000000, PC_RESERVED);
  entries[255] = entryOf(0xFFFFFF, PC_RESERVED);
}

TGradientBand GradientBand(int32_t i, bool lower, int32_t height, COLORREF a, COLORREF b) {
  const int32_t h = height / 2;
  const int32_t base = lower ? h : 0;
  TGradientBand band;
  // Each band ends where the next begins, so rounding leaves no gap; with a height of 100, band
  // 128 runs from 25 to 25 and is empty.
  band.Top = base + MulDiv(i, h, 256);
  band.Bottom = base + MulDiv(i + 1, h, 256);
  band.Color = lower ? InterpolateColor(b, a, i, 255) : InterpolateColor(a, b, i, 255);
  return band;
}

// The custom palette of a viewport and the gradient of an image that cannot be shown.
#include "Dicom.h"

#include "DisplayTarget.h"

#include "GradientPalette.h"
#include "MessageBox.h"
#include "Settings.h"

#include <vector>

namespace {

// The blue of the scout lines.
constexpr COLORREF ScoutLineColor = 0xFF0000;

// The order of the three colours matters: scout line, active line, then plain line. Both palette
// builders take their reserved colours from here, so a custom palette and a frame palette hold the
// same set.
TReservedColors reservedColors() {
  return TReservedColors{ScoutLineColor, static_cast<COLORREF>(colAktiveScanline), static_cast<COLORREF>(colScanline)};
}

}  // namespace

HPALETTE TFORM_MAIN::CreateCustomPalette() const {
  return BuildGradientPalette(FCustomPalColors[0], FCustomPalColors[1], FCustomPalColors[2]);
}

HPALETTE TFORM_MAIN::BuildGradientPalette(COLORREF Start, COLORREF Middle, COLORREF End) const {
  TPaletteMark mark;
  mark.Show = FShowMark != 0;
  mark.Position = FMarkPos;
  mark.Width = FMarkWidth;
  mark.Color = FCustomPalColors[3];
  const std::array<PALETTEENTRY, 256> entries = GradientPaletteEntries(Start, Middle, End, mark, reservedColors());

  // LOGPALETTE already contains one entry, so 255 more make room for 256.
  std::vector<uint8_t> block(sizeof(LOGPALETTE) + 255 * sizeof(PALETTEENTRY));
  auto* logical = reinterpret_cast<LOGPALETTE*>(block.data());
  logical->palVersion = 0x300;
  logical->palNumEntries = 256;
  PALETTEENTRY* entry = logical->palPalEntry;
  for (const PALETTEENTRY& e : entries) *entry++ = e;
  const HPALETTE palette = CreatePalette(logical);
  WORD taken = 0;
  // For a palette, GetObject writes the entry count as a WORD. If creation failed the message
  // shows 0, and the null handle still goes back to the caller, which has to cope with it.
  if (!palette || GetObject(palette, sizeof(taken), &taken) == 0 || taken != 256)
    MessageBox(nullptr, std::to_string(taken), "xLumo - Palettenfehler", MB_ICONERROR);
  return palette;
}

// The caller owns the returned palette and must delete it; null means the frame gave none.
HPALETTE TFORM_MAIN::CreateFramePalette(const TDisplayBitmap* Frame) {
  const HPALETTE palette = CreateDisplayPalette(Frame);
  if (!palette) return nullptr;
  std::array<PALETTEENTRY, 256> entries{};
  GetPaletteEntries(palette, 0, 256, entries.data());
  SetReservedEntries(entries, reservedColors());
  // Only entries 251 to 255 are written back, so the first 251 grey or colour steps of the frame
  // stay as they were.
  SetPaletteEntries(palette, 251, 5, entries.data() + 251);
  return palette;
}

// With a custom palette selected, Paint runs as it is. Otherwise the default palette stands in
// during Paint and the earlier one is selected again afterwards, so later layers still find it.
void TFORM_MAIN::PaintInFrameColors(HDC DC, const std::function<void()>& Paint) const {
  if (!FStandardPalette) {
    Paint();
    return;
  }
  const auto selected = static_cast<HPALETTE>(GetCurrentObject(DC, OBJ_PAL));
  SelectPalette(DC, static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE);
  Paint();
  if (selected) SelectPalette(DC, selected, FALSE);
}

// Only Rect.right and Rect.bottom are used, so the area is taken to start at 0, 0.
void TFORM_MAIN::DrawGradient(HDC DC, const RECT& Rect, COLORREF A, COLORREF B) {
  for (const bool lower : {false, true}) {
    for (int32_t i = 0; i < 256; ++i) {
      const TGradientBand band = GradientBand(i, lower, Rect.bottom, A, B);
      if (band.Bottom <= band.Top) continue;
      const HBRUSH brush = CreateSolidBrush(band.Color);
      const RECT r{0, band.Top, Rect.right, band.Bottom};
      FillRect(DC, &r, brush);
      DeleteObject(brush);
    }
  }
}

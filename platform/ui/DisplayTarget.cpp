/*
 * Draws 8-bit and 24-bit display bitmaps on a GDI device context and builds a 256-colour palette
 * from a bitmap's colours. The target copies the context's palette once, when constructed, and
 * offers that copy through SelectedPalette; StretchRows puts a DIB header before the bitmap's rows
 * and passes both to StretchDIBits. PaintDisplayBitmap makes such a target for one call and leaves
 * the painting to the overload that takes a target.
 */
#include "DisplayTarget.h"

#include "Gdi.h"

#include <cstring>
#include <vector>

namespace {

// A device-independent bitmap header with a full colour table.
struct TDibInfo {
  BITMAPINFOHEADER Header;
  RGBQUAD Colors[256];
};

// Bytes in a DIB row, rounded up to a multiple of four: 5 pixels of 24 bits are 120 bits, (120 +
// 31) / 32 = 4 units of 32 bits, so 16 bytes. The product is 64-bit so that a large width cannot
// overflow it.
int32_t compactStride(int32_t width, int32_t bitsPerPixel) {
  return static_cast<int32_t>(((static_cast<int64_t>(width) * bitsPerPixel + 31) / 32) * 4);
}

}  // namespace

THdcDisplayTarget::THdcDisplayTarget(HDC dc) : FDC(dc) {
  const auto palette = static_cast<HPALETTE>(GetCurrentObject(dc, OBJ_PAL));
  if (!palette || palette == GetStockObject(DEFAULT_PALETTE)) return;
  // Zeroed because a palette of fewer than 256 entries fills only its own; the rest stay black.
  PALETTEENTRY entries[256] = {};
  if (GetPaletteEntries(palette, 0, 256, entries) == 0) return;
  for (int i = 0; i < 256; ++i)
    FPalette[i] = TDisplayColor{entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0};
  FHasPalette = true;
}

const TDisplayColor* THdcDisplayTarget::SelectedPalette() const { return FHasPalette ? FPalette : nullptr; }

void THdcDisplayTarget::StretchRows(const TDisplayRect& dst, const TDisplayRect& src, const TDisplayBitmap& bitmap,
                                    const TDisplayColor* colors) {
  if (!bitmap.Data || (bitmap.BitsPerPixel != 8 && bitmap.BitsPerPixel != 24)) return;
  TDibInfo info{};
  info.Header.biSize = sizeof(BITMAPINFOHEADER);
  info.Header.biWidth = bitmap.Width;
  info.Header.biHeight = bitmap.Height;  // bottom-up, as the bitmap keeps its rows
  info.Header.biPlanes = 1;
  info.Header.biBitCount = static_cast<WORD>(bitmap.BitsPerPixel);
  info.Header.biCompression = BI_RGB;
  if (bitmap.BitsPerPixel == 8) {
    static_assert(sizeof(TDisplayColor) == sizeof(RGBQUAD), "one colour-table layout");
    // Copies 256 entries from either source, so a table passed as colors must hold that many.
    std::memcpy(info.Colors, colors ? colors : bitmap.Colors, sizeof(info.Colors));
    info.Header.biClrUsed = 256;
  }
  // A bitmap with wider rows than a DIB of its width is repacked.
  const int32_t stride = compactStride(bitmap.Width, bitmap.BitsPerPixel);
  const uint8_t* bits = bitmap.Data;
  // Declared at this level because bits may point into it until StretchDIBits returns.
  std::vector<uint8_t> packed;
  if (bitmap.BytesPerLine != stride) {
    packed.resize(static_cast<size_t>(stride) * static_cast<size_t>(bitmap.Height));
    for (int32_t y = 0; y < bitmap.Height; ++y)
      std::memcpy(packed.data() + static_cast<size_t>(y) * static_cast<size_t>(stride),
                  bitmap.Data + static_cast<size_t>(y) * static_cast<size_t>(bitmap.BytesPerLine),
                  static_cast<size_t>(stride));
    bits = packed.data();
  }
  StretchDIBits(FDC, dst.Left, dst.Top, dst.Right - dst.Left, dst.Bottom - dst.Top, src.Left, src.Top,
                src.Right - src.Left, src.Bottom - src.Top, bits, reinterpret_cast<const BITMAPINFO*>(&info),
                DIB_RGB_COLORS, SRCCOPY);
}

int PaintDisplayBitmap(HDC dc, const TDisplayBitmap* bitmap, const TDisplayRect* src, const TDisplayRect& dst) {
  THdcDisplayTarget target(dc);
  return PaintDisplayBitmap(target, bitmap, src, dst);
}

HPALETTE CreateDisplayPalette(const TDisplayBitmap* bitmap) {
  const TDisplayPalette colors = MakeDisplayPalette(bitmap);
  // LOGPALETTE already contains one entry, so 255 more make 256.
  std::vector<uint8_t> block(sizeof(LOGPALETTE) + 255 * sizeof(PALETTEENTRY));
  auto* palette = reinterpret_cast<LOGPALETTE*>(block.data());
  palette->palVersion = 0x300;
  palette->palNumEntries = 256;
  PALETTEENTRY* entry = palette->palPalEntry;
  for (const TDisplayColor& c : colors.Entries) *entry++ = PALETTEENTRY{c.Red, c.Green, c.Blue, 0};
  return CreatePalette(palette);
}

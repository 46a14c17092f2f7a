/*
 * Works on its own copy of the source part and goes on to each step only when the one before
 * reported success, so a failed step paints nothing.
 */
#include "ResampledPaint.h"

#include "DisplayTarget.h"

void PaintResampled(HDC dc, const TDisplayBitmap* bitmap, const TDisplayRect& src, const TRect& dst,
                    TResampleMode mode) {
  if (dst.Width() <= 0 || dst.Height() <= 0) return;
  TDisplayBitmap part{};
  if (CopyDisplayBitmapRect(&part, bitmap, src.Left, src.Top, src.Right - src.Left, src.Bottom - src.Top) ==
      kBitmapOk) {
    const THdcDisplayTarget target(dc);
    // Must precede the 24-bit conversion, which resolves palette indices into colours.
    if (part.BitsPerPixel == 8 && target.SelectedPalette())
      SetDisplayBitmapColors(&part, 0, 256, target.SelectedPalette());
    if (ConvertDisplayBitmap(&part, &part, 24) == kBitmapOk &&
        ResampleDisplayBitmap(&part, dst.Width(), dst.Height(), mode) == kBitmapOk)
      PaintDisplayBitmap(dc, &part, nullptr, TDisplayRect{dst.left, dst.top, dst.right, dst.bottom});
  }
  FreeDisplayBitmap(&part);
}

/*
 * Keeps the pixels of an image's frames, which are released explicitly through FreeDisplayBitmap,
 * both in the destructor and before a shrink drops their entries.
 */
#include "TFrameBitmaps.h"

TFrameBitmaps::TFrameBitmaps() : FBitmaps(1) {}

TFrameBitmaps::~TFrameBitmaps() { FreeBitmaps(); }

TDisplayBitmap* TFrameBitmaps::Frame(int32_t frame) {
  return frame >= 0 && frame < Count() ? &FBitmaps[static_cast<size_t>(frame)] : nullptr;
}

const TDisplayBitmap* TFrameBitmaps::Frame(int32_t frame) const {
  return frame >= 0 && frame < Count() ? &FBitmaps[static_cast<size_t>(frame)] : nullptr;
}

uint64_t TFrameBitmaps::PixelBytes() const {
  uint64_t bytes = 0;
  for (const TDisplayBitmap& bitmap : FBitmaps) {
    if ((bitmap.Flags & DISPLAY_BITMAP_ALLOCATED) && bitmap.Data && bitmap.Height > 0 && bitmap.BytesPerLine > 0)
      bytes += static_cast<uint64_t>(bitmap.Height) * static_cast<uint64_t>(bitmap.BytesPerLine);
  }
  return bytes;
}

void TFrameBitmaps::Resize(int32_t frames) {
  // This must precede resize, which removes the entries: going from 5 frames to 2 frees entries 2,
  // 3 and 4. When the array grows the loop does not run.
  for (int32_t f = frames; f < Count(); ++f) FreeDisplayBitmap(&FBitmaps[static_cast<size_t>(f)]);
  FBitmaps.resize(static_cast<size_t>(frames));
  FBitmaps.shrink_to_fit();
}

void TFrameBitmaps::FreeBitmaps() {
  for (TDisplayBitmap& bitmap : FBitmaps) FreeDisplayBitmap(&bitmap);
}

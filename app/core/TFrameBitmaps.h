#pragma once
// The display bitmaps of an image's frames and the path it was loaded from.
// The frame array holds as many bitmaps as the image has frames (at least one,
// at most kMaxFrames); frames are reached through Frame(), which is null
// outside the array.
#include "DisplayBitmap.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t kMaxFrames = 1024;

class TFrameBitmaps {
public:
  TFrameBitmaps();
  ~TFrameBitmaps();
  TFrameBitmaps(const TFrameBitmaps&) = delete;
  TFrameBitmaps& operator=(const TFrameBitmaps&) = delete;

  // The file the image was loaded from; the viewport reloads the image from it.
  std::string Path;

  int32_t Count() const { return static_cast<int32_t>(FBitmaps.size()); }
  TDisplayBitmap* Frame(int32_t frame);
  const TDisplayBitmap* Frame(int32_t frame) const;
  // Bytes of pixel data the frames hold.
  uint64_t PixelBytes() const;

private:
  friend class TImageStore;
  // Frees the pixels of frames beyond the new count, then sizes the array;
  // new frames are empty. Throws std::bad_alloc.
  void Resize(int32_t frames);
  void FreeBitmaps();

  std::vector<TDisplayBitmap> FBitmaps;
};

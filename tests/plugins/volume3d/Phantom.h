#pragma once
// A phantom series as display bitmaps with geometry: a bright sphere off the centre and a
// rod along the slices, 0.7 mm pixels and 1.5 mm slices.
#include "DisplayBitmap.h"
#include "Volume3dRecords.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

struct Phantom {
  static constexpr int kSize = 64, kSlices = 40;
  static constexpr float kPixel = 0.7f, kSlice = 1.5f;
  static constexpr double kSphereX = 42, kSphereY = 22, kSphereZ = 20, kSphereR = 7;  // voxels
  static constexpr int kRodX = 16, kRodY = 44;

  // The grey value of voxel (x, y, z), y counted from the top row.
  static uint8_t Value(int x, int y, int z) {
    const double dx = x - kSphereX, dy = y - kSphereY, dz = (z - kSphereZ) * kSlice / kPixel;
    if (dx * dx + dy * dy + dz * dz <= kSphereR * kSphereR) return 200;
    if (std::abs(x - kRodX) <= 1 && std::abs(y - kRodY) <= 1) return 250;
    return 20;
  }

  std::vector<std::unique_ptr<TDisplayBitmap>> bitmaps;
  std::vector<TMPRImageRecord> records;

  explicit Phantom(int slices = kSlices) {
    for (int z = 0; z < slices; ++z) {
      auto b = std::make_unique<TDisplayBitmap>();
      InitDisplayBitmap(b.get(), kSize, kSize, 8);
      AllocateDisplayBitmap(b.get());
      for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) b->Data[(kSize - 1 - y) * b->BytesPerLine + x] = Value(x, y, z);
      TMPRImageRecord r;
      std::memset(&r, 0, sizeof r);
      r.Bitmap = b.get();
      const float position[3] = {-20.0f, -30.0f, 100.0f + z * kSlice};
      const float orientation[6] = {1, 0, 0, 0, 1, 0};
      std::memcpy(r.ImagePosition, position, sizeof position);
      std::memcpy(r.ImageOrientation, orientation, sizeof orientation);
      r.PixelSpacing[0] = r.PixelSpacing[1] = kPixel;
      r.Selected = z == 0;
      records.push_back(r);
      bitmaps.push_back(std::move(b));
    }
  }
  ~Phantom() {
    for (auto& b : bitmaps) FreeDisplayBitmap(b.get());
  }
  Phantom(const Phantom&) = delete;
  Phantom& operator=(const Phantom&) = delete;
};

#pragma once
// The 8-bit volume a series becomes: slices ordered along their normal, the pixels as
// the file has them (the display bitmaps' turns, mirror and inversion undone).
#include "Volume3dRecords.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace volume3d {

struct Vec3 {
  double x = 0, y = 0, z = 0;
};
inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(Vec3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline double Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Length(Vec3 a);
Vec3 Normalised(Vec3 a);

// Voxel memory: large blocks on huge pages where the system allows, so that filling a
// volume is not paced by one page fault per 4 KiB. The largest block freed last is
// kept as a spare for the next volume of its size (a series removed and added again,
// as a refill does), so that a refill is not paced by the kernel clearing new pages.
struct VoxelFree {
  uint64_t bytes = 0;  // of a block that may become the spare; 0: freed at once
  void operator()(uint8_t* p) const;
};
using VoxelBuffer = std::unique_ptr<uint8_t[], VoxelFree>;
// bytes of uninitialised voxel memory; empty when there is not enough.
VoxelBuffer AllocateVoxels(uint64_t bytes);
// Frees the spare block (no render window is left to show a volume).
void ReleaseSpareVoxels();
// The bytes of the spare block.
uint64_t SpareVoxelBytes();

struct Volume {
  int32_t nx = 0, ny = 0, nz = 0;          // columns, rows, slices
  double sx = 1, sy = 1, sz = 1;           // mm between columns, rows and slices
  Vec3 origin;                             // patient position of voxel (0, 0, 0)
  Vec3 rowDir{1, 0, 0}, colDir{0, 1, 0}, normal{0, 0, 1};
  bool hasGeometry = false;
  // nz slices of ny rows of nx, top row first; not cleared when made (every voxel is
  // written once).
  VoxelBuffer voxels;
  std::array<TDisplayColor, 256> colours{};  // the series' palette (grey without one)

  bool Empty() const { return !voxels; }
  uint8_t At(int32_t x, int32_t y, int32_t z) const {
    return voxels[(static_cast<size_t>(z) * static_cast<size_t>(ny) + static_cast<size_t>(y)) * static_cast<size_t>(nx) +
                  static_cast<size_t>(x)];
  }
  const uint8_t* Slice(int32_t z) const { return voxels.get() + static_cast<size_t>(z) * static_cast<size_t>(nx) * ny; }
};

// The volume of a series. Records without a usable bitmap, of another size than the
// first usable one, or more than 1° off its plane are skipped. An empty volume when
// nothing is usable or when it would need more than memoryLimit bytes.
Volume BuildVolume(const TMPRImageRecord* records, int32_t count, uint64_t memoryLimit);

// The volume at half the resolution along each axis (the mean of 2 x 2 x 2 voxels);
// empty when the volume is.
Volume HalfVolume(const Volume& volume);

// The pixels of a display bitmap as the file has them (top row first), width x height
// of the file's image; 24-bit pixels become their luminance.
void ReadFilePixels(const TDisplayBitmap& bitmap, uint8_t* out, int32_t width, int32_t height);
// The file's size of a display bitmap: its own with the quarter turns undone.
void FileSize(const TDisplayBitmap& bitmap, int32_t& width, int32_t& height);

// Half of MemAvailable, the limit for a volume.
uint64_t VolumeMemoryLimit();

}  // namespace volume3d

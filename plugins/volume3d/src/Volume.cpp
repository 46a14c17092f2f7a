/*
 * Turns a set of image records into one block of 8-bit voxels and makes halved copies of such
 * volumes. BuildVolume picks the records that match the first usable one, sorts them along their
 * normal, and lets workers fill the slices through ReadFilePixels, which undoes the bitmap's
 * mirroring, turns and inversion. Voxel memory comes from AllocateVoxels and returns through
 * VoxelFree, which keeps one large block for the next volume; that spare is shared by all threads
 * under a lock.
 */
#include "Volume.h"

#include "WorkerPool.h"

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <fstream>
#include <mutex>
#include <new>
#include <sstream>

#include <sys/mman.h>

namespace volume3d {

double Length(Vec3 a) { return std::sqrt(Dot(a, a)); }

// A zero vector stays zero instead of becoming NaN, which lets BuildVolume recognise a missing
// orientation by its length.
Vec3 Normalised(Vec3 a) {
  const double l = Length(a);
  return l > 0 ? a * (1.0 / l) : Vec3{};
}

namespace {

constexpr uint64_t kHugePage = uint64_t(2) << 20;

// Holds at most one block, with bytes at 0 when there is none. The lock guards both fields.
struct Spare {
  std::mutex lock;
  uint8_t* block = nullptr;
  uint64_t bytes = 0;
};

Spare& spare() {
  static auto* s = new Spare;  // freed blocks may arrive while statics are destroyed
  return *s;
}

// The spare block when it has the size asked for; else it is freed (a volume of
// another size follows) and the result is null.
uint8_t* takeSpare(uint64_t bytes) {
  Spare& s = spare();
  std::lock_guard<std::mutex> g(s.lock);
  uint8_t* p = s.block;
  const bool fits = s.bytes == bytes;
  // The slot is emptied in both cases: the block now belongs to the caller or is about to be
  // freed.
  s.block = nullptr;
  s.bytes = 0;
  if (fits) return p;
  std::free(p);
  return nullptr;
}

}  // namespace

// A block with a size of 0 is freed at once. A larger one competes with the spare: the bigger of
// the two stays, the newer on a tie, and the swap leaves the loser in p to be freed.
void VoxelFree::operator()(uint8_t* p) const {
  if (!p) return;
  if (bytes > 0) {
    Spare& s = spare();
    std::lock_guard<std::mutex> g(s.lock);
    if (bytes >= s.bytes) {
      std::swap(p, s.block);
      s.bytes = bytes;
    }
  }
  std::free(p);
}

// The result is null for 0 bytes, for a size that would overflow when rounded and when memory runs
// out, so callers must check it. The contents are undefined; a reused spare still holds old
// voxels.
VoxelBuffer AllocateVoxels(uint64_t bytes) {
  if (bytes == 0 || bytes > SIZE_MAX - kHugePage) return VoxelBuffer();
  if (bytes < kHugePage) return VoxelBuffer(static_cast<uint8_t*>(std::malloc(bytes)));
  // aligned_alloc is given a multiple of the alignment, and equal rounded sizes let volumes of
  // slightly different size share the spare: 5 MiB becomes 6 MiB.
  const uint64_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  if (uint8_t* p = takeSpare(rounded)) return VoxelBuffer(p, VoxelFree{rounded});
  auto* p = static_cast<uint8_t*>(std::aligned_alloc(kHugePage, rounded));
  if (p) madvise(p, rounded, MADV_HUGEPAGE);  // a hint: without it the pages are small
  return VoxelBuffer(p, VoxelFree{rounded});
}

// No kept block has a size of 0, so asking for one frees whatever is there.
void ReleaseSpareVoxels() { takeSpare(0); }

uint64_t SpareVoxelBytes() {
  Spare& s = spare();
  std::lock_guard<std::mutex> g(s.lock);
  return s.bytes;
}

namespace {

// Where pixel (x, y) of the file's image lies in the display bitmap:
// xB = a x + b y + c, yB = d x + e y + f, y counted from the top.
struct PixelMap {
  int64_t a = 1, b = 0, c = 0, d = 0, e = 1, f = 0;
};

// Composes the mirroring first and the quarter turns after it. Width and height are those of the
// file's image; they swap with each turn and so end as the bitmap's own.
PixelMap mapOf(const TDisplayBitmap& bitmap, int32_t width, int32_t height) {
  PixelMap m;
  int64_t w = width, h = height;
  if (bitmap.Mirrored) {
    m.a = -m.a;
    m.b = -m.b;
    m.c = w - 1 - m.c;
  }
  for (int turn = 0; turn < (bitmap.Rotation & 3); ++turn) {
    // A clockwise quarter turn: (x, y) goes to (h - 1 - y, x).
    const PixelMap t{-m.d, -m.e, h - 1 - m.f, m.a, m.b, m.c};
    m = t;
    std::swap(w, h);
  }
  return m;
}

// ReadFilePixels relies on these checks: a line must hold at least the bytes of its pixels, in one
// of the two depths it can read.
bool usable(const TDisplayBitmap* b) {
  return b && (b->Flags & DISPLAY_BITMAP_ALLOCATED) && b->Data && b->Width > 0 && b->Height > 0 &&
         (b->BitsPerPixel == 8 || b->BitsPerPixel == 24) &&
         b->BytesPerLine >= b->Width * (b->BitsPerPixel / 8);
}

Vec3 vec(const float* v) { return {v[0], v[1], v[2]}; }

struct Slice {
  const TMPRImageRecord* record;
  double distance;
};

// Takes the vector by value because nth_element reorders it. With an even count the upper of the
// two middle values is returned.
double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

// Zero, negative, infinite and NaN spacings become 1, since they are later used as divisors.
double positive(double v) { return v > 0 && std::isfinite(v) ? v : 1.0; }

// n bytes of a row, each XOR invert.
void copyRow(uint8_t* out, const uint8_t* in, size_t n, uint8_t invert) {
  if (invert == 0) {
    std::memcpy(out, in, n);
    return;
  }
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(in[i] ^ invert);
}

}  // namespace

void FileSize(const TDisplayBitmap& bitmap, int32_t& width, int32_t& height) {
  width = bitmap.Width;
  height = bitmap.Height;
  if (bitmap.Rotation & 1) std::swap(width, height);
}

// Writes width * height bytes, top row first, with the size that FileSize gives. Bitmaps store the
// bottom row first, hence the reversed row index.
void ReadFilePixels(const TDisplayBitmap& bitmap, uint8_t* out, int32_t width, int32_t height) {
  if (bitmap.BitsPerPixel == 8 && !bitmap.Mirrored && (bitmap.Rotation & 3) == 0 && bitmap.Width == width &&
      bitmap.Height == height) {
    // Rows as they are, bottom row last.
    const uint8_t invert = bitmap.Inverted ? 255 : 0;
    for (int32_t y = 0; y < height; ++y) {
      copyRow(out, bitmap.Data + static_cast<size_t>(height - 1 - y) * bitmap.BytesPerLine, size_t(width), invert);
      out += width;
    }
    return;
  }
  const PixelMap m = mapOf(bitmap, width, height);
  const int bytes = bitmap.BitsPerPixel / 8;
  const uint8_t invert = bitmap.Inverted ? 255 : 0;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const int64_t xb = m.a * x + m.b * y + m.c, yb = m.d * x + m.e * y + m.f;
      uint8_t v = 0;
      if (xb >= 0 && yb >= 0 && xb < bitmap.Width && yb < bitmap.Height) {
        const uint8_t* p = bitmap.Data + static_cast<size_t>(bitmap.Height - 1 - yb) * bitmap.BytesPerLine +
                           static_cast<size_t>(xb) * bytes;
        // Grey from red, green and blue weighted in thousandths, blue being first in memory; 500
        // rounds to the nearest. Pure red gives (255 * 299 + 500) / 1000 = 76.
        v = bytes == 1 ? p[0] : static_cast<uint8_t>((p[2] * 299 + p[1] * 587 + p[0] * 114 + 500) / 1000);
      }
      *out++ = static_cast<uint8_t>(v ^ invert);
    }
  }
}

// The first usable record sets the size, palette, orientation and spacing, and records that differ
// in size or direction are left out. Without usable records, above the memory limit or when
// allocation fails, the volume comes back without voxels.
Volume BuildVolume(const TMPRImageRecord* records, int32_t count, uint64_t memoryLimit) {
  Volume v;
  for (int i = 0; i < 256; ++i) v.colours[i] = TDisplayColor{uint8_t(i), uint8_t(i), uint8_t(i), 0};
  if (!records || count <= 0) return v;
  int32_t width = 0, height = 0;
  const TMPRImageRecord* first = nullptr;
  for (int32_t i = 0; i < count && !first; ++i)
    if (usable(records[i].Bitmap)) {
      first = &records[i];
      FileSize(*first->Bitmap, width, height);
    }
  if (!first) return v;
  if (first->Palette) std::copy(first->Palette, first->Palette + 256, v.colours.begin());

  const Vec3 row = vec(first->ImageOrientation), col = vec(first->ImageOrientation + 3);
  const Vec3 normal = Normalised(Cross(row, col));
  // An orientation filled with zeros or with parallel vectors fails this test; the slices then
  // stay in the order of the records.
  v.hasGeometry = Length(row) > 0.5 && Length(col) > 0.5 && Length(normal) > 0.5;
  std::vector<Slice> slices;
  for (int32_t i = 0; i < count; ++i) {
    const TMPRImageRecord& r = records[i];
    if (!usable(r.Bitmap)) continue;
    int32_t w = 0, h = 0;
    FileSize(*r.Bitmap, w, h);
    if (w != width || h != height) continue;
    if (v.hasGeometry) {
      const Vec3 n = Normalised(Cross(vec(r.ImageOrientation), vec(r.ImageOrientation + 3)));
      if (Dot(n, normal) < std::cos(M_PI / 180.0)) continue;  // more than 1° off
    }
    slices.push_back({&r, v.hasGeometry ? Dot(vec(r.ImagePosition), normal) : 0.0});
  }
  if (v.hasGeometry)
    std::stable_sort(slices.begin(), slices.end(), [](const Slice& a, const Slice& b) { return a.distance < b.distance; });
  std::vector<double> steps;
  for (size_t i = 1; i < slices.size(); ++i) steps.push_back(slices[i].distance - slices[i - 1].distance);
  // The median keeps one missing slice from stretching the volume: positions 0, 5, 10 and 20 give
  // steps 5, 5 and 10, and a spacing of 5.
  const double step = median(steps);

  v.nx = width;
  v.ny = height;
  v.nz = static_cast<int32_t>(slices.size());
  v.sy = positive(first->PixelSpacing[0]);
  v.sx = positive(first->PixelSpacing[1]);
  v.sz = step > 1e-6 ? step : (first->PixelSpacing[0] > 0 ? double(first->PixelSpacing[0]) : 1.0);
  // With one slice, or most of them at the same place, there is no usable step, and the volume is
  // treated as having no position in space.
  if (v.hasGeometry && step > 1e-6) {
    v.rowDir = Normalised(row);
    v.colDir = Normalised(col);
    v.normal = normal;
    v.origin = vec(slices.front().record->ImagePosition);
  } else {
    v.hasGeometry = false;
  }
  const uint64_t bytes = uint64_t(v.nx) * uint64_t(v.ny) * uint64_t(v.nz);
  if (bytes == 0 || bytes > memoryLimit) return Volume{};
  v.voxels = AllocateVoxels(bytes);
  if (!v.voxels) return Volume{};
  // The work is split by huge page: the first write to a page of a new block makes the
  // kernel clear the whole page, so each page is cleared by the worker that fills it,
  // while the others fill theirs; two workers racing for one page would clear it twice.
  const uint64_t sliceBytes = uint64_t(v.nx) * uint64_t(v.ny);
  // A slice belongs to the page that holds its first byte. With 512 x 512 pixels a page holds 8
  // slices, so page 1 starts at slice 8. Neighbouring ranges share their boundary, so each slice
  // is filled exactly once.
  const auto firstSlice = [&](int32_t page) {
    const uint64_t slice = (uint64_t(page) * kHugePage + sliceBytes - 1) / sliceBytes;
    return static_cast<int32_t>(std::min<uint64_t>(uint64_t(v.nz), slice));
  };
  ParallelFor(static_cast<int32_t>((bytes + kHugePage - 1) / kHugePage), [&](int32_t begin, int32_t end) {
    for (int32_t z = firstSlice(begin); z < firstSlice(end); ++z)
      ReadFilePixels(*slices[size_t(z)].record->Bitmap, v.voxels.get() + size_t(z) * sliceBytes, v.nx, v.ny);
  });
  return v;
}

// Averages blocks of 2 x 2 x 2 voxels. The result is empty if v is empty or memory runs out.
Volume HalfVolume(const Volume& v) {
  Volume h;
  if (v.Empty()) return h;
  h.nx = std::max(1, v.nx / 2);
  h.ny = std::max(1, v.ny / 2);
  h.nz = std::max(1, v.nz / 2);
  // Keeps the physical size when a count is odd: 5 voxels of 1 mm become 2 of 2.5 mm.
  h.sx = v.sx * v.nx / h.nx;
  h.sy = v.sy * v.ny / h.ny;
  h.sz = v.sz * v.nz / h.nz;
  h.origin = v.origin;
  h.rowDir = v.rowDir;
  h.colDir = v.colDir;
  h.normal = v.normal;
  h.hasGeometry = v.hasGeometry;
  h.colours = v.colours;
  h.voxels = AllocateVoxels(uint64_t(h.nx) * h.ny * h.nz);
  if (!h.voxels) return Volume{};
  ParallelFor(h.nz, [&](int32_t z0, int32_t z1) {
    for (int32_t z = z0; z < z1; ++z)
      for (int32_t y = 0; y < h.ny; ++y)
        for (int32_t x = 0; x < h.nx; ++x) {
          unsigned sum = 0, n = 0;
          for (int32_t dz = 0; dz < 2; ++dz)
            for (int32_t dy = 0; dy < 2; ++dy)
              for (int32_t dx = 0; dx < 2; ++dx) {
                // The clamp matters for a side of a single voxel, which is then counted twice.
                const int32_t sx = std::min(2 * x + dx, v.nx - 1), sy = std::min(2 * y + dy, v.ny - 1),
                              sz = std::min(2 * z + dz, v.nz - 1);
                sum += v.At(sx, sy, sz);
                ++n;
              }
          h.voxels[(size_t(z) * h.ny + y) * h.nx + x] = uint8_t((sum + n / 2) / n);
        }
  });
  return h;
}

// Half of the memory the system reports as available, in bytes, or 1 GiB where that figure cannot
// be read.
uint64_t VolumeMemoryLimit() {
  std::ifstream in("/proc/meminfo");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("MemAvailable:", 0) == 0) {
      std::istringstream value(line.substr(13));
      uint64_t kb = 0;
      value >> kb;
      return (kb * 1024 + SpareVoxelBytes()) / 2;  // the spare is given back first
    }
  return uint64_t(1) << 30;
}

}  // namespace volume3d

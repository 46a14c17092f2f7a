// The 3D library on a 512 x 512 x 300 phantom drawn at 1010 x 944 (the viewer area of a
// 1280 x 1024 monitor), with a multithreaded streaming read of the volume as the
// bandwidth limit, and the compute-bound renders again on one worker. A quick run
// (XLUMO_BENCH_QUICK=1): one round on 30 slices, without the read from memory.
#include "BenchProcess.h"
#include "Palette3d.h"
#include "Scene.h"
#include "Volume.h"
#include "WorkerPool.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <unistd.h>

using namespace volume3d;

namespace {

constexpr int kSize = 512, kWidth = 1010, kHeight = 944;
const int kSlices = bench::orQuick(300, 30);
// Rounds of a figure: the full run's count, or one.
int rounds(int full) { return bench::orQuick(full, 1); }
constexpr uint64_t kHugePageBytes = uint64_t(2) << 20;

struct Series {
  std::vector<std::unique_ptr<TDisplayBitmap>> bitmaps;
  std::vector<TMPRImageRecord> records;
  Series() {
    for (int z = 0; z < kSlices; ++z) {
      auto b = std::make_unique<TDisplayBitmap>();
      InitDisplayBitmap(b.get(), kSize, kSize, 8);
      AllocateDisplayBitmap(b.get());
      for (int y = 0; y < kSize; ++y) {
        uint8_t* row = b->Data + size_t(kSize - 1 - y) * b->BytesPerLine;
        for (int x = 0; x < kSize; ++x) {
          const double dx = x - 300, dy = y - 220, dz = (z - kSlices / 2) * 2.0;
          const bool sphere = dx * dx + dy * dy + dz * dz < 90 * 90;
          const bool rod = std::abs(x - 150) < 12 && std::abs(y - 350) < 12;
          const bool body = (x - 256) * (x - 256) + (y - 256) * (y - 256) < 230 * 230;
          row[x] = sphere ? 200 : rod ? 250 : body ? uint8_t(60 + (x + y + z) % 20) : 0;
        }
      }
      TMPRImageRecord r;
      std::memset(&r, 0, sizeof r);
      r.Bitmap = b.get();
      const float position[3] = {0, 0, float(z * 1.5)}, orientation[6] = {1, 0, 0, 0, 1, 0};
      std::memcpy(r.ImagePosition, position, sizeof position);
      std::memcpy(r.ImageOrientation, orientation, sizeof orientation);
      r.PixelSpacing[0] = r.PixelSpacing[1] = 0.7f;
      records.push_back(r);
      bitmaps.push_back(std::move(b));
    }
  }
};

template <class F>
double bestMs(int rounds, F&& f) {
  double best = 1e30;
  for (int i = 0; i < rounds; ++i) {
    const auto t0 = bench::Clock::now();
    f();
    best = std::min(best, bench::ms(bench::Clock::now() - t0));
  }
  return best;
}

double streamingReadMs(const Volume& v) {
  std::atomic<uint64_t> sink{0};
  return bestMs(rounds(3), [&] {
    ParallelFor(v.nz, [&](int32_t z0, int32_t z1) {
      uint64_t acc = 0;
      const auto* p = reinterpret_cast<const uint64_t*>(v.Slice(z0));
      const size_t words = size_t(z1 - z0) * v.nx * v.ny / 8;
      for (size_t i = 0; i < words; ++i) acc += p[i];
      sink += acc;
    });
  });
}

// The all-worker and one-worker times of f, each the best of interleaved rounds: the
// machine is shared, and one disturbed run must not decide a speed-up.
template <class F>
void bothTimes(F&& f, double& full, double& single) {
  full = single = 1e30;
  for (int round = 0; round < rounds(5); ++round) {
    full = std::min(full, bestMs(1, f));
    SetWorkerLimit(1);
    single = std::min(single, bestMs(1, f));
    SetWorkerLimit(0);
  }
}

// Arithmetic alone, without memory traffic: the speed-up the machine gives at the moment.
double arithmeticSpeedUp() {
  std::atomic<uint64_t> sink{0};
  double full = 0, single = 0;
  bothTimes(
      [&] {
        ParallelFor(1024, [&](int32_t begin, int32_t end) {
          double acc = 0;
          for (int32_t t = begin; t < end; ++t) {
            double x = t * 1e-3;
            for (int k = 0; k < 5000; ++k) x = x * 0.999999 + std::sqrt(x + k * 1e-9);
            acc += x;
          }
          sink += uint64_t(acc);
        });
      },
      full, single);
  return single / full;
}

long peakKb() { return bench::statusKb("VmHWM"); }
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

}  // namespace

int main() {
  std::printf("3D library: %d x %d x %d phantom, frames of %d x %d, %d workers\n", kSize, kSize, kSlices, kWidth,
              kHeight, WorkerCount());
  Series series;
  const uint64_t volumeBytes = uint64_t(kSize) * kSize * kSlices;
  // AddSeries as a view opens a series: the first volume of a size gets new pages, which
  // the kernel clears as they are first written. A refill (the viewer removes the series
  // and adds it again) gets the memory of the volume it replaces. The machine is shared:
  // each round measures all in a row, so that the best of each comes from a quiet time.
  const auto addSeries = [&] { return BuildVolume(series.records.data(), kSlices, VolumeMemoryLimit()); };
  double readMs = 1e30, firstMs = 1e30, refillMs = 1e30, newPagesMs = 1e30;
  {
    const Volume probe = addSeries();
    for (int round = 0; round < rounds(9); ++round) {
      readMs = std::min(readMs, streamingReadMs(probe));
      ReleaseSpareVoxels();
      firstMs = std::min(firstMs, bestMs(1, [&] { addSeries(); }));
      refillMs = std::min(refillMs, bestMs(1, [&] { addSeries(); }));
      // The kernel's share of a first volume: its new pages alone, touched on the workers.
      ReleaseSpareVoxels();
      newPagesMs = std::min(newPagesMs, bestMs(1, [&] {
        VoxelBuffer block = AllocateVoxels(volumeBytes);
        ParallelFor(int32_t(volumeBytes / 4096), [&](int32_t begin, int32_t end) {
          for (int32_t page = begin; page < end; ++page) block[size_t(page) * 4096] = 1;
        });
      }));
    }
  }

  ReleaseSpareVoxels();
  const long before = bench::statusKb("VmRSS");
  resetPeak();
  Volume volume = addSeries();

  Scene scene;
  scene.SetVolume(std::move(volume));
  Frame frame;
  scene.SetMode(kVolume3d);
  scene.SetPalette(1, GreyRamp());
  // Interleaved with the read, which it is measured against.
  double mipAxis = 1e30;
  for (int round = 0; round < rounds(9); ++round) {
    readMs = std::min(readMs, streamingReadMs(scene.GetVolume()));
    mipAxis = std::min(mipAxis, bestMs(1, [&] { scene.RenderFull(frame, kWidth, kHeight); }));
  }
  std::printf("streaming read of the volume   %8.2f ms (the bandwidth limit)\n", readMs);
  std::printf("AddSeries, first volume        %8.2f ms  ratio %.2f  (goal <= 3)\n", firstMs, firstMs / readMs);
  std::printf("  its new pages alone          %8.2f ms  ratio %.2f  (the kernel clearing them)\n", newPagesMs,
              newPagesMs / readMs);
  std::printf("AddSeries, refill              %8.2f ms  ratio %.2f\n", refillMs, refillMs / readMs);
  std::printf("MIP along the slices           %8.2f ms  ratio %.2f  (goal <= 2)\n", mipAxis, mipAxis / readMs);

  const Rotation turned = Turn(0, M_PI / 6) * Turn(1, M_PI / 6);
  scene.SetRotation(turned);
  struct Case {
    const char* name;
    int palette;
  } cases[] = {{"MIP turned 30/30", 1}, {"volume rendering, palette 4", 4}};
  for (const Case& c : cases) {
    scene.SetPalette(c.palette, c.palette == 1 ? GreyRamp() : LoadPalette(c.palette, XLUMO_BIN_DIR));
    double full = 0, single = 0;
    bothTimes([&] { scene.RenderFull(frame, kWidth, kHeight); }, full, single);
    scene.Input(D3D_INPUT_PRESS, 10, 10, D3D_BUTTON_LEFT, 0, kWidth, kHeight);  // a drag runs
    const double draft = bestMs(rounds(3), [&] { scene.Render(frame, kWidth, kHeight); });
    scene.Input(D3D_INPUT_RELEASE, 10, 10, 0, 0, kWidth, kHeight);
    const double speedUp = single / full;
    std::printf("%-30s full %8.2f ms (%.1f x read)  drag %7.2f ms (goal <= 100)  speed-up %.2f on %d workers "
                "(goal >= %.2f)\n",
                c.name, full, full / readMs, draft, speedUp, WorkerCount(), 0.7 * WorkerCount());
  }
  std::printf("  arithmetic alone, no memory  speed-up %.2f (what the shared machine gives now)\n", arithmeticSpeedUp());
  scene.SetRotation(Rotation());
  scene.SetMode(kMpr2d);
  scene.SetPalette(1, GreyRamp());
  const double mpr = bestMs(rounds(5), [&] { scene.RenderFull(frame, kWidth, kHeight); });
  std::printf("2D MPR                         %8.2f ms  (goal <= 8)\n", mpr);
  const long peak = peakKb() - before;
  const double budget = (double(volumeBytes) * 1.2 + 2.0 * kWidth * kHeight * 4) / 1024;
  std::printf("library peak memory            %8ld KiB  ratio %.2f of 1.2 x volume + two frames (goal <= 1)\n", peak,
              peak / budget);

  // For comparison only: the read above finds the volume in the caches when they hold
  // it; this one streams a block four times the last-level cache from memory.
  const long cache = std::max(sysconf(_SC_LEVEL3_CACHE_SIZE), 64L << 20);
  const uint64_t blockBytes = std::min<uint64_t>(uint64_t(cache) * 4, VolumeMemoryLimit() / 2) / kHugePageBytes *
                              kHugePageBytes;
  if (blockBytes >= volumeBytes && !bench::quickRun()) {
    VoxelBuffer block = AllocateVoxels(blockBytes);
    if (block) {
      std::memset(block.get(), 1, blockBytes);
      const int32_t pages = int32_t(blockBytes / kHugePageBytes);
      std::atomic<uint64_t> sink{0};
      const double blockMs = bestMs(3, [&] {
        ParallelFor(pages, [&](int32_t p0, int32_t p1) {
          uint64_t acc = 0;
          const auto* p = reinterpret_cast<const uint64_t*>(block.get() + uint64_t(p0) * kHugePageBytes);
          const size_t words = size_t(p1 - p0) * kHugePageBytes / 8;
          for (size_t i = 0; i < words; ++i) acc += p[i];
          sink += acc;
        });
      });
      const double fromMemoryMs = blockMs * double(volumeBytes) / double(blockBytes);
      std::printf("read from memory, %5lu MiB     %8.2f GB/s: the volume's bytes in %.2f ms; first volume %.2f x that, "
                  "refill %.2f x\n",
                  static_cast<unsigned long>(blockBytes >> 20), double(blockBytes) / blockMs / 1e6, fromMemoryMs,
                  firstMs / fromMemoryMs, refillMs / fromMemoryMs);
    }
  }
  return 0;
}

// Loads a 300-slice CT series of 512x512 images into the store through the
// rendering library, and compares per image with DCMTK's dcm2pnm converting
// the same files with their window in the same run. Prints the time and the
// peak memory per image. A quick run (XLUMO_BENCH_QUICK=1): one round of 10 slices.
#include "BenchProcess.h"
#include "TImageLoader.h"
#include "TImageStore.h"
#include "TRenderLibTable.h"

#include <malloc.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace bench;

const int kSlices = orQuick(300, 10);

}  // namespace

int main() {
  char folderTemplate[] = "/tmp/xlumo_load_bench_XXXXXX";
  if (!mkdtemp(folderTemplate)) return 1;
  const std::string folder = folderTemplate;
  const std::string medium = folder + "/medium";
  if (run({XLUMO_SAMPLE_MEDIUM_TOOL, medium, std::to_string(kSlices)}) != 0) {
    std::fprintf(stderr, "load_bench: make-sample-medium failed\n");
    return 1;
  }
  const std::vector<std::string> files = sampleCtFiles(medium);
  uint64_t fileBytes = 0;
  for (const std::string& path : files) {
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) fileBytes += static_cast<uint64_t>(st.st_size);
  }
  std::vector<TLoadRow> rows;
  for (const std::string& path : files) rows.push_back({path, false});

  TRenderLibTable lib;
  if (!lib.LoadRenderLibrary(XLUMO_BIN_DIR, "CalyxorV.dll") || lib.BindEntries() < 17) {
    std::fprintf(stderr, "load_bench: the rendering library does not load\n");
    return 1;
  }
  TImageStore store;
  if (store.AllocStore() != kStoreOk) return 1;
  lib.WireStore(store);
  TImageLoader loader(store, lib, XLUMO_BIN_DIR);

  // Warm up the library (dictionary, decoders) on one image of another slot.
  loader.LoadSeries(nullptr, 198, 0, {rows.front()});
  store.FreeSeries(198);

  // Three rounds, each side's best taken, so that other work on the machine
  // weighs as little as possible on the ratio.
  const int kRounds = orQuick(3, 1);
  double loadMs = 1e300, loadCpuMs = 1e300, toolMs = 1e300, toolCpuMs = 1e300;
  long before = 0, peak = 0;
  uint64_t bitmapBytes = 0;
  for (int round = 0; round < kRounds; ++round) {
    const long roundBefore = statusKb("VmRSS");
    resetPeak();
    const auto start = Clock::now();
    const double startCpu = ownCpuMs();
    loader.LoadSeries(nullptr, 0, 0, rows);
    loadMs = std::min(loadMs, ms(Clock::now() - start) / static_cast<double>(rows.size()));
    loadCpuMs = std::min(loadCpuMs, (ownCpuMs() - startCpu) / static_cast<double>(rows.size()));
    const long roundPeak = statusKb("VmHWM");
    if (roundPeak - roundBefore > peak - before) {
      before = roundBefore;
      peak = roundPeak;
    }

    int failed = 0;
    bitmapBytes = 0;
    for (int32_t n = 1; n <= static_cast<int32_t>(rows.size()); ++n) {
      const TImageRecord* r = store.ImageRecords(0, n);
      const TFrameBitmaps* frames = store.FrameBitmaps(0, n);
      if (!r || !frames || r->ErrorImage || !frames->PixelBytes()) ++failed;
      if (frames) bitmapBytes += frames->PixelBytes();
    }
    if (failed || store.SeriesRecords(0)->ImageCount != static_cast<int32_t>(rows.size())) {
      std::fprintf(stderr, "load_bench: %d images did not load\n", failed);
      return 1;
    }
    store.FreeSeries(0);
    malloc_trim(0);  // the next round starts on fresh memory, as the first did

    // dcm2pnm: the file's first window, 8-bit output.
    double roundToolCpuMs = 0;
    const auto toolStart = Clock::now();
    for (const std::string& path : files) {
      if (run({"dcm2pnm", "--quiet", "--write-raw-pnm", "--use-window", "1", path, folder + "/out.pgm"},
              &roundToolCpuMs) != 0) {
        std::fprintf(stderr, "load_bench: dcm2pnm failed on %s\n", path.c_str());
        return 1;
      }
    }
    toolMs = std::min(toolMs, ms(Clock::now() - toolStart) / static_cast<double>(files.size()));
    toolCpuMs = std::min(toolCpuMs, roundToolCpuMs / static_cast<double>(files.size()));
  }
  store.ClearStore();

  const double count = static_cast<double>(files.size());
  const double perImageKb = static_cast<double>(peak - before) / count;
  const double fileKb = static_cast<double>(fileBytes) / 1024.0 / count;
  const double bitmapKb = static_cast<double>(bitmapBytes) / 1024.0 / count;
  const double limitKb = 2 * (fileKb + bitmapKb);
  std::printf("load: %zu CT images of 512x512, 16 bit, into the store (best of %d rounds)\n", files.size(), kRounds);
  std::printf("load: time     store %.3f ms per image, dcm2pnm %.3f ms per image\n", loadMs, toolMs);
  std::printf("load: cpu time store %.3f ms per image, dcm2pnm %.3f ms per image\n", loadCpuMs, toolCpuMs);
  std::printf("load: ratio dcm2pnm / store = %.1f, in processor time %.1f (goal: at least 10)\n", toolMs / loadMs,
              toolCpuMs / loadCpuMs);
  std::printf("load: memory   peak %.0f KiB per image (file %.0f KiB + bitmap %.0f KiB)\n", perImageKb, fileKb,
              bitmapKb);
  std::printf("load: memory ratio peak / (file + bitmap) = %.2f (goal: at most 2, limit %.0f KiB)\n",
              perImageKb / (fileKb + bitmapKb), limitKb);
  run({"rm", "-rf", folder});
  return 0;
}

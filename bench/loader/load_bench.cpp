// Loads a 300-slice CT series of 512x512 images into the store through the
// rendering library, and compares per image with DCMTK's dcm2pnm converting
// the same files with their window in the same run. Prints the time and the
// peak memory per image. Then the same series as compressed wrappers, which
// loading unwraps in memory (as from a read-only medium), against the plain
// files. A quick run (XLUMO_BENCH_QUICK=1): one round of 10 slices.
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
  const uint64_t fileBytes = totalBytes(files);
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

  // One load of the series: its time and processor time per image, and the peak
  // memory it took above what the process held before; false when an image did
  // not load.
  struct TRound {
    double ms = 1e300, cpuMs = 1e300;
    long before = 0, peak = 0;
    uint64_t bitmapBytes = 0;
  };
  const auto loadRound = [&](const std::vector<TLoadRow>& series, TRound& best) {
    const long roundBefore = statusKb("VmRSS");
    resetPeak();
    const auto start = Clock::now();
    const double startCpu = ownCpuMs();
    loader.LoadSeries(nullptr, 0, 0, series);
    best.ms = std::min(best.ms, ms(Clock::now() - start) / static_cast<double>(series.size()));
    best.cpuMs = std::min(best.cpuMs, (ownCpuMs() - startCpu) / static_cast<double>(series.size()));
    const long roundPeak = statusKb("VmHWM");
    if (roundPeak - roundBefore > best.peak - best.before) {
      best.before = roundBefore;
      best.peak = roundPeak;
    }
    int failed = 0;
    best.bitmapBytes = 0;
    for (int32_t n = 1; n <= static_cast<int32_t>(series.size()); ++n) {
      const TImageRecord* r = store.ImageRecords(0, n);
      const TFrameBitmaps* frames = store.FrameBitmaps(0, n);
      if (!r || !frames || r->ErrorImage || !frames->PixelBytes()) ++failed;
      if (frames) best.bitmapBytes += frames->PixelBytes();
    }
    const bool whole = failed == 0 && store.SeriesRecords(0)->ImageCount == static_cast<int32_t>(series.size());
    if (!whole) std::fprintf(stderr, "load_bench: %d images did not load\n", failed);
    store.FreeSeries(0);
    malloc_trim(0);  // the next round starts on fresh memory, as the first did
    return whole;
  };

  // Three rounds, each side's best taken, so that other work on the machine
  // weighs as little as possible on the ratio.
  const int kRounds = orQuick(3, 1);
  TRound plain;
  double toolMs = 1e300, toolCpuMs = 1e300;
  for (int round = 0; round < kRounds; ++round) {
    if (!loadRound(rows, plain)) return 1;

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

  // The same series as compressed wrappers, rounds of the two interleaved.
  const std::string wrappedMedium = folder + "/wrapped";
  if (run({XLUMO_SAMPLE_MEDIUM_TOOL, wrappedMedium, std::to_string(kSlices), "--wrap", "compressed"}) != 0) {
    std::fprintf(stderr, "load_bench: make-sample-medium --wrap failed\n");
    return 1;
  }
  const std::vector<std::string> wrappedFiles = sampleCtFiles(wrappedMedium);
  std::vector<TLoadRow> wrappedRows;
  for (const std::string& path : wrappedFiles) wrappedRows.push_back({path, false});
  const uint64_t wrapperBytes = totalBytes(wrappedFiles);
  if (wrappedRows.size() != rows.size()) return 1;
  TRound plainAgain, wrapped;
  for (int round = 0; round < kRounds; ++round)
    if (!loadRound(rows, plainAgain) || !loadRound(wrappedRows, wrapped)) return 1;
  store.ClearStore();

  const double count = static_cast<double>(files.size());
  const double perImageKb = static_cast<double>(plain.peak - plain.before) / count;
  const double fileKb = static_cast<double>(fileBytes) / 1024.0 / count;
  const double bitmapKb = static_cast<double>(plain.bitmapBytes) / 1024.0 / count;
  const double limitKb = 2 * (fileKb + bitmapKb);
  std::printf("load: %zu CT images of 512x512, 16 bit, into the store (best of %d rounds)\n", files.size(), kRounds);
  std::printf("load: time     store %.3f ms per image, dcm2pnm %.3f ms per image\n", plain.ms, toolMs);
  std::printf("load: cpu time store %.3f ms per image, dcm2pnm %.3f ms per image\n", plain.cpuMs, toolCpuMs);
  std::printf("load: ratio dcm2pnm / store = %.1f, in processor time %.1f (goal: at least 10)\n", toolMs / plain.ms,
              toolCpuMs / plain.cpuMs);
  std::printf("load: memory   peak %.0f KiB per image (file %.0f KiB + bitmap %.0f KiB)\n", perImageKb, fileKb,
              bitmapKb);
  std::printf("load: memory ratio peak / (file + bitmap) = %.2f (goal: at most 2, limit %.0f KiB)\n",
              perImageKb / (fileKb + bitmapKb), limitKb);
  const double plainPeakKb = static_cast<double>(plainAgain.peak - plainAgain.before) / count;
  const double wrappedPeakKb = static_cast<double>(wrapped.peak - wrapped.before) / count;
  std::printf("load: wrapped  compressed wrappers of %.0f KiB, unwrapped in memory: %.3f ms per image, the plain "
              "files %.3f ms; cpu %.3f ms, plain %.3f ms\n",
              static_cast<double>(wrapperBytes) / 1024.0 / count, wrapped.ms, plainAgain.ms, wrapped.cpuMs,
              plainAgain.cpuMs);
  std::printf("load: wrapped  memory peak %.0f KiB per image, the plain files %.0f KiB: ratio %.2f (goal: at most "
              "1.1, the unwrapped file held once)\n",
              wrappedPeakKb, plainPeakKb, wrappedPeakKb / plainPeakKb);
  run({"rm", "-rf", folder});
  return 0;
}

// Memory given back after a large series is freed: loads the 900 CT slices of a
// sample medium (512x512) into the store through the rendering library, then an MR
// series that stays loaded above them in the heap, frees the CT and prints the
// resident size before, loaded and after, against a fresh process that loaded the
// MR alone. Then open/free cycles of the CT and the MR: the resident size and the
// bytes in use by the heap after each free, which should not grow from cycle to cycle.
// A quick run (XLUMO_BENCH_QUICK=1): 30 slices, 3 cycles.
#include "BenchProcess.h"
#include "TImageLoader.h"
#include "TImageStore.h"
#include "TRenderLibTable.h"

#include <dirent.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace bench;

const int kSlices = orQuick(900, 30);
const int kCycles = orQuick(30, 3);

// Bytes the heap holds for the program (allocated and not freed).
size_t heapInUse() { return mallinfo2().uordblks + mallinfo2().hblkhd; }

// The files of a folder whose names start with prefix, in order.
std::vector<TLoadRow> rowsOf(const std::string& folder, const std::string& prefix) {
  std::vector<TLoadRow> rows;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* e = readdir(dir))
      if (std::string(e->d_name).rfind(prefix, 0) == 0) rows.push_back({folder + "/" + e->d_name, false});
    closedir(dir);
  }
  std::sort(rows.begin(), rows.end(), [](const TLoadRow& a, const TLoadRow& b) { return a.FileName < b.FileName; });
  return rows;
}

// The store and the loader as the viewer has them after its start.
struct TStoreSetup {
  TRenderLibTable Lib;
  TImageStore Store;
  std::unique_ptr<TImageLoader> Loader;
  bool Ok = false;
  TStoreSetup() {
    if (!Lib.LoadRenderLibrary(XLUMO_BIN_DIR, "CalyxorV.dll") || Lib.BindEntries() < 17) return;
    if (Store.AllocStore() != kStoreOk) return;
    Lib.WireStore(Store);
    Loader = std::make_unique<TImageLoader>(Store, Lib, XLUMO_BIN_DIR);
    Ok = true;
  }
  bool Load(int32_t slot, const std::vector<TLoadRow>& rows) {
    Loader->LoadSeries(nullptr, slot, 0, rows);
    return !rows.empty() && Store.SeriesRecords(slot)->ImageCount == static_cast<int32_t>(rows.size());
  }
};

// What a fresh process takes with the MR alone, written to out in KiB.
int freshProcess(const std::string& medium, const std::string& out) {
  TStoreSetup setup;
  if (!setup.Ok || !setup.Load(2, rowsOf(medium + "/MR", "S1"))) return 1;
  FILE* f = std::fopen(out.c_str(), "w");
  if (!f) return 1;
  std::fprintf(f, "%ld\n", statusKb("VmRSS"));
  return std::fclose(f) == 0 ? 0 : 1;
}

// The resident size of a fresh process with the MR loaded, in KiB; -1 on failure.
long freshWithMr(const std::string& medium, const std::string& folder) {
  char self[4096] = {};
  if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return -1;
  const std::string out = folder + "/fresh.txt";
  if (run({self, "--fresh", medium, out}) != 0) return -1;
  FILE* f = std::fopen(out.c_str(), "r");
  long kb = -1;
  if (f) {
    if (std::fscanf(f, "%ld", &kb) != 1) kb = -1;
    std::fclose(f);
  }
  return kb;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--fresh") return freshProcess(argv[2], argv[3]);

  char folderTemplate[] = "/tmp/xlumo_memory_bench_XXXXXX";
  if (!mkdtemp(folderTemplate)) return 1;
  const std::string folder = folderTemplate;
  const std::string medium = folder + "/medium";
  if (run({XLUMO_SAMPLE_MEDIUM_TOOL, medium, std::to_string(kSlices)}) != 0) {
    std::fprintf(stderr, "memory_bench: make-sample-medium failed\n");
    return 1;
  }
  const std::vector<std::string> ctFiles = sampleCtFiles(medium);
  std::vector<TLoadRow> ct;
  for (const std::string& path : ctFiles) ct.push_back({path, false});
  const uint64_t fileBytes = totalBytes(ctFiles);
  const std::vector<TLoadRow> mr = rowsOf(medium + "/MR", "S1");

  TStoreSetup setup;
  if (!setup.Ok) {
    std::fprintf(stderr, "memory_bench: the rendering library does not load\n");
    return 1;
  }
  const long before = statusKb("VmRSS");
  // The CT first, then the MR above it: freeing the CT leaves its memory below
  // blocks in use, as the viewer's other allocations do.
  if (!setup.Load(0, ct) || !setup.Load(2, mr)) {
    std::fprintf(stderr, "memory_bench: the series did not load\n");
    return 1;
  }
  const long loaded = statusKb("VmRSS");
  const auto freeStart = Clock::now();
  setup.Store.FreeSeries(0);
  const double freeMs = ms(Clock::now() - freeStart);
  const long after = statusKb("VmRSS");
  // Open/free cycles, as a user opens one study after the other.
  std::vector<long> residentAfter;
  std::vector<size_t> heapAfter;
  for (int cycle = 0; cycle < kCycles; ++cycle) {
    if (!setup.Load(0, ct)) {
      std::fprintf(stderr, "memory_bench: a cycle did not load\n");
      return 1;
    }
    setup.Store.FreeAllSeries();
    if (!setup.Load(2, mr)) return 1;
    setup.Store.FreeAllSeries();
    residentAfter.push_back(statusKb("VmRSS"));
    heapAfter.push_back(heapInUse());
  }
  const long fresh = freshWithMr(medium, folder);
  if (fresh <= 0) {
    std::fprintf(stderr, "memory_bench: the fresh process failed\n");
    return 1;
  }
  run({"rm", "-rf", folder});

  std::printf("memory: %zu CT slices of 512x512 (%.0f MiB of files), then %zu MR images that stay\n", ct.size(),
              static_cast<double>(fileBytes) / (1 << 20), mr.size());
  std::printf("memory: resident before %.0f MiB, loaded %.0f MiB, after freeing the CT %.0f MiB\n", before / 1024.0,
              loaded / 1024.0, after / 1024.0);
  std::printf("memory: freeing the CT took %.1f ms\n", freeMs);
  std::printf("memory: a fresh process with the MR alone %.0f MiB\n", fresh / 1024.0);
  std::printf("memory: ratio after / fresh = %.2f (goal: at most 1.2)\n", static_cast<double>(after) / fresh);
  // The first cycle settles what stays for good (tables, caches of the library).
  const size_t second = std::min<size_t>(1, residentAfter.size() - 1);
  const double cycles = std::max(1, kCycles - 2);
  std::printf("memory: %d open/free cycles of the CT and the MR: resident after the second %.1f MiB, after the last "
              "%.1f MiB; growth per cycle %.3f MiB, heap in use %.1f KiB per cycle (goal: 0)\n",
              kCycles, residentAfter[second] / 1024.0, residentAfter.back() / 1024.0,
              (residentAfter.back() - residentAfter[second]) / 1024.0 / cycles,
              (static_cast<double>(heapAfter.back()) - static_cast<double>(heapAfter[second])) / 1024.0 / cycles);
  return 0;
}

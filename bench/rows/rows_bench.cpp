// Reads the index rows of every file of a 300-slice CT folder file by file (the
// scan of a folder without an index), once without and once with thumbnails,
// and compares the time per file with gdcmscanner reading the same tags from
// the same folder in the same run. Prints the ratios and the thumbnail cost.
#include "BenchProcess.h"
#include "TBrowserThumbnail.h"
#include "TImageStore.h"
#include "TIndexRowReader.h"
#include "TRenderLibTable.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

using namespace bench;

namespace {

constexpr int kSlices = 300;
constexpr int kRounds = 5;

// The tags a row of the file scan is made of.
const char* const kTags[] = {"0010,0020", "0010,0010", "0010,0040", "0010,0030", "0008,0060",
                             "0008,1030", "0008,0020", "0020,0013", "0008,0018", "0008,103e",
                             "0018,0015", "0020,000d", "0020,0011", "0020,000e", "0008,0008"};

// The best of a few rounds, in ms per file: wall time, and processor time
// (this process's, and that of the programs it ran), which a busy machine
// disturbs less.
struct Best {
  double wall = 1e300, cpu = 1e300;
};

template <typename P, typename F>
Best best(P&& prepare, F&& round, size_t files) {
  Best result;
  for (int i = 0; i < kRounds; ++i) {
    prepare();
    double childCpu = 0;
    const double cpuStart = ownCpuMs();
    const auto start = Clock::now();
    if (!round(childCpu)) return Best{-1, -1};
    const double n = static_cast<double>(files);
    result.wall = std::min(result.wall, ms(Clock::now() - start) / n);
    result.cpu = std::min(result.cpu, (ownCpuMs() - cpuStart + childCpu) / n);
  }
  return result;
}

}  // namespace

int main() {
  char folderTemplate[] = "/tmp/xlumo_rows_bench_XXXXXX";
  if (!mkdtemp(folderTemplate)) return 1;
  const std::string folder = folderTemplate;
  const std::string medium = folder + "/medium";
  const std::string ct = medium + "/CT";
  if (run({XLUMO_SAMPLE_MEDIUM_TOOL, medium, std::to_string(kSlices)}, nullptr, true) != 0) {
    std::fprintf(stderr, "rows_bench: make-sample-medium failed\n");
    return 1;
  }
  std::vector<std::string> files;
  if (DIR* dir = opendir(ct.c_str())) {
    while (dirent* e = readdir(dir))
      if (e->d_type == DT_REG) files.push_back(ct + "/" + e->d_name);
    closedir(dir);
  }
  std::sort(files.begin(), files.end());

  TRenderLibTable lib;
  if (!lib.LoadRenderLibrary(XLUMO_BIN_DIR, "CalyxorV.dll") || lib.BindEntries() < 17) {
    std::fprintf(stderr, "rows_bench: the rendering library does not load\n");
    return 1;
  }
  TImageStore store;
  if (store.AllocStore() != kStoreOk) return 1;
  lib.WireStore(store);
  TIndexRowTable images, reports;
  TIndexRowReader reader(images, reports);
  TBrowserThumbnail thumbnails(store, lib);

  auto scan = [&](TBrowserThumbnail* writer) {
    reader.Attach(&store, &lib, writer);
    images.clear();
    for (const std::string& path : files) {
      uint64_t size = 0;
      if (reader.AddFileToList(path, size) != kRowsOk) return false;
    }
    return images.size() == files.size() && images.front().Caption != "UNKNOWN";
  };
  // Warm up the library (dictionary, scout rules) and the file cache.
  scan(nullptr);

  const auto nothing = [] {};
  // Every round writes its thumbnails anew, as the first scan of a medium does.
  const auto removeThumbnails = [&] { run({"rm", "-rf", ct + "/Thumb"}); };
  const Best rowsMs = best(nothing, [&](double&) { return scan(nullptr); }, files.size());
  const Best thumbMs = best(removeThumbnails, [&](double&) { return scan(&thumbnails); }, files.size());
  std::vector<std::string> scanner = {"gdcmscanner", "-d", ct};
  for (const char* tag : kTags) {
    scanner.push_back("-t");
    scanner.push_back(tag);
  }
  const Best gdcmMs = best(nothing, [&](double& cpu) { return run(scanner, &cpu, true) == 0; }, files.size());
  if (rowsMs.wall < 0 || thumbMs.wall < 0 || gdcmMs.wall < 0) {
    std::fprintf(stderr, "rows_bench: a round failed\n");
    return 1;
  }

  std::printf("rows: %zu files of a CT folder (512x512, 16 bit), best of %d rounds\n", files.size(), kRounds);
  for (const auto& [what, rows, thumb, gdcm] :
       {std::tuple{"time", rowsMs.wall, thumbMs.wall, gdcmMs.wall}, std::tuple{"cpu ", rowsMs.cpu, thumbMs.cpu, gdcmMs.cpu}}) {
    std::printf("rows: %s rows %.3f ms per file, rows and thumbnails %.3f ms, gdcmscanner %.3f ms\n", what, rows,
                thumb, gdcm);
    std::printf("rows: %s ratio rows / gdcmscanner = %.2f (goal: at most 1.5), with thumbnails %.2f (goal: at most 3)\n",
                what, rows / gdcm, thumb / gdcm);
    std::printf("rows: %s thumbnail cost %.3f ms per image (goal: at most 0.3)\n", what, thumb - rows);
  }
  run({"rm", "-rf", folder});
  return 0;
}

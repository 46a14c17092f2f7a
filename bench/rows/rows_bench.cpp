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
#include <vector>

using namespace bench;

namespace {

constexpr int kSlices = 300;
constexpr int kRounds = 5;

// The tags a row of the file scan is made of.
const char* const kTags[] = {"0010,0020", "0010,0010", "0010,0040", "0010,0030", "0008,0060",
                             "0008,1030", "0008,0020", "0020,0013", "0008,0018", "0008,103e",
                             "0018,0015", "0020,000d", "0020,0011", "0020,000e", "0008,0008"};

// The best of a few rounds, in ms per file.
template <typename F>
double best(F&& round, size_t files) {
  double result = 1e300;
  for (int i = 0; i < kRounds; ++i) {
    const auto start = Clock::now();
    if (!round()) return -1;
    result = std::min(result, ms(Clock::now() - start) / static_cast<double>(files));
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

  const double rowsMs = best([&] { return scan(nullptr); }, files.size());
  const double thumbMs = best([&] { return scan(&thumbnails); }, files.size());
  std::vector<std::string> scanner = {"gdcmscanner", "-d", ct};
  for (const char* tag : kTags) {
    scanner.push_back("-t");
    scanner.push_back(tag);
  }
  const double gdcmMs = best([&] { return run(scanner, nullptr, true) == 0; }, files.size());
  if (rowsMs < 0 || thumbMs < 0 || gdcmMs < 0) {
    std::fprintf(stderr, "rows_bench: a round failed\n");
    return 1;
  }

  std::printf("rows: %zu files of a CT folder (512x512, 16 bit), best of %d rounds\n", files.size(), kRounds);
  std::printf("rows: time  rows %.3f ms per file, rows and thumbnails %.3f ms, gdcmscanner %.3f ms\n", rowsMs,
              thumbMs, gdcmMs);
  std::printf("rows: ratio rows / gdcmscanner = %.2f (goal: at most 1.5), with thumbnails %.2f (goal: at most 3)\n",
              rowsMs / gdcmMs, thumbMs / gdcmMs);
  std::printf("rows: thumbnail cost %.3f ms per image (goal: at most 0.3)\n", thumbMs - rowsMs);
  run({"rm", "-rf", folder});
  return 0;
}

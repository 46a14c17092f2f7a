// An index file of 100,000 lines against 10 known download folders of 1,000 files
// each (every fifth line names a file of one of them, every thousandth of those a
// file whose ETag the folder's record keeps): TNEWDATAFORM::ReadUrlList, once with
// folders whose records keep validators (a local server confirms those files) and
// once with folders of an older version (their records keep none, so every line is
// fetched), against the baseline of one open per line and folder (timed on a tenth
// of the lines and scaled). Best of three rounds each. A quick run
// (XLUMO_BENCH_QUICK=1): one round, a tenth of the lines and files.
#include "BenchProcess.h"
#include "CoreFlags.h"
#include "Folders.h"
#include "LocalHttpServer.h"
#include "Settings.h"
#include "TApplication.h"
#include "TDcmDownLoadThread.h"
#include "TDownloadSources.h"
#include "TNEWDATAFORM.h"
#include "TRenderLibTable.h"
#include "TStringList.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

using bench::Clock;
using bench::ms;

constexpr int kFolders = 10;
const int kFilesPerFolder = bench::orQuick(1000, 100);
const int kLines = bench::orQuick(100000, 10000);
const int kRounds = bench::orQuick(3, 1);
constexpr double kGoalMs = 500;

// Every thousandth line that names a known file names one with validators.
constexpr int kKeptEvery = 1000;

LocalHttpServer* g_server = nullptr;

std::string fileName(int folder, int file) { return "IM" + std::to_string(folder * 100000 + file); }
std::string target(int folder, int file) { return "/files/s" + std::to_string(folder) + "/" + fileName(folder, file); }
std::string url(int folder, int file) { return g_server->url(target(folder, file)); }
std::string etagOf(int folder, int file) { return "\"" + fileName(folder, file) + "\""; }
bool keptWithValidators(int folder, int file) { return (folder * kFilesPerFolder + file) % kKeptEvery == 0; }

// Every fifth line names a file of a known folder; the others name new files.
std::string listText() {
  std::string text;
  for (int i = 0; i < kLines; ++i) {
    const int folder = i % kFolders;
    const int file = (i / kFolders) % kFilesPerFolder;
    text += (i % 5 == 0 ? url(folder, file) : g_server->url("/files/new/N" + std::to_string(i))) + "\r\n";
  }
  return text;
}

// The URLs of the list (a URL named again is one file) and those whose validators a
// record keeps.
int distinctUrls(bool keptOnly) {
  std::set<std::string> urls;
  for (int i = 0; i < kLines; ++i) {
    const int folder = i % kFolders, file = (i / kFolders) % kFilesPerFolder;
    const bool known = i % 5 == 0;
    if (keptOnly && !(known && keptWithValidators(folder, file))) continue;
    urls.insert(known ? url(folder, file) : "/files/new/N" + std::to_string(i));
  }
  return static_cast<int>(urls.size());
}
int keptLines() { return distinctUrls(true); }

void makeFolders(const std::string& base, bool withValidators, std::vector<std::string>& folders) {
  namespace fs = std::filesystem;
  for (int k = 0; k < kFolders; ++k) {
    const std::string folder = base + "/" + std::to_string(k + 10);
    fs::create_directories(folder);
    TDownloadSources sources;
    for (int f = 0; f < kFilesPerFolder; ++f) {
      std::ofstream(folder + "/" + fileName(k, f)) << "x";
      const bool kept = withValidators && keptWithValidators(k, f);
      sources.SetArrived(sources.Plan(url(k, f), fileName(k, f)), kept ? etagOf(k, f) : "", "");
    }
    sources.Finish();
    sources.Save(folder);
    folders.push_back(folder);
  }
}

class BenchDataform : public TNEWDATAFORM {
public:
  using TNEWDATAFORM::TNEWDATAFORM;
};

// The best time of ReadUrlList, its best processor time, and the lines it left.
double readUrlList(BenchDataform& form, const std::string& list, const std::string& text, double& cpu, int& left) {
  double best = 1e300;
  cpu = 1e300;
  for (int round = 0; round < kRounds; ++round) {
    std::ofstream(list, std::ios::binary) << text;
    const double cpuStart = bench::ownCpuMs();
    const auto start = Clock::now();
    left = form.ReadUrlList(list);
    best = std::min(best, ms(Clock::now() - start));
    cpu = std::min(cpu, bench::ownCpuMs() - cpuStart);
  }
  return best;
}

// The baseline: one open per line and folder, on the first tenth of the lines.
double openPerLine(const std::vector<std::string>& folders, const std::string& list) {
  TStringList lines;
  lines.LoadFromFile(list);
  double best = 1e300;
  for (int round = 0; round < kRounds; ++round) {
    int present = 0;
    const auto start = Clock::now();
    for (int i = 0; i < kLines / 10; ++i) {
      const std::string line = lines[i];
      const std::string name = line.substr(line.rfind('/') + 1);
      for (const std::string& folder : folders)
        if (CanOpenFile(folder + "/" + name)) {
          ++present;
          break;
        }
    }
    best = std::min(best, ms(Clock::now() - start) * 10);
    if (present == 0) std::fprintf(stderr, "the baseline found nothing\n");
  }
  return best;
}

}  // namespace

int main() {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  Application->Initialize();
  namespace fs = std::filesystem;
  char pattern[] = "/tmp/portal_list_bench-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string root = pattern;
  // The portal confirms the files whose validators the records keep.
  LocalHttpServer server(LocalHttpServer::Mode::Plain, 600000);
  g_server = &server;
  for (int k = 0; k < kFolders; ++k)
    for (int f = 0; f < kFilesPerFolder; ++f)
      if (keptWithValidators(k, f)) {
        HttpRoute route = HttpRoute::Ok("x");
        route.headers = {{"ETag", etagOf(k, f)}};
        server.route(target(k, f), route);
      }
  TRenderLibTable libraries;
  if (!libraries.LoadDownloadLibrary(XLUMO_BIN_DIR)) {
    std::fprintf(stderr, "download.so not found in %s\n", XLUMO_BIN_DIR);
    return 1;
  }
  BaseDir = root;
  const std::string text = listText();
  auto* form = new BenchDataform(nullptr);
  bool ok = true;
  double times[2] = {0, 0};
  double cpu[2] = {0, 0};
  double baseline = 0;
  for (int variant = 0; variant < 2; ++variant) {
    const std::string base = root + (variant == 0 ? "/recorded" : "/older");
    std::vector<std::string> folders;
    makeFolders(base, variant == 0, folders);
    form->WebPortalDirList.Clear();
    for (const std::string& folder : folders) form->WebPortalDirList.Add(folder);
    int left = 0;
    times[variant] = readUrlList(*form, base + "/list.txt", text, cpu[variant], left);
    const int expected = distinctUrls(false) - (variant == 0 ? keptLines() : 0);
    if (left != expected) {
      std::fprintf(stderr, "ReadUrlList left %d lines, not %d\n", left, expected);
      ok = false;
    }
    if (variant == 1) {
      std::ofstream(base + "/list.txt", std::ios::binary) << text;
      baseline = openPerLine(folders, base + "/list.txt");
    }
  }
  StopDownloadThread();
  delete form;
  fs::remove_all(root);

  std::printf("portal index file: %d lines against %d folders of %d files (%d confirmed by the server), best of %d "
              "rounds\n",
              kLines, kFolders, kFilesPerFolder, keptLines(), kRounds);
  std::printf("  one open per line and folder   %9.1f ms (a tenth of the lines, scaled)\n", baseline);
  const char* const names[2] = {"with validators ", "older records   "};
  for (int variant = 0; variant < 2; ++variant)
    std::printf("  ReadUrlList, %s  %9.1f ms (processor %.1f ms)   ratio %.3f   goal <= %.0f ms: %s\n",
                names[variant], times[variant], cpu[variant], times[variant] / baseline, kGoalMs,
                times[variant] <= kGoalMs ? "met" : "MISSED");
  return ok ? 0 : 1;
}

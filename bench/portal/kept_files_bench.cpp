// The kept files of a link confirmed by a portal that takes 50 ms for each answer:
// TNEWDATAFORM::ReadUrlList over an index file of 500 URLs whose files a known download
// folder keeps with their ETags (plain HEAD requests, up to 8 at a time), against the
// baseline of the same HEAD requests one after the other through the download library,
// timed in one run. The floor is the time of the answers alone, 8 at a time (500 files:
// 63 rounds, 3,150 ms). Goal: at most 1.05 times the floor. A quick run
// (XLUMO_BENCH_QUICK=1): 16 files.
#include "BenchProcess.h"
#include "CoreFlags.h"
#include "DownloadRecords.h"
#include "LocalHttpServer.h"
#include "Settings.h"
#include "TApplication.h"
#include "TDcmDownLoadThread.h"
#include "TDownloadSources.h"
#include "TDownloadStore.h"
#include "TNEWDATAFORM.h"
#include "TRenderLibTable.h"
#include "WinApi.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using bench::Clock;
using bench::ms;

const int kFiles = bench::orQuick(500, 16);
constexpr int kAnswerMs = 50;
constexpr int kConnections = 8;
constexpr double kGoalRatio = 1.05;  // to the floor

std::string target(int file) { return "/files/k/IM" + std::to_string(100000 + file); }

class BenchDataform : public TNEWDATAFORM {
public:
  using TNEWDATAFORM::TNEWDATAFORM;
};

}  // namespace

int main() {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  Application->Initialize();
  namespace fs = std::filesystem;
  char pattern[] = "/tmp/kept_files_bench-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string root = pattern;
  LocalHttpServer server(LocalHttpServer::Mode::Plain, 600000);
  TRenderLibTable libraries;
  if (!libraries.LoadDownloadLibrary(XLUMO_BIN_DIR)) {
    std::fprintf(stderr, "download.so not found in %s\n", XLUMO_BIN_DIR);
    return 1;
  }
  // One download folder keeps every file of the list, with the ETag the portal sends.
  BaseDir = root;
  const std::string folder = root + "/1k";
  fs::create_directories(folder);
  TDownloadSources sources;
  std::string list;
  for (int i = 0; i < kFiles; ++i) {
    const std::string name = target(i).substr(target(i).rfind('/') + 1);
    const std::string etag = "\"k" + std::to_string(i) + "\"";
    HttpRoute route = HttpRoute::Ok("x");
    route.headers = {{"ETag", etag}};
    route.delayMs = kAnswerMs;
    server.route(target(i), route);
    std::ofstream(folder + "/" + name) << "x";
    sources.SetArrived(sources.Plan(server.url(target(i)), name), etag, "");
    list += server.url(target(i)) + "\r\n";
  }
  sources.Finish();
  TDownloadStore::SaveRecord(folder, sources);

  auto* form = new BenchDataform(nullptr);
  form->WebPortalDirList.Add(folder);
  std::ofstream(root + "/list.txt", std::ios::binary) << list;
  const auto start = Clock::now();
  const int left = form->ReadUrlList(root + "/list.txt");
  const double confirmed = ms(Clock::now() - start);

  // The baseline: the same requests one after the other.
  const auto heads = reinterpret_cast<HeadFilesFromURLs_t>(GetProcAddress(libraries.hDownloadDll, "HeadFilesFromURLs"));
  std::vector<std::string> urls;
  for (int i = 0; i < kFiles; ++i) urls.push_back(server.url(target(i)));
  std::vector<TDownloadHead> asked(urls.size());
  for (size_t i = 0; i < urls.size(); ++i) asked[i].Url = urls[i].c_str();
  const auto baselineStart = Clock::now();
  const int answered = heads ? heads(asked.data(), static_cast<int32_t>(asked.size()), 1) : 0;
  const double oneByOne = ms(Clock::now() - baselineStart);
  StopDownloadThread();
  delete form;
  fs::remove_all(root);

  const bool ok = left == 0 && answered == kFiles;
  if (!ok) std::fprintf(stderr, "ReadUrlList left %d lines; the baseline had %d answers of %d\n", left, answered, kFiles);
  std::printf("kept files of a link: %d files, %d ms for each answer\n", kFiles, kAnswerMs);
  std::printf("  one after the other          %9.1f ms\n", oneByOne);
  // The answers alone, kConnections at a time.
  const double floorMs = static_cast<double>((kFiles + kConnections - 1) / kConnections) * kAnswerMs;
  const double toFloor = confirmed / floorMs;
  std::printf("  ReadUrlList, %d connections   %9.1f ms   ratio to one after the other %.3f\n", kConnections,
              confirmed, confirmed / oneByOne);
  std::printf("  floor of %d connections      %9.1f ms   ratio to the floor %.3f   goal <= %.2f: %s\n",
              kConnections, floorMs, toFloor, kGoalRatio, toFloor <= kGoalRatio ? "met" : "MISSED");
  std::fflush(stdout);
  return ok ? 0 : 1;
}

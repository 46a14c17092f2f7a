// A link whose kept files lie on a host that has fallen silent, clicked together with a
// later link of another host: how long the later link waits for it, as a ratio to one
// LowSpeedSeconds (2 s), with 24 and with 500 kept files. The main window's own steps
// (TEXT, WEBF, the check of the kept files, the download thread) against local servers;
// the later link's time alone, measured in the same run, is taken off. Goal: a ratio of
// at most 1.2 at both sizes. A quick run (XLUMO_BENCH_QUICK=1): 24 and 40 files, 1 s.
#include "BenchProcess.h"
#include "CommandText.h"
#include "CoreFlags.h"
#include "LocalHttpServer.h"
#include "MessageBox.h"
#include "Settings.h"
#include "TApplication.h"
#include "TDcmDownLoadThread.h"
#include "TDownloadSources.h"
#include "TDownloadStore.h"
#include "TNEWDATAFORM.h"
#include "TRenderLibTable.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using bench::Clock;
using bench::ms;

const int kLowSpeedSeconds = bench::orQuick(2, 1);
constexpr double kGoal = 1.2;

// The boxes of the failed link are counted, never shown.
class CountedBoxes : public IMessageBoxBackend {
public:
  int Show(HWND, const std::string&, const std::string&, UINT) override {
    ++shown;
    return IDOK;
  }
  int shown = 0;
};

// The main window without scans: a folder that arrives is only noted.
class BenchDataform : public TNEWDATAFORM {
public:
  using TNEWDATAFORM::TNEWDATAFORM;
  void AddDownloadedFolder(const std::string& Folder) override {
    arrived.push_back(Folder);
    TNEWDATAFORM::AddDownloadedFolder(Folder);
  }
  int ScanContentFolder() override { return 0; }
  void UnloadLibraries() override {}
  std::vector<std::string> arrived;
};

// A file that the viewer takes for DICOM data by its first bytes: a preamble, "DICM" and
// the meta group's length element, then one element.
std::string dicomBytes() {
  return std::string(128, '\0') + "DICM" + std::string("\x02\x00\x00\x00UL\x04\x00\x04\x00\x00\x00", 12) +
         std::string("\x10\x00\x10\x00PN\x04\x00Test", 12);
}

bool pumpUntil(const std::function<bool()>& done, double timeoutMs) {
  const auto start = Clock::now();
  while (!done()) {
    if (ms(Clock::now() - start) > timeoutMs) return false;
    Application->ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

bool post(const std::string& url) { return PostDataformCommand(std::string(CommandPrefix) + "TEXT:" + url); }

struct Figures {
  double alone = 0, together = 0;
  bool ok = false;
};

// Kept files of the silent host in a download folder, and two links on the portal: the
// later one alone first, then both at once.
Figures measure(int kept, const std::string& root) {
  namespace fs = std::filesystem;
  Figures figures;
  BaseDir = root;
  const std::string folder = root + "/1k";
  fs::create_directories(folder);
  LocalHttpServer silent(LocalHttpServer::Mode::Plain, 600000);
  LocalHttpServer portal(LocalHttpServer::Mode::Plain, 600000);
  HttpRoute never = HttpRoute::Ok("late");
  never.gate = "never";
  TDownloadSources sources;
  std::string list;
  for (int i = 0; i < kept; ++i) {
    const std::string name = "IM" + std::to_string(100000 + i);
    silent.route("/files/k/" + name, never);
    std::ofstream(folder + "/" + name) << dicomBytes();
    sources.SetArrived(sources.Plan(silent.url("/files/k/" + name), name), "\"k" + std::to_string(i) + "\"", "");
    list += silent.url("/files/k/" + name) + "\r\n";
  }
  sources.Finish();
  TDownloadStore::SaveRecord(folder, sources);
  portal.route("/files/k/list.txt", HttpRoute::Ok(list));
  for (const char* later : {"a", "b"}) {
    const std::string target = std::string("/files/") + later + "/IM1";
    portal.route(target, HttpRoute::Ok(dicomBytes()));
    portal.route(std::string("/files/") + later + "/list.txt", HttpRoute::Ok(portal.url(target) + "\r\n"));
  }
  portal.route("/inc/delList.asp", HttpRoute::Ok("ok"));

  auto* form = new BenchDataform(nullptr);
  form->Handle();
  NEWDATAFORM = form;
  form->WebPortalDirList.Add(folder);
  // The later link alone.
  auto start = Clock::now();
  bool ok = post(portal.url("/files/a/list.txt")) && pumpUntil([&] { return form->arrived.size() == 1; }, 60000);
  figures.alone = ms(Clock::now() - start);
  // Both at once: the one with the silent host's kept files first. Its kept study comes
  // forward as well; the later link's folder is the one waited for.
  const auto later = [&] {
    return std::count_if(form->arrived.begin(), form->arrived.end(),
                         [](const std::string& f) { return f.find("/1k") == std::string::npos; });
  };
  start = Clock::now();
  ok = ok && post(portal.url("/files/k/list.txt")) && post(portal.url("/files/b/list.txt")) &&
       pumpUntil([&] { return later() == 2; }, 600000);
  figures.together = ms(Clock::now() - start);
  figures.ok = ok;
  AbortFlag = true;
  StopDownloadThread();
  Application->ProcessMessages();
  AbortFlag = false;
  NEWDATAFORM = nullptr;
  delete form;
  silent.stop();
  return figures;
}

}  // namespace

int main() {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  Application->Initialize();
  CountedBoxes boxes;
  SetMessageBoxBackend(&boxes);
  TRenderLibTable libraries;
  if (!libraries.LoadDownloadLibrary(XLUMO_BIN_DIR)) {
    std::fprintf(stderr, "download.so not found in %s\n", XLUMO_BIN_DIR);
    return 1;
  }
  PortalMode = true;
  LowSpeedSeconds = kLowSpeedSeconds;
  bool ok = true;
  std::printf("a link whose kept files lie on a silent host, and a later link (LowSpeedSeconds %d)\n",
              kLowSpeedSeconds);
  for (const int kept : {24, bench::orQuick(500, 40)}) {
    char pattern[] = "/tmp/silent_host_bench-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const Figures f = measure(kept, pattern);
    std::filesystem::remove_all(pattern);
    const double wait = f.together - f.alone;
    const double ratio = wait / (kLowSpeedSeconds * 1000.0);
    if (!f.ok) std::fprintf(stderr, "%d kept files: the later link did not arrive\n", kept);
    ok = ok && f.ok;
    std::printf("  %4d kept files: later link alone %8.1f ms, after the silent one %8.1f ms: waited %8.1f ms   "
                "ratio %.3f   goal <= %.1f: %s\n",
                kept, f.alone, f.together, wait, ratio, kGoal, ratio <= kGoal ? "met" : "MISSED");
  }
  std::fflush(stdout);
  SetMessageBoxBackend(nullptr);
  return ok ? 0 : 1;
}

// How long a start from a portal link takes to ask for the link's list: the real
// program (offscreen) started with a link to a local server, once with 10 saved
// download folders of 20 images each in dirs.txt (each a study of its own, indexed by
// an earlier run) and once with none, in the same run, rounds alternating. The time
// runs from the program's start to the server's receipt of the list's request;
// the figure is the median of five rounds each. Goal: the saved folders make it no
// more than 1 s later. A quick run (XLUMO_BENCH_QUICK=1): one round, 2 folders of 3
// images.
#include "BenchProcess.h"
#include "DicomFiles.h"
#include "LocalHttpServer.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using bench::Clock;
using bench::ms;

const int kSavedFolders = bench::orQuick(10, 2);
const int kImages = bench::orQuick(20, 3);
const int kRounds = bench::orQuick(5, 1);
constexpr double kGoalMs = 1000;
constexpr int kWaitMs = 120000;

void writeText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A study of kImages images of 256 x 256 pixels.
bool writeStudy(const std::string& folder, int study) {
  fs::create_directories(folder);
  for (int i = 0; i < kImages; ++i) {
    dicomfiles::Image image;
    image.rows = image.columns = 256;
    image.patientName = "Gespeichert^" + std::to_string(study);
    image.studyUid = "1.2.826.0.1.3680043.9.7433.207." + std::to_string(study);
    image.seriesUid = image.studyUid + ".1";
    image.sopUid = image.seriesUid + "." + std::to_string(i + 1);
    image.instanceNumber = std::to_string(i + 1);
    char name[16];
    std::snprintf(name, sizeof name, "IM%05d", i);
    if (!dicomfiles::write(image, folder + "/" + name)) return false;
  }
  return true;
}

// The files of one configuration: the user's settings, the runtime folder, and the
// download base folder as an earlier run left it (kept aside, copied anew per round).
struct Home {
  std::string root, config, cache, runtime, base, kept;

  explicit Home(const std::string& Root)
      : root(Root), config(Root + "/config"), cache(Root + "/cache"), runtime(Root + "/run"),
        base(Root + "/cache/xlumo/portal"), kept(Root + "/kept") {
    fs::create_directories(config + "/xlumo");
    // No prune of a saved folder, no update check.
    writeText(config + "/xlumo/qorbo.ini", "[WebPortal]\nMaxDownloads=100\nUpAppStart=0\n");
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
  }
  void restoreBase() const {
    fs::remove_all(cache);
    fs::create_directories(fs::path(base).parent_path());
    fs::copy(kept, base, fs::copy_options::recursive);
  }
  void keepBase() const {
    fs::remove_all(kept);
    fs::copy(base, kept, fs::copy_options::recursive);
  }
};

pid_t startViewer(const Home& home, const std::string& link) {
  std::vector<std::string> env = {"HOME=" + home.root, "XDG_CONFIG_HOME=" + home.config,
                                  "XDG_CACHE_HOME=" + home.cache, "XDG_RUNTIME_DIR=" + home.runtime,
                                  "QT_QPA_PLATFORM=offscreen"};
  if (const char* path = std::getenv("PATH")) env.push_back(std::string("PATH=") + path);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string program = XLUMO_BIN_DIR "/xlumo", argument = link;
  char* argv[] = {program.data(), argument.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? pid : -1;
}

size_t requestsOf(const LocalHttpServer& server, const std::string& target) {
  size_t n = 0;
  for (const HttpRequest& r : server.requests()) n += r.target == target;
  return n;
}

// Waits until the condition holds; false when the time runs out.
template <class Condition>
bool waitFor(Condition condition, int timeoutMs = kWaitMs) {
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!condition()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

void endViewer(pid_t pid) {
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// One start: the milliseconds until the list was asked for; -1 when it was not.
double timedStart(const Home& home, LocalHttpServer& server, const std::string& link, const std::string& list) {
  home.restoreBase();
  const size_t before = requestsOf(server, list);
  const auto start = Clock::now();
  const pid_t pid = startViewer(home, link);
  if (pid < 0) return -1;
  const bool asked = waitFor([&] { return requestsOf(server, list) > before; });
  const double elapsed = ms(Clock::now() - start);
  endViewer(pid);
  return asked ? elapsed : -1;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main() {
  char pattern[] = "/tmp/start_wait_bench-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string root = pattern;
  LocalHttpServer server(LocalHttpServer::Mode::Plain, 3600000);
  dicomfiles::Image linked;
  linked.patientName = "Link^Neu";
  linked.studyUid = "1.2.826.0.1.3680043.9.7433.207.999";
  linked.seriesUid = linked.studyUid + ".1";
  linked.sopUid = linked.seriesUid + ".1";
  if (!dicomfiles::write(linked, root + "/linked.dcm")) return 1;
  server.route("/files/new/IM00001", HttpRoute::Ok(readFile(root + "/linked.dcm")));
  server.route("/files/new/list.txt", HttpRoute::Ok(server.url("/files/new/IM00001") + "\r\n"));
  server.route("/inc/delList.asp", HttpRoute::Ok("ok"));
  const std::string list = "/files/new/list.txt";
  const std::string link = "qorbo:TEXT:" + server.url(list);

  // Each configuration is started once first: its monitor settings are written, and
  // the saved folders are indexed, as a run before this one would have left them.
  const Home none(root + "/none"), saved(root + "/saved");
  bool ok = true;
  for (const Home* home : {&none, &saved}) {
    fs::create_directories(home->base);
    std::string dirs;
    for (int k = 0; home == &saved && k < kSavedFolders; ++k) {
      const std::string folder = home->base + "/s" + std::to_string(k);
      ok = writeStudy(folder, k) && ok;
      dirs += folder + "\r\n";
    }
    writeText(home->base + "/dirs.txt", dirs);
    home->keepBase();
    home->restoreBase();
    const pid_t pid = startViewer(*home, link);
    // Indexed: every saved folder has its content.xml, and the link's study arrived.
    const bool indexed = pid > 0 && waitFor([&] {
      for (int k = 0; home == &saved && k < kSavedFolders; ++k)
        if (!fs::exists(home->base + "/s" + std::to_string(k) + "/content.xml")) return false;
      return requestsOf(server, "/files/new/IM00001") > 0;
    });
    if (pid > 0) endViewer(pid);
    if (!indexed) {
      std::fprintf(stderr, "the first start did not index its folders\n");
      ok = false;
    }
    // The indexes stay; the link's own folder goes, and dirs.txt lists the saved ones.
    for (int k = 0; home == &saved && k < kSavedFolders; ++k)
      fs::copy(home->base + "/s" + std::to_string(k), home->kept + "/s" + std::to_string(k),
               fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }

  std::vector<double> times[2];
  for (int round = 0; round < kRounds && ok; ++round)
    for (int variant = 0; variant < 2; ++variant) {
      const double t = timedStart(variant == 0 ? none : saved, server, link, list);
      if (t < 0) {
        std::fprintf(stderr, "a start did not ask for its list within %d s\n", kWaitMs / 1000);
        ok = false;
        break;
      }
      times[variant].push_back(t);
    }
  fs::remove_all(root);
  if (!ok) return 1;

  const double without = median(times[0]), with = median(times[1]);
  std::printf("start from a portal link until its list is asked for (the program's start included), median of %d "
              "rounds\n",
              kRounds);
  std::printf("  no saved folders                   %9.1f ms\n", without);
  std::printf("  %2d saved folders of %2d images      %9.1f ms   later by %.1f ms   ratio %.3f   goal <= %.0f ms "
              "later: %s\n",
              kSavedFolders, kImages, with, with - without, with / without, kGoalMs,
              with - without <= kGoalMs ? "met" : "MISSED");
  return 0;
}

// xlumo-walk [--seconds N] [--seed S] [--keep] [--shots N]
// A seeded random walk through the real viewer of this build (tests/app/walk/Walk.h):
// makes a temporary folder, points the home, the user's folders, the temporary folder
// and the print server into it, and runs the walk on an X server of its own
// (tests/support/xvfb-session) under openbox (tests/support/openbox-session). Prints
// the seed, and at a fault the last 50 inputs; exits 0 when the walk found no fault.
// The folder goes unless the walk found a fault or --keep is given; --shots N keeps a
// screenshot after every Nth input there (shot-<input>.bmp). The seed is drawn when
// none is given; the same seed replays the same walk.
#include "RunProgram.h"
#include "Walk.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>

namespace {

int usage() {
  std::cerr << "usage: xlumo-walk [--seconds N] [--seed S] [--keep] [--shots N]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  TWalkOptions options;
  options.ProgramDir = XLUMO_BIN_DIR;
  options.ToolsDir = XLUMO_BUILD_DIR "/tools/bin";
  bool seeded = false, keep = false;
  std::string inside;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool value = i + 1 < argc;
    if (a == "--seconds" && value)
      options.Seconds = std::atoi(argv[++i]);
    else if (a == "--seed" && value)
      options.Seed = std::strtoull(argv[++i], nullptr, 10), seeded = true;
    else if (a == "--keep")
      keep = true;
    else if (a == "--shots" && value)
      options.ShotEvery = std::atoi(argv[++i]), keep = true;
    else if (a == "--inside" && value)
      inside = argv[++i];
    else
      return usage();
  }
  if (options.Seconds <= 0) return usage();

  if (!inside.empty()) {
    // On the walk's own display, with its folders set.
    options.Folder = inside;
    return TWalk(options).Run();
  }

  if (!seeded)
    options.Seed =
        std::random_device()() ^ static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  const char* tmp = std::getenv("TMPDIR");
  std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/xlumo-walk-XXXXXX";
  if (!mkdtemp(folder.data())) {
    std::cerr << "xlumo-walk: no temporary folder\n";
    return 1;
  }
  namespace fs = std::filesystem;
  for (const char* sub : {"home", "config", "cache", "data", "state", "tmp"})
    fs::create_directories(folder + "/" + sub);
  fs::create_directories(folder + "/run");
  chmod((folder + "/run").c_str(), 0700);
  // Everything the program, the X server and the window manager write stays inside.
  setenv("HOME", (folder + "/home").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
  setenv("XDG_CACHE_HOME", (folder + "/cache").c_str(), 1);
  setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
  setenv("XDG_STATE_HOME", (folder + "/state").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (folder + "/run").c_str(), 1);
  setenv("TMPDIR", (folder + "/tmp").c_str(), 1);
  // No print server: only the program's PDF printer, which writes into the home.
  setenv("CUPS_SERVER", (folder + "/no-print-server.sock").c_str(), 1);
  unsetenv("XDG_DOCUMENTS_DIR");
  std::cout << "xlumo-walk: seed " << options.Seed << ", " << options.Seconds << " s, program " << options.ProgramDir
            << "/xlumo, folder " << folder << std::endl;
  std::string output;
  const int status = RunProgram(
      {XLUMO_XVFB_SESSION, "-screen 0 1920x1080x24", XLUMO_SUPPORT_DIR "/openbox-session",
       fs::read_symlink("/proc/self/exe").string(), "--inside", folder, "--seconds", std::to_string(options.Seconds),
       "--seed", std::to_string(options.Seed), "--shots", std::to_string(options.ShotEvery)},
      &output, true);
  std::cout << output;
  if (status == 0 && !keep) {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  } else {
    std::cout << "xlumo-walk: its folder is kept: " << folder << std::endl;
  }
  return status == 0 ? 0 : 1;
}

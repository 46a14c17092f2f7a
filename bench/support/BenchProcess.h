#pragma once
// Timing, child programs and memory figures of the benchmarks that compare with
// a command-line tool in the same run.
#include "BenchMode.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace bench {

using Clock = std::chrono::steady_clock;

inline double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

inline double cpuMs(const rusage& u) {
  return (static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
          static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3);
}

// The processor time this process has taken so far.
inline double ownCpuMs() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return cpuMs(u);
}

// Runs a program and returns its exit code (-1 when it cannot start or is
// killed); the processor time it took is added to cpu; quiet drops its output.
inline int run(std::vector<std::string> args, double* cpu = nullptr, bool quiet = false) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (quiet) posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  if (cpu) *cpu += cpuMs(usage);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A field of /proc/self/status in KiB.
inline long statusKb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::string key = std::string(field) + ":";
  while (std::getline(in, line))
    if (line.compare(0, key.size(), key) == 0) return std::atol(line.c_str() + key.size());
  return -1;
}

// Starts the peak resident memory anew from the current one.
inline void resetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

// The images of the CT series of a sample medium (make-sample-medium), in order;
// IM00000 is its scout.
inline std::vector<std::string> sampleCtFiles(const std::string& medium) {
  std::vector<std::string> files;
  if (DIR* dir = opendir((medium + "/CT").c_str())) {
    while (dirent* e = readdir(dir))
      if (std::string(e->d_name).rfind("IM", 0) == 0 && std::string(e->d_name) != "IM00000")
        files.push_back(medium + "/CT/" + e->d_name);
    closedir(dir);
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The sizes of the files together.
inline uint64_t totalBytes(const std::vector<std::string>& files) {
  uint64_t bytes = 0;
  for (const std::string& path : files) {
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) bytes += static_cast<uint64_t>(st.st_size);
  }
  return bytes;
}

}  // namespace bench

// Child program for the process tests:
//   exit N             ends with exit code N
//   sleep MS           sleeps MS milliseconds, ends with 0
//   stay               lives until killed
//   cwd FILE           writes its current folder to FILE, ends with 0
//   args FILE A...     writes each argument A on a line of FILE, ends with 0
//   grandchild FILE    starts "stay" as its own child, writes that child's id to FILE, stays
// FILE is written beside and renamed, so a reader never sees half of it.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <spawn.h>
#include <string>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

void writeFile(const std::string& name, const std::string& text) {
  const std::string part = name + ".part";
  std::ofstream(part, std::ios::binary) << text;
  std::rename(part.c_str(), name.c_str());
}

[[noreturn]] void stay() {
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "exit" && argc > 2) return std::atoi(argv[2]);
  if (mode == "sleep" && argc > 2) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[2])));
    return 0;
  }
  if (mode == "stay") stay();
  if (mode == "cwd" && argc > 2) {
    char folder[4096];
    if (!getcwd(folder, sizeof folder)) return 2;
    writeFile(argv[2], folder);
    return 0;
  }
  if (mode == "args" && argc > 2) {
    std::string text;
    for (int i = 3; i < argc; ++i) text += std::string(argv[i]) + "\n";
    writeFile(argv[2], text);
    return 0;
  }
  if (mode == "grandchild" && argc > 2) {
    char self[] = "/proc/self/exe";
    char stayMode[] = "stay";
    char* args[] = {argv[0], stayMode, nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, self, nullptr, nullptr, args, environ) != 0) return 3;
    writeFile(argv[2], std::to_string(pid));
    stay();
  }
  std::fprintf(stderr, "usage: %s exit N | sleep MS | stay | cwd FILE | args FILE ... | grandchild FILE\n", argv[0]);
  return 1;
}

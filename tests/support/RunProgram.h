#pragma once
// Runs a program (found on the PATH, no shell) from a test and waits for it.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

// The exit status, or -1 when the program cannot start or is killed. Standard output
// goes to *Output (when given), standard error to the test's own, or to *Output as
// well with WithErrors.
inline int RunProgram(std::vector<std::string> Args, std::string* Output = nullptr, bool WithErrors = false) {
  std::vector<char*> argv;
  for (std::string& a : Args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  if (WithErrors) posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[1]);
  std::string out;
  char buffer[4096];
  ssize_t n;
  while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) out.append(buffer, size_t(n));
  close(pipeFds[0]);
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  if (Output) *Output = out;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Whether a program of that name lies on the PATH (or at that path).
inline bool ProgramInstalled(const std::string& Name) {
  if (Name.find('/') != std::string::npos) return access(Name.c_str(), X_OK) == 0;
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':'))
    if (!folder.empty() && access((folder + "/" + Name).c_str(), X_OK) == 0) return true;
  return false;
}

// Whether a virtual X server can be started.
inline bool XvfbInstalled() { return ProgramInstalled("Xvfb") && ProgramInstalled("xauth"); }

// A program run on a virtual X server of its own (640 x 480 unless told otherwise),
// started by tests/support/xvfb-session with those server arguments.
inline int RunUnderXvfb(std::vector<std::string> args, const std::string& ServerArgs = "-screen 0 640x480x24 -br") {
  args.insert(args.begin(), {XLUMO_XVFB_SESSION, ServerArgs});
  return RunProgram(std::move(args));
}

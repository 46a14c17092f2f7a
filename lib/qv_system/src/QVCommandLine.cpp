/*
 * Turns a command line into an argument vector, starts it as a child process without a shell, and
 * can reap that child on a thread of its own. The vector from splitCommandLine is what
 * spawnProgram takes; an empty one is refused there with ENOENT.
 */
#include "QVCommandLine.h"

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::vector<std::string> splitCommandLine(const std::string& commandLine) {
  std::vector<std::string> args;
  std::size_t i = 0;
  const std::size_t n = commandLine.size();
  while (i < n && isBlank(commandLine[i])) ++i;
  if (i == n) return args;

  std::string program;
  // Backslashes are plain characters here, so "C:\a b\x" in quotes stays one program name with
  // both of them kept.
  for (bool quoted = false; i < n && (quoted || !isBlank(commandLine[i])); ++i) {
    if (commandLine[i] == '"') quoted = !quoted;
    else program.push_back(commandLine[i]);
  }
  args.push_back(program);

  for (;;) {
    while (i < n && isBlank(commandLine[i])) ++i;
    if (i == n) break;
    std::string arg;
    bool quoted = false;
    while (i < n && (quoted || !isBlank(commandLine[i]))) {
      if (commandLine[i] == '\\') {
        std::size_t backslashes = 0;
        while (i < n && commandLine[i] == '\\') ++backslashes, ++i;
        // Three backslashes and a quote give one backslash and a literal quote. With two, one
        // backslash is added and the quote is left for the next round, where it opens or closes a
        // group.
        if (i < n && commandLine[i] == '"') {
          arg.append(backslashes / 2, '\\');
          if (backslashes % 2 == 1) {
            arg.push_back('"');
            ++i;
          }
        } else {
          arg.append(backslashes, '\\');
        }
      } else if (commandLine[i] == '"') {
        // Stays inside the group: "a""b" gives a"b.
        if (quoted && i + 1 < n && commandLine[i + 1] == '"') {
          arg.push_back('"');
          i += 2;
        } else {
          quoted = !quoted;
          ++i;
        }
      } else {
        arg.push_back(commandLine[i++]);
      }
    }
    // Pushed even when empty, so a bare "" on the line becomes an empty argument.
    args.push_back(arg);
  }
  return args;
}

int spawnProgram(const std::vector<std::string>& args, const std::string& workingFolder,
                 pid_t& pid) {
  if (args.empty() || args[0].empty()) return ENOENT;
  std::vector<char*> argv;
  // The pointers lead into args, which must stay unchanged until the spawn call returns.
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  int rc = posix_spawn_file_actions_init(&actions);
  if (rc != 0) return rc;
  rc = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  // The child changes folder before the program is executed, so a relative program path containing
  // '/' is resolved from workingFolder.
  if (rc == 0 && !workingFolder.empty())
    rc = posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
  if (rc == 0) {
    rc = args[0].find('/') == std::string::npos
             ? posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ)
             : posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  }
  posix_spawn_file_actions_destroy(&actions);
  return rc;
}

void reapInBackground(pid_t pid) {
  // The pid is captured by value because this function returns while the thread still waits;
  // waitpid is repeated when a signal interrupts it.
  std::thread([pid] {
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

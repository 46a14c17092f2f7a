#pragma once
// A recording stand-in for the desktop's handler: an xdg-open first on the PATH that
// appends its working folder and its arguments to a log, one line per call, and ends
// with the status given. The PATH is restored when it goes.
#include "TempFolder.h"

#include <sys/stat.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

class RecordingOpener {
public:
  // Script: shell commands run before the status is returned (a sleep, say).
  explicit RecordingOpener(int Status = 0, const std::string& Script = "") {
    const char* path = std::getenv("PATH");
    FOldPath = path ? path : "/usr/bin:/bin";
    folder.write("xdg-open", "#!/bin/sh\nprintf '%s|%s\\n' \"$PWD\" \"$*\" >>'" + folder / "calls" + "'\n" + Script +
                                 "\nexit " + std::to_string(Status) + "\n");
    chmod(folder.file("xdg-open").c_str(), 0755);
    setenv("PATH", (folder.path() + ":" + FOldPath).c_str(), 1);
  }
  ~RecordingOpener() { setenv("PATH", FOldPath.c_str(), 1); }
  RecordingOpener(const RecordingOpener&) = delete;
  RecordingOpener& operator=(const RecordingOpener&) = delete;

  // "folder|arguments" per call, in order.
  std::vector<std::string> Calls() const {
    std::istringstream lines(folder.read("calls"));
    std::vector<std::string> calls;
    for (std::string line; std::getline(lines, line);) calls.push_back(line);
    return calls;
  }

  TempFolder folder;

private:
  std::string FOldPath;
};

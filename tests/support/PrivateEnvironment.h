#pragma once
// Points the user's folders and the temporary folder of a test program at a fresh folder
// and the print server at a socket that does not exist, so no test reads the real home,
// sees another program's temporary files or reaches a real printer. Called by a test main before anything else.
#include "TempFolder.h"

#include <sys/stat.h>

#include <cstdlib>

// Gives the test program a runtime folder of its own, where windows, pipes, locks and
// the single-instance channel are found, so that a viewer running on the same machine
// (and every other test program) stays out of its sight. Kept until the program ends.
inline void UsePrivateRuntimeFolder() {
  static const TempFolder folder;
  setenv("XDG_RUNTIME_DIR", folder.path().c_str(), 1);
}

inline void UsePrivateEnvironment(const TempFolder& Folder) {
  Folder.makeFolder("home");
  Folder.makeFolder("config");
  Folder.makeFolder("cache");
  Folder.makeFolder("data");
  Folder.makeFolder("runtime");
  Folder.makeFolder("tmp");
  chmod(Folder.file("runtime").c_str(), 0700);
  setenv("HOME", Folder.file("home").c_str(), 1);
  setenv("XDG_CONFIG_HOME", Folder.file("config").c_str(), 1);
  setenv("XDG_CACHE_HOME", Folder.file("cache").c_str(), 1);
  setenv("XDG_DATA_HOME", Folder.file("data").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", Folder.file("runtime").c_str(), 1);
  setenv("TMPDIR", Folder.file("tmp").c_str(), 1);
  setenv("CUPS_SERVER", Folder.file("no-print-server.sock").c_str(), 1);
}

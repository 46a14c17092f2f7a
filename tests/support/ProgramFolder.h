#pragma once
// A program folder of a test: links to the program folder of the build (plugins and
// data files), less the names left out.
#include <filesystem>
#include <set>
#include <string>

inline void MakeProgramFolder(const std::string& Folder, const std::set<std::string>& LeftOut = {}) {
  namespace fs = std::filesystem;
  fs::create_directories(Folder);
  for (const fs::directory_entry& entry : fs::directory_iterator(XLUMO_BIN_DIR)) {
    const std::string name = entry.path().filename().string();
    if (name == "xlumo" || LeftOut.count(name)) continue;
    fs::create_symlink(entry.path(), fs::path(Folder) / name);
  }
}

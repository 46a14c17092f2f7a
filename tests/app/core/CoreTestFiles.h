#pragma once
// Temporary folders and small files for the app/core tests.
#include "TDownloadStore.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <vector>

// A fresh folder under /tmp for one test, removed with everything in it.
class CoreTempFolder {
public:
  CoreTempFolder() {
    char name[] = "/tmp/xlumo-core-XXXXXX";
    if (!mkdtemp(name)) throw std::runtime_error("mkdtemp failed");
    m_path = name;
  }
  ~CoreTempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
  }
  CoreTempFolder(const CoreTempFolder&) = delete;
  CoreTempFolder& operator=(const CoreTempFolder&) = delete;

  const std::string& path() const { return m_path; }
  std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
  std::string m_path;
};

inline void WriteTextFile(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

inline std::string ReadTextFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Permission bits of a file; -1 when it does not exist.
inline int FileMode(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

// The entries of a download base folder other than its download folders, dirs.txt and
// the folder's lock file: what a portal request or update check left behind.
inline std::vector<std::string> PortalLeftovers(const std::string& Base) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(Base, error)) {
    const std::string name = entry.path().filename();
    if (name != "dirs.txt" && name != DownloadBaseLockName && !(entry.is_directory() && !entry.is_symlink()))
      names.push_back(name);
  }
  return names;
}

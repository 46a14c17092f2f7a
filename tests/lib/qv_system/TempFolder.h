/*
 * Ties a directory on disk to the life of an object, whose helpers resolve names against the
 * stored path.
 */
#pragma once
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

// A fresh folder under /tmp for one test, removed with everything in it.
class TempFolder {
public:
  TempFolder() {
    // mkdtemp overwrites the six X in place, so this must be a writable array.
    char name[] = "/tmp/xlumo-test-XXXXXX";
    if (!mkdtemp(name)) throw std::runtime_error("mkdtemp failed");
    m_path = name;
  }
  ~TempFolder() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
  }
  // A copy's destructor would remove the folder while the other object still uses it.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return m_path; }
  std::string operator/(const std::string& name) const { return m_path + "/" + name; }

  void makeFolder(const std::string& name) const { std::filesystem::create_directories(*this / name); }
  void makeFile(const std::string& name, const std::string& content = "x") const {
    std::ofstream(*this / name, std::ios::binary) << content;
  }

private:
  std::string m_path;
};

/*
 * Creates a uniquely named folder, resolves the names passed to its methods beneath it, and
 * deletes the tree on destruction.
 */
#pragma once
// A fresh folder under /tmp for one test, removed with everything in it.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

class TempFolder {
public:
  TempFolder() {
    char name[] = "/tmp/xlumo-test-XXXXXX";
    if (!mkdtemp(name)) throw std::runtime_error("mkdtemp failed");
    // mkdtemp has replaced the X's in place, so name is copied only now.
    m_path = name;
  }
  ~TempFolder() {
    // The error-code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return m_path; }
  std::string file(const std::string& name) const { return m_path + "/" + name; }
  std::string operator/(const std::string& name) const { return file(name); }

  void makeFolder(const std::string& name) const { std::filesystem::create_directories(file(name)); }
  // Replaces an existing file; a subfolder within name must exist already, for instance through
  // makeFolder.
  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream(file(name), std::ios::binary) << bytes;
  }
  void makeFile(const std::string& name, const std::string& bytes = "x") const { write(name, bytes); }
  // A missing file gives an empty string, just as an empty one does.
  std::string read(const std::string& name) const {
    std::ifstream in(file(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

private:
  std::string m_path;
};

/*
 * Works out where the program's folders lie and answers questions about paths on disk. The user
 * and download folders come from XDG variables or the home folder, the program folder from an
 * override or the running executable. Nothing here creates a folder, so callers must do that
 * themselves.
 */
#include "Folders.h"

#include "SysUtils.h"

#include <climits>
#include <filesystem>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string homeFolder() {
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return std::string();
}

// An XDG base folder: the variable when it holds an absolute path, else the fallback
// below the home folder.
std::string xdgFolder(const char* variable, const char* fallback) {
  const char* value = std::getenv(variable);
  if (value && value[0] == '/') return value;
  return homeFolder() + fallback;
}

// Allocated once and never freed, so the reference stays valid even while static objects are
// destroyed at exit.
std::string& exeFolderOverride() {
  static std::string* folder = new std::string;
  return *folder;
}

}  // namespace

void SetExeFolder(const std::string& Folder) { exeFolderOverride() = Folder; }

std::string GetExeFolder() {
  if (!exeFolderOverride().empty()) return exeFolderOverride();
  char buf[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "./";
  const std::string exe(buf, static_cast<size_t>(n));
  // The slash is kept: /opt/app/prog gives /opt/app/.
  return exe.substr(0, exe.rfind('/') + 1);
}

std::string GetWindowsFolder() { return "/etc/xlumo"; }

std::string GetUserFolder() { return xdgFolder("XDG_CONFIG_HOME", "/.config") + "/xlumo"; }

std::string GetDefaultDownloadFolder() { return xdgFolder("XDG_CACHE_HOME", "/.cache") + "/xlumo/portal"; }

std::string CanonicalPath(const std::string& Path) {
  char* real = realpath(Path.c_str(), nullptr);
  if (!real) return std::string();
  std::string result = real;
  std::free(real);
  return result;
}

// A path that does not exist yet counts as its nearest existing parent folder. From there the walk
// goes up while the parent has the same device number: with /data on its own disk, /data/a/new
// gives /data. A relative path gives an empty string.
std::string MountPointOf(const std::string& Path) {
  namespace fs = std::filesystem;
  if (Path.empty() || Path[0] != '/') return std::string();
  std::error_code error;
  fs::path folder = fs::path(Path).lexically_normal();
  while (!fs::is_directory(folder, error) && folder.has_relative_path()) folder = folder.parent_path();
  folder = fs::canonical(folder, error);
  if (error) return "/";
  struct stat here {};
  if (stat(folder.c_str(), &here) != 0) return "/";
  while (folder.has_relative_path()) {
    const fs::path parent = folder.parent_path();
    struct stat above {};
    if (stat(parent.c_str(), &above) != 0 || above.st_dev != here.st_dev) break;
    folder = parent;
  }
  return folder.string();
}

bool CanOpenFile(const std::string& FileName) {
  // Linux has no share modes: the file only has to open for reading.
  const int fd = open(FileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return false;
  struct stat info {};
  // Without O_NONBLOCK the open would hang on a named pipe that has no writer; here it opens and
  // is refused as no regular file.
  const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  close(fd);
  return regular;
}

std::string OemToAnsiUmlauts(const std::string& Text) {
  // Text that the conversion leaves unchanged is not mapped. Otherwise byte 0x81, for example,
  // becomes 0xFC and is then converted as ü.
  if (TextToUtf8(Text) == Text) return Text;
  std::string out;
  for (char ch : Text) {
    unsigned char c = static_cast<unsigned char>(ch);
    switch (c) {
      case 0x84: c = 0xE4; break;  // ä
      case 0x94: c = 0xF6; break;  // ö
      case 0x81: c = 0xFC; break;  // ü
      case 0x99: c = 0xD6; break;  // Ö
      case 0x8E: c = 0xC4; break;  // Ä
      case 0x9A: c = 0xDC; break;  // Ü
      case 0xE1: c = 0xDF; break;  // ß
      default: break;
    }
    // Each byte on its own, so that no two bytes are taken for one UTF-8 letter.
    out += TextToUtf8(std::string(1, static_cast<char>(c)));
  }
  return out;
}

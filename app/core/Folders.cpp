#include "Folders.h"

#include <climits>
#include <cstdlib>
#include <pwd.h>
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

}  // namespace

std::string GetExeFolder() {
  char buf[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "./";
  const std::string exe(buf, static_cast<size_t>(n));
  return exe.substr(0, exe.rfind('/') + 1);
}

std::string GetWindowsFolder() { return "/etc/xlumo"; }

std::string GetUserFolder() { return xdgFolder("XDG_CONFIG_HOME", "/.config") + "/xlumo"; }

std::string GetDefaultDownloadFolder() { return xdgFolder("XDG_CACHE_HOME", "/.cache") + "/xlumo/portal"; }

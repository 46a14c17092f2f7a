/*
 * Reads a process's cwd link under /proc into a growing buffer, turning every failure into an
 * empty text.
 */
#include "getProcessCurrentDirectory.h"
#include "QVTrace.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <unistd.h>

TQVString getProcessCurrentDirectory(pid_t process) {
  if (process <= 0) {
    QV_TRACE("Bad Process Parameter.");
    return TQVString();
  }
  try {
    const std::string link = "/proc/" + std::to_string(process) + "/cwd";
    std::string target(256, '\0');
    for (;;) {
      const ssize_t n = readlink(link.c_str(), &target[0], target.size());
      if (n < 0) {
        QV_TRACE("Error getting current directory: " << std::strerror(errno));
        return TQVString();
      }
      // readlink cuts silently, so a completely filled buffer may hold a shortened path; it is
      // doubled, 256 to 512, and read again.
      if (static_cast<std::size_t>(n) < target.size()) {
        target.resize(static_cast<std::size_t>(n));
        break;
      }
      target.resize(target.size() * 2);
    }
    if (target.empty() || target.back() != '/') target.push_back('/');
    return TQVString(target);
  } catch (...) {
    return TQVString();
  }
}

/*
 * Produces the text of three report sections from what the system tells about the running process:
 * its loaded modules, its threads, and the machine with its screens. OwnSection picks the producer
 * by name and is the way in for the report builder. Nothing is cached, so each call reads the
 * current state, and a source that cannot be read leaves its part empty or short.
 */
#include "CrashSections.h"

#include "SystemParameters.h"

#include <dirent.h>
#include <link.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

// Called by dl_iterate_phdr once for each loaded object; data is the stream that modules passes
// in.
int addModule(dl_phdr_info* info, size_t, void* data) {
  auto& out = *static_cast<std::ostringstream*>(data);
  char base[32];
  std::snprintf(base, sizeof base, "%016lx", static_cast<unsigned long>(info->dlpi_addr));
  const char* name = info->dlpi_name && *info->dlpi_name ? info->dlpi_name : nullptr;
  std::string path;
  // The main program is listed with an empty name, so its path is taken from the /proc link.
  // readlink adds no terminator, hence the explicit length.
  if (!name) {
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) path.assign(exe, static_cast<size_t>(n));
  }
  out << base << "  " << (name ? name : path) << "\n";
  // Any other value would stop the iteration.
  return 0;
}

std::string modules() {
  std::ostringstream out;
  dl_iterate_phdr(addModule, &out);
  return out.str();
}

std::string firstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// The state letter of /proc/.../stat: the field after the name in parentheses.
std::string stateOf(const std::string& stat) {
  // Searches from the end because a thread name may itself hold parentheses: in "12 (a) b) S 1"
  // the last ")" is followed by a space and then "S".
  const size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() ? stat.substr(close + 2, 1) : "?";
}

std::string processes() {
  std::ostringstream out;
  out << "process " << getpid() << " \"" << firstLine("/proc/self/comm") << "\"\n";
  DIR* dir = opendir("/proc/self/task");
  if (!dir) return out.str();
  while (dirent* e = readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    const std::string task = std::string("/proc/self/task/") + e->d_name;
    // A thread may end between the listing and these reads; its name is then empty and its state
    // "?".
    out << "  thread " << e->d_name << " \"" << firstLine(task + "/comm") << "\" state "
        << stateOf(firstLine(task + "/stat")) << "\n";
  }
  closedir(dir);
  return out.str();
}

std::string cpuModel() {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("model name", 0) == 0) {
      const size_t colon = line.find(':');
      // Skips the colon and the blank after it: "model name : X" gives "X".
      return colon == std::string::npos ? line : line.substr(colon + 2);
    }
  return "";
}

std::string hardware() {
  std::ostringstream out;
  utsname u{};
  if (uname(&u) == 0) out << "system: " << u.sysname << " " << u.release << " " << u.machine << "\n";
  out << "processor: " << cpuModel() << "\n";
  out << "processors: " << sysconf(_SC_NPROCESSORS_ONLN) << "\n";
  const TSystemParametersRecord r = SystemParametersRecord();
  for (size_t i = 0; i < r.Screens.size(); ++i) {
    const RECT& s = r.Screens[i];
    // Right and bottom are exclusive: left 1920 and right 3840 give a width of 1920.
    out << "screen " << i << ": " << s.right - s.left << " x " << s.bottom - s.top << " at " << s.left << ", "
        << s.top << "\n";
  }
  return out.str();
}

}  // namespace

namespace crashdetail {

bool OwnSection(const std::string& name, std::string& text) {
  if (name == "modules") text = modules();
  else if (name == "processes") text = processes();
  else if (name == "hardware") text = hardware();
  else return false;
  return true;
}

}  // namespace crashdetail

/*
 * Derives memory figures from the Linux proc files and the process's address space limit, and
 * publishes them as report properties. GlobalMemoryStatus gathers the inputs, and MemoryStatusOf
 * does the arithmetic on plain texts without touching the system. Each property getter takes a new
 * status, so the lines of one report may stem from slightly different moments.
 */
#include "MemoryInfo.h"

#include "PropertyReport.h"
#include "ReportModule.h"

#include <sys/resource.h>

#include <fstream>
#include <mutex>
#include <sstream>

namespace {

// Guards the replacement text below; take it for every access to meminfoOverride.
std::mutex& textLock() {
  static std::mutex m;
  return m;
}

std::string& meminfoOverride() {
  static std::string text;
  return text;
}

// A file that cannot be opened gives an empty text, which kbField then turns into zeros.
std::string fileText(const char* path) {
  std::ifstream in(path);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// A "Name:   123 kB" value in bytes; 0 when absent.
uint64_t kbField(const std::string& text, const std::string& name) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // Including the colon in the comparison stops a name from matching a longer one that starts
    // the same way.
    if (line.compare(0, name.size() + 1, name + ":") != 0) continue;
    std::istringstream value(line.substr(name.size() + 1));
    uint64_t kb = 0;
    value >> kb;
    // "VmSize: 2048 kB" gives 2097152. The first match ends the search, and a value that is not a
    // number counts as 0.
    return kb * 1024;
  }
  return 0;
}

// Uses the soft limit when one is set, otherwise 2^47 bytes (128 TiB).
uint64_t addressSpace() {
  rlimit r{};
  if (getrlimit(RLIMIT_AS, &r) == 0 && r.rlim_cur != RLIM_INFINITY) return r.rlim_cur;
  return uint64_t{1} << 47;
}

class TMemoryInfo : public TPublished {
public:
  TMemoryInfo() : FStatus(GlobalMemoryStatus()) {}
  const std::vector<TPropInfo>* PublishedProperties() const override {
    static const std::vector<TPropInfo> props = {
        field("TotalPhysicalMemory", &TMemoryStatus::TotalPhys),
        field("AvailPhysicalMemory", &TMemoryStatus::AvailPhys),
        field("TotalPageFile", &TMemoryStatus::TotalPageFile),
        field("AvailPageFile", &TMemoryStatus::AvailPageFile),
        field("TotalVirtualMemory", &TMemoryStatus::TotalVirtual),
        field("AvailVirtualMemory", &TMemoryStatus::AvailVirtual),
        field("MemoryLoad", &TMemoryStatus::MemoryLoad)};
    return &props;
  }

private:
  // Each read fills the status again.
  static TPropInfo field(const char* name, uint64_t TMemoryStatus::*member) {
    return {name, tkInt64, "Int64", [member](const TPublished& o) {
              const auto& self = static_cast<const TMemoryInfo&>(o);
              self.FStatus = GlobalMemoryStatus();
              TPropValue v;
              v.Ordinal = static_cast<int64_t>(self.FStatus.*member);
              return v;
            }};
  }
  // Mutable because getters receive a const object yet refresh the status.
  mutable TMemoryStatus FStatus;
};

TReportModule& memoryModule() {
  static TReportModule m("memory info", "extended memory information", GetExtendedMemoryReport);
  return m;
}

}  // namespace

TMemoryStatus MemoryStatusOf(const std::string& Meminfo, const std::string& ProcessStatus, uint64_t AddressSpace) {
  TMemoryStatus s;
  s.TotalPhys = kbField(Meminfo, "MemTotal");
  s.AvailPhys = kbField(Meminfo, "MemAvailable");
  s.TotalPageFile = kbField(Meminfo, "CommitLimit");
  const uint64_t committed = kbField(Meminfo, "Committed_AS");
  // Committed memory can exceed the limit when the kernel overcommits; the unsigned difference
  // would then wrap to a huge number, so 0 is used.
  s.AvailPageFile = s.TotalPageFile > committed ? s.TotalPageFile - committed : 0;
  const uint64_t used = kbField(ProcessStatus, "VmSize");
  s.TotalVirtual = AddressSpace;
  s.AvailVirtual = AddressSpace > used ? AddressSpace - used : 0;
  // A total of 8000 with 2000 available gives 100 * 6000 / 8000 = 75. The guards avoid dividing by
  // zero and a wrapped difference.
  s.MemoryLoad = s.TotalPhys == 0 || s.AvailPhys > s.TotalPhys ? 0 : 100 * (s.TotalPhys - s.AvailPhys) / s.TotalPhys;
  return s;
}

TMemoryStatus GlobalMemoryStatus() {
  std::string meminfo;
  {
    // The lock covers only the copy, so the slower file reads happen outside it.
    std::lock_guard<std::mutex> g(textLock());
    meminfo = meminfoOverride();
  }
  if (meminfo.empty()) meminfo = fileText("/proc/meminfo");
  return MemoryStatusOf(meminfo, fileText("/proc/self/status"), addressSpace());
}

void SetMeminfoText(const std::string& Text) {
  std::lock_guard<std::mutex> g(textLock());
  meminfoOverride() = Text;
}

std::string GetExtendedMemoryReport() {
  const TMemoryInfo info;
  return WritePublishedProperties(&info);
}

namespace Memoryinfo {
void initialization() { memoryModule().Start(); }
void Finalization() { memoryModule().Exit(); }
}  // namespace Memoryinfo

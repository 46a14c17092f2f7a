#pragma once
// The report section "memory info": the memory status of the system, read again at
// each line. Values are 64-bit: a machine with more than 2 GiB shows them as they are.
#include <cstdint>
#include <string>

struct TMemoryStatus {
  uint64_t MemoryLoad = 0;  // percent in use
  uint64_t TotalPhys = 0, AvailPhys = 0;
  uint64_t TotalPageFile = 0, AvailPageFile = 0;
  uint64_t TotalVirtual = 0, AvailVirtual = 0;
};

// The status from the texts of /proc/meminfo and /proc/self/status and the size of the
// address space.
TMemoryStatus MemoryStatusOf(const std::string& Meminfo, const std::string& ProcessStatus, uint64_t AddressSpace);
// The status now. SetMeminfoText replaces /proc/meminfo (an empty text restores it).
TMemoryStatus GlobalMemoryStatus();
void SetMeminfoText(const std::string& Text);

std::string GetExtendedMemoryReport();

namespace Memoryinfo {
void initialization();
void Finalization();
}  // namespace Memoryinfo

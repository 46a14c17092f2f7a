#pragma once
// Half of the machine's memory: what the images of the open study may take
// before loading stops, long before the kernel would end the process, and
// what one decoded frame may never exceed.
#include <unistd.h>

#include <cstdint>

inline uint64_t MachineMemoryShare() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return uint64_t(2) << 30;
  return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize) / 2;
}

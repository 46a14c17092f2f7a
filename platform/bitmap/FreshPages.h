#pragma once
// Maps the pages of a fresh block in one go: touched one by one while they are
// written, they cost more than the writing. A hint only; a kernel without it
// leaves the block as it is.
#include <sys/mman.h>

#include <cstdint>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

inline void MapFreshPages(void* block, uint64_t size) {
  constexpr uintptr_t kPage = 4096;
  const auto start = reinterpret_cast<uintptr_t>(block);
  const uintptr_t first = (start + kPage - 1) & ~(kPage - 1), last = (start + size) & ~(kPage - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
}

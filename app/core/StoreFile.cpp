#include "StoreFile.h"

#include "FreshPages.h"
#include "QVDicomStart.h"
#include "TDicomUnwrapper.h"
#include "TImageStore.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

constexpr uintptr_t kHugePage = 2 << 20;
constexpr int kHeapStep = 4 << 20;

// Maps the pages of a fresh block in one go, in huge pages where the kernel
// has them: touched page by page, a file block costs more than reading it.
// Both are hints; a kernel without them leaves the block as it is.
void prepareBlock(uint8_t* block, uint64_t size) {
  static std::once_flag once;
  // The heap grows in steps that can hold whole huge pages.
  std::call_once(once, [] { mallopt(M_TOP_PAD, kHeapStep); });
  const auto start = reinterpret_cast<uintptr_t>(block);
  const uintptr_t end = start + size;
  const uintptr_t hugeStart = start & ~(kHugePage - 1);
  const uintptr_t hugeEnd = (end + kHugePage - 1) & ~(kHugePage - 1);
  madvise(reinterpret_cast<void*>(hugeStart), hugeEnd - hugeStart, MADV_HUGEPAGE);
  MapFreshPages(block, size);
}

// Reads up to size bytes from the file position on; the number read.
uint64_t readUpTo(int fd, uint8_t* bytes, uint64_t size) {
  uint64_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, bytes + done, static_cast<size_t>(std::min<uint64_t>(size - done, SSIZE_MAX)));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<uint64_t>(n);
  }
  return done;
}

// Reads the first bytes of a file of size bytes into start (started of them) and tests them.
bool readStartBytes(int fd, uint64_t size, uint8_t (&start)[kDicomStartBytes], uint64_t& started) {
  started = readUpTo(fd, start, std::min<uint64_t>(size, sizeof start));
  return isDicomStart(start, static_cast<size_t>(started), size);
}

}  // namespace

bool ReadFileHead(const std::string& path, uint64_t limit, std::vector<uint8_t>& bytes, uint64_t& size) {
  bytes.clear();
  size = 0;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (regular) {
    size = static_cast<uint64_t>(st.st_size);
    bytes.resize(static_cast<size_t>(std::min<uint64_t>(limit, size)));
    bytes.resize(static_cast<size_t>(readUpTo(fd, bytes.data(), bytes.size())));
  }
  ::close(fd);
  return regular;
}

bool FileStartsDicom(const std::string& path) {
  std::vector<uint8_t> start;
  uint64_t size = 0;
  return ReadFileHead(path, kDicomStartBytes, start, size) && isDicomStart(start.data(), start.size(), size);
}

int32_t ReadFileIntoStore(TImageStore& store, int32_t slot, int32_t image, const std::string& path,
                          uint64_t& size, bool dicomOnly) {
  // Non-blocking, so that a pipe in place of a file cannot stall the caller.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return kStoreFileCannotOpen;
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    ::close(fd);
    return kStoreFileCannotSize;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return kStoreFileCannotOpen;
  }
  if (size == 0) size = static_cast<uint64_t>(st.st_size);
  // The first bytes decide before the rest of a file of any size is read.
  uint8_t start[kDicomStartBytes];
  uint64_t started = 0;
  if (dicomOnly && !readStartBytes(fd, size, start, started)) {
    ::close(fd);
    return kStoreFileNotDicom;
  }
  uint8_t* block = store.AllocFileMemory(slot, image, size);
  if (!block) {
    ::close(fd);
    return kStoreFileNoMemory;
  }
  prepareBlock(block, size);
  std::memcpy(block, start, static_cast<size_t>(started));
  const uint64_t done = started + readUpTo(fd, block + started, size - started);
  ::close(fd);
  std::memset(block + done, 0, static_cast<size_t>(size - done));  // what a short read left
  return kStoreFileOk;
}

int UnwrapStoreFile(TImageStore& store, int32_t slot, int32_t image, const TDicomUnwrapper& unwrapper) {
  const TDatasetHandle* file = store.FileMemory(slot, image);
  if (!file || !file->Bytes) return TDicomUnwrapper::UnwrapEmpty;
  std::vector<uint8_t> wrapped;
  const int result = unwrapper.UnwrapBytes(file->Bytes, static_cast<size_t>(file->Size), wrapped);
  if (result != TDicomUnwrapper::UnwrapDone || wrapped.empty()) return result;
  // The wrapper's block goes before the new one is taken: one file block per image.
  uint8_t* block = store.AllocFileMemory(slot, image, wrapped.size());
  if (!block) return TDicomUnwrapper::UnwrapNoMemory;
  prepareBlock(block, wrapped.size());
  std::memcpy(block, wrapped.data(), wrapped.size());
  return TDicomUnwrapper::UnwrapDone;
}

#include "StoreFile.h"

#include "TImageStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

int32_t ReadFileIntoStore(TImageStore& store, int32_t slot, int32_t image, const std::string& path,
                          uint64_t& size) {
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
  uint8_t* block = store.AllocFileMemory(slot, image, size);
  if (!block) {
    ::close(fd);
    return kStoreFileNoMemory;
  }
  uint64_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, block + done, static_cast<size_t>(std::min<uint64_t>(size - done, SSIZE_MAX)));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<uint64_t>(n);
  }
  ::close(fd);
  return kStoreFileOk;
}

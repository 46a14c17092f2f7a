/*
 * Builds a counting semaphore between processes from file locks: each of the count slots is a file
 * in the runtime folder, and holding the exclusive lock on one of them means being inside. enter
 * tries the slots in turn and keeps the descriptor of the one it locks; the destructor closes it.
 * The kernel drops the lock when the last descriptor for it is closed, so a crashed holder blocks
 * nobody. Processes share a semaphore only if they use the same name, count and runtime folder.
 */
#include "QVSemaphore_Win32.h"
#include "QVRuntimeFolder.h"
#include "QVTrace.h"
#include "getProcessCurrentDirectory.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace {

// A file name for any semaphore name: bytes other than letters, digits, '_'
// and '-' are escaped, and a long name is cut and told apart by its hash.
std::string slotBaseName(const std::string& name) {
  std::string safe;
  for (const unsigned char c : name) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
        c == '-') {
      safe.push_back(static_cast<char>(c));
    } else {
      // Three characters and the terminating zero fill the buffer exactly; '.' becomes "%2E".
      // Since '%' itself is escaped too, two different short names never give the same file name.
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      safe += escaped;
    }
  }
  if (safe.size() > 160) {
    uint64_t hash = 1469598103934665603ull;
    // The hash runs over the original name, so long names that agree in the first 140 characters
    // still get different suffixes, barring a hash collision. The result has 140 + 17 = 157
    // characters.
    for (const unsigned char c : name) hash = (hash ^ c) * 1099511628211ull;
    char suffix[20];
    std::snprintf(suffix, sizeof suffix, "-%016llx", static_cast<unsigned long long>(hash));
    safe = safe.substr(0, 140) + suffix;
  }
  return "sem-" + safe;
}

std::string programFileName() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return std::string();
  const std::string full(path, static_cast<std::size_t>(n));
  // Without a '/', find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole text.
  return full.substr(full.find_last_of('/') + 1);
}

}  // namespace

QVSemaphore_Win32::QVSemaphore_Win32(const TQVString& name, int32_t count)
    : BQVSemaphore(name, count) {}

QVSemaphore_Win32::~QVSemaphore_Win32() {
  if (m_handle != -1) close(m_handle);  // releases the lock
}

// The name comes from working folder and program file, so copies of a program started in the same
// folder meet at one semaphore. Folder "/opt/app" and program "tool.bin" give "_opt_apptool_bin".
TQVString QVSemaphore_Win32::generateName() {
  TQVString name = getProcessCurrentDirectory(getpid());
  name += programFileName();
  name.replaceAll("\\", "_").replaceAll("/", "_").replaceAll(":", "_").replaceAll(".", "_");
  return name;
}

bool QVSemaphore_Win32::enter(uint32_t timeoutMs) {
  if (m_name.empty()) {
    m_name = generateName();
    QV_TRACE("new semaphore name generated: " << m_name);
  }
  // One object holds at most one slot; a repeated enter succeeds without taking a second.
  if (m_entered) {
    QV_TRACE("Entered semaphore twice: " << m_name);
    return true;
  }
  const TQVString folder = getRuntimeFolder();
  if (folder.empty() || m_count <= 0) {
    QV_TRACE("Could not create semaphore: " << m_name);
    return false;
  }

  using Clock = std::chrono::steady_clock;
  const bool forever = timeoutMs == INFINITE_WAIT;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  const std::string base = std::string(folder) + "/" + slotBaseName(m_name) + ".";
  for (;;) {
    for (int32_t slot = 0; slot < m_count; ++slot) {
      const std::string path = base + std::to_string(slot);
      // O_CLOEXEC keeps a program started later from inheriting the descriptor and with it the
      // lock. O_NOFOLLOW makes open fail on a symbolic link in place of the slot file.
      const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
      if (fd < 0) {
        QV_TRACE("Could not create semaphore: " << m_name);
        return false;
      }
      // With one slot and no time limit the kernel does the waiting.
      const int operation = (forever && m_count == 1) ? LOCK_EX : LOCK_EX | LOCK_NB;
      int rc;
      do rc = flock(fd, operation);
      while (rc != 0 && errno == EINTR);
      if (rc == 0) {
        m_handle = fd;
        m_entered = true;
        QV_TRACE("Successfully into semaphore: " << m_name);
        return true;
      }
      const int error = errno;
      close(fd);
      // EWOULDBLOCK just means that another holder has this slot, so the next one is tried; any
      // other error ends the call.
      if (error != EWOULDBLOCK) {
        QV_TRACE("Could not enter semaphore: " << m_name);
        return false;
      }
    }
    // The time is checked after a full round, so a time-out of 0 still tries each slot once.
    const Clock::time_point now = Clock::now();
    if (!forever && now >= deadline) {
      QV_TRACE("Could not enter semaphore: " << m_name);
      return false;
    }
    auto pause = std::chrono::duration_cast<Clock::duration>(std::chrono::milliseconds(10));
    // The last pause is cut to the time left: with 4 ms to go it sleeps 4 instead of 10, then
    // makes one more round.
    if (!forever) pause = std::min(pause, deadline - now);
    std::this_thread::sleep_for(pause);
  }
}

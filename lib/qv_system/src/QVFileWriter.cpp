#include "QVFileWriter.h"

#include "QVTempNames.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Keeps errno across clean-up calls that may change it.
class ErrnoKeeper {
public:
  ErrnoKeeper() : m_errno(errno) {}
  ~ErrnoKeeper() { errno = m_errno; }
  ErrnoKeeper(const ErrnoKeeper&) = delete;
  ErrnoKeeper& operator=(const ErrnoKeeper&) = delete;

private:
  int m_errno;
};

std::string folderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The file the name stands for: itself, or with followLink the end of its links.
bool resolveTarget(const std::string& path, bool followLink, std::string& target) {
  struct stat st;
  if (!followLink || lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
    target = path;
    return true;
  }
  char* resolved = realpath(path.c_str(), nullptr);  // fails for a dangling link
  if (!resolved) return false;
  target = resolved;
  std::free(resolved);
  return true;
}

// Moves the finished file into place; without replacing anything when asked.
bool place(const std::string& temp, const std::string& target, bool noReplace) {
  if (!noReplace) return rename(temp.c_str(), target.c_str()) == 0;
  if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
    return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // File systems without the flag: link() fails as well when the target exists.
  if (link(temp.c_str(), target.c_str()) != 0) return false;
  unlink(temp.c_str());
  return true;
}

// The rename made durable; some file systems cannot sync a folder, which is no failure.
void syncFolder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

bool QVFileSink::write(const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(m_fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      errno = EIO;
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool QVFileWriter::replace(const std::string& path, const Writer& write,
                           const QVReplaceOptions& options) {
  if (path.empty()) {
    errno = ENOENT;
    return false;
  }
  std::string target;
  if (!resolveTarget(path, options.followLink, target)) return false;
  struct stat old;
  const bool exists = lstat(target.c_str(), &old) == 0;
  if (exists && options.noReplace) {
    errno = EEXIST;
    return false;
  }
  if (exists && S_ISDIR(old.st_mode)) {
    errno = EISDIR;
    return false;
  }
  // The mode the file had: what a link in place names, when it names a file.
  struct stat named;
  const bool keep = options.keepMode && !options.privateMode && stat(target.c_str(), &named) == 0 &&
                    S_ISREG(named.st_mode);
  const bool setMode = options.privateMode || keep;
  const mode_t mode = options.privateMode ? 0600 : keep ? (named.st_mode & 0777) : 0;

  std::string temp;
  const int fd = QVTempNames::createWriterTemp(target, options.privateMode ? 0600 : options.newFileMode & 0777, temp);
  if (fd < 0) return false;
  QVFileSink sink(fd, temp);
  errno = 0;
  bool ok = (!setMode || fchmod(fd, mode) == 0) && write(sink);
  if (!ok && errno == 0) errno = EIO;  // a writer that failed without a system error
  ok = ok && (!options.durable || fsync(fd) == 0);
  {
    ErrnoKeeper keepError;
    ok = close(fd) == 0 && ok;
  }
  ok = ok && place(temp, target, options.noReplace);
  if (!ok) {
    ErrnoKeeper keepError;
    unlink(temp.c_str());
    return false;
  }
  if (options.durable) syncFolder(folderOf(target));
  return true;
}

bool QVFileWriter::writeBytes(const std::string& path, const std::string& bytes,
                              const QVReplaceOptions& options) {
  return replace(path, [&bytes](QVFileSink& file) { return file.write(bytes); }, options);
}

bool QVFileWriter::readBytes(const std::string& path, std::string& bytes, bool regularOnly) {
  bytes.clear();
  // Non-blocking, so that a named pipe in place of the file cannot hold the call.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return false;
  bool ok = true;
  try {
    struct stat st;
    const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (regular) {
      bytes.reserve(static_cast<size_t>(st.st_size));
    } else if (regularOnly) {
      errno = EINVAL;
      ok = false;
    }
    char buffer[1 << 16];
    while (ok) {
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) ok = false;  // a folder fails here with EISDIR
      if (n <= 0) break;
      bytes.append(buffer, static_cast<size_t>(n));
    }
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;
    ok = false;
  }
  ErrnoKeeper keepError;
  close(fd);
  return ok;
}

bool QVFileWriter::copy(const std::string& source, const std::string& target, bool overwrite) {
  // Non-blocking, so that a pipe in place of the file cannot hold the call.
  const int in = open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (in < 0) return false;
  struct stat st;
  bool ok = fstat(in, &st) == 0;
  if (ok && !S_ISREG(st.st_mode)) {
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    ok = false;
  }
  if (ok) {
    QVReplaceOptions options;
    options.newFileMode = st.st_mode & 0777;
    options.noReplace = !overwrite;
    ok = replace(target, [in](QVFileSink& out) {
      char buffer[1 << 16];
      for (;;) {
        const ssize_t n = read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n == 0;
        if (!out.write(buffer, static_cast<size_t>(n))) return false;
      }
    }, options);
  }
  ErrnoKeeper keepError;
  close(in);
  return ok;
}

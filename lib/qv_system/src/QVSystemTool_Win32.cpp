/*
 * Wraps POSIX calls for files, folders, disk space, child programs, the host address and the
 * clock. Failure is reported in different ways: by -1 or false, by an exception, or by a plain
 * value such as 0, so check which one a method uses. errno carries the cause from the failing call
 * to the exception or to getLastErrorText; nothing that may change it should come in between. The
 * methods share one piece of state, the instance semaphore, and are otherwise independent of each
 * other.
 */
#include "QVSystemTool_Win32.h"
#include "QVCommandLine.h"
#include "QVException.h"
#include "QVFileWriter.h"
#include "QVFindFile.h"
#include "QVPathSeparators.h"
#include "QVSemaphore_Win32.h"
#include "QVSystemException.h"
#include "QVTrace.h"
#include "TQVFilename.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <netdb.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// The name beside target: its folder part, '/', '_' and its file name. A bare
// name stays in the current folder.
std::string besideName(const std::string& target) {
  // For example, "docs/a.txt" gives "docs/_a.txt" and "a.txt" gives "_a.txt".
  const std::size_t sep = target.find_last_of(QV_PATH_SEPARATORS);
  if (sep != std::string::npos) return target.substr(0, sep) + "/_" + target.substr(sep + 1);
  if (hasQVDrivePrefix(target)) return target.substr(0, 2) + "/_" + target.substr(2);
  return "_" + target;
}

// Compares device and inode, so two paths or a link to the same file match. False when either
// can't be examined.
bool sameFile(const char* a, const char* b) {
  struct stat sa, sb;
  return stat(a, &sa) == 0 && stat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

TQVString uniqueName(IQVSystemTool& tool, const TQVPath& folder, const TQVString& base,
                     const TQVString& extension, TQVString* chosen) {
  // The folder text is joined to the name as it is, with no separator added.
  const std::string directory = folder.getText();
  std::string name = base;
  // Each try starts again from base: with "log" and "txt" it tests log.txt, log_0.txt, log_1.txt
  // and so on. Nothing is created; the caller makes the file.
  for (int counter = 0; tool.fileExists(TQVString(directory + name + '.' + extension)); ++counter)
    name = static_cast<const std::string&>(base) + '_' + std::to_string(counter);
  if (chosen) *chosen = TQVString(name + '.' + extension);
  return TQVString(directory + name + '.' + extension);
}

}  // namespace

QVSystemTool_Win32::QVSystemTool_Win32() = default;

QVSystemTool_Win32::~QVSystemTool_Win32() = default;

bool QVSystemTool_Win32::fileExists(const TQVString& name) {
  struct stat st;
  // stat follows links, so a link whose target is gone counts as absent. Anything but a directory
  // counts as a file.
  return stat(name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

uint32_t QVSystemTool_Win32::runProgram(const TQVString& commandLine, uint32_t defaultExitCode,
                                        bool wait) {
  pid_t pid = 0;
  const int rc = spawnProgram(splitCommandLine(commandLine), std::string(), pid);
  if (rc != 0) {
    // spawnProgram returns the error number, which goes into errno for the exception.
    errno = rc;
    throw QVSystemException("CreateProcess failed", commandLine, __FILE__, __LINE__);
  }
  if (!wait) {
    // A child has to be waited for even when the caller isn't interested, or it stays behind as a
    // zombie. The 0 returned here says nothing about its exit code.
    reapInBackground(pid);
    return 0;
  }
  int status = 0;
  pid_t done;
  while ((done = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  // A program ended by a signal has no exit code, so the caller's default stands in.
  if (done != pid || !WIFEXITED(status)) return defaultExitCode;
  return static_cast<uint32_t>(WEXITSTATUS(status));
}

// Works once per tool object: the semaphore is kept even when enter fails, so any later call
// returns false. It must stay alive, since this object holds the place that was entered.
bool QVSystemTool_Win32::enterInstanceSemaphore(const TQVString& name, int count, bool wait) {
  if (m_pInstanceSemaphore) return false;
  m_pInstanceSemaphore = std::make_unique<QVSemaphore_Win32>(name, count);
  // Without wait, the attempt is limited to 1 ms.
  return m_pInstanceSemaphore->enter(wait ? IQVSemaphore::INFINITE_WAIT : 1);
}

void QVSystemTool_Win32::sleep(uint32_t milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// The process umask takes its bits away from 0777.
int QVSystemTool_Win32::makeDir(const char* name) { return mkdir(name, 0777) == 0 ? 0 : -1; }

int QVSystemTool_Win32::makeDir(const TQVString& name) { return makeDir(name.c_str()); }

int QVSystemTool_Win32::removeDir(const char* name) { return rmdir(name) == 0 ? 0 : -1; }

int QVSystemTool_Win32::removeDir(const TQVString& name) { return removeDir(name.c_str()); }

// Never replaces an existing target by rename. RENAME_NOREPLACE makes the test and the rename one
// step in the kernel.
int QVSystemTool_Win32::moveFile(const char* oldName, const char* newName) {
  if (renameat2(AT_FDCWD, oldName, AT_FDCWD, newName, RENAME_NOREPLACE) == 0) return 0;
  if (errno == EINVAL || errno == ENOSYS) {
    // File systems without the flag: test, then rename.
    struct stat st;
    // lstat, so that a link with a missing target also counts as an existing name.
    if (lstat(newName, &st) == 0) {
      errno = EEXIST;
      return -1;
    }
    return rename(oldName, newName) == 0 ? 0 : -1;
  }
  if (errno != EXDEV) return -1;
  // Across file systems only a file moves: copied beside the target, then the source goes.
  struct stat st;
  if (lstat(oldName, &st) != 0) return -1;
  // Folders, links and devices are refused, with the error the rename gave.
  if (!S_ISREG(st.st_mode)) {
    errno = EXDEV;
    return -1;
  }
  if (!QVFileWriter::copy(oldName, newName, false)) return -1;
  // If the source can't be removed, the result is -1 although the copy is complete and both files
  // exist.
  return unlink(oldName) == 0 ? 0 : -1;
}

int QVSystemTool_Win32::moveFile(const TQVString& oldName, const TQVString& newName) {
  return moveFile(oldName.c_str(), newName.c_str());
}

int QVSystemTool_Win32::unlinkFile(const char* name) { return unlink(name) == 0 ? 0 : -1; }

int QVSystemTool_Win32::unlinkFile(const TQVString& name) { return unlinkFile(name.c_str()); }

TQVString QVSystemTool_Win32::getLocalIPAddress() {
  char host[128] = {};
  // One byte less than the array, so a name cut to fit still ends in a zero byte.
  if (gethostname(host, sizeof host - 1) != 0)
    throw QVSystemException("Failed to get local host", __FILE__, __LINE__);
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* result = nullptr;
  if (getaddrinfo(host, nullptr, &hints, &result) != 0 || !result)
    throw QVSystemException("Failed to resolve host to IP address", __FILE__, __LINE__);
  char text[INET_ADDRSTRLEN] = {};
  // Takes the first IPv4 address found, which can be a loopback address if the hosts file maps the
  // name to one. It points into result, so the text is made before freeaddrinfo.
  const auto* address = reinterpret_cast<const sockaddr_in*>(result->ai_addr);
  const bool ok = inet_ntop(AF_INET, &address->sin_addr, text, sizeof text) != nullptr;
  freeaddrinfo(result);
  return ok ? TQVString(text) : TQVString();
}

// Builds the path one component at a time and creates what is missing: for "/a/b" it tests "/a",
// then "/a/b". Folders made before a failure stay.
void QVSystemTool_Win32::createPath(const TQVPath& path) {
  const std::vector<TQVString>& components = path.getTokens();
  std::size_t first = 0;
  std::string text;
  if (path.getText()[0] == '/') {
    text = "/";
  } else if (!components.empty() && components[0].size() == 2 && hasQVDrivePrefix(components[0])) {
    // The drive part only starts the text; it is not created as a folder.
    text = components[0] + "/";
    first = 1;
  }
  for (std::size_t i = first; i < components.size(); ++i) {
    text += components[i];
    // An exact look-up: a wildcard search would match other names on a
    // case-sensitive file system.
    struct stat st;
    if (stat(text.c_str(), &st) != 0) {
      if (makeDir(text.c_str()) == -1) {
        // Another process may create the folder between stat and mkdir. That is success, provided
        // that it is a folder.
        const bool raced = errno == EEXIST && stat(text.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        if (!raced) throw QVSystemException("Failed to create Path", text, __FILE__, __LINE__);
      }
    } else if (!S_ISDIR(st.st_mode)) {
      errno = EEXIST;
      throw QVSystemException("Failed to create Path - a file with the same name already exists",
                              text, __FILE__, __LINE__);
    }
    text.push_back('/');
  }
}

TQVPath QVSystemTool_Win32::getCurrentDir() {
  // With a null buffer, glibc allocates one of the needed size, which must go back through free.
  char* folder = getcwd(nullptr, 0);
  if (!folder) return TQVPath(".");
  const TQVPath path(folder);
  std::free(folder);
  return path;
}

bool QVSystemTool_Win32::copyFile(const TQVString& source, const TQVString& target, uint8_t mode) {
  // Mode 2 leaves an existing target alone and writes to the name beside it. The result does not
  // tell the caller which name was used.
  if (mode == 2 && fileExists(target)) return QVFileWriter::copy(source, besideName(target), true);
  return QVFileWriter::copy(source, target, mode != 0);
}

TQVString QVSystemTool_Win32::makeUniqueFileName(const TQVPath& folder, TQVString& base,
                                                 const TQVString& extension) {
  TQVString chosen;
  TQVString name = uniqueName(*this, folder, base, extension, &chosen);
  // base comes back as the chosen file name with its extension, such as "log_0.txt". Pass a fresh
  // base next time, or the extension is added twice.
  base = chosen;
  return name;
}

TQVString QVSystemTool_Win32::getUniqueFileName(const TQVPath& folder, const TQVString& base,
                                                const TQVString& extension) {
  return uniqueName(*this, folder, base, extension, nullptr);
}

uint64_t QVSystemTool_Win32::getFreeDiskSpace(const TQVPath& folder) {
  struct statvfs st;
  if (statvfs(folder.getText().c_str(), &st) != 0) return 0;
  // f_bavail counts the blocks open to ordinary users, in units of f_frsize: 1000 blocks of 4096
  // give 4096000 bytes. The cast makes the product 64 bits wide. A result of 0 can mean a full
  // disk or a failed query.
  return static_cast<uint64_t>(st.f_bavail) * st.f_frsize;
}

uint64_t QVSystemTool_Win32::getTotalDiskSpace(const TQVPath& folder) {
  struct statvfs st;
  if (statvfs(folder.getText().c_str(), &st) != 0) return 0;
  // f_blocks is also counted in f_frsize units, not in f_bsize.
  return static_cast<uint64_t>(st.f_blocks) * st.f_frsize;
}

int64_t QVSystemTool_Win32::getFileSize(const TQVString& name) {
  struct stat st;
  // Any failure of stat ends here, also a folder on the way that may not be searched.
  if (stat(name.c_str(), &st) != 0) throw QVException("File not found", __FILE__, __LINE__);
  return static_cast<int64_t>(st.st_size);
}

bool QVSystemTool_Win32::readTextFile(const TQVString& name, TQVString& text) {
  std::string bytes;
  if (!QVFileWriter::readBytes(name, bytes)) return false;
  // Text written on Windows: CR LF ends a line as LF does.
  std::size_t kept = 0;
  // Compacts in place: kept never passes i, so no unread byte is overwritten. "a", CR, LF, "b"
  // shrinks from 4 bytes to 3, while a CR without LF stays.
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    bytes[kept++] = bytes[i];
  }
  bytes.resize(kept);
  text = TQVString(bytes);
  return true;
}

bool QVSystemTool_Win32::writeTextFile(const TQVString& name, const TQVString& text) {
  QVReplaceOptions options;
  options.keepMode = true;
  // The text is written as it stands, so CR LF pairs dropped by readTextFile do not come back.
  return QVFileWriter::writeBytes(name, text, options);
}

TQVString QVSystemTool_Win32::getDateText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_mon counts from 0 and tm_year from 1900, so 2 gives month 3 and 100 gives 2000. Numbers are
  // not padded.
  return TQVString(std::to_string(local.tm_mday) + "/" + std::to_string(local.tm_mon + 1) + "/" +
                   std::to_string(local.tm_year + 1900));
}

TQVString QVSystemTool_Win32::getTimeText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // Not padded either: five past nine and seven seconds is "9:5:7".
  return TQVString(std::to_string(local.tm_hour) + ":" + std::to_string(local.tm_min) + ":" +
                   std::to_string(local.tm_sec));
}

TQVString QVSystemTool_Win32::getLastErrorText() {
  char buffer[256] = {};
  // The GNU strerror_r returns the text and may leave buffer unused, so only the returned pointer
  // counts.
  return TQVString(strerror_r(errno, buffer, sizeof buffer));
}

bool QVSystemTool_Win32::deleteFile(const TQVString& name) {
  if (unlink(name.c_str()) == 0) {
    QV_TRACE("Successfull deleted file: " << name);
    return true;
  }
  if (g_pDebugStream) {
    // Fetched before the trace line is written, as output to the stream may change errno.
    const TQVString error = getLastErrorText();
    QV_TRACE("Can't delete file: " << name << " LastError: " << error);
  }
  return false;
}

// Deletes the contents depth first, then the folder itself. An entry that can't be deleted doesn't
// stop the others; the last rmdir then fails on the non-empty folder, and the result is false.
bool QVSystemTool_Win32::deleteDirectory(const TQVString& name) {
  if (name.empty()) {
    QV_TRACE("No directory specified!");
    return false;
  }
  // Without its trailing separators, so that lstat sees a link as a link.
  TQVFilename folder(name);
  while (!folder.empty() && folder.back() == '/') folder.pop_back();
  // A name with no '/' left is refused, so "tmp/" is turned down as "/" is. The file comparison
  // catches other spellings of the root, such as "/..".
  if (folder.find('/') == std::string::npos || sameFile(name.c_str(), "/")) {
    QV_TRACE("The specified directory is a root directory!");
    return false;
  }

  // Entries are classified with lstat: a link is deleted, never followed.
  struct stat st;
  // If the name itself is a link, the loop is skipped and the entries of its target stay.
  if (lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    QVFindFile search;
    for (bool found = search.findFirst(folder + "*"); found; found = ++search) {
      const TQVString entry = search.getName();
      // Following these would run the deletion on this folder again and on its parent.
      if (entry == "." || entry == "..") continue;
      TQVString path = search.getFolder();
      path += entry;
      if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) deleteDirectory(path);
      else deleteFile(path);
    }
  }

  if (rmdir(name.c_str()) == 0) {
    QV_TRACE("Successfull deleted directory: " << name);
    return true;
  }
  if (g_pDebugStream) {
    const TQVString error = getLastErrorText();
    QV_TRACE("Can't delete directory: " << name << " LastError: " << error);
  }
  return false;
}

QVAppVersion QVSystemTool_Win32::getFileVersion(const TQVString& name) {
  // Linux executables carry no version record: only our own program has one,
  // from the build.
  if (!fileExists(name) || !sameFile(name.c_str(), "/proc/self/exe")) return QVAppVersion();
  QVAppVersion version(name);
  version.setInfo(QVAppVersion::FileVersion, XLUMO_VERSION);
  version.setInfo(QVAppVersion::ProductVersion, XLUMO_VERSION);
  version.setInfo(QVAppVersion::ProductName, "xLumo");
  return version;
}

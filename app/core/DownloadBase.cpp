#include "DownloadBase.h"

#include "Folders.h"
#include "QVFileWriter.h"
#include "QVTempNames.h"
#include "SysUtils.h"
#include "TNEWDATAFORM.h"
#include "TStringList.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <vector>

namespace {

std::mutex g_lock;
// Canonical base folder -> the descriptor of its lock file, open until the process ends.
std::map<std::string, int> g_held;

// The locks of the download folders of this instance: shown (shared), or downloaded
// into or being deleted (exclusive).
enum class TFolderUse { Shown, Downloaded, Deleted };
struct TFolderLock {
  int fd;
  TFolderUse use;
};
std::mutex g_folderLock;
std::map<std::string, TFolderLock> g_folders;

// The lock file that guards the shared files of a base folder.
const std::string kSharedFilesLock = QVTempNames::lockName(DirsFileName);
// How often a lock file unlinked under a waiting instance is opened again.
constexpr int kLockTries = 100;

bool ownRegularFile(const struct stat& info) { return S_ISREG(info.st_mode) && info.st_uid == geteuid(); }

// A lock file of the folder, made when missing: a regular file of the user, never
// through a link; -1 when there is none such.
int openLockFile(int folder, const std::string& name = DownloadBaseLockName) {
  const int fd = openat(folder, name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  struct stat info {};
  if (fstat(fd, &info) != 0 || !ownRegularFile(info)) {
    close(fd);
    return -1;
  }
  return fd;
}

bool lockFile(int fd, int how) {
  while (flock(fd, how) != 0)
    if (errno != EINTR) return false;
  return true;
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether the name in the open folder still stands for the open file.
bool stillNamed(int folder, const std::string& name, int fd) {
  struct stat open {}, named {};
  return fstat(fd, &open) == 0 && fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         sameFile(open, named);
}

// The lock (LOCK_SH or LOCK_EX, maybe with LOCK_NB) of the lock file of that name in
// the open folder. Its last owner unlinks a lock file under its exclusive lock: a file
// locked after that is no longer the one of the name, and the new one is taken. The
// descriptor, or -1 (with LOCK_NB also when another instance has it).
int lockNamed(int folder, const std::string& name, int how) {
  for (int i = 0; i < kLockTries; ++i) {
    const int fd = openLockFile(folder, name);
    if (fd < 0) return -1;
    if (!lockFile(fd, how)) {
      close(fd);
      return -1;
    }
    if (stillNamed(folder, name, fd)) return fd;
    close(fd);
  }
  return -1;
}

// Deletes the regular files of the user among the names in the open folder that Take names.
void removeNamed(int folder, const std::vector<std::string>& names, bool (*Take)(const std::string&)) {
  for (const std::string& name : names) {
    struct stat info {};
    if (Take(name) && fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && ownRegularFile(info))
      unlinkat(folder, name.c_str(), 0);
  }
}

bool inBaseFolder(const std::string& name) {
  std::string written;
  if (QVTempNames::isWriterTempName(name, &written))
    return written == DirsFileName || written == QueueFileName || QVTempNames::isFreshName(written);
  return QVTempNames::isFreshName(name) || QVTempNames::isPartName(name) || QVTempNames::isLockName(name);
}

// A download folder below the open base folder, and its thumb folders.
void sweepDownloadFolder(int base, const std::string& name) {
  const int folder = OpenFolderAt(base, name);
  if (folder < 0) return;
  std::vector<std::string> files, thumbs;
  ListFolderEntries(folder, files, thumbs);
  removeNamed(folder, files, QVTempNames::isTempName);
  for (const std::string& entry : thumbs) {
    const int thumb = OpenFolderAt(folder, entry);
    if (thumb < 0) continue;
    std::vector<std::string> pictures, nested;
    ListFolderEntries(thumb, pictures, nested);
    removeNamed(thumb, pictures, QVTempNames::isTempName);
    close(thumb);
  }
  close(folder);
}

void sweep(const std::string& folder, int base) {
  std::vector<std::string> files, thumbs;
  ListFolderEntries(base, files, thumbs);
  removeNamed(base, files, inBaseFolder);
  TStringList lines;
  try {
    lines.LoadFromFile(folder + "/" + DirsFileName);
  } catch (...) {
    return;
  }
  for (int i = 0; i < lines.Count(); ++i) {
    // Only folders the download thread could have made, right below this one.
    const std::string listed = TNEWDATAFORM::EligibleDownloadFolder(lines[i]);
    const size_t slash = listed.rfind('/');
    if (listed.empty() || listed.substr(0, slash) != folder) continue;
    sweepDownloadFolder(base, listed.substr(slash + 1));
  }
}

// Holds the folder's lock for the rest of the run, when it can; with Sweep, sweeps
// the folder first when no other instance holds it. True when it swept (Sweep) or
// holds the lock.
bool holdFolder(const std::string& Folder, bool Sweep) {
  const std::string folder = CanonicalPath(Folder);
  if (folder.empty()) return false;
  std::lock_guard<std::mutex> guard(g_lock);
  // A lock this process holds already cannot tell whether another one is at work.
  if (g_held.count(folder) != 0) return !Sweep;
  const int base = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (base < 0) return false;
  const int fd = openLockFile(base);
  bool swept = false;
  if (fd >= 0 && Sweep && flock(fd, LOCK_EX | LOCK_NB) == 0) {
    sweep(folder, base);
    swept = true;
  }
  close(base);
  // From here this process uses the folder like every other instance; the shared lock
  // waits while another instance's start-up sweeps it.
  if (fd < 0 || !lockFile(fd, LOCK_SH)) {
    if (fd >= 0) close(fd);
    return swept;
  }
  g_held[folder] = fd;
  return Sweep ? swept : true;
}

// The folder of a download folder and the name of its lock file there.
void splitFolder(const std::string& folder, std::string& base, std::string& lock) {
  const size_t slash = folder.rfind('/');
  base = slash == 0 ? std::string("/") : folder.substr(0, slash == std::string::npos ? 0 : slash);
  lock = QVTempNames::lockName(folder.substr(slash == std::string::npos ? 0 : slash + 1));
}

int openFolder(const std::string& folder) { return open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

bool isFolderIn(int base, const std::string& folder) {
  struct stat info {};
  const size_t slash = folder.rfind('/');
  return slash != std::string::npos &&
         fstatat(base, folder.substr(slash + 1).c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
}

// The lock (LOCK_SH or LOCK_EX) of an existing download folder, never waited for: a
// folder locked exclusively is being downloaded into or deleted, one locked shared is
// shown. -1 without it.
int lockFolder(const std::string& folder, int how) {
  std::string base, lock;
  splitFolder(folder, base, lock);
  if (!HoldDownloadBase(base)) return -1;
  const int at = openFolder(base);
  if (at < 0) return -1;
  int fd = lockNamed(at, lock, how | LOCK_NB);
  if (fd >= 0 && !isFolderIn(at, folder)) {
    close(fd);
    fd = -1;
  }
  close(at);
  return fd;
}

// A new lock of g_folders. Under g_folderLock.
bool addFolderLock(const std::string& folder, TFolderUse use) {
  const int fd = lockFolder(folder, use == TFolderUse::Shown ? LOCK_SH : LOCK_EX);
  if (fd < 0) return false;
  g_folders[folder] = {fd, use};
  return true;
}

// Locks an entry of g_folders anew (a change of a lock gives the old one up first),
// unless its lock file has gone to another instance's deletion meanwhile: then the
// entry goes. Under g_folderLock.
bool relockFolder(std::map<std::string, TFolderLock>::iterator held, int how) {
  std::string base, lock;
  splitFolder(held->first, base, lock);
  const int folder = openFolder(base);
  const bool kept = folder >= 0 && lockFile(held->second.fd, how) && stillNamed(folder, lock, held->second.fd);
  if (folder >= 0) close(folder);
  if (!kept) {
    close(held->second.fd);
    g_folders.erase(held);
  }
  return kept;
}

// Turns a shared lock of g_folders into an exclusive one for Use, only when no other
// instance holds the folder; the failed change gives up the shared lock, which is then
// taken again. Under g_folderLock.
bool toExclusive(std::map<std::string, TFolderLock>::iterator held, TFolderUse use) {
  if (flock(held->second.fd, LOCK_EX | LOCK_NB) == 0) {
    held->second.use = use;
    return true;
  }
  relockFolder(held, LOCK_SH | LOCK_NB);
  return false;
}

// Gives up a lock of g_folders: an exclusive one, or one that can become exclusive,
// unlinks its file first. Under g_folderLock.
void releaseFolder(std::map<std::string, TFolderLock>::iterator entry) {
  std::string base, lock;
  splitFolder(entry->first, base, lock);
  TFolderLock& held = entry->second;
  if (held.use != TFolderUse::Shown || flock(held.fd, LOCK_EX | LOCK_NB) == 0) {
    const int folder = openFolder(base);
    if (folder >= 0) {
      if (stillNamed(folder, lock, held.fd)) unlinkat(folder, lock.c_str(), 0);
      close(folder);
    }
  }
  close(held.fd);
  g_folders.erase(entry);
}

}  // namespace

int OpenFolderAt(int At, const std::string& Name) {
  return openat(At, Name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

void ListFolderEntries(int Folder, std::vector<std::string>& Files, std::vector<std::string>& Thumbs) {
  const int copy = dup(Folder);
  if (copy < 0) return;
  DIR* dir = fdopendir(copy);
  if (!dir) {
    close(copy);
    return;
  }
  rewinddir(dir);
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat info {};
    if (fstatat(Folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISDIR(info.st_mode))
      Files.push_back(name);
    else if (LowerCase(name) == "thumb")
      Thumbs.push_back(name);
  }
  closedir(dir);
}

bool HoldDownloadBase(const std::string& Folder) { return holdFolder(Folder, false); }

bool SweepDownloadBase(const std::string& Folder) { return holdFolder(Folder, true); }

bool UpdateBaseFile(const std::string& Base, const std::string& Name,
                    const std::function<bool(std::vector<std::string>& Lines)>& Change, uint64_t MaxBytes) {
  // A start-up sweep of another instance, which deletes lock files, waits for this one.
  if (!HoldDownloadBase(Base)) return false;
  const int folder = openFolder(Base);
  if (folder < 0) return false;
  const int fd = lockNamed(folder, kSharedFilesLock, LOCK_EX);
  close(folder);
  if (fd < 0) return false;
  const std::string path = IncludeTrailingPathDelimiter(Base) + Name;
  bool done = false;
  try {
    TStringList file;
    struct stat info {};
    const bool there = lstat(path.c_str(), &info) == 0;
    // Never a link, a named pipe or a device, and nothing of a size no instance writes.
    const bool readable =
        there ? S_ISREG(info.st_mode) && static_cast<uint64_t>(info.st_size) <= MaxBytes : errno == ENOENT;
    if (readable) {
      if (there) file.LoadFromFile(path);
      std::vector<std::string> lines;
      for (int i = 0; i < file.Count(); ++i) lines.push_back(file[i]);
      done = true;
      if (Change(lines)) {
        if (lines.empty()) {
          done = unlink(path.c_str()) == 0 || errno == ENOENT;
        } else {
          // Private to the user: a link of the queue may carry the portal's session.
          std::string bytes;
          for (const std::string& line : lines) bytes += line + "\r\n";
          QVReplaceOptions options;
          options.durable = true;
          options.privateMode = true;
          done = QVFileWriter::writeBytes(path, bytes, options);
        }
      }
    }
  } catch (...) {
    done = false;
  }
  close(fd);
  return done;
}

void LeaveDownloadBase(const std::string& Base) {
  const int folder = openFolder(Base);
  if (folder < 0) return;
  struct stat info {};
  if (fstatat(folder, kSharedFilesLock.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
    const int fd = lockNamed(folder, kSharedFilesLock, LOCK_EX | LOCK_NB);
    if (fd >= 0) {
      unlinkat(folder, kSharedFilesLock.c_str(), 0);
      close(fd);
    }
  }
  close(folder);
}

bool HoldDownloadFolder(const std::string& Folder, bool Download) {
  std::lock_guard<std::mutex> guard(g_folderLock);
  const auto held = g_folders.find(Folder);
  if (held == g_folders.end()) return addFolderLock(Folder, Download ? TFolderUse::Downloaded : TFolderUse::Shown);
  const TFolderUse use = held->second.use;
  // A folder this instance shows is downloaded into only when no other one shows it.
  if (Download) return use == TFolderUse::Downloaded || (use == TFolderUse::Shown && toExclusive(held, TFolderUse::Downloaded));
  if (use != TFolderUse::Downloaded) return use == TFolderUse::Shown;
  // Its download has ended: other instances may show it from now on.
  if (!relockFolder(held, LOCK_SH)) return false;
  held->second.use = TFolderUse::Shown;
  return true;
}

bool ClaimDownloadFolder(const std::string& Folder, bool DownloadEnded) {
  std::lock_guard<std::mutex> guard(g_folderLock);
  const auto held = g_folders.find(Folder);
  if (held == g_folders.end()) return addFolderLock(Folder, TFolderUse::Deleted);
  switch (held->second.use) {
    case TFolderUse::Deleted:
      return true;
    case TFolderUse::Downloaded:
      // Never a folder that this instance is downloading into; one whose download has
      // ended stays locked exclusively on its way to the deletion.
      if (DownloadEnded) held->second.use = TFolderUse::Deleted;
      return DownloadEnded;
    case TFolderUse::Shown:
      break;
  }
  return toExclusive(held, TFolderUse::Deleted);
}

void ReleaseDownloadFolder(const std::string& Folder) {
  std::lock_guard<std::mutex> guard(g_folderLock);
  const auto held = g_folders.find(Folder);
  if (held != g_folders.end()) releaseFolder(held);
}

void ReleaseDownloadFolders() {
  std::lock_guard<std::mutex> guard(g_folderLock);
  while (!g_folders.empty()) releaseFolder(g_folders.begin());
}

#include "DownloadBase.h"

#include "Folders.h"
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

bool ownRegularFile(const struct stat& info) { return S_ISREG(info.st_mode) && info.st_uid == geteuid(); }

// The lock file of the folder, made when missing: a regular file of the user, never
// through a link; -1 when there is none such.
int openLockFile(int folder) {
  const int fd = openat(folder, DownloadBaseLockName, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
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
  if (QVTempNames::isWriterTempName(name, &written)) return written == "dirs.txt" || QVTempNames::isFreshName(written);
  return QVTempNames::isFreshName(name) || QVTempNames::isPartName(name);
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
    lines.LoadFromFile(folder + "/dirs.txt");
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

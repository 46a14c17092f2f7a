/*
 * Joins each folder's record of sources with its directory listing once, in the constructor, into
 * a map by URL key; lookups then read only that map, so a file deleted later is still reported.
 */
#include "TPresentFiles.h"

#include "TDownloadSources.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <unordered_set>

namespace {

// The regular files of a folder, links not followed.
void listFiles(const std::string& folder, std::unordered_set<std::string>& files) {
  DIR* dir = opendir(folder.c_str());
  // A folder that cannot be opened yields no names, so all its recorded entries fail the presence
  // test.
  if (!dir) return;
  const int fd = dirfd(dir);
  while (const dirent* entry = readdir(dir)) {
    bool regular = entry->d_type == DT_REG;
    // Some file systems report no type here; only then is the entry itself examined, relative to
    // the still open directory.
    if (entry->d_type == DT_UNKNOWN) {
      struct stat info {};
      regular = fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode);
    }
    if (regular) files.insert(entry->d_name);
  }
  closedir(dir);
}

}  // namespace

TPresentFiles::TPresentFiles(const std::vector<std::string>& Folders) {
  for (const std::string& folder : Folders) {
    TDownloadSources sources;
    if (!sources.Load(folder)) continue;
    std::unordered_set<std::string> files;
    listFiles(folder, files);
    for (const TDownloadSources::TEntry& entry : sources.Entries()) {
      if (!entry.Arrived || (entry.ETag.empty() && entry.LastModified.empty()) || files.count(entry.Name) == 0)
        continue;
      // emplace keeps the file of an earlier folder.
      FByKey.emplace(entry.Key, TKeptFile{std::string(), folder, entry.Name, entry.ETag, entry.LastModified});
    }
  }
}

bool TPresentFiles::Find(const std::string& Url, TKeptFile& Kept) const {
  if (FByKey.empty()) return false;
  const auto found = FByKey.find(TDownloadSources::UrlKey(Url));
  if (found == FByKey.end()) return false;
  Kept = found->second;
  // Stored entries have an empty Url, so the copy takes the caller's; on false, Kept stays
  // untouched.
  Kept.Url = Url;
  return true;
}

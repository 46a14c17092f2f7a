#include "TPresentFiles.h"

#include "TDcmDownLoadThread.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// The regular files of a folder, links not followed.
void listFiles(const std::string& folder, std::unordered_set<std::string>& files) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  const int fd = dirfd(dir);
  while (const dirent* entry = readdir(dir)) {
    bool regular = entry->d_type == DT_REG;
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
  FFolders.reserve(Folders.size());
  for (const std::string& path : Folders) {
    FFolders.emplace_back();
    TFolder& folder = FFolders.back();
    folder.Path = path;
    folder.HasRecord = folder.Sources.Load(path);
    listFiles(path, folder.Files);
  }
}

std::string TPresentFiles::FolderOf(const std::string& Url) const {
  const std::string key = TDownloadSources::UrlKey(Url);
  // A generated name says nothing about the file: such a URL counts by its record only.
  const std::string name = TDcmDownLoadThread::FileNameOfUrl(Url);
  const bool byName = TDcmDownLoadThread::LocalNameOfUrl(Url, 0) == name;
  for (const TFolder& folder : FFolders) {
    if (folder.HasRecord) {
      if (key.empty()) continue;
      const std::string stored = folder.Sources.NameOf(key);
      if (!stored.empty() && folder.Files.count(stored) != 0) return folder.Path;
    } else if (byName && folder.Files.count(name) != 0) {
      return folder.Path;
    }
  }
  return std::string();
}

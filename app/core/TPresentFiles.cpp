#include "TPresentFiles.h"

#include "TDcmDownLoadThread.h"
#include "TDownloadSources.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <unordered_set>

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

TPresentFiles::TPresentFiles(const std::vector<std::string>& Folders) : FFolders(Folders) {
  for (size_t k = 0; k < FFolders.size(); ++k) {
    std::unordered_set<std::string> files;
    listFiles(FFolders[k], files);
    TDownloadSources sources;
    // emplace keeps the entry of an earlier folder.
    if (sources.Load(FFolders[k])) {
      for (const auto& entry : sources.Names())
        if (files.count(entry.second) != 0) FByKey.emplace(entry.first, k);
    } else {
      for (const std::string& name : files) FByName.emplace(name, k);
    }
  }
}

std::string TPresentFiles::FolderOf(const std::string& Url) const {
  size_t first = FFolders.size();
  if (!FByKey.empty()) {
    const auto found = FByKey.find(TDownloadSources::UrlKey(Url));
    if (found != FByKey.end()) first = found->second;
  }
  if (!FByName.empty()) {
    // A generated name says nothing about the file: such a URL counts by its record only.
    const std::string name = TDcmDownLoadThread::FileNameOfUrl(Url);
    const auto found = FByName.find(name);
    if (found != FByName.end() && TDcmDownLoadThread::LocalNameOfUrl(Url, 0) == name)
      first = std::min(first, found->second);
  }
  return first < FFolders.size() ? FFolders[first] : std::string();
}

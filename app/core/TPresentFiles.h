#pragma once
// Which URLs of an index file the known download folders already hold. Each folder
// is listed once, with its record of source URLs (TDownloadSources); every line is
// then matched in memory.
#include "TDownloadSources.h"

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

class TPresentFiles {
public:
  // The folders in the order they are asked, oldest first.
  explicit TPresentFiles(const std::vector<std::string>& Folders);

  // The first folder that holds the file of Url; empty when none does. A folder with
  // a record holds it when the record names the URL and its file is there; one
  // without a record when a file of the URL's file name is there.
  std::string FolderOf(const std::string& Url) const;

private:
  struct TFolder {
    std::string Path;
    bool HasRecord = false;
    TDownloadSources Sources;
    std::unordered_set<std::string> Files;  // regular files, names as written
  };
  std::vector<TFolder> FFolders;
};

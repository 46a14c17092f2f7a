#pragma once
// Which URLs of an index file the known download folders may already hold. Each
// folder is listed once, with its record of sources (TDownloadSources); every line is
// then matched in memory by its URL. A file counts only when its folder's record names
// the URL as arrived whole, the file is there, and the server sent validators for it:
// the server must then confirm it unchanged (TDcmDownLoadThread::ConfirmKeptFiles)
// before the link takes it. A folder without a record holds nothing for a link.
#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

struct TKeptFile {
  std::string Url;     // the URL of the link's line
  std::string Folder;
  std::string Name;
  std::string ETag;
  std::string LastModified;
};

class TPresentFiles {
public:
  // The folders in the order they are asked, oldest first.
  explicit TPresentFiles(const std::vector<std::string>& Folders);

  // The file of the first folder that may hold Url; false when none does.
  bool Find(const std::string& Url, TKeptFile& Kept) const;

private:
  // URL key -> the first such file.
  std::unordered_map<std::string, TKeptFile> FByKey;
};

#pragma once
// Which URLs of an index file the known download folders already hold. Each folder
// is listed once, with its record of source URLs (TDownloadSources); every line is
// then matched in memory, with one look-up by URL and one by file name.
#include <cstddef>
#include <string>
#include <unordered_map>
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
  std::vector<std::string> FFolders;
  // URL key -> the first folder with a record that names the URL and holds its file.
  std::unordered_map<std::string, size_t> FByKey;
  // File name -> the first folder without a record that holds a file of that name.
  std::unordered_map<std::string, size_t> FByName;
};

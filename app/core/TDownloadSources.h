#pragma once
// The record of a download folder: which URL each of its files came from. It lies in
// the folder under RecordName, one line per file (the URL's key, a tab, the file
// name). A folder with a record counts a listed URL as present only when the record
// names it and its file is there; a folder without one (from an older version) is
// matched by file name.
#include <cstddef>
#include <string>
#include <unordered_map>

class TDownloadSources {
public:
  static const char* const RecordName;

  // A URL as it is compared: scheme and host in small letters, the user and password
  // and the fragment left out, port, path and query as written. Empty for text that
  // is no http or https URL, or that cannot stand on a line of the record.
  static std::string UrlKey(const std::string& Url);

  void Add(const std::string& Url, const std::string& Name);
  size_t Count() const { return FNames.size(); }
  // Each URL key with its file.
  const std::unordered_map<std::string, std::string>& Names() const { return FNames; }

  // Reads Folder's record; false when it has none (or it cannot be read).
  bool Load(const std::string& Folder);
  // Writes the record into Folder through the file writer.
  bool Save(const std::string& Folder) const;

private:
  std::unordered_map<std::string, std::string> FNames;
  std::string FText;  // the lines in the order they came
};

#pragma once
#include "TQVFilename.h"
#include "TQVString.h"
#include <cstddef>
#include <string>
#include <vector>

// Enumerates the entries of a folder whose names match a wildcard mask
// ('*' and '?', letters without regard to case; "*.*" matches every name,
// a mask ending in '.' matches names without a dot). "." and ".." come like
// folders. Entries are delivered sorted without regard to case, so every run
// sees the same order.
class QVFindFile {
public:
  QVFindFile();
  virtual ~QVFindFile();

  // Starts a search for a pattern such as "/data/*.dcm"; true when an entry is current.
  // A pattern without a folder part searches the current folder.
  bool findFirst(const TQVFilename& pattern);
  // Moves to the next entry; false after the last one. Throws when no entry is current.
  bool operator++();
  bool isDirectory() const;
  // The current entry's name without folder.
  TQVString getName() const;
  // The folder searched, ending with one '/'.
  const TQVFilename& getFolder() const;
  void close();

  void setDirectoriesOnly(bool directoriesOnly);

private:
  struct Entry {
    std::string name;
    bool directory;
  };

  void skipToMatch();

  TQVFilename m_folder;
  TQVString m_mask;
  bool m_directoriesOnly = false;
  std::vector<Entry> m_entries;
  std::size_t m_current = 0;
  bool m_hasEntry = false;
};

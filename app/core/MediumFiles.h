#pragma once
// Files on a medium: names read from an index or a medium may use '\' or '/',
// are matched without regard to letter case (CONTENT.XML = content.xml) and
// never lead out of their folder.
#include "QVFolderFiles.h"

#include <map>
#include <string>
#include <vector>

// True for a path relative to its folder that stays inside it: not empty, no
// leading separator, no drive, no ".." component.
bool IsPathInsideFolder(const std::string& Relative);
// True for a bare file name that stays in its folder: not empty, at most 255 bytes, not
// "." or "..", no separator and no control character.
bool IsBareName(const std::string& Name);
// The path of the entry Name of Folder, as the listings and the index name it.
std::string PathInFolder(const std::string& Folder, const std::string& Name);

// Folder listings, read once per folder and kept, so that many names of one
// folder are matched without reading it again; each name is matched by the rule of
// QVFolderFiles.
class TCaseBlindFolders {
public:
  // folder + "/" + relative, '\' turned into '/', each component replaced by
  // the entry of its folder that matches it without regard to case (an exact
  // match wins; the last one as QVFolderFiles::fileOf finds an entry's file, with the
  // names claimed in its listing); a component without a match stays as written.
  std::string Resolve(const std::string& Folder, const std::string& Relative);
  // The path of the entry named Name in Folder matched without regard to case,
  // a folder when Directory is set, else a regular file; empty when none.
  std::string Find(const std::string& Folder, const std::string& Name, bool Directory);
  // The entries of Folder that are no folders, as Resolve gives their paths, in the
  // order of their names in small letters; from the listing that Resolve and Find use.
  std::vector<std::string> Files(const std::string& Folder);
  // Forgets the listings.
  void Clear() { FListings.clear(); }

  // The listing of Folder, read on first use.
  QVFolderFiles& Listing(const std::string& Folder);

private:
  std::map<std::string, QVFolderFiles> FListings;
};

// One-off look-up of a regular file, as TCaseBlindFolders::Find.
std::string FindFileCaseBlind(const std::string& Folder, const std::string& Name);

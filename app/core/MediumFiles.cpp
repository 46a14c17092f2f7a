/*
 * Checks names taken from an index or a medium and turns them into paths of the entries that match
 * on disk. Resolve splits a relative path into components and carries the path found so far from
 * one folder listing to the next, while Find and Files look into a single folder. All three draw
 * on the listings kept in FListings until Clear drops them. The checks of IsPathInsideFolder and
 * IsBareName are separate calls, which Resolve and Find do not make themselves.
 */
#include "MediumFiles.h"

#include "QVPathSeparators.h"
#include "SysUtils.h"

#include <sys/stat.h>

namespace {

// Empty parts are dropped, so "a//b/" gives just "a" and "b".
std::vector<std::string> components(const std::string& path) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : path) {
    if (isQVPathSeparator(c)) {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

}  // namespace

std::string PathInFolder(const std::string& Folder, const std::string& Name) {
  return QVFolderFiles::pathIn(Folder, Name);
}

bool IsPathInsideFolder(const std::string& Relative) {
  if (Relative.empty() || isQVPathSeparator(Relative.front()) || hasQVDrivePrefix(Relative)) return false;
  const std::vector<std::string> parts = components(Relative);
  if (parts.empty()) return false;
  // Only a whole component ".." is refused; a name such as "a..b" passes.
  for (const std::string& part : parts)
    if (part == "..") return false;
  return true;
}

bool IsBareName(const std::string& Name) {
  if (Name.empty() || Name.size() > 255 || Name == "." || Name == "..") return false;
  // Read as unsigned, so that the bytes of non-ASCII characters do not turn negative and count as
  // control characters.
  for (unsigned char c : Name)
    if (isQVPathSeparator(static_cast<char>(c)) || c < 0x20 || c == 0x7F) return false;
  return true;
}

QVFolderFiles& TCaseBlindFolders::Listing(const std::string& Folder) {
  auto known = FListings.find(Folder);
  // The key is the folder as written, so two spellings of one folder get a listing each. The
  // returned reference stays good until Clear, since a map does not move its entries.
  if (known == FListings.end()) known = FListings.emplace(Folder, QVFolderFiles(Folder)).first;
  return known->second;
}

std::string TCaseBlindFolders::Resolve(const std::string& Folder, const std::string& Relative) {
  std::string path = Folder;
  bool matching = true;
  const std::vector<std::string> parts = components(Relative);
  for (size_t i = 0; i < parts.size(); ++i) {
    std::string entry;
    // Every component but the last has to be a folder; the last one is looked up as a file.
    if (matching && i + 1 < parts.size()) {
      entry = Listing(path).match(parts[i], QVFolderFiles::Match::Directory);
    } else if (matching) {
      // The file of the name as an index's entry finds it: never the file that another
      // entry names, nor an entry that is no file, which would not read either.
      entry = Listing(path).fileOf(parts[i]);
    }
    // Below a component that does not exist nothing can match.
    matching = !entry.empty();
    path = PathInFolder(path, matching ? entry : parts[i]);
  }
  return path;
}

std::vector<std::string> TCaseBlindFolders::Files(const std::string& Folder) {
  std::vector<std::string> paths;
  for (const std::string& name : Listing(Folder).nonFolders()) paths.push_back(PathInFolder(Folder, name));
  return paths;
}

std::string TCaseBlindFolders::Find(const std::string& Folder, const std::string& Name, bool Directory) {
  const std::string entry =
      Listing(Folder).match(Name, Directory ? QVFolderFiles::Match::Directory : QVFolderFiles::Match::File);
  if (entry.empty()) return std::string();
  const std::string path = PathInFolder(Folder, entry);
  // A symbolic link counts by what it points to.
  struct stat st {};
  // Also fails for a link whose target is gone, which then counts as not found.
  if (stat(path.c_str(), &st) != 0) return std::string();
  if (Directory ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)) return std::string();
  return path;
}

std::string FindFileCaseBlind(const std::string& Folder, const std::string& Name) {
  TCaseBlindFolders folders;
  return folders.Find(Folder, Name, false);
}

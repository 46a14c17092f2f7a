#include "MediumFiles.h"

#include "QVPathSeparators.h"
#include "SysUtils.h"

#include <dirent.h>
#include <sys/stat.h>

namespace {

enum { AnyKind = 0, FileKind = 1, DirectoryKind = 2 };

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
  if (Folder.empty()) return Name;
  return Folder.back() == '/' ? Folder + Name : Folder + "/" + Name;
}

bool IsPathInsideFolder(const std::string& Relative) {
  if (Relative.empty() || isQVPathSeparator(Relative.front()) || hasQVDrivePrefix(Relative)) return false;
  const std::vector<std::string> parts = components(Relative);
  if (parts.empty()) return false;
  for (const std::string& part : parts)
    if (part == "..") return false;
  return true;
}

bool IsBareName(const std::string& Name) {
  if (Name.empty() || Name.size() > 255 || Name == "." || Name == "..") return false;
  for (unsigned char c : Name)
    if (isQVPathSeparator(static_cast<char>(c)) || c < 0x20 || c == 0x7F) return false;
  return true;
}

const TCaseBlindFolders::TListing& TCaseBlindFolders::Listing(const std::string& Folder) {
  const auto known = FListings.find(Folder);
  if (known != FListings.end()) return known->second;
  TListing& listing = FListings[Folder];
  if (DIR* dir = opendir(Folder.empty() ? "." : Folder.c_str())) {
    while (const dirent* e = readdir(dir)) {
      const std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      bool directory = e->d_type == DT_DIR;
      if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
        struct stat st {};
        directory = stat(PathInFolder(Folder, name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
      }
      listing.emplace(LowerCase(name), TEntry{name, directory});
    }
    closedir(dir);
  }
  return listing;
}

const TCaseBlindFolders::TEntry* TCaseBlindFolders::Match(const std::string& Folder, const std::string& Name,
                                                          int Kind) {
  const TListing& listing = Listing(Folder);
  const TEntry* found = nullptr;
  const auto range = listing.equal_range(LowerCase(Name));
  for (auto it = range.first; it != range.second; ++it) {
    const TEntry& entry = it->second;
    if ((Kind == DirectoryKind && !entry.Directory) || (Kind == FileKind && entry.Directory)) continue;
    if (entry.Name == Name) return &entry;
    if (!found || entry.Name < found->Name) found = &entry;
  }
  return found;
}

std::string TCaseBlindFolders::Resolve(const std::string& Folder, const std::string& Relative) {
  std::string path = Folder;
  bool matching = true;
  const std::vector<std::string> parts = components(Relative);
  for (size_t i = 0; i < parts.size(); ++i) {
    const TEntry* entry = matching ? Match(path, parts[i], i + 1 < parts.size() ? DirectoryKind : AnyKind) : nullptr;
    // Below a component that does not exist nothing can match.
    matching = entry != nullptr;
    path = PathInFolder(path, entry ? entry->Name : parts[i]);
  }
  return path;
}

std::vector<std::string> TCaseBlindFolders::Files(const std::string& Folder) {
  std::vector<std::string> paths;
  for (const auto& entry : Listing(Folder))
    if (!entry.second.Directory) paths.push_back(PathInFolder(Folder, entry.second.Name));
  return paths;
}

std::string TCaseBlindFolders::Find(const std::string& Folder, const std::string& Name, bool Directory) {
  const TEntry* entry = Match(Folder, Name, Directory ? DirectoryKind : FileKind);
  if (!entry) return std::string();
  const std::string path = PathInFolder(Folder, entry->Name);
  // A symbolic link counts by what it points to.
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return std::string();
  if (Directory ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)) return std::string();
  return path;
}

std::string FindFileCaseBlind(const std::string& Folder, const std::string& Name) {
  TCaseBlindFolders folders;
  return folders.Find(Folder, Name, false);
}

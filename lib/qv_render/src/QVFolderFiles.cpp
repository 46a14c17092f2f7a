/*
 * Takes one snapshot of a folder when constructed and answers every later question about names
 * from it, so files added or removed afterwards go unnoticed. The constructor sorts the entries by
 * lower-cased name, and the lookups by name find their candidates with a binary search that
 * depends on that order. Names passed to claim narrow what fileOf may return, so an index's names
 * have to be claimed before its files are looked up. Only stateOf goes back to the disc, for the
 * stamp of the file found.
 */
#include "QVFolderFiles.h"
#include "QVTempNames.h"
#include "QVWildcard.h"
#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

std::string lowerAscii(std::string text) {
  for (char& c : text) c = lowerQVAscii(c);
  return text;
}

// The size test keeps the subtraction from wrapping on a name shorter than the ending; length must
// be the ending's exact letter count, or nothing matches.
bool endsIn(const std::string& lower, const char* ending, size_t length) {
  return lower.size() >= length && lower.compare(lower.size() - length, length, ending) == 0;
}

}  // namespace

bool QVFolderFiles::isReportName(const std::string& name) {
  const std::string lower = lowerAscii(name);
  return endsIn(lower, "bdt", 3) || endsIn(lower, "rtf", 3);
}

QVFolderFiles::Kind QVFolderFiles::kindOf(const std::string& name) {
  const std::string lower = lowerAscii(name);
  if (lower == "content.xml" || lower == "content.inv" || QVTempNames::isTempName(name)) return Kind::Skipped;
  // Tested before isReportName, which also accepts these names: "a.rtf" is a Report here, while
  // "artf" falls through to NoImage.
  if (endsIn(lower, ".bdt", 4) || endsIn(lower, ".rtf", 4)) return Kind::Report;
  return isReportName(name) ? Kind::NoImage : Kind::Image;
}

QVFolderFiles::QVFolderFiles(const std::string& folder, const std::string& mask)
    : m_strFolder(folder), m_strMask(mask) {
  // An empty folder means the current directory, in step with pathIn, which then returns the bare
  // name.
  DIR* dir = opendir(m_strFolder.empty() ? "." : m_strFolder.c_str());
  if (!dir) return;
  m_bListed = true;
  while (const dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    // The folder's own word on what an entry is; a link, or an entry it does not type,
    // is asked for what it is (links followed). A large folder is listed without a call
    // per file.
    bool directory = e->d_type == DT_DIR, regular = e->d_type == DT_REG;
    if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
      struct stat info {};
      // A link whose target is missing fails here and counts as neither directory nor regular:
      // nonFolders still lists it, indexFiles and fileOf pass over it.
      const bool known = fstatat(dirfd(dir), e->d_name, &info, 0) == 0;
      directory = known && S_ISDIR(info.st_mode);
      regular = known && S_ISREG(info.st_mode);
    }
    m_entries.push_back({name, lowerAscii(name), directory, regular});
  }
  closedir(dir);
  // Without regard to case; names that differ only in case in the order of their bytes.
  std::sort(m_entries.begin(), m_entries.end(),
            [](const Entry& a, const Entry& b) { return a.lower != b.lower ? a.lower < b.lower : a.name < b.name; });
}

QVFolderFiles::Range QVFolderFiles::entriesOf(const std::string& name) const {
  const std::string lower = lowerAscii(name);
  return std::equal_range(m_entries.begin(), m_entries.end(), lower, ByLower());
}

std::string QVFolderFiles::pathIn(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::vector<std::string> QVFolderFiles::indexFiles() const {
  std::vector<std::string> files;
  for (const Entry& entry : m_entries)
    if (entry.regular && kindOf(entry.name) != Kind::Skipped && matchesQVWildcard(m_strMask, entry.name))
      files.push_back(entry.name);
  return files;
}

std::vector<std::string> QVFolderFiles::nonFolders() const {
  std::vector<std::string> names;
  for (const Entry& entry : m_entries)
    if (!entry.directory) names.push_back(entry.name);
  return names;
}

bool QVFolderFiles::fits(const Entry& entry, Match kind) const {
  switch (kind) {
    case Match::File: return !entry.directory;
    case Match::Directory: return entry.directory;
    default: return true;
  }
}

std::string QVFolderFiles::match(const std::string& name, Match kind) const {
  const Range range = entriesOf(name);
  const Entry* found = nullptr;
  for (auto it = range.first; it != range.second; ++it) {
    const Entry& entry = *it;
    if (!fits(entry, kind)) continue;
    if (entry.name == name) return entry.name;
    // The first candidate is kept while the search goes on for an exact name. With "SCAN.dcm" and
    // "Scan.dcm" in the folder, "scan.dcm" gives "SCAN.dcm", as capitals sort first.
    if (!found) found = &entry;
  }
  return found ? found->name : std::string();
}

std::string QVFolderFiles::fileOf(const std::string& name) const {
  const Range range = entriesOf(name);
  const Entry* found = nullptr;
  for (auto it = range.first; it != range.second; ++it) {
    const Entry& entry = *it;
    if (!entry.regular) continue;
    // An exact name wins even when claimed, since the claim is then its own. If "A.dcm" is claimed
    // and is the sole candidate, "a.dcm" gets nothing.
    if (entry.name == name) return entry.name;
    // Another entry of the index is this file's own.
    if (!found && !m_claimed.count(entry.name)) found = &entry;
  }
  return found ? found->name : std::string();
}

QVEntryFile::State QVFolderFiles::stateOf(const QVEntryFile& file, std::string& found) const {
  found = fileOf(file.getName());
  if (found.empty()) return file.isStamped() ? QVEntryFile::State::Gone : QVEntryFile::State::Unstamped;
  return file.stateOf(TQVString(pathOf(found)));
}

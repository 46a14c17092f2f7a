/*
 * Lists a folder as a snapshot: findFirst reads every matching name into memory, closes the folder
 * and sorts the entries. Stepping then only moves an index through that list, so files created or
 * deleted meanwhile do not show. The folders-only choice is applied while stepping, not while
 * reading.
 */
#include "QVFindFile.h"
#include "QVException.h"
#include "QVPathSeparators.h"
#include "QVWildcard.h"

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Case-blind order; names that differ only in case keep their byte order.
bool lessCaseBlind(const std::string& a, const std::string& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const char x = lowerQVAscii(a[i]), y = lowerQVAscii(b[i]);
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  }
  // On a common prefix the shorter name comes first, "ab" before "abc"; at equal length bytes
  // decide, "README" before "readme".
  return a.size() != b.size() ? a.size() < b.size() : a < b;
}

}  // namespace

QVFindFile::QVFindFile() = default;

QVFindFile::~QVFindFile() { close(); }

bool QVFindFile::findFirst(const TQVFilename& pattern) {
  close();
  const bool bare = pattern.find_first_of(QV_PATH_SEPARATORS) == std::string::npos &&
                    !hasQVDrivePrefix(pattern);
  m_folder = bare ? TQVFilename(".") : TQVFilename(pattern.getPath().getText());
  m_folder.push_back('/');
  m_mask = pattern.getFileName();

  DIR* dir = opendir(m_folder.c_str());
  if (!dir) return false;
  while (const dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (!matchesQVWildcard(m_mask, name)) continue;
    bool directory = e->d_type == DT_DIR;
    // Some file systems report no type, so the entry itself is asked. Links are not followed: a
    // link to a folder counts as no directory on either path.
    if (e->d_type == DT_UNKNOWN) {
      struct stat st;
      directory = fstatat(dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                  S_ISDIR(st.st_mode);
    }
    m_entries.push_back({name, directory});
  }
  closedir(dir);
  std::sort(m_entries.begin(), m_entries.end(),
            [](const Entry& a, const Entry& b) { return lessCaseBlind(a.name, b.name); });
  m_current = 0;
  skipToMatch();
  return m_hasEntry;
}

bool QVFindFile::operator++() {
  // The step that returns false already clears m_hasEntry, so one more step throws.
  if (!m_hasEntry) throw QVException("Misuse of QVFindFile++.");
  ++m_current;
  skipToMatch();
  return m_hasEntry;
}

void QVFindFile::skipToMatch() {
  while (m_current < m_entries.size() && m_directoriesOnly && !m_entries[m_current].directory)
    ++m_current;
  m_hasEntry = m_current < m_entries.size();
}

bool QVFindFile::isDirectory() const { return m_hasEntry && m_entries[m_current].directory; }

TQVString QVFindFile::getName() const {
  return m_hasEntry ? TQVString(m_entries[m_current].name) : TQVString();
}

const TQVFilename& QVFindFile::getFolder() const { return m_folder; }

void QVFindFile::close() {
  m_entries.clear();
  m_current = 0;
  m_hasEntry = false;
}

// Takes effect at the next findFirst or step; the current entry stays even if it is no folder.
void QVFindFile::setDirectoriesOnly(bool directoriesOnly) { m_directoriesOnly = directoriesOnly; }

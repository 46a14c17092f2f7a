// File helpers of SysUtils.h.
#include "SysUtils.h"
#include "WinApi.h"

#include "QVFileWriter.h"
#include "QVFindFile.h"
#include "QVWildcard.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isSeparator(char c) { return c == '/' || c == '\\'; }

size_t lastSeparator(const std::string& s) {
  const size_t p = s.find_last_of("/\\");
  return p;
}

// An empty path is turned away before stat is called. stat follows symbolic links, so a link whose
// target is gone counts as missing here.
bool statPath(const std::string& path, struct stat& st) { return !path.empty() && stat(path.c_str(), &st) == 0; }

// Read-only goes by the owner's write bit alone. The hidden rule spares "." through the size check
// and ".." by name, while ".profile" is hidden.
int attributesOf(const std::string& name, const struct stat& st) {
  int attr = 0;
  if (S_ISDIR(st.st_mode)) attr |= faDirectory;
  else if (S_ISREG(st.st_mode)) attr |= faArchive;
  else attr |= faSysFile;
  if (!(st.st_mode & S_IWUSR)) attr |= faReadOnly;
  if (name.size() > 1 && name[0] == '.' && name != "..") attr |= faHidden;
  return attr;
}

// State of one running search, owned through TSearchRec::FindHandle. The finder runs one entry
// ahead: more tells whether it stands on an entry not yet looked at.
struct Search {
  QVFindFile find;
  bool more = false;
  std::string folder;
};

// Fills F with the next entry of the search that passes the attributes.
int nextEntry(Search& s, TSearchRec& F) {
  while (s.more) {
    // The name is taken before the finder moves on, and the move comes before the filters, so a
    // skipped entry cannot be met again and loop forever.
    const std::string name = s.find.getName();
    s.more = ++s.find;
    struct stat st;
    const std::string full = s.folder + "/" + name;
    // The lstat fallback keeps links with no target in the results. Being neither directory nor
    // regular file, they carry faSysFile. An entry that has vanished since the scan fails both
    // calls and is skipped.
    if (stat(full.c_str(), &st) != 0 && lstat(full.c_str(), &st) != 0) continue;
    const int attr = attributesOf(name, st);
    if (attr & F.ExcludeAttr) continue;
    F.Name = name;
    F.Attr = attr;
    F.Size = S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : 0;
    F.Time = static_cast<int64_t>(st.st_mtime);
    return 0;
  }
  return ERROR_NO_MORE_FILES;
}

}  // namespace

bool FileExists(const std::string& FileName) {
  struct stat st;
  return statPath(FileName, st) && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& Directory) {
  struct stat st;
  return statPath(Directory, st) && S_ISDIR(st.st_mode);
}

bool CreateDir(const std::string& Dir) { return !Dir.empty() && mkdir(Dir.c_str(), 0777) == 0; }

// Works from the deepest folder upwards: "a/b/c" asks for "a/b", which asks for "a", and the
// folders are then made on the way back. The sep > 0 test ends the recursion at the root for "/a".
bool ForceDirectories(const std::string& Dir) {
  const std::string d = ExcludeTrailingPathDelimiter(Dir);
  if (d.empty()) return false;
  if (DirectoryExists(d)) return true;
  const size_t sep = lastSeparator(d);
  if (sep != std::string::npos && sep > 0 && !ForceDirectories(d.substr(0, sep))) return false;
  // The second look covers another process making the folder between the check above and mkdir.
  return CreateDir(d) || DirectoryExists(d);
}

bool DeleteFile(const std::string& FileName) {
  struct stat st;
  // lstat looks at the link itself, so a link to a directory can be deleted here, while a real
  // directory is left to RemoveDir.
  if (FileName.empty() || lstat(FileName.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  return unlink(FileName.c_str()) == 0;
}

bool RemoveDir(const std::string& Dir) { return !Dir.empty() && rmdir(Dir.c_str()) == 0; }

bool RenameFile(const std::string& OldName, const std::string& NewName) {
  if (OldName.empty() || NewName.empty()) return false;
  // Like Windows, an existing target is not replaced.
  if (renameat2(AT_FDCWD, OldName.c_str(), AT_FDCWD, NewName.c_str(), RENAME_NOREPLACE) == 0) return true;
  // These two errors mean the no-replace flag is not supported, and a check followed by a plain
  // rename takes over. Other errors, an existing target among them, are final.
  if (errno != EINVAL && errno != ENOSYS) return false;
  struct stat st;
  if (lstat(NewName.c_str(), &st) == 0) return false;
  return rename(OldName.c_str(), NewName.c_str()) == 0;
}

bool CopyFile(const std::string& ExistingFileName, const std::string& NewFileName, bool FailIfExists) {
  return QVFileWriter::copy(ExistingFileName, NewFileName, !FailIfExists);
}

int64_t FileSize(const std::string& FileName) {
  struct stat st;
  return statPath(FileName, st) ? static_cast<int64_t>(st.st_size) : -1;
}

std::string ExtractFilePath(const std::string& FileName) {
  const size_t p = lastSeparator(FileName);
  return p == std::string::npos ? std::string() : FileName.substr(0, p + 1);
}

// Drops the separator that ExtractFilePath keeps: "/a/b.txt" gives "/a" here and "/a/" there. For
// "/b.txt" both give "/", as the root has no shorter form.
std::string ExtractFileDir(const std::string& FileName) {
  const size_t p = lastSeparator(FileName);
  if (p == std::string::npos) return std::string();
  return p == 0 ? FileName.substr(0, 1) : FileName.substr(0, p);
}

std::string ExtractFileName(const std::string& FileName) {
  const size_t p = lastSeparator(FileName);
  return p == std::string::npos ? FileName : FileName.substr(p + 1);
}

std::string ExtractFileExt(const std::string& FileName) {
  // Searching the bare name keeps a dot in a folder from counting: "a.b/c" has no extension. The
  // result includes the dot, and "x.tar.gz" gives ".gz".
  const std::string name = ExtractFileName(FileName);
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string ChangeFileExt(const std::string& FileName, const std::string& Extension) {
  const std::string ext = ExtractFileExt(FileName);
  // The extension is a suffix of the name, so cutting by length is enough: "a/x.txt" has 7
  // characters, less 4 leaves "a/x". Without an extension the new one is appended.
  return FileName.substr(0, FileName.size() - ext.size()) + Extension;
}

std::string IncludeTrailingPathDelimiter(const std::string& S) {
  return (!S.empty() && isSeparator(S.back())) ? S : S + "/";
}

// Strips repeated separators but keeps the last character, so "/" stays the root instead of
// becoming empty.
std::string ExcludeTrailingPathDelimiter(const std::string& S) {
  std::string r = S;
  while (r.size() > 1 && isSeparator(r.back())) r.pop_back();
  return r;
}

std::string GetCurrentDir() {
  char buf[4096];
  return getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
}

int FileGetAttr(const std::string& FileName) {
  struct stat st;
  if (!statPath(FileName, st)) return -1;
  // A trailing separator has to go first: "x/.git/" would otherwise yield an empty name and lose
  // the hidden flag.
  return attributesOf(ExtractFileName(ExcludeTrailingPathDelimiter(FileName)), st);
}

int FileSetAttr(const std::string& FileName, int Attr) {
  struct stat st;
  if (!statPath(FileName, st)) return errno ? errno : ENOENT;
  // Drops the file type bits and keeps the permissions. Setting read-only clears write for
  // everyone, clearing it gives write back to the owner alone: 0664 becomes 0444, then 0644.
  mode_t mode = st.st_mode & 07777;
  if (Attr & faReadOnly)
    mode &= static_cast<mode_t>(~(S_IWUSR | S_IWGRP | S_IWOTH));
  else
    mode |= S_IWUSR;
  return chmod(FileName.c_str(), mode) == 0 ? 0 : errno;
}

bool MatchesMask(const std::string& Name, const std::string& Mask) {
  return matchesQVWildcard(Mask, Name);
}

int FindFirst(const std::string& Path, int Attr, TSearchRec& F) {
  // Ends a search the record still holds, so FindHandle must be null or a live search on entry.
  FindClose(F);
  const size_t sep = lastSeparator(Path);
  std::string folder = sep == std::string::npos ? std::string(".") : Path.substr(0, sep);
  if (folder.empty()) folder = "/";
  if (!DirectoryExists(folder)) return ERROR_PATH_NOT_FOUND;
  // These four kinds are left out unless asked for. Plain and read-only files pass whatever Attr
  // says, so faDirectory yields folders along with files.
  F.ExcludeAttr = ~Attr & (faHidden | faSysFile | faVolumeID | faDirectory);
  auto* s = new Search;
  s->folder = folder;
  s->more = s->find.findFirst(TQVFilename(Path));
  // Stored before the first nextEntry so that FindClose can free the search if nothing matches.
  F.FindHandle = s;
  if (nextEntry(*s, F) != 0) {
    FindClose(F);
    return ERROR_FILE_NOT_FOUND;
  }
  return 0;
}

int FindNext(TSearchRec& F) {
  auto* s = static_cast<Search*>(F.FindHandle);
  if (!s) return ERROR_NO_MORE_FILES;
  return nextEntry(*s, F);
}

// Resetting the handle makes a second call do nothing, and FindNext then reports no more files.
void FindClose(TSearchRec& F) {
  delete static_cast<Search*>(F.FindHandle);
  F.FindHandle = nullptr;
}

#include "TDownloadStore.h"

#include "Folders.h"
#include "HttpDate.h"
#include "MediumFiles.h"
#include "QVFileWriter.h"
#include "QVTempNames.h"
#include "SysUtils.h"
#include "TStringList.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>

namespace {

// The bytes of the lock file: the base folder, the shared files, the kept commands,
// and from kFolderBytes on one for each download folder.
constexpr int64_t kBaseByte = 0;
constexpr int64_t kSharedFilesByte = 1;
constexpr int64_t kQueueByte = 2;
constexpr int64_t kFolderBytes = 16;

constexpr char kFolderDigits[] = "0123456789abcdefghijklmnopqrstuv";

// The names the download thread gives its folders: a tick count in base 32, at most
// seven digits.
bool isFolderName(const std::string& name) {
  if (name.empty() || name.size() > 7) return false;
  return name.find_first_not_of(kFolderDigits) == std::string::npos;
}

// Each folder name has a byte of its own: its digits in bijective base 33.
int64_t folderByte(const std::string& folder) {
  int64_t code = 0;
  for (char c : folder.substr(folder.rfind('/') + 1))
    code = code * 33 + static_cast<int64_t>(std::strchr(kFolderDigits, c) - kFolderDigits) + 1;
  return kFolderBytes + code;
}

bool ownRegularFile(const struct stat& info) { return S_ISREG(info.st_mode) && info.st_uid == geteuid(); }

int openFolder(const std::string& folder) { return open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

// A folder below an open one, never through a link; -1 when there is none.
int openFolderAt(int at, const std::string& name) {
  return openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// A descriptor closed with its owner.
class TFd {
public:
  explicit TFd(int Fd) : FFd(Fd) {}
  ~TFd() {
    if (FFd >= 0) close(FFd);
  }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  int fd() const { return FFd; }
  bool valid() const { return FFd >= 0; }

private:
  int FFd;
};

// The entries of an open folder: everything but folders (links included, never
// followed) into Files, and the sub-folders named "thumb" in any case into Thumbs.
void listEntries(int folder, std::vector<std::string>& files, std::vector<std::string>& thumbs) {
  const int copy = dup(folder);
  if (copy < 0) return;
  DIR* dir = fdopendir(copy);
  if (!dir) {
    close(copy);
    return;
  }
  rewinddir(dir);
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat info {};
    if (fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISDIR(info.st_mode))
      files.push_back(name);
    else if (LowerCase(name) == "thumb")
      thumbs.push_back(name);
  }
  closedir(dir);
}

// Deletes the regular files of the user among the names in the open folder that Take names.
void removeNamed(int folder, const std::vector<std::string>& names, bool (*Take)(const std::string&)) {
  for (const std::string& name : names) {
    struct stat info {};
    if (Take(name) && fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && ownRegularFile(info))
      unlinkat(folder, name.c_str(), 0);
  }
}

bool inBaseFolder(const std::string& name) {
  std::string written;
  if (QVTempNames::isWriterTempName(name, &written))
    return written == DirsFileName || written == QueueFileName || written == UsesFileName ||
           QVTempNames::isFreshName(written);
  return QVTempNames::isFreshName(name) || QVTempNames::isPartName(name) || QVTempNames::isLockName(name);
}

// A download folder below the open base folder, and its thumb folders.
void sweepDownloadFolder(int base, const std::string& name) {
  const TFd folder(openFolderAt(base, name));
  if (!folder.valid()) return;
  std::vector<std::string> files, thumbs;
  listEntries(folder.fd(), files, thumbs);
  removeNamed(folder.fd(), files, QVTempNames::isTempName);
  for (const std::string& entry : thumbs) {
    const TFd thumb(openFolderAt(folder.fd(), entry));
    if (!thumb.valid()) continue;
    std::vector<std::string> pictures, nested;
    listEntries(thumb.fd(), pictures, nested);
    removeNamed(thumb.fd(), pictures, QVTempNames::isTempName);
  }
}

bool isFolderIn(const std::string& base, const std::string& folder) {
  struct stat info {};
  const size_t slash = folder.rfind('/');
  return slash != std::string::npos && folder.compare(0, slash, base) == 0 && slash == base.size() &&
         lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string lexical(const std::string& base) {
  std::string path = base;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

struct TRegistry {
  std::mutex lock;
  std::map<std::string, std::unique_ptr<TDownloadStore>> stores;
};

TRegistry& registry() {
  static auto* r = new TRegistry;
  return *r;
}

// Far more than any close keeps: the lists themselves are limited.
constexpr uint64_t kMaxQueueBytes = uint64_t(64) << 20;
// The lines of a list stand below their command, behind a tab.
constexpr char kListLineMark = '\t';

using TKeptCommand = TDownloadStore::TKeptCommand;

std::vector<TKeptCommand> commandsOf(const std::vector<std::string>& lines) {
  std::vector<TKeptCommand> commands;
  for (const std::string& line : lines) {
    if (line.empty()) continue;
    if (line[0] != kListLineMark)
      commands.push_back({line, {}});
    else if (!commands.empty())
      commands.back().List.push_back(line.substr(1));
  }
  return commands;
}

std::vector<std::string> linesOf(const std::vector<TKeptCommand>& commands) {
  std::vector<std::string> lines;
  for (const TKeptCommand& command : commands) {
    lines.push_back(command.Text);
    for (const std::string& line : command.List) lines.push_back(kListLineMark + line);
  }
  return lines;
}

// Adds the command unless one of its text is there; false when the limit is reached.
bool addOnce(std::vector<TKeptCommand>& commands, const TKeptCommand& command) {
  for (TKeptCommand& kept : commands)
    if (kept.Text == command.Text) {
      // A link's list that came later still serves: the list itself is not fetched again.
      if (kept.List.empty()) kept.List = command.List;
      return true;
    }
  if (commands.size() >= TDownloadStore::MaxKeptCommands) return false;
  commands.push_back(command);
  return true;
}

// Takes the first command equal to one of Taken out of Commands, once for each.
void removeTaken(std::vector<TKeptCommand>& commands, const std::vector<TKeptCommand>& taken) {
  for (const TKeptCommand& command : taken) {
    const auto found = std::find(commands.begin(), commands.end(), command);
    if (found != commands.end()) commands.erase(found);
  }
}

}  // namespace

TDownloadStore::TDownloadStore(std::string Base) : FBase(lexical(Base)) {}

TDownloadStore::~TDownloadStore() {
  if (FLockFd >= 0) close(FLockFd);
}

TDownloadStore& TDownloadStore::Of(const std::string& Base) {
  TRegistry& r = registry();
  std::lock_guard<std::mutex> guard(r.lock);
  std::unique_ptr<TDownloadStore>& store = r.stores[lexical(Base)];
  if (!store) {
    // A base folder that has gone holds nothing any more: its lock file is let go.
    for (auto& other : r.stores) {
      struct stat info {};
      if (other.second && lstat(other.first.c_str(), &info) != 0 && errno == ENOENT) other.second->closeLock();
    }
    store = std::make_unique<TDownloadStore>(Base);
  }
  return *store;
}

void TDownloadStore::closeLock() {
  std::lock_guard<std::mutex> guard(FLock);
  if (FLockFd >= 0) close(FLockFd);
  FLockFd = -1;
  FBaseHeld = false;
  FFolders.clear();
}

void TDownloadStore::ReleaseAllFolders() {
  TRegistry& r = registry();
  std::lock_guard<std::mutex> guard(r.lock);
  for (auto& entry : r.stores) entry.second->ReleaseFolders();
}

// ---- names ----------------------------------------------------------------------------

std::string TDownloadStore::EligibleFolder(const std::string& Base, const std::string& Folder) {
  if (Base.empty() || Folder.empty() || Folder[0] != '/') return std::string();
  const std::string path = lexical(Folder);
  const size_t slash = path.rfind('/');
  const std::string name = path.substr(slash + 1);
  if (!isFolderName(name)) return std::string();
  const std::string base = CanonicalPath(Base);
  // Never the children of the root.
  if (base.empty() || base == "/") return std::string();
  if (CanonicalPath(slash == 0 ? std::string("/") : path.substr(0, slash)) != base) return std::string();
  const std::string folder = base + "/" + name;
  struct stat info {};
  if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::string();
  return folder;
}

std::string TDownloadStore::FolderName(uint32_t Tick) {
  std::string name;
  do {
    name.insert(name.begin(), kFolderDigits[Tick % 32]);
    Tick /= 32;
  } while (Tick != 0);
  return name;
}

bool TDownloadStore::IsProgramFileName(const std::string& Name) {
  const std::string name = LowerCase(Name);
  return name == LowerCase(TDownloadSources::RecordName) || name == LowerCase(DownloadBaseLockName) ||
         name == "content.xml" || name == "content.inv" || name == "thumb" || name == "thumbs" ||
         QVTempNames::isTempName(Name);
}

// ---- locks ----------------------------------------------------------------------------

void TDownloadStore::fail(const std::string& What, int Error) {
  if (FFailed) return;
  FFailed = true;
  FFailure = What + " (" + std::strerror(Error) + ")";
}

int TDownloadStore::lockFile() {
  if (FLockFd >= 0 || FFailed) return FLockFd;
  const std::string path = FBase + "/" + DownloadBaseLockName;
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    // A base folder that is not there yet is made before its first file.
    if (errno != ENOENT) fail("Die Sperrdatei " + path + " ist nicht zu öffnen", errno);
    return -1;
  }
  struct stat info {};
  if (fstat(fd, &info) != 0 || !ownRegularFile(info)) {
    close(fd);
    fail("Die Sperrdatei " + path + " ist keine Datei des Benutzers", EPERM);
    return -1;
  }
  FLockFd = fd;
  return fd;
}

TDownloadStore::TLock TDownloadStore::lockByte(int64_t Byte, bool Exclusive, bool Wait) {
  const int fd = lockFile();
  if (fd < 0) return TLock::Failed;
  struct flock range {};
  range.l_type = Exclusive ? F_WRLCK : F_RDLCK;
  range.l_whence = SEEK_SET;
  range.l_start = Byte;
  range.l_len = 1;
  // An open file description's lock: a change that fails leaves the lock as it was.
  while (fcntl(fd, Wait ? F_OFD_SETLKW : F_OFD_SETLK, &range) != 0) {
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EACCES) return TLock::Busy;
    fail("Der Download-Ordner " + FBase + " ist nicht zu sperren", errno);
    return TLock::Failed;
  }
  return TLock::Held;
}

void TDownloadStore::unlockByte(int64_t Byte) {
  if (FLockFd < 0) return;
  struct flock range {};
  range.l_type = F_UNLCK;
  range.l_whence = SEEK_SET;
  range.l_start = Byte;
  range.l_len = 1;
  while (fcntl(FLockFd, F_OFD_SETLK, &range) != 0 && errno == EINTR) {
  }
}

std::string TDownloadStore::TakeFailure() {
  std::lock_guard<std::mutex> guard(FLock);
  if (!FFailed || FFailureSaid) return std::string();
  FFailureSaid = true;
  return FFailure;
}

TDownloadStore::TLock TDownloadStore::HoldBase() {
  std::lock_guard<std::mutex> guard(FLock);
  if (FBaseHeld) return TLock::Held;
  // From here this viewer uses the folder like every other one; the shared lock waits
  // while another viewer's start-up sweeps it.
  const TLock held = lockByte(kBaseByte, false, true);
  FBaseHeld = held == TLock::Held;
  return held == TLock::Busy ? TLock::Failed : held;
}

bool TDownloadStore::Sweep() {
  const std::string folder = CanonicalPath(FBase);
  if (folder.empty()) return false;
  std::lock_guard<std::mutex> guard(FLock);
  // A lock this viewer holds already cannot tell whether another one is at work.
  if (FBaseHeld) return false;
  bool swept = false;
  if (lockByte(kBaseByte, true, false) == TLock::Held) {
    const TFd base(openFolder(folder));
    if (base.valid()) sweep(base.fd());
    swept = true;
  }
  // The exclusive lock turns into the shared one at once, or the shared one is waited for.
  FBaseHeld = lockByte(kBaseByte, false, true) == TLock::Held;
  return swept;
}

void TDownloadStore::sweep(int Base) {
  std::vector<std::string> files, thumbs;
  listEntries(Base, files, thumbs);
  removeNamed(Base, files, inBaseFolder);
  TStringList lines;
  try {
    lines.LoadFromFile(FBase + "/" + DirsFileName);
  } catch (...) {
    return;
  }
  for (int i = 0; i < lines.Count(); ++i) {
    // Only folders the download thread could have made, right below this one.
    const std::string listed = Eligible(lines[i]);
    if (!listed.empty()) sweepDownloadFolder(Base, listed.substr(listed.rfind('/') + 1));
  }
}

// ---- the shared files -----------------------------------------------------------------

bool TDownloadStore::changeSharedFile(const std::string& Name, uint64_t MaxBytes,
                                      const std::function<bool(TLines& Lines)>& Change, TUnreadable Unreadable,
                                      bool* Foreign, std::string* Fault, bool WholeLines) {
  std::string fault;
  struct TSayFault {
    std::string& fault;
    std::string* out;
    ~TSayFault() {
      if (out) *out = fault;
    }
  } sayFault{fault, Fault};
  // A start-up sweep of another viewer, which deletes what it thinks left over, waits
  // for this one.
  if (HoldBase() != TLock::Held && !FFailed) {
    fault = "ist nicht zu sperren";
    return false;
  }
  std::lock_guard<std::mutex> files(FSharedFiles);
  TLock locked;
  {
    std::lock_guard<std::mutex> guard(FLock);
    locked = lockByte(kSharedFilesByte, true, true);
  }
  // Without locks the file is still read and written: nothing of it is lost then
  // unless two viewers write it at the same moment.
  if (locked == TLock::Busy) {
    fault = "ist nicht zu sperren";
    return false;
  }
  const std::string path = FBase + "/" + Name;
  bool done = false;
  try {
    TStringList file;
    struct stat info {};
    const bool there = lstat(path.c_str(), &info) == 0;
    // Never a link, a named pipe or a device, a file of another user, or anything of a
    // size no viewer writes.
    const bool own = there && ownRegularFile(info) && static_cast<uint64_t>(info.st_size) <= MaxBytes;
    if (Foreign) *Foreign = there && !own;
    // A link is replaced by the file itself, never written through.
    const bool replace = Unreadable == TUnreadable::Replace ||
                         (Unreadable == TUnreadable::ReplaceForeign && there && !ownRegularFile(info));
    bool readable = there ? own || (replace && !S_ISDIR(info.st_mode)) : errno == ENOENT;
    if (there && !own) fault = TDownloadSources::FileFault(info, MaxBytes, true);
    if (!there && !readable) fault = TDownloadSources::ReadFault(errno);
    if (readable && own) {
      std::string bytes;
      if (!QVFileWriter::readBytes(path, bytes, true)) {
        fault = TDownloadSources::ReadFault(errno);
        readable = false;
      } else if (WholeLines && !bytes.empty() &&
                 (bytes.size() < 2 || bytes.compare(bytes.size() - 2, 2, "\r\n") != 0)) {
        // Every line a viewer writes ends with CR LF: one without was cut.
        fault = TDownloadSources::CutFault;
        readable = false;
      } else {
        file.LoadFromBytes(bytes);
      }
    }
    if (readable) {
      fault.clear();
      TLines lines;
      for (int i = 0; i < file.Count(); ++i) lines.push_back(file[i]);
      done = true;
      if (Change(lines)) {
        if (lines.empty()) {
          done = unlink(path.c_str()) == 0 || errno == ENOENT;
          if (!done) fault = std::string("ist nicht zu löschen (") + std::strerror(errno) + ")";
        } else {
          // Private to the user: a link of the queue may carry the portal's session.
          std::string bytes;
          for (const std::string& line : lines) bytes += line + "\r\n";
          QVReplaceOptions options;
          options.durable = true;
          options.privateMode = true;
          done = QVFileWriter::writeBytes(path, bytes, options);
          if (!done) fault = std::string("ist nicht zu ersetzen (") + std::strerror(errno) + ")";
        }
      }
    }
  } catch (...) {
    done = false;
    if (fault.empty()) fault = "ist nicht zu lesen";
  }
  if (locked == TLock::Held) {
    std::lock_guard<std::mutex> guard(FLock);
    unlockByte(kSharedFilesByte);
  }
  return done;
}

bool TDownloadStore::ChangeDirs(const std::function<bool(TLines& Lines)>& Change, std::string* Fault) {
  return changeSharedFile(DirsFileName, UINT64_MAX, Change, TUnreadable::Refuse, nullptr, Fault);
}

TDownloadStore::TLines TDownloadStore::DirsLines() {
  TLines lines;
  ChangeDirs([&](TLines& file) {
    lines = file;
    return false;
  });
  return lines;
}

TDownloadStore::TLines TDownloadStore::SavedFolders() {
  TLines folders;
  struct stat info {};
  if (FBase.empty() || lstat((FBase + "/" + DirsFileName).c_str(), &info) != 0) return folders;
  ChangeDirs([&](TLines& lines) {
    TLines kept;
    for (const std::string& line : lines) {
      const std::string folder = Eligible(line);
      if (folder.empty()) continue;
      kept.push_back(line);
      if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
    }
    const bool dropped = kept.size() != lines.size();
    lines.swap(kept);
    return dropped;
  });
  return folders;
}

// ---- queue.txt ------------------------------------------------------------------------

TDownloadStore::TKeptCommands TDownloadStore::TakeKeptCommands() {
  TKeptCommands kept;
  struct stat info {};
  // Most starts find none: they leave the locks of the shared files alone.
  if (lstat((FBase + "/" + QueueFileName).c_str(), &info) != 0) return kept;
  if (HoldBase() != TLock::Held && !FFailed) return kept;
  {
    std::lock_guard<std::mutex> guard(FLock);
    if (FQueueHeld) return kept;
    // Another viewer is carrying them out.
    if (lockByte(kQueueByte, true, false) == TLock::Busy) return kept;
    FQueueHeld = true;
  }
  changeSharedFile(
      QueueFileName, kMaxQueueBytes,
      [&](TLines& lines) {
        const std::vector<TKeptCommand> commands = commandsOf(lines);
        for (const TKeptCommand& command : commands)
          if (!addOnce(kept.Commands, command)) ++kept.Dropped;
        // What is dropped leaves the file at once; the rest when it is carried out.
        if (kept.Commands.size() == commands.size()) return false;
        lines = linesOf(kept.Commands);
        return true;
      },
      TUnreadable::Refuse, &kept.Foreign);
  std::lock_guard<std::mutex> guard(FLock);
  FTaken = kept.Commands;
  if (FTaken.empty()) {
    unlockByte(kQueueByte);
    FQueueHeld = false;
  }
  return kept;
}

void TDownloadStore::DoneKeptCommand(const TKeptCommand& Command) {
  // Each text stands once in the file: the text names the command.
  const auto same = [&](const TKeptCommand& Kept) { return Kept.Text == Command.Text; };
  TKeptCommand taken;
  {
    std::lock_guard<std::mutex> guard(FLock);
    const auto found = std::find_if(FTaken.begin(), FTaken.end(), same);
    if (found == FTaken.end()) return;
    taken = *found;
    FTaken.erase(found);
  }
  changeSharedFile(QueueFileName, kMaxQueueBytes, [&](TLines& lines) {
    std::vector<TKeptCommand> commands = commandsOf(lines);
    removeTaken(commands, {taken});
    lines = linesOf(commands);
    return true;
  });
  std::lock_guard<std::mutex> guard(FLock);
  if (FTaken.empty() && FQueueHeld) {
    unlockByte(kQueueByte);
    FQueueHeld = false;
  }
}

size_t TDownloadStore::KeepCommands(const std::vector<TKeptCommand>& Commands, bool* Foreign) {
  std::vector<TKeptCommand> taken;
  {
    std::lock_guard<std::mutex> guard(FLock);
    taken.swap(FTaken);
  }
  size_t dropped = 0;
  // A close with nothing to keep leaves the file alone.
  if (taken.empty() && Commands.empty()) return 0;
  const bool written = changeSharedFile(
      QueueFileName, kMaxQueueBytes,
      [&](TLines& lines) {
        std::vector<TKeptCommand> kept;
        // After what other viewers' closes kept, if no start has taken that yet.
        std::vector<TKeptCommand> before = commandsOf(lines);
        removeTaken(before, taken);
        for (const TKeptCommand& command : before)
          if (!addOnce(kept, command)) ++dropped;
        for (const TKeptCommand& command : Commands)
          if (!addOnce(kept, command)) ++dropped;
        lines = linesOf(kept);
        return true;
      },
      TUnreadable::Replace, Foreign);
  std::lock_guard<std::mutex> guard(FLock);
  if (FQueueHeld) {
    unlockByte(kQueueByte);
    FQueueHeld = false;
  }
  return written ? dropped : Commands.size();
}

// ---- records and kept files -----------------------------------------------------------

bool TDownloadStore::LoadRecord(const std::string& Folder, TDownloadSources& Sources, std::string* Fault) {
  if (!Sources.Load(Folder, Fault)) return false;
  // A record names the files of its URLs, never one of the program's own.
  Sources.Drop([](const TDownloadSources::TEntry& Entry) {
    return !IsBareName(Entry.Name) || IsProgramFileName(Entry.Name);
  });
  return true;
}

bool TDownloadStore::SaveRecord(const std::string& Folder, const TDownloadSources& Sources) {
  return Sources.Save(Folder);
}

TDownloadStore::TUrlIndex::TUrlIndex(const TLines& Folders) {
  for (const std::string& folder : Folders) {
    TDownloadSources sources;
    if (!LoadRecord(folder, sources)) continue;
    if (!sources.Link().empty()) FByLink.emplace(sources.Link(), folder);
    TLines& keys = FKeysOfFolder[folder];
    if (!sources.Uses().empty()) FUsesOfFolder[folder] = sources.Uses();
    for (const TDownloadSources::TEntry& entry : sources.Entries()) {
      keys.push_back(entry.Key);
      if (entry.Leaving) FLeavingOfFolder[folder].push_back(entry.Key);
      FFirstFolder.emplace(entry.Key, folder);
      // A folder whose file may serve the URL comes before one that only names it.
      const auto known = FByKey.find(entry.Key);
      if (known != FByKey.end() && known->second.Kept()) continue;
      TListedFile listed{folder, entry, -1};
      struct stat info {};
      // Only a regular file, never through a link, may serve a link.
      if (entry.Arrived && (!entry.ETag.empty() || !entry.LastModified.empty()) &&
          lstat((folder + "/" + entry.Name).c_str(), &info) == 0 && S_ISREG(info.st_mode))
        listed.Length = static_cast<int64_t>(info.st_size);
      if (known == FByKey.end())
        FByKey.emplace(entry.Key, std::move(listed));
      else if (listed.Kept())
        known->second = std::move(listed);
    }
  }
}

bool TDownloadStore::TUrlIndex::Find(const std::string& Url, TListedFile& Listed) const {
  if (FByKey.empty()) return false;
  const auto found = FByKey.find(TDownloadSources::UrlKey(Url));
  if (found == FByKey.end()) return false;
  Listed = found->second;
  return true;
}

std::string TDownloadStore::TUrlIndex::FolderOfLink(const std::string& Link) const {
  const auto found = FByLink.find(TDownloadSources::UrlKey(Link));
  return found == FByLink.end() ? std::string() : found->second;
}

bool TDownloadStore::TUrlIndex::Duplicate(const std::string& Folder) const {
  const auto keys = FKeysOfFolder.find(Folder);
  if (keys == FKeysOfFolder.end() || keys->second.empty()) return false;
  for (const std::string& key : keys->second)
    if (FFirstFolder.at(key) == Folder) return false;
  return true;
}

TDownloadStore::TLines TDownloadStore::TUrlIndex::KeysOf(const std::string& Folder) const {
  const auto keys = FKeysOfFolder.find(Folder);
  return keys == FKeysOfFolder.end() ? TLines() : keys->second;
}

TDownloadStore::TLines TDownloadStore::TUrlIndex::LeavingOf(const std::string& Folder) const {
  const auto keys = FLeavingOfFolder.find(Folder);
  return keys == FLeavingOfFolder.end() ? TLines() : keys->second;
}

TDownloadStore::TLines TDownloadStore::TUrlIndex::UsesOf(const std::string& Folder) const {
  const auto keys = FUsesOfFolder.find(Folder);
  return keys == FUsesOfFolder.end() ? TLines() : keys->second;
}

namespace {

// What the user can do while a file keeps downloaded files from leaving.
constexpr char kUsesUnreadable[] =
    "Darin steht, welche Dateien Links aus anderen Download-Ordnern nutzen. Solange die Datei nicht zu lesen "
    "ist, wird keine heruntergeladene Datei gelöscht. Abhilfe: die Datei löschen oder beiseitelegen; ein Link "
    "lädt dann Dateien, die er aus anderen Ordnern nutzte, womöglich neu herunter.";
constexpr char kUsesUnwritable[] =
    "Was der Link aus anderen Download-Ordnern nutzt, ist darin nicht festzuhalten: diese Dateien bleiben, "
    "solange der Betrachter läuft, und solange die Datei nicht zu schreiben ist, löscht kein neuer Download "
    "eine Datei. Abhilfe: die Datei und den Download-Ordner für den Benutzer beschreibbar machen "
    "(Schreibschutz aufheben, etwa chattr -i, Speicherplatz freigeben).";
constexpr char kDirsUnreadable[] =
    "Darin stehen die Download-Ordner. Solange die Datei nicht zu lesen ist, wird keine heruntergeladene Datei "
    "gelöscht. Abhilfe: an ihre Stelle eine Datei des Benutzers setzen oder sie löschen.";
constexpr char kRecordUnreadable[] =
    "Der Eintrag sagt, welche Dateien der Ordner hält. Solange er nicht zu lesen ist, wird keine "
    "heruntergeladene Datei gelöscht. Abhilfe: den Ordner löschen; ein Klick auf seinen Link lädt die Studie "
    "neu herunter.";

std::string heldBackText(const std::string& File, const std::string& Fault, const char* Remedy) {
  return "Heruntergeladene Dateien werden nicht gelöscht: " + File + " " + Fault + ".\n\n" + Remedy;
}

}  // namespace

void TDownloadStore::holdBack(const std::string& Text) {
  std::lock_guard<std::mutex> guard(FLock);
  if (FHeldBackSaid.count(Text) != 0 || std::find(FHeldBack.begin(), FHeldBack.end(), Text) != FHeldBack.end())
    return;
  FHeldBack.push_back(Text);
}

std::string TDownloadStore::TakeHeldBack() {
  std::lock_guard<std::mutex> guard(FLock);
  std::string text;
  for (const std::string& said : FHeldBack) {
    text += (text.empty() ? "" : "\n\n") + said;
    FHeldBackSaid.insert(said);
  }
  FHeldBack.clear();
  return text;
}

// What the records of the folders of dirs.txt say: the URL keys they name, and those
// their links use from other folders. False when one of them cannot be read: dirs.txt,
// or the record of a folder that has one.
bool TDownloadStore::readRecords(const std::string& Except, std::set<std::string>* Named,
                                 std::set<std::string>* Used, std::string* HeldBack) {
  TLines lines;
  std::string fault;
  bool known = ChangeDirs(
      [&](TLines& file) {
        lines = file;
        return false;
      },
      &fault);
  if (!known && HeldBack) *HeldBack = heldBackText(FBase + "/" + DirsFileName, fault, kDirsUnreadable);
  for (const std::string& line : lines) {
    const std::string folder = Eligible(line);
    if (folder.empty() || folder == Except) continue;
    TDownloadSources record;
    if (!LoadRecord(folder, record, &fault)) {
      // A folder without a record holds nothing for a link; one whose record is there
      // unread may hold anything.
      if (fault.empty()) continue;
      if (known && HeldBack)
        *HeldBack = heldBackText(folder + "/" + TDownloadSources::RecordName, fault, kRecordUnreadable);
      known = false;
      continue;
    }
    if (Named)
      for (const TDownloadSources::TEntry& entry : record.Entries()) Named->insert(entry.Key);
    if (Used) Used->insert(record.Uses().begin(), record.Uses().end());
  }
  return known;
}

bool TDownloadStore::changeUses(const std::function<bool(std::vector<TKeptCommand>& Links)>& Change, bool Write,
                                std::string* Fault) {
  bool refused = false;
  std::string fault;
  const bool done = changeSharedFile(
      UsesFileName, kMaxQueueBytes,
      [&](TLines& lines) {
        // Each link's line comes before its keys, and has one at least: a file of other
        // lines was not written by a viewer.
        std::vector<TKeptCommand> links = commandsOf(lines);
        const bool whole = lines.empty() || (!lines.front().empty() && lines.front()[0] != kListLineMark);
        refused = !whole || std::any_of(links.begin(), links.end(), [](const TKeptCommand& Link) {
          return Link.List.empty() ||
                 std::any_of(Link.List.begin(), Link.List.end(), [](const std::string& Key) { return Key.empty(); });
        });
        if (refused) fault = "ist beschädigt";
        if (refused || !Change(links) || !Write) return false;
        lines = linesOf(links);
        uint64_t bytes = 0;
        for (const std::string& line : lines) bytes += line.size() + 2;
        // Never more than a viewer reads.
        refused = bytes > kMaxQueueBytes;
        if (refused) fault = "würde größer als " + std::to_string(kMaxQueueBytes >> 20) + " MiB";
        return !refused;
      },
      Write ? TUnreadable::ReplaceForeign : TUnreadable::Refuse, nullptr, Fault, true);
  if (Fault && refused) *Fault = fault;
  return done && !refused;
}

TDownloadStore::TLines TDownloadStore::Settle(const std::string& Folder, TDownloadSources& Sources,
                                              const std::set<std::string>& Spared) {
  TLines gone;
  const std::vector<TDownloadSources::TEntry>& entries = Sources.Entries();
  const bool leaving = std::any_of(entries.begin(), entries.end(), [](const auto& e) { return e.Leaving; });
  if (!leaving || Sources.Missing() > 0) return gone;
  // The URLs that the running list names, and that the links of the other known
  // folders use from elsewhere: while one of their records cannot be read, nothing leaves.
  std::set<std::string> used = Spared;
  std::string heldBack;
  if (!readRecords(Folder, nullptr, &used, &heldBack)) {
    holdBack(heldBack);
    return gone;
  }
  {
    // And what this viewer could not record.
    std::lock_guard<std::mutex> guard(FLock);
    for (const auto& link : FUnrecorded) used.insert(link.second.begin(), link.second.end());
  }
  std::set<std::string> left;
  std::string fault;
  // Under the lock of uses.txt: a link that records its uses meanwhile finds its files
  // still there, or finds them gone and fetches them.
  const bool read = changeUses(
      [&](std::vector<TKeptCommand>& links) {
        for (const TKeptCommand& link : links) used.insert(link.List.begin(), link.List.end());
        for (const TDownloadSources::TEntry& entry : entries)
          if (entry.Leaving && used.count(entry.Key) == 0 && DeleteListedFile(Folder, entry.Name)) {
            left.insert(entry.Key);
            gone.push_back(entry.Name);
          }
        return false;
      },
      false, &fault);
  if (!read) holdBack(heldBackText(FBase + "/" + UsesFileName, fault, kUsesUnreadable));
  Sources.Drop([&](const TDownloadSources::TEntry& Entry) { return left.count(Entry.Key) != 0; });
  return gone;
}

namespace {

std::string linkKey(const std::string& Link) {
  const std::string key = TDownloadSources::UrlKey(Link);
  return key.empty() ? Link : key;
}

std::vector<std::string> joined(std::vector<std::string> Keys, const std::vector<std::string>& More) {
  Keys.insert(Keys.end(), More.begin(), More.end());
  std::sort(Keys.begin(), Keys.end());
  Keys.erase(std::unique(Keys.begin(), Keys.end()), Keys.end());
  return Keys;
}

}  // namespace

bool TDownloadStore::ChangeUses(TDownloadSources& Record, TLines Keys, TUsesChange Change) {
  const TLines recorded = joined(Record.Uses(), {});
  Keys = Change == TUsesChange::Add ? joined(recorded, Keys) : joined(std::move(Keys), {});
  if (Keys == recorded) return false;
  Record.SetUses(std::move(Keys));
  return true;
}

bool TDownloadStore::RecordedUses(const std::string& Link, TLines& Keys) {
  const std::string key = linkKey(Link);
  Keys.clear();
  struct stat info {};
  if (key.empty() || (lstat((FBase + "/" + UsesFileName).c_str(), &info) != 0 && errno == ENOENT)) return true;
  return changeUses(
      [&](std::vector<TKeptCommand>& links) {
        for (const TKeptCommand& link : links)
          if (link.Text == key) Keys = joined(link.List, {});
        return false;
      },
      false);
}

TDownloadStore::TLines TDownloadStore::RecordedUses(const std::string& Link) {
  TLines keys;
  RecordedUses(Link, keys);
  return keys;
}

bool TDownloadStore::RecordUses(const std::string& Link, TLines Keys, TUsesChange Change) {
  const std::string key = linkKey(Link);
  if (key.empty() || key.find_first_of("\t\r\n") != std::string::npos) return false;
  Keys = joined(std::move(Keys), {});
  // What this viewer could not record before goes in with this change; a proven list
  // replaces what its link used, recorded or not.
  std::map<std::string, TLines> unrecorded;
  {
    std::lock_guard<std::mutex> guard(FLock);
    unrecorded = FUnrecorded;
  }
  if (Change == TUsesChange::Replace) unrecorded.erase(key);
  // Most clicks use what they used before: the file stays as it is.
  TLines recorded;
  bool done = unrecorded.empty() && RecordedUses(Link, recorded) &&
              recorded == (Change == TUsesChange::Add ? joined(recorded, Keys) : Keys);
  bool read = false;
  std::string fault;
  if (!done) {
    // The URLs that the records of the folders of dirs.txt name: a link none of whose
    // files they name keeps nothing any more. While a record cannot be read, every link stays.
    std::set<std::string> named;
    const bool known = readRecords(std::string(), &named, nullptr);
    const auto holds = [&](const TLines& Used) {
      return !known || std::any_of(Used.begin(), Used.end(), [&](const std::string& k) { return named.count(k) != 0; });
    };
    done = changeUses(
        [&](std::vector<TKeptCommand>& links) {
          read = true;
          std::map<std::string, TLines> more = unrecorded;
          std::vector<TKeptCommand> kept;
          TLines own = Change == TUsesChange::Add ? joined(Keys, more[key]) : Keys;
          more.erase(key);
          for (TKeptCommand& link : links) {
            if (link.Text == key) {
              if (Change == TUsesChange::Add) own = joined(own, link.List);
              continue;
            }
            const auto extra = more.find(link.Text);
            if (extra != more.end()) {
              link.List = joined(link.List, extra->second);
              more.erase(extra);
            }
            if (holds(link.List)) kept.push_back(std::move(link));
          }
          for (auto& extra : more)
            if (!extra.second.empty() && holds(extra.second)) kept.push_back({extra.first, extra.second});
          // The newest last.
          if (!own.empty()) kept.push_back({key, own});
          links = std::move(kept);
          return true;
        },
        true, &fault);
  }
  // A use not recorded holds back this click's run; a proof that could not shrink the
  // record keeps more than it must.
  if (!done && Change == TUsesChange::Add)
    holdBack(heldBackText(FBase + "/" + UsesFileName, fault, read ? kUsesUnwritable : kUsesUnreadable));
  std::lock_guard<std::mutex> guard(FLock);
  if (done) {
    // Only what this change wrote leaves the viewer's own record.
    for (const auto& written : unrecorded) {
      const auto pending = FUnrecorded.find(written.first);
      if (pending == FUnrecorded.end()) continue;
      TLines rest;
      std::set_difference(pending->second.begin(), pending->second.end(), written.second.begin(),
                          written.second.end(), std::back_inserter(rest));
      if (rest.empty())
        FUnrecorded.erase(pending);
      else
        pending->second = std::move(rest);
    }
    if (Change == TUsesChange::Replace) FUnrecorded.erase(key);
  } else if (Change == TUsesChange::Add && !Keys.empty()) {
    FUnrecorded[key] = joined(FUnrecorded[key], Keys);
  }
  return done;
}

bool TDownloadStore::Provable(const TKeptFile& Kept) {
  if (Kept.ETag.empty() && Kept.LastModified.empty()) return false;
  if (Kept.LastModified.empty()) return true;
  int64_t modified = 0, sent = 0;
  // A date that cannot be read says nothing: an entity tag may still prove the file.
  if (!ReadHttpDate(Kept.LastModified, modified)) return !Kept.ETag.empty();
  // Seconds are the date's finest step: a file changed within the second of its
  // fetch, and again within that second, keeps its date (and a tag made of it).
  constexpr int64_t kSettledSeconds = 60;
  return ReadHttpDate(Kept.Date, sent) && sent - modified >= kSettledSeconds;
}

bool TDownloadStore::Confirms(const TKeptFile& Kept, const THeadAnswer& Answer) {
  if (!Answer.Answered || !Provable(Kept)) return false;
  // An entity tag names one content of the resource: it alone is proof.
  if (!Kept.ETag.empty()) return Answer.ETag == Kept.ETag;
  // A date alone is none: another file of an older date may stand under the URL now.
  return Answer.LastModified == Kept.LastModified && Answer.Encoding == Kept.Encoding && Answer.Length >= 0 &&
         Answer.Length == Kept.Length;
}

// ---- the lists of links ---------------------------------------------------------------

void TDownloadStore::PlanList(const std::string& ListFile, TListPlan Plan) {
  std::lock_guard<std::mutex> guard(FLock);
  FPlans[ListFile] = std::move(Plan);
}

bool TDownloadStore::TakePlan(const std::string& ListFile, TListPlan& Plan) {
  std::lock_guard<std::mutex> guard(FLock);
  const auto plan = FPlans.find(ListFile);
  if (plan == FPlans.end()) return false;
  Plan = std::move(plan->second);
  FPlans.erase(plan);
  return true;
}

bool TDownloadStore::HasPlan(const std::string& ListFile) {
  std::lock_guard<std::mutex> guard(FLock);
  return FPlans.count(ListFile) != 0;
}

void TDownloadStore::NoteArrived(const std::string& Url, const std::string& Path) {
  std::lock_guard<std::mutex> guard(FLock);
  FArrived[TDownloadSources::UrlKey(Url)] = {++FArrivals, Path};
}

uint64_t TDownloadStore::ArrivalMark() {
  std::lock_guard<std::mutex> guard(FLock);
  return FArrivals;
}

bool TDownloadStore::ArrivedSince(const std::string& Url, uint64_t Mark) {
  std::string path;
  {
    std::lock_guard<std::mutex> guard(FLock);
    const auto arrived = FArrived.find(TDownloadSources::UrlKey(Url));
    if (arrived == FArrived.end() || arrived->second.first <= Mark) return false;
    path = arrived->second.second;
  }
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

void TDownloadStore::NoteReplaced(const std::string& Folder, const std::string& Name) {
  std::lock_guard<std::mutex> guard(FLock);
  FReplaced[Folder].push_back(Name);
}

TDownloadStore::TLines TDownloadStore::TakeReplaced(const std::string& Folder) {
  std::lock_guard<std::mutex> guard(FLock);
  TLines names;
  const auto replaced = FReplaced.find(Folder);
  if (replaced == FReplaced.end()) return names;
  names.swap(replaced->second);
  FReplaced.erase(replaced);
  return names;
}

void TDownloadStore::ProtectFolders(const std::string& Link, const TLines& Folders,
                                    const std::function<bool(const std::string&)>& Pending) {
  // Asked without the store's lock: the download thread may wait for the store meanwhile.
  TLines links;
  {
    std::lock_guard<std::mutex> guard(FLock);
    for (const auto& protectedLink : FProtected) links.push_back(protectedLink.first);
  }
  TLines done;
  for (const std::string& link : links)
    if (!Pending(link)) done.push_back(link);
  std::lock_guard<std::mutex> guard(FLock);
  for (const std::string& link : done) FProtected.erase(link);
  TLines& folders = FProtected[TDownloadSources::UrlKey(Link).empty() ? Link : TDownloadSources::UrlKey(Link)];
  for (const std::string& folder : Folders)
    if (!folder.empty() && std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
}

bool TDownloadStore::IsProtected(const std::string& Folder) {
  std::lock_guard<std::mutex> guard(FLock);
  for (const auto& link : FProtected)
    if (std::find(link.second.begin(), link.second.end(), Folder) != link.second.end()) return true;
  return false;
}

void TDownloadStore::Mark(const std::string& Folder, TRunMark Mark) {
  std::lock_guard<std::mutex> guard(FLock);
  FMarks[Folder].insert(Mark);
}

bool TDownloadStore::Marked(const std::string& Folder, TRunMark Mark) {
  std::lock_guard<std::mutex> guard(FLock);
  const auto marks = FMarks.find(Folder);
  return marks != FMarks.end() && marks->second.count(Mark) != 0;
}

// ---- download folders -----------------------------------------------------------------

TDownloadStore::TLock TDownloadStore::lockFolder(const std::string& Folder, bool Exclusive) {
  const std::string base = CanonicalPath(FBase);
  if (!isFolderName(Folder.substr(Folder.rfind('/') + 1)) || !isFolderIn(base, Folder)) return TLock::Busy;
  const TLock locked = lockByte(folderByte(Folder), Exclusive, false);
  // The folder may have gone to another viewer's deletion before this one locked it.
  if (!isFolderIn(base, Folder)) {
    if (locked == TLock::Held) unlockByte(folderByte(Folder));
    return TLock::Busy;
  }
  return locked;
}

TDownloadStore::TLock TDownloadStore::HoldFolder(const std::string& Folder, bool Download) {
  if (HoldBase() == TLock::Failed && !FFailed) return TLock::Failed;
  std::lock_guard<std::mutex> guard(FLock);
  const auto held = FFolders.find(Folder);
  if (held == FFolders.end()) {
    const TLock locked = lockFolder(Folder, Download);
    if (locked != TLock::Busy) FFolders[Folder] = Download ? TUse::Downloaded : TUse::Shown;
    return locked;
  }
  if (FFailed) {
    if (Download || held->second != TUse::Deleted) held->second = Download ? TUse::Downloaded : TUse::Shown;
    return TLock::Failed;
  }
  const TUse use = held->second;
  if (Download) {
    // A folder this viewer shows is downloaded into only when no other one shows it.
    if (use == TUse::Downloaded) return TLock::Held;
    if (use != TUse::Shown) return TLock::Busy;
    const TLock locked = lockByte(folderByte(Folder), true, false);
    if (locked == TLock::Held) held->second = TUse::Downloaded;
    return locked;
  }
  if (use == TUse::Shown) return TLock::Held;
  if (use == TUse::Deleted) return TLock::Busy;
  // Its download has ended: other viewers may show it from now on.
  const TLock locked = lockByte(folderByte(Folder), false, false);
  if (locked == TLock::Held) held->second = TUse::Shown;
  return locked;
}

bool TDownloadStore::ClaimFolder(const std::string& Folder, bool DownloadEnded) {
  if (HoldBase() != TLock::Held) return false;
  std::lock_guard<std::mutex> guard(FLock);
  const auto held = FFolders.find(Folder);
  if (held == FFolders.end()) {
    if (lockFolder(Folder, true) != TLock::Held) return false;
    FFolders[Folder] = TUse::Deleted;
    return true;
  }
  switch (held->second) {
    case TUse::Deleted:
      return true;
    case TUse::Downloaded:
      // Never a folder that this viewer is downloading into; one whose download has
      // ended stays locked exclusively on its way to the deletion.
      if (DownloadEnded) held->second = TUse::Deleted;
      return DownloadEnded;
    case TUse::Shown:
      break;
  }
  if (lockByte(folderByte(Folder), true, false) != TLock::Held) return false;
  held->second = TUse::Deleted;
  return true;
}

void TDownloadStore::ReleaseFolder(const std::string& Folder) {
  std::lock_guard<std::mutex> guard(FLock);
  if (FFolders.erase(Folder) != 0) unlockByte(folderByte(Folder));
}

void TDownloadStore::ReleaseFolders() {
  std::lock_guard<std::mutex> guard(FLock);
  for (const auto& held : FFolders) unlockByte(folderByte(held.first));
  FFolders.clear();
}

void TDownloadStore::Await(const std::string& Folder) {
  std::lock_guard<std::mutex> guard(FLock);
  if (std::find(FAwaited.begin(), FAwaited.end(), Folder) == FAwaited.end()) FAwaited.push_back(Folder);
}

bool TDownloadStore::Awaits() {
  std::lock_guard<std::mutex> guard(FLock);
  return !FAwaited.empty();
}

TDownloadStore::TLines TDownloadStore::TakeReady() {
  TLines awaited, ready;
  {
    std::lock_guard<std::mutex> guard(FLock);
    awaited.swap(FAwaited);
  }
  TLines waiting;
  for (const std::string& folder : awaited) {
    if (Eligible(folder).empty()) continue;
    (HoldFolder(folder) == TLock::Busy ? waiting : ready).push_back(folder);
  }
  std::lock_guard<std::mutex> guard(FLock);
  FAwaited.insert(FAwaited.end(), waiting.begin(), waiting.end());
  return ready;
}

bool TDownloadStore::DownloadsInto(const std::string& Folder) {
  std::lock_guard<std::mutex> guard(FLock);
  const auto held = FFolders.find(Folder);
  return held != FFolders.end() && held->second == TUse::Downloaded;
}

std::string TDownloadStore::MakeFolder(uint32_t Tick) {
  if (FBase.empty() || !ForceDirectories(FBase)) return std::string();
  // Folder names tried after the tick's own before a list gives up.
  constexpr uint32_t kFolderTries = 1000;
  for (uint32_t i = 0; i < kFolderTries; ++i) {
    // A name that exists belongs to an earlier list (maybe of an earlier run): never shared.
    const std::string folder = FBase + "/" + FolderName(Tick + i);
    if (::mkdir(folder.c_str(), 0700) != 0) {
      if (errno == EEXIST) continue;
      return std::string();
    }
    const std::string made = Eligible(folder);
    if (made.empty()) return std::string();
    // Held before it is listed: no other viewer prunes it, nor shows it before it is whole.
    HoldFolder(made, true);
    return made;
  }
  return std::string();
}

void TDownloadStore::EndRun() {
  ReleaseFolders();
  std::lock_guard<std::mutex> guard(FLock);
  FPlans.clear();
  FArrived.clear();
  FReplaced.clear();
  FProtected.clear();
  FMarks.clear();
  FAwaited.clear();
}

void TDownloadStore::DeleteFolder(const std::string& Folder, const std::function<void(const std::string&)>& Deleted,
                                  const std::function<void()>& Step, const std::function<void()>& Before) {
  const std::string folder = Eligible(Folder);
  if (folder.empty()) return;
  const size_t slash = folder.rfind('/');
  const TFd base(open(folder.substr(0, slash).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!base.valid()) return;
  const std::string name = folder.substr(slash + 1);
  const TFd own(openFolderAt(base.fd(), name));
  if (!own.valid()) return;
  std::vector<std::string> files, thumbs;
  listEntries(own.fd(), files, thumbs);
  for (const std::string& file : files) {
    const bool gone = unlinkat(own.fd(), file.c_str(), 0) == 0 || errno == ENOENT;
    if (gone && Deleted) Deleted(folder + "/" + file);
    if (Step) Step();
  }
  for (const std::string& thumb : thumbs) {
    const TFd thumbFolder(openFolderAt(own.fd(), thumb));
    if (!thumbFolder.valid()) continue;
    std::vector<std::string> pictures, nested;
    listEntries(thumbFolder.fd(), pictures, nested);
    for (const std::string& picture : pictures) {
      unlinkat(thumbFolder.fd(), picture.c_str(), 0);
      if (Step) Step();
    }
  }
  if (Before) Before();
  // Either stays when something is left in it.
  for (const std::string& thumb : thumbs) unlinkat(own.fd(), thumb.c_str(), AT_REMOVEDIR);
  unlinkat(base.fd(), name.c_str(), AT_REMOVEDIR);
}

bool TDownloadStore::DeleteListedFile(const std::string& Folder, const std::string& Name) {
  if (!IsBareName(Name) || IsProgramFileName(Name)) return false;
  const TFd own(open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!own.valid()) return false;
  struct stat info {};
  if (fstatat(own.fd(), Name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  return S_ISREG(info.st_mode) && unlinkat(own.fd(), Name.c_str(), 0) == 0;
}

void TDownloadStore::DropIndex(const std::string& Folder, const TDownloadSources& Sources) {
  std::set<std::string> listed;
  for (const TDownloadSources::TEntry& entry : Sources.Entries()) listed.insert(LowerCase(entry.Name));
  const TFd own(open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!own.valid()) return;
  std::vector<std::string> files, thumbs;
  listEntries(own.fd(), files, thumbs);
  for (const std::string& file : files) {
    const std::string name = LowerCase(file);
    struct stat info {};
    if ((name == "content.xml" || name == "content.inv") && listed.count(name) == 0 &&
        fstatat(own.fd(), file.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode))
      unlinkat(own.fd(), file.c_str(), 0);
  }
}

std::string TDownloadStore::MakeFreshFile(const std::string& Prefix) {
  // Another viewer's start-up sweep must not take it.
  HoldBase();
  std::string path;
  const int fd = QVTempNames::createFresh(FBase, Prefix, path);
  if (fd < 0) return std::string();
  close(fd);
  return path;
}

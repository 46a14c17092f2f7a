#include "TOnlineUpdate.h"

#include "CoreFlags.h"
#include "Folders.h"
#include "IUpdateProgress.h"
#include "MediumFiles.h"
#include "MessageBox.h"
#include "QVFileWriter.h"
#include "QVLanguage.h"
#include "QVTempNames.h"
#include "QVTrace.h"
#include "SysUtils.h"
#include "TApplication.h"
#include "TDcmDownLoadThread.h"
#include "TStringList.h"
#include "TUpdateForm_.h"
#include "UpdateSignature.h"
#include "WinApi.h"
#include "WinMain.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>
#include <utility>

namespace {

// Three 0xA6 bytes of the notice's code page, as they read in UTF-8.
const std::string kSeparator = "¦¦¦";
// The notice's release line begins so; it has no separator, so that a reader that
// knows no release skips it as a line that names no file.
const std::string kReleaseKey = "release=";
const char* const kNoticeName = "qorboinstall.txt";
const char* const kTitle = "xLumo - Online Update";
// What failed, before the URL in the message.
const char* const kCheckFailed = "Could Not check for Update:";
const char* const kFetchFailed = "Could Not download Update:";
const char* const kVerifyFailed = "Could Not verify Update:";

// Writable, and not on a read-only mount: an installed copy updates through its package.
bool isWritableFolder(const std::string& folder) {
  struct statvfs fs;
  return access(folder.c_str(), W_OK) == 0 && statvfs(folder.c_str(), &fs) == 0 && !(fs.f_flag & ST_RDONLY);
}

bool startsCaseBlind(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() && SameText(text.substr(0, prefix.size()), prefix);
}

// Field n without its rearrangement: from its separator to the next one or to the end
// of the line; empty when its separator is missing. The SHA-256 is the rest of the
// line, and the name needs a separator after it.
std::string rawField(const std::string& line, int n) {
  size_t start = 0;
  for (int k = 0; k < n; ++k) {
    const size_t separator = line.find(kSeparator, start);
    if (separator == std::string::npos) return std::string();
    start = separator + kSeparator.size();
  }
  if (n == 4) return line.substr(start);
  const size_t end = line.find(kSeparator, start);
  if (n == 0 && end == std::string::npos) return std::string();
  return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Characters First (1-based) to First + Count - 1, as far as they exist.
std::string characters(const std::string& text, size_t first, size_t count) {
  return first - 1 < text.size() ? text.substr(first - 1, count) : std::string();
}

// The notice's lines; false when the file cannot be read.
bool readNoticeFile(const std::string& path, TStrings& lines) {
  std::string bytes;
  if (!QVFileWriter::readBytes(path, bytes, true)) return false;
  TOnlineUpdate::ReadNotice(bytes, lines);
  return true;
}

// Without it nothing says what is installed: every file of any signed notice, however
// old, would count as new.
const char* const kNoInstalledNotice = "no installed notice in the program folder";

void tellUser(const std::string& text, const std::string& url, const std::string& reason = std::string()) {
  TDcmDownLoadThread::PostCommand(
      "MESS:" + TDcmDownLoadThread::WithReason(text + " \n\n" + TDcmDownLoadThread::ShownUrl(url), reason));
}

// Removes the file, or the folder with everything in it, when the scope ends; a
// staging folder that became UPDATE is gone from its name by then, and one exchanged
// with an earlier UPDATE holds the earlier files.
class TRemovedAtEnd {
public:
  explicit TRemovedAtEnd(std::string Path) : FPath(std::move(Path)) {}
  ~TRemovedAtEnd() {
    std::error_code ignored;
    std::filesystem::remove_all(FPath, ignored);
  }
  TRemovedAtEnd(const TRemovedAtEnd&) = delete;
  TRemovedAtEnd& operator=(const TRemovedAtEnd&) = delete;

private:
  std::string FPath;
};

// Set while a check runs: the messages it lets through may ask for another one.
bool g_checking = false;

}  // namespace

TOnlineUpdate::TOnlineUpdate(TUpdateSetup Setup, TDownload Download)
    : FSetup(std::move(Setup)), FDownload(std::move(Download)) {
  FSetup.ProgramFolder = IncludeTrailingPathDelimiter(FSetup.ProgramFolder);
}

std::string TOnlineUpdate::InstalledNotice() const { return FSetup.ProgramFolder + kNoticeName; }

std::string TOnlineUpdate::DisabledReason() const {
  TStringList installed;
  switch (Disabled(installed)) {
    case TOff::On: return std::string();
    case TOff::NoServer: return "no update server";
    case TOff::NotHttps: return "the update server is not https";
    case TOff::BadKey: return "no valid update key";
    case TOff::FolderNotWritable: return "the program folder is not writable";
    case TOff::NoUpdater: return "no updater in the program folder";
    case TOff::NoInstalledNotice: return kNoInstalledNotice;
  }
  return std::string();
}

std::string TOnlineUpdate::NotSetUpText(const std::string& SettingsFiles) const {
  TStringList installed;
  const TOff off = Disabled(installed);
  const std::string settings = " (Abschnitt [WebPortal], gelesen aus " + SettingsFiles + ").";
  const std::string folder = ": " + FSetup.ProgramFolder;
  switch (off) {
    case TOff::On: return std::string();
    case TOff::NoServer:
      return FSetup.UpdateKey.empty() ? "Es fehlen UpServer und UpdateKey" + settings : "Es fehlt UpServer" + settings;
    case TOff::NotHttps: return "UpServer ist keine https-Adresse" + settings;
    case TOff::BadKey:
      return FSetup.UpdateKey.empty() ? "Es fehlt UpdateKey" + settings : "UpdateKey ist kein gültiger Schlüssel" + settings;
    case TOff::FolderNotWritable: return "Der Programmordner ist nicht beschreibbar" + folder;
    case TOff::NoUpdater: return "Im Programmordner fehlt das ausführbare Programm vavurov" + folder;
    case TOff::NoInstalledNotice: return "Im Programmordner fehlt qorboinstall.txt" + folder;
  }
  return std::string();
}

TOnlineUpdate::TOff TOnlineUpdate::Disabled(TStrings& Installed) const {
  if (FSetup.UpServer.empty()) return TOff::NoServer;
  if (!startsCaseBlind(FSetup.UpServer, "https://")) return TOff::NotHttps;
  if (!IsUpdateKey(FSetup.UpdateKey)) return TOff::BadKey;
  if (!isWritableFolder(FSetup.ProgramFolder)) return TOff::FolderNotWritable;
  if (!HasUpdater(FSetup.ProgramFolder)) return TOff::NoUpdater;
  if (!readNoticeFile(InstalledNotice(), Installed)) return TOff::NoInstalledNotice;
  return TOff::On;
}

int32_t TOnlineUpdate::CheckForUpdate() {
  if (g_checking) return Failed;
  TStringList installed;
  if (Disabled(installed) != TOff::On) {
    QV_TRACE("Online update off: " << DisabledReason());
    return NotSetUp;
  }
  g_checking = true;
  struct Done {
    ~Done() { g_checking = false; }
  } done;

  ForceDirectories(FSetup.BaseDir);
  const std::string url = FSetup.UpServer + "/qorbo/install/" + kNoticeName;
  // A fresh file of the program's own: BaseDir may be a folder of the user's files.
  const std::string downloaded = TDcmDownLoadThread::MakeFreshFile(FSetup.BaseDir, QVTempNames::NoticePrefix);
  if (downloaded.empty()) {
    tellUser(kCheckFailed, url);
    return NoNotice;
  }
  const TRemovedAtEnd removeNotice(downloaded);
  std::string notice;
  if (!FetchNotice(url, downloaded, notice)) return NoNotice;

  TStringList lines;
  ReadNotice(notice, lines);
  const TUpdateList list = ListUpdateFiles(installed, lines);
  if (!list.Refused.empty()) {
    tellUser(kCheckFailed, url, list.Refused);
    return NoNotice;
  }
  if (list.Files.empty()) return NothingNew;
  // A file without its SHA-256 could be any file ever signed of that size.
  for (const TUpdateFile& file : list.Files)
    if (!IsSha256Text(file.Digest)) {
      tellUser(kVerifyFailed, url, "the notice gives no SHA-256 for " + file.Name);
      return Failed;
    }

  if (MessageBox(nullptr, LanguageText(243), kTitle, MB_YESNO | MB_ICONQUESTION) != IDYES) return Asked;
  const std::unique_ptr<TUpdateForm_> window(new TUpdateForm_(nullptr));
  window->StartFiles(GaugeMaximum(list) / 100, SizeText(list.Total));
  window->Show();
  const bool staged = DownloadUpdateFiles(list, notice, *window);
  if (staged)
    MessageBox(nullptr, LanguageText(245) + "\n\n" + LanguageText(246), kTitle, MB_OK | MB_ICONINFORMATION);
  window->Close();
  return staged ? Asked : Failed;
}

bool TOnlineUpdate::Download(const std::string& Url, const std::string& LocalFile, uint64_t MaxBytes,
                             const char* Failure, const std::chrono::steady_clock::time_point* Deadline) {
  using namespace std::chrono;
  const auto left = [&] { return duration_cast<milliseconds>(*Deadline - steady_clock::now()).count(); };
  std::string reason;
  if (!Deadline || left() > 0) {
    const uint32_t waitMs = Deadline ? static_cast<uint32_t>(std::min<int64_t>(left(), UINT32_MAX)) : 0;
    reason = FDownload(Url, LocalFile, MaxBytes, waitMs);
    if (FileExists(LocalFile)) return true;
  }
  if (Deadline && left() <= 0) reason = "no answer within " + IntToStr(FSetup.NoticeWaitMs / 1000) + " s";
  tellUser(Failure, Url, reason);
  return false;
}

bool TOnlineUpdate::FetchNotice(const std::string& Url, const std::string& LocalFile, std::string& Notice) {
  Notice.clear();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(FSetup.NoticeWaitMs);
  const auto* limit = FSetup.NoticeWaitMs > 0 ? &deadline : nullptr;
  // The notice and the signature are read whole: they are refused above their limit
  // while they arrive.
  if (!Download(Url, LocalFile, MaxNoticeBytes, kCheckFailed, limit)) return false;
  const std::string signatureFile = TDcmDownLoadThread::MakeFreshFile(FSetup.BaseDir, QVTempNames::SignaturePrefix);
  if (signatureFile.empty()) {
    tellUser(kCheckFailed, Url);
    return false;
  }
  const TRemovedAtEnd removeSignature(signatureFile);
  if (!Download(Url + ".sig", signatureFile, MaxNoticeBytes, kCheckFailed, limit)) return false;
  std::string signature;
  const bool read = QVFileWriter::readBytes(signatureFile, signature, true) &&
                    QVFileWriter::readBytes(LocalFile, Notice, true) && Notice.size() <= MaxNoticeBytes &&
                    signature.size() <= MaxNoticeBytes;
  if (read && VerifyUpdateSignature(FSetup.UpdateKey, Notice, signature)) return true;
  Notice.clear();
  tellUser(kCheckFailed, Url, read ? "the signature does not match" : "cannot read the file");
  return false;
}

bool TOnlineUpdate::FetchFile(const TUpdateFile& File, const std::string& Url, const std::string& Target) {
  // A file larger than the notice says is refused while it arrives.
  if (!Download(Url, Target, File.Size, kFetchFailed)) return false;
  struct stat st;
  const bool sized = lstat(Target.c_str(), &st) == 0 && S_ISREG(st.st_mode) && uint64_t(st.st_size) == File.Size;
  const std::string digest = sized ? FileSha256(Target) : std::string();
  // Bytes signed for another name or another version of this file have another digest.
  if (sized && !digest.empty() && digest == File.Digest) return true;
  tellUser(kVerifyFailed, Url,
           !sized           ? "the size does not match the notice"
           : digest.empty() ? "cannot read the file"
                            : "its SHA-256 is not the one that the notice gives for " + File.Name);
  return false;
}

bool TOnlineUpdate::DownloadUpdateFiles(const TUpdateList& List, const std::string& Notice,
                                        IUpdateProgress& Progress) {
  const int32_t maximum = GaugeMaximum(List);
  ForceDirectories(FSetup.BaseDir);
  std::string staging = FSetup.ProgramFolder + "UPDATE-XXXXXX";
  if (!mkdtemp(&staging[0])) {
    tellUser("Could Not stage Update:", FSetup.ProgramFolder + "UPDATE");
    return false;
  }
  const TRemovedAtEnd cleanUp(staging);

  for (size_t i = 0; i < List.Files.size(); ++i) {
    Application->ProcessMessages();
    // The shut-down has begun: nothing more is fetched, and nothing is staged.
    if (AbortFlag) return false;
    const TUpdateFile& file = List.Files[i];
    const std::string url = FSetup.UpServer + "/qorbo/viewer/" + file.Name;
    const std::string target = staging + "/" + file.Name;
    if (!FetchFile(file, url, target)) return false;
    Progress.ShowProgress(GaugeValueAfter(static_cast<int32_t>(std::min<size_t>(i, maximum / 100)), maximum));
    Progress.ShowFile(TDcmDownLoadThread::ShownUrl(url), target);
    Sleep(100);
  }
  Progress.ShowProgress(maximum);

  TStringList lines;
  ReadNotice(Notice, lines);
  if (!InstallStaging(staging, lines)) {
    tellUser("Could Not stage Update:", FSetup.ProgramFolder + "UPDATE");
    return false;
  }
  if (!QVFileWriter::writeBytes(InstalledNotice(), Notice)) {
    tellUser("Could Not install Update:", InstalledNotice());
    return false;
  }
  return true;
}

bool TOnlineUpdate::InstallStaging(const std::string& Staging, const TStrings& Notice) {
  namespace fs = std::filesystem;
  const std::string update = FSetup.ProgramFolder + "UPDATE";
  struct stat st;
  if (lstat(update.c_str(), &st) != 0) return errno == ENOENT && RenameFile(Staging, update);
  if (!S_ISDIR(st.st_mode)) return false;

  // The installed notice already claims the files of an earlier, not yet applied update;
  // one that the new notice no longer names goes with it.
  const auto named = [&Notice](const std::string& Name) {
    for (int i = 0; i < Notice.Count(); ++i)
      if (AnsiSameText(NoticeField(Notice[i], 0), Name)) return true;
    return false;
  };
  std::error_code error;
  for (fs::directory_iterator it(update, error), end; !error && it != end; it.increment(error)) {
    std::error_code statError;
    if (!fs::is_regular_file(it->symlink_status(statError))) continue;
    if (!named(it->path().filename().string())) continue;
    const std::string kept = Staging + "/" + it->path().filename().string();
    if (fs::exists(fs::symlink_status(kept, statError))) continue;
    if (!CopyFile(it->path().string(), kept, true)) return false;
  }
  if (error) return false;
  return renameat2(AT_FDCWD, Staging.c_str(), AT_FDCWD, update.c_str(), RENAME_EXCHANGE) == 0;
}

TUpdateList TOnlineUpdate::ListUpdateFiles(const std::string& InstalledNotice, const std::string& DownloadedNotice) {
  TStringList downloaded;
  if (!readNoticeFile(DownloadedNotice, downloaded))
    throw EFOpenError("Cannot open file \"" + DownloadedNotice + "\"");
  TStringList installed;
  if (!readNoticeFile(InstalledNotice, installed)) {
    TUpdateList refused;
    refused.Refused = kNoInstalledNotice;
    return refused;
  }
  return ListUpdateFiles(installed, downloaded);
}

TUpdateList TOnlineUpdate::ListUpdateFiles(const TStrings& Installed, const TStrings& Downloaded) {
  TUpdateList list;
  const TNoticeRelease installed = NoticeRelease(Installed);
  const TNoticeRelease release = NoticeRelease(Downloaded);
  if (installed.State == TNoticeRelease::Unreadable)
    list.Refused = "the release of the installed notice cannot be read";
  else if (release.State == TNoticeRelease::Missing)
    list.Refused = "the notice names no release";
  else if (release.State == TNoticeRelease::Unreadable)
    list.Refused = "the release of the notice cannot be read";
  else if (release.Number < installed.Number)
    list.Refused = "release " + std::to_string(release.Number) + " of the notice is older than the installed release " +
                   std::to_string(installed.Number);
  // A notice of the installed release is the installed notice: only a later release
  // brings files, so no notice can name one that its release did not.
  if (!list.Refused.empty() || release.Number == installed.Number) return list;

  for (int i = 0; i < Downloaded.Count(); ++i) {
    const std::string line = Downloaded[i];
    if (line.empty() || IsReleaseLine(line)) continue;
    const std::string name = NoticeField(line, 0);
    // A name that is no bare file name could lead out of the staging folder.
    if (!IsBareName(name)) {
      QV_TRACE("Update notice: line " << i + 1 << " skipped, no plain file name");
      continue;
    }
    if (!IsNewerEntry(line, Installed)) continue;
    const uint64_t size = NoticeSize(line);
    list.Files.push_back({name, size, LowerCase(NoticeField(line, 4))});
    const uint64_t room = std::numeric_limits<uint64_t>::max() - list.Total;
    list.Total += size < room ? size : room;
  }
  return list;
}

bool TOnlineUpdate::IsNewerEntry(const std::string& Line, const TStrings& Installed) {
  const std::string name = NoticeField(Line, 0);
  for (int i = 0; i < Installed.Count(); ++i) {
    const std::string installed = Installed[i];
    if (!AnsiSameText(NoticeField(installed, 0), name)) continue;
    return NoticeField(Line, 1) + NoticeField(Line, 2) > NoticeField(installed, 1) + NoticeField(installed, 2);
  }
  return true;
}

void TOnlineUpdate::ReadNotice(const std::string& Bytes, TStrings& Lines) {
  static const std::string byteOrderMark = "\xEF\xBB\xBF";
  const bool marked = Bytes.compare(0, byteOrderMark.size(), byteOrderMark) == 0;
  Lines.SetText(TextToUtf8(marked ? Bytes.substr(byteOrderMark.size()) : Bytes));
}

bool TOnlineUpdate::IsReleaseLine(const std::string& Line) { return Line.compare(0, kReleaseKey.size(), kReleaseKey) == 0; }

std::string TOnlineUpdate::ReleaseLine(uint64_t Release) { return kReleaseKey + std::to_string(Release); }

TNoticeRelease TOnlineUpdate::NoticeRelease(const TStrings& Lines) {
  TNoticeRelease release;
  for (int i = 0; i < Lines.Count(); ++i) {
    const std::string line = Lines[i];
    if (!IsReleaseLine(line)) continue;
    const std::string digits = line.substr(kReleaseKey.size());
    const bool number = !digits.empty() && digits.size() <= std::to_string(MaxRelease).size() &&
                        digits.find_first_not_of("0123456789") == std::string::npos;
    if (release.State != TNoticeRelease::Missing || !number) {
      release.State = TNoticeRelease::Unreadable;
      release.Number = 0;
      return release;
    }
    release.State = TNoticeRelease::Named;
    release.Number = std::stoull(digits);
  }
  return release;
}

std::string TOnlineUpdate::NoticeField(const std::string& Line, int N) {
  if (N < 0 || N > 4) return std::string();
  const std::string field = rawField(Line, N);
  if (N == 1) return characters(field, 7, 4) + characters(field, 4, 2) + characters(field, 1, 2);
  if (N == 2) return characters(field, 1, 2) + characters(field, 4, 2) + characters(field, 7, 2);
  return field;
}

std::string TOnlineUpdate::SignedNoticeLine(const std::string& Line, uint64_t Size, const std::string& Digest) {
  std::string line;
  for (int n = 0; n < 3; ++n) line += rawField(Line, n) + kSeparator;
  return line + std::to_string(Size) + kSeparator + Digest;
}

uint64_t TOnlineUpdate::NoticeSize(const std::string& Line) {
  const std::string field = NoticeField(Line, 3);
  uint64_t size = 0;
  for (char c : field) {
    if (c < '0' || c > '9') break;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    if (size > (std::numeric_limits<uint64_t>::max() - digit) / 10) return std::numeric_limits<uint64_t>::max();
    size = size * 10 + digit;
  }
  return size;
}

std::string TOnlineUpdate::SizeText(uint64_t Bytes) {
  const double bytes = static_cast<double>(Bytes);
  if (Bytes > 1048576) return FormatFloat("#,##0.00", bytes / 1048576) + " MB)";
  if (Bytes > 1024) return FormatFloat("#,##0.00", bytes / 1024) + " KB)";
  return FormatFloat("#,##0.00", bytes) + " byte)";
}

int32_t TOnlineUpdate::GaugeMaximum(const TUpdateList& List) {
  return static_cast<int32_t>(std::min<size_t>(List.Files.size(), INT32_MAX / 100) * 100);
}

int32_t TOnlineUpdate::GaugeValueAfter(int32_t Index, int32_t Maximum) {
  // (Index + 1 / Maximum) x 100, truncated.
  if (Maximum <= 0) return 0;
  return static_cast<int32_t>(int64_t(Index) * 100 + 100 / Maximum);
}

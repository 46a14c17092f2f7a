#pragma once
// The online update: compares the portal's update notice with the one installed in
// the program folder, asks the user, and stages the newer program files in the folder
// UPDATE there, which the next start hands to the updater. Nothing unchecked is
// staged: the notice must carry a valid Ed25519 signature of the update key, and it
// names each file with its date, time, size and SHA-256, so a file is taken only with
// the bytes that the notice signed for that name and version; the files become UPDATE
// only all together, and only then does the downloaded notice replace the installed one.
// The notice names its release, a number that only grows; only a release above the
// installed notice's brings files, and one below it is refused whole, so a replayed
// older notice brings nothing back.
// Everything is fetched over https, redirects included.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class IUpdateProgress;
class TStrings;

// One file that the portal's notice has newer than the installed notice.
struct TUpdateFile {
  std::string Name;
  uint64_t Size = 0;
  std::string Digest;  // the SHA-256 of its bytes in lower-case hex; empty when the notice gives none
};

// The files to fetch in notice order, and the sum of their sizes. Refused says why
// the downloaded notice is not taken at all (no files then): its release is missing
// or older than the installed one, or there is no installed notice.
struct TUpdateList {
  std::vector<TUpdateFile> Files;
  uint64_t Total = 0;
  std::string Refused;
};

// The release of a notice, from its one line "release=" + decimal digits. Missing
// without such a line (the installed notice of a build); Unreadable when the line is
// there twice or its number cannot be read.
struct TNoticeRelease {
  enum TState { Missing, Named, Unreadable };
  TState State = Missing;
  uint64_t Number = 0;
};

struct TUpdateSetup {
  std::string ProgramFolder;  // with a trailing '/'
  std::string BaseDir;        // the downloaded notice and the signatures go here
  std::string UpServer;
  std::string UpdateKey;      // base64 of the key's DER SubjectPublicKeyInfo
  // Above 0: the notice and its signature are given up after this many milliseconds.
  uint32_t NoticeWaitMs = 0;
};

class TOnlineUpdate {
public:
  // Fetches Url into LocalFile over https only, which exists afterwards only when it
  // came whole and had at most MaxBytes bytes; WaitMs above 0 limits the time for it.
  // Returns the reason of a failure as far as it is known.
  using TDownload = std::function<std::string(const std::string& Url, const std::string& LocalFile,
                                              uint64_t MaxBytes, uint32_t WaitMs)>;

  enum : int32_t {
    Asked = 0,        // the user was asked; "no", or the files are staged
    NoNotice = -5,    // the portal's notice could not be fetched, is not signed, or is refused
    NothingNew = -10, // nothing newer
    NotSetUp = -15,   // the update is off: no request was made
    Failed = -20,     // a file could not be fetched, checked or staged
  };
  // The largest notice and signature taken.
  static constexpr uint64_t MaxNoticeBytes = 1048576;
  // The highest release a notice can name: 18 digits.
  static constexpr uint64_t MaxRelease = 999999999999999999u;
  // How long the check at the start waits for the notice and its signature.
  static constexpr uint32_t StartWaitMs = 10000;

  TOnlineUpdate(TUpdateSetup Setup, TDownload Download);

  int32_t CheckForUpdate();
  // Why the check is off (no request is made then), or empty when it is on.
  std::string DisabledReason() const;
  // The same for the user, in German: the settings that are missing or wrong and
  // SettingsFiles, the files they are read from; or the program folder's lack.
  std::string NotSetUpText(const std::string& SettingsFiles) const;
  // Fetches, checks and stages the files; Notice is the verified downloaded notice
  // that then replaces the installed one. False after any failure: nothing staged.
  bool DownloadUpdateFiles(const TUpdateList& List, const std::string& Notice, IUpdateProgress& Progress);

  // The files of the downloaded notice that are newer than in the installed notice,
  // when the downloaded notice names a release above the installed one (0 when the
  // installed notice names none); none at the installed release. Refused below it, and
  // when the installed notice is missing or cannot be read; throws EFOpenError when
  // the downloaded notice cannot be read.
  static TUpdateList ListUpdateFiles(const std::string& InstalledNotice, const std::string& DownloadedNotice);
  static TUpdateList ListUpdateFiles(const TStrings& Installed, const TStrings& Downloaded);
  // True when the installed lines lack the line's file (names matched without regard
  // to case) or have it with an earlier date and time.
  static bool IsNewerEntry(const std::string& Line, const TStrings& Installed);
  // The lines of a notice's bytes, as the viewer and the signing tool read them: in
  // Windows-1252 unless the bytes are UTF-8 (a byte-order mark dropped), lines ended
  // by CR LF, LF or CR.
  static void ReadNotice(const std::string& Bytes, TStrings& Lines);
  // Field 0 to 4 of a notice line: name, date as YYYYMMDD, time as HHMMSS, size text,
  // SHA-256 (the rest of the line). A field runs from its separator to the next one
  // or to the end of the line, so a line may end after its time or its size; a field
  // whose separator is missing is empty, and so is the name of a line without one.
  static std::string NoticeField(const std::string& Line, int N);
  static TNoticeRelease NoticeRelease(const TStrings& Lines);
  // Whether the line is a notice's release line (well formed or not).
  static bool IsReleaseLine(const std::string& Line);
  static std::string ReleaseLine(uint64_t Release);
  // The line with its size and SHA-256 in fields 3 and 4; name, date and time stay.
  static std::string SignedNoticeLine(const std::string& Line, uint64_t Size, const std::string& Digest);
  // The leading digits of field 3; 0 without.
  static uint64_t NoticeSize(const std::string& Line);
  // "1.00 MB)", "1,024.00 KB)", "512.00 byte)" in the user's notation.
  static std::string SizeText(uint64_t Bytes);
  // 100 per file.
  static int32_t GaugeMaximum(const TUpdateList& List);
  // The gauge after file Index (0-based) of a gauge up to Maximum.
  static int32_t GaugeValueAfter(int32_t Index, int32_t Maximum);

private:
  std::string InstalledNotice() const;
  // Fetches the notice at Url and its signature Url + ".sig" within NoticeWaitMs;
  // Notice holds it when it came, has at most MaxNoticeBytes and its signature is valid.
  bool FetchNotice(const std::string& Url, const std::string& LocalFile, std::string& Notice);
  // Fetches a file into Target; true when it has the size and SHA-256 of the notice.
  bool FetchFile(const TUpdateFile& File, const std::string& Url, const std::string& Target);
  // One download; a failure is told as Failure with the URL and the reason. Deadline,
  // when given, is the end of the time for it.
  bool Download(const std::string& Url, const std::string& LocalFile, uint64_t MaxBytes, const char* Failure,
                const std::chrono::steady_clock::time_point* Deadline = nullptr);
  // Makes Staging the folder UPDATE, keeping the files of an earlier UPDATE that it
  // lacks and that the new notice still names.
  bool InstallStaging(const std::string& Staging, const TStrings& Notice);
  enum class TOff { On, NoServer, NotHttps, BadKey, FolderNotWritable, NoUpdater, NoInstalledNotice };
  // Why the check is off; Installed receives the installed notice's lines.
  TOff Disabled(TStrings& Installed) const;

  TUpdateSetup FSetup;
  TDownload FDownload;
};

#pragma once
// The download thread and service. In the background it works through queued
// URL-list files: every URL of a list goes into a new folder below the base folder,
// progress goes to the main window, and the folder is then handed to the main window
// to open. On the main thread it offers two synchronous single-file downloads, during
// which the main thread goes on with its messages. It never touches a window: it posts
// command texts, the progress texts of each file (UpdateProgress) as well, so that no
// file waits for the main window; it waits for the main window only to list and
// forget its folders. Every call of the download library, from either thread, is made
// under FLibraryLock.
#include "DownloadRecords.h"
#include "TDownloadStore.h"
#include "RenderRecords.h"
#include "TCriticalSection.h"
#include "TStringList.h"
#include "TThread.h"
#include "WinTypes.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

// The largest portal file taken when no other limit is set up: 4 GiB.
constexpr uint64_t kDefaultMaxPortalFile = uint64_t(4) << 30;
// The largest index file (and delList answer) taken when no other limit is set up.
constexpr uint64_t kDefaultMaxPortalList = uint64_t(16) << 20;

// A transfer below this speed for the low-speed time (LowSpeedSeconds) fails.
constexpr int32_t kLowSpeedBytesPerSecond = 1024;
constexpr int32_t kDefaultLowSpeedSeconds = 60;

// A list of a link that the thread had not begun when it stopped, or that the stop cut
// off: the link it came from, the lines of its index, and the folder it was cut off
// in (empty for a list not begun).
struct TPendingList {
  std::string Link;
  std::vector<std::string> Lines;
  std::string Folder;
};

class TDcmDownLoadThread : public TThread {
public:
  // Created suspended. Takes a reference on the download library (loaded by the
  // start-up from the program folder) and registers the two callbacks with it.
  TDcmDownLoadThread();
  // Ends the thread first (the transfer in progress aborts) and waits for it.
  ~TDcmDownLoadThread() override;

  // Main thread, once, before Wake. A file of a list larger than MaxFileSize bytes, and
  // an index file or delList answer larger than MaxListSize bytes, is refused while it
  // arrives; every transfer fails that stays below kLowSpeedBytesPerSecond for
  // LowSpeedSeconds.
  void Setup(bool NoProxy, const std::string& RootFolder, uint64_t MaxFileSize = kDefaultMaxPortalFile,
             uint64_t MaxListSize = kDefaultMaxPortalList, int32_t LowSpeedSeconds = kDefaultLowSpeedSeconds);
  void Wake();
  // Main thread: the download panel is shown for a link that needs no list; the thread
  // hides it once it has nothing to fetch.
  void HidePanelWhenIdle() { FPanelShown = true; }
  // Queues a list file; a claim on it (ClaimListFile) passes to the queue. Lists and
  // unfinished folders (ResumeFolder) go in the order they were queued.
  void AddList(const std::string& ListFile);
  // Main thread: a new file in Folder, made exclusively under a fresh name, that holds
  // the index file of the link Url until its list has been read; empty when none can
  // be made. ReleaseListFile gives up the claim of a list that is not queued and
  // deletes its file; a file not claimed is left alone.
  std::string ClaimListFile(const std::string& Folder, const std::string& Url);
  void ReleaseListFile(const std::string& ListFile);
  // How the index file's answer ended: provably whole (its length met, its chunks
  // ended, its coded stream at its end), which alone lets files leave a study; only
  // with the connection; or not known (a list this run did not fetch).
  enum class TListEnd { Unknown, Proven, Unproven };
  TListEnd ListEnd(const std::string& ListFile) const;
  // The link of a claimed list file; empty for another file.
  std::string UrlOfListFile(const std::string& ListFile) const;
  // Whether the list of the link (by its URL key) is claimed, queued or being
  // downloaded: a repeat of the link then fetches nothing.
  bool IsLinkPending(const std::string& Url) const;
  // Main thread: the link whose list a PATH of the folder ended, taken once for each
  // PATH in the order they were posted; empty for one that no link's list posted (an
  // unfinished folder of an earlier run, finished).
  std::string TakeLinkOfFolder(const std::string& Folder);
  // Main thread: queues a download folder that an earlier run left unfinished; its
  // missing files are fetched into it, then it is handed to the main window (PATH).
  void ResumeFolder(const std::string& Folder);
  // Main thread: asks the server for each kept file's headers (plain HEAD requests,
  // several at once) and whether they prove it current (TDownloadStore::Confirms);
  // true for each one confirmed. The requests wait once for the list's current file;
  // messages are processed meanwhile. Silent receives why, when a host fell silent.
  std::vector<bool> ConfirmKeptFiles(const std::vector<TKeptFile>& Files, std::string* Silent = nullptr);

  // The running list stops before its next file; while none runs, the next list queued,
  // or else the list of the link whose index is on its way, stops before its first. A
  // list that comes later is not touched.
  void Cancel();
  // Synchronous downloads for the main thread: the portal's index file (posts WEBF or
  // MESS, then tells the portal that the list was taken) and one file of the online
  // update of at most MaxBytes bytes, over https only, redirects included (posts FILE;
  // the update tells of a failure itself, with the reason returned: empty when the file
  // arrived or the library gave none). With WaitMs above 0 the update file is given up
  // after that many milliseconds, the wait for the list's current file included. Both
  // wait for the list's current file; the main thread's messages are processed meanwhile.
  void DownloadWebFile(const std::string& Url, const std::string& LocalFile, const std::string& Folder);
  std::string DownloadFile(const std::string& Url, const std::string& LocalFile, uint64_t MaxBytes,
                           uint32_t WaitMs = 0);
  // The shut-down (main thread): the transfer in progress aborts through the progress
  // callback, the pauses end at once, and so does the loop. Waits up to TimeoutMs for the thread, running
  // its synchronised calls meanwhile; true when it has ended.
  bool Stop(uint32_t TimeoutMs);
  // A synchronous download is under way (the main thread processes messages in it):
  // the object must not be freed then.
  bool InSynchronousDownload() const { return FSynchronousCalls > 0; }
  // Deletes the files of the lists that will not be read now: claimed ones and those
  // still queued. Stop and the destructor call it.
  void DropListFiles();
  // The lists whose files DropListFiles deleted, as far as they came from a link and
  // hold lines: the queued ones in their order, then the claimed ones; and the list of
  // a link that the stop cut off, with its folder.
  std::vector<TPendingList> DroppedLists() const;

  // Posts "qorbo:\\" + Command to the main window (either thread).
  static void PostCommand(const std::string& Command);
  // A URL as it may be shown: without the user and password of its authority.
  static std::string ShownUrl(const std::string& Url);
  // A message with its reason, when there is one, in a paragraph of its own.
  static std::string WithReason(const std::string& Text, const std::string& Reason);
  // The text after the last '\' or '/' (a trailing one dropped first); "0" when none.
  static std::string FileNameOfUrl(const std::string& Text);
  // The text up to and including the separator of the first "\files", "/files",
  // "\qorbo" or "/qorbo" of the URL's path (after its scheme and authority, before its
  // query); "0" when there is none.
  static std::string PortalBaseOfUrl(const std::string& Text);
  // The name under which a URL of a list is stored: FileNameOfUrl when that is a bare
  // file name, no name of the program's own files (TDownloadStore::IsProgramFileName)
  // and not among Reserved (compared without regard to case), else "file" + the index
  // in five digits. Never leaves the folder.
  static std::string LocalNameOfUrl(const std::string& Url, int32_t Index,
                                    const std::vector<std::string>& Reserved = {});
  // A tick count in base 32 ("0"-"9", "a"-"v"), most significant digit first.
  static std::string MakeFolderName(uint32_t Tick);
  // A new empty file of a fresh name in Folder, the download base folder (a prefix of
  // QVTempNames + six random characters), made exclusively and private to the user,
  // with the folder held (HoldDownloadBase); empty when none can be made.
  static std::string MakeFreshFile(const std::string& Folder, const std::string& Prefix);
  // Creates a new folder (mode 0700) below Root named after Tick, or after the next
  // tick values while a name exists; Root is created when missing. Empty on failure.
  static std::string MakeListFolder(const std::string& Root, uint32_t Tick);
  // The commands of UpdateProgress: QUEU, TREM, PREM and F1o2.
  static std::vector<std::string> ProgressCommands(int32_t ShownIndex, int32_t ShownCount,
                                                   int32_t ShownQueueLength, float SecondsPerFile);
  // The text of the one box after a list some of whose files did not arrive, with why
  // the first one failed when that is known.
  static std::string FailedFilesText(int32_t Failed, int32_t Count, const std::string& FirstFailedUrl,
                                     const std::string& Reason = std::string());
  // What a box adds for a link's list whose end was not proven, which left Kept files
  // of the study that it does not name where they were, and, with CutLine, dropped its
  // last line, which the connection's end cut.
  static std::string UnprovenListText(const std::string& Link, size_t Kept, bool CutLine = false);
  // The box of a list that found no space left in its folder.
  static std::string NoSpaceText(const std::string& Folder);
  // The sentence that says how many of a study's files are missing; with NewClick, that
  // a new click on the link fetches them.
  static std::string MissingImagesText(size_t Missing, size_t Count, bool NewClick = false);
  // Whether a file that arrived for a list at Path counts as downloaded, judged by the
  // Name it goes by (empty: that of Path): a report by its name's ending, when it is an
  // RTF document or a BDT file of records, or else DICOM data by its first bytes that
  // (with Query, the rendering library's header query) do not end before their declared
  // lengths. Reason receives why not.
  static bool IsViewableFile(const std::string& Path, const std::string& Name = std::string(),
                             P_GetDOHeaderInfoEx_t Query = nullptr, std::string* Reason = nullptr);

protected:
  void Execute() override;

private:
  // The list of FCurrentList after FCurrentPlan, or with Unfinished the missing files
  // of that folder's record. True when the list's run ended before the list did (the
  // stop); CutFolder then receives the list's own folder, when it has one.
  bool DownloadList(const std::string& Unfinished = std::string(), std::string* CutFolder = nullptr);
  void LoadList(const std::string& ListFile);
  void UpdateProgress();
  // The library call under FLibraryLock: its outcome (DL_ARRIVED, DL_FAILED, ...). A
  // file of more than MaxBytes bytes is refused. Error receives the library's reason of
  // a failure (empty when it gave none), Result the validators of the answer. DicomOnly
  // asks for an image: one that does not start as DICOM data is stopped as it arrives.
  int32_t CallLibrary(const std::string& Url, const std::string& LocalFile, int32_t Mode, uint64_t MaxBytes,
                      std::string* Error = nullptr, TDownloadResult* Result = nullptr, bool DicomOnly = false);
  // The https-only call of DownloadFile: the library within WaitMs (0: no limit), the
  // wait for FLibraryLock included. Error receives the reason of a failure.
  void CallLibraryHttps(const std::string& Url, const std::string& LocalFile, uint64_t MaxBytes, uint32_t WaitMs,
                        std::string& Error);
  // Runs Work on a thread of its own while the main thread processes its messages.
  void RunWaiting(const std::function<void()>& Work);
  // CallLibrary for the main thread, through RunWaiting.
  void CallLibraryWaiting(const std::string& Url, const std::string& LocalFile, int32_t Mode, uint64_t MaxBytes,
                          std::string* Error = nullptr, TDownloadResult* Result = nullptr);
  bool IsListClaimed(const std::string& ListFile) const;
  // Posts PATH of the folder, noted with the link whose list it ends (empty for none).
  void PostFolder(const std::string& Folder, const std::string& Link);
  // Waits, or less when the thread is asked to end.
  void Pause(uint32_t Ms);
  // Flags the shut-down and wakes the waits.
  void BeginStop();

  std::string FRootFolder;
  TStringList FCurrentList;
  TStringList FQueue;
  int32_t FFileIndex = 0;
  int32_t FFileCount = 0;
  std::atomic<bool> FPanelShown{false};
  bool FNoProxy = false;
  // The list being downloaded is to stop; a list runs; the lists, not begun, that a
  // Cancel was pressed for (FCancelLock).
  bool FCancel = false;
  bool FListRunning = false;
  std::set<std::string> FCancelledLists;
  uint64_t FMaxFileSize = kDefaultMaxPortalFile;
  uint64_t FMaxListSize = kDefaultMaxPortalList;
  // List files claimed by links whose lists are not queued yet, and those queued, with
  // their links; the link of the list being downloaded (FQueueLock).
  std::map<std::string, std::string> FClaimedLists;
  std::map<std::string, std::string> FQueuedLinks;
  std::string FCurrentLink;
  // How the answers of the list files ended, by list file (FQueueLock).
  std::map<std::string, TListEnd> FListEnds;
  // The entries of FQueue that are unfinished folders, not list files (FQueueLock).
  std::set<std::string> FResumes;
  std::vector<TPendingList> FDroppedLists;
  // The folders posted and not yet taken by the main thread, with their links (FQueueLock).
  std::deque<std::pair<std::string, std::string>> FPostedFolders;
  // The plan of the list being downloaded (TDownloadStore::TakePlan; download thread only).
  TDownloadStore::TListPlan FCurrentPlan;
  std::atomic<int> FSynchronousCalls{0};
  float FSecondsPerFile = -1;
  TCriticalSection FQueueLock;
  TCriticalSection FRootLock;
  TCriticalSection FProxyLock;
  TCriticalSection FCancelLock;
  TCriticalSection FLibraryLock;
  HMODULE FLibrary = nullptr;
  int32_t FShownIndex = 0;
  int32_t FShownCount = 0;
  int32_t FShownQueueLength = 0;
  // The library's entries; null when missing.
  DownloadFileFromURL_t FDownloadFileFromURL = nullptr;
  DownloadFileFromURLLimited_t FDownloadFileFromURLLimited = nullptr;
  DownloadFileFromURLEx_t FDownloadFileFromURLEx = nullptr;
  DownloadFileFromURLHttps_t FDownloadFileFromURLHttps = nullptr;
  HeadFilesFromURLs_t FHeadFilesFromURLs = nullptr;
  // The rendering library's header query, for the check of whole files, through a
  // reference of the thread's own, so that the library stays loaded while the thread
  // lives; null without one.
  HMODULE FRenderLibrary = nullptr;
  P_GetDOHeaderInfoEx_t FHeaderQuery = nullptr;
  SetProxyManual_t FSetProxyManual = nullptr;
  SetLowSpeedLimit_t FSetLowSpeedLimit = nullptr;
  std::mutex FWaitLock;
  std::condition_variable FWakeUp;
};

// The one download thread of the process; null until first needed.
extern TDcmDownLoadThread* DownloadThread;

// The same as TDcmDownLoadThread::PostCommand, for the callbacks.
void PostCommandText(const std::string& Command);
// The callbacks handed to the library; they run on the downloading thread and only post.
void DownloadStatusCallback(const char* Line);
int32_t DownloadProgressCallback(const void* Record);

// DownloadThread; made and set up (NeverUseProxy, BaseDir) when there is none yet, and
// then Created is set: the caller wakes it after its first request.
TDcmDownLoadThread* PortalDownloadThread(bool& Created);

// The shut-down's first step: stops DownloadThread and frees it with its library
// reference. A thread that has not ended after 10 s is left, and so is the library;
// so is one whose synchronous download the shut-down has interrupted. The lists it
// had not begun and the one it cut off (TDcmDownLoadThread::DroppedLists); Ended,
// when given, tells whether no thread runs any more.
std::vector<TPendingList> StopDownloadThread(bool* Ended = nullptr);

#include "TDcmDownLoadThread.h"

#include "CommandText.h"
#include "CoreFlags.h"
#include "DownloadBase.h"
#include "MediumFiles.h"
#include "QVTempNames.h"
#include "Settings.h"
#include "StoreFile.h"
#include "SysUtils.h"
#include "TDownloadSources.h"
#include "TIndexRowReader.h"
#include "TApplication.h"
#include "TNEWDATAFORM.h"
#include "WinApi.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <limits>
#include <memory>
#include <set>
#include <thread>

TDcmDownLoadThread* DownloadThread = nullptr;

namespace {

// The reason of the library's last failure on this thread, from its status line.
thread_local std::string t_libraryError;
constexpr char kErrorLine[] = "Error: ";

// Set by the shut-down: the progress callback then aborts the transfer in progress.
std::atomic<bool> g_shutDown{false};

constexpr size_t kMaxFileName = 255;
// How often the main thread looks whether its download has ended.
constexpr auto kWaitStep = std::chrono::milliseconds(10);
// Folder names tried after the tick's own before a list gives up.
constexpr uint32_t kFolderTries = 1000;
// How often a list's record of source URLs is written while files arrive.
constexpr uint32_t kRecordEveryMs = 1000;

class Locked {
public:
  explicit Locked(TCriticalSection& section) : m_section(section) { m_section.Acquire(); }
  ~Locked() { m_section.Release(); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

private:
  TCriticalSection& m_section;
};

std::string number(double value) { return FormatFloat("###,##0.00", value); }

// "IMG1.dcm" with n = 2 gives "IMG1_2.dcm"; a name without an extension gets the suffix at its end.
std::string withSuffix(const std::string& name, int n) {
  const size_t dot = name.rfind('.');
  const size_t cut = (dot == std::string::npos || dot == 0) ? name.size() : dot;
  return name.substr(0, cut) + "_" + std::to_string(n) + name.substr(cut);
}

// A name not yet used in the list, without regard to case (the scan looks files up
// that way); too long with its suffix, the numbered name takes its place.
std::string takeUnusedName(const std::string& name, const std::string& numbered, std::set<std::string>& used) {
  std::string candidate = name;
  for (int n = 2; used.count(LowerCase(candidate)) != 0; ++n) {
    candidate = withSuffix(name, n);
    if (candidate.size() > kMaxFileName) candidate = withSuffix(numbered, n);
  }
  used.insert(LowerCase(candidate));
  return candidate;
}

std::string numberedName(int32_t index) {
  char text[32];
  std::snprintf(text, sizeof text, "file%05d", static_cast<int>(index));
  return text;
}

// A query value: unreserved characters stay, every other byte becomes %XX.
std::string percentEncoded(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (unsigned char c : text) {
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                            c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      encoded += static_cast<char>(c);
    } else {
      encoded += '%';
      encoded += kHex[c >> 4];
      encoded += kHex[c & 0x0F];
    }
  }
  return encoded;
}

template <class F>
F bindEntry(HMODULE module, const char* name) {
  return module ? reinterpret_cast<F>(GetProcAddress(module, name)) : nullptr;
}

int64_t limitOf(uint64_t maxBytes) {
  return static_cast<int64_t>(std::min<uint64_t>(maxBytes, std::numeric_limits<int64_t>::max()));
}

bool largerThan(const std::string& file, uint64_t maxBytes) {
  struct stat info {};
  return stat(file.c_str(), &info) == 0 && static_cast<uint64_t>(info.st_size) > maxBytes;
}

}  // namespace

TDcmDownLoadThread::TDcmDownLoadThread() : TThread(true) {
  g_shutDown = false;
  // The start-up has loaded the library from the program folder; the bare name finds it.
  FLibrary = LoadLibrary("download.dll");
  FDownloadFileFromURL = bindEntry<DownloadFileFromURL_t>(FLibrary, "DownloadFileFromURL");
  FDownloadFileFromURLLimited = bindEntry<DownloadFileFromURLLimited_t>(FLibrary, "DownloadFileFromURLLimited");
  FSetProxyManual = bindEntry<SetProxyManual_t>(FLibrary, "SetProxyManual");
  FSetLowSpeedLimit = bindEntry<SetLowSpeedLimit_t>(FLibrary, "SetLowSpeedLimit");
  if (auto setStatus = bindEntry<SetStatusCallBack_t>(FLibrary, "SetStatusCallBack"))
    setStatus(DownloadStatusCallback);
  if (auto setProgress = bindEntry<SetProcCallBack_t>(FLibrary, "SetProcCallBack"))
    setProgress(DownloadProgressCallback);
}

TDcmDownLoadThread::~TDcmDownLoadThread() {
  BeginStop();
  WaitFor();
  DropListFiles();
  // The library may stay loaded under other references: it keeps no callback of ours.
  if (auto setStatus = bindEntry<SetStatusCallBack_t>(FLibrary, "SetStatusCallBack")) setStatus(nullptr);
  if (auto setProgress = bindEntry<SetProcCallBack_t>(FLibrary, "SetProcCallBack")) setProgress(nullptr);
  if (FLibrary) FreeLibrary(FLibrary);
}

void TDcmDownLoadThread::Setup(bool NoProxy, const std::string& RootFolder, uint64_t MaxFileSize,
                               uint64_t MaxListSize, int32_t LowSpeedSeconds) {
  {
    Locked lock(FProxyLock);
    FNoProxy = NoProxy;
    if (FNoProxy && FSetProxyManual) FSetProxyManual(0);
  }
  if (FSetLowSpeedLimit) {
    Locked lock(FLibraryLock);
    FSetLowSpeedLimit(kLowSpeedBytesPerSecond, LowSpeedSeconds);
  }
  Locked lock(FRootLock);
  FRootFolder = RootFolder;
  FMaxFileSize = MaxFileSize;
  FMaxListSize = MaxListSize;
}

void TDcmDownLoadThread::Wake() {
  if (Suspended()) Start();
}

void TDcmDownLoadThread::AddList(const std::string& ListFile) {
  try {
    Locked lock(FQueueLock);
    FQueue.Add(ListFile);
    const auto claimed = FClaimedLists.find(ListFile);
    if (claimed != FClaimedLists.end()) {
      FQueuedLinks[ListFile] = claimed->second;
      FClaimedLists.erase(claimed);
    }
  } catch (...) {
  }
}

bool TDcmDownLoadThread::IsListClaimed(const std::string& ListFile) const {
  if (FClaimedLists.count(ListFile) != 0) return true;
  for (int i = 0; i < FQueue.Count(); ++i)
    if (FQueue[i] == ListFile) return true;
  return false;
}

std::string TDcmDownLoadThread::ClaimListFile(const std::string& Folder, const std::string& Url) {
  // Never a name of the URL: the folder may be one the user keeps files in.
  const std::string path = MakeFreshFile(Folder, QVTempNames::ListPrefix);
  if (path.empty()) return path;
  Locked lock(FQueueLock);
  FClaimedLists[path] = Url;
  return path;
}

void TDcmDownLoadThread::ReleaseListFile(const std::string& ListFile) {
  Locked lock(FQueueLock);
  if (FClaimedLists.erase(ListFile) != 0) DeleteFile(ListFile);
}

bool TDcmDownLoadThread::IsLinkPending(const std::string& Url) const {
  const std::string key = TDownloadSources::UrlKey(Url);
  const auto same = [&](const std::string& Link) {
    return Link == Url || (!key.empty() && TDownloadSources::UrlKey(Link) == key);
  };
  Locked lock(const_cast<TCriticalSection&>(FQueueLock));
  for (const auto* links : {&FClaimedLists, &FQueuedLinks})
    for (const auto& link : *links)
      if (same(link.second)) return true;
  return !FCurrentLink.empty() && same(FCurrentLink);
}

std::string TDcmDownLoadThread::UrlOfListFile(const std::string& ListFile) const {
  Locked lock(const_cast<TCriticalSection&>(FQueueLock));
  const auto found = FClaimedLists.find(ListFile);
  return found == FClaimedLists.end() ? std::string() : found->second;
}

void TDcmDownLoadThread::Cancel() {
  Locked lock(FCancelLock);
  FCancel = true;
}

void TDcmDownLoadThread::BeginStop() {
  g_shutDown = true;
  Cancel();
  Terminate();
  { std::lock_guard<std::mutex> lock(FWaitLock); }
  FWakeUp.notify_all();
}

bool TDcmDownLoadThread::Stop(uint32_t TimeoutMs) {
  BeginStop();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
  bool ended = true;
  while (!Suspended() && !Finished()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      ended = false;
      break;
    }
    // The thread may wait in a synchronised call for this very thread.
    CheckSynchronize();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // No list is read any more: nothing of them stays behind.
  DropListFiles();
  return ended;
}

void TDcmDownLoadThread::DropListFiles() {
  Locked lock(FQueueLock);
  const auto keep = [this](const std::string& ListFile, const std::string& Link) {
    TStringList lines;
    try {
      lines.LoadFromFile(ListFile);
    } catch (...) {
      return;
    }
    // An empty file is a claim whose index has not arrived.
    if (Link.empty() || lines.Count() == 0) return;
    TPendingList list{Link, {}};
    for (int i = 0; i < lines.Count(); ++i) list.Lines.push_back(lines[i]);
    FDroppedLists.push_back(std::move(list));
  };
  for (int i = 0; i < FQueue.Count(); ++i) {
    const auto link = FQueuedLinks.find(FQueue[i]);
    if (link != FQueuedLinks.end()) keep(FQueue[i], link->second);
  }
  for (const auto& claimed : FClaimedLists) keep(claimed.first, claimed.second);
  for (const auto& claimed : FClaimedLists) DeleteFile(claimed.first);
  FClaimedLists.clear();
  // The list being read stays first in the queue until the thread has read it.
  for (int i = 0; i < FQueue.Count(); ++i) DeleteFile(FQueue[i]);
  FQueue.Clear();
  FQueuedLinks.clear();
}

std::vector<TPendingList> TDcmDownLoadThread::DroppedLists() const {
  Locked lock(const_cast<TCriticalSection&>(FQueueLock));
  return FDroppedLists;
}

void TDcmDownLoadThread::Pause(uint32_t Ms) {
  std::unique_lock<std::mutex> lock(FWaitLock);
  FWakeUp.wait_for(lock, std::chrono::milliseconds(Ms), [this] { return Terminated(); });
}

void TDcmDownLoadThread::Execute() {
  while (!Terminated()) {
    std::string listFile;
    {
      Locked lock(FQueueLock);
      if (FQueue.Count() > 0) listFile = FQueue[0];
    }
    if (listFile.empty()) {
      if (FPanelShown) {
        PostCommand("DOWN_HIDE");
        FPanelShown = false;
      }
      Pause(1000);
      continue;
    }
    PostCommand("DOWN_SHOW");
    FPanelShown = true;
    bool loaded = false;
    try {
      FCurrentList.Clear();
      LoadList(listFile);
      loaded = true;
    } catch (const std::exception& e) {
      PostCommand(std::string("MESS:Could Not Download List: \n\n") + e.what());
    } catch (...) {
      PostCommand("MESS:Could Not Download List: \n\n" + listFile);
    }
    {
      // The name stays the list's until it has been read; a list that fails is never
      // retried, so its file goes as well. The stop may have taken both meanwhile.
      Locked lock(FQueueLock);
      if (FQueue.Count() > 0 && FQueue[0] == listFile) {
        DeleteFile(listFile);
        FQueue.Delete(0);
        // The link stays pending while its list is downloaded.
        const auto link = FQueuedLinks.find(listFile);
        if (link != FQueuedLinks.end()) {
          if (loaded) FCurrentLink = link->second;
          FQueuedLinks.erase(link);
        }
      }
    }
    if (!loaded) continue;
    try {
      DownloadList();
    } catch (const std::exception& e) {
      PostCommand(std::string("MESS:Could Not Download List: \n\n") + e.what());
    } catch (...) {
      PostCommand("MESS:Could Not Download List: \n\n" + listFile);
    }
    // Its folder and record of sources are written: a repeat now finds its files.
    Locked lock(FQueueLock);
    FCurrentLink.clear();
  }
}

void TDcmDownLoadThread::LoadList(const std::string& ListFile) { FCurrentList.LoadFromFile(ListFile); }

void TDcmDownLoadThread::DownloadList() {
  std::string root;
  std::string folder;
  uint64_t maxFileSize = 0;
  {
    Locked lock(FRootLock);
    root = FRootFolder;
    maxFileSize = FMaxFileSize;
    folder = MakeListFolder(FRootFolder, GetTickCount());
  }
  if (folder.empty()) throw Exception("Cannot create a download folder in \"" + root + "\"");
  // The record, empty at first, tells later lists that this folder's files are known
  // by their URLs. It is written now and then while files arrive, and at the end.
  TDownloadSources sources;
  sources.Save(folder);
  uint32_t recorded = GetTickCount();
  struct TRecordAtEnd {
    const TDownloadSources& sources;
    const std::string& folder;
    bool saved = false;
    void Save() {
      sources.Save(folder);
      saved = true;
    }
    ~TRecordAtEnd() {
      if (!saved) sources.Save(folder);
    }
  } recordAtEnd{sources, folder};
  // The folder is listed in dirs.txt now, so that a list cut off by the close is
  // known to the next start (and pruned in time).
  Synchronize([&folder] {
    if (NEWDATAFORM) NEWDATAFORM->RecordDownloadFolder(folder);
  });
  if (Terminated()) return;
  FSecondsPerFile = -1;
  std::set<std::string> used{LowerCase(TDownloadSources::RecordName)};
  int32_t failed = 0;
  std::string firstFailed, firstReason;
  // The record is whole before the folder opens, then one box tells of the files that
  // did not arrive.
  const auto finish = [&] {
    recordAtEnd.Save();
    PostCommand("PATH:" + folder);
    if (failed > 0 && !Terminated())
      PostCommand("MESS:" + FailedFilesText(failed, FFileCount, firstFailed, firstReason));
  };
  for (int i = 0; i < FCurrentList.Count(); ++i) {
    FFileIndex = i + 1;
    FFileCount = FCurrentList.Count();
    {
      Locked lock(FQueueLock);
      FShownIndex = FFileIndex;
      FShownCount = FFileCount;
      FShownQueueLength = FQueue.Count();
    }
    PostCommand("DOWN_SHOW");
    Synchronize([this] { UpdateProgress(); });
    if (Terminated()) return;
    {
      Locked lock(FCancelLock);
      if (FCancel) {
        FCancel = false;
        finish();
        return;
      }
    }
    const uint32_t started = GetTickCount();
    const std::string url = FCurrentList[i];
    const std::string name = takeUnusedName(LocalNameOfUrl(url, FFileIndex), numberedName(FFileIndex), used);
    const std::string localFile = folder + "/" + name;
    if (FileExists(localFile)) DeleteFile(localFile);
    std::string reason;
    bool arrived = CallLibrary(url, localFile, 0, maxFileSize, &reason) && FileExists(localFile);
    // An error page of the portal, or anything else the viewer cannot show, is no file
    // of the list: the next run of the link fetches it again.
    if (arrived && !IsViewableFile(localFile)) {
      DeleteFile(localFile);
      arrived = false;
      reason = "not a DICOM file or report";
    }
    if (!arrived) {
      if (Terminated()) return;
      if (failed++ == 0) {
        firstFailed = url;
        firstReason = reason;
      }
      Pause(500);
    } else {
      sources.Add(url, name);
      if (GetTickCount() - recorded >= kRecordEveryMs) {
        sources.Save(folder);
        recorded = GetTickCount();
      }
    }
    FSecondsPerFile = static_cast<float>(GetTickCount() - started) * 0.001f;
  }
  // Every file has ended: the list is whole.
  PostCommand("PREM:" + number(100));
  finish();
}

void TDcmDownLoadThread::UpdateProgress() {
  std::vector<std::string> commands;
  {
    Locked lock(FQueueLock);
    commands = ProgressCommands(FShownIndex, FShownCount, FShownQueueLength, FSecondsPerFile);
  }
  for (const std::string& command : commands) PostCommand(command);
}

std::vector<std::string> TDcmDownLoadThread::ProgressCommands(int32_t ShownIndex, int32_t ShownCount,
                                                              int32_t ShownQueueLength, float SecondsPerFile) {
  const float remaining = static_cast<float>(ShownCount - ShownIndex) * SecondsPerFile;
  std::string time;
  if (SecondsPerFile == -1.0f)
    time = "??? sec";
  else if (remaining < 60)
    time = number(remaining) + " sec";
  else if (remaining < 3600)
    time = number(remaining / 60) + " min";
  else
    time = number(remaining / 3600) + " hour";
  // The files that have ended: 100 % comes only after the last one.
  const double percent =
      (ShownIndex - 1 < 1 || ShownCount == 0) ? 0.0 : static_cast<double>(ShownIndex - 1) / ShownCount * 100;
  return {"QUEU:" + IntToStr(ShownQueueLength), "TREM:" + time, "PREM:" + number(percent),
          "F1o2:" + IntToStr(ShownIndex) + " of " + IntToStr(ShownCount)};
}

std::string TDcmDownLoadThread::FailedFilesText(int32_t Failed, int32_t Count, const std::string& FirstFailedUrl,
                                                const std::string& Reason) {
  return WithReason(
      "Could Not Download Files: \n\n" + IntToStr(Failed) + " of " + IntToStr(Count) + "\n" + ShownUrl(FirstFailedUrl),
      Reason);
}

bool TDcmDownLoadThread::IsViewableFile(const std::string& Path) {
  return TIndexRowReader::IsReportFile(Path) || FileStartsDicom(Path);
}

bool TDcmDownLoadThread::CallLibrary(const std::string& Url, const std::string& LocalFile, int32_t Mode,
                                     uint64_t MaxBytes, std::string* Error) {
  Locked lock(FLibraryLock);
  t_libraryError.clear();
  bool called = true;
  try {
    if (FDownloadFileFromURLLimited) {
      FDownloadFileFromURLLimited(Url.c_str(), LocalFile.c_str(), Mode, limitOf(MaxBytes));
    } else if (FDownloadFileFromURL) {
      // A library without the limit: a file above it is not kept.
      FDownloadFileFromURL(Url.c_str(), LocalFile.c_str(), Mode);
      if (largerThan(LocalFile, MaxBytes)) DeleteFile(LocalFile);
    } else {
      called = false;
    }
  } catch (...) {
    called = false;
  }
  if (Error) *Error = t_libraryError;
  return called;
}

bool TDcmDownLoadThread::CallLibraryWaiting(const std::string& Url, const std::string& LocalFile, int32_t Mode,
                                            uint64_t MaxBytes, std::string* Error) {
  struct TCall {
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
    bool called = false;
    std::string error;
  };
  const auto call = std::make_shared<TCall>();
  ++FSynchronousCalls;
  std::thread transfer([this, call, Url, LocalFile, Mode, MaxBytes] {
    std::string error;
    const bool called = CallLibrary(Url, LocalFile, Mode, MaxBytes, &error);
    std::lock_guard<std::mutex> lock(call->lock);
    call->called = called;
    call->error = error;
    call->done = true;
    call->ended.notify_all();
  });
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(call->lock);
      if (call->ended.wait_for(lock, kWaitStep, [&] { return call->done; })) break;
    }
    // Commands, painting, the list's synchronised calls and the close go on meanwhile.
    Application->ProcessMessages();
    // The program closes: the transfer ends now, so the close need not wait for it.
    if (AbortFlag) BeginStop();
  }
  transfer.join();
  --FSynchronousCalls;
  if (Error) *Error = call->error;
  return call->called;
}

void TDcmDownLoadThread::DownloadWebFile(const std::string& Url, const std::string& LocalFile,
                                         const std::string& Folder) {
  uint64_t maxListSize = 0;
  {
    Locked lock(FRootLock);
    maxListSize = FMaxListSize;
  }
  if (FileExists(LocalFile)) DeleteFile(LocalFile);
  std::string reason;
  CallLibraryWaiting(Url, LocalFile, 1, maxListSize, &reason);
  if (!FileExists(LocalFile)) {
    PostCommand("MESS:" + WithReason("Could Not Download Webfile: \n\n" + ShownUrl(Url), reason));
    return;
  }
  PostCommand("WEBF:" + LocalFile);
  // Tells the portal that the list was taken; the answer is never read.
  if (g_shutDown) return;
  // The answer goes to a fresh file of the program's own, deleted unread.
  const std::string answer = MakeFreshFile(Folder, QVTempNames::AnswerPrefix);
  if (answer.empty()) return;
  DeleteFile(answer);
  CallLibraryWaiting(PortalBaseOfUrl(Url) + "inc/delList.asp?textfile=" + percentEncoded(FileNameOfUrl(Url)), answer,
                     1, maxListSize);
  if (FileExists(answer)) DeleteFile(answer);
}

void TDcmDownLoadThread::DownloadFile(const std::string& Url, const std::string& LocalFile, uint64_t MaxBytes) {
  if (FileExists(LocalFile)) DeleteFile(LocalFile);
  std::string reason;
  CallLibraryWaiting(Url, LocalFile, 1, MaxBytes, &reason);
  if (FileExists(LocalFile))
    PostCommand("FILE:" + LocalFile);
  else
    PostCommand("MESS:" + WithReason("Could Not check for Update: \n\n" + ShownUrl(Url), reason));
}

void TDcmDownLoadThread::PostCommand(const std::string& Command) { PostCommandText(Command); }

std::string TDcmDownLoadThread::WithReason(const std::string& Text, const std::string& Reason) {
  return Reason.empty() ? Text : Text + "\n\n" + Reason;
}

std::string TDcmDownLoadThread::ShownUrl(const std::string& Url) {
  const size_t scheme = Url.find("://");
  const size_t start = scheme == std::string::npos ? 0 : scheme + 3;
  const size_t end = Url.find_first_of("/?#", start);
  const std::string authority = Url.substr(start, end == std::string::npos ? std::string::npos : end - start);
  const size_t at = authority.rfind('@');
  return at == std::string::npos ? Url : Url.substr(0, start) + Url.substr(start + at + 1);
}

std::string TDcmDownLoadThread::FileNameOfUrl(const std::string& Text) { return TNEWDATAFORM::FileNameOfPath(Text); }

std::string TDcmDownLoadThread::PortalBaseOfUrl(const std::string& Text) {
  static const char* const kMarks[] = {"\\files", "/files", "\\qorbo", "/qorbo"};
  for (size_t pos = 0; pos < Text.size(); ++pos)
    for (const char* mark : kMarks)
      if (Text.compare(pos, 6, mark) == 0) return Text.substr(0, pos + 1);
  return "0";
}

std::string TDcmDownLoadThread::LocalNameOfUrl(const std::string& Url, int32_t Index,
                                               const std::vector<std::string>& Reserved) {
  const std::string name = FileNameOfUrl(Url);
  // A name of the program's temporary files would be skipped by the scan and swept.
  if (!IsBareName(name) || QVTempNames::isTempName(name)) return numberedName(Index);
  for (const std::string& reserved : Reserved)
    if (SameText(name, reserved)) return numberedName(Index);
  return name;
}

std::string TDcmDownLoadThread::MakeFreshFile(const std::string& Folder, const std::string& Prefix) {
  // Another instance's start-up sweep must not take it.
  HoldDownloadBase(Folder);
  std::string path;
  const int fd = QVTempNames::createFresh(Folder, Prefix, path);
  if (fd < 0) return std::string();
  close(fd);
  return path;
}

std::string TDcmDownLoadThread::MakeFolderName(uint32_t Tick) {
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuv";
  std::string name;
  do {
    name.insert(name.begin(), kDigits[Tick % 32]);
    Tick /= 32;
  } while (Tick != 0);
  return name;
}

std::string TDcmDownLoadThread::MakeListFolder(const std::string& Root, uint32_t Tick) {
  if (Root.empty() || !ForceDirectories(Root)) return std::string();
  for (uint32_t i = 0; i < kFolderTries; ++i) {
    // A name that exists belongs to an earlier list (maybe of an earlier run): never shared.
    const std::string folder = IncludeTrailingPathDelimiter(Root) + MakeFolderName(Tick + i);
    if (::mkdir(folder.c_str(), 0700) == 0) return folder;
    if (errno != EEXIST) return std::string();
  }
  return std::string();
}

void PostCommandText(const std::string& Command) { PostDataformCommand(CommandPrefix + Command); }

void DownloadStatusCallback(const char* Line) {
  if (!Line) return;
  try {
    const std::string line = Line;
    if (line.compare(0, sizeof kErrorLine - 1, kErrorLine) == 0) t_libraryError = line.substr(sizeof kErrorLine - 1);
    const std::string lower = LowerCase(line);
    if (lower.compare(0, 11, "downloading") == 0 || lower.compare(0, 10, "ssl status") == 0 ||
        lower.compare(0, 6, "cipher") == 0)
      return;
    PostCommandText("DSTA:" + line);
  } catch (...) {
  }
}

int32_t DownloadProgressCallback(const void* Record) {
  if (g_shutDown) return 1;
  if (!Record) return 0;
  try {
    const auto* progress = static_cast<const TDownloadProgress*>(Record);
    const float speed = progress->KBytesPerSecond;
    const float percent = progress->Percent;
    if (speed != 0) PostCommandText("CSPE:" + number(speed) + " kb/s");
    if (percent != 0) PostCommandText("FDON:" + number(percent));
  } catch (...) {
  }
  return 0;
}

TDcmDownLoadThread* PortalDownloadThread(bool& Created) {
  Created = DownloadThread == nullptr;
  if (Created) {
    DownloadThread = new TDcmDownLoadThread;
    DownloadThread->Setup(NeverUseProxy == 1, BaseDir, MaxPortalFileBytes(), MaxPortalListBytes(), LowSpeedSeconds);
  }
  return DownloadThread;
}

std::vector<TPendingList> StopDownloadThread() {
  TDcmDownLoadThread* thread = DownloadThread;
  if (!thread) return {};
  DownloadThread = nullptr;
  const bool ended = thread->Stop(10000);
  std::vector<TPendingList> lists = thread->DroppedLists();
  // A thread that did not end keeps its reference, so the library stays loaded under it;
  // a synchronous download below on the stack still uses the object.
  if (ended && !thread->InSynchronousDownload()) delete thread;
  return lists;
}

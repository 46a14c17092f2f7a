#include "TDcmDownLoadThread.h"

#include "Bdt.h"
#include "CommandText.h"
#include "CoreFlags.h"
#include "HttpDate.h"
#include "MediumFiles.h"
#include "QVFileWriter.h"
#include "QVTempNames.h"
#include "Settings.h"
#include "StoreFile.h"
#include "SysUtils.h"
#include "TDownloadSources.h"
#include "TDownloadStore.h"
#include "TIndexRowReader.h"
#include "TApplication.h"
#include "TNEWDATAFORM.h"
#include "WinApi.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <deque>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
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
// The kept files asked at a time.
constexpr int32_t kHeadConnections = 8;
// How often a list's record of source URLs is written while files arrive.
constexpr uint32_t kRecordEveryMs = 1000;

class Locked {
public:
  explicit Locked(TCriticalSection& section) : m_section(section) { m_section.Acquire(); }
  // A section already taken, released with this.
  Locked(TCriticalSection& section, std::adopt_lock_t) : m_section(section) {}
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

// Files up to this size are read whole for their check; larger ones are mapped.
constexpr size_t kReadWholeBytes = size_t(32) << 20;

bool readFully(int fd, uint8_t* to, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, to + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// An RTF document begins with its group and control word, behind a byte order mark
// or blanks at most.
bool isRtf(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  char start[64];
  const ssize_t size = ::read(fd, start, sizeof start);
  ::close(fd);
  if (size <= 0) return false;
  std::string text(start, static_cast<size_t>(size));
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  const size_t first = text.find_first_not_of(" \t\r\n");
  return first != std::string::npos && text.compare(first, 5, "{\\rtf") == 0;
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
  FDownloadFileFromURLEx = bindEntry<DownloadFileFromURLEx_t>(FLibrary, "DownloadFileFromURLEx");
  FDownloadFileFromURLHttps = bindEntry<DownloadFileFromURLHttps_t>(FLibrary, "DownloadFileFromURLHttps");
  FHeadFilesFromURLs = bindEntry<HeadFilesFromURLs_t>(FLibrary, "HeadFilesFromURLs");
  // The check of whole files, through the rendering library's header query: the
  // library the main window loaded, with a reference of the thread's own.
  if (NEWDATAFORM && NEWDATAFORM->RenderLib.hRenderLib) {
    FRenderLibrary = LoadLibrary(NEWDATAFORM->RenderLib.RenderLibPath.c_str());
    FHeaderQuery = bindEntry<P_GetDOHeaderInfoEx_t>(FRenderLibrary, "P_GetDOHeaderInfoEx");
  }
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
  if (FRenderLibrary) FreeLibrary(FRenderLibrary);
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

TDcmDownLoadThread::TListEnd TDcmDownLoadThread::ListEnd(const std::string& ListFile) const {
  Locked lock(const_cast<TCriticalSection&>(FQueueLock));
  const auto end = FListEnds.find(ListFile);
  return end == FListEnds.end() ? TListEnd::Unknown : end->second;
}

void TDcmDownLoadThread::ReleaseListFile(const std::string& ListFile) {
  Locked lock(FQueueLock);
  FListEnds.erase(ListFile);
  if (FClaimedLists.erase(ListFile) != 0) DeleteFile(ListFile);
}

bool TDcmDownLoadThread::IsLinkPending(const std::string& Url) const {
  const auto same = [&](const std::string& Link) { return TDownloadSources::SameLink(Link, Url); };
  Locked lock(const_cast<TCriticalSection&>(FQueueLock));
  for (const auto* links : {&FClaimedLists, &FQueuedLinks})
    for (const auto& link : *links)
      if (same(link.second)) return true;
  return !FCurrentLink.empty() && same(FCurrentLink);
}

void TDcmDownLoadThread::PostFolder(const std::string& Folder, const std::string& Link) {
  {
    Locked lock(FQueueLock);
    FPostedFolders.emplace_back(Folder, Link);
  }
  PostCommand("PATH:" + Folder);
}

std::string TDcmDownLoadThread::TakeLinkOfFolder(const std::string& Folder) {
  Locked lock(FQueueLock);
  for (auto posted = FPostedFolders.begin(); posted != FPostedFolders.end(); ++posted) {
    if (posted->first != Folder) continue;
    const std::string link = posted->second;
    FPostedFolders.erase(posted);
    return link;
  }
  return std::string();
}

std::string TDcmDownLoadThread::UrlOfListFile(const std::string& ListFile) const {
  Locked lock(const_cast<TCriticalSection&>(FQueueLock));
  const auto found = FClaimedLists.find(ListFile);
  return found == FClaimedLists.end() ? std::string() : found->second;
}

void TDcmDownLoadThread::Cancel() {
  // The list being downloaded; while none is, the next one queued, or else the list of
  // the link whose index is on its way. Never a list that comes later.
  std::vector<std::string> pending;
  {
    Locked lock(FQueueLock);
    if (FQueue.Count() > 0)
      pending.push_back(FQueue[0]);
    else
      for (const auto& list : FClaimedLists) pending.push_back(list.first);
  }
  Locked lock(FCancelLock);
  if (FListRunning)
    FCancel = true;
  else
    FCancelledLists.insert(pending.begin(), pending.end());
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
    TPendingList list{Link, {}, std::string()};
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
  // The list being read stays first in the queue until the thread has read it. An
  // unfinished folder stays as it is, for the next start.
  for (int i = 0; i < FQueue.Count(); ++i)
    if (FResumes.count(FQueue[i]) == 0) DeleteFile(FQueue[i]);
  FQueue.Clear();
  FResumes.clear();
  FQueuedLinks.clear();
  FListEnds.clear();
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
    bool unfinished = false;
    {
      Locked lock(FQueueLock);
      if (FQueue.Count() > 0) {
        listFile = FQueue[0];
        unfinished = FResumes.count(listFile) != 0;
        // A list file stays first in the queue until it has been read; an unfinished
        // folder leaves it at once.
        if (unfinished) {
          FQueue.Delete(0);
          FResumes.erase(listFile);
        }
      }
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
    // A Cancel from here on is this list's; one pressed while its index came, too.
    struct TRunning {
      TDcmDownLoadThread& thread;
      TRunning(TDcmDownLoadThread& Thread, const std::string& List) : thread(Thread) {
        Locked lock(thread.FCancelLock);
        thread.FListRunning = true;
        thread.FCancel = thread.FCancelledLists.erase(List) != 0;
      }
      ~TRunning() {
        Locked lock(thread.FCancelLock);
        thread.FListRunning = false;
        thread.FCancel = false;
      }
    } running(*this, listFile);
    if (unfinished) {
      // A folder that an earlier run left unfinished: its missing files are fetched.
      try {
        DownloadList(listFile);
      } catch (const std::exception& e) {
        PostCommand(std::string("MESS:Could Not Download List: \n\n") + e.what());
      } catch (...) {
      }
      continue;
    }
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
      // retried, so its file goes as well. The stop may have taken both meanwhile, and
      // kept the list for the next start: then it is not begun here.
      Locked lock(FQueueLock);
      const bool queued = FQueue.Count() > 0 && FQueue[0] == listFile;
      if (queued) {
        DeleteFile(listFile);
        FListEnds.erase(listFile);
        FQueue.Delete(0);
        // The link stays pending while its list is downloaded.
        const auto link = FQueuedLinks.find(listFile);
        if (link != FQueuedLinks.end()) {
          if (loaded) FCurrentLink = link->second;
          FQueuedLinks.erase(link);
        }
        // Without a plan every file goes into a new folder.
        Locked root(FRootLock);
        TDownloadStore& store = TDownloadStore::Of(FRootFolder);
        if (!store.TakePlan(listFile, FCurrentPlan)) {
          FCurrentPlan = TDownloadStore::TListPlan{};
          FCurrentPlan.Since = store.ArrivalMark();
        }
      }
      loaded = loaded && queued;
    }
    if (!loaded) continue;
    std::string cut;
    bool cutOff = false;
    try {
      cutOff = DownloadList(std::string(), &cut);
    } catch (const std::exception& e) {
      PostCommand(std::string("MESS:Could Not Download List: \n\n") + e.what());
    } catch (...) {
      PostCommand("MESS:Could Not Download List: \n\n" + listFile);
    }
    // Its folder and record of sources are written: a repeat now finds its files.
    Locked lock(FQueueLock);
    // A list of a link that the stop cut off: its folder is left to be finished, or,
    // when the close deletes it (or it had none), the list is kept with the others.
    if (cutOff && Terminated() && !FCurrentLink.empty()) {
      TPendingList list{FCurrentLink, {}, cut};
      for (int i = 0; i < FCurrentList.Count(); ++i) list.Lines.push_back(FCurrentList[i]);
      FDroppedLists.push_back(std::move(list));
    }
    FCurrentLink.clear();
  }
}

void TDcmDownLoadThread::LoadList(const std::string& ListFile) { FCurrentList.LoadFromFile(ListFile); }

bool TDcmDownLoadThread::DownloadList(const std::string& Unfinished, std::string* CutFolder) {
  std::string root, link;
  uint64_t maxFileSize = 0;
  {
    Locked lock(FRootLock);
    root = FRootFolder;
    maxFileSize = FMaxFileSize;
  }
  TDownloadStore& store = TDownloadStore::Of(root);
  TDownloadStore::TListPlan plan;
  if (Unfinished.empty()) {
    plan = std::move(FCurrentPlan);
    Locked lock(FQueueLock);
    link = FCurrentLink;
  } else {
    plan.Since = store.ArrivalMark();
  }
  // The folders the list writes into, each with its record: the first is the list's
  // own (a new folder, made when a file goes there, the link's folder, or the folder
  // being finished), then known folders whose files it replaces or fills in.
  struct TWork {
    std::string folder;
    TDownloadSources sources;
    bool made = false;
    bool running = false;  // files missing from its record are fetched
    bool indexGone = false;
    bool changed = false;  // the list changed what its record says of the files it keeps
    int32_t arrived = 0;
    int32_t removed = 0;  // files that left it: no longer listed
    bool touched() const { return running || changed || arrived > 0 || removed > 0; }
  };
  std::deque<TWork> works(1);
  // The files to fetch: URL, folder, entry of its record (-1: a URL the record cannot
  // hold), and whether a copy of it is there to be replaced.
  struct TFile {
    std::string url;
    size_t work;
    int entry;
    std::string name;
    bool replace;  // a copy of it is there, which the new file replaces
    bool stale;    // the plan found it arrived: only a file that arrives after the plan serves
  };
  std::vector<TFile> files;
  if (!Unfinished.empty()) {
    // A folder a run left unfinished: the files still missing that no login needs.
    works[0].folder = Unfinished;
    // A record gone meanwhile: the folder is handed over as it is.
    if (!TDownloadStore::LoadRecord(Unfinished, works[0].sources)) {
      PostFolder(Unfinished, std::string());
      return false;
    }
    const std::vector<TDownloadSources::TEntry>& entries = works[0].sources.Entries();
    for (size_t k = 0; k < entries.size(); ++k)
      if (!entries[k].Arrived && !entries[k].Login)
        files.push_back(TFile{entries[k].Key, 0, static_cast<int>(k), entries[k].Name, false, false});
    works[0].running = true;
  } else {
    // The link's own folder, when this viewer may write into it.
    // A known folder is written into only while no other viewer shows it; one that
    // cannot be is shown again as it was.
    const auto take = [&](const std::string& folder, TDownloadSources& sources) {
      const TDownloadStore::TLock held = store.HoldFolder(folder, true);
      if (held == TDownloadStore::TLock::Held && TDownloadStore::LoadRecord(folder, sources)) return true;
      if (held == TDownloadStore::TLock::Held) store.HoldFolder(folder);
      return false;
    };
    if (!plan.Folder.empty() && take(plan.Folder, works[0].sources)) {
      works[0].folder = plan.Folder;
      // What the list no longer names is marked now and leaves only once the run's
      // files are in (Settle); nothing leaves before.
      const std::set<std::string> dropped(plan.Dropped.begin(), plan.Dropped.end());
      TDownloadSources& sources = works[0].sources;
      works[0].changed = sources.MarkLeaving([&](const std::string& Key) { return dropped.count(Key) != 0; },
                                             plan.Proven) ||
                         !plan.Dropped.empty();
    }
    std::set<std::string> refused;
    const auto workOf = [&](const std::string& folder) -> int {
      for (size_t w = 0; w < works.size(); ++w)
        if (!works[w].folder.empty() && works[w].folder == folder) return static_cast<int>(w);
      if (refused.count(folder) != 0) return -1;
      TWork work;
      work.folder = folder;
      if (!take(folder, work.sources)) {
        refused.insert(folder);
        return -1;
      }
      works.push_back(std::move(work));
      return static_cast<int>(works.size()) - 1;
    };
    std::vector<int> own;
    for (int i = 0; i < FCurrentList.Count(); ++i) {
      const std::string url = FCurrentList[i];
      const auto target = plan.Targets.find(TDownloadSources::UrlKey(url));
      const int w = target == plan.Targets.end() ? -1 : workOf(target->second.Folder);
      int entry = -1;
      if (w >= 0) {
        const std::vector<TDownloadSources::TEntry>& entries = works[static_cast<size_t>(w)].sources.Entries();
        for (size_t k = 0; k < entries.size() && entry < 0; ++k)
          if (entries[k].Key == target->first && entries[k].Name == target->second.Name) entry = static_cast<int>(k);
      }
      // A file that its folder cannot take goes into the list's own folder.
      if (entry < 0) {
        own.push_back(i);
        files.push_back(TFile{url, 0, -1, std::string(), false, true});
        continue;
      }
      TWork& work = works[static_cast<size_t>(w)];
      const TDownloadSources::TEntry& listed = work.sources.Entries()[static_cast<size_t>(entry)];
      struct stat info {};
      const bool there = lstat((work.folder + "/" + listed.Name).c_str(), &info) == 0 && S_ISREG(info.st_mode);
      work.running = work.running || !listed.Arrived;
      files.push_back(
          TFile{url, static_cast<size_t>(w), entry, listed.Name, listed.Arrived && there, target->second.Replace});
    }
    if (!own.empty()) {
      if (works[0].folder.empty()) {
        {
          Locked lock(FRootLock);
          works[0].folder = MakeListFolder(FRootFolder, GetTickCount());
        }
        if (works[0].folder.empty()) throw Exception("Cannot create a download folder in \"" + root + "\"");
        works[0].made = true;
        works[0].sources.SetLink(link);
      }
      works[0].running = true;
      std::set<std::string> used{LowerCase(TDownloadSources::RecordName)};
      for (const TDownloadSources::TEntry& entry : works[0].sources.Entries()) used.insert(LowerCase(entry.Name));
      // A new file never takes the name of a file that is there.
      std::error_code error;
      for (const auto& there : std::filesystem::directory_iterator(works[0].folder, error))
        used.insert(LowerCase(there.path().filename().string()));
      size_t next = 0;
      for (TFile& file : files) {
        if (file.work != 0 || file.entry >= 0 || !file.name.empty()) continue;
        const int32_t index = own[next++] + 1;
        file.name = takeUnusedName(LocalNameOfUrl(file.url, index), numberedName(index), used);
        file.entry = works[0].sources.Plan(file.url, file.name);
      }
    }
    // The link's record names the URLs of its list whose files other folders keep:
    // no other link's list takes those files away. It grows with any list, and shrinks
    // at the end of a run that lets the link's own files go.
    if (!works[0].folder.empty() &&
        TDownloadStore::ChangeUses(works[0].sources, plan.Uses, TDownloadStore::TUsesChange::Add))
      works[0].changed = true;
  }
  // The records name every URL of the list before the first file comes, in the state
  // "running", so that a run cut off anywhere leaves the folders to be finished. They
  // are written now and then while files arrive, and with the list's end state at the end.
  for (TWork& work : works) {
    if (work.folder.empty()) continue;
    // A folder being finished says what it still misses when it opens.
    if (Unfinished.empty()) store.Mark(work.folder, TDownloadStore::TRunMark::Written);
    if (!work.touched()) continue;
    work.sources.SetState(TDownloadSources::TState::Running);
    if (TDownloadStore::SaveRecord(work.folder, work.sources) || !work.made) continue;
    const int error = errno;
    store.DeleteFolder(work.folder);
    if (error != ENOSPC && error != EDQUOT)
      throw Exception("Cannot write into the download folder \"" + work.folder + "\"");
    PostCommand("MESS:" + NoSpaceText(work.folder));
    return false;
  }
  TWork& ownWork = works[0];
  uint32_t recorded = GetTickCount();
  bool ended = false;
  struct TRecordAtEnd {
    std::deque<TWork>& works;
    const bool& ended;
    std::string* cut;
    ~TRecordAtEnd() {
      if (ended) return;
      for (const TWork& work : works)
        if (work.touched()) TDownloadStore::SaveRecord(work.folder, work.sources);
      if (cut && works[0].made) *cut = works[0].folder;
    }
  } recordAtEnd{works, ended, CutFolder};
  // A new folder is listed in dirs.txt now, so that a list cut off by the close is
  // known to the next start (and pruned in time). A list that replaces no file is now
  // carried out far enough that its records finish it after a kill: the link's kept
  // command may go.
  const bool replaces = std::any_of(files.begin(), files.end(), [](const TFile& f) { return f.replace; });
  bool linkTold = false;
  const auto tellLink = [&] {
    if (link.empty() || linkTold) return;
    linkTold = true;
    Synchronize([&link] {
      if (NEWDATAFORM) NEWDATAFORM->LinkCarriedOut(link);
    });
  };
  if (ownWork.made)
    Synchronize([&ownWork] {
      if (NEWDATAFORM) NEWDATAFORM->RecordDownloadFolder(ownWork.folder);
    });
  if (!replaces) tellLink();
  if (Terminated()) return true;
  FSecondsPerFile = -1;
  int32_t failed = 0, arrivedNow = 0;
  std::string firstFailed, firstReason;
  bool noSpace = false;
  const int32_t count = static_cast<int32_t>(files.size());
  // The boxes count the files of the link's list, those that kept files serve included.
  const size_t listCount = std::max(plan.ListCount, files.size());
  // The URLs of the running list, those that kept files of other folders serve
  // included: no file they name leaves a folder at its end.
  std::set<std::string> listed(plan.Uses.begin(), plan.Uses.end());
  for (const TFile& file : files) listed.insert(TDownloadSources::UrlKey(file.url));
  // The records are whole before the folders open, then one box tells of the files
  // that did not arrive. The list's own folder goes and counts for nothing when no file
  // of it has ever arrived.
  const auto finish = [&](bool cancelled) {
    // Only a run whose every file is in whole lets files go, and only those its
    // folders' records mark leaving; none while the link's uses are not recorded.
    const bool whole = !cancelled && failed == 0 && !noSpace;
    if (whole && !plan.Unrecorded)
      for (TWork& work : works) {
        if (work.folder.empty()) continue;
        for (const std::string& name : store.Settle(work.folder, work.sources, listed)) {
          ++work.removed;
          // It leaves the browser with the next scan as well.
          store.NoteReplaced(work.folder, name);
        }
        if (work.removed > 0 && !work.indexGone) store.DropIndex(work.folder, work.sources);
        work.indexGone = work.indexGone || work.removed > 0;
      }
    // The proof that lets the link's own files go lets what it used go as well.
    if (whole && plan.Proven && !plan.Unrecorded && !link.empty() &&
        store.RecordUses(link, plan.Uses, TDownloadStore::TUsesChange::Replace) && !ownWork.folder.empty() &&
        TDownloadStore::ChangeUses(ownWork.sources, plan.Uses, TDownloadStore::TUsesChange::Replace))
      ownWork.changed = true;
    for (TWork& work : works) {
      if (!work.touched()) continue;
      work.sources.Finish();
      // A list the user ended is not taken up again unasked: a new click fetches the rest.
      if (cancelled && work.sources.Missing() > 0) work.sources.SetState(TDownloadSources::TState::Cancelled);
      TDownloadStore::SaveRecord(work.folder, work.sources);
    }
    ended = true;
    const bool ownTouched = ownWork.touched();
    const bool empty = ownTouched && ownWork.sources.Count() == ownWork.sources.Missing();
    // The folders that changed are opened, the list's own last; the others are shown
    // as they were.
    // A run that changed no folder still brings its study forward: the first folder it
    // used opens again.
    std::string unchanged;
    bool opened = false;
    for (size_t w = 1; w < works.size(); ++w) {
      if (works[w].arrived > 0 || works[w].removed > 0) {
        PostFolder(works[w].folder, link);
        opened = true;
      } else {
        store.HoldFolder(works[w].folder);
        if (unchanged.empty()) unchanged = works[w].folder;
      }
    }
    if (empty) {
      const std::string folder = ownWork.folder;
      Synchronize([&folder] {
        if (NEWDATAFORM) NEWDATAFORM->ForgetDownloadFolder(folder);
      });
      // Without the main window it goes all the same.
      if (DirectoryExists(folder)) store.DeleteFolder(folder);
    } else if (ownTouched) {
      PostFolder(ownWork.folder, link);
      opened = true;
    } else if (!ownWork.folder.empty()) {
      store.HoldFolder(ownWork.folder);
      unchanged = ownWork.folder;
    }
    if (!opened && !unchanged.empty()) PostFolder(unchanged, link);
    if (Terminated()) return;
    tellLink();
    // A list whose end was not proven may have been cut: the files it no longer names
    // stay, and the box says why.
    const size_t kept = plan.EndUnproven ? plan.Unnamed : 0;
    const std::string unproven = Unfinished.empty() && (kept > 0 || plan.CutLine)
                                     ? UnprovenListText(link, kept, plan.CutLine)
                                     : std::string();
    // Files that would have left stay: why, once in a run.
    const std::string heldBack = store.TakeHeldBack();
    if (!heldBack.empty()) PostCommand("MESS:" + heldBack);
    if (noSpace) {
      PostCommand("MESS:" + NoSpaceText(ownWork.folder.empty() ? works.back().folder : ownWork.folder));
    } else if (cancelled) {
      const size_t missing = static_cast<size_t>(count - arrivedNow);
      if (missing > 0) PostCommand("MESS:" + MissingImagesText(missing, listCount, true));
    } else if (failed > 0 && Unfinished.empty()) {
      PostCommand("MESS:" + WithReason(FailedFilesText(failed, static_cast<int32_t>(listCount), firstFailed,
                                                       firstReason),
                                       unproven));
    } else if (!unproven.empty()) {
      PostCommand("MESS:Could Not Download Webfile: \n\n" + unproven);
    } else if (failed > 0 && empty) {
      // A folder the last run left before its first file, whose portal fails now: it is
      // gone, and says so.
      PostCommand("MESS:" + WithReason(MissingImagesText(ownWork.sources.Missing(), ownWork.sources.Count(), true),
                                       firstReason));
    }
  };
  for (int32_t i = 0; i < count; ++i) {
    FFileIndex = i + 1;
    FFileCount = count;
    {
      Locked lock(FQueueLock);
      FShownIndex = FFileIndex;
      FShownCount = FFileCount;
      FShownQueueLength = FQueue.Count();
    }
    PostCommand("DOWN_SHOW");
    // Posted from here: no file waits for the main window to take its turn.
    UpdateProgress();
    if (Terminated()) return true;
    {
      Locked lock(FCancelLock);
      if (FCancel) {
        FCancel = false;
        finish(true);
        return false;
      }
    }
    const TFile& file = files[static_cast<size_t>(i)];
    // The host fell silent when the kept files were asked: the list fails at once.
    if (!plan.Silent.empty()) {
      failed = count - i;
      firstFailed = file.url;
      firstReason = plan.Silent;
      break;
    }
    // A list before this one has fetched it meanwhile; a missing file, also before the
    // plan (whose record had not said so yet).
    if (store.ArrivedSince(file.url, file.stale ? plan.Since : 0)) continue;
    const uint32_t started = GetTickCount();
    TWork& work = works[file.work];
    const std::string localFile = work.folder + "/" + file.name;
    std::string reason;
    TDownloadResult result{};
    int32_t outcome = DL_FAILED;
    // An error page of the portal, a file cut short, or anything else the viewer
    // cannot show, is no file of the list: the next run fetches it again. An image that
    // does not start as DICOM data is stopped by the library within its first bytes.
    const bool image = !TIndexRowReader::IsReportFile(localFile);
    const auto fetchInto = [&](const std::string& path) {
      outcome = CallLibrary(file.url, path, 0, maxFileSize, &reason, &result, image);
      // Judged by the name of the file it becomes, never that of the file it comes in.
      return outcome == DL_ARRIVED && FileExists(path) && IsViewableFile(path, file.name, FHeaderQuery, &reason);
    };
    bool arrived = false;
    if (file.replace) {
      // A copy that is there stays until the new file has arrived whole beside it.
      QVReplaceOptions options;
      options.privateMode = true;
      arrived = QVFileWriter::replace(localFile, [&](QVFileSink& sink) { return fetchInto(sink.path()); }, options);
    } else {
      if (FileExists(localFile)) DeleteFile(localFile);
      arrived = fetchInto(localFile);
      if (!arrived && outcome == DL_ARRIVED && FileExists(localFile)) DeleteFile(localFile);
    }
    if (!arrived) {
      if (Terminated()) return true;
      if (failed++ == 0) {
        firstFailed = file.url;
        firstReason = reason;
      }
      // A copy that is there stays, whatever the answer: the box says what failed, and
      // the file leaves only once a list whose files all arrived no longer names it.
      noSpace = outcome == DL_NO_SPACE;
      // A host that fell silent fails the rest of the list at once, and nothing is
      // written where no space is left: the folder is finished at the next start.
      if (outcome == DL_TIMED_OUT || noSpace) {
        failed += count - 1 - i;
        FSecondsPerFile = static_cast<float>(GetTickCount() - started) * 0.001f;
        Pause(500);
        if (Terminated()) return true;
        break;
      }
      Pause(500);
    } else {
      ++arrivedNow;
      ++work.arrived;
      // The index a scan wrote would hide the files that come now: the next scan makes it anew.
      if (!work.indexGone) store.DropIndex(work.folder, work.sources);
      work.indexGone = true;
      // A Last-Modified date is judged by when the answer was sent: its Date, or else
      // its arrival.
      int64_t sent = 0;
      std::string date;
      if (*result.LastModified)
        date = ReadHttpDate(result.Date, sent) ? std::string(result.Date)
                                               : HttpDateText(static_cast<int64_t>(std::time(nullptr)));
      work.sources.SetArrived(file.entry, result.ETag, result.LastModified, date, result.ContentEncoding,
                              result.Length);
      store.NoteArrived(file.url, localFile);
      // In a folder that was there before, the file may have had a row (a changed file,
      // or one that had gone missing): its row is listed anew.
      if (file.replace || !work.made) store.NoteReplaced(work.folder, file.name);
      if (GetTickCount() - recorded >= kRecordEveryMs) {
        for (const TWork& written : works)
          if (written.touched()) TDownloadStore::SaveRecord(written.folder, written.sources);
        recorded = GetTickCount();
      }
    }
    FSecondsPerFile = static_cast<float>(GetTickCount() - started) * 0.001f;
  }
  // Every file has ended: the list is whole.
  PostCommand("PREM:" + number(100));
  finish(false);
  return false;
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

std::string TDcmDownLoadThread::UnprovenListText(const std::string& Link, size_t Kept, bool CutLine) {
  const std::string files = (Kept == 1 ? "the file" : "the " + std::to_string(Kept) + " files") +
                            " of the study that it no longer names stay until a list of the link that ends whole "
                            "leaves them out.";
  if (!CutLine) return "The list " + ShownUrl(Link) + " ended with the connection, so it may be cut short: " + files;
  return "The list " + ShownUrl(Link) +
         " ended with the connection inside a line, so it may be cut short: that line was not taken" +
         (Kept == 0 ? std::string(".") : ", and " + files);
}

std::string TDcmDownLoadThread::NoSpaceText(const std::string& Folder) {
  return "Kein Speicherplatz mehr im Download-Ordner: " + Folder;
}

std::string TDcmDownLoadThread::MissingImagesText(size_t Missing, size_t Count, bool NewClick) {
  // "1 von 1 Bild fehlt", "1 von 20 Bildern fehlt", "3 von 20 Bildern fehlen".
  return "Die Studie wurde nicht vollständig heruntergeladen: " + std::to_string(Missing) + " von " +
         std::to_string(Count) + (Count == 1 ? " Bild" : " Bildern") + (Missing == 1 ? " fehlt." : " fehlen.") +
         (NewClick ? " Ein neuer Klick auf den Link lädt sie." : "");
}

bool TDcmDownLoadThread::IsViewableFile(const std::string& Path, const std::string& Name, P_GetDOHeaderInfoEx_t Query,
                                        std::string* Reason) {
  const auto refuse = [Reason](const std::string& why) {
    if (Reason) *Reason = why;
    return false;
  };
  // A report by the name it goes by: an RTF document, or a BDT file of records (read
  // whole, so within the size of the files read whole: reports are letters).
  const std::string name = LowerCase(Name.empty() ? Path : Name);
  if (TIndexRowReader::IsReportFile(name)) {
    if (name.compare(name.size() - 3, 3, "rtf") == 0) return isRtf(Path) || refuse("not an RTF report");
    if (largerThan(Path, kReadWholeBytes))
      return refuse("not a BDT report: larger than " + std::to_string(kReadWholeBytes >> 20) + " MB");
    return TBDTParser(Path).IsValid() || refuse("not a BDT report: it holds no record");
  }
  // The header query judges the first bytes as well.
  if (!Query) return FileStartsDicom(Path) || refuse("not a DICOM file or report");
  // The rendering library's header query tells a file whose data end early. A file
  // of common size is read into a buffer of the thread's own: mapping and unmapping
  // each file would cost more than reading it.
  const int fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return refuse("not a DICOM file or report");
  struct stat info {};
  const uint8_t* bytes = nullptr;
  void* mapped = MAP_FAILED;
  thread_local std::vector<uint8_t> buffer;
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    const size_t size = static_cast<size_t>(info.st_size);
    if (size <= kReadWholeBytes) {
      buffer.resize(size);
      if (readFully(fd, buffer.data(), size)) bytes = buffer.data();
    } else {
      mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
      if (mapped != MAP_FAILED) bytes = static_cast<const uint8_t*>(mapped);
    }
  }
  ::close(fd);
  if (!bytes) return refuse("not a DICOM file or report");
  TDatasetHandle handle{bytes, static_cast<uint64_t>(info.st_size), nullptr};
  THeaderInfo header{};
  int16_t result = RL_ERR_INTERNAL;
  try {
    result = Query(&handle, &header, RL_HEADER_CHECK_WHOLE);
  } catch (...) {
  }
  if (mapped != MAP_FAILED) munmap(mapped, static_cast<size_t>(info.st_size));
  if (result == RL_WARN_INCOMPLETE) return refuse("cut short: its data end before their declared length");
  return result == RL_OK || refuse("not a DICOM file or report");
}

int32_t TDcmDownLoadThread::CallLibrary(const std::string& Url, const std::string& LocalFile, int32_t Mode,
                                        uint64_t MaxBytes, std::string* Error, TDownloadResult* Result,
                                        bool DicomOnly) {
  Locked lock(FLibraryLock);
  t_libraryError.clear();
  int32_t outcome = DL_FAILED;
  TDownloadResult result{};
  try {
    if (FDownloadFileFromURLEx) {
      TDownloadRequest request{Url.c_str(), LocalFile.c_str(), Mode, limitOf(MaxBytes), nullptr, nullptr, DicomOnly ? 1 : 0};
      outcome = FDownloadFileFromURLEx(&request, &result);
    } else if (FDownloadFileFromURLLimited) {
      FDownloadFileFromURLLimited(Url.c_str(), LocalFile.c_str(), Mode, limitOf(MaxBytes));
      outcome = FileExists(LocalFile) ? DL_ARRIVED : DL_FAILED;
    } else if (FDownloadFileFromURL) {
      // A library without the limit: a file above it is not kept.
      FDownloadFileFromURL(Url.c_str(), LocalFile.c_str(), Mode);
      if (largerThan(LocalFile, MaxBytes)) DeleteFile(LocalFile);
      outcome = FileExists(LocalFile) ? DL_ARRIVED : DL_FAILED;
    }
  } catch (...) {
    outcome = DL_FAILED;
  }
  if (Error) *Error = t_libraryError;
  if (Result) *Result = result;
  return outcome;
}

void TDcmDownLoadThread::RunWaiting(const std::function<void()>& Work) {
  struct TCall {
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
  };
  const auto call = std::make_shared<TCall>();
  ++FSynchronousCalls;
  std::thread transfer([call, Work] {
    Work();
    std::lock_guard<std::mutex> lock(call->lock);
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
}

void TDcmDownLoadThread::CallLibraryWaiting(const std::string& Url, const std::string& LocalFile, int32_t Mode,
                                            uint64_t MaxBytes, std::string* Error, TDownloadResult* Result) {
  std::string error;
  TDownloadResult result{};
  RunWaiting([&] { CallLibrary(Url, LocalFile, Mode, MaxBytes, &error, &result); });
  if (Error) *Error = error;
  if (Result) *Result = result;
}

std::vector<bool> TDcmDownLoadThread::ConfirmKeptFiles(const std::vector<TKeptFile>& Files, std::string* Silent) {
  std::vector<bool> confirmed(Files.size(), false);
  // A library that cannot ask confirms nothing: the files are fetched.
  if (Files.empty() || !FHeadFilesFromURLs) return confirmed;
  // Only a file that an answer may prove current is asked for.
  std::vector<size_t> asked;
  std::vector<TDownloadHead> heads;
  for (size_t i = 0; i < Files.size(); ++i) {
    if (!TDownloadStore::Provable(Files[i])) continue;
    asked.push_back(i);
    heads.emplace_back();
    heads.back().Url = Files[i].Url.c_str();
  }
  if (heads.empty()) return confirmed;
  std::string reason;
  RunWaiting([&] {
    // One turn of the library for all of them: a list being fetched waits once.
    Locked lock(FLibraryLock);
    t_libraryError.clear();
    try {
      FHeadFilesFromURLs(heads.data(), static_cast<int32_t>(heads.size()), kHeadConnections);
    } catch (...) {
    }
    reason = t_libraryError;
  });
  bool silent = false;
  for (size_t k = 0; k < heads.size(); ++k) {
    THeadAnswer answer;
    answer.Answered = heads[k].Outcome == DL_ARRIVED;
    answer.TimedOut = heads[k].Outcome == DL_TIMED_OUT;
    answer.ETag = heads[k].ETag;
    answer.LastModified = heads[k].LastModified;
    answer.Encoding = heads[k].ContentEncoding;
    answer.Length = heads[k].Length;
    confirmed[asked[k]] = TDownloadStore::Confirms(Files[asked[k]], answer);
    silent = silent || answer.TimedOut;
  }
  if (Silent && silent) *Silent = reason.empty() ? std::string("the host fell silent") : reason;
  return confirmed;
}

void TDcmDownLoadThread::ResumeFolder(const std::string& Folder) {
  try {
    Locked lock(FQueueLock);
    if (FResumes.count(Folder) != 0) return;
    FQueue.Add(Folder);
    FResumes.insert(Folder);
  } catch (...) {
  }
}

void TDcmDownLoadThread::DownloadWebFile(const std::string& Url, const std::string& LocalFile,
                                         const std::string& Folder) {
  uint64_t maxListSize = 0;
  {
    Locked lock(FRootLock);
    maxListSize = FMaxListSize;
  }
  if (FileExists(LocalFile)) DeleteFile(LocalFile);
  {
    Locked lock(FQueueLock);
    FListEnds.erase(LocalFile);
  }
  std::string reason;
  TDownloadResult result{};
  CallLibraryWaiting(Url, LocalFile, 1, maxListSize, &reason, &result);
  if (FileExists(LocalFile)) {
    Locked lock(FQueueLock);
    FListEnds[LocalFile] = result.EndProven == 1 ? TListEnd::Proven : TListEnd::Unproven;
  }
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

std::string TDcmDownLoadThread::DownloadFile(const std::string& Url, const std::string& LocalFile, uint64_t MaxBytes,
                                             uint32_t WaitMs) {
  if (FileExists(LocalFile)) DeleteFile(LocalFile);
  std::string reason;
  RunWaiting([&] { CallLibraryHttps(Url, LocalFile, MaxBytes, WaitMs, reason); });
  if (!FileExists(LocalFile)) return reason;
  PostCommand("FILE:" + LocalFile);
  return std::string();
}

void TDcmDownLoadThread::CallLibraryHttps(const std::string& Url, const std::string& LocalFile, uint64_t MaxBytes,
                                          uint32_t WaitMs, std::string& Error) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(WaitMs);
  const auto left = [&] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  };
  // The list's current file goes first; a limited wait gives up on it.
  while (!FLibraryLock.TryEnter()) {
    if (g_shutDown || (WaitMs > 0 && left() <= 0)) {
      Error = g_shutDown ? "cancelled" : "the portal's list was still being downloaded";
      return;
    }
    std::this_thread::sleep_for(kWaitStep);
  }
  const Locked lock(FLibraryLock, std::adopt_lock);
  if (!FDownloadFileFromURLHttps) {
    Error = "the download library cannot keep to https";
    return;
  }
  t_libraryError.clear();
  const int32_t timeout = WaitMs == 0 ? 0 : static_cast<int32_t>(std::max<int64_t>(left(), 1));
  TDownloadRequest request{Url.c_str(), LocalFile.c_str(), 1, limitOf(MaxBytes), nullptr, nullptr, 0};
  try {
    FDownloadFileFromURLHttps(&request, timeout, nullptr);
  } catch (...) {
  }
  Error = t_libraryError;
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
  // Only the path holds a mark: a host (or user) named qorbo.… or files.… is the
  // portal's own, and is kept with its port as the list's.
  const size_t scheme = Text.find("://");
  const size_t path = scheme == std::string::npos ? 0 : Text.find_first_of("/\\?#", scheme + 3);
  if (path == std::string::npos) return "0";
  const size_t end = std::min(Text.find_first_of("?#", path), Text.size());
  for (size_t pos = path; pos < end; ++pos)
    for (const char* mark : kMarks)
      if (Text.compare(pos, 6, mark) == 0) return Text.substr(0, pos + 1);
  return "0";
}

std::string TDcmDownLoadThread::LocalNameOfUrl(const std::string& Url, int32_t Index,
                                               const std::vector<std::string>& Reserved) {
  const std::string name = FileNameOfUrl(Url);
  // A name of the program's own files (its temporary files, which the scan skips and
  // the sweep takes, the folder's record, index and thumbnails) is never a URL's.
  if (!IsBareName(name) || TDownloadStore::IsProgramFileName(name)) return numberedName(Index);
  for (const std::string& reserved : Reserved)
    if (SameText(name, reserved)) return numberedName(Index);
  return name;
}

std::string TDcmDownLoadThread::MakeFreshFile(const std::string& Folder, const std::string& Prefix) {
  return Folder.empty() ? std::string() : TDownloadStore::Of(Folder).MakeFreshFile(Prefix);
}

std::string TDcmDownLoadThread::MakeFolderName(uint32_t Tick) { return TDownloadStore::FolderName(Tick); }

std::string TDcmDownLoadThread::MakeListFolder(const std::string& Root, uint32_t Tick) {
  return Root.empty() ? std::string() : TDownloadStore::Of(Root).MakeFolder(Tick);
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

std::vector<TPendingList> StopDownloadThread(bool* Ended) {
  if (Ended) *Ended = true;
  TDcmDownLoadThread* thread = DownloadThread;
  if (!thread) return {};
  DownloadThread = nullptr;
  const bool ended = thread->Stop(10000);
  if (Ended) *Ended = ended;
  std::vector<TPendingList> lists = thread->DroppedLists();
  // A thread that did not end keeps its reference, so the library stays loaded under it;
  // a synchronous download below on the stack still uses the object.
  if (ended && !thread->InSynchronousDownload()) delete thread;
  return lists;
}

// Web-portal mode of the main window: the index file of a portal link is fetched and
// filtered, its list queued for the download thread, and every folder that arrives is
// listed (dirs.txt), kept within MaxDownloads and scanned.
//
// Only folders the download thread could have made are ever listed or deleted: real
// directories right below BaseDir with a name of its form. Deletion works through
// descriptors, so a folder swapped for a link after the check deletes nothing elsewhere.
//
// Other instances of the same home may use BaseDir at the same time: dirs.txt is only
// changed by merging under its lock, this instance holds every folder it lists (it
// downloads into it or shows it), and a folder that another instance holds is never
// deleted; it is left for a later prune. The commands that a second start handed over
// are carried out, or kept in the queue file at the close and carried out by the next
// start.
#include "BrowserKey.h"
#include "CommandText.h"
#include "CoreFlags.h"
#include "Dicom2.h"
#include "Folders.h"
#include "MediumFiles.h"
#include "MessageBox.h"
#include "Settings.h"
#include "SysUtils.h"
#include "TApplication.h"
#include "TBrowserRow.h"
#include "TDOWNPANELFORM.h"
#include "TDcmDownLoadThread.h"
#include "TDownloadSources.h"
#include "TDownloadStore.h"
#include "TElTree.h"
#include "TIndexRowReader.h"
#include "TNEWDATAFORM.h"
#include "TTimer.h"
#include "WinApi.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

// This viewer's store of the download base folder.
TDownloadStore& store() { return TDownloadStore::Of(BaseDir); }

// The messages of the window go on while a loop runs, but not during the shut-down,
// which runs these loops itself.
void processMessages() {
  if (!AbortFlag) Application->ProcessMessages();
}

// Creates the base folder when it is missing, private to the user; its parents as usual.
bool makeBaseDir(const std::string& folder) {
  if (DirectoryExists(folder)) return true;
  const std::string path = ExcludeTrailingPathDelimiter(folder);
  const size_t slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0 && !ForceDirectories(path.substr(0, slash))) return false;
  return mkdir(path.c_str(), 0700) == 0 || DirectoryExists(path);
}

int indexOfFolder(const TStringList& list, const std::string& folder) {
  for (int i = 0; i < list.Count(); ++i)
    if (list[i] == folder) return i;
  return -1;
}

// The message of an index file that did not arrive or is refused, with the reason.
void tellListFailed(const std::string& url, const std::string& reason = std::string()) {
  const std::string text = "Could Not Download Webfile: \n\n" + TDcmDownLoadThread::ShownUrl(url);
  Application->MessageBox(TDcmDownLoadThread::WithReason(text, reason), "xLumo - Err", MB_OK | MB_ICONERROR);
}

// A web page in place of a list: its first character (behind a byte order mark and
// blanks) opens markup, which no line of URLs does.
bool isMarkup(const TStringList& lines) {
  for (int i = 0; i < lines.Count(); ++i) {
    std::string line = lines[i];
    if (i == 0 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
    const size_t first = line.find_first_not_of(" \t\r\f\v");
    if (first != std::string::npos) return line[first] == '<';
  }
  return false;
}

std::string megabytes(uint64_t bytes) { return std::to_string(bytes >> 20) + " MB"; }

// The file's last byte (of Size) ends a line: LF, or CR.
bool endsWithLineBreak(const std::string& path, off_t size) {
  if (size <= 0) return true;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return true;
  char last = 0;
  const bool read = pread(fd, &last, 1, size - 1) == 1;
  close(fd);
  return !read || last == '\n' || last == '\r';
}

// How often a folder that another viewer downloads into is looked at.
constexpr uint32_t kAwaitMs = 500;

// Lines between two looks at the window's messages while an index file is filtered.
constexpr int kLinesPerMessageLook = 1024;

using TLines = std::vector<std::string>;

// The download folder that each line of dirs.txt names; empty for another line.
TLines foldersOf(const TLines& lines) {
  TLines folders;
  for (const std::string& line : lines) folders.push_back(TNEWDATAFORM::EligibleDownloadFolder(line));
  return folders;
}

bool contains(const TLines& lines, const std::string& text) {
  return std::find(lines.begin(), lines.end(), text) != lines.end();
}

// The lines of dirs.txt with the folders of this instance that they lack, in the order
// of this instance, after them.
void mergeListed(TLines& lines, const TStringList& listed) {
  TLines folders = foldersOf(lines);
  for (int i = 0; i < listed.Count(); ++i) {
    if (contains(folders, listed[i]) || contains(lines, listed[i])) continue;
    lines.push_back(listed[i]);
    folders.push_back(listed[i]);
  }
}

// dirs.txt with the folders of this instance; the lines of other instances stay.
void listInDirsFile(const TStringList& listed) {
  if (!DirectoryExists(BaseDir)) return;
  store().ChangeDirs([&](TLines& lines) {
    mergeListed(lines, listed);
    return true;
  });
}

// The download folders of dirs.txt before Folder, oldest first, when more than
// MaxDownloads of them hold files of their own; never one that serves the latest link
// or a link on its way, nor one whose every file a folder before it lists too (it
// counts for nothing). The first that no other instance holds is the one to go. The
// lines of folders that are gone are dropped.
TLines foldersBeyondLimit(TLines& lines, const std::string& folder) {
  lines.erase(std::remove_if(lines.begin(), lines.end(),
                             [](const std::string& line) {
                               struct stat info {};
                               return lstat(line.c_str(), &info) != 0;
                             }),
              lines.end());
  TLines eligible;
  size_t before = 0;
  for (const std::string& listed : foldersOf(lines)) {
    if (listed.empty() || contains(eligible, listed)) continue;
    if (listed == folder) before = eligible.size();
    eligible.push_back(listed);
  }
  if (!contains(eligible, folder)) return {};
  // Duplicates only lower the count: the records are read only when a prune may be due.
  if (eligible.size() <= static_cast<size_t>(std::max(MaxDownloads, 0))) return {};
  const TDownloadStore::TUrlIndex index(eligible);
  const size_t counting = static_cast<size_t>(std::count_if(
      eligible.begin(), eligible.end(), [&](const std::string& listed) { return !index.Duplicate(listed); }));
  if (counting <= static_cast<size_t>(std::max(MaxDownloads, 0))) return {};
  eligible.resize(before);
  TLines due;
  for (const std::string& listed : eligible)
    if (!index.Duplicate(listed) && !store().IsProtected(listed)) due.push_back(listed);
  return due;
}

// dirs.txt without the lines that name the folder.
void dropLinesOf(TLines& lines, const std::string& folder) {
  const TLines folders = foldersOf(lines);
  TLines kept;
  for (size_t i = 0; i < lines.size(); ++i)
    if (folders[i] != folder) kept.push_back(lines[i]);
  lines.swap(kept);
}

// The key with another image count (field 9).
std::string withImageCount(const std::string& key, int count) {
  const size_t separator = std::strlen(kBrowserKeySeparator);
  size_t start = 0;
  for (int field = 0; field < 9; ++field) {
    start = key.find(kBrowserKeySeparator, start);
    if (start == std::string::npos) return key;
    start += separator;
  }
  const size_t end = key.find(kBrowserKeySeparator, start);
  return end == std::string::npos ? key : key.substr(0, start) + std::to_string(count) + key.substr(end);
}

void showPanelStatus(TNEWDATAFORM* form, const char* text, bool thenMessages = true) {
  form->ShowDownloadPanel();
  if (form->DownloadPanel) form->DownloadPanel->DOWNLOAD_STATUS->SetCaption(text);
  if (thenMessages) processMessages();
}

}  // namespace

// ---- TEXT and WEBF ---------------------------------------------------------------------

void TNEWDATAFORM::QueuePortalLink(const std::string& Url, const std::vector<std::string>& Lines,
                                   uint64_t Started) {
  FLinkQueue.push_back({Url, Lines, ++FTaken, Started});
  // Hand-overs may reach the window in another order than their starts began.
  FLatestStart = std::max(FLatestStart, Started);
  // A running drain takes it; during the close it is kept for the next start.
  if (FLinkQueueBusy || AbortFlag) return;
  DrainLinkQueue();
}

void TNEWDATAFORM::DrainLinkQueue() {
  const TDraining draining(FLinkQueueBusy);
  while (!AbortFlag && !FLinkQueue.empty()) {
    const TQueuedLink link = FLinkQueue.front();
    FArrivedList.clear();
    // The study in front is this link's from now on, unless a link whose start began
    // later has been taken: that one keeps the front, and this one's study is listed.
    if (link.Started >= FLatestStart) FFrontLink = link.Url;
    SafeCall(this, [&] {
      if (link.Lines.empty())
        StartPortalDownload(link.Url);
      else
        StartKeptList(link);
    });
    // The next index is fetched once this list is with the thread (or has ended), so
    // that the lists go there in the order of their links.
    while (!AbortFlag && !FArrivedList.empty() && DownloadThread &&
           !DownloadThread->UrlOfListFile(FArrivedList).empty()) {
      Application->ProcessMessages();
      if (!DownloadThread || DownloadThread->UrlOfListFile(FArrivedList).empty()) break;
      Sleep(10);
    }
    FArrivedList.clear();
    const bool pending = DownloadThread && DownloadThread->IsLinkPending(link.Url);
    // Cut off by the close before its index arrived: it stays to be kept.
    if (AbortFlag && !pending) break;
    if (pending) FLinkSequence[link.Url] = link.Sequence;
    FLinkQueue.pop_front();
    // Nothing of it is on its way: what it needed is done (or said).
    if (!pending) LinkCarriedOut(link.Url);
  }
  // The links whose lists the thread has downloaded need no number any more.
  for (auto it = FLinkSequence.begin(); it != FLinkSequence.end();)
    it = DownloadThread && DownloadThread->IsLinkPending(it->first) ? std::next(it) : FLinkSequence.erase(it);
}

void TNEWDATAFORM::StartKeptList(const TQueuedLink& Link) {
  if (BaseDir.empty() || !makeBaseDir(BaseDir)) return tellListFailed(Link.Url);
  bool created = false;
  TDcmDownLoadThread* thread = PortalDownloadThread(created);
  if (!thread->IsLinkPending(Link.Url)) {
    const std::string listFile = thread->ClaimListFile(BaseDir, Link.Url);
    TStringList lines;
    for (const std::string& line : Link.Lines) lines.Add(line);
    bool written = !listFile.empty();
    try {
      if (written) lines.SaveToFile(listFile);
    } catch (...) {
      written = false;
    }
    if (written) {
      // As if its index had just arrived.
      QueuePortalDownloads(FileNameOfPath(listFile));
    } else {
      if (!listFile.empty()) thread->ReleaseListFile(listFile);
      tellListFailed(Link.Url);
    }
  }
  if (created && !AbortFlag) thread->Wake();
}

void TNEWDATAFORM::StartPortalDownload(const std::string& Url) {
  if (BaseDir.empty() || !makeBaseDir(BaseDir)) {
    tellListFailed(Url);
    return;
  }
  bool created = false;
  TDcmDownLoadThread* thread = PortalDownloadThread(created);
  // Once per link: a repeat while its list is on its way fetches nothing; the folder's
  // scan opens its study when it arrives. The claim comes before any message is
  // processed, so that a repeat handed over meanwhile finds it.
  if (thread->IsLinkPending(Url)) return;
  // Every link keeps its list in a file of its own until the thread has read it.
  const std::string listFile = thread->ClaimListFile(BaseDir, Url);
  if (listFile.empty()) {
    tellListFailed(Url);
    if (created && !AbortFlag) thread->Wake();
    return;
  }
  // At a start, the request goes out before the saved folders open: they open while it
  // runs, and its list waits for them (HandleCommand).
  showPanelStatus(this, "Download: Index Datei...", FSavedFoldersToOpen.empty());
  if (AbortFlag) return thread->ReleaseListFile(listFile);
  thread->DownloadWebFile(Url, listFile, BaseDir);
  if (!FileExists(listFile))
    thread->ReleaseListFile(listFile);
  else
    FArrivedList = listFile;
  // The close may have come during the download: the thread is no longer to run.
  if (created && !AbortFlag) thread->Wake();
  // The browser window that started the viewer is not closed: the window list of this
  // platform holds only the viewer's own windows.
}

void TNEWDATAFORM::QueuePortalDownloads(const std::string& Name) {
  // The name of a WEBF payload, as StartPortalDownload stored the file.
  if (!IsBareName(Name)) return;
  const std::string listFile = IncludeTrailingPathDelimiter(BaseDir) + Name;
  // A list that is not queued goes with its file; one that the close cuts off stays
  // claimed, so that the thread's stop keeps it for the next start.
  const std::string link = DownloadThread ? DownloadThread->UrlOfListFile(listFile) : std::string();
  const auto release = [&] {
    if (DownloadThread) DownloadThread->ReleaseListFile(listFile);
  };
  showPanelStatus(this, "Lese Index Datei...");
  if (AbortFlag) return;
  const int count = ReadUrlList(listFile);
  if (AbortFlag) return;
  // A list without files to fetch still goes to the thread when files leave its
  // link's folder: the thread writes into the folders.
  if (count > 0 || store().HasPlan(listFile)) {
    bool created = false;
    TDcmDownLoadThread* thread = PortalDownloadThread(created);
    thread->AddList(listFile);
    if (created) thread->Wake();
  } else {
    release();
    // Nothing of the link is fetched: its panel goes when no list is downloaded.
    if (DownloadThread && !DownloadThread->Suspended())
      DownloadThread->HidePanelWhenIdle();
    else
      HideDownloadPanel();
    if (HoldsFront(link)) OpenPortalStudy(PresentPortalFolder);
    // The box follows the study, as the thread's box of a list does.
    if (!FListNotice.empty() && !AbortFlag) {
      FHeldMessages.push_back(FListNotice);
      ShowHeldMessages();
    }
    FListNotice.clear();
  }
}

int TNEWDATAFORM::ReadUrlList(const std::string& ListFile) {
  TStringList lines;
  PresentPortalFolder.clear();
  const auto refuse = [&](const std::string& reason) {
    const std::string url = DownloadThread ? DownloadThread->UrlOfListFile(ListFile) : std::string();
    tellListFailed(url.empty() ? ListFile : url, reason);
    return 0;
  };
  struct stat info {};
  if (stat(ListFile.c_str(), &info) != 0) return 0;
  if (static_cast<uint64_t>(info.st_size) > MaxPortalListBytes())
    return refuse("too large: more than " + megabytes(MaxPortalListBytes()));
  try {
    lines.LoadFromFile(ListFile);
  } catch (...) {
    return 0;
  }
  if (lines.Count() > MaxPortalListLines)
    return refuse("too many lines: more than " + std::to_string(MaxPortalListLines));
  if (isMarkup(lines)) return refuse("a web page, not a list of files");
  // A list that ended only with the connection may have been cut inside its last line:
  // only lines that end with a line break count.
  const TDcmDownLoadThread::TListEnd end =
      DownloadThread ? DownloadThread->ListEnd(ListFile) : TDcmDownLoadThread::TListEnd::Unknown;
  const bool cutLine =
      end == TDcmDownLoadThread::TListEnd::Unproven && lines.Count() > 0 && !endsWithLineBreak(ListFile, info.st_size);
  if (cutLine) lines.Delete(lines.Count() - 1);
  TLines folders;
  for (int k = 0; k < WebPortalDirList.Count(); ++k) folders.push_back(WebPortalDirList[k]);
  const TDownloadStore::TUrlIndex index(folders);
  const std::string link = DownloadThread ? DownloadThread->UrlOfListFile(ListFile) : std::string();
  // One URL has one file in one folder: a known folder's file serves the link when the
  // server confirms it, a changed one is replaced in its folder, a missing one goes into
  // the folder whose record names it, and the others into the link's own folder.
  TDownloadStore::TListPlan plan;
  plan.Since = store().ArrivalMark();
  if (!link.empty()) plan.Folder = index.FolderOfLink(link);
  std::vector<std::string> urls;
  std::vector<TDownloadStore::TListedFile> listed;
  std::vector<int> keptOf;
  std::vector<TKeptFile> kept;
  // One URL has one file: a line that names a URL again (by its key) adds nothing.
  std::unordered_set<std::string> named;
  for (int i = 0; i < lines.Count(); ++i) {
    if (i % kLinesPerMessageLook == 0) {
      Application->ProcessMessages();
      // The shut-down may have begun; the file stays as it was.
      if (AbortFlag) return 0;
    }
    const std::string line = lines[i];
    if (LowerCase(line.substr(0, 4)) != "http") continue;
    const std::string key = TDownloadSources::UrlKey(line);
    if (!named.insert(key.empty() ? line : key).second) continue;
    urls.push_back(line);
    listed.emplace_back();
    const bool known = index.Find(line, listed.back());
    keptOf.push_back(known && listed.back().Kept() ? static_cast<int>(kept.size()) : -1);
    if (keptOf.back() >= 0) kept.push_back(listed.back().AsKept(line));
  }
  if (urls.empty()) return refuse("no line of it is a URL");
  plan.ListCount = urls.size();
  plan.CutLine = cutLine;
  // Reports come only along with images: a list that names no image fetches nothing. A
  // report of a list with images is fetched as they are, also when they are all kept.
  const bool onlyReports = std::all_of(urls.begin(), urls.end(), [](const std::string& url) {
    return TIndexRowReader::IsReportFile(FileNameOfPath(url));
  });
  // The study of the link is what its list names now: files of its folder that the
  // list no longer names leave the folder once the list's files are all in, and only
  // when its answer provably ended and it names an image.
  // A list kept over a close may hold only the lines still wanted then: never proof.
  plan.Proven = end == TDcmDownLoadThread::TListEnd::Proven && !onlyReports;
  plan.EndUnproven = end == TDcmDownLoadThread::TListEnd::Unproven;
  if (!plan.Folder.empty())
    for (const std::string& key : index.KeysOf(plan.Folder))
      if (named.count(key) == 0) plan.Dropped.push_back(key);
  // The files of other folders that the link uses, kept or to be fetched there, are
  // recorded before any is looked at: no list's end takes them from now on, and one
  // that took them before leaves them missing here, to be fetched. The record grows
  // with any list; what the list no longer names stays in it until the proof that lets
  // the link's own files go.
  for (const TDownloadStore::TListedFile& known : listed)
    if (!known.Folder.empty() && known.Folder != plan.Folder && !known.Entry.Key.empty())
      plan.Uses.push_back(known.Entry.Key);
  // What the link used before, by its folder's record and by uses.txt.
  TDownloadSources before;
  before.SetUses(index.UsesOf(plan.Folder));
  if (!link.empty()) {
    TLines recorded;
    store().RecordedUses(link, recorded);
    TDownloadStore::ChangeUses(before, recorded, TDownloadStore::TUsesChange::Add);
    plan.Unrecorded = !store().RecordUses(link, plan.Uses, TDownloadStore::TUsesChange::Add);
  }
  const TLines& usedBefore = before.Uses();
  plan.Unnamed = plan.Dropped.size() + static_cast<size_t>(std::count_if(
                                           usedBefore.begin(), usedBefore.end(),
                                           [&](const std::string& key) { return named.count(key) == 0; }));
  // A kept file serves the link only when the server's word proves it current.
  std::vector<bool> confirmed;
  if (!kept.empty()) {
    bool created = false;
    TDcmDownLoadThread* thread = PortalDownloadThread(created);
    if (created) thread->Wake();
    confirmed = thread->ConfirmKeptFiles(kept, &plan.Silent);
    if (AbortFlag) return 0;
  }
  TStringList wanted;
  std::string topmost;
  TLines used{plan.Folder};
  for (size_t i = 0; i < urls.size(); ++i) {
    const int k = keptOf[i];
    // The folder may have gone while the server was asked.
    const TKeptFile* file = k >= 0 && confirmed[static_cast<size_t>(k)] ? &kept[static_cast<size_t>(k)] : nullptr;
    if (file && FileExists(file->Folder + "/" + file->Name)) {
      if (topmost.empty()) topmost = file->Folder;
      used.push_back(file->Folder);
      continue;
    }
    wanted.Add(urls[i]);
    const TDownloadStore::TListedFile& known = listed[i];
    if (known.Folder.empty()) continue;
    plan.Targets[known.Entry.Key] = {known.Folder, known.Entry.Name, known.Entry.Arrived};
    used.push_back(known.Folder);
  }
  // No prune takes the folders of the study this link opens.
  ProtectLinkFolders(link.empty() ? ListFile : link, used);
  PresentPortalFolder = topmost;
  lines.Assign(wanted);
  if (onlyReports) lines.Clear();
  try {
    lines.SaveToFile(ListFile);
  } catch (...) {
    // The thread would read the unfiltered list: nothing is queued.
    return 0;
  }
  // A list without files to fetch still goes to the thread when it changes what its
  // folder's record says: files its list no longer names, or those it no longer marks
  // leaving, or the files it uses from other folders.
  TDownloadSources folderUses;
  folderUses.SetUses(index.UsesOf(plan.Folder));
  const bool usesChange =
      TDownloadStore::ChangeUses(folderUses, plan.Uses,
                                 plan.Proven ? TDownloadStore::TUsesChange::Replace : TDownloadStore::TUsesChange::Add);
  const bool recordChanges = !plan.Folder.empty() && (!plan.Dropped.empty() || usesChange ||
                                                      !index.LeavingOf(plan.Folder).empty());
  // The thread's boxes say that the list may be cut, or that its uses are not recorded;
  // when nothing goes to the thread, the study's opening is followed by that box.
  FListNotice.clear();
  if (lines.Count() > 0 || recordChanges) {
    store().PlanList(ListFile, std::move(plan));
    return lines.Count();
  }
  // Every file is kept and confirmed: the run is whole already.
  if (plan.Proven && !plan.Unrecorded && !link.empty())
    store().RecordUses(link, plan.Uses, TDownloadStore::TUsesChange::Replace);
  const size_t unnamed = plan.EndUnproven ? plan.Unnamed : 0;
  FListNotice = store().TakeHeldBack();
  if (FListNotice.empty() && (cutLine || unnamed > 0))
    FListNotice = "Could Not Download Webfile: \n\n" +
                  TDcmDownLoadThread::UnprovenListText(link.empty() ? ListFile : link, unnamed, cutLine);
  return lines.Count();
}

void TNEWDATAFORM::OpenPortalStudy(const std::string& Folder) {
  // No listed file was present: there is nothing to open.
  if (Folder.empty()) return;
  // A scan that processes messages may be filling lvTempList: its rows wait aside.
  TIndexRowTable scanRows;
  scanRows.swap(lvTempList);
  struct Restore {
    TIndexRowTable& rows;
    TIndexRowTable& saved;
    ~Restore() { rows.swap(saved); }
  } restore{lvTempList, scanRows};
  ReadContentIndex(Folder, false);
  if (lvTempList.empty()) return;
  const TBrowserKey studyKey =
      MakeBrowserKey(TBrowserRow(lvTempList.front()).StudyPrefix(), FindBrowserPatient(lvTempList.front()));
  lvTempList.clear();
  const std::vector<TElTree*> trees = BrowserTrees();
  if (trees.empty()) return;
  TElTreeItems* items = trees.front()->Items();
  for (int i = 0; i < items->Count(); ++i) {
    const TBrowserKey* key = ItemBrowserKey(items->Item(i));
    if (key && key->Same(studyKey)) {
      OpenTreeItem(items->Item(i));
      return;
    }
  }
}

// ---- PATH ------------------------------------------------------------------------------

std::string TNEWDATAFORM::EligibleDownloadFolder(const std::string& Folder) {
  return TDownloadStore::EligibleFolder(BaseDir, Folder);
}

void TNEWDATAFORM::RecordDownloadFolder(const std::string& Folder) {
  const std::string listed = EligibleDownloadFolder(Folder);
  if (listed.empty()) return;
  store().Mark(listed, TDownloadStore::TRunMark::Written);
  if (indexOfFolder(WebPortalDirList, listed) >= 0) return;
  // Held before it is listed: no other instance prunes the folder being downloaded into,
  // nor shows it before it is whole.
  store().HoldFolder(listed, true);
  WebPortalDirList.Add(listed);
  listInDirsFile(WebPortalDirList);
}

void TNEWDATAFORM::LinkCarriedOut(const std::string& Link) {
  if (BaseDir.empty() || AbortFlag) return;
  const std::string key = TDownloadSources::UrlKey(Link);
  for (auto kept = FKeptLinks.begin(); kept != FKeptLinks.end();) {
    if (kept->first != Link && (key.empty() || TDownloadSources::UrlKey(kept->first) != key)) {
      ++kept;
      continue;
    }
    store().DoneKeptCommand({kept->second, {}});
    kept = FKeptLinks.erase(kept);
  }
}

void TNEWDATAFORM::ForgetDownloadFolder(const std::string& Folder) {
  const std::string listed = EligibleDownloadFolder(Folder);
  if (listed.empty()) return;
  // Its download has ended; it stays locked until it is gone. Only its own lines leave
  // dirs.txt: what other instances listed stays.
  if (!store().ClaimFolder(listed, true)) return;
  const int index = indexOfFolder(WebPortalDirList, listed);
  if (index >= 0) WebPortalDirList.Delete(index);
  if (DirectoryExists(BaseDir))
    store().ChangeDirs([&](TLines& lines) {
      dropLinesOf(lines, listed);
      return true;
    });
  DeleteDownloadedFolder(listed, true);
}

bool TNEWDATAFORM::FinishDownloadFolder(const std::string& Folder) {
  if (!PortalMode || AbortFlag) return false;
  if (store().Marked(Folder, TDownloadStore::TRunMark::Written) ||
      store().Marked(Folder, TDownloadStore::TRunMark::Resumed))
    return false;
  // A folder whose list the user cancelled, or whose missing files need the link's
  // login, waits for a new click.
  const auto unfinished = [&] {
    TDownloadSources sources;
    return TDownloadStore::LoadRecord(Folder, sources) && sources.Resumable() > 0;
  };
  if (!unfinished()) return false;
  // Written into only while no other instance shows it or downloads into it; another
  // instance may have finished it before this one held it.
  if (store().HoldFolder(Folder, true) != TDownloadStore::TLock::Held) return false;
  if (!unfinished()) {
    store().HoldFolder(Folder);
    return false;
  }
  store().Mark(Folder, TDownloadStore::TRunMark::Resumed);
  bool created = false;
  TDcmDownLoadThread* thread = PortalDownloadThread(created);
  thread->ResumeFolder(Folder);
  if (created) thread->Wake();
  return true;
}

void TNEWDATAFORM::TellMissingImages(const std::string& Folder) {
  // The list's own box has told of the files of a folder written in this run.
  if (AbortFlag || store().Marked(Folder, TDownloadStore::TRunMark::Written)) return;
  TDownloadSources sources;
  if (!TDownloadStore::LoadRecord(Folder, sources) || sources.State() == TDownloadSources::TState::Complete ||
      sources.Missing() == 0)
    return;
  const bool newClick = sources.Resumable() < sources.Missing();
  Application->MessageBox(
      TDcmDownLoadThread::MissingImagesText(sources.Missing(), sources.Count(), newClick) + "\n\n" + Folder,
      "xLumo - Err", MB_OK | MB_ICONERROR);
}

void TNEWDATAFORM::ListSavedDownloadFolders() {
  for (int i = 0; i < WebPortalLoadList.Count(); ++i) {
    const std::string listed = EligibleDownloadFolder(WebPortalLoadList[i]);
    // A folder that another instance downloads into or deletes is not shown.
    if (!listed.empty() && indexOfFolder(WebPortalDirList, listed) < 0 &&
        store().HoldFolder(listed) != TDownloadStore::TLock::Busy)
      WebPortalDirList.Add(listed);
  }
}

void TNEWDATAFORM::ProtectLinkFolders(const std::string& Link, const std::vector<std::string>& Folders) {
  // Those of the links on their way stay protected, and those of the link in front: a
  // link started earlier may be read after it.
  store().ProtectFolders(Link, Folders, [this](const std::string& Protected) {
    return (DownloadThread && DownloadThread->IsLinkPending(Protected)) ||
           (!FFrontLink.empty() && HoldsFront(Protected));
  });
}

bool TNEWDATAFORM::HoldsFront(const std::string& Link) const {
  return FFrontLink.empty() || TDownloadSources::SameLink(Link, FFrontLink);
}

bool TNEWDATAFORM::TakesFront(const std::string& Folder) {
  // Taken for every PATH, so that each of the thread's folders is matched with its list.
  return HoldsFront(DownloadThread ? DownloadThread->TakeLinkOfFolder(Folder) : std::string());
}

void TNEWDATAFORM::AddDownloadedFolder(const std::string& Folder) {
  // Decided once, for the link in front now: a link clicked during the prune or a box
  // below holds the front from then on.
  const bool front = TakesFront(Folder);
  const std::string frontLink = FFrontLink;
  // Only a download folder of the base folder is listed and scanned: never a line of
  // dirs.txt that names another folder (the scan would write its index there), nor a
  // folder removed meanwhile (the scan would read the whole drive in its place).
  const std::string listed = EligibleDownloadFolder(Folder);
  if (listed.empty()) return;
  // A folder pruned in this run stays gone, also when something of it was left.
  if (store().Marked(listed, TDownloadStore::TRunMark::Pruned)) return;
  // A folder that an earlier run left unfinished is fetched to its end first; its study
  // is listed when it comes back.
  if (FinishDownloadFolder(listed)) return;
  // Another instance still downloads into it or deletes it: nothing of it is shown
  // until it has finished it.
  if (store().HoldFolder(listed) == TDownloadStore::TLock::Busy) return AwaitFolder(listed);
  TellStoreFailure();
  // The study in front stays when a link started earlier brings a folder after it.
  if (front && !frontLink.empty()) ProtectLinkFolders(frontLink, {listed});
  if (indexOfFolder(WebPortalDirList, listed) < 0) WebPortalDirList.Add(listed);
  // Only a positive limit prunes; 0 keeps the folders until the close.
  if (MaxDownloads >= 1 && PortalMode) PruneDownloadFolders(listed);
  listInDirsFile(WebPortalDirList);
  if (AbortFlag) return;
  // Files replaced by new ones of their URLs are listed anew by the scan.
  const TLines replaced = store().TakeReplaced(listed);
  for (const std::string& name : replaced) RemoveIndexRowOfFile(listed + "/" + name);
  StartPath = listed;
  {
    const TFlagFor scanFront(FScanTakesFront, front);
    const TFlagFor ofDownload(FScanOfDownload, true);
    const TValueFor<std::optional<std::string>> decided(FFrontDecidedFor, frontLink);
    ScanContentFolder();
  }
  if (!replaced.empty())
    for (TElTree* tree : BrowserTrees()) PruneBrowserTree(tree);
  TellMissingImages(listed);
  // The scan holds no folder open afterwards: nothing to point elsewhere, so that the
  // folder can be deleted later.
}

void TNEWDATAFORM::AwaitFolder(const std::string& Folder) {
  store().Await(Folder);
  if (!FAwaitTimer) {
    FAwaitTimer = new TTimer(this);
    FAwaitTimer->SetInterval(kAwaitMs);
    FAwaitTimer->OnTimer = [this](TObject*) {
      if (AbortFlag || BaseDir.empty()) return FAwaitTimer->SetEnabled(false);
      // Each goes the way of a folder that arrives, one after the other.
      for (const std::string& folder : store().TakeReady()) PostDataformCommand(CommandPrefix + std::string("PATH:") + folder);
      if (!store().Awaits()) FAwaitTimer->SetEnabled(false);
    };
  }
  FAwaitTimer->SetEnabled(true);
}

void TNEWDATAFORM::TellStoreFailure() {
  if (BaseDir.empty() || AbortFlag) return;
  const std::string failure = store().TakeFailure();
  if (failure.empty()) return;
  Application->MessageBox(failure + ".\n\nDie Studien werden gezeigt; ob ein anderer Betrachter sie zeigt, ist nicht "
                                    "festzustellen, und es wird keine gelöscht.",
                          "xLumo - Err", MB_OK | MB_ICONWARNING);
}

void TNEWDATAFORM::PruneDownloadFolders(const std::string& Folder) {
  if (!DirectoryExists(BaseDir)) return;
  // dirs.txt is in order of download: the oldest go first, never one younger than
  // Folder, and none that another instance holds (a later prune takes it).
  const auto due = [&] {
    TLines due;
    store().ChangeDirs([&](TLines& lines) {
      mergeListed(lines, WebPortalDirList);
      due = foldersBeyondLimit(lines, Folder);
      return false;
    });
    return !due.empty();
  };
  while (due()) {
    while (SeriesBusy && !AbortFlag) {
      Application->ProcessMessages();
      Sleep(100);
    }
    std::string oldest;
    store().ChangeDirs([&](TLines& lines) {
      mergeListed(lines, WebPortalDirList);
      for (const std::string& folder : foldersBeyondLimit(lines, Folder)) {
        if (!store().ClaimFolder(folder)) continue;
        oldest = folder;
        dropLinesOf(lines, folder);
        break;
      }
      return true;
    });
    if (oldest.empty()) return;
    store().Mark(oldest, TDownloadStore::TRunMark::Pruned);
    const int index = indexOfFolder(WebPortalDirList, oldest);
    if (index >= 0) WebPortalDirList.Delete(index);
    DeleteDownloadedFolder(oldest, true);
  }
}

// ---- deleting a download folder ---------------------------------------------------------

void TNEWDATAFORM::DeleteDownloadedFolder(const std::string& Folder, bool WithIndexRows) {
  const std::string folder = EligibleDownloadFolder(Folder);
  // Another instance downloads into it or shows it: it stays.
  if (folder.empty() || !store().ClaimFolder(folder)) return;
  struct Release {
    const std::string& folder;
    ~Release() { store().ReleaseFolder(folder); }
  } release{folder};
  store().DeleteFolder(
      folder,
      [&](const std::string& Path) {
        if (WithIndexRows) RemoveIndexRowOfFile(Path);
      },
      processMessages,
      [&] {
        for (TElTree* tree : BrowserTrees()) PruneBrowserTree(tree);
      });
}

void TNEWDATAFORM::RemoveIndexRowOfFile(const std::string& Path) {
  TIndexRowReader::RemoveDeletedFile(lvAllList, Path);
}

int TNEWDATAFORM::CountSeriesRows(const TBrowserKey& Key) {
  try {
    SelectSeriesImages(Key);
  } catch (...) {
  }
  return static_cast<int>(lvSelectedList.size());
}

void TNEWDATAFORM::PruneBrowserTree(TElTree* Tree) {
  if (!Tree) {
    const std::vector<TElTree*> trees = BrowserTrees();
    if (trees.empty()) return;
    Tree = trees.front();
  }
  TElTreeItems* items = Tree->Items();
  enum Pass { Series, Studies, Patients };
  for (Pass pass : {Series, Studies, Patients}) {
    for (int i = items->Count() - 1; i >= 0; --i) {
      // A deletion takes an item's children with it.
      if (i >= items->Count()) continue;
      TElTreeItem* item = items->Item(i);
      const TBrowserKey itemKey = ItemKey(item);
      const std::string& key = itemKey.Text;
      bool remove = false;
      if (pass == Series && IsSeriesKey(key)) {
        const int rows = CountSeriesRows(itemKey);
        remove = rows <= 0;
        // A file listed anew in place of another one leaves the count too high.
        if (!remove && rows < GetKeyImageCount(key)) {
          SetItemKey(item, withImageCount(key, rows), itemKey.Patient);
          item->RedrawItem();
        }
      }
      else if (pass == Studies)
        remove = IsStudyKey(key) && !item->HasChildren();
      else
        remove = !IsStudyKey(key) && !IsSeriesKey(key) && !item->HasChildren();
      if (!remove) continue;
      item->Delete();
      // A patient without items takes no row again: a later row of its name starts anew.
      if (pass == Patients) FPatients.Forget(itemKey.Patient);
    }
  }
  ShowPatientCaptions(Tree);
}

// ---- the close and the next start -------------------------------------------------------

void TNEWDATAFORM::ShutDownPortal() {
  // The download thread writes into the folders deleted below and calls the library
  // unloaded at the end: it goes first.
  bool ended = true;
  const std::vector<TPendingList> lists = StopDownloadThread(&ended);
  const bool foldersGo = MaxDownloads == 0 && PortalMode && !BaseDir.empty();
  KeepAcceptedCommands(lists, foldersGo);
  if (foldersGo) {
    TLines folders;
    for (const TStringList* list : {&WebPortalDirList, &WebPortalLoadList})
      for (int i = 0; i < list->Count(); ++i)
        if (!contains(folders, (*list)[i])) folders.push_back((*list)[i]);
    // The folders of dirs.txt that a close early in the start left unopened, and those
    // of instances that ended, go too; those another instance holds stay listed.
    if (DirectoryExists(BaseDir))
      store().ChangeDirs([&](TLines& lines) {
        for (const std::string& line : lines)
          if (!contains(folders, line)) folders.push_back(line);
        return false;
      });
    for (const std::string& folder : folders) {
      // The thread has ended: the folders it was downloading into go as well.
      if (ended && (store().Marked(folder, TDownloadStore::TRunMark::Written) ||
                    store().Marked(folder, TDownloadStore::TRunMark::Resumed)))
        store().ClaimFolder(folder, true);
      SafeCall(this, [&] { DeleteDownloadedFolder(folder, false); });
    }
    if (DirectoryExists(BaseDir))
      store().ChangeDirs([](TLines& lines) {
        TLines kept;
        for (const std::string& line : lines)
          if (!EligibleDownloadFolder(line).empty()) kept.push_back(line);
        lines.swap(kept);
        return true;
      });
  }
  FKeptLinks.clear();
  if (!BaseDir.empty()) store().EndRun();
}

void TNEWDATAFORM::KeepAcceptedCommands(const std::vector<TPendingList>& Lists, bool FoldersGo) {
  struct TKept {
    uint64_t Sequence;
    TDownloadStore::TKeptCommand Command;
  };
  std::vector<TKept> kept;
  const auto link = [&](uint64_t Sequence, const std::string& Url, const TLines& Lines) {
    kept.push_back({Sequence, {CommandPrefix + std::string("TEXT:") + Url, Lines}});
  };
  // The folders of the download thread are in dirs.txt already.
  for (const TQueuedPath& path : FPathQueue)
    if (path.Origin != TPathOrigin::Download)
      kept.push_back({path.Sequence,
                      {CommandPrefix + std::string(path.Origin == TPathOrigin::NamedFolder ? "PATH:" : "RUN1:") +
                           path.Folder,
                       {}}});
  // A list cut off in its folder is finished there by the next start (dirs.txt names
  // the folder), and not kept, nor a repeat of its link; when the close deletes the
  // folder, the list is kept like those not begun.
  TLines finished;
  const auto isFinished = [&](const std::string& Url) {
    const std::string key = TDownloadSources::UrlKey(Url);
    return contains(finished, Url) || (!key.empty() && contains(finished, key));
  };
  for (const TPendingList& list : Lists) {
    if (!list.Folder.empty() && !FoldersGo) {
      finished.push_back(list.Link);
      finished.push_back(TDownloadSources::UrlKey(list.Link));
      continue;
    }
    const auto taken = FLinkSequence.find(list.Link);
    link(taken == FLinkSequence.end() ? 0 : taken->second, list.Link, list.Lines);
  }
  for (const TQueuedLink& queued : FLinkQueue)
    if (!isFinished(queued.Url)) link(queued.Sequence, queued.Url, queued.Lines);
  FLinkQueue.clear();
  // Texts of second starts answered but not yet carried out came after all of those;
  // one line each, checked again when the next start reads them.
  for (const THandedOver& handedOver : FHandedOver) {
    const std::string& text = handedOver.Text;
    const std::string command = ParseCommandText(text).Command;
    if ((command == "path" || command == "run1" || command == "text") && !text.empty() &&
        text[0] != '\t' && text.find_first_of("\r\n") == std::string::npos)
      kept.push_back({std::numeric_limits<uint64_t>::max(), {text, {}}});
  }
  FHandedOver.clear();
  std::stable_sort(kept.begin(), kept.end(), [](const TKept& a, const TKept& b) { return a.Sequence < b.Sequence; });
  std::vector<TDownloadStore::TKeptCommand> commands;
  for (const TKept& entry : kept) commands.push_back(entry.Command);
  if (BaseDir.empty() || (!commands.empty() && !makeBaseDir(BaseDir))) return;
  bool foreign = false;
  const size_t lost = store().KeepCommands(commands, &foreign);
  // The close's boxes go to stderr: nobody is left to answer them.
  if (foreign)
    Application->MessageBox("Die Datei " + IncludeTrailingPathDelimiter(BaseDir) + QueueFileName +
                                " war keine Datei des Benutzers und wurde ersetzt.",
                            "xLumo - Err", MB_OK | MB_ICONWARNING);
  if (lost > 0)
    Application->MessageBox(std::to_string(lost) + " Befehle konnten nicht für den nächsten Start aufbewahrt werden.",
                            "xLumo - Err", MB_OK | MB_ICONWARNING);
}

void TNEWDATAFORM::RunKeptCommands() {
  if (BaseDir.empty()) return;
  const TDownloadStore::TKeptCommands kept = store().TakeKeptCommands();
  if (kept.Foreign)
    Application->MessageBox("Die gespeicherten Befehle werden nicht ausgeführt: " +
                                IncludeTrailingPathDelimiter(BaseDir) + QueueFileName +
                                " ist keine Datei des Benutzers.",
                            "xLumo - Err", MB_OK | MB_ICONERROR);
  if (kept.Dropped > 0)
    Application->MessageBox(std::to_string(kept.Dropped) + " gespeicherte Befehle wurden verworfen: höchstens " +
                                std::to_string(TDownloadStore::MaxKeptCommands) + " werden ausgeführt.",
                            "xLumo - Err", MB_OK | MB_ICONWARNING);
  // What a second start may hand over, checked as its hand-over is; a folder is named
  // by its full path. Each command leaves the file once it is carried out; those that
  // a close cuts off are kept again. The folders that are gone are said in one box.
  std::string missing;
  for (const TDownloadStore::TKeptCommand& kept : kept.Commands) {
    const TCommandText command = ParseCommandText(kept.Text);
    if (command.Command == "text") {
      // It stays in the file until its list is carried out far enough (LinkCarriedOut):
      // a kill while the thread holds the list loses nothing.
      FKeptLinks[command.Payload] = kept.Text;
      QueuePortalLink(command.Payload, kept.List);
      continue;
    }
    if ((command.Command == "path" || command.Command == "run1") && !command.Payload.empty() &&
        command.Payload[0] == '/') {
      if (command.Command == "path" && !DirectoryExists(command.Payload))
        missing += (missing.empty() ? "" : "\n") + command.Payload;
      else if (AbortFlag)
        FPathQueue.push_back({command.Payload,
                              command.Command == "path" ? TPathOrigin::NamedFolder : TPathOrigin::ArchiveFolder,
                              ++FTaken});
      else
        HandleCommand(kept.Text, true, 0);
    }
    // One that the close cut off stays for the close to keep again.
    if (!AbortFlag) store().DoneKeptCommand(kept);
  }
  if (!missing.empty() && !AbortFlag) {
    if (StartScreen && StartScreen->Visible()) StartScreen->Hide();
    Application->MessageBox("Der Ordner existiert nicht: " + missing, "xLumo - Err", MB_OK | MB_ICONERROR);
  }
}

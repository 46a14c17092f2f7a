// Web-portal mode of the main window: the index file of a portal link is fetched and
// filtered, its list queued for the download thread, and every folder that arrives is
// listed (dirs.txt), kept within MaxDownloads and scanned.
//
// Only folders the download thread could have made are ever listed or deleted: real
// directories right below BaseDir with a name of its form. Deletion works through
// descriptors, so a folder swapped for a link after the check deletes nothing elsewhere.
#include "BrowserKey.h"
#include "CoreFlags.h"
#include "DownloadBase.h"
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
#include "TElTree.h"
#include "TIndexRowReader.h"
#include "TPresentFiles.h"
#include "TNEWDATAFORM.h"
#include "WinApi.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace {

constexpr char kDirsFile[] = "dirs.txt";

// The names the download thread gives its folders: a tick count in base 32.
bool isDownloadFolderName(const std::string& name) {
  if (name.empty() || name.size() > 7) return false;
  for (char c : name)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'v'))) return false;
  return true;
}

// The messages of the window go on while a loop runs, but not during the shut-down,
// which runs these loops itself.
void processMessages() {
  if (!AbortFlag) Application->ProcessMessages();
}

// A descriptor closed with its owner.
class TFolderHandle {
public:
  explicit TFolderHandle(int Fd) : FFd(Fd) {}
  ~TFolderHandle() {
    if (FFd >= 0) close(FFd);
  }
  TFolderHandle(const TFolderHandle&) = delete;
  TFolderHandle& operator=(const TFolderHandle&) = delete;
  int fd() const { return FFd; }
  bool valid() const { return FFd >= 0; }

private:
  int FFd;
};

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

// Lines between two looks at the window's messages while an index file is filtered.
constexpr int kLinesPerMessageLook = 1024;

void saveDirsFile(const TStringList& folders) {
  if (!DirectoryExists(BaseDir)) return;
  try {
    folders.SaveToFile(IncludeTrailingPathDelimiter(BaseDir) + kDirsFile);
  } catch (...) {
  }
}

void showPanelStatus(TNEWDATAFORM* form, const char* text) {
  form->ShowDownloadPanel();
  if (form->DownloadPanel) form->DownloadPanel->DOWNLOAD_STATUS->SetCaption(text);
  processMessages();
}

}  // namespace

// ---- TEXT and WEBF ---------------------------------------------------------------------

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
  showPanelStatus(this, "Download: Index Datei...");
  if (AbortFlag) return thread->ReleaseListFile(listFile);
  thread->DownloadWebFile(Url, listFile, BaseDir);
  if (!FileExists(listFile)) thread->ReleaseListFile(listFile);
  // The close may have come during the download: the thread is no longer to run.
  if (created && !AbortFlag) thread->Wake();
  // The browser window that started the viewer is not closed: the window list of this
  // platform holds only the viewer's own windows.
}

void TNEWDATAFORM::QueuePortalDownloads(const std::string& Name) {
  // The name of a WEBF payload, as StartPortalDownload stored the file.
  if (!IsBareName(Name)) return;
  const std::string listFile = IncludeTrailingPathDelimiter(BaseDir) + Name;
  // A list that is not queued goes with its file, whatever ends it.
  const auto release = [&] {
    if (DownloadThread) DownloadThread->ReleaseListFile(listFile);
  };
  showPanelStatus(this, "Lese Index Datei...");
  if (AbortFlag) return release();
  const int count = ReadUrlList(listFile);
  if (AbortFlag) return release();
  if (count > 0) {
    bool created = false;
    TDcmDownLoadThread* thread = PortalDownloadThread(created);
    thread->AddList(listFile);
    if (created) thread->Wake();
  } else {
    release();
    OpenPortalStudy(PresentPortalFolder);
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
  std::vector<std::string> folders;
  for (int k = 0; k < WebPortalDirList.Count(); ++k) folders.push_back(WebPortalDirList[k]);
  const TPresentFiles present(folders);
  // The URL lines, each with the file a known folder may hold for it.
  std::vector<std::string> urls;
  std::vector<int> keptOf;
  std::vector<TKeptFile> kept;
  for (int i = 0; i < lines.Count(); ++i) {
    if (i % kLinesPerMessageLook == 0) {
      Application->ProcessMessages();
      // The shut-down may have begun; the file stays as it was.
      if (AbortFlag) return 0;
    }
    const std::string line = lines[i];
    if (LowerCase(line.substr(0, 4)) != "http") continue;
    urls.push_back(line);
    TKeptFile file;
    keptOf.push_back(present.Find(line, file) ? static_cast<int>(kept.size()) : -1);
    if (keptOf.back() >= 0) kept.push_back(file);
  }
  if (urls.empty()) return refuse("no line of it is a URL");
  // A kept file serves the link only when the server confirms it unchanged.
  std::vector<bool> confirmed;
  if (!kept.empty()) {
    bool created = false;
    TDcmDownLoadThread* thread = PortalDownloadThread(created);
    if (created) thread->Wake();
    confirmed = thread->ConfirmKeptFiles(kept);
    if (AbortFlag) return 0;
  }
  TStringList wanted;
  std::string topmost;
  for (size_t i = 0; i < urls.size(); ++i) {
    const int k = keptOf[i];
    // The folder may have gone while the server was asked.
    const TKeptFile* file = k >= 0 && confirmed[static_cast<size_t>(k)] ? &kept[static_cast<size_t>(k)] : nullptr;
    if (file && FileExists(file->Folder + "/" + file->Name)) {
      if (topmost.empty()) topmost = file->Folder;
    } else {
      wanted.Add(urls[i]);
    }
  }
  PresentPortalFolder = topmost;
  lines.Assign(wanted);
  bool onlyReports = true;
  for (int i = lines.Count() - 1; i >= 0 && onlyReports; --i)
    onlyReports = TIndexRowReader::IsReportFile(FileNameOfPath(lines[i]));
  if (onlyReports) lines.Clear();
  try {
    lines.SaveToFile(ListFile);
  } catch (...) {
    // The thread would read the unfiltered list: nothing is queued.
    return 0;
  }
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
  const std::string studyKey = TBrowserRow(lvTempList.front()).StudyPrefixLower();
  lvTempList.clear();
  const std::vector<TElTree*> trees = BrowserTrees();
  if (trees.empty()) return;
  TElTreeItems* items = trees.front()->Items();
  for (int i = 0; i < items->Count(); ++i) {
    const TBrowserKey* key = ItemBrowserKey(items->Item(i));
    if (key && key->Lower == studyKey) {
      OpenTreeItem(items->Item(i));
      return;
    }
  }
}

// ---- PATH ------------------------------------------------------------------------------

std::string TNEWDATAFORM::EligibleDownloadFolder(const std::string& Folder) {
  if (BaseDir.empty() || Folder.empty() || Folder[0] != '/') return std::string();
  std::string path = Folder;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const size_t slash = path.rfind('/');
  const std::string name = path.substr(slash + 1);
  if (!isDownloadFolderName(name)) return std::string();
  const std::string base = CanonicalPath(BaseDir);
  // Never the children of the root.
  if (base.empty() || base == "/") return std::string();
  if (CanonicalPath(slash == 0 ? std::string("/") : path.substr(0, slash)) != base) return std::string();
  const std::string folder = base + "/" + name;
  struct stat info {};
  if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::string();
  return folder;
}

void TNEWDATAFORM::RecordDownloadFolder(const std::string& Folder) {
  const std::string listed = EligibleDownloadFolder(Folder);
  if (listed.empty()) return;
  FMadeFolders.insert(listed);
  if (indexOfFolder(WebPortalDirList, listed) >= 0) return;
  WebPortalDirList.Add(listed);
  saveDirsFile(WebPortalDirList);
}

void TNEWDATAFORM::ForgetDownloadFolder(const std::string& Folder) {
  const std::string listed = EligibleDownloadFolder(Folder);
  if (listed.empty()) return;
  const int index = indexOfFolder(WebPortalDirList, listed);
  if (index >= 0) {
    WebPortalDirList.Delete(index);
    saveDirsFile(WebPortalDirList);
  }
  DeleteDownloadedFolder(listed, true);
}

bool TNEWDATAFORM::FinishDownloadFolder(const std::string& Folder) {
  if (!PortalMode || !FinishCutDownloads || AbortFlag) return false;
  if (FMadeFolders.count(Folder) != 0 || FResumedFolders.count(Folder) != 0) return false;
  TDownloadSources sources;
  if (!sources.Load(Folder) || sources.State() == TDownloadSources::TState::Complete) return false;
  FResumedFolders.insert(Folder);
  bool created = false;
  TDcmDownLoadThread* thread = PortalDownloadThread(created);
  thread->ResumeFolder(Folder);
  if (created) thread->Wake();
  return true;
}

void TNEWDATAFORM::TellMissingImages(const std::string& Folder) {
  // The list's own box has told of the files of a folder made in this run.
  if (AbortFlag || FMadeFolders.count(Folder) != 0) return;
  TDownloadSources sources;
  if (!sources.Load(Folder) || sources.State() == TDownloadSources::TState::Complete || sources.Missing() == 0)
    return;
  Application->MessageBox(TDcmDownLoadThread::MissingImagesText(sources.Missing(), sources.Count()) + "\n\n" + Folder,
                          "xLumo - Err", MB_OK | MB_ICONERROR);
}

void TNEWDATAFORM::ListSavedDownloadFolders() {
  for (int i = 0; i < WebPortalLoadList.Count(); ++i) {
    const std::string listed = EligibleDownloadFolder(WebPortalLoadList[i]);
    if (!listed.empty() && indexOfFolder(WebPortalDirList, listed) < 0) WebPortalDirList.Add(listed);
  }
}

void TNEWDATAFORM::AddDownloadedFolder(const std::string& Folder) {
  // A folder removed meanwhile (a line of an old dirs.txt) is neither listed nor
  // scanned: the scan would read the whole drive in its place.
  if (!DirectoryExists(Folder)) return;
  const std::string listed = EligibleDownloadFolder(Folder);
  // A folder pruned in this run stays gone, also when something of it was left.
  if (!listed.empty() && FPrunedFolders.count(listed) != 0) return;
  // A folder that an earlier run left unfinished is fetched to its end first; its study
  // is listed when it comes back.
  if (!listed.empty() && FinishDownloadFolder(listed)) return;
  if (!listed.empty()) {
    if (indexOfFolder(WebPortalDirList, listed) < 0) WebPortalDirList.Add(listed);
    // Only a positive limit prunes; 0 keeps the folders until the close. The list is in
    // order of download, so the oldest go first, never one younger than this folder.
    while (MaxDownloads >= 1 && PortalMode && WebPortalDirList.Count() > MaxDownloads &&
           WebPortalDirList[0] != listed) {
      while (SeriesBusy && !AbortFlag) {
        Application->ProcessMessages();
        Sleep(100);
      }
      // The list may have changed while messages were processed.
      if (WebPortalDirList.Count() <= MaxDownloads || WebPortalDirList[0] == listed) break;
      const std::string oldest = WebPortalDirList[0];
      FPrunedFolders.insert(oldest);
      WebPortalDirList.Delete(0);
      DeleteDownloadedFolder(oldest, true);
    }
  }
  saveDirsFile(WebPortalDirList);
  if (AbortFlag) return;
  StartPath = listed.empty() ? Folder : listed;
  ScanContentFolder();
  if (!listed.empty()) TellMissingImages(listed);
  // The scan holds no folder open afterwards: nothing to point elsewhere, so that the
  // folder can be deleted later.
}

// ---- deleting a download folder ---------------------------------------------------------

void TNEWDATAFORM::DeleteDownloadedFolder(const std::string& Folder, bool WithIndexRows) {
  const std::string folder = EligibleDownloadFolder(Folder);
  if (folder.empty()) return;
  const size_t slash = folder.rfind('/');
  const TFolderHandle base(open(folder.substr(0, slash).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!base.valid()) return;
  const std::string name = folder.substr(slash + 1);
  const TFolderHandle own(OpenFolderAt(base.fd(), name));
  if (!own.valid()) return;

  std::vector<std::string> files, thumbs;
  ListFolderEntries(own.fd(), files, thumbs);
  for (const std::string& file : files) {
    const bool gone = unlinkat(own.fd(), file.c_str(), 0) == 0 || errno == ENOENT;
    if (gone && WithIndexRows) RemoveIndexRowOfFile(folder + "/" + file);
    processMessages();
  }
  for (const std::string& thumb : thumbs) {
    const TFolderHandle thumbFolder(OpenFolderAt(own.fd(), thumb));
    if (!thumbFolder.valid()) continue;
    std::vector<std::string> pictures, nested;
    ListFolderEntries(thumbFolder.fd(), pictures, nested);
    for (const std::string& picture : pictures) {
      unlinkat(thumbFolder.fd(), picture.c_str(), 0);
      processMessages();
    }
  }
  for (TElTree* tree : BrowserTrees()) PruneBrowserTree(tree);
  // Either stays when something is left in it.
  for (const std::string& thumb : thumbs) unlinkat(own.fd(), thumb.c_str(), AT_REMOVEDIR);
  unlinkat(base.fd(), name.c_str(), AT_REMOVEDIR);
}

void TNEWDATAFORM::RemoveIndexRowOfFile(const std::string& Path) {
  TIndexRowReader::RemoveDeletedFile(lvAllList, Path);
}

int TNEWDATAFORM::CountSeriesRows(const std::string& Key) {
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
      const std::string& key = ItemKeyText(item);
      bool remove = false;
      if (pass == Series)
        remove = IsSeriesKey(key) && CountSeriesRows(key) <= 0;
      else if (pass == Studies)
        remove = IsStudyKey(key) && !item->HasChildren();
      else
        remove = !IsStudyKey(key) && !IsSeriesKey(key) && !item->HasChildren();
      if (remove) item->Delete();
    }
  }
}

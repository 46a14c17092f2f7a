// The folder scan of the main window: a folder is read through its content index,
// or file by file (unwrapping wrapped files, asking for the password), after which
// it gets a content.xml and is read again; a folder that does not exist stands for
// its drive, whose first-level folders are read through their indexes. The rows go
// to the browser trees and a study opens. Wrapped files that cannot be rewritten (a
// read-only medium) are listed from the file they wrap, unwrapped in memory. The index
// is built and read on a worker thread while the window goes on.
#include "CoreFlags.h"
#include "Dicom2.h"
#include "DicomTags.h"
#include "Folders.h"
#include "MediumFiles.h"
#include "MessageBox.h"
#include "MonitorList.h"
#include "QVLanguage.h"
#include "QVContentXML.h"
#include "QVFolderFiles.h"
#include "Settings.h"
#include "StoreFile.h"
#include "SysUtils.h"
#include "TApplication.h"
#include "TBrowserThumbnail.h"
#include "TDicomUnwrapper.h"
#include "TDownloadSources.h"
#include "TBrowserRow.h"
#include "TEncDiag.h"
#include "TNEWDATAFORM.h"
#include "TPumpedWork.h"
#include "TScreen.h"
#include "TTimer.h"
#include "WinApi.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <unordered_set>

namespace {

std::string folderFile(const std::string& folder, const char* name) {
  return FindFileCaseBlind(folder, name);
}

bool caseBlindLess(const std::string& a, const std::string& b) {
  const std::string la = LowerCase(a), lb = LowerCase(b);
  return la != lb ? la < lb : a < b;
}

// The entries of a folder that pass the test (of name and status), in case-blind name
// order; false when the folder cannot be read.
template <class Keep>
bool listFolder(const std::string& folder, Keep keep, std::vector<std::string>& names) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return false;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat info {};
    if (stat((folder + "/" + name).c_str(), &info) == 0 && keep(name, info)) names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end(), caseBlindLess);
  return true;
}

// The folder can take an index written into it: neither on a read-only medium nor closed
// to this user.
bool TakesIndex(const std::string& Folder) {
  struct statvfs volume {};
  if (statvfs(Folder.c_str(), &volume) == 0 && (volume.f_flag & ST_RDONLY)) return false;
  return access(Folder.c_str(), W_OK) == 0;
}

// Waits that long while the window answers; the close ends the wait.
void waitAnswering(int Ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(Ms);
  while (!AbortFlag && std::chrono::steady_clock::now() < until) {
    Application->ProcessMessages();
    Sleep(5);
  }
}

}  // namespace

int TNEWDATAFORM::UnwrapDicomFile(const std::string& Path) {
  return TDicomUnwrapper::ForContentKey({RenderLib.Entries.P_GetDOString, RenderLib.Entries.P_FreeOffisDataset})
      .UnwrapDicomFile(Path);
}

int TNEWDATAFORM::AddUnwrappedFile(const std::string& Path) {
  uint64_t size = 0;
  const int32_t read = FIndexRows.ReadScanFile(Path, size);
  if (read == kRowsNoMemory) return TDicomUnwrapper::UnwrapNoMemory;
  if (read != kRowsOk) return TDicomUnwrapper::UnwrapNotReadable;
  // The scan reads into the scratch image of the form's store.
  const int unwrapped = UnwrapStoreFile(
      Store, 0, 0,
      TDicomUnwrapper::ForContentKey({RenderLib.Entries.P_GetDOString, RenderLib.Entries.P_FreeOffisDataset}));
  if (unwrapped != TDicomUnwrapper::UnwrapDone) {
    FIndexRows.ReleaseScanFile();
    return unwrapped;
  }
  FIndexRows.AddScannedFile(Path);
  return TDicomUnwrapper::UnwrapDone;
}

int TNEWDATAFORM::ReadContentIndex(const std::string& Folder, bool NoReports) {
  const std::string inv = folderFile(Folder, "content.inv");
  if (!inv.empty() && CanOpenFile(inv)) return ReadContentInv(Folder, NoReports);
  const std::string xml = folderFile(Folder, "content.xml");
  if (!xml.empty() && CanOpenFile(xml)) return ReadContentXml(Folder, NoReports);
  return -1;
}

int TNEWDATAFORM::BuildContentXml(const std::string& Folder) {
  // Every file is read again for its entry: on a worker, while the window goes on. A
  // close stops the build, and nothing is written then.
  RunPumped(
      [&](const std::atomic<bool>& Stop) {
        QVContentXML content;
        content.buildIndex(TQVString(Folder), TQVString("*.*"), [&] { return !Stop; });
      },
      PumpScanMessages);
  return 0;
}

bool TNEWDATAFORM::HasContentIndex(const std::string& Folder) {
  const std::string inv = folderFile(Folder, "content.inv");
  const std::string xml = folderFile(Folder, "content.xml");
  return (!inv.empty() && CanOpenFile(inv)) || (!xml.empty() && CanOpenFile(xml));
}

int TNEWDATAFORM::ScanContentFolder() {
  // A PATH that arrives meanwhile waits in the queue until this scan is done.
  const bool outer = !FScanning;
  FScanning = true;
  const TValueFor<std::string> scanLink(FScanLink, FFrontDecidedFor.value_or(FFrontLink));
  // A scan nested in this one decides its own front.
  const TValueFor<std::optional<std::string>> decided(FFrontDecidedFor, std::nullopt);
  int result = -1;
  try {
    result = ScanFolder(StartPath);
  } catch (...) {
    if (outer) FScanning = false;
    Screen->SetCursor(crDefault);
    throw;
  }
  Screen->SetCursor(crDefault);
  if (outer) {
    FScanning = false;
    if (!FPathQueue.empty() && !PathQueueBusy && !AbortFlag) DrainPathQueue();
    ShowHeldMessages();
  }
  return result;
}

int TNEWDATAFORM::ScanNamedFolder(const std::string& Folder) {
  if (!DirectoryExists(Folder)) {
    // The start screen stays on top of every window: it would hide the message.
    if (StartScreen && StartScreen->Visible()) StartScreen->Hide();
    MessageBox(nullptr, "Der Ordner existiert nicht: " + Folder, "xLumo - Err", MB_OK | MB_ICONERROR);
    return -1;
  }
  StartPath = Folder;
  return ScanContentFolder();
}

int TNEWDATAFORM::ScanFolder(const std::string& Folder) {
  if (!DirectoryExists(Folder)) {
    ReadDrive(Folder);
    return CompleteScan();
  }
  // An index that lists no image counts as none: images copied into the folder
  // later are found file by file. So does an index of the viewer's own that no longer
  // fits its files: they are read again for what they hold, and the index is written
  // anew (a gone file keeps its entry and is shown as missing). The viewer's own index
  // never stands for the folder: the files it does not list are read as well, and it is
  // written anew with them (a file that holds no image is recorded as looked at, so that
  // it is read once). An index of an earlier form that fits its files is written anew
  // once with their full stamps.
  std::vector<std::string> unlisted;
  const size_t firstOfFolder = lvTempList.size();
  const bool indexed = ReadFolderIndex(Folder, unlisted);
  if (indexed && unlisted.empty()) {
    if (FIndexRows.WantsStamps() && TakesIndex(Folder)) BuildContentXml(Folder);
    return CompleteScan();
  }
  const size_t firstOfPass = lvTempList.size();
  TFilePass pass;
  if (ReadFolderFiles(Folder, pass, indexed ? &unlisted : nullptr) < 0) return -1;
  const bool gained = !indexed || !unlisted.empty();
  // A pass cut short by the close writes no index: it would list part of the folder
  // for good. Nor does a pass that listed wrapped files from memory: the index would
  // leave them out for good.
  // Nor does a pass that left encrypted files locked: the index would record them as
  // looked at, and hide them at the next start when the password is given then.
  // Nor does a folder with a content.inv, which is read before any content.xml: one cut
  // short is read file by file each time, and stays as it is. A read-only medium takes
  // none: its files are not read again for one.
  const std::string inv = folderFile(Folder, "content.inv");
  bool readAnew = false;
  if (gained && !AbortFlag && !pass.Unwrapped && pass.Locked == 0 && (inv.empty() || !CanOpenFile(inv)) &&
      TakesIndex(Folder)) {
    BuildContentXml(Folder);
    // The folder is read again through the index just written, whose rows are the
    // folder's. A folder that takes no content.xml (a CD, a read-only folder), or
    // whose index lists no image or not every file the pass gave a row, keeps the rows
    // read so far: reading it file by file again would never end.
    TIndexRowTable passRows;
    passRows.swap(lvTempList);
    StartPath = Folder;
    std::vector<std::string> still;
    const bool read = ReadFolderIndex(Folder, still);
    const std::unordered_set<std::string> leftOut(still.begin(), still.end());
    const auto isLeftOut = [&](const TIndexRow& row) { return leftOut.count(row.Column(IndexColumn::FileName)) > 0; };
    readAnew = read && std::none_of(passRows.begin() + static_cast<std::ptrdiff_t>(firstOfPass), passRows.end(),
                                    isLeftOut);
    if (!readAnew) passRows.swap(lvTempList);
  }
  // Where the rows of the pass stay, no index files the folder's reports: they are filed
  // in memory by the same rule, among the folder's images.
  if (!readAnew && !AbortFlag) FIndexRows.AddReportFiles(pass.Reports, firstOfFolder);
  const int result = CompleteScan();
  if (!AbortFlag) ReportUnreadFiles(Folder, pass.Unread + pass.Locked);
  return pass.Locked > 0 ? -1 : result;
}

void TNEWDATAFORM::FileHoldsOther(const std::string& Path) {
  if (std::find(FOtherFiles.begin(), FOtherFiles.end(), Path) == FOtherFiles.end()) FOtherFiles.push_back(Path);
  // Listed after the load that found it, never in the middle of a scan or a series' opening.
  if (!FOtherFilesTimer) {
    FOtherFilesTimer = new TTimer(this);
    FOtherFilesTimer->SetInterval(100);
    FOtherFilesTimer->OnTimer = [this](TObject*) {
      if (FScanning || SeriesBusy) return;
      FOtherFilesTimer->SetEnabled(false);
      ListOtherFiles();
    };
  }
  FOtherFilesTimer->SetEnabled(true);
}

void TNEWDATAFORM::ListOtherFiles() {
  if (FScanning || FOtherFiles.empty() || AbortFlag) return;
  std::vector<std::string> paths;
  paths.swap(FOtherFiles);
  FScanning = true;
  try {
    // Each file as the file scan reads it; its row takes the place of the row that named
    // another patient or image at the path, which stays listed as missing (its own file
    // may come back with its medium).
    for (const std::string& path : paths) {
      if (AbortFlag) break;
      uint64_t size = 0;
      AddFileToList(path, size);
      Application->ProcessMessages();
    }
    // The front stays the user's: the files are listed, and open nothing by themselves.
    const TFlagFor scanFront(FScanTakesFront, false);
    CompleteScan();
  } catch (...) {
  }
  FScanning = false;
  Screen->SetCursor(crDefault);
  if (!FPathQueue.empty() && !PathQueueBusy && !AbortFlag) DrainPathQueue();
  ShowHeldMessages();
}

void TNEWDATAFORM::ReportUnreadFiles(const std::string& Folder, int Count) {
  if (Count == 0) return;
  // The start screen stays on top of every window: it would hide the message.
  if (StartScreen && StartScreen->Visible()) StartScreen->Hide();
  MessageBox(nullptr,
             LanguageText(266, "Dateien konnten nicht gelesen werden:") + " " + std::to_string(Count) + "\n" + Folder,
             "xLumo - Err", MB_OK | MB_ICONWARNING);
}

bool TNEWDATAFORM::ReadFolderIndex(const std::string& Folder, std::vector<std::string>& Unlisted) {
  Unlisted.clear();
  if (!HasContentIndex(Folder)) return false;
  const size_t before = lvTempList.size();
  const int read = ReadContentIndex(Folder, false);
  // The viewer's own index whose files changed since, or an index cut short: the folder
  // is read file by file, and the index written anew where the folder takes it.
  if (read == kRowsStale || read == kRowsCut) {
    lvTempList.erase(lvTempList.begin() + static_cast<std::ptrdiff_t>(before), lvTempList.end());
    return false;
  }
  if (read == kRowsNoImage) return false;
  Unlisted = FIndexRows.UnlistedFiles();
  return true;
}

int TNEWDATAFORM::ReadFolderFiles(const std::string& Folder, TFilePass& Pass, const std::vector<std::string>* Only) {
  std::vector<std::string> files;
  if (Only) {
    files = *Only;
  } else {
    // The files as the index counts them (never an index or a temporary file of the
    // program), named as the index names them, so that a file of the pass is known there.
    const QVFolderFiles listing(Folder);
    if (!listing.isListed()) {
      MessageBox(nullptr, "Verzeichnis nicht gefunden:  " + Folder, "xLumo - Err", MB_OK | MB_ICONERROR);
      return -1;
    }
    for (const std::string& name : listing.indexFiles()) files.push_back(PathInFolder(Folder, name));
  }
  // A report gets no row here: it is filed after the pass, with the folder's images.
  const auto reports = std::stable_partition(
      files.begin(), files.end(), [](const std::string& path) { return !TIndexRowReader::IsReportFile(path); });
  Pass.Reports.assign(reports, files.end());
  files.erase(reports, files.end());
  // Encrypted files that the content key did not open: the password is asked for once
  // the rest is read, so that files the key opens tell a damaged file from a wrong key,
  // whatever their order.
  std::vector<std::string> locked;
  for (size_t i = 0; i < files.size() && !AbortFlag; ++i) {
    const std::string& path = files[i];
    try {
      // The file is read and parsed once for its row and thumbnail; only a wrapper,
      // known by its SOP class, goes through the unwrapper, which reads it anew. A
      // file whose first bytes are no DICOM data is neither, and read no further.
      uint64_t size = 0;
      const int32_t scanned = FIndexRows.ReadScanFile(path, size);
      const bool read = scanned == kRowsOk;
      const std::string sopClass = read ? FIndexRows.ScanFileValue(DicomTag::SOPClassUID) : std::string();
      if (scanned == kRowsNotDicom) {
        // No row.
      } else if (read && !TDicomUnwrapper::IsWrapperClass(sopClass.c_str())) {
        FIndexRows.AddScannedFile(path);
      } else {
        if (read) FIndexRows.ReleaseScanFile();
        if (!ReadWrappedFile(path, TDicomUnwrapper::NeedsKey(sopClass.c_str()), Pass)) locked.push_back(path);
      }
      Application->ProcessMessages();
    } catch (...) {
    }
  }
  OpenLockedFiles(std::move(locked), Pass);
  return 0;
}

bool TNEWDATAFORM::ReadWrappedFile(const std::string& Path, bool Keyed, TFilePass& Pass) {
  int unwrapped = UnwrapDicomFile(Path);
  // A wrapper that cannot be rewritten (a read-only medium, a file in use) is listed
  // from the file it wraps, unwrapped in memory; nothing is written.
  const bool inMemory =
      unwrapped == TDicomUnwrapper::UnwrapNotWritable || unwrapped == TDicomUnwrapper::UnwrapNotReplaced;
  if (inMemory) unwrapped = AddUnwrappedFile(Path);
  // Only a key that does not fit asks for the password, and only while it has opened no
  // file of the pass: a stream that is damaged whatever the key is unread.
  if (unwrapped == TDicomUnwrapper::UnwrapDecryptFailed && !Pass.KeyOpened) return false;
  if (unwrapped == TDicomUnwrapper::UnwrapDone && Keyed) Pass.KeyOpened = true;
  // A wrapper that failed stays as it is and gives no row.
  bool unread = unwrapped != TDicomUnwrapper::UnwrapDone;
  if (inMemory && !unread) {
    Pass.Unwrapped = true;
  } else if (!inMemory) {
    uint64_t size = 0;
    unread = AddFileToList(Path, size) < 0 || unread;
  }
  if (unread) ++Pass.Unread;
  return true;
}

void TNEWDATAFORM::OpenLockedFiles(std::vector<std::string> Locked, TFilePass& Pass) {
  int tries = 0;
  while (!Locked.empty() && !AbortFlag) {
    // Once the key has opened other files of the pass, a file that it does not open is
    // damaged: tried once more, it counts as unread.
    if (!Pass.KeyOpened) {
      if (tries >= TDicomUnwrapper::PasswordTries) break;
      if (!AskPassword()) tries = TDicomUnwrapper::PasswordTries;
      ++tries;
    }
    std::vector<std::string> still;
    for (const std::string& path : Locked) {
      try {
        if (!ReadWrappedFile(path, true, Pass)) still.push_back(path);
      } catch (...) {
      }
      Application->ProcessMessages();
    }
    Locked.swap(still);
  }
  Pass.Locked = static_cast<int>(Locked.size());
}

bool TNEWDATAFORM::AskPassword() {
  std::unique_ptr<TEncDiag> dialog(new TEncDiag(this));
  CenterOnMonitor(dialog.get(), MonitorList[1].get());
  if (StartScreen && StartScreen->Visible()) StartScreen->Hide();
  dialog->ShowModal();
  return dialog->Tag != TEncDiag::Cancelled;
}

void TNEWDATAFORM::ReadDrive(const std::string& Folder) {
  ContentListBox.Clear();
  const std::string root = DriveRootOf ? DriveRootOf(Folder) : MountPointOf(Folder);
  if (root.empty()) return;
  struct stat rootInfo {};
  if (stat(root.c_str(), &rootInfo) != 0) return;
  const std::string base = root == "/" ? std::string() : root;
  // Other mounts below the root are other drives; this keeps automounts and /proc out.
  std::vector<std::string> folders;
  listFolder(
      root,
      [&](const std::string&, const struct stat& info) {
        return S_ISDIR(info.st_mode) && info.st_dev == rootInfo.st_dev;
      },
      folders);
  for (const std::string& name : folders)
    if (name != "DICOM VIEWER") ContentListBox.Add(base + "/" + name);
  for (int i = 0; i < ContentListBox.Count() && !AbortFlag; ++i) ReadContentIndex(ContentListBox[i], false);
}

int TNEWDATAFORM::CompleteScan() {
  TIndexRowReader::SortRows(lvTempList, PumpScanMessages);
  // Each row's patient item is decided once, before any table or tree takes the row.
  TakeBrowserPatients(lvTempList);
  // The study that a later scan brings to the front, also where its files were listed
  // before, so that a folder handed over again comes forward: a link's download folder
  // its newest study, else that of its last row with an item; any other folder only the
  // one study of its rows, as the first scan (OpenFirstStudy).
  TIndexRow frontRow;
  bool hasFrontRow = false;
  if (!FScanOfDownload && (ScanDone || PortalMode)) {
    if (const TIndexRow* only = OnlyStudyRow(lvTempList)) {
      frontRow = *only;
      hasFrontRow = true;
    }
  }
  for (auto row = lvTempList.rbegin(); FScanOfDownload && row != lvTempList.rend() && !hasFrontRow; ++row)
    if (!TBrowserRow(*row).NoItem()) {
      frontRow = *row;
      hasFrontRow = true;
    }
  // The window answers between the steps over a large table, never while the tables are
  // half done.
  PumpScanMessages();
  // Every image once: a file that the browser has already, by its real path, or a copy
  // of an image that its series lists already (the same UIDs and digest), is not added
  // again; images that only share their UIDs are all added. Digests are read while the
  // window goes on.
  TIndexRowReader::DropListedFiles(lvTempList, lvAllList, PumpScanMessages);
  PumpScanMessages();
  lvAllList.insert(lvAllList.end(), lvTempList.begin(), lvTempList.end());
  TIndexRowReader::SortRows(lvAllList);
  TIndexRowTable rows;
  rows.swap(lvTempList);
  TElTreeItem* newest = nullptr;
  for (const TIndexRow& row : rows) {
    if (AbortFlag) break;
    if (TElTreeItem* item = BuildBrowserTree(nullptr, row)) newest = item;
    Application->ProcessMessages();
  }
  if (!FScanOfDownload) newest = nullptr;
  // Looked up now: the tree may have changed while messages were processed.
  if (!newest && hasFrontRow && !AbortFlag) newest = FindStudyItem(nullptr, TBrowserRow(frontRow));
  lvTempList.clear();
  if (FThumbnails) FThumbnails->DropKeptPictures();
  if (OnScanTreeBuilt) OnScanTreeBuilt();
  waitAnswering(100);
  Screen->SetCursor(crDefault);
  // The close has begun: nothing more opens, and its shut-down runs once the handler
  // below has returned.
  if (AbortFlag) return 0;
  if (ScanDone || PortalMode) {
    // A folder that another link's list brought is listed behind the study in front.
    if (FScanTakesFront && TDownloadSources::SameLink(FScanLink, FFrontLink)) OpenTreeItem(newest);
  } else {
    if (StartScreen && StartScreen->Visible()) StartScreen->Hide();
    OpenFirstStudy();
  }
  ScanDone = true;
  return 0;
}

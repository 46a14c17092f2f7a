// Web-portal mode of the main window: index files, download folders in dirs.txt, their
// pruning and deletion, and a whole portal request against a local server, with DICOM
// files written by DCMTK and read through the real rendering library.
#include "DataformTestSupport.h"

#include "CommandText.h"
#include "CoreTestFiles.h"
#include "DicomFiles.h"
#include "DicomWrapper.h"
#include "ImmutableFile.h"
#include "Folders.h"
#include "FormTables.h"
#include "LocalHttpServer.h"
#include "MediumFiles.h"
#include "MonitorList.h"
#include "NginxServer.h"
#include "QVConfigRepository.h"
#include "QVTempNames.h"
#include "Settings.h"
#include "SingleInstance.h"
#include "TDcmDownLoadThread.h"
#include "TDownloadSources.h"
#include "TDownloadStore.h"
#include "TQVPath.h"
#include "TempFolder.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QMetaObject>
#include <QTimer>

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <thread>
#include <tuple>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Texts = std::vector<std::string>;

// The settings and flags a test changes, restored afterwards.
struct PortalSettings {
  PortalSettings()
      : baseDir(BaseDir), maxDownloads(MaxDownloads), maxListSizeMB(MaxListSizeMB), lowSpeedSeconds(LowSpeedSeconds) {}
  ~PortalSettings() {
    BaseDir = baseDir;
    MaxDownloads = maxDownloads;
    MaxListSizeMB = maxListSizeMB;
    LowSpeedSeconds = lowSpeedSeconds;
    PortalMode = false;
    PresentPortalFolder.clear();
  }
  std::string baseDir;
  int32_t maxDownloads;
  int32_t maxListSizeMB;
  int32_t lowSpeedSeconds;
};

// The files of the program's own lists in a folder.
Texts listFilesIn(const std::string& folder) {
  Texts names;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename().string().rfind("xlumo-list-", 0) == 0) names.push_back(entry.path());
  return names;
}

// Every file and link below a folder with its bytes (a link with its target); the lock
// of a base folder, which stays with the process, is left out.
std::map<std::string, std::string> snapshot(const std::string& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.path().filename() == DownloadBaseLockName) continue;
    if (entry.is_symlink())
      files[entry.path()] = "-> " + fs::read_symlink(entry.path()).string();
    else if (entry.is_regular_file())
      files[entry.path()] = ReadTextFile(entry.path());
  }
  return files;
}

// The main window with its real portal steps; what it scans and opens is recorded.
// A test may act on each command text before it is handled (onCommand) and after each
// folder that arrived has been handled (afterAdd).
class PortalDataform : public TNEWDATAFORM {
public:
  using TNEWDATAFORM::TNEWDATAFORM;
  int ScanContentFolder() override {
    scanned.push_back(StartPath);
    if (beforeScan) beforeScan(StartPath);
    return realScan ? TNEWDATAFORM::ScanContentFolder() : 0;
  }
  void DeleteDownloadedFolder(const std::string& Folder, bool WithIndexRows) override {
    if (onDelete) onDelete(Folder, false);
    TNEWDATAFORM::DeleteDownloadedFolder(Folder, WithIndexRows);
    if (onDelete) onDelete(Folder, true);
  }
  void OpenBrowserItem(TElTreeItem* Item, TForm*) override {
    opened.push_back(ItemKeyText(Item));
    if (onOpen) onOpen(opened.back());
  }
  void UnloadLibraries() override {}
  void WndProc(TMessage& Message) override {
    if (onCommand && Message.Msg == WM_DATAFORM_COMMAND && Message.LParam)
      onCommand(reinterpret_cast<const char*>(Message.LParam) + std::strlen(CommandPrefix));
    TNEWDATAFORM::WndProc(Message);
  }
  void AddDownloadedFolder(const std::string& Folder) override {
    TNEWDATAFORM::AddDownloadedFolder(Folder);
    if (afterAdd) afterAdd(Folder);
  }
  using TNEWDATAFORM::ShutDownPortal;
  Texts scanned, opened;
  bool realScan = false;
  // Runs while an item opens, as its series would load: with the series-busy flag set.
  std::function<void(const std::string&)> onCommand, afterAdd, onOpen, beforeScan;
  // Runs before a download folder is deleted (false) and after (true).
  std::function<void(const std::string&, bool)> onDelete;
};

// ---- which folders may be listed and deleted -------------------------------------------

struct PortalFolderCase {
  const char* name;
  const char* path;  // below the test folder; "/" alone is the root
  bool listed;  // and scanned: the scan would write its index into any other folder
};
void PrintTo(const PortalFolderCase& c, std::ostream* os) { *os << c.name; }

// A base folder with folders of every kind, and one outside it.
class FolderFixture : public testing::Test {
protected:
  void TearDown() override { TDownloadStore::ReleaseAllFolders(); }
  void SetUp() override {
    ResetCore();
    form = std::make_unique<PortalDataform>(nullptr);
    BaseDir = root / "base";
    PortalMode = true;
    MaxDownloads = 0;
    for (const char* folder : {"base/1a", "base/1a/2b", "base/3v", "base/1A", "base/w1", "base/12345678", "other/1a"})
      root.makeFolder(folder);
    root.write("base/1a/IMG1.dcm", "downloaded");
    root.write("base/1a/2b/deeper", "deeper");
    root.write("base/keep.txt", "base file");
    root.write("base/12345678/x", "eight");
    root.write("other/1a/secret", "outside");
    fs::create_directory_symlink(root / "other/1a", root / "base/2c");
  }
  PortalSettings settings;
  TempFolder root;
  std::unique_ptr<PortalDataform> form;
};

class DownloadFolders : public FolderFixture, public testing::WithParamInterface<PortalFolderCase> {
protected:
  std::string pathOf(const PortalFolderCase& c) const { return std::string(c.path) == "/" ? "/" : root / c.path; }
};

TEST_P(DownloadFolders, OnlyFoldersOfTheDownloadThreadAreListedOrDeleted) {
  const PortalFolderCase& c = GetParam();
  const std::string path = pathOf(c);
  const auto before = snapshot(root.path());
  form->AddDownloadedFolder(path);
  EXPECT_EQ(form->WebPortalDirList.Count(), c.listed ? 1 : 0);
  EXPECT_EQ(form->scanned.size(), c.listed ? 1u : 0u);
  EXPECT_EQ(ReadTextFile(root / "base/dirs.txt"), c.listed ? root / "base/1a\r\n" : "");

  // The deletion checks again; at the close (MaxDownloads 0) the listed folders go.
  form->DeleteDownloadedFolder(path, true);
  form->Close();
  auto after = snapshot(root.path());
  if (c.listed) {
    EXPECT_FALSE(fs::exists(root / "base/1a/IMG1.dcm"));
    EXPECT_TRUE(fs::exists(root / "base/1a/2b/deeper"));  // a folder inside keeps it
    after.erase(root / "base/dirs.txt");
    EXPECT_EQ(after.size() + 1, before.size());
  } else {
    after.erase(root / "base/dirs.txt");
    EXPECT_EQ(after, before);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, DownloadFolders,
    testing::Values(PortalFolderCase{"direct_child", "base/1a", true},
                    PortalFolderCase{"trailing_slash", "base/1a/", true},
                    PortalFolderCase{"through_dot_dot", "base/3v/../1a", true},
                    PortalFolderCase{"base_itself", "base", false},
                    PortalFolderCase{"deeper", "base/1a/2b", false},
                    PortalFolderCase{"outside", "other/1a", false},
                    PortalFolderCase{"link_to_a_folder", "base/2c", false},
                    PortalFolderCase{"capital_letters", "base/1A", false},
                    PortalFolderCase{"letter_beyond_v", "base/w1", false},
                    PortalFolderCase{"eight_characters", "base/12345678", false},
                    PortalFolderCase{"dot_dot", "base/..", false},
                    PortalFolderCase{"root", "/", false},
                    PortalFolderCase{"missing", "base/1z", false}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(FolderFixture, RelativeAndRepeatedFoldersAreListedOnce) {
  EXPECT_EQ(TNEWDATAFORM::EligibleDownloadFolder("1a"), "");
  // A base folder of "/" would make /tmp or /bin download folders.
  BaseDir = "/";
  EXPECT_EQ(TNEWDATAFORM::EligibleDownloadFolder("/tmp"), "");
  BaseDir = root / "base";
  form->AddDownloadedFolder(root / "base/1a");
  form->AddDownloadedFolder(root / "base/./1a");
  EXPECT_EQ(form->WebPortalDirList.Count(), 1);
  EXPECT_EQ(ReadTextFile(root / "base/dirs.txt"), root / "base/1a\r\n");
}

struct SwapCase {
  const char* name;
  const char* swapped;  // the part of the folder that becomes a link to the other folder
};
void PrintTo(const SwapCase& c, std::ostream* os) { *os << c.name; }

class FolderSwappedDuringDeletion : public FolderFixture, public testing::WithParamInterface<SwapCase> {};

TEST_P(FolderSwappedDuringDeletion, DeletesNothingElsewhere) {
  root.makeFolder("base/1a/Thumb");
  root.write("base/1a/IMG2.dcm", "second");
  root.write("base/1a/Thumb/IMG1.dcm.bmp", "picture");
  const auto outside = snapshot(root / "other");
  form->AddDownloadedFolder(root / "base/1a");
  ASSERT_EQ(form->WebPortalDirList.Count(), 1);
  // Runs at the first pass of messages, after the first file is gone.
  const std::string swapped = root / GetParam().swapped;
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [&] {
        fs::rename(swapped, swapped + ".moved");
        fs::create_directory_symlink(root / "other/1a", swapped);
      },
      Qt::QueuedConnection);
  form->DeleteDownloadedFolder(root / "base/1a", true);
  EXPECT_EQ(snapshot(root / "other"), outside);
  EXPECT_TRUE(fs::is_symlink(swapped));
}

INSTANTIATE_TEST_SUITE_P(Table, FolderSwappedDuringDeletion,
                         testing::Values(SwapCase{"download_folder", "base/1a"},
                                         SwapCase{"thumbnail_folder", "base/1a/Thumb"}),
                         [](const auto& i) { return std::string(i.param.name); });

// ---- the order of the download folders -------------------------------------------------------

// Fault guarded: with a full profile, links that arrived while the saved folders came
// back at start-up put new folders before old ones in dirs.txt; the pruning then deleted
// new studies and kept old ones.
TEST(FolderOrder, TheNewestFoldersRemainWhateverTheOrderOfArrival) {
  constexpr int kSaved = 3, kNew = 4;
  PortalSettings settings;
  TempFolder root;
  std::mt19937 random(97);
  for (int run = 0; run < 150; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    ResetCore();
    PortalMode = true;
    MaxDownloads = kSaved;
    BaseDir = root / ("b" + std::to_string(run));
    Texts saved, arrived;
    for (int i = 0; i < kSaved; ++i) saved.push_back(BaseDir + "/s" + std::to_string(i));
    for (int i = 0; i < kNew; ++i) arrived.push_back(BaseDir + "/n" + std::to_string(i));
    for (const Texts* folders : {&saved, &arrived})
      for (const std::string& folder : *folders) {
        fs::create_directories(folder);
        WriteTextFile(folder + "/IM00001", "image");
      }
    PortalDataform form(nullptr);
    // At start-up: dirs.txt is read, its folders come back as PATH commands, in order.
    for (const std::string& folder : saved) form.WebPortalLoadList.Add(folder);
    form.ListSavedDownloadFolders();
    // Meanwhile each new list's folder is made (and listed), and its PATH follows later.
    Texts paths = saved;
    paths.insert(paths.end(), arrived.begin(), arrived.end());
    size_t made = 0, opened = 0;
    while (opened < paths.size()) {
      const bool pathDue = opened >= saved.size() && made <= opened - saved.size();
      if (made < arrived.size() && (pathDue || random() % 2 == 0)) {
        form.RecordDownloadFolder(arrived[made++]);
      } else {
        form.AddDownloadedFolder(paths[opened++]);
      }
      // A folder of this run is never deleted while an older one stays.
      for (size_t i = 0; i < arrived.size(); ++i) {
        if (fs::exists(arrived[i])) continue;
        for (const Texts* folders : {&saved, &arrived})
          for (const std::string& older : *folders) {
            if (folders == &arrived && older >= arrived[i]) break;
            EXPECT_FALSE(fs::exists(older)) << arrived[i] << " went before " << older;
          }
      }
    }
    const Texts kept(arrived.end() - kSaved, arrived.end());
    EXPECT_EQ(form.WebPortalDirList.Text(), kept[0] + "\n" + kept[1] + "\n" + kept[2] + "\n");
    EXPECT_EQ(ReadTextFile(BaseDir + "/dirs.txt"), kept[0] + "\r\n" + kept[1] + "\r\n" + kept[2] + "\r\n");
    for (const std::string& folder : saved) EXPECT_FALSE(fs::exists(folder));
    EXPECT_FALSE(fs::exists(arrived[0]));
    for (const std::string& folder : kept) EXPECT_TRUE(fs::exists(folder + "/IM00001"));
    TDownloadStore::ReleaseAllFolders();
    if (HasFailure()) break;
  }
}

// ---- another instance of the same home ----------------------------------------------------

// Another instance with a runtime folder of its own: it lists its download folders in
// dirs.txt and holds them as the program does, through a store of its own (its locks
// are told apart from this instance's).
class OtherInstance {
public:
  explicit OtherInstance(std::string Base) : FBase(std::move(Base)), FStore(std::make_unique<TDownloadStore>(FBase)) {}
  // A folder it downloads into (Live) or shows.
  std::string Download(const std::string& Name, bool Live) {
    const std::string folder = FBase + "/" + Name;
    fs::create_directories(folder);
    EXPECT_EQ(FStore->HoldFolder(folder, Live), TDownloadStore::TLock::Held);
    if (Live) FLive.push_back(folder);
    WriteTextFile(folder + "/IM00001", "image of the other instance");
    EXPECT_TRUE(FStore->ChangeDirs([&](Texts& lines) {
      lines.push_back(folder);
      return true;
    }));
    FHeld.push_back(folder);
    return folder;
  }
  void End() {
    FStore = std::make_unique<TDownloadStore>(FBase);
    FHeld.clear();
    FLive.clear();
  }
  bool IsLive(const std::string& Folder) const { return std::find(FLive.begin(), FLive.end(), Folder) != FLive.end(); }
  Texts Held() const { return FHeld; }

private:
  std::string FBase;
  std::unique_ptr<TDownloadStore> FStore;
  Texts FHeld;
  Texts FLive;
};

// The lines of a text file; none when it is missing.
Texts linesOfFile(const std::string& path) {
  TStringList lines;
  try {
    lines.LoadFromFile(path);
  } catch (...) {
  }
  Texts texts;
  for (int i = 0; i < lines.Count(); ++i) texts.push_back(lines[i]);
  return texts;
}

Texts dirsLines(const std::string& base) { return TDownloadStore(base).DirsLines(); }

// Fault guarded: two instances of one home (two logins, a home on a network share)
// each rewrote dirs.txt from its own list, so a study dropped out of it and stayed on
// disk; with MaxDownloads=1 one instance's prune deleted the folder the other was
// downloading into; a start showed the part of a study that the other had so far.
TEST(TwoInstances, DirsTxtKeepsTheFoldersOfBothAndNoPruneTakesAHeldOne) {
  PortalSettings settings;
  TempFolder root;
  std::mt19937 random(103);
  for (int run = 0; run < 60; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    ResetCore();
    PortalMode = true;
    MaxDownloads = 1;
    BaseDir = root / ("b" + std::to_string(run));
    fs::create_directories(BaseDir);
    PortalDataform form(nullptr);
    OtherInstance other(BaseDir);
    int made = 0;
    for (int step = 0; step < 12; ++step) {
      const std::string name = std::to_string(step) + "a";
      switch (random() % 6) {
        case 0:
        case 1: {
          // This instance: the thread makes and lists the folder, its PATH follows.
          const std::string folder = BaseDir + "/" + name;
          fs::create_directories(folder);
          WriteTextFile(folder + "/IM00001", "image");
          form.RecordDownloadFolder(folder);
          form.AddDownloadedFolder(folder);
          ++made;
          // Beyond the limit only folders that the other instance holds, or this one's newest.
          const Texts listed = dirsLines(BaseDir);
          const Texts held = other.Held();
          for (const std::string& line : listed) {
            if (listed.size() > 1 && line != folder) {
              EXPECT_NE(std::find(held.begin(), held.end(), line), held.end()) << line << " stays beyond the limit";
            }
          }
          break;
        }
        case 2:
        case 3:
          other.Download(name, random() % 2 == 0);
          break;
        case 4: {
          // This instance's start: the folders of dirs.txt come back.
          form.scanned.clear();
          for (const std::string& line : dirsLines(BaseDir)) form.WebPortalLoadList.Add(line);
          form.ListSavedDownloadFolders();
          for (const std::string& line : dirsLines(BaseDir)) form.AddDownloadedFolder(line);
          for (const std::string& folder : form.scanned) EXPECT_FALSE(other.IsLive(folder)) << folder << " shown";
          for (int i = 0; i < form.WebPortalDirList.Count(); ++i)
            EXPECT_FALSE(other.IsLive(form.WebPortalDirList[i])) << form.WebPortalDirList[i] << " listed";
          form.WebPortalLoadList.Clear();
          break;
        }
        default:
          // The other instance ends; its folders stay listed for a later prune.
          other.End();
          break;
      }
      // Nothing the other one holds is deleted, and no folder on disk drops out of dirs.txt.
      const Texts listed = dirsLines(BaseDir);
      for (const std::string& folder : other.Held()) EXPECT_TRUE(fs::exists(folder + "/IM00001")) << folder;
      for (const auto& entry : fs::directory_iterator(BaseDir)) {
        if (entry.is_directory()) {
          EXPECT_NE(std::find(listed.begin(), listed.end(), entry.path().string()), listed.end()) << entry.path();
        }
      }
      for (int i = 0; i < form.WebPortalDirList.Count(); ++i)
        EXPECT_NE(std::find(listed.begin(), listed.end(), form.WebPortalDirList[i]), listed.end());
    }
    TDownloadStore::ReleaseAllFolders();
    if (HasFailure()) break;
  }
}

// ---- index files ----------------------------------------------------------------------------

class IndexFile : public FolderFixture {};

TEST_F(IndexFile, KeepsTheUrlLinesInTheirOrderWithCrLf) {
  root.write("base/list.txt", "http://h/files/a/1.dcm\nftp://h/files/a/2.dcm\r\n\r\nHTTP://H/FILES/A/3.DCM\r\n"
                              "https://h/files/a/4.dcm\n  http://h/5.dcm\nhttp://h/files/a/IMG1.dcm");
  // IMG1.dcm lies in a known folder without a record: that says nothing of its source.
  form->WebPortalDirList.Add(root / "base/3v");
  form->WebPortalDirList.Add(root / "base/1a");
  EXPECT_EQ(form->ReadUrlList(root / "base/list.txt"), 4);
  EXPECT_EQ(ReadTextFile(root / "base/list.txt"), "http://h/files/a/1.dcm\r\nHTTP://H/FILES/A/3.DCM\r\n"
                                                   "https://h/files/a/4.dcm\r\nhttp://h/files/a/IMG1.dcm\r\n");
  EXPECT_EQ(PresentPortalFolder, "");
}

TEST_F(IndexFile, ReportsOnlyLeaveAnEmptyListAndOpenNothing) {
  root.write("base/list.txt", "http://h/a/brief.BDT\r\nhttp://h/a/befund.rtf\r\nno url\r\n");
  form->QueuePortalDownloads("list.txt");
  EXPECT_TRUE(fs::exists(root / "base/list.txt"));
  EXPECT_EQ(ReadTextFile(root / "base/list.txt"), "");
  // No folder holds a listed file: no index is read, nothing opens, nothing is queued.
  EXPECT_TRUE(form->lvTempList.empty());
  EXPECT_TRUE(form->opened.empty());
  EXPECT_EQ(DownloadThread, nullptr);
  // One image among the reports keeps them all.
  root.write("base/list.txt", "http://h/a/brief.bdt\r\nhttp://h/a/IMG9.dcm\r\n");
  EXPECT_EQ(form->ReadUrlList(root / "base/list.txt"), 2);
}

// Fault guarded: a listed file counted as present when a file of its bare name lay in
// any known folder, so a CR link opened the CT of another patient (both had IM00001).
// Now a kept file needs a record that names its URL, and validators the server can
// confirm: without them (a record of an older version) every line is fetched.
TEST_F(IndexFile, AFileWithoutValidatorsOrRecordIsFetchedAgain) {
  TDownloadSources sources;
  sources.Add("https://user:secret@Portal.Example/files/ct/IM00001?s=1", "IM00001");
  root.write("base/3v/IM00001", "ct");
  ASSERT_TRUE(sources.Save(root / "base/3v"));
  EXPECT_EQ(ReadTextFile(root / "base/3v/.xlumo-sources").find("secret"), std::string::npos);
  form->WebPortalDirList.Add(root / "base/3v");
  form->WebPortalDirList.Add(root / "base/1a");
  const std::string list = "https://portal.example/files/ct/IM00001?s=1\r\nhttp://h/files/a/IMG1.dcm\r\n";
  root.write("base/list.txt", list);
  EXPECT_EQ(form->ReadUrlList(root / "base/list.txt"), 2);
  EXPECT_EQ(ReadTextFile(root / "base/list.txt"), list);
  EXPECT_EQ(PresentPortalFolder, "");
  // Nothing was asked of a server.
  EXPECT_EQ(DownloadThread, nullptr);
}

// A record of an older version (a URL key and a name per line) reads as files that
// arrived; a record of this version keeps the state, the missing files and validators.
TEST(DownloadRecord, ReadsOldRecordsAndKeepsStateAndValidators) {
  TempFolder folder;
  folder.write(".xlumo-sources", "http://h/files/a/IMG1\tIMG1\nhttp://h/files/a/IMG2\tIMG2\n");
  TDownloadSources old;
  ASSERT_TRUE(old.Load(folder.path()));
  EXPECT_EQ(old.State(), TDownloadSources::TState::Complete);
  ASSERT_EQ(old.Count(), 2u);
  EXPECT_EQ(old.Missing(), 0u);
  EXPECT_EQ(old.Entries()[1].Name, "IMG2");
  EXPECT_EQ(old.Entries()[1].ETag, "");

  TDownloadSources record;
  EXPECT_EQ(record.Plan("HTTP://H/files/a/IMG1#x", "IMG1"), 0);
  EXPECT_EQ(record.Plan("http://h/files/a/IMG2", "IMG2"), 1);
  EXPECT_EQ(record.Plan("ftp://h/files/a/IMG3", "IMG3"), -1);
  EXPECT_EQ(record.Plan("http://h/files/a/IMG4", "bad\tname"), -1);
  record.SetArrived(0, "W/\"e\"", "Tue, 01 Oct 2024 08:00:00 GMT");
  EXPECT_EQ(record.State(), TDownloadSources::TState::Running);
  ASSERT_TRUE(record.Save(folder.path()));
  EXPECT_EQ(folder.read(".xlumo-sources"), "#state\trunning\nhttp://h/files/a/IMG1\tIMG1\t+\tW/\"e\"\t"
                                           "Tue, 01 Oct 2024 08:00:00 GMT\nhttp://h/files/a/IMG2\tIMG2\t-\t\t\n");
  record.Finish();
  EXPECT_EQ(record.State(), TDownloadSources::TState::Incomplete);
  record.SetArrived(1, "tab\tin it", "");
  record.Finish();
  ASSERT_TRUE(record.Save(folder.path()));
  TDownloadSources again;
  ASSERT_TRUE(again.Load(folder.path()));
  EXPECT_EQ(again.State(), TDownloadSources::TState::Complete);
  ASSERT_EQ(again.Count(), 2u);
  EXPECT_EQ(again.Entries()[0].ETag, "W/\"e\"");
  EXPECT_EQ(again.Entries()[0].LastModified, "Tue, 01 Oct 2024 08:00:00 GMT");
  // A validator that cannot stand on the line is none.
  EXPECT_TRUE(again.Entries()[1].Arrived);
  EXPECT_EQ(again.Entries()[1].ETag, "");
}

std::string urlLines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "http://h/files/a/N" + std::to_string(i) + "\r\n";
  return text;
}

struct RefusedCase {
  const char* name;
  int32_t maxListSizeMB;
  std::string text;
  const char* reason;  // null: the list is taken
};
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RefusedIndexFile : public FolderFixture, public testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedIndexFile, GetsTheListMessageWithItsReason) {
  const RefusedCase& c = GetParam();
  ScriptedMessageBoxes boxes;
  MaxListSizeMB = c.maxListSizeMB;
  root.write("base/list.txt", c.text);
  const int taken = form->ReadUrlList(root / "base/list.txt");
  if (!c.reason) {
    // No known folder holds a listed file: every line is kept.
    EXPECT_EQ(taken, static_cast<int>(std::count(c.text.begin(), c.text.end(), '\n')));
    EXPECT_EQ(ReadTextFile(root / "base/list.txt"), c.text);
    EXPECT_TRUE(boxes.boxes.empty());
    return;
  }
  EXPECT_EQ(taken, 0);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "Could Not Download Webfile: \n\n" + root / "base/list.txt" + "\n\n" + c.reason);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RefusedIndexFile,
    testing::Values(RefusedCase{"at_the_line_limit", 16, urlLines(100000), nullptr},
                    RefusedCase{"a_line_beyond", 16, urlLines(100001), "too many lines: more than 100000"},
                    RefusedCase{"beyond_the_size_limit", 1, urlLines(50000), "too large: more than 1 MB"},
                    RefusedCase{"web_page", 16,
                                "<!DOCTYPE html>\n<html><body>\n<a href=\"http://h/files/a/1.dcm\">Bild</a>\n",
                                "a web page, not a list of files"},
                    // A page whose link stands alone on its line is still no list.
                    RefusedCase{"web_page_after_mark_and_blanks", 16, "\xEF\xBB\xBF \r\n  <html>\nhttp://h/a/1.dcm\n",
                                "a web page, not a list of files"},
                    RefusedCase{"text_without_url", 16, "Ihre Sitzung ist abgelaufen.\r\n", "no line of it is a URL"},
                    RefusedCase{"empty", 16, "", "no line of it is a URL"}),
    [](const auto& i) { return std::string(i.param.name); });

// ---- folders that arrive, with the real scan --------------------------------------------------

// The main window with its real scan over a browser panel and four viewports.
class PortalScan : public testing::Test {
protected:
  void SetUp() override {
    ResetCore();
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    SetExeFolder(XLUMO_BIN_DIR "/");
    QVSingletonHolder<QVConfigRepository>::Instance().registerDirectory(TQVPath(XLUMO_BIN_DIR "/"));
    makeForm();
    BaseDir = home / "cache/portal";
    fs::create_directories(BaseDir);
    PortalMode = true;
    ListLoaded = true;
  }
  void TearDown() override {
    dropForm();
    SetExeFolder("");
  }
  void makeForm() {
    form = std::make_unique<PortalDataform>(nullptr);
    form->realScan = true;
    form->HandleNeeded();
    NEWDATAFORM = form.get();
    ASSERT_TRUE(UseRenderLibrary(*form));
    UseOneMonitor();
    PanelFormTable[0] = &panel;
    for (size_t k = 0; k < 4; ++k) ViewportTable[k] = &viewports[k];
  }
  void dropForm() {
    // Commands still on their way are only freed.
    AbortFlag = true;
    StopDownloadThread();
    Application->ProcessMessages();
    panel.tree->Items()->Clear();
    ViewportTable = {};
    PanelFormTable = {};
    FreeMonitorList();
    NEWDATAFORM = nullptr;
    form->Store.FreeAllSeries();
    form->RenderLib.WireStore(form->Store);
    form.reset();
    TDownloadStore::ReleaseAllFolders();
  }
  // The next start in portal mode, in this process: a new main window takes the folders
  // of dirs.txt (each handed over as the start does), then what the last close kept.
  void nextStart() {
    dropForm();
    // A new process: nothing of this run is known to it.
    TDownloadStore::Of(BaseDir).EndRun();
    AbortFlag = false;
    makeForm();
    const std::string dirs = BaseDir + "/dirs.txt";
    if (fs::exists(dirs)) form->WebPortalLoadList.LoadFromFile(dirs);
    form->ListSavedDownloadFolders();
    ListLoaded = false;
    bool posted = false;
    for (int i = 0; i < form->WebPortalLoadList.Count(); ++i)
      posted = PostDataformCommand(std::string(CommandPrefix) + "PATH:" + form->WebPortalLoadList[i]) || posted;
    ListLoaded = !posted;
    ASSERT_TRUE(PumpUntil([] { return ListLoaded; }, 30000));
    form->RunKeptCommands();
  }
  // Two images of the patient's study, as the download thread leaves them.
  std::string downloadFolder(const std::string& name, const std::string& patient, int study) {
    const std::string folder = BaseDir + "/" + name;
    fs::create_directories(folder);
    for (int i = 1; i <= 2; ++i)
      EXPECT_TRUE(dicomfiles::write(image(patient, study, i), folder + "/IMG" + std::to_string(i) + ".dcm"));
    return folder;
  }
  static dicomfiles::Image image(const std::string& patient, int study, int number, int32_t value = 100) {
    dicomfiles::Image image;
    image.value = value;
    image.patientName = patient;
    image.studyUid = "1.2.826.0.1.3680043.9.7433.8." + std::to_string(study);
    image.seriesUid = image.studyUid + ".1";
    image.sopUid = image.seriesUid + "." + std::to_string(number);
    image.instanceNumber = std::to_string(number);
    return image;
  }
  // The patients of the browser tree, by the family name in their keys.
  Texts patients() const {
    Texts names;
    TElTreeItems* items = panel.tree->Items();
    for (int i = 0; i < items->RootCount(); ++i) {
      const std::string name = SplitBrowserKey(ItemKeyText(items->RootItem(i)))[0];
      names.push_back(name.substr(0, name.find_first_of("^, ")));
    }
    return names;
  }
  // The image counts of the series items, as the browser shows them.
  std::vector<int32_t> seriesCounts() const {
    std::vector<int32_t> counts;
    TElTreeItems* items = panel.tree->Items();
    for (int i = 0; i < items->Count(); ++i)
      if (TNEWDATAFORM::IsSeriesKey(ItemKeyText(items->Item(i))))
        counts.push_back(TNEWDATAFORM::GetKeyImageCount(ItemKeyText(items->Item(i))));
    return counts;
  }
  size_t rowsBelow(const std::string& folder) const {
    size_t n = 0;
    for (const TIndexRow& row : form->lvAllList) n += row.Column(IndexColumn::FileName).rfind(folder + "/", 0) == 0;
    return n;
  }

  CoreReset reset;
  PortalSettings settings;
  TempFolder home;
  std::unique_ptr<PortalDataform> form;
  TestPanel panel;
  TestViewport viewports[4];
  ScriptedMessageBoxes boxes;
};

TEST_F(PortalScan, AtMostMaxDownloadsFoldersAreKeptTheOldestGoesWithItsRowsAndItems) {
  MaxDownloads = 2;
  const std::string first = downloadFolder("1a", "Eins^A", 1);
  const std::string second = downloadFolder("1b", "Zwei^B", 2);
  const std::string third = downloadFolder("1c", "Drei^C", 3);
  form->AddDownloadedFolder(first);
  form->AddDownloadedFolder(second);
  ASSERT_EQ(rowsBelow(first), 2u);
  ASSERT_FALSE(TCaseBlindFolders().Find(first, "thumb", true).empty()) << "the scan wrote no thumbnails";
  EXPECT_EQ(patients(), (Texts{"Eins", "Zwei"}));

  form->AddDownloadedFolder(third);
  EXPECT_EQ(form->WebPortalDirList.Text(), second + "\n" + third + "\n");
  EXPECT_EQ(ReadTextFile(BaseDir + "/dirs.txt"), second + "\r\n" + third + "\r\n");
  EXPECT_FALSE(fs::exists(first));
  EXPECT_EQ(rowsBelow(first), 0u);
  EXPECT_EQ(rowsBelow(third), 2u);
  EXPECT_EQ(patients(), (Texts{"Zwei", "Drei"}));
  EXPECT_EQ(form->scanned, (Texts{first, second, third}));
}

// Fault: a study downloaded twice was shown from its first folder only, and left the
// browser when that folder was pruned, although the second one held every file.
TEST_F(PortalScan, WhenTheFolderOfAStudyIsPrunedItsCopyInAnotherFolderTakesItsPlace) {
  MaxDownloads = 2;
  const std::string first = downloadFolder("1a", "Eins^A", 1);
  const std::string second = BaseDir + "/1b";
  fs::copy(first, second);
  form->AddDownloadedFolder(first);
  form->AddDownloadedFolder(second);
  EXPECT_EQ(rowsBelow(first), 2u);
  EXPECT_EQ(rowsBelow(second), 0u);
  EXPECT_EQ(seriesCounts(), std::vector<int32_t>{2});

  form->AddDownloadedFolder(downloadFolder("1c", "Drei^C", 3));
  ASSERT_FALSE(fs::exists(first));
  EXPECT_EQ(patients(), (Texts{"Eins", "Drei"}));
  EXPECT_EQ(rowsBelow(second), 2u);
  EXPECT_EQ(seriesCounts(), (std::vector<int32_t>{2, 2}));
}

struct KeepCase {
  const char* name;
  bool portalMode;
  int32_t maxDownloads;
};
void PrintTo(const KeepCase& c, std::ostream* os) { *os << c.name; }

class NothingPruned : public PortalScan, public testing::WithParamInterface<KeepCase> {};

TEST_P(NothingPruned, EveryFolderStays) {
  PortalMode = GetParam().portalMode;
  MaxDownloads = GetParam().maxDownloads;
  Texts folders;
  for (int i = 0; i < 3; ++i) {
    folders.push_back(downloadFolder("2" + std::to_string(i), "Patient^" + std::to_string(i), 10 + i));
    form->AddDownloadedFolder(folders.back());
  }
  EXPECT_EQ(form->WebPortalDirList.Count(), 3);
  for (const std::string& folder : folders) EXPECT_EQ(rowsBelow(folder), 2u) << folder;
  EXPECT_EQ(ReadTextFile(BaseDir + "/dirs.txt"), folders[0] + "\r\n" + folders[1] + "\r\n" + folders[2] + "\r\n");
  EXPECT_EQ(patients().size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Table, NothingPruned,
                         testing::Values(KeepCase{"kept_for_the_run", true, 0},
                                         KeepCase{"not_in_portal_mode", false, 2},
                                         // A negative limit deleted the folder that had just arrived.
                                         KeepCase{"negative_limit", true, -1}),
                         [](const auto& i) { return std::string(i.param.name); });

// Fault guarded: after a restart, images that joined a study of a saved folder opened
// nothing (the saved folders are scanned before studies may open, and only a new study
// opened).
TEST_F(PortalScan, ImagesOfAStudyOfASavedFolderOpenThatStudyAfterARestart) {
  const std::string saved = downloadFolder("4a", "Bekannt^B", 40);
  ListLoaded = false;
  ASSERT_TRUE(PostDataformCommand(std::string(CommandPrefix) + "PATH:" + saved));
  ASSERT_TRUE(PumpUntil([] { return ListLoaded; }, 30000));
  EXPECT_TRUE(form->opened.empty());

  const std::string arrived = BaseDir + "/4b";
  fs::create_directories(arrived);
  for (int i = 3; i <= 4; ++i)
    ASSERT_TRUE(dicomfiles::write(image("Bekannt^B", 40, i), arrived + "/IMG" + std::to_string(i) + ".dcm"));
  form->AddDownloadedFolder(arrived);
  EXPECT_EQ(patients(), Texts{"Bekannt"});
  ASSERT_EQ(form->opened.size(), 1u);
  EXPECT_TRUE(TNEWDATAFORM::IsStudyKey(form->opened[0]));
  EXPECT_EQ(SplitBrowserKey(form->opened[0])[0].substr(0, 7), "Bekannt");
}

// A link's own study opens, also where its folder holds another patient's as well (a
// folder handed over then opens none).
TEST_F(PortalScan, ALinksFolderOfTwoPatientsOpensItsNewestStudy) {
  const std::string folder = downloadFolder("4c", "Erst^A", 43);
  ASSERT_TRUE(dicomfiles::write(image("Zweit^B", 44, 1), folder + "/IMG3.dcm"));
  form->AddDownloadedFolder(folder);
  EXPECT_EQ(patients().size(), 2u);
  ASSERT_EQ(form->opened.size(), 1u);
  EXPECT_TRUE(TNEWDATAFORM::IsStudyKey(form->opened[0]));
}

// ---- a portal request over 127.0.0.1 ----------------------------------------------------------

class StudyWhileASeriesLoads : public PortalScan, public testing::WithParamInterface<bool> {};

// Fault guarded: a kept study whose link was clicked while another series loaded never
// came to the front, and no box said why: the opening was dropped while the series-busy
// flag was set. The load gives way, and the study asked for last opens; when its folder
// has gone meanwhile, a box says so.
TEST_P(StudyWhileASeriesLoads, OpensOnceTheLoadGaveWayOrABoxSaysWhy) {
  const bool gone = GetParam();
  const std::string a = downloadFolder("5a", "Erst^A", 50);
  const std::string b = downloadFolder("5b", "Zweit^B", 51);
  const std::string c = downloadFolder("5c", "Dritt^C", 52);
  form->AddDownloadedFolder(b);
  form->AddDownloadedFolder(c);
  ASSERT_EQ(form->opened.size(), 2u);
  form->opened.clear();
  bool gaveWay = false, busy = false;
  form->onOpen = [&](const std::string& key) {
    if (SplitBrowserKey(key)[0].rfind("Erst", 0) != 0) return;
    // A's series loads: the links of B and then C, whose files were kept, come meanwhile.
    busy = SeriesBusy;
    form->OpenPortalStudy(b);
    form->OpenPortalStudy(c);
    if (gone) form->DeleteDownloadedFolder(c, true);
    gaveWay = form->AbortRequested();
  };
  form->AddDownloadedFolder(a);
  ASSERT_TRUE(busy);
  EXPECT_TRUE(gaveWay) << "the load went on";
  ASSERT_TRUE(PumpUntil([&] { return form->opened.size() == 2 || !boxes.boxes.empty(); }, 10000));
  // Nothing else comes after it.
  PumpUntil([] { return false; }, 500);
  EXPECT_EQ(SplitBrowserKey(form->opened.at(0))[0].substr(0, 4), "Erst");
  if (gone) {
    EXPECT_EQ(form->opened.size(), 1u);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text,
              "Die Studie des zuletzt angeklickten Links ist nicht mehr im Browser und wird nicht gezeigt.");
  } else {
    ASSERT_EQ(form->opened.size(), 2u);
    EXPECT_EQ(SplitBrowserKey(form->opened[1])[0].substr(0, 5), "Dritt");
    EXPECT_TRUE(TNEWDATAFORM::IsStudyKey(form->opened[1]));
    EXPECT_TRUE(boxes.boxes.empty());
  }
  EXPECT_TRUE(form->FrontWaiting().empty());
  EXPECT_FALSE(form->AbortRequested());
}

INSTANTIATE_TEST_SUITE_P(Table, StudyWhileASeriesLoads, testing::Bool(),
                         [](const auto& i) { return std::string(i.param ? "its_folder_gone" : "it_opens"); });

class PortalRequest : public PortalScan {
protected:
  void SetUp() override {
    PortalScan::SetUp();
    ASSERT_TRUE(LoadDownloadLibraryOnce());
  }
  void TearDown() override {
    timer.stop();
    PortalScan::TearDown();
  }
  // Runs Step at each pass of the message loop, nested ones included, until it returns
  // true: a timer comes through where posted messages wait for the handler below.
  void Repeat(std::function<bool()> Step) {
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [this, Step] {
      if (Step()) timer.stop();
    });
    timer.start();
  }
  bool Requested(const std::string& Prefix) const { return !requested(Prefix).empty(); }
  bool PostText(const std::string& Target) {
    return PostDataformCommand(std::string(CommandPrefix) + "TEXT:" + server.url(Target));
  }
  // The bytes of a DICOM image, as the portal serves them.
  std::string imageBytes(const std::string& patient, int study, int number, int32_t value = 100) {
    const std::string file = home / "image.dcm";
    EXPECT_TRUE(dicomfiles::write(image(patient, study, number, value), file));
    return ReadTextFile(file);
  }
  // The GET requests whose target begins with the text.
  Texts requested(const std::string& prefix) const {
    Texts targets;
    for (const HttpRequest& r : server.requests())
      if (r.method == "GET" && r.target.rfind(prefix, 0) == 0) targets.push_back(r.target);
    return targets;
  }

  LocalHttpServer server{LocalHttpServer::Mode::Plain, 120000};
  QTimer timer;
};

const char kTuesday[] = "Tue, 01 Oct 2024 08:00:00 GMT";
const char kMonday[] = "Mon, 30 Sep 2024 08:00:00 GMT";

// A folder's record as the download thread writes it, for files served with ETags, or
// ByDate with Last-Modified dates (fetched a day after them).
void writeRecord(const std::string& folder, const std::vector<std::pair<std::string, std::string>>& urlsAndTags,
                 bool ByDate = false) {
  TDownloadSources sources;
  for (const auto& [url, tag] : urlsAndTags)
    sources.SetArrived(sources.Plan(url, TNEWDATAFORM::FileNameOfPath(url)), ByDate ? "" : tag, ByDate ? tag : "",
                       ByDate ? "Thu, 03 Oct 2024 08:00:00 GMT" : "");
  sources.Finish();
  ASSERT_TRUE(sources.Save(folder));
}

TEST_F(PortalRequest, AllFilesConfirmedOpenTheStudyOfTheOldestFolderWithTheTopmostFile) {
  const std::string older = downloadFolder("3a", "Alt^A", 30);
  const std::string newer = downloadFolder("3b", "Neu^B", 31);
  fs::remove(older + "/IMG2.dcm");
  for (int k = 1; k <= 2; ++k) {
    HttpRoute route = HttpRoute::Ok(imageBytes("Neu^B", 31, k));
    route.headers = {{"ETag", "\"" + std::to_string(k) + "\""}};
    server.route("/files/x/IMG" + std::to_string(k) + ".dcm", route);
  }
  const std::string one = server.url("/files/x/IMG1.dcm"), two = server.url("/files/x/IMG2.dcm");
  writeRecord(older, {{one, "\"1\""}, {two, "\"2\""}});
  writeRecord(newer, {{one, "\"1\""}, {two, "\"2\""}});
  form->AddDownloadedFolder(older);
  form->AddDownloadedFolder(newer);
  form->opened.clear();
  WriteTextFile(BaseDir + "/list.txt", one + "\r\n" + two + "\r\n");
  // The rows of a scan that is under way when the index arrives are kept.
  form->lvTempList.emplace_back();
  form->lvTempList.back().Caption = "scan row";
  form->QueuePortalDownloads("list.txt");
  ASSERT_EQ(form->lvTempList.size(), 1u);
  EXPECT_EQ(form->lvTempList[0].Caption, "scan row");
  EXPECT_EQ(PresentPortalFolder, older);
  EXPECT_EQ(ReadTextFile(BaseDir + "/list.txt"), "");
  // The server confirmed both files; nothing was fetched.
  Texts asked;
  for (const HttpRequest& r : server.requests()) asked.push_back(r.method + " " + r.target);
  // Asked at once, in any order.
  std::sort(asked.begin(), asked.end());
  EXPECT_EQ(asked, (Texts{"HEAD /files/x/IMG1.dcm", "HEAD /files/x/IMG2.dcm"}));
  ASSERT_EQ(form->opened.size(), 1u);
  EXPECT_EQ(SplitBrowserKey(form->opened[0])[0].substr(0, 3), "Alt");
  EXPECT_TRUE(TNEWDATAFORM::IsStudyKey(form->opened[0]));
  ASSERT_NE(form->DownloadPanel, nullptr);
}

TEST_F(PortalRequest, TheIndexIsFetchedItsImagesDownloadedListedAndScanned) {
  server.route("/x/files/s/IMG1.dcm", HttpRoute::Ok(imageBytes("Portal^Paula", 40, 1)));
  server.route("/x/files/s/IMG2.dcm", HttpRoute::Ok(imageBytes("Portal^Paula", 40, 2)));
  server.route("/x/files/s/list.txt",
               HttpRoute::Ok(server.url("/x/files/s/IMG1.dcm") + "\n\r\nftp://h/files/s/IMG3.dcm\r\n" +
                             "HTTP" + server.url("/x/files/s/IMG2.dcm").substr(4) + "\r\n"));
  server.route("/x/inc/delList.asp", HttpRoute::Ok("ok"));
  // A base folder that does not exist yet is made private to the user.
  BaseDir = home / "cache/xlumo/portal";
  PostDataformCommand(std::string(CommandPrefix) + "TEXT:" + server.url("/x/files/s/list.txt"));
  ASSERT_TRUE(PumpUntil([&] { return rowsBelow(BaseDir) == 2 && !form->opened.empty(); }, 60000));

  EXPECT_EQ(requested("/x/inc/"), Texts{"/x/inc/delList.asp?textfile=list.txt"});
  ASSERT_EQ(form->WebPortalDirList.Count(), 1);
  const std::string folder = form->WebPortalDirList[0];
  EXPECT_EQ(folder.substr(0, BaseDir.size() + 1), BaseDir + "/");
  EXPECT_TRUE(fs::exists(folder + "/IMG1.dcm") && fs::exists(folder + "/IMG2.dcm"));
  EXPECT_EQ(ReadTextFile(BaseDir + "/dirs.txt"), folder + "\r\n");
  EXPECT_EQ(form->scanned, Texts{folder});
  EXPECT_EQ(patients(), Texts{"Portal"});
  // The list file went to the thread, which consumed it.
  EXPECT_FALSE(fs::exists(BaseDir + "/list.txt"));
  struct stat info {};
  ASSERT_EQ(stat(BaseDir.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(PortalRequest, CancelStopsTheListBeforeItsNextFile) {
  HttpRoute slow = HttpRoute::Ok(imageBytes("Langsam^L", 50, 1));
  slow.delayMs = 700;
  slow.headers = {{"ETag", "\"c1\""}};
  server.route("/files/c/IMG1.dcm", slow);
  HttpRoute second = HttpRoute::Ok(imageBytes("Langsam^L", 50, 2));
  second.headers = {{"ETag", "\"c2\""}};
  server.route("/files/c/IMG2.dcm", second);
  server.route("/files/c/list.txt", HttpRoute::Ok(server.url("/files/c/IMG1.dcm") + "\r\n" +
                                                  server.url("/files/c/IMG2.dcm") + "\r\n"));
  form->StartPortalDownload(server.url("/files/c/list.txt"));
  ASSERT_TRUE(PumpUntil([&] { return !requested("/files/c/IMG1").empty(); }, 30000));
  ASSERT_NE(form->DownloadPanel, nullptr);
  form->DownloadPanel->wColorBtn1->Click();
  ASSERT_TRUE(PumpUntil([&] { return !form->scanned.empty(); }, 30000));
  ASSERT_EQ(form->WebPortalDirList.Count(), 1);
  EXPECT_TRUE(requested("/files/c/IMG2").empty());
  const std::string folder = form->WebPortalDirList[0];
  EXPECT_TRUE(fs::exists(folder + "/IMG1.dcm"));
  EXPECT_FALSE(fs::exists(folder + "/IMG2.dcm"));
  // Fault guarded: a Cancel was recorded as incomplete and resumed at the next start
  // unasked. It is recorded as cancelled, and its box says that a new click fetches it.
  ASSERT_TRUE(PumpUntil([&] { return !boxes.boxes.empty(); }, 30000));
  EXPECT_EQ(boxes.boxes[0].text, TDcmDownLoadThread::MissingImagesText(1, 2, true));
  TDownloadSources sources;
  ASSERT_TRUE(TDownloadStore::LoadRecord(folder, sources));
  EXPECT_EQ(sources.State(), TDownloadSources::TState::Cancelled);
  boxes.boxes.clear();
  nextStart();
  ASSERT_TRUE(PumpUntil([&] { return !form->scanned.empty() && !boxes.boxes.empty(); }, 30000));
  EXPECT_EQ(boxes.boxes[0].text, TDcmDownLoadThread::MissingImagesText(1, 2, true) + "\n\n" + folder);
  EXPECT_TRUE(requested("/files/c/IMG2").empty());
  // The new click fetches what the folder misses, into it.
  server.route("/inc/delList.asp", HttpRoute::Ok("ok"));
  ASSERT_TRUE(PostText("/files/c/list.txt"));
  ASSERT_TRUE(PumpUntil([&] { return rowsBelow(folder) == 2; }, 30000));
  EXPECT_EQ(requested("/files/c/IMG"), (Texts{"/files/c/IMG1.dcm", "/files/c/IMG2.dcm"}));
  EXPECT_EQ(form->WebPortalDirList.Text(), folder + "\n");
  ASSERT_TRUE(TDownloadStore::LoadRecord(folder, sources));
  EXPECT_EQ(sources.State(), TDownloadSources::TState::Complete);
}

// Fault guarded: the index file of a second link of the same file name replaced the
// first one's before the download thread had read it, so the first list was lost.
TEST_F(PortalRequest, LinksWithIndexFilesOfOneNameWhileATransferStallsAllArrive) {
  HttpRoute slow = HttpRoute::Ok(imageBytes("Langsam^L", 60, 1));
  slow.delayMs = 1500;
  server.route("/files/pa/A1.dcm", slow);
  server.route("/files/pb/B1.dcm", HttpRoute::Ok(imageBytes("Bertha^B", 61, 1)));
  server.route("/files/pc/C1.dcm", HttpRoute::Ok(imageBytes("Carla^C", 62, 1)));
  for (const std::string link : {"pa", "pb", "pc"}) {
    const std::string image = link == "pa" ? "A1" : link == "pb" ? "B1" : "C1";
    server.route("/files/" + link + "/list.txt", HttpRoute::Ok(server.url("/files/" + link + "/" + image + ".dcm")));
  }
  server.route("/inc/delList.asp", HttpRoute::Ok("ok"));
  const auto text = [&](const std::string& link) {
    return PostDataformCommand(std::string(CommandPrefix) + "TEXT:" + server.url("/files/" + link + "/list.txt"));
  };
  ASSERT_TRUE(text("pa"));
  ASSERT_TRUE(PumpUntil([&] { return !requested("/files/pa/A1").empty(); }, 30000));
  ASSERT_TRUE(text("pb"));
  ASSERT_TRUE(text("pc"));
  // Each folder is listed when it is made, and scanned when its list is done.
  ASSERT_TRUE(PumpUntil([&] { return form->scanned.size() == 3; }, 30000)) << boxes.boxes.size();
  EXPECT_EQ(requested("/files/pb/"), (Texts{"/files/pb/list.txt", "/files/pb/B1.dcm"}));
  EXPECT_EQ(requested("/files/pc/"), (Texts{"/files/pc/list.txt", "/files/pc/C1.dcm"}));
  EXPECT_TRUE(boxes.boxes.empty());
  Texts names = patients();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (Texts{"Bertha", "Carla", "Langsam"}));
}

// Fault guarded: the list was kept under its own name in BaseDir and deleted after use,
// so a link to notes.txt or Befund.pdf deleted the user's file of that name.
class HostileIndexName : public PortalRequest, public testing::WithParamInterface<const char*> {};

TEST_P(HostileIndexName, LeavesTheFilesOfTheBaseFolderAsTheyWere) {
  const std::string name = GetParam();
  WriteTextFile(BaseDir + "/" + name, "own file\r\n");
  server.route("/files/" + name, HttpRoute::Ok("http://h/files/a/IMG1.dcm\r\n"));
  server.route("/inc/delList.asp", HttpRoute::Ok("answer"));
  // The panel's status while the index file comes (the library's lines follow it).
  std::string status;
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [&] { status = form->DownloadPanel ? form->DownloadPanel->DOWNLOAD_STATUS->Caption() : "no panel"; },
      Qt::QueuedConnection);
  form->StartPortalDownload(server.url("/files/" + name));
  EXPECT_EQ(ReadTextFile(BaseDir + "/" + name), "own file\r\n");
  // The index file is in a list file of the program's own, unless the thread has
  // already taken it (messages are processed while the delList answer comes).
  const Texts lists = listFilesIn(BaseDir);
  ASSERT_LE(lists.size(), 1u);
  if (!lists.empty()) {
    const std::string text = ReadTextFile(lists[0]);
    EXPECT_TRUE(text.empty() || text == "http://h/files/a/IMG1.dcm\r\n") << text;
  }
  EXPECT_EQ(status, "Download: Index Datei...");
  // The list is read and goes to the thread; its file fails, and so nothing is left of it.
  ASSERT_TRUE(PumpUntil([&] { return !boxes.boxes.empty() && listFilesIn(BaseDir).empty(); }, 30000));
  EXPECT_EQ(form->WebPortalDirList.Count(), 0);
  EXPECT_EQ(ReadTextFile(BaseDir + "/" + name), "own file\r\n");
}

INSTANTIATE_TEST_SUITE_P(Table, HostileIndexName,
                         testing::Values("notes.txt", "Befund.pdf", "qorboinstall.txt", "001.tmp"),
                         [](const auto& i) {
                           std::string name = i.param;
                           for (char& c : name)
                             if (c == '.') c = '_';
                           return name;
                         });

// Fault guarded: after a CT of files IM00000 to IM00004, a CR link whose only file is
// IM00001 downloaded nothing and opened the CT again.
TEST_F(PortalRequest, ACrAfterACtOfTheSameFileNamesIsDownloadedAndOpened) {
  for (int i = 0; i < 5; ++i)
    server.route("/files/ct/IM0000" + std::to_string(i), HttpRoute::Ok(imageBytes("Tomo^T", 70, i + 1)));
  std::string ctList;
  for (int i = 0; i < 5; ++i) ctList += server.url("/files/ct/IM0000" + std::to_string(i)) + "\r\n";
  server.route("/files/ct/list.txt", HttpRoute::Ok(ctList));
  server.route("/files/cr/IM00001", HttpRoute::Ok(imageBytes("Roentgen^R", 71, 1)));
  server.route("/files/cr/list.txt", HttpRoute::Ok(server.url("/files/cr/IM00001") + "\r\n"));
  server.route("/inc/delList.asp", HttpRoute::Ok("ok"));

  PostDataformCommand(std::string(CommandPrefix) + "TEXT:" + server.url("/files/ct/list.txt"));
  ASSERT_TRUE(PumpUntil([&] { return rowsBelow(BaseDir) == 5 && !form->opened.empty(); }, 60000));
  form->opened.clear();
  PostDataformCommand(std::string(CommandPrefix) + "TEXT:" + server.url("/files/cr/list.txt"));
  ASSERT_TRUE(PumpUntil([&] { return rowsBelow(BaseDir) == 6 && !form->opened.empty(); }, 60000));
  EXPECT_EQ(requested("/files/cr/"), (Texts{"/files/cr/list.txt", "/files/cr/IM00001"}));
  ASSERT_EQ(form->WebPortalDirList.Count(), 2);
  EXPECT_TRUE(fs::exists(form->WebPortalDirList[1] + "/IM00001"));
  ASSERT_EQ(form->opened.size(), 1u);
  EXPECT_EQ(SplitBrowserKey(form->opened[0])[0].substr(0, 8), "Roentgen");
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(PortalRequest, AListOfAMillionLinesIsRefusedWithTheListMessage) {
  std::string text;
  text.reserve(47u << 20);
  for (int i = 0; i < 1000000; ++i) text += "https://portal.example/files/big/IM" + std::to_string(1000000 + i) + "\r\n";
  server.route("/files/big/list.txt", HttpRoute::Ok(text));
  form->StartPortalDownload(server.url("/files/big/list.txt"));
  ASSERT_TRUE(PumpUntil([&] { return !boxes.boxes.empty(); }, 30000));
  EXPECT_EQ(boxes.boxes[0].text, "Could Not Download Webfile: \n\n" + server.url("/files/big/list.txt") +
                                     "\n\ntoo large: more than 16 MB (127.0.0.1)");
  EXPECT_TRUE(listFilesIn(BaseDir).empty());
  EXPECT_EQ(form->WebPortalDirList.Count(), 0);
}

// Fault guarded: the folder of a list cut off by the close never reached dirs.txt, so
// it was never pruned.
TEST_F(PortalRequest, AFolderIsListedInDirsTxtAsSoonAsItIsMade) {
  HttpRoute slow = HttpRoute::Ok(imageBytes("Langsam^L", 80, 1));
  slow.delayMs = 1500;
  server.route("/files/d/IMG1.dcm", slow);
  server.route("/files/d/list.txt", HttpRoute::Ok(server.url("/files/d/IMG1.dcm") + "\r\n"));
  form->StartPortalDownload(server.url("/files/d/list.txt"));
  ASSERT_TRUE(PumpUntil([&] { return !requested("/files/d/IMG1").empty(); }, 30000));
  ASSERT_EQ(form->WebPortalDirList.Count(), 1);
  const std::string folder = form->WebPortalDirList[0];
  EXPECT_EQ(ReadTextFile(BaseDir + "/dirs.txt"), folder + "\r\n");
  EXPECT_TRUE(form->scanned.empty());
  // When the list is done, the folder is scanned and stays listed once.
  ASSERT_TRUE(PumpUntil([&] { return !form->scanned.empty(); }, 30000));
  EXPECT_EQ(form->scanned, Texts{folder});
  EXPECT_EQ(ReadTextFile(BaseDir + "/dirs.txt"), folder + "\r\n");
}

struct RepeatCase {
  const char* name;
  const char* when;  // the first link's request that the repeat comes after; "scanned": its study has opened
};
void PrintTo(const RepeatCase& c, std::ostream* os) { *os << c.name; }

class RepeatedLink : public PortalRequest, public testing::WithParamInterface<RepeatCase> {};

// Fault guarded: the same link twice within 150 ms downloaded its study twice, into two
// folders, and its series showed 4 images instead of 2.
TEST_P(RepeatedLink, FetchesTheStudyOnceAndShowsItsTrueCount) {
  const RepeatCase& c = GetParam();
  HttpRoute index = HttpRoute::Ok(server.url("/files/r/IMG1.dcm") + "\r\n" + server.url("/files/r/IMG2.dcm") + "\r\n");
  index.delayMs = 300;
  server.route("/files/r/list.txt", index);
  HttpRoute slow = HttpRoute::Ok(imageBytes("Einmal^E", 110, 1));
  slow.delayMs = 500;
  slow.headers = {{"ETag", "\"e1\""}};
  server.route("/files/r/IMG1.dcm", slow);
  HttpRoute second = HttpRoute::Ok(imageBytes("Einmal^E", 110, 2));
  second.headers = {{"ETag", "\"e2\""}};
  server.route("/files/r/IMG2.dcm", second);
  // A later link of another study, after the first one's folder has opened: a second
  // download of the first would be pending until the end.
  server.route("/files/z/IMG1.dcm", HttpRoute::Ok(imageBytes("Zuletzt^Z", 111, 1)));
  server.route("/files/z/list.txt", HttpRoute::Ok(server.url("/files/z/IMG1.dcm") + "\r\n"));
  server.route("/inc/delList.asp", HttpRoute::Ok("ok"));
  const std::string link = server.url("/files/r/list.txt"), later = server.url("/files/z/list.txt");
  const auto pending = [&](const std::string& Url) { return DownloadThread && DownloadThread->IsLinkPending(Url); };
  const std::string when = c.when;
  ASSERT_TRUE(PostText("/files/r/list.txt"));
  if (when.empty()) {
    ASSERT_TRUE(PostText("/files/r/list.txt"));
  }
  // The study of the link comes forward when it arrives, and again for a late repeat.
  const auto opensOfTheLink = [&] {
    return std::count_if(form->opened.begin(), form->opened.end(), [](const std::string& key) {
      return SplitBrowserKey(key)[0].substr(0, 7) == "Einmal^";
    });
  };
  const long opens = when == "scanned" ? 2 : 1;
  bool repeated = when.empty();
  Repeat([&] {
    if (!repeated) {
      const bool due = when == "scanned" ? !form->opened.empty() && !pending(link) : Requested(when);
      if (due) repeated = PostText("/files/r/list.txt");
      return false;
    }
    // The later link is clicked once the study is in front: clicked during its scan, it
    // would hold the front, and the scan's end would open nothing.
    return opensOfTheLink() >= opens && PostText("/files/z/list.txt");
  });
  ASSERT_TRUE(PumpUntil([&] { return patients().size() == 2 && !pending(link) && !pending(later); }, 60000))
      << boxes.boxes.size();
  EXPECT_EQ(requested("/files/r/IMG"), (Texts{"/files/r/IMG1.dcm", "/files/r/IMG2.dcm"}));
  // Only a repeat after its folder opened reads the index again, to find its files there.
  EXPECT_EQ(requested("/files/r/list").size(), when == "scanned" ? 2u : 1u);
  EXPECT_EQ(form->scanned.size(), 2u);
  ASSERT_EQ(form->WebPortalDirList.Count(), 2);
  size_t rows = 0;
  for (int i = 0; i < 2; ++i) rows = std::max(rows, rowsBelow(form->WebPortalDirList[i]));
  EXPECT_EQ(rows, 2u);
  std::vector<int32_t> counts = seriesCounts();
  std::sort(counts.begin(), counts.end());
  EXPECT_EQ(counts, (std::vector<int32_t>{1, 2}));
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_EQ(opensOfTheLink(), opens);
}

INSTANTIATE_TEST_SUITE_P(Table, RepeatedLink,
                         testing::Values(RepeatCase{"both_at_once", ""},
                                         RepeatCase{"while_its_index_comes", "/files/r/list.txt"},
                                         RepeatCase{"while_its_list_is_fetched", "/files/r/IMG1.dcm"},
                                         RepeatCase{"after_its_folder_opened", "scanned"}),
                         [](const auto& i) { return std::string(i.param.name); });

// Fault guarded: an index file that came one byte every 0.8 s held every later link
// for good; only a close ended it, and the later link was never fetched.
TEST_F(PortalRequest, ATricklingIndexFailsWithinTheLowSpeedLimitAndTheNextLinkIsFetched) {
  LowSpeedSeconds = 2;
  HttpRoute trickle = HttpRoute::Ok(server.url("/files/t/IMG1.dcm") + "\r\n");
  trickle.trickleMs = 800;
  server.route("/files/t/list.txt", trickle);
  server.route("/files/n/IMG1.dcm", HttpRoute::Ok(imageBytes("Danach^D", 120, 1)));
  server.route("/files/n/list.txt", HttpRoute::Ok(server.url("/files/n/IMG1.dcm") + "\r\n"));
  server.route("/inc/delList.asp", HttpRoute::Ok("ok"));
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(PostText("/files/t/list.txt"));
  Repeat([&] { return Requested("/files/t/list.txt") && PostText("/files/n/list.txt"); });
  ASSERT_TRUE(PumpUntil([&] { return !form->scanned.empty() && !boxes.boxes.empty(); }, 60000));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2 + 8));
  EXPECT_EQ(boxes.boxes[0].text, "Could Not Download Webfile: \n\n" + server.url("/files/t/list.txt") +
                                     "\n\ntoo slow: less than 1 KiB/s for 2 s (127.0.0.1)");
  EXPECT_EQ(patients(), Texts{"Danach"});
  EXPECT_TRUE(requested("/files/t/IMG").empty());
}

// Fault guarded: a portal whose session had ended answered each file with an error
// page of status 200; the pages were kept and recorded as the images, the gauge showed
// 100 % without a word, and the same link never fetched the images again.
TEST_F(PortalRequest, ErrorPagesCountAsFailedAndTheMendedPortalShowsTheStudy) {
  HttpRoute page = HttpRoute::Ok("<html><body>Sitzung abgelaufen</body></html>");
  page.headers.emplace_back("Content-Type", "text/html; charset=utf-8");
  std::string index;
  for (int i = 1; i <= 3; ++i) {
    const std::string target = "/files/e/IM0000" + std::to_string(i);
    // The last page comes without a type: its bytes tell.
    server.route(target, i < 3 ? page : HttpRoute::Ok("<html>Sitzung abgelaufen</html>"));
    index += server.url(target) + "\r\n";
  }
  server.route("/files/e/list.txt", HttpRoute::Ok(index));
  server.route("/inc/delList.asp", HttpRoute::Ok("ok"));
  form->StartPortalDownload(server.url("/files/e/list.txt"));
  ASSERT_TRUE(PumpUntil([&] { return !boxes.boxes.empty(); }, 30000));
  EXPECT_EQ(boxes.boxes[0].text, TDcmDownLoadThread::FailedFilesText(3, 3, server.url("/files/e/IM00001"),
                                                                     "a web page, not a file (127.0.0.1)"));
  // No file arrived: no folder is left, listed or counted.
  EXPECT_EQ(form->WebPortalDirList.Count(), 0);
  for (const auto& entry : fs::directory_iterator(BaseDir)) EXPECT_FALSE(entry.is_directory()) << entry.path();
  EXPECT_TRUE(patients().empty());

  for (int i = 1; i <= 3; ++i)
    server.route("/files/e/IM0000" + std::to_string(i), HttpRoute::Ok(imageBytes("Wieder^W", 90, i)));
  boxes.boxes.clear();
  form->StartPortalDownload(server.url("/files/e/list.txt"));
  ASSERT_TRUE(PumpUntil([&] { return rowsBelow(BaseDir) == 3 && !form->opened.empty(); }, 60000));
  EXPECT_EQ(patients(), Texts{"Wieder"});
  EXPECT_EQ(form->WebPortalDirList.Count(), 1);
  EXPECT_TRUE(boxes.boxes.empty());
}

// Fault guarded: with MaxDownloads 2, two links whose files all failed (an ended portal
// session) each left an empty folder that counted, and both real studies were pruned.
TEST_F(PortalRequest, LinksWhoseFilesAllFailPruneNoStudy) {
  MaxDownloads = 2;
  for (const std::string study : {"a", "b", "x", "y"}) {
    std::string index;
    for (int i = 1; i <= 2; ++i) {
      const std::string target = "/files/" + study + "/IM0000" + std::to_string(i);
      if (study == "a" || study == "b")
        server.route(target, HttpRoute::Ok(imageBytes(study == "a" ? "Anna^A" : "Berta^B", study == "a" ? 1 : 2, i)));
      index += server.url(target) + "\r\n";
    }
    server.route("/files/" + study + "/list.txt", HttpRoute::Ok(index));
  }
  server.route("/inc/delList.asp", HttpRoute::Ok("ok"));
  for (const std::string study : {"a", "b", "x", "y"}) {
    const size_t before = boxes.boxes.size(), scans = form->scanned.size();
    ASSERT_TRUE(PostText("/files/" + study + "/list.txt"));
    ASSERT_TRUE(PumpUntil([&] { return form->scanned.size() > scans || boxes.boxes.size() > before; }, 60000));
  }
  ASSERT_TRUE(PumpUntil([&] { return !DownloadThread || !DownloadThread->IsLinkPending(server.url("/files/y/list.txt")); }, 30000));
  Texts names = patients();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (Texts{"Anna", "Berta"}));
  ASSERT_EQ(form->WebPortalDirList.Count(), 2);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(rowsBelow(form->WebPortalDirList[i]), 2u);
  EXPECT_EQ(ReadTextFile(BaseDir + "/dirs.txt"), form->WebPortalDirList[0] + "\r\n" + form->WebPortalDirList[1] + "\r\n");
  size_t folders = 0;
  for (const auto& entry : fs::directory_iterator(BaseDir)) folders += entry.is_directory();
  EXPECT_EQ(folders, 2u);
  EXPECT_EQ(boxes.boxes.size(), 2u);
}

struct KeptCase {
  const char* name;
  bool record;       // the folder of Alice's files has a record
  bool sameUrls;     // Bob's link names the URLs Alice's files came from
  bool changed;      // the portal serves other files under them now (another ETag, or an older date)
  bool fetched;      // the files are downloaded
  const char* shown; // the patient whose study opens; "": none is opened anew
  bool byDate = false;  // the files come with a Last-Modified date and no ETag
};
void PrintTo(const KeptCase& c, std::ostream* os) { *os << c.name; }

class KeptFiles : public PortalRequest, public testing::WithParamInterface<KeptCase> {};

// Fault guarded: a folder without a record of IM00001 to IM00005 of Alice served a link
// of Bob's with other URLs but the same file names, and a portal that served Bob under
// the URLs that Alice came from showed Alice without a request.
TEST_P(KeptFiles, ServeALinkOnlyWhenTheServerConfirmsThem) {
  const KeptCase& c = GetParam();
  const std::string alice = BaseDir + "/1a";
  fs::create_directories(alice);
  std::vector<std::pair<std::string, std::string>> sources;
  for (int i = 1; i <= 5; ++i) {
    const std::string name = "IM0000" + std::to_string(i);
    ASSERT_TRUE(dicomfiles::write(image("Alice^A", 1, i), alice + "/" + name));
    sources.emplace_back(server.url("/files/alice/" + name), c.byDate ? kTuesday : "\"alice" + std::to_string(i) + "\"");
  }
  if (c.record) writeRecord(alice, sources, c.byDate);
  form->AddDownloadedFolder(alice);
  ASSERT_EQ(patients(), Texts{"Alice"});
  form->opened.clear();
  std::string index;
  for (int i = 1; i <= 5; ++i) {
    const std::string target = std::string(c.sameUrls ? "/files/alice/" : "/files/bob/") + "IM0000" + std::to_string(i);
    HttpRoute route = HttpRoute::Ok(c.changed || !c.sameUrls ? imageBytes("Bob^B", 2, i) : imageBytes("Alice^A", 1, i));
    route.headers = {{"ETag", "\"" + std::string(c.changed ? "bob" : "alice") + std::to_string(i) + "\""}};
    // An older file under the URL than the one kept: a server answers If-Modified-Since
    // with 304 for it.
    if (c.byDate) route.headers = {{"Last-Modified", c.changed ? kMonday : kTuesday}};
    server.route(target, route);
    index += server.url(target) + "\r\n";
  }
  server.route("/files/link/list.txt", HttpRoute::Ok(index));
  server.route("/inc/delList.asp", HttpRoute::Ok("ok"));
  ASSERT_TRUE(PostText("/files/link/list.txt"));
  const std::string link = server.url("/files/link/list.txt");
  ASSERT_TRUE(PumpUntil([&] {
    return !form->opened.empty() || (form->scanned.size() == 2 && !DownloadThread->IsLinkPending(link));
  }, 60000)) << boxes.boxes.size();
  if (*c.shown) {
    ASSERT_FALSE(form->opened.empty());
    EXPECT_EQ(SplitBrowserKey(form->opened.back())[0].substr(0, 3), c.shown);
  }
  EXPECT_EQ(requested("/files/" + std::string(c.sameUrls ? "alice" : "bob") + "/IM").size(), c.fetched ? 5u : 0u);
  const bool bob = std::string(c.shown) == "Bob";
  Texts names = patients();
  std::sort(names.begin(), names.end());
  // One URL has one file: new content under Alice's URLs replaces her files.
  EXPECT_EQ(names, !bob ? Texts{"Alice"} : c.record && c.sameUrls ? Texts{"Bob"} : (Texts{"Alice", "Bob"}));
  // A kept file is asked by a plain HEAD: a server's 304 to a condition proves nothing.
  for (const HttpRequest& r : server.requests())
    EXPECT_EQ(r.headers.count("if-none-match") + r.headers.count("if-modified-since"), 0u) << r.target;
  EXPECT_TRUE(boxes.boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Table, KeptFiles,
                         testing::Values(KeptCase{"no_record_same_names", false, false, false, true, "Bob"},
                                         KeptCase{"no_record_same_urls", false, true, false, true, ""},
                                         KeptCase{"record_other_urls", true, false, false, true, "Bob"},
                                         KeptCase{"record_same_urls_new_content", true, true, true, true, "Bob"},
                                         KeptCase{"record_same_urls_unchanged", true, true, false, false, "Ali"},
                                         // Fault guarded: a file kept with only its date was confirmed by a 304
                                         // that the server gives any file not newer: Bob's older file at a
                                         // reused URL was never fetched, and Alice stayed on screen.
                                         KeptCase{"by_date_older_file", true, true, true, true, "Bob", true},
                                         KeptCase{"by_date_unchanged", true, true, false, false, "Ali", true}),
                         [](const auto& i) { return std::string(i.param.name); });

struct FrontCase {
  const char* name;
  int unfinished;  // 0: no other saved folder; else the status of the file the other folder misses
};
void PrintTo(const FrontCase& c, std::ostream* os) { *os << c.name; }

class LinkInFront : public PortalRequest, public testing::WithParamInterface<FrontCase> {};

// Fault guarded: at a start from a link whose files were all kept, the link's study did
// not open (the list was read before the saved folders were loaded), and the unfinished
// folder of an earlier link, finished at that start, brought its own study in front.
// The start as the program runs it: the saved folders handed over and awaited, the
// link's index asked for at once.
TEST_P(LinkInFront, AtAStartTheKeptStudyOfTheLinkOpensAndStaysInFront) {
  const FrontCase& c = GetParam();
  const std::string kept = BaseDir + "/1b", other = BaseDir + "/1t";
  fs::create_directories(kept);
  std::vector<std::pair<std::string, std::string>> urls;
  std::string index;
  for (int i = 1; i <= 2; ++i) {
    const std::string name = "IMG" + std::to_string(i) + ".dcm", tag = "\"b" + std::to_string(i) + "\"";
    HttpRoute route = HttpRoute::Ok(imageBytes("Berta^B", 61, i));
    route.headers = {{"ETag", tag}};
    server.route("/files/b/" + name, route);
    WriteTextFile(kept + "/" + name, route.body);
    urls.emplace_back(server.url("/files/b/" + name), tag);
    index += server.url("/files/b/" + name) + "\r\n";
  }
  writeRecord(kept, urls);
  server.route("/files/b/list.txt", HttpRoute::Ok(index));
  server.route("/inc/delList.asp", HttpRoute::Ok("ok"));
  std::string dirs = kept + "\r\n";
  if (c.unfinished) {
    // Toni's list: two images arrived, the third did not.
    fs::create_directories(other);
    TDownloadSources sources;
    for (int i = 1; i <= 3; ++i) {
      const std::string name = "IMG" + std::to_string(i) + ".dcm";
      HttpRoute route = HttpRoute::Ok(imageBytes("Toni^T", 62, i));
      if (i == 3 && c.unfinished != 200) route = HttpRoute::Status(c.unfinished);
      server.route("/files/t/" + name, route);
      const int entry = sources.Plan(server.url("/files/t/" + name), name);
      if (i == 3) continue;
      WriteTextFile(other + "/" + name, route.body);
      sources.SetArrived(entry, "", "");
    }
    ASSERT_TRUE(sources.Save(other));
    dirs += other + "\r\n";
  }
  WriteTextFile(BaseDir + "/dirs.txt", dirs);
  form->WebPortalLoadList.LoadFromFile(BaseDir + "/dirs.txt");
  form->ListSavedDownloadFolders();
  ListLoaded = false;
  for (int i = 0; i < form->WebPortalLoadList.Count(); ++i) form->ExpectSavedFolder(form->WebPortalLoadList[i]);
  // The index arrives before the saved folders are opened (a fast portal): their PATH
  // commands are handled after its WEBF.
  bool posted = false;
  form->onCommand = [&](const std::string& Command) {
    if (posted || Command.rfind("WEBF:", 0) != 0) return;
    posted = true;
    for (int i = 0; i < form->WebPortalLoadList.Count(); ++i)
      EXPECT_TRUE(PostDataformCommand(std::string(CommandPrefix) + "PATH:" + form->WebPortalLoadList[i]));
  };
  const std::string link = server.url("/files/b/list.txt");
  form->QueuePortalLink(link);
  const auto counted = [&](const std::string& folder) { return std::count(form->scanned.begin(), form->scanned.end(), folder); };
  ASSERT_TRUE(PumpUntil([&] {
    return ListLoaded && !form->opened.empty() && !DownloadThread->IsLinkPending(link) &&
           (!c.unfinished || (counted(other) == 1 && (c.unfinished == 200 || !boxes.boxes.empty())));
  }, 60000)) << form->opened.size() << " opened";
  // What the finished folder brought is listed behind the link's study.
  for (const std::string& key : form->opened) EXPECT_EQ(SplitBrowserKey(key)[0].substr(0, 5), "Berta");
  EXPECT_TRUE(TNEWDATAFORM::IsStudyKey(form->opened.back()));
  Texts names = patients();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, c.unfinished ? (Texts{"Berta", "Toni"}) : Texts{"Berta"});
  // Nothing of Berta's was fetched again.
  EXPECT_TRUE(requested("/files/b/IMG").empty());
}

INSTANTIATE_TEST_SUITE_P(Table, LinkInFront,
                         testing::Values(FrontCase{"kept_alone", 0}, FrontCase{"beside_a_folder_still_missing_a_file", 404},
                                         FrontCase{"beside_a_folder_made_whole", 200}),
                         [](const auto& i) { return std::string(i.param.name); });

class UnfinishedAtStart : public PortalRequest, public testing::WithParamInterface<int> {};

// Fault guarded: after a kill, a window manager's close or a full drive in the middle of
// a download, the next start showed 10 of 20 images as the whole study.
TEST_P(UnfinishedAtStart, IsFinishedBeforeItIsListedOrSaysHowManyImagesAreMissing) {
  const int failing = GetParam();
  const std::string folder = BaseDir + "/1f";
  fs::create_directories(folder);
  TDownloadSources sources;
  for (int i = 1; i <= 20; ++i) {
    const std::string name = "IM" + std::to_string(100 + i);
    const std::string target = "/files/f/" + name;
    const int entry = sources.Plan(server.url(target), name);
    if (i <= 10) {
      ASSERT_TRUE(dicomfiles::write(image("Halb^H", 5, i), folder + "/" + name));
      sources.SetArrived(entry, "", "");
    } else if (i > 20 - failing) {
      server.route(target, HttpRoute::Status(404));
    } else {
      server.route(target, HttpRoute::Ok(imageBytes("Halb^H", 5, i)));
    }
  }
  ASSERT_TRUE(sources.Save(folder));
  // An earlier start scanned the files so far; that index goes.
  form->BuildContentXml(folder);
  ASSERT_TRUE(fs::exists(folder + "/content.xml"));
  // The start hands the folders of dirs.txt over.
  WriteTextFile(BaseDir + "/dirs.txt", folder + "\r\n");
  form->WebPortalLoadList.LoadFromFile(BaseDir + "/dirs.txt");
  form->ListSavedDownloadFolders();
  ListLoaded = false;
  ASSERT_TRUE(PostDataformCommand(std::string(CommandPrefix) + "PATH:" + folder));
  ASSERT_TRUE(PumpUntil([&] { return !form->scanned.empty() && (failing == 0 || !boxes.boxes.empty()); }, 60000));
  EXPECT_EQ(form->scanned, Texts{folder});
  Texts expected;
  for (int i = 11; i <= 20; ++i) expected.push_back("/files/f/IM" + std::to_string(100 + i));
  EXPECT_EQ(requested("/files/f/"), expected);
  EXPECT_EQ(rowsBelow(folder), static_cast<size_t>(20 - failing));
  EXPECT_EQ(seriesCounts(), std::vector<int32_t>{20 - failing});
  ASSERT_TRUE(sources.Load(folder));
  EXPECT_EQ(sources.State(),
            failing ? TDownloadSources::TState::Incomplete : TDownloadSources::TState::Complete);
  if (failing == 0) {
    EXPECT_TRUE(boxes.boxes.empty());
  } else {
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Die Studie wurde nicht vollständig heruntergeladen: " + std::to_string(failing) +
                                       " von 20 Bildern " + (failing == 1 ? "fehlt." : "fehlen.") + "\n\n" + folder);
  }
  EXPECT_EQ(form->WebPortalDirList.Text(), folder + "\n");
}

INSTANTIATE_TEST_SUITE_P(Table, UnfinishedAtStart, testing::Values(0, 1, 3));

// An unfinished folder of four images of which two arrived, in dirs.txt; the portal
// serves all four under /files/h/, with ETags.
std::string halfFolder(const std::string& base, LocalHttpServer& server, const std::function<std::string(int)>& bytes) {
  const std::string folder = base + "/1h";
  fs::create_directories(folder);
  TDownloadSources sources;
  for (int i = 1; i <= 4; ++i) {
    const std::string name = "IM" + std::to_string(200 + i);
    const std::string tag = "\"h" + std::to_string(i) + "\"";
    HttpRoute route = HttpRoute::Ok(bytes(i));
    route.headers = {{"ETag", tag}};
    server.route("/files/h/" + name, route);
    const int entry = sources.Plan(server.url("/files/h/" + name), name);
    if (i > 2) continue;
    WriteTextFile(folder + "/" + name, route.body);
    sources.SetArrived(entry, tag, "");
  }
  EXPECT_TRUE(sources.Save(folder));
  WriteTextFile(base + "/dirs.txt", folder + "\r\n");
  return folder;
}

struct HeldUnfinishedCase {
  const char* name;
  int lock;  // how another instance holds the folder
};
void PrintTo(const HeldUnfinishedCase& c, std::ostream* os) { *os << c.name; }

class HeldUnfinishedFolder : public PortalRequest, public testing::WithParamInterface<HeldUnfinishedCase> {};

// Fault guarded: two instances at the start both finished the same unfinished folder,
// or one wrote into a folder the other was showing or downloading into. Only an
// instance that holds the folder alone finishes it: one that another instance shows is
// shown with what it misses, one that another downloads into is not shown at all, and
// neither is asked of the portal.
TEST_P(HeldUnfinishedFolder, IsNotFinishedByASecondInstance) {
  const HeldUnfinishedCase& c = GetParam();
  const std::string folder = halfFolder(BaseDir, server, [&](int i) { return imageBytes("Halb^H", 6, i); });
  TDownloadStore other(BaseDir);
  ASSERT_EQ(other.HoldFolder(folder, c.lock == LOCK_EX), TDownloadStore::TLock::Held);
  form->WebPortalLoadList.LoadFromFile(BaseDir + "/dirs.txt");
  form->ListSavedDownloadFolders();
  ListLoaded = false;
  ASSERT_TRUE(PostDataformCommand(std::string(CommandPrefix) + "PATH:" + folder));
  ASSERT_TRUE(PumpUntil([] { return ListLoaded; }, 30000));
  if (c.lock == LOCK_SH) {
    ASSERT_TRUE(PumpUntil([&] { return !boxes.boxes.empty(); }, 30000));
    EXPECT_EQ(form->scanned, Texts{folder});
    EXPECT_EQ(boxes.boxes[0].text,
              "Die Studie wurde nicht vollständig heruntergeladen: 2 von 4 Bildern fehlen.\n\n" + folder);
  } else {
    EXPECT_EQ(form->scanned, Texts{});
  }
  EXPECT_EQ(requested("/files/h/"), Texts{});
  EXPECT_EQ(form->DownloadPanel, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Table, HeldUnfinishedFolder,
                         testing::Values(HeldUnfinishedCase{"another_shows_it", LOCK_SH},
                                         HeldUnfinishedCase{"another_downloads_into_it", LOCK_EX}),
                         [](const auto& i) { return std::string(i.param.name); });

// Fault guarded: another viewer's prune (MaxDownloads=1, in a process of its own)
// deleted the unfinished folder this viewer was finishing. It skips the folder, which is
// then finished and shown whole.
TEST_F(PortalRequest, AnotherViewersPruneLeavesAFolderBeingFinished) {
  const std::string folder = halfFolder(BaseDir, server, [&](int i) { return imageBytes("Halb^H", 8, i); });
  HttpRoute held = HttpRoute::Ok(imageBytes("Halb^H", 8, 3));
  held.headers = {{"ETag", "\"h3\""}};
  held.gate = "pruned";
  server.route("/files/h/IM203", held);
  form->WebPortalLoadList.LoadFromFile(BaseDir + "/dirs.txt");
  form->ListSavedDownloadFolders();
  ListLoaded = false;
  ASSERT_TRUE(PostDataformCommand(std::string(CommandPrefix) + "PATH:" + folder));
  ASSERT_TRUE(PumpUntil([&] { return Requested("/files/h/IM203"); }, 30000));

  const std::string other = BaseDir + "/2n";
  fs::create_directories(other);
  WriteTextFile(other + "/IM00001", imageBytes("Anders^A", 9, 1));
  std::vector<std::string> args = {XLUMO_BUILD_DIR "/tests/download_list_helper", "prune", BaseDir, other};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
  int status = -1;
  ASSERT_TRUE(PumpUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 60000));
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(fs::exists(folder + "/IM201"));
  EXPECT_EQ(linesOfFile(BaseDir + "/dirs.txt"), (Texts{folder, other}));

  server.openGate("pruned");
  ASSERT_TRUE(PumpUntil([&] { return !form->scanned.empty() && !form->DownloadPanel; }, 60000));
  EXPECT_EQ(form->scanned, Texts{folder});
  EXPECT_EQ(rowsBelow(folder), 4u);
  EXPECT_TRUE(boxes.boxes.empty());
}

// Fault guarded: a link given while the folder of its earlier list was being finished
// fetched the missing images a second time into a new folder; a link that needed no
// list left the download panel open. The images come once, into the folder being
// finished, which then shows the whole study, and the panel goes.
TEST_F(PortalRequest, ALinkWhoseFolderIsBeingFinishedFetchesNothingTwice) {
  const std::string folder = halfFolder(BaseDir, server, [&](int i) { return imageBytes("Halb^H", 7, i); });
  // The first missing image waits until the link has been given.
  HttpRoute held = HttpRoute::Ok(imageBytes("Halb^H", 7, 3));
  held.headers = {{"ETag", "\"h3\""}};
  held.gate = "read";
  server.route("/files/h/IM203", held);
  std::string index;
  for (int i = 1; i <= 4; ++i) index += server.url("/files/h/IM" + std::to_string(200 + i)) + "\r\n";
  server.route("/files/h/list.txt", HttpRoute::Ok(index));
  form->WebPortalLoadList.LoadFromFile(BaseDir + "/dirs.txt");
  form->ListSavedDownloadFolders();
  ListLoaded = false;
  ASSERT_TRUE(PostDataformCommand(std::string(CommandPrefix) + "PATH:" + folder));
  ASSERT_TRUE(PumpUntil([&] { return Requested("/files/h/IM203"); }, 30000));
  // The link's index waits for the portal behind that image.
  Repeat([&] {
    if (!DownloadThread || !DownloadThread->InSynchronousDownload()) return false;
    server.openGate("read");
    return true;
  });
  ASSERT_TRUE(PostText("/files/h/list.txt"));
  ASSERT_TRUE(PumpUntil([&] { return !form->scanned.empty() && !form->DownloadPanel; }, 60000))
      << testing::PrintToString(requested("/")) << testing::PrintToString(form->scanned);
  EXPECT_EQ(form->scanned, Texts{folder});
  // The arrived images are only confirmed; the missing ones come once (the last one
  // before or after the index).
  Texts fetched;
  for (const HttpRequest& r : server.requests())
    if (r.method == "GET" && r.target.rfind("/files/", 0) == 0) fetched.push_back(r.target);
  std::sort(fetched.begin(), fetched.end());
  EXPECT_EQ(fetched, (Texts{"/files/h/IM203", "/files/h/IM204", "/files/h/list.txt"}));
  EXPECT_EQ(rowsBelow(folder), 4u);
  EXPECT_EQ(form->WebPortalDirList.Text(), folder + "\n");
  EXPECT_TRUE(boxes.boxes.empty());
}

// ---- one URL, one file ------------------------------------------------------------------

// Fault guarded: a file changed on the portal went into a new one-file folder beside its
// stale copy, the browser showed 6 images of a series of 5, every later click fetched it
// again into yet another folder, and these folders counted toward MaxDownloads until a
// click pruned an unrelated study; a re-click of an incomplete study made a second
// folder too. Now the changed file replaces its stale copy in its folder, a missing one
// goes into the folder of its list, and no click makes a folder or prunes a study.
TEST_F(PortalRequest, AChangedFileReplacesItsStaleCopyAndNoClickMakesAFolderOrPrunesAStudy) {
  MaxDownloads = 2;
  const std::string other = downloadFolder("1b", "Anders^A", 60);
  form->AddDownloadedFolder(other);
  const auto route = [&](int i, int32_t value, const std::string& tag) {
    HttpRoute r = HttpRoute::Ok(imageBytes("Serie^S", 61, i, value));
    r.headers = {{"ETag", tag}};
    server.route("/files/s/IM" + std::to_string(i), r);
  };
  std::string index;
  for (int i = 1; i <= 5; ++i) {
    route(i, 100, "\"s" + std::to_string(i) + "\"");
    index += server.url("/files/s/IM" + std::to_string(i)) + "\r\n";
  }
  server.route("/files/s/list.txt", HttpRoute::Ok(index));
  server.route("/inc/delList.asp", HttpRoute::Ok("ok"));
  const std::string link = server.url("/files/s/list.txt");
  // A click: its study opens once its list is done.
  const auto click = [&] {
    const size_t opened = form->opened.size();
    ASSERT_TRUE(PostText("/files/s/list.txt"));
    ASSERT_TRUE(PumpUntil([&] { return form->opened.size() > opened && !DownloadThread->IsLinkPending(link); },
                          30000));
  };
  const auto gets = [&](const std::string& target) {
    size_t n = 0;
    for (const HttpRequest& r : server.requests()) n += r.method == "GET" && r.target == target;
    return n;
  };
  click();
  ASSERT_EQ(form->WebPortalDirList.Count(), 2);
  const std::string folder = form->WebPortalDirList[1];
  const auto counts = [&] {
    std::vector<int32_t> all = seriesCounts();
    std::sort(all.begin(), all.end());
    return all;
  };
  EXPECT_EQ(counts(), (std::vector<int32_t>{2, 5}));

  // The portal's third image changes.
  route(3, 200, "\"s3b\"");
  click();
  EXPECT_EQ(gets("/files/s/IM3"), 2u);
  EXPECT_EQ(form->WebPortalDirList.Text(), other + "\n" + folder + "\n");
  EXPECT_EQ(ReadTextFile(folder + "/IM3"), imageBytes("Serie^S", 61, 3, 200));
  EXPECT_EQ(rowsBelow(folder), 5u);
  EXPECT_EQ(counts(), (std::vector<int32_t>{2, 5}));
  TDownloadSources sources;
  ASSERT_TRUE(TDownloadStore::LoadRecord(folder, sources));
  EXPECT_EQ(sources.Entries()[2].ETag, "\"s3b\"");
  EXPECT_EQ(sources.State(), TDownloadSources::TState::Complete);

  // Clicked again: every file is confirmed, nothing fetched.
  click();
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(gets("/files/s/IM" + std::to_string(i)), i == 3 ? 2u : 1u) << i;

  // A file the folder misses (its record says so) goes into it.
  fs::remove(folder + "/IM5");
  TDownloadSources incomplete;
  for (const TDownloadSources::TEntry& entry : sources.Entries()) {
    const int k = incomplete.Plan(entry.Key, entry.Name);
    if (entry.Name != "IM5") incomplete.SetArrived(k, entry.ETag, entry.LastModified);
  }
  incomplete.SetLink(link);
  incomplete.Finish();
  ASSERT_TRUE(TDownloadStore::SaveRecord(folder, incomplete));
  click();
  EXPECT_EQ(gets("/files/s/IM5"), 2u);
  EXPECT_TRUE(fs::exists(folder + "/IM5"));
  EXPECT_EQ(form->WebPortalDirList.Text(), other + "\n" + folder + "\n");
  EXPECT_EQ(rowsBelow(folder), 5u);
  EXPECT_EQ(counts(), (std::vector<int32_t>{2, 5}));
  EXPECT_TRUE(fs::exists(other + "/IMG1.dcm"));
  EXPECT_TRUE(boxes.boxes.empty());
}

// Fault guarded: a click pruned part of the study it opened (MaxDownloads 1, its kept
// file in one folder, its new file in another). The folders that serve the latest link
// stay; the next link's prune takes the older ones.
TEST_F(PortalRequest, NoClickPrunesTheStudyItOpens) {
  MaxDownloads = 1;
  const std::string kept = BaseDir + "/1k";
  fs::create_directories(kept);
  ASSERT_TRUE(dicomfiles::write(image("Zwei^Z", 74, 1), kept + "/IM1"));
  writeRecord(kept, {{server.url("/files/z/IM1"), "\"z1\""}});
  form->AddDownloadedFolder(kept);
  for (int i = 1; i <= 2; ++i) {
    HttpRoute route = HttpRoute::Ok(imageBytes("Zwei^Z", 74, i));
    route.headers = {{"ETag", "\"z" + std::to_string(i) + "\""}};
    server.route("/files/z/IM" + std::to_string(i), route);
  }
  server.route("/files/z/list.txt",
               HttpRoute::Ok(server.url("/files/z/IM1") + "\r\n" + server.url("/files/z/IM2") + "\r\n"));
  server.route("/files/y/IM1", HttpRoute::Ok(imageBytes("Drei^D", 75, 1)));
  server.route("/files/y/list.txt", HttpRoute::Ok(server.url("/files/y/IM1") + "\r\n"));
  server.route("/inc/delList.asp", HttpRoute::Ok("ok"));
  ASSERT_TRUE(PostText("/files/z/list.txt"));
  ASSERT_TRUE(PumpUntil([&] { return form->scanned.size() == 2; }, 30000));
  ASSERT_EQ(form->WebPortalDirList.Count(), 2);
  EXPECT_TRUE(fs::exists(kept + "/IM1"));
  EXPECT_EQ(seriesCounts(), std::vector<int32_t>{2});
  // The next link's study is the one it opens: the older ones go.
  ASSERT_TRUE(PostText("/files/y/list.txt"));
  ASSERT_TRUE(PumpUntil([&] { return form->scanned.size() == 3; }, 30000));
  EXPECT_EQ(form->WebPortalDirList.Count(), 1);
  EXPECT_FALSE(fs::exists(kept));
  EXPECT_EQ(patients(), Texts{"Drei"});
}

struct LateClickCase {
  const char* name;
  bool deleted;  // the click comes after the old folder's files went, else before
  bool again;    // the new link itself again, in another spelling, during its scan
};
void PrintTo(const LateClickCase& c, std::ostream* os) { *os << c.name; }

class LateClick : public PortalRequest, public testing::WithParamInterface<LateClickCase> {};

// Fault guarded: a kept study B clicked while an old folder was pruned for the folder of
// link A ended behind A's study: A's scan took the front of the link clicked meanwhile.
// And the same link clicked again in another spelling during its scan opened nothing.
TEST_P(LateClick, TheLinkClickedLastEndsInFront) {
  const LateClickCase& c = GetParam();
  MaxDownloads = 2;
  form->AddDownloadedFolder(downloadFolder("1o", "Alt^O", 80));
  const std::string kept = BaseDir + "/1b";
  fs::create_directories(kept);
  std::vector<std::pair<std::string, std::string>> urls;
  std::string list;
  for (int i = 1; i <= 2; ++i) {
    const std::string name = "/files/b/IM" + std::to_string(i), tag = "\"b" + std::to_string(i) + "\"";
    HttpRoute route = HttpRoute::Ok(imageBytes("Berta^B", 81, i));
    route.headers = {{"ETag", tag}};
    server.route(name, route);
    WriteTextFile(kept + name.substr(name.rfind('/')), route.body);
    urls.emplace_back(server.url(name), tag);
    list += server.url(name) + "\r\n";
  }
  writeRecord(kept, urls);
  server.route("/files/b/list.txt", HttpRoute::Ok(list));
  form->AddDownloadedFolder(kept);
  server.route("/files/a/IM1", HttpRoute::Ok(imageBytes("Anton^A", 82, 1)));
  server.route("/files/a/list.txt", HttpRoute::Ok(server.url("/files/a/IM1") + "\r\n"));
  server.route("/inc/delList.asp", HttpRoute::Ok("ok"));
  const std::string b = server.url("/files/b/list.txt"), again = server.url("/files/a/list.txt") + "#again";
  bool clicked = false;
  const auto click = [&](const std::string& Link) {
    clicked = true;
    ASSERT_TRUE(PostDataformCommand(std::string(CommandPrefix) + "TEXT:" + Link));
  };
  size_t openedByFirstScan = 0;
  if (c.again) {
    form->beforeScan = [&](const std::string& Folder) {
      if (!clicked && Folder.find("/1b") == std::string::npos) click(again);
    };
    form->afterAdd = [&](const std::string&) {
      if (clicked && !openedByFirstScan) openedByFirstScan = form->opened.size();
    };
  } else {
    // B's study opens within the prune, as its handover is carried out there.
    form->onDelete = [&](const std::string&, bool Deleted) {
      if (clicked || Deleted != c.deleted) return;
      const size_t opened = form->opened.size();
      click(b);
      EXPECT_TRUE(PumpUntil([&] { return form->opened.size() > opened && !DownloadThread->IsLinkPending(b); }, 30000));
    };
  }
  const size_t before = form->opened.size();
  ASSERT_TRUE(PostText("/files/a/list.txt"));
  // The first two, A's and B's (or A's again), and nothing more after a while.
  ASSERT_TRUE(PumpUntil([&] {
    return clicked && form->scanned.size() == (c.again ? 4u : 3u) && !DownloadThread->IsLinkPending(b) &&
           !DownloadThread->IsLinkPending(again) && !DownloadThread->IsLinkPending(server.url("/files/a/list.txt"));
  }, 30000)) << form->scanned.size() << " scanned";
  PumpUntil([] { return false; }, 500);
  ASSERT_GT(form->opened.size(), before);
  EXPECT_EQ(SplitBrowserKey(form->opened.back())[0].substr(0, 5), c.again ? "Anton" : "Berta");
  if (c.again) {
    EXPECT_EQ(openedByFirstScan, before + 1) << "A's own scan opened nothing";
  }
  EXPECT_EQ(patients().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Table, LateClick,
                         testing::Values(LateClickCase{"b_as_the_prune_begins", false, false},
                                         LateClickCase{"b_as_the_prune_ends", true, false},
                                         LateClickCase{"a_again_in_another_spelling", false, true}),
                         [](const auto& i) { return std::string(i.param.name); });

// ---- the order of the starts ---------------------------------------------------------------

enum class FirstLink { Together, Held, OwnStart };

struct StartOrderCase {
  const char* name;
  FirstLink first;     // A's start and B's begin together, or A's is held until B has handed over, or
                       // A is this instance's own link, taken after B as a start does
  bool aKept = false;  // A's files are kept already: its list opens its study without a download
  int maxDownloads = 10;
};
void PrintTo(const StartOrderCase& c, std::ostream* os) { *os << c.name; }

class StartOrder : public PortalRequest, public testing::WithParamInterface<StartOrderCase> {
protected:
  void TearDown() override {
    for (auto& p : processes)
      if (p->state() != QProcess::NotRunning) {
        ::kill(static_cast<pid_t>(p->processId()), SIGCONT);
        p->kill();
        p->waitForFinished(30000);
      }
    PortalRequest::TearDown();
  }
  // A second start of the viewer with the link, as the desktop starts it.
  QProcess* secondStart(const std::string& Link) {
    auto* p = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.path()));
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(home / "config"));
    env.insert("XDG_CACHE_HOME", QString::fromStdString(home / "cache"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p->setProcessEnvironment(env);
    p->start(XLUMO_BIN_DIR "/xlumo", {QString::fromStdString("qorbo://TEXT:" + Link)});
    processes.emplace_back(p);
    EXPECT_TRUE(p->waitForStarted(30000));
    return p;
  }
  static bool handedOver(QProcess* p) {
    return p->state() == QProcess::NotRunning && p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0;
  }

  TempFolder runtime;
  std::vector<std::unique_ptr<QProcess>> processes;
};

// Fault guarded: two links clicked one after the other reached the viewer in the other
// order when their second starts overtook each other (a busy viewer answers all waiting
// starts at once), and the link clicked first ended in front. The start that began last
// decides, whatever order the hand-overs arrive in; the earlier link's study is kept.
TEST_P(StartOrder, TheLinkStartedLastEndsInFront) {
  const StartOrderCase& c = GetParam();
  MaxDownloads = c.maxDownloads;
  setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  ASSERT_NE(CreateMutex(nullptr, TRUE, "xLumo"), nullptr);
  ASSERT_EQ(GetLastError(), 0u);
  for (const auto& [link, patient, study] : {std::tuple<std::string, std::string, int>{"a", "Anton^A", 160},
                                             {"b", "Berta^B", 161}}) {
    HttpRoute route = HttpRoute::Ok(imageBytes(patient, study, 1));
    route.headers = {{"ETag", "\"" + link + "1\""}};
    server.route("/files/" + link + "/IM1", route);
    server.route("/files/" + link + "/list.txt", HttpRoute::Ok(server.url("/files/" + link + "/IM1") + "\r\n"));
  }
  server.route("/inc/delList.asp", HttpRoute::Ok("ok"));
  const std::string a = server.url("/files/a/list.txt"), b = server.url("/files/b/list.txt");
  if (c.aKept) {
    const std::string kept = BaseDir + "/1a";
    fs::create_directories(kept);
    ASSERT_TRUE(dicomfiles::write(image("Anton^A", 160, 1), kept + "/IM1"));
    writeRecord(kept, {{server.url("/files/a/IM1"), "\"a1\""}});
    form->AddDownloadedFolder(kept);
  }
  const size_t scans = form->scanned.size();
  const auto done = [&](const std::string& Link) { return DownloadThread && !DownloadThread->IsLinkPending(Link); };

  QProcess* first = nullptr;
  if (c.first != FirstLink::OwnStart) {
    first = secondStart(a);
    if (c.first == FirstLink::Held) ::kill(static_cast<pid_t>(first->processId()), SIGSTOP);
  }
  // The kernel dates a start in ticks of 10 ms.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  QProcess* second = secondStart(b);
  if (c.first != FirstLink::Together) {
    ASSERT_TRUE(PumpUntil([&] { return handedOver(second) && done(b) && form->scanned.size() == scans + 1; }, 60000));
    if (first) ::kill(static_cast<pid_t>(first->processId()), SIGCONT);
    else form->QueuePortalLink(a, {}, ProcessStartTime(getpid()));
  }
  ASSERT_TRUE(PumpUntil([&] {
    return (!first || handedOver(first)) && handedOver(second) && done(a) && done(b) &&
           form->scanned.size() == scans + (c.aKept ? 1u : 2u);
  }, 60000)) << form->scanned.size() - scans << " scanned";
  PumpUntil([] { return false; }, 500);
  ASSERT_FALSE(form->opened.empty());
  EXPECT_EQ(SplitBrowserKey(form->opened.back())[0].substr(0, 5), "Berta");
  Texts names = patients();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (Texts{"Anton", "Berta"}));
  EXPECT_EQ(form->WebPortalDirList.Count(), 2);
  EXPECT_TRUE(boxes.boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, StartOrder,
    testing::Values(StartOrderCase{"together", FirstLink::Together},
                    StartOrderCase{"first_held_back", FirstLink::Held},
                    StartOrderCase{"first_held_back_its_study_kept", FirstLink::Held, true},
                    StartOrderCase{"first_held_back_one_download_kept", FirstLink::Held, false, 1},
                    StartOrderCase{"own_link_after_a_hand_over", FirstLink::OwnStart}),
    [](const auto& i) { return std::string(i.param.name); });

// ---- the portal as real web servers answer it ----------------------------------------------

// Debian's nginx serves a folder of the test: the portal's lists and images as files.
class PortalOnNginx : public PortalRequest {
protected:
  void SetUp() override {
    PortalRequest::SetUp();
    fs::create_directories(www + "/files/n");
  }
  void serve(const std::string& extra = std::string()) {
    nginx = std::make_unique<NginxServer>(www, home / "nginx", extra);
    ASSERT_TRUE(nginx->running()) << nginx->error();
  }
  std::string url(const std::string& name) const { return nginx->url("/files/n/" + name); }
  // A file of the portal, dated Age back (nothing changed it lately).
  void put(const std::string& name, const std::string& bytes, std::chrono::seconds age = std::chrono::hours(2)) {
    WriteTextFile(www + "/files/n/" + name, bytes);
    fs::last_write_time(www + "/files/n/" + name, fs::file_time_type::clock::now() - age);
  }
  void putList(const Texts& names) {
    std::string list;
    for (const std::string& name : names) list += url(name) + "\r\n";
    put("list.txt", list);
  }
  // A click of the link: its study comes forward once its list is done.
  void click() {
    const size_t opened = form->opened.size();
    const std::string link = url("list.txt");
    ASSERT_TRUE(PostDataformCommand(std::string(CommandPrefix) + "TEXT:" + link));
    ASSERT_TRUE(PumpUntil([&] { return form->opened.size() > opened && !DownloadThread->IsLinkPending(link); },
                          30000));
    ASSERT_TRUE(PumpUntil([&] { return !DownloadThread->IsLinkPending(link); }, 30000));
  }
  // The requests nginx answered since the mark, the list's and the portal's notice aside.
  Texts asked(size_t& mark) const {
    Texts lines;
    const Texts all = nginx->requests();
    for (size_t i = mark; i < all.size(); ++i)
      if (all[i].find("list.txt") == std::string::npos && all[i].find("/inc/") == std::string::npos)
        lines.push_back(all[i]);
    mark = all.size();
    std::sort(lines.begin(), lines.end());
    return lines;
  }
  std::string folder() const { return form->WebPortalDirList.Count() > 0 ? form->WebPortalDirList[0] : ""; }

  const std::string www = home / "www";
  std::unique_ptr<NginxServer> nginx;
};

TEST_F(PortalOnNginx, ARepeatClickAsksOnlyForHeads) {
  serve();
  for (int i = 1; i <= 3; ++i) put("IM" + std::to_string(i), imageBytes("Wieder^N", 200, i));
  putList({"IM1", "IM2", "IM3"});
  size_t mark = 0;
  click();
  EXPECT_EQ(asked(mark), (Texts{"GET /files/n/IM1 200", "GET /files/n/IM2 200", "GET /files/n/IM3 200"}));
  click();
  EXPECT_EQ(asked(mark), (Texts{"HEAD /files/n/IM1 200", "HEAD /files/n/IM2 200", "HEAD /files/n/IM3 200"}));
  EXPECT_EQ(seriesCounts(), std::vector<int32_t>{3});
  EXPECT_TRUE(boxes.boxes.empty());
}

// Fault guarded: a file rewritten within the second of its fetch kept its Last-Modified
// date and nginx's ETag (made of that date and the size): the stale copy was confirmed
// and shown. It is fetched once more; once its date is old enough a HEAD confirms it.
TEST_F(PortalOnNginx, AFileRewrittenWithinTheSecondOfItsFetchIsFetchedAgain) {
  serve();
  put("IM1", imageBytes("Sekunde^S", 201, 1));
  put("IM2", imageBytes("Sekunde^S", 201, 2, 100), std::chrono::seconds(0));
  putList({"IM1", "IM2"});
  const std::string served = www + "/files/n/IM2";
  struct stat first {};
  ASSERT_EQ(stat(served.c_str(), &first), 0);
  size_t mark = 0;
  click();
  asked(mark);
  // The same size, the same second: the same Last-Modified and ETag.
  const std::string changed = imageBytes("Sekunde^S", 201, 2, 200);
  WriteTextFile(served, changed);
  const struct timespec times[2] = {first.st_atim, first.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, served.c_str(), times, 0), 0);
  click();
  EXPECT_EQ(asked(mark), (Texts{"GET /files/n/IM2 200", "HEAD /files/n/IM1 200"}));
  EXPECT_EQ(ReadTextFile(folder() + "/IM2"), changed);
  EXPECT_EQ(seriesCounts(), std::vector<int32_t>{2});
  // Nothing is fetched for ever: with a date a minute before its answer, a HEAD proves it.
  fs::last_write_time(served, fs::file_time_type::clock::now() - std::chrono::hours(1));
  click();
  EXPECT_EQ(asked(mark), (Texts{"GET /files/n/IM2 200", "HEAD /files/n/IM1 200"}));
  click();
  EXPECT_EQ(asked(mark), (Texts{"HEAD /files/n/IM1 200", "HEAD /files/n/IM2 200"}));
  EXPECT_TRUE(boxes.boxes.empty());
}

// Fault guarded: a server that sends its files in gzip whatever the request says
// (nginx's gzip_static always) got "no line of it is a URL" for the list and "not a
// DICOM file" for each image. The files on disk are the decoded ones, and a repeat click
// confirms them by what the server says of the gzip files.
TEST_F(PortalOnNginx, GzipAnswersAreDecodedShownAndConfirmed) {
  serve("location /files/ { gzip_static always; }");
  Texts images;
  for (int i = 1; i <= 2; ++i) {
    images.push_back(imageBytes("Gepackt^G", 202, i));
    put("IM" + std::to_string(i) + ".gz", dicomwrapper::Compress(images.back(), dicomwrapper::Deflate::Gzip));
  }
  std::string list;
  for (const char* name : {"IM1", "IM2"}) list += url(name) + "\r\n";
  put("list.txt.gz", dicomwrapper::Compress(list, dicomwrapper::Deflate::Gzip));
  size_t mark = 0;
  click();
  EXPECT_EQ(asked(mark), (Texts{"GET /files/n/IM1 200", "GET /files/n/IM2 200"}));
  EXPECT_EQ(ReadTextFile(folder() + "/IM1"), images[0]);
  EXPECT_EQ(ReadTextFile(folder() + "/IM2"), images[1]);
  EXPECT_EQ(seriesCounts(), std::vector<int32_t>{2});
  click();
  EXPECT_EQ(asked(mark), (Texts{"HEAD /files/n/IM1 200", "HEAD /files/n/IM2 200"}));
  EXPECT_TRUE(boxes.boxes.empty());
}

// Fault guarded: a file the link's list no longer named was still shown with its study.
// A 404 for a kept file keeps its copy (the box says what failed) until a list whose
// files all arrive no longer names it; then it leaves, with its row.
TEST_F(PortalOnNginx, FilesTheListNoLongerNamesLeaveTheStudyA404KeepsItsCopy) {
  serve();
  for (int i = 1; i <= 3; ++i) put("IM" + std::to_string(i), imageBytes("Weniger^W", 203, i));
  putList({"IM1", "IM2", "IM3"});
  click();
  const std::string study = folder();
  ASSERT_EQ(seriesCounts(), std::vector<int32_t>{3});

  const std::string kept = ReadTextFile(study + "/IM3");
  fs::remove(www + "/files/n/IM3");
  click();
  ASSERT_TRUE(PumpUntil([&] { return !boxes.boxes.empty(); }, 30000));
  EXPECT_EQ(boxes.boxes[0].text,
            TDcmDownLoadThread::FailedFilesText(1, 3, url("IM3"), "HTTP 404 (127.0.0.1)"));
  EXPECT_EQ(ReadTextFile(study + "/IM3"), kept);
  EXPECT_EQ(rowsBelow(study), 3u);
  EXPECT_EQ(seriesCounts(), std::vector<int32_t>{3});
  TDownloadSources sources;
  ASSERT_TRUE(TDownloadStore::LoadRecord(study, sources));
  EXPECT_EQ(sources.Missing(), 0u);

  // The list names the first image only now.
  boxes.boxes.clear();
  putList({"IM1"});
  click();
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_EQ(form->WebPortalDirList.Text(), study + "\n");
  EXPECT_FALSE(fs::exists(study + "/IM2"));
  EXPECT_FALSE(fs::exists(study + "/IM3"));
  EXPECT_EQ(rowsBelow(study), 1u);
  EXPECT_EQ(seriesCounts(), std::vector<int32_t>{1});
  ASSERT_TRUE(TDownloadStore::LoadRecord(study, sources));
  EXPECT_EQ(sources.State(), TDownloadSources::TState::Complete);
  EXPECT_EQ(sources.Count(), 1u);
}

// Fault guarded: a list that named one URL twice planned an entry for each line: the
// folder stayed incomplete, and the next start fetched a byte copy and said "2 von 6
// Bildern fehlen". One URL is one entry and one file, its fragment and the case of its
// scheme aside.
TEST_F(PortalOnNginx, AListThatNamesAUrlTwiceIsWholeWithOneFileEach) {
  serve();
  for (int i = 1; i <= 2; ++i) put("IM" + std::to_string(i), imageBytes("Doppelt^D", 204, i));
  const std::string upper = "HTTP" + url("IM2").substr(4);
  put("list.txt", url("IM1") + "\r\n" + url("IM1") + "#wieder\r\n" + url("IM2") + "\r\n" + upper + "\r\n" +
                      url("IM1") + "\r\n");
  size_t mark = 0;
  click();
  EXPECT_EQ(asked(mark), (Texts{"GET /files/n/IM1 200", "GET /files/n/IM2 200"}));
  Texts files;
  for (const auto& entry : fs::directory_iterator(folder()))
    if (entry.path().filename().string()[0] != '.') files.push_back(entry.path().filename());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (Texts{"IM1", "IM2", "Thumb", "content.xml"}));
  TDownloadSources sources;
  ASSERT_TRUE(TDownloadStore::LoadRecord(folder(), sources));
  EXPECT_EQ(sources.State(), TDownloadSources::TState::Complete);
  EXPECT_EQ(sources.Count(), 2u);
  EXPECT_EQ(seriesCounts(), std::vector<int32_t>{2});
  nextStart();
  ASSERT_TRUE(PumpUntil([&] { return !form->scanned.empty(); }, 30000));
  EXPECT_TRUE(asked(mark).empty());
  EXPECT_TRUE(boxes.boxes.empty());
}

// ---- what a link uses, when its list comes badly ----------------------------------------------

struct BadAnswerCase {
  const char* name;
  bool fromNginx;  // nginx serves B's list; else the test server, which can cut it
  // B's bad answer, made of the lines of A's IM3..IM5 on nginx (or a body of its own).
  std::function<std::string(const Texts& Lines)> body;
  size_t namedLines = 0;  // of A's images, those the bad list names whole (a cut list)
  bool cutLine = false;
};
void PrintTo(const BadAnswerCase& c, std::ostream* os) { *os << c.name; }

class UsedFiles : public PortalOnNginx {
protected:
  void SetUp() override {
    PortalOnNginx::SetUp();
    server.route("/inc/delList.asp", HttpRoute::Ok("ok"));
  }
  // A click on a link; it ends once the link is done, its box (Box) has come and its
  // study (Opens) has opened.
  void clickLink(const std::string& link, bool box, bool opens) {
    const size_t opened = form->opened.size(), shown = boxes.boxes.size();
    ASSERT_TRUE(PostDataformCommand(std::string(CommandPrefix) + "TEXT:" + link));
    ASSERT_TRUE(PumpUntil([&] {
      return (!opens || form->opened.size() > opened) && (!box || boxes.boxes.size() > shown) && DownloadThread &&
             !DownloadThread->IsLinkPending(link);
    }, 60000)) << boxes.boxes.size();
    if (!box && boxes.boxes.size() > shown) ADD_FAILURE() << boxes.boxes.back().text;
  }
  // Link A's study of Count images IM1.., kept whole by a first click: their names.
  Texts keepA(int count, int study) {
    Texts names;
    for (int i = 1; i <= count; ++i) {
      names.push_back("IM" + std::to_string(i));
      put(names.back(), imageBytes("Genutzt^A", study, i));
    }
    putList(names);
    click();
    return names;
  }
};

// The bad answer, and whether B's list names a file of its own besides A's.
class LinkUsesAfterABadList : public UsedFiles, public testing::WithParamInterface<std::tuple<BadAnswerCase, bool>> {};

// Fault guarded: link B named A's images 3-10 (with or without a file of its own); one
// bad answer to B (a login text, a web page, a list cut at a line end or inside a line,
// an empty answer) recorded B's uses anew from what came, and A's shorter list then
// deleted B's files, which B's next click fetched again; the box of a cut list said the
// files stayed. What a link uses grows with any list and shrinks only on the proof that
// lets its own files go.
TEST_P(LinkUsesAfterABadList, KeepsItsFilesThroughAShorterListOfTheirOwnLink) {
  const BadAnswerCase& answer = std::get<0>(GetParam());
  const bool ownFolder = std::get<1>(GetParam());
  serve();
  const Texts aNames = keepA(10, 210);
  const std::string a = folder();
  size_t mark = 0;
  Texts keys;
  ASSERT_EQ(rowsBelow(a), 10u);
  Texts bLines;
  for (int i = 3; i <= 10; ++i) {
    bLines.push_back(url("IM" + std::to_string(i)));
    keys.push_back(TDownloadSources::UrlKey(bLines.back()));
  }
  std::sort(keys.begin(), keys.end());
  if (ownFolder) {
    put("B20", imageBytes("Genutzt^A", 210, 20));
    bLines.push_back(url("B20"));
  }
  std::string good;
  for (const std::string& line : bLines) good += line + "\r\n";
  const std::string bLink = answer.fromNginx ? url("blist.txt") : server.url("/files/b/list.txt");
  const auto answerB = [&](const std::string& body, bool unsized) {
    if (answer.fromNginx) return put("blist.txt", body);
    HttpRoute route = HttpRoute::Ok(body);
    route.unsized = unsized;
    server.route("/files/b/list.txt", route);
  };
  answerB(good, false);
  clickLink(bLink, false, true);
  EXPECT_EQ(form->WebPortalDirList.Count(), ownFolder ? 2 : 1);
  EXPECT_EQ(TDownloadStore::Of(BaseDir).RecordedUses(bLink), keys);
  asked(mark);

  // B's bad answer.
  const Texts cutLines(bLines.begin(), bLines.begin() + 3);
  answerB(answer.body(cutLines), true);
  put("login.php", "<html><body>Anmeldung</body></html>\n");
  clickLink(bLink, true, false);
  EXPECT_EQ(TDownloadStore::Of(BaseDir).RecordedUses(bLink), keys);
  if (!answer.fromNginx) {
    // The box counts every file of B's study that the cut list no longer names, and
    // promises nothing beyond a whole list of B.
    const size_t unnamed = 8 - answer.namedLines + (ownFolder ? 1 : 0);
    EXPECT_EQ(boxes.boxes.back().text,
              "Could Not Download Webfile: \n\n" + TDcmDownLoadThread::UnprovenListText(bLink, unnamed, answer.cutLine));
  }

  // A's list, whose end is proven, names IM1 and IM2 only: B's files stay.
  putList({"IM1", "IM2"});
  click();
  for (const std::string& name : aNames) EXPECT_TRUE(fs::exists(a + "/" + name)) << name;
  if (ownFolder) {
    EXPECT_TRUE(fs::exists(form->WebPortalDirList[1] + "/B20"));
  }

  // B clicked again fetches none of them.
  answerB(good, false);
  asked(mark);
  clickLink(bLink, false, true);
  for (const std::string& request : asked(mark)) EXPECT_EQ(request.rfind("HEAD ", 0), 0u) << request;
  EXPECT_EQ(TDownloadStore::Of(BaseDir).RecordedUses(bLink), keys);
}

std::string linesOf(const Texts& Lines) {
  std::string text;
  for (const std::string& line : Lines) text += line + "\r\n";
  return text;
}
const BadAnswerCase kBadAnswers[] = {
    {"login_text", true, [](const Texts& Lines) {
       return Lines[0].substr(0, Lines[0].rfind('/') + 1) + "login.php\r\n";
     }},
    {"web_page", true, [](const Texts&) { return std::string("<!DOCTYPE html>\n<html><body>Bitte anmelden</body></html>\n"); }},
    {"empty_answer", true, [](const Texts&) { return std::string(); }},
    {"cut_at_a_line_end", false, [](const Texts& Lines) { return linesOf(Lines); }, 3},
    {"cut_inside_a_line", false, [](const Texts& Lines) { return linesOf(Lines) + Lines[0].substr(0, 20); }, 3, true},
};

INSTANTIATE_TEST_SUITE_P(Table, LinkUsesAfterABadList,
                         testing::Combine(testing::ValuesIn(kBadAnswers), testing::Bool()),
                         [](const auto& i) {
                           return std::string(std::get<0>(i.param).name) + (std::get<1>(i.param) ? "_own" : "");
                         });

// A file that keeps A's files from leaving, spoiled before or after link B records its
// use of A's IM3 and IM4, or, for a folder's record, in place of B's click.
struct HeldBackCase {
  const char* name;
  enum { BeforeB, AfterB, WithoutB } when;
  // Spoils the file (Uses: the URL keys of IM3 and IM4) and gives its path.
  std::function<std::string(const std::string& Base, const Texts& Uses)> spoil;
  std::string fault;  // what the box says is wrong with it
};
void PrintTo(const HeldBackCase& c, std::ostream* os) { *os << c.name; }

// A download folder of dirs.txt whose link uses IM3 and IM4 by its record alone.
std::string folderUsing(const std::string& Base, const Texts& Uses) {
  const std::string folder = Base + "/vv";
  fs::create_directories(folder);
  TDownloadSources record;
  record.SetLink("http://h/v/list.txt");
  record.SetUses(Uses);
  record.Finish();
  EXPECT_TRUE(record.Save(folder));
  TDownloadStore::Of(Base).ChangeDirs([&](Texts& lines) {
    lines.push_back(folder);
    return true;
  });
  return folder + "/" + TDownloadSources::RecordName;
}
// The uses.txt that cannot be replaced, while a test runs.
std::unique_ptr<ImmutableFile> locked;

class RemovalHeldBack : public UsedFiles, public testing::WithParamInterface<HeldBackCase> {};

// Fault guarded: a uses.txt beyond its limit was rewritten with the running link alone,
// a record that could not be written was ignored, one cut inside its last line was read
// as whole, and a use that could not be recorded protected nothing after its own run:
// A's shorter list then deleted the files B uses. One that could not be read stopped
// every removal without a word. While the files cannot be read or written, nothing
// leaves, and a box says once which file and what is wrong with it.
TEST_P(RemovalHeldBack, LeavesEveryFileAndABoxSaysWhyOnce) {
  const HeldBackCase& c = GetParam();
  struct Unlock {
    ~Unlock() { locked.reset(); }
  } unlock;
  serve();
  const Texts names = keepA(4, 211);
  const std::string a = folder();
  const Texts uses{TDownloadSources::UrlKey(url("IM3")), TDownloadSources::UrlKey(url("IM4"))};
  put("blist.txt", url("IM3") + "\r\n" + url("IM4") + "\r\n");
  std::string file;
  if (c.when == HeldBackCase::BeforeB) file = c.spoil(BaseDir, uses);
  if (c.when == HeldBackCase::BeforeB && !locked) GTEST_SKIP() << "no immutable files here";
  const size_t shown = boxes.boxes.size();
  if (c.when != HeldBackCase::WithoutB) clickLink(url("blist.txt"), c.when == HeldBackCase::BeforeB, true);
  if (c.when != HeldBackCase::BeforeB) file = c.spoil(BaseDir, uses);
  const auto unchanged = [&] {
    for (const std::string& name : names) EXPECT_TRUE(fs::exists(a + "/" + name)) << name;
    if (c.name == std::string("uses_beyond_its_limit")) {
      EXPECT_EQ(fs::file_size(file), (uint64_t(64) << 20) + 1);
    }
  };
  putList({"IM1", "IM2"});
  clickLink(url("list.txt"), c.when != HeldBackCase::BeforeB, true);
  unchanged();
  ASSERT_GT(boxes.boxes.size(), shown);
  const std::string said = boxes.boxes[shown].text;
  EXPECT_NE(said.find(file + " " + c.fault + "."), std::string::npos) << said;
  EXPECT_NE(said.find("Abhilfe:"), std::string::npos) << said;
  // Said once in a run.
  clickLink(url("list.txt"), false, true);
  unchanged();
}

INSTANTIATE_TEST_SUITE_P(
    Table, RemovalHeldBack,
    testing::Values(
        HeldBackCase{"uses_beyond_its_limit", HeldBackCase::AfterB,
                     [](const std::string& Base, const Texts&) {
                       // Sparse: no disk is spent on it.
                       fs::resize_file(Base + "/uses.txt", (uint64_t(64) << 20) + 1);
                       return Base + "/uses.txt";
                     },
                     "ist größer als 64 MiB"},
        HeldBackCase{"uses_a_folder_in_its_place", HeldBackCase::AfterB,
                     [](const std::string& Base, const Texts&) {
                       fs::remove(Base + "/uses.txt");
                       fs::create_directory(Base + "/uses.txt");
                       return Base + "/uses.txt";
                     },
                     "ist ein Ordner"},
        HeldBackCase{"uses_cut_inside_its_last_line", HeldBackCase::AfterB,
                     [](const std::string& Base, const Texts&) {
                       fs::resize_file(Base + "/uses.txt", fs::file_size(Base + "/uses.txt") - 3);
                       return Base + "/uses.txt";
                     },
                     TDownloadSources::CutFault},
        HeldBackCase{"uses_not_replaceable", HeldBackCase::BeforeB,
                     [](const std::string& Base, const Texts&) {
                       // Another link's line, then the file cannot be replaced.
                       TDownloadStore::Of(Base).RecordUses("http://h/x/list.txt", {"http://h/x/IM1"},
                                                           TDownloadStore::TUsesChange::Add);
                       locked = std::make_unique<ImmutableFile>(Base + "/uses.txt");
                       if (!locked->Held()) locked.reset();
                       return Base + "/uses.txt";
                     },
                     "ist nicht zu ersetzen (Operation not permitted)"},
        HeldBackCase{"record_a_link", HeldBackCase::WithoutB,
                     [](const std::string& Base, const Texts& Uses) {
                       const std::string record = folderUsing(Base, Uses);
                       fs::rename(record, Base + "/real-record");
                       fs::create_symlink(Base + "/real-record", record);
                       return record;
                     },
                     "ist eine Verknüpfung"},
        HeldBackCase{"record_cut_inside_its_last_line", HeldBackCase::WithoutB,
                     [](const std::string& Base, const Texts& Uses) {
                       const std::string record = folderUsing(Base, Uses);
                       fs::resize_file(record, fs::file_size(record) - 2);
                       return record;
                     },
                     TDownloadSources::CutFault}),
    [](const auto& i) { return std::string(i.param.name); });

// ---- a kept study when the portal answers badly ---------------------------------------------

// Link A's study of four images kept whole from a first click; then the link is clicked
// again while the portal answers badly.
class KeptStudy : public PortalRequest {
protected:
  void SetUp() override {
    PortalRequest::SetUp();
    server.route("/inc/delList.asp", HttpRoute::Ok("ok"));
  }
  // The portal's image Name below Dir (with Query after it), with an ETag.
  std::string serveImage(const std::string& dir, const std::string& name, const std::string& query = "",
                         int status = 200, int study = 300) {
    const std::string target = "/files/" + dir + "/" + name + query;
    HttpRoute route = status == 200 ? HttpRoute::Ok(imageBytes("Kept^K", study, std::stoi(name.substr(2))))
                                    : HttpRoute::Status(status);
    route.headers.emplace_back("ETag", "\"" + dir + name + "\"");
    server.route(target, route);
    return server.url(target);
  }
  static std::string lines(const Texts& urls) {
    std::string text;
    for (const std::string& url : urls) text += url + "\r\n";
    return text;
  }
  // A click on the link of List: it ends once its list is done, its study has opened
  // (Opens) and, when Box, its box has come.
  void click(const std::string& list, bool box = false, bool opens = true) {
    const size_t opened = form->opened.size(), shown = boxes.boxes.size();
    const std::string link = server.url(list);
    ASSERT_TRUE(PostText(list));
    ASSERT_TRUE(PumpUntil([&] {
      return (!opens || form->opened.size() > opened) && (!box || boxes.boxes.size() > shown) && DownloadThread &&
             !DownloadThread->IsLinkPending(link);
    }, 60000)) << boxes.boxes.size();
    if (!box) {
      EXPECT_EQ(boxes.boxes.size(), shown) << boxes.boxes.back().text;
    }
  }
  // The first click: IM1..IM4 of Dir arrive whole into the link's folder.
  std::string keepStudy(const std::string& dir = "k", const std::string& query = "") {
    Texts urls;
    for (int i = 1; i <= 4; ++i) urls.push_back(serveImage(dir, "IM" + std::to_string(i), query));
    server.route("/files/" + dir + "/list.txt", HttpRoute::Ok(lines(urls)));
    click("/files/" + dir + "/list.txt");
    EXPECT_EQ(form->WebPortalDirList.Count() > 0 ? rowsBelow(form->WebPortalDirList[0]) : 0u, 4u);
    return form->WebPortalDirList.Count() > 0 ? form->WebPortalDirList[0] : std::string();
  }
  // Every file the record names arrived is there with the bytes the portal sent, and
  // the browser shows it.
  void expectKept(const std::string& folder, const Texts& names, int study = 300) {
    TDownloadSources sources;
    ASSERT_TRUE(TDownloadStore::LoadRecord(folder, sources));
    for (const std::string& name : names) {
      const auto entry = std::find_if(sources.Entries().begin(), sources.Entries().end(),
                                      [&](const TDownloadSources::TEntry& e) { return e.Name == name; });
      ASSERT_NE(entry, sources.Entries().end()) << name;
      EXPECT_TRUE(entry->Arrived) << name;
      const std::string path = folder + "/" + name;
      EXPECT_EQ(ReadTextFile(path), imageBytes("Kept^K", study, std::stoi(name.substr(2)))) << name;
      EXPECT_TRUE(std::any_of(form->lvAllList.begin(), form->lvAllList.end(), [&](const TIndexRow& row) {
        return row.Column(IndexColumn::FileName) == path;
      })) << name << " is not shown";
    }
  }
};

struct BadListCase {
  const char* name;
  std::function<HttpRoute(const std::string& body)> route;  // how the portal sends A's new list
  size_t namedLines;  // lines of the new list that stand whole
  bool cutLine;       // a cut line follows them
  bool listFails;     // the list's download fails
  const char* reason = "";  // a part of the failure's reason
};
void PrintTo(const BadListCase& c, std::ostream* os) { *os << c.name; }

class BadList : public KeptStudy, public testing::WithParamInterface<BadListCase> {};

// Fault guarded: a list cut short (its answer ended with the connection, or its chunks
// never ended) was taken as a shorter list: the files it no longer named left the study
// at once, and a cut line's 404 was the only box. Nothing kept leaves on such a list,
// and the box says why.
// Fault guarded: the cut last line ("http://127.0.0.1") was fetched as a URL and kept
// as a missing file, so the whole study was said to lack an image at every start. Only
// lines that end with a line break count in a list whose end was not proven.
TEST_P(BadList, LeavesEveryKeptFileAndTheBoxSaysWhy) {
  const BadListCase& c = GetParam();
  const std::string folder = keepStudy();
  ASSERT_FALSE(folder.empty());
  Texts urls;
  for (size_t i = 1; i <= c.namedLines; ++i) urls.push_back(server.url("/files/k/IM" + std::to_string(i)));
  std::string body = lines(urls);
  if (c.cutLine) body += server.url("/files/k/IM");
  server.route("/files/k/list.txt", c.route(body));
  const std::string link = server.url("/files/k/list.txt");
  // A list that fails is no list: its study is not opened anew.
  click("/files/k/list.txt", true, !c.listFails);
  ASSERT_TRUE(PumpUntil([&] { return !DownloadThread->IsLinkPending(link); }, 30000));
  ASSERT_EQ(boxes.boxes.size(), 1u);
  const size_t dropped = 4 - c.namedLines;
  if (c.listFails) {
    EXPECT_EQ(boxes.boxes[0].text.rfind("Could Not Download Webfile: \n\n" + link + "\n\n", 0), 0u);
    EXPECT_NE(boxes.boxes[0].text.find(c.reason), std::string::npos) << boxes.boxes[0].text;
  } else {
    EXPECT_EQ(boxes.boxes[0].text,
              "Could Not Download Webfile: \n\n" + TDcmDownLoadThread::UnprovenListText(link, dropped, c.cutLine));
  }
  // The cut line was never asked for.
  for (const HttpRequest& request : server.requests()) EXPECT_NE(request.target, "/files/k/IM");
  expectKept(folder, {"IM1", "IM2", "IM3", "IM4"});
  EXPECT_EQ(seriesCounts(), std::vector<int32_t>{4});
  TDownloadSources sources;
  ASSERT_TRUE(TDownloadStore::LoadRecord(folder, sources));
  for (const auto& entry : sources.Entries()) EXPECT_FALSE(entry.Leaving) << entry.Name;
  EXPECT_EQ(sources.Missing(), 0u);
  EXPECT_EQ(sources.State(), TDownloadSources::TState::Complete);
}

HttpRoute unsizedList(const std::string& body) {
  HttpRoute route = HttpRoute::Ok(body);
  route.unsized = true;
  return route;
}
// A gzip list cut at half, sent with the length of what is sent.
HttpRoute gzipCutList(const std::string& body) {
  const std::string coded = dicomwrapper::Compress(body + body, dicomwrapper::Deflate::Gzip);
  HttpRoute route = HttpRoute::Ok(coded.substr(0, coded.size() / 2));
  route.headers = {{"Content-Encoding", "gzip"}};
  return route;
}
HttpRoute chunkedCutList(const std::string& body) {
  HttpRoute route = HttpRoute::Ok(body + body);
  route.chunked = true;
  route.closeAfter = static_cast<long>(body.size());
  return route;
}

INSTANTIATE_TEST_SUITE_P(
    Table, BadList,
    testing::Values(
        BadListCase{"closed_between_lines", unsizedList, 2, false, false},
        BadListCase{"closed_in_a_line", unsizedList, 1, true, false},
        BadListCase{"closed_in_the_line_after_every_file", unsizedList, 4, true, false},
        BadListCase{"chunks_never_ended", chunkedCutList, 2, false, true},
        BadListCase{"gzip_cut_at_half", gzipCutList, 4, false, true, "cut short"}),
    [](const auto& i) { return std::string(i.param.name); });

struct RotatedCase {
  const char* name;
  std::set<int> failing;  // of IM1..IM4 under their new URLs, those answered 503
};
void PrintTo(const RotatedCase& c, std::ostream* os) { *os << c.name; }

class RotatedToken : public KeptStudy, public testing::WithParamInterface<RotatedCase> {};

// Fault guarded: the portal named the same files under a new session token and answered
// 503 for them: every kept file, and the folder, were deleted before the first new file
// came. The kept files leave only once every new one has arrived, whichever fails.
TEST_P(RotatedToken, KeepsTheStudyUntilEveryNewFileIsIn) {
  const RotatedCase& c = GetParam();
  const std::string folder = keepStudy("r", "?sid=1");
  ASSERT_FALSE(folder.empty());
  Texts urls;
  for (int i = 1; i <= 4; ++i)
    urls.push_back(serveImage("r", "IM" + std::to_string(i), "?sid=2", c.failing.count(i) ? 503 : 200));
  server.route("/files/r/list.txt", HttpRoute::Ok(lines(urls)));
  click("/files/r/list.txt", !c.failing.empty());
  const Texts kept{"IM1?sid=1", "IM2?sid=1", "IM3?sid=1", "IM4?sid=1"};
  TDownloadSources sources;
  ASSERT_TRUE(TDownloadStore::LoadRecord(folder, sources));
  if (c.failing.empty()) {
    // The list's files are all in: what it no longer names has left.
    for (const std::string& name : kept) EXPECT_FALSE(fs::exists(folder + "/" + name)) << name;
    expectKept(folder, {"IM1?sid=2", "IM2?sid=2", "IM3?sid=2", "IM4?sid=2"});
    EXPECT_EQ(sources.Count(), 4u);
    EXPECT_EQ(sources.State(), TDownloadSources::TState::Complete);
    return;
  }
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text,
            TDcmDownLoadThread::FailedFilesText(static_cast<int32_t>(c.failing.size()), 4,
                                                urls[static_cast<size_t>(*c.failing.begin() - 1)],
                                                "HTTP 503 (127.0.0.1)"));
  expectKept(folder, kept);
  // The record says what is there: the kept files whole, the new ones that failed missing.
  EXPECT_EQ(sources.State(), TDownloadSources::TState::Incomplete);
  EXPECT_EQ(sources.Missing(), c.failing.size());
  EXPECT_EQ(sources.Count(), 8u);
}

INSTANTIATE_TEST_SUITE_P(Table, RotatedToken,
                         testing::Values(RotatedCase{"every_file_fails", {1, 2, 3, 4}},
                                         RotatedCase{"first_fails", {1}}, RotatedCase{"middle_fails", {2}},
                                         RotatedCase{"last_fails", {4}}, RotatedCase{"none_fails", {}}),
                         [](const auto& i) { return std::string(i.param.name); });

// Fault guarded: link B's list named A's files: when A's list later dropped them they
// left B's study too, and a 404 for one through B deleted A's file and made A's record
// incomplete, with no box for A. A file another link's record names stays; a 404 says
// what failed and keeps the copy.
TEST_F(KeptStudy, AFileAnotherLinkUsesStaysAndA404DeletesNothing) {
  const std::string a = keepStudy("s");
  ASSERT_FALSE(a.empty());
  Texts bList;
  for (int i = 1; i <= 4; ++i) bList.push_back(server.url("/files/s/IM" + std::to_string(i)));
  bList.push_back(serveImage("b", "IM9"));
  server.route("/files/b/list.txt", HttpRoute::Ok(lines(bList)));
  click("/files/b/list.txt");
  ASSERT_EQ(form->WebPortalDirList.Count(), 2);
  const std::string b = form->WebPortalDirList[1];
  const auto record = [](const std::string& folder) {
    TDownloadSources sources;
    EXPECT_TRUE(TDownloadStore::LoadRecord(folder, sources));
    return sources;
  };
  EXPECT_EQ(record(b).Uses().size(), 4u);

  // A's list names its first file only: the others serve B.
  server.route("/files/s/list.txt", HttpRoute::Ok(lines({bList[0]})));
  click("/files/s/list.txt");
  expectKept(a, {"IM1", "IM2", "IM3", "IM4"});

  // The portal has IM2 no more; B is clicked.
  server.route("/files/s/IM2", HttpRoute::Status(404));
  click("/files/b/list.txt", true);
  EXPECT_EQ(boxes.boxes.back().text, TDcmDownLoadThread::FailedFilesText(1, 5, bList[1], "HTTP 404 (127.0.0.1)"));
  expectKept(a, {"IM1", "IM2", "IM3", "IM4"});
  expectKept(b, {"IM9"});
  EXPECT_EQ(record(a).Missing(), 0u);
  EXPECT_EQ(record(b).State(), TDownloadSources::TState::Complete);

  // B no longer names IM3 and IM4: A's next click lets them go, IM2 still serves B.
  serveImage("s", "IM2");
  server.route("/files/b/list.txt", HttpRoute::Ok(lines({bList[0], bList[1], bList[4]})));
  click("/files/b/list.txt");
  click("/files/s/list.txt");
  expectKept(a, {"IM1", "IM2"});
  EXPECT_FALSE(fs::exists(a + "/IM3"));
  EXPECT_FALSE(fs::exists(a + "/IM4"));
  EXPECT_EQ(record(a).Count(), 2u);
  expectKept(b, {"IM9"});
}

// Fault guarded: link B named only files of A's folder, so it had no folder and no
// record: A's shorter list deleted B's files, and B's next click fetched them all again;
// and when A's list dropped IM3 while IM4 failed, B's own run (which fetched IM4 into
// A's folder) deleted IM3 under B's study, without a box. Every link records what it
// uses, and a list's end spares the files of the running list.
TEST_F(KeptStudy, ALinkWithoutAFolderOfItsOwnKeepsItsFiles) {
  const std::string a = keepStudy("s");
  ASSERT_FALSE(a.empty());
  Texts aList;
  for (int i = 1; i <= 4; ++i) aList.push_back(server.url("/files/s/IM" + std::to_string(i)));
  server.route("/files/b/list.txt", HttpRoute::Ok(lines(aList)));
  const std::string bLink = server.url("/files/b/list.txt");
  click("/files/b/list.txt");
  ASSERT_EQ(form->WebPortalDirList.Count(), 1);
  Texts keys;
  for (const std::string& url : aList) keys.push_back(TDownloadSources::UrlKey(url));
  EXPECT_EQ(TDownloadStore::Of(BaseDir).RecordedUses(bLink), keys);

  // A's list names its first file only, and provably ended: B's files stay.
  server.route("/files/s/list.txt", HttpRoute::Ok(lines({aList[0]})));
  click("/files/s/list.txt");
  expectKept(a, {"IM1", "IM2", "IM3", "IM4"});
  const size_t gets = requested("/files/s/IM").size();
  click("/files/b/list.txt");
  EXPECT_EQ(requested("/files/s/IM").size(), gets) << "B's kept files were fetched again";
  EXPECT_EQ(rowsBelow(a), 4u);

  // A's list drops IM3 while IM4 (changed on the portal) fails: nothing leaves.
  server.route("/files/s/list.txt", HttpRoute::Ok(lines({aList[0], aList[1], aList[3]})));
  server.route("/files/s/IM4", HttpRoute::Status(503));
  click("/files/s/list.txt", true);
  EXPECT_EQ(boxes.boxes.back().text, TDcmDownLoadThread::FailedFilesText(1, 3, aList[3], "HTTP 503 (127.0.0.1)"));
  expectKept(a, {"IM1", "IM2", "IM3", "IM4"});
  // B names IM3 and IM4; IM4 arrives anew into A's folder, and A's folder is whole.
  const std::string newIm4 = imageBytes("Kept^K", 300, 4, 200);
  HttpRoute changed = HttpRoute::Ok(newIm4);
  changed.headers.emplace_back("ETag", "\"s-IM4-neu\"");
  server.route("/files/s/IM4", changed);
  server.route("/files/b/list.txt", HttpRoute::Ok(lines({aList[2], aList[3]})));
  const size_t shown = boxes.boxes.size();
  click("/files/b/list.txt");
  EXPECT_EQ(boxes.boxes.size(), shown);
  expectKept(a, {"IM1", "IM2", "IM3"});
  EXPECT_EQ(ReadTextFile(a + "/IM4"), newIm4);
  EXPECT_EQ(rowsBelow(a), 4u);
  EXPECT_EQ(seriesCounts(), std::vector<int32_t>{4});
  TDownloadSources record;
  ASSERT_TRUE(TDownloadStore::LoadRecord(a, record));
  EXPECT_EQ(record.State(), TDownloadSources::TState::Complete);
  EXPECT_EQ(TDownloadStore::Of(BaseDir).RecordedUses(bLink), (Texts{keys[2], keys[3]}));
}

// Fault guarded: a list that named only a report, whose end was proven, marked every
// image of the link's study as no longer named, and its run deleted them. A list that
// names no image is no proof that the study's images have gone.
TEST_F(KeptStudy, AListThatNamesOnlyAReportKeepsTheImages) {
  const std::string folder = keepStudy("q");
  ASSERT_FALSE(folder.empty());
  server.route("/files/q/list.txt", HttpRoute::Ok(server.url("/files/q/Befund.rtf") + "\r\n"));
  click("/files/q/list.txt");
  expectKept(folder, {"IM1", "IM2", "IM3", "IM4"});
  EXPECT_EQ(seriesCounts(), std::vector<int32_t>{4});
}

struct ReportCase {
  const char* name;
  const char* file;     // the report's name in its URL
  const char* kept;     // what the first click brought
  const char* changed;  // what the portal answers for it later
  const char* reason;   // why that is refused; empty: it replaces the kept report
};
void PrintTo(const ReportCase& c, std::ostream* os) { *os << c.name; }

class ChangedReport : public KeptStudy, public testing::WithParamInterface<ReportCase> {};

// Fault guarded: a report the portal changed never replaced its kept copy: it arrived
// under its temporary name, was judged an image by that name and refused ("not a DICOM
// file or report"), and once the images were kept, the report alone was never fetched.
// The kept report is the portal's new one, or the old one with a box that says why.
TEST_P(ChangedReport, ReplacesTheKeptOneOrKeepsItWithABox) {
  const ReportCase& c = GetParam();
  Texts urls;
  for (int i = 1; i <= 4; ++i) urls.push_back(serveImage("r", "IM" + std::to_string(i)));
  const std::string target = std::string("/files/r/") + c.file;
  HttpRoute report = HttpRoute::Ok(c.kept);
  report.headers.emplace_back("ETag", "\"alt\"");
  server.route(target, report);
  urls.push_back(server.url(target));
  server.route("/files/r/list.txt", HttpRoute::Ok(lines(urls)));
  click("/files/r/list.txt");
  ASSERT_EQ(form->WebPortalDirList.Count(), 1);
  const std::string folder = form->WebPortalDirList[0];
  ASSERT_EQ(ReadTextFile(folder + "/" + c.file), c.kept);

  report = HttpRoute::Ok(c.changed);
  report.headers.emplace_back("Content-Type", "text/plain");
  report.headers.emplace_back("ETag", "\"neu\"");
  server.route(target, report);
  const bool refused = *c.reason != '\0';
  click("/files/r/list.txt", refused);
  EXPECT_EQ(ReadTextFile(folder + "/" + c.file), refused ? c.kept : c.changed);
  if (refused) {
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, TDcmDownLoadThread::FailedFilesText(1, 5, urls[4], c.reason));
  }
  // The images were kept; only the report was asked for again.
  EXPECT_EQ(requested("/files/r/IM").size(), 4u);
  EXPECT_EQ(requested(target).size(), 2u);
  expectKept(folder, {"IM1", "IM2", "IM3", "IM4"});
  TDownloadSources record;
  ASSERT_TRUE(TDownloadStore::LoadRecord(folder, record));
  EXPECT_EQ(record.Missing(), 0u);
  EXPECT_EQ(record.Count(), 5u);
  // Nothing of the transfer is left beside it.
  for (const auto& entry : fs::directory_iterator(folder))
    EXPECT_FALSE(QVTempNames::isTempName(entry.path().filename())) << entry.path();
}

const char kBdtAlt[] = "01380006311\r\n0196220Befund alt\r\n";
const char kBdtNeu[] = "01380006311\r\n0196220Befund neu\r\n";

INSTANTIATE_TEST_SUITE_P(
    Table, ChangedReport,
    testing::Values(ReportCase{"rtf_changed", "befund.rtf", "{\\rtf1\\ansi Befund alt}", "{\\rtf1\\ansi Befund neu}", ""},
                    ReportCase{"rtf_answered_as_text", "befund.rtf", "{\\rtf1\\ansi Befund alt}",
                               "Ihre Sitzung ist abgelaufen.", "not an RTF report"},
                    ReportCase{"rtf_answered_empty", "befund.rtf", "{\\rtf1\\ansi Befund alt}", "",
                               "not an RTF report"},
                    ReportCase{"bdt_changed", "brief.bdt", kBdtAlt, kBdtNeu, ""},
                    ReportCase{"bdt_answered_as_text", "brief.BDT", kBdtAlt, "Ihre Sitzung ist abgelaufen.",
                               "not a BDT report: it holds no record"}),
    [](const auto& i) { return std::string(i.param.name); });

// Fault guarded: an answer in deflate (which nginx does not send; the project's server
// does) was kept as it came, so the list and its images were refused.
TEST_F(PortalRequest, DeflateAnswersAreDecodedAndShown) {
  const std::string image = imageBytes("Deflate^D", 205, 1);
  const std::string list = server.url("/files/d/IM1") + "\r\n";
  for (const auto& [target, bytes] : {std::pair<std::string, std::string>{"/files/d/IM1", image},
                                      {"/files/d/list.txt", list}}) {
    HttpRoute route = HttpRoute::Ok(dicomwrapper::Compress(bytes, dicomwrapper::Deflate::Zlib));
    route.headers = {{"Content-Encoding", "deflate"}};
    server.route(target, route);
  }
  server.route("/inc/delList.asp", HttpRoute::Ok("ok"));
  ASSERT_TRUE(PostText("/files/d/list.txt"));
  ASSERT_TRUE(PumpUntil([&] { return rowsBelow(BaseDir) == 1 && !form->opened.empty(); }, 30000));
  EXPECT_EQ(ReadTextFile(form->WebPortalDirList[0] + "/IM1"), image);
  EXPECT_EQ(patients(), Texts{"Deflate"});
  EXPECT_TRUE(boxes.boxes.empty());
}

// Fault guarded: with a kept study, a stalled host held later links about twice
// LowSpeedSeconds: the check of the kept file timed out, then its GET again.
TEST_F(PortalRequest, AStalledHostCostsOneLowSpeedTimeForTheCheckAndTheFileTogether) {
  LowSpeedSeconds = 1;
  const std::string kept = BaseDir + "/1k";
  fs::create_directories(kept);
  ASSERT_TRUE(dicomfiles::write(image("Alt^K", 70, 1), kept + "/IM1"));
  writeRecord(kept, {{server.url("/files/k/IM1"), "\"k1\""}});
  form->AddDownloadedFolder(kept);
  HttpRoute silent = HttpRoute::Ok(imageBytes("Alt^K", 70, 1));
  silent.headers = {{"ETag", "\"k1\""}};
  silent.delayMs = 30000;
  server.route("/files/k/IM1", silent);
  server.route("/files/k/list.txt", HttpRoute::Ok(server.url("/files/k/IM1") + "\r\n"));
  server.route("/files/n/IM1", HttpRoute::Ok(imageBytes("Neu^N", 71, 1)));
  server.route("/files/n/list.txt", HttpRoute::Ok(server.url("/files/n/IM1") + "\r\n"));
  server.route("/inc/delList.asp", HttpRoute::Ok("ok"));
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(PostText("/files/k/list.txt"));
  ASSERT_TRUE(PostText("/files/n/list.txt"));
  // The kept study comes forward as well: wait for both patients, whichever came first.
  ASSERT_TRUE(PumpUntil([&] { return patients().size() == 2 && !boxes.boxes.empty(); }, 30000));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3500));
  EXPECT_EQ(boxes.boxes[0].text,
            TDcmDownLoadThread::FailedFilesText(1, 1, server.url("/files/k/IM1"),
                                                "too slow: less than 1 KiB/s for 1 s (127.0.0.1)"));
  Texts asked;
  for (const HttpRequest& r : server.requests())
    if (r.target == "/files/k/IM1") asked.push_back(r.method);
  EXPECT_EQ(asked, Texts{"HEAD"});
  EXPECT_EQ(patients().size(), 2u);
}

// Fault guarded: a list whose URLs carried a user and password was resumed without them
// (the record rightly keeps none), failed at every start, and a fresh click of the link
// was dropped as "on its way". The start leaves the folder to a new click and says so;
// the click fetches what the folder misses, into it.
TEST_F(PortalRequest, AFolderWhoseFilesNeedTheLinksLoginWaitsForANewClick) {
  const std::string port = std::to_string(server.port());
  const auto login = [&](const std::string& target) { return "http://arzt:geheim@127.0.0.1:" + port + target; };
  const std::string folder = BaseDir + "/1l";
  fs::create_directories(folder);
  TDownloadSources sources;
  for (int i = 1; i <= 2; ++i) {
    const std::string name = "IM" + std::to_string(i);
    HttpRoute route = HttpRoute::Ok(imageBytes("Geheim^G", 72, i));
    route.headers = {{"ETag", "\"g" + std::to_string(i) + "\""}};
    server.route("/files/l/" + name, route);
    const int entry = sources.Plan(login("/files/l/" + name), name);
    if (i == 2) continue;
    WriteTextFile(folder + "/" + name, route.body);
    sources.SetArrived(entry, "\"g1\"", "");
  }
  ASSERT_TRUE(TDownloadStore::SaveRecord(folder, sources));
  server.route("/files/l/list.txt", HttpRoute::Ok(login("/files/l/IM1") + "\r\n" + login("/files/l/IM2") + "\r\n"));
  server.route("/inc/delList.asp", HttpRoute::Ok("ok"));
  WriteTextFile(BaseDir + "/dirs.txt", folder + "\r\n");
  form->WebPortalLoadList.LoadFromFile(BaseDir + "/dirs.txt");
  form->ListSavedDownloadFolders();
  ListLoaded = false;
  ASSERT_TRUE(PostDataformCommand(std::string(CommandPrefix) + "PATH:" + folder));
  ASSERT_TRUE(PumpUntil([&] { return !form->scanned.empty() && !boxes.boxes.empty(); }, 30000));
  EXPECT_EQ(boxes.boxes[0].text, TDcmDownLoadThread::MissingImagesText(1, 2, true) + "\n\n" + folder);
  EXPECT_TRUE(server.requests().empty());
  EXPECT_EQ(rowsBelow(folder), 1u);

  const std::string link = login("/files/l/list.txt");
  ASSERT_TRUE(PostDataformCommand(std::string(CommandPrefix) + "TEXT:" + link));
  ASSERT_TRUE(PumpUntil([&] { return rowsBelow(folder) == 2; }, 30000));
  EXPECT_EQ(requested("/files/l/IM"), Texts{"/files/l/IM2"});
  for (const HttpRequest& r : server.requests()) EXPECT_EQ(r.headers.count("authorization"), 1u) << r.target;
  EXPECT_EQ(form->WebPortalDirList.Text(), folder + "\n");
  EXPECT_EQ(boxes.boxes.size(), 1u);
}

// Fault guarded: two viewers started at once with an incomplete folder waiting: one
// finished it, the other never listed it in that session. Another viewer (a store of
// its own) finishes the folder; this one lists it as soon as it may show it.
TEST_F(PortalRequest, AFolderThatAnotherViewerFinishesIsListedWhenItIsDone) {
  const std::string folder = halfFolder(BaseDir, server, [&](int i) { return imageBytes("Halb^H", 73, i); });
  TDownloadStore other(BaseDir);
  ASSERT_EQ(other.HoldFolder(folder, true), TDownloadStore::TLock::Held);
  form->WebPortalLoadList.LoadFromFile(BaseDir + "/dirs.txt");
  form->ListSavedDownloadFolders();
  ListLoaded = false;
  ASSERT_TRUE(PostDataformCommand(std::string(CommandPrefix) + "PATH:" + folder));
  ASSERT_TRUE(PumpUntil([] { return ListLoaded; }, 30000));
  EXPECT_TRUE(form->scanned.empty());
  // The other viewer fetches the rest and shows the folder.
  TDownloadSources sources;
  ASSERT_TRUE(TDownloadStore::LoadRecord(folder, sources));
  for (size_t k = 0; k < sources.Count(); ++k) {
    const std::string name = sources.Entries()[k].Name;
    if (!fs::exists(folder + "/" + name)) WriteTextFile(folder + "/" + name, imageBytes("Halb^H", 73, int(k) + 1));
    sources.SetArrived(static_cast<int>(k), "", "");
  }
  sources.Finish();
  ASSERT_TRUE(TDownloadStore::SaveRecord(folder, sources));
  ASSERT_EQ(other.HoldFolder(folder), TDownloadStore::TLock::Held);
  ASSERT_TRUE(PumpUntil([&] { return !form->scanned.empty(); }, 10000));
  EXPECT_EQ(form->scanned, Texts{folder});
  EXPECT_EQ(rowsBelow(folder), 4u);
  EXPECT_EQ(form->WebPortalDirList.Text(), folder + "\n");
  EXPECT_TRUE(server.requests().empty());
  EXPECT_TRUE(boxes.boxes.empty());
}

// Fault guarded: a lock that failed for another reason than another viewer (here a
// folder in place of the lock file) hid a downloaded study without a word, and dirs.txt
// was no longer written. The study is shown and listed, and one box says why.
TEST_F(PortalScan, ALockThatFailsIsSaidOnceAndTheStudyIsStillShown) {
  fs::create_directory(BaseDir + "/" + DownloadBaseLockName);
  const std::string first = downloadFolder("1a", "Eins^A", 1), second = downloadFolder("1c", "Drei^C", 3);
  form->AddDownloadedFolder(first);
  form->AddDownloadedFolder(second);
  EXPECT_EQ(patients(), (Texts{"Eins", "Drei"}));
  EXPECT_EQ(ReadTextFile(BaseDir + "/dirs.txt"), first + "\r\n" + second + "\r\n");
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_NE(boxes.boxes[0].text.find(BaseDir + "/" + DownloadBaseLockName), std::string::npos) << boxes.boxes[0].text;
}

// Fault guarded: a study cut off by kill -9 came back at the next start as if whole.
// The download thread runs in a process of its own, which is killed while the server
// holds back file k of a list of 20 (before its first byte, or half-way through it),
// at ten points of the list; then the next start finishes the folder.
TEST_F(PortalRequest, AListKilledAtTenPointsIsWholeAfterTheNextStart) {
  MaxDownloads = 0;
  // A server of its own, which outlives the ten starts on a busy machine.
  LocalHttpServer portal(LocalHttpServer::Mode::Plain, 600000);
  const auto requestedOf = [&](const std::string& target) {
    for (const HttpRequest& r : portal.requests())
      if (r.target == target) return true;
    return false;
  };
  struct Point {
    int file;
    bool halfWay;
  };
  const Point points[] = {{1, false}, {2, true}, {4, false}, {6, true}, {9, false},
                          {11, true}, {14, false}, {16, true}, {19, false}, {20, true}};
  const std::string root = BaseDir;
  int number = 0;
  for (const Point& point : points) {
    SCOPED_TRACE("file " + std::to_string(point.file) + (point.halfWay ? " half-way" : " before its first byte"));
    ++number;
    BaseDir = root + "/" + std::to_string(number);
    fs::create_directories(BaseDir);
    const std::string prefix = "/files/k" + std::to_string(number) + "/";
    std::vector<std::string> served;
    std::string list;
    for (int i = 1; i <= 20; ++i) {
      served.push_back(imageBytes("Punkt^" + std::to_string(number), 300 + number, i));
      HttpRoute route = HttpRoute::Ok(served.back());
      if (i == point.file) route.stallAfter = point.halfWay ? static_cast<long>(served.back().size() / 2) : 0;
      portal.route(prefix + "IM" + std::to_string(100 + i), route);
      list += portal.url(prefix + "IM" + std::to_string(100 + i)) + "\r\n";
    }
    WriteTextFile(BaseDir + "/list.txt", list);
    pid_t pid = 0;
    std::vector<std::string> args = {XLUMO_BUILD_DIR "/tests/download_list_helper", BaseDir, BaseDir + "/list.txt"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    const std::string held = prefix + "IM" + std::to_string(100 + point.file);
    const bool reached = PumpUntil([&] { return requestedOf(held); }, 60000);
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(reached);
    portal.route(held, HttpRoute::Ok(served[static_cast<size_t>(point.file - 1)]));

    // The next start: the sweep, then the folders of dirs.txt handed over.
    ASSERT_TRUE(TDownloadStore(BaseDir).Sweep());
    form->WebPortalLoadList.Clear();
    form->WebPortalLoadList.LoadFromFile(BaseDir + "/dirs.txt");
    ASSERT_EQ(form->WebPortalLoadList.Count(), 1);
    const std::string folder = form->WebPortalLoadList[0];
    form->ListSavedDownloadFolders();
    const size_t scans = form->scanned.size();
    ASSERT_TRUE(PostDataformCommand(std::string(CommandPrefix) + "PATH:" + folder));
    ASSERT_TRUE(PumpUntil([&] { return form->scanned.size() > scans; }, 60000));
    EXPECT_EQ(form->scanned.back(), folder);
    for (int i = 1; i <= 20; ++i)
      EXPECT_EQ(ReadTextFile(folder + "/IM" + std::to_string(100 + i)), served[static_cast<size_t>(i - 1)]) << i;
    for (const auto& entry : fs::directory_iterator(folder))
      EXPECT_EQ(entry.path().filename().string().rfind(".xlumo-", 0) == 0,
                entry.path().filename() == ".xlumo-sources") << entry.path();
    EXPECT_EQ(rowsBelow(folder), 20u);
    TDownloadSources sources;
    ASSERT_TRUE(sources.Load(folder));
    EXPECT_EQ(sources.State(), TDownloadSources::TState::Complete);
    EXPECT_TRUE(boxes.boxes.empty());
    if (HasFailure()) break;
  }
}

// The close as it reaches the downloads: first the abort flag, then, once the handlers
// below it have returned, the web portal's shut-down (the download thread's stop first).
class PortalClose : public PortalRequest {
protected:
  void Close() {
    AbortFlag = true;
    form->ShutDownPortal();
    Application->ProcessMessages();
  }
};

// Fault guarded: a close while an index file was read, while the portal's answer to the
// taken list stalled, or with lists queued left their files in the base folder for good.
// What the lists were is kept in the queue file.
TEST_F(PortalClose, WhileAListIsReadNothingIsLeftBehind) {
  server.route("/files/r/list.txt", HttpRoute::Ok(urlLines(99999)));
  server.route("/inc/delList.asp", HttpRoute::Ok("ok"));
  int passes = 0;
  size_t listsAtTheClose = 0;
  Repeat([&] {
    const bool reading = form->DownloadPanel && form->DownloadPanel->DOWNLOAD_STATUS->Caption() == "Lese Index Datei...";
    if (passes == 0 && !reading) return false;
    // The third pass from there is one of the list's own.
    if (++passes < 3) return false;
    listsAtTheClose = listFilesIn(BaseDir).size();
    AbortFlag = true;
    return true;
  });
  form->StartPortalDownload(server.url("/files/r/list.txt"));
  ASSERT_TRUE(PumpUntil([] { return AbortFlag; }, 30000));
  EXPECT_EQ(listsAtTheClose, 1u);
  Close();
  EXPECT_EQ(PortalLeftovers(BaseDir), Texts{"queue.txt"});
}

TEST_F(PortalClose, WhileThePortalsAnswerStallsNothingIsLeftBehind) {
  server.route("/files/d/list.txt", HttpRoute::Ok(server.url("/files/d/IM00001") + "\r\n"));
  HttpRoute stalled = HttpRoute::Ok("ok");
  stalled.delayMs = 60000;
  server.route("/inc/delList.asp", stalled);
  Repeat([&] {
    if (!Requested("/inc/delList.asp")) return false;
    AbortFlag = true;
    return true;
  });
  form->StartPortalDownload(server.url("/files/d/list.txt"));
  Close();
  EXPECT_EQ(PortalLeftovers(BaseDir), Texts{"queue.txt"});
}

struct ListsAtACloseCase {
  const char* name;
  int32_t maxDownloads;
  bool atPath;  // the close comes as the first list's PATH arrives (one link); else during
                // its file, with two more lists queued
};
void PrintTo(const ListsAtACloseCase& c, std::ostream* os) { *os << c.name; }

class ListsAtAClose : public PortalClose, public testing::WithParamInterface<ListsAtACloseCase> {
protected:
  std::string image(int k) const { return server.url("/files/q" + std::to_string(k) + "/IM00001"); }
  std::string list(int k) const { return server.url("/files/q" + std::to_string(k) + "/list.txt"); }
  // The GETs of the target that fetch it (not those that ask whether it changed).
  size_t fetches(const std::string& Target) const {
    size_t n = 0;
    for (const HttpRequest& r : server.requests())
      n += r.method == "GET" && r.target == Target && r.headers.count("if-none-match") == 0 &&
           r.headers.count("if-modified-since") == 0;
    return n;
  }
};

// Fault guarded: the list the thread was downloading at a close was lost when the close
// deleted its folder (MaxDownloads 0), or fetched twice when it was kept beside its
// folder; a folder whose PATH came after the close stayed on disk with MaxDownloads 0.
// Each list is either in the queue file or its folder is in dirs.txt, and the next
// start fetches each file once, in the order of the links.
TEST_P(ListsAtAClose, EachListIsKeptInTheQueueOrInItsFolderAndFetchedOnceMore) {
  const ListsAtACloseCase& c = GetParam();
  MaxDownloads = c.maxDownloads;
  const int links = c.atPath ? 1 : 3;
  const char* const names[] = {"Erst", "Zweit", "Dritt"};
  for (int k = 0; k < links; ++k) {
    HttpRoute slow = HttpRoute::Ok(imageBytes(std::string(names[k]) + "^Q", 95 + k, 1));
    if (!c.atPath) slow.delayMs = 60000;
    server.route("/files/q" + std::to_string(k) + "/IM00001", slow);
    server.route("/files/q" + std::to_string(k) + "/list.txt", HttpRoute::Ok(image(k) + "\r\n"));
  }
  server.route("/inc/delList.asp", HttpRoute::Ok("ok"));
  std::string folder;
  int texts = 0;
  form->onCommand = [&](const std::string& Command) {
    texts += Command.rfind("TEXT:", 0) == 0;
    // The thread's PATH comes after the close has begun: it is not handled.
    if (!c.atPath || Command.rfind("PATH:", 0) != 0) return;
    folder = Command.substr(5);
    AbortFlag = true;
  };
  for (int k = 0; k < links; ++k) ASSERT_TRUE(PostText("/files/q" + std::to_string(k) + "/list.txt"));
  if (c.atPath) {
    ASSERT_TRUE(PumpUntil([] { return AbortFlag; }, 30000));
  } else {
    // The later links are taken, whether their lists have come yet or wait behind the
    // first list's file for the library.
    ASSERT_TRUE(PumpUntil([&] { return fetches("/files/q0/IM00001") == 1 && texts == links; }, 30000));
    folder = form->WebPortalDirList[0];
  }
  Close();
  EXPECT_EQ(form->scanned, Texts{});

  // The cut list stays in its folder, or, when the close deletes the folder, is kept.
  Texts kept, dirs;
  const bool cutFolderStays = c.maxDownloads != 0;
  for (int k = 0; k < links; ++k) {
    if (k == 0 && (cutFolderStays || c.atPath)) continue;
    kept.push_back(std::string(CommandPrefix) + "TEXT:" + list(k));
    kept.push_back("\t" + image(k));
  }
  EXPECT_EQ(linesOfFile(BaseDir + "/queue.txt"), kept);
  if (cutFolderStays) {
    dirs.push_back(folder);
    TDownloadSources sources;
    ASSERT_TRUE(sources.Load(folder));
    EXPECT_EQ(sources.State(), c.atPath ? TDownloadSources::TState::Complete : TDownloadSources::TState::Running);
  }
  EXPECT_EQ(linesOfFile(BaseDir + "/dirs.txt"), dirs);
  EXPECT_EQ(fs::exists(folder), cutFolderStays);
  EXPECT_EQ(PortalLeftovers(BaseDir), kept.empty() ? Texts{} : Texts{"queue.txt"});

  // The next start, with a portal that answers at once.
  for (int k = 0; k < links; ++k)
    server.route("/files/q" + std::to_string(k) + "/IM00001",
                 HttpRoute::Ok(imageBytes(std::string(names[k]) + "^Q", 95 + k, 1)));
  const size_t before = server.requests().size();
  nextStart();
  const size_t shown = c.atPath && !cutFolderStays ? 0 : static_cast<size_t>(links);
  ASSERT_TRUE(PumpUntil([&] { return form->scanned.size() == shown && !form->DownloadPanel; }, 60000))
      << form->scanned.size();
  EXPECT_EQ(patients().size(), shown);
  EXPECT_FALSE(fs::exists(BaseDir + "/queue.txt"));
  // No index is asked for again; an image once more where it had not arrived, in the
  // order of the links, the cut folder's first as its link came first.
  Texts again;
  for (size_t i = before; i < server.requests().size(); ++i) again.push_back(server.requests()[i].target);
  Texts expected;
  if (!c.atPath)
    for (int k = 0; k < links; ++k) expected.push_back("/files/q" + std::to_string(k) + "/IM00001");
  EXPECT_EQ(again, expected);
  EXPECT_EQ(linesOfFile(BaseDir + "/dirs.txt").size(), shown);
  if (cutFolderStays) {
    EXPECT_EQ(form->scanned.front(), folder);
  }
  EXPECT_TRUE(boxes.boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Table, ListsAtAClose,
                         testing::Values(ListsAtACloseCase{"during_a_file_folders_kept", 10, false},
                                         ListsAtACloseCase{"during_a_file_folders_go", 0, false},
                                         ListsAtACloseCase{"at_its_path_folders_kept", 10, true},
                                         ListsAtACloseCase{"at_its_path_folders_go", 0, true}),
                         [](const auto& i) { return std::string(i.param.name); });

// Fault guarded: ten links of one burst were fetched last-in first-out, so the link
// clicked first came last.
TEST_F(PortalRequest, TheLinksOfABurstAreFetchedInTheOrderTheyCame) {
  constexpr int kLinks = 10;
  for (int k = 0; k < kLinks; ++k) {
    const std::string link = "/files/b" + std::to_string(k) + "/";
    server.route(link + "IM00001", HttpRoute::Ok(imageBytes("Folge" + std::string(1, char('A' + k)) + "^F", 130 + k, 1)));
    server.route(link + "list.txt", HttpRoute::Ok(server.url(link + "IM00001") + "\r\n"));
  }
  server.route("/inc/delList.asp", HttpRoute::Ok("ok"));
  for (int k = 0; k < kLinks; ++k) ASSERT_TRUE(PostText("/files/b" + std::to_string(k) + "/list.txt"));
  ASSERT_TRUE(PumpUntil([&] { return form->scanned.size() == size_t(kLinks); }, 120000)) << form->scanned.size();
  Texts expected, lists, images;
  for (int k = 0; k < kLinks; ++k) expected.push_back("/files/b" + std::to_string(k) + "/");
  for (const std::string& target : requested("/files/b"))
    (target.find("list.txt") != std::string::npos ? lists : images).push_back(target.substr(0, target.rfind('/') + 1));
  EXPECT_EQ(lists, expected);
  EXPECT_EQ(images, expected);
  // The folders are listed in that order, each with its own study.
  ASSERT_EQ(form->WebPortalDirList.Count(), kLinks);
  std::string dirs;
  for (int k = 0; k < kLinks; ++k) {
    EXPECT_EQ(form->scanned[static_cast<size_t>(k)], form->WebPortalDirList[k]);
    dirs += form->WebPortalDirList[k] + "\r\n";
  }
  EXPECT_EQ(ReadTextFile(BaseDir + "/dirs.txt"), dirs);
  EXPECT_TRUE(boxes.boxes.empty());
}

// ---- a close while links are on their way ---------------------------------------------------

struct CloseCase {
  const char* name;
  const char* stalled;     // the target that answers only after the close
  const char* closeAfter;  // the close comes once this target has been requested (0: before the links)
  bool secondLater;        // the second link comes once the stalled target has been requested, and the
                           // close once its list file is made
  Texts kept;              // the queue file: {a} and {b} stand for the links, {a1} and {b1} for their images
  Texts shown;             // the patients after the next start
};
void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class LinkAtAClose : public PortalRequest, public testing::WithParamInterface<CloseCase> {
protected:
  std::string fill(std::string text) const {
    for (const auto& [mark, value] : {std::pair<std::string, std::string>{"{a}", server.url("/files/a/list.txt")},
                                      {"{b}", server.url("/files/b/list.txt")},
                                      {"{a1}", server.url("/files/a/IM00001")},
                                      {"{b1}", server.url("/files/b/IM00001")}}) {
      const size_t at = text.find(mark);
      if (at != std::string::npos) text.replace(at, mark.size(), value);
    }
    return text;
  }
  void routeLinks() {
    server.route("/files/a/IM00001", HttpRoute::Ok(imageBytes("Erster^E", 150, 1)));
    server.route("/files/b/IM00001", HttpRoute::Ok(imageBytes("Zweiter^Z", 151, 1)));
    server.route("/files/a/list.txt", HttpRoute::Ok(fill("{a1}\r\n")));
    server.route("/files/b/list.txt", HttpRoute::Ok(fill("{b1}\r\n")));
    server.route("/inc/delList.asp", HttpRoute::Ok("ok"));
  }
};

// Fault guarded: a link taken just before a close was lost: its start had been told
// yes, nothing was fetched and nothing was said.
TEST_P(LinkAtAClose, IsKeptAndFetchedByTheNextStart) {
  const CloseCase& c = GetParam();
  routeLinks();
  if (*c.stalled) {
    HttpRoute stalled = HttpRoute::Ok(std::string(100000, 'x'));
    stalled.stallAfter = 100;
    server.route(c.stalled, stalled);
  }
  if (!c.closeAfter) {
    // The close came during the start: its own link, and one handed over meanwhile.
    AbortFlag = true;
    form->QueuePortalLink(fill("{a}"));
    form->QueuePortalLink(fill("{b}"));
  } else {
    bool second = !c.secondLater;
    Repeat([&] {
      if (!second) {
        second = Requested(c.stalled) && PostText("/files/b/list.txt");
        return false;
      }
      // Taken, it waits for the portal that the first list's file holds.
      if (c.secondLater ? listFilesIn(BaseDir).empty() : !Requested(c.closeAfter)) return false;
      AbortFlag = true;
      return true;
    });
    ASSERT_TRUE(PostText("/files/a/list.txt"));
    if (!c.secondLater) {
      ASSERT_TRUE(PostText("/files/b/list.txt"));
    }
    ASSERT_TRUE(PumpUntil([] { return AbortFlag; }, 30000));
  }
  // What the close's messages bring is dropped.
  Application->ProcessMessages();
  form->ShutDownPortal();
  Texts kept;
  for (const std::string& line : c.kept) kept.push_back(fill(line[0] == '\t' ? line : CommandPrefix + line));
  EXPECT_EQ(linesOfFile(BaseDir + "/queue.txt"), kept);

  // The next start, with a portal that answers.
  routeLinks();
  AbortFlag = false;
  form->RunKeptCommands();
  ASSERT_TRUE(PumpUntil([&] { return patients().size() == c.shown.size(); }, 60000)) << patients().size();
  // Each command has left the queue file, once its list was carried out far enough.
  EXPECT_FALSE(fs::exists(BaseDir + "/queue.txt"));
  Texts shown = patients();
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(shown, c.shown);
  // A list that came with its link is not asked of the portal again.
  for (const char* link : {"a", "b"}) {
    const std::string image = "\t" + server.url(std::string("/files/") + link + "/IM00001");
    if (std::find(kept.begin(), kept.end(), image) != kept.end()) {
      EXPECT_EQ(requested(std::string("/files/") + link + "/list.txt").size(), 1u) << link;
    }
  }
  EXPECT_TRUE(boxes.boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, LinkAtAClose,
    testing::Values(CloseCase{"during_the_start", "", nullptr, false, {"TEXT:{a}", "TEXT:{b}"}, {"Erster", "Zweiter"}},
                    CloseCase{"while_the_first_index_comes", "/files/a/list.txt", "/files/a/list.txt", false,
                              {"TEXT:{a}", "TEXT:{b}"}, {"Erster", "Zweiter"}},
                    CloseCase{"while_the_portal_is_told", "/inc/delList.asp", "/inc/delList.asp", false,
                              {"TEXT:{a}", "\t{a1}", "TEXT:{b}"}, {"Erster", "Zweiter"}},
                    // The first list is being downloaded: its folder is in dirs.txt.
                    CloseCase{"while_the_first_list_is_fetched", "/files/a/IM00001", "", true, {"TEXT:{b}"},
                              {"Zweiter"}}),
    [](const auto& i) { return std::string(i.param.name); });

}  // namespace

// The folder scan and the opening of studies and series, on sample media written by
// make-sample-medium and read through the real rendering library.
#include "DataformTestSupport.h"

#include "CoreText.h"
#include "DicomFiles.h"
#include "DicomWrapper.h"
#include "Folders.h"
#include "FormTables.h"
#include "ImmutableFile.h"
#include "MonitorList.h"
#include "PasswordKey.h"
#include "PatientStudy.h"
#include "QVConfigRepository.h"
#include "RunProgram.h"
#include "Settings.h"
#include "TBitmap.h"
#include "TBrowserThumbnail.h"
#include "TQVPath.h"
#include "TScreen.h"
#include "TTimer.h"
#include "TempFolder.h"
#include "TextEdits.h"
#include "WinApi.h"

#include <dcmtk/dcmdata/dcpixel.h>
#include <dcmtk/dcmdata/dcpixseq.h>
#include <dcmtk/dcmdata/dcpxitem.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>

namespace {

namespace fs = std::filesystem;
using Calls = std::vector<std::string>;

// A sample medium in the folder: a CT study (a scout and Slices slices), an MR study,
// a CR and an XA study, each in its own sub-folder.
void makeMedium(const std::string& folder, int slices, const std::vector<std::string>& extra = {}) {
  std::vector<std::string> args{std::string(XLUMO_BUILD_DIR) + "/tools/bin/make-sample-medium", folder,
                                std::to_string(slices)};
  args.insert(args.end(), extra.begin(), extra.end());
  ASSERT_EQ(RunProgram(args), 0);
}

// The main window with its real scan, recording what it opens and asking for the
// password from a script.
class ScanDataform : public TNEWDATAFORM {
public:
  using TNEWDATAFORM::TNEWDATAFORM;
  void OpenBrowserItem(TElTreeItem* Item, TForm* Viewport) override {
    opened.push_back(GetKeyModality(ItemKeyText(Item)));
    openedKeys.push_back(ItemKeyText(Item));
    if (openForReal) TNEWDATAFORM::OpenBrowserItem(Item, Viewport);
  }
  void AddDownloadedFolder(const std::string& Folder) override {
    added.push_back(Folder + " after " + std::to_string(lvAllList.size()) + " rows");
  }
  void SetMonitorLayout(int32_t Monitor, int32_t Code) override {
    layouts.push_back(Code);
    TNEWDATAFORM::SetMonitorLayout(Monitor, Code);
  }
  bool AskPassword() override {
    ++asked;
    if (passwords.empty()) return false;
    ContentKey = ContentKeyOfPassword(passwords.front());
    passwords.erase(passwords.begin());
    return true;
  }
  Calls opened, openedKeys, added;
  std::vector<int32_t> layouts;
  std::vector<std::string> passwords;  // the answers; none left: cancel
  int asked = 0;
  bool openForReal = false;
};

class Scan : public testing::Test {
protected:
  void SetUp() override {
    ResetCore();
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    SetExeFolder(XLUMO_BIN_DIR "/");
    QVSingletonHolder<QVConfigRepository>::Instance().registerDirectory(TQVPath(XLUMO_BIN_DIR "/"));
    form = std::make_unique<ScanDataform>(nullptr);
    form->HandleNeeded();
    NEWDATAFORM = form.get();
    ASSERT_TRUE(UseRenderLibrary(*form));
    UseOneMonitor();
    PanelFormTable[0] = &panel;
    HostFormTable[0] = &host;
    for (size_t k = 0; k < 4; ++k) {
      ViewportTable[k] = &viewports[k];
      viewports[k].SetVisible(true);
    }
    ContentKey.clear();
    VPCTMR = 3;
    VPOTH = 0;
    ScoutHidden = false;
    ScoutOrientation4 = false;
  }
  void TearDown() override {
    form->Store.FreeAllSeries();
    panel.tree->Items()->Clear();
    ViewportTable = {};
    PanelFormTable = {};
    HostFormTable = {};
    FreeMonitorList();
    NEWDATAFORM = nullptr;
    form->RenderLib.WireStore(form->Store);
    form.reset();
    SetExeFolder("");
  }
  int scan(const std::string& folder) {
    StartPath = folder;
    return form->ScanContentFolder();
  }
  // The scan of the next start: nothing listed or loaded before.
  int scanAtTheNextStart(const std::string& folder) {
    form->Store.FreeAllSeries();
    panel.tree->Items()->Clear();
    form->lvAllList.clear();
    ScanDone = false;
    return scan(folder);
  }
  // The folder handed over by a second start, as its PATH comes to the running viewer.
  void handOver(const std::string& folder) {
    std::string text = "qorbo://PATH:" + folder;
    COPYDATASTRUCT record;
    record.cbData = static_cast<DWORD>(text.size() + 1);
    record.lpData = text.data();
    SendMessage(form->Handle(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&record));
    Application->ProcessMessages();
  }
  TElTreeItems* items() const { return panel.tree->Items(); }
  // The item of the study with that modality.
  TElTreeItem* study(const std::string& modality) const {
    for (int i = 0; i < items()->Count(); ++i) {
      TElTreeItem* item = items()->Item(i);
      if (TNEWDATAFORM::IsStudyKey(ItemKeyText(item)) && TNEWDATAFORM::GetKeyModality(ItemKeyText(item)) == modality)
        return item;
    }
    return nullptr;
  }
  // The images of each series item, as the browser counts them.
  std::vector<int32_t> seriesCounts() const {
    std::vector<int32_t> result;
    for (int i = 0; i < items()->Count(); ++i)
      if (TNEWDATAFORM::IsSeriesKey(ItemKeyText(items()->Item(i))))
        result.push_back(TNEWDATAFORM::GetKeyImageCount(ItemKeyText(items()->Item(i))));
    return result;
  }
  std::vector<int32_t> viewportSlots() const {
    std::vector<int32_t> result;
    for (const TestViewport& v : viewports) result.push_back(v.slot);
    return result;
  }

  CoreReset reset;
  TempFolder home, medium;
  std::unique_ptr<ScanDataform> form;
  TestPanel panel;
  TForm host{nullptr};
  TestViewport viewports[4];
  ScriptedMessageBoxes boxes;
};

TEST_F(Scan, AFolderWithoutIndexIsReadFileByFileGetsAContentXmlAndOpensItsOneStudy) {
  makeMedium(medium.path(), 2);
  Screen->SetCursor(crAppStart);
  EXPECT_EQ(scan(medium / "CT"), 0);
  EXPECT_TRUE(FileExists(medium / "CT/content.xml"));
  EXPECT_EQ(form->lvAllList.size(), 3u);  // the scout and two slices, once
  EXPECT_TRUE(form->lvTempList.empty());
  EXPECT_EQ(form->opened, Calls{"CT"});
  EXPECT_EQ(Screen->Cursor(), crDefault);
  EXPECT_TRUE(ScanDone);
}

// Fault: two patients of one name, birth date and sex but other Patient IDs were one
// patient item, and, from the folder's own index, their studies of one day and modality
// one study item, which the start opened with both patients' series. Each is a patient
// item of its own at the first start (file by file) and at the next (the index), nothing
// opens, each study item is one study (two of one day of a patient are two) and selects
// only its patient's images.
TEST_F(Scan, PatientsOfOneNameButOtherIdsAreItemsOfTheirOwnAndSelectOnlyTheirImages) {
  makeMedium(medium.path(), 2);
  const std::string folder = medium / "meier";
  ASSERT_TRUE(PatientStudy(medium / "CT", folder, "Meier^Hans", ".1", "MH-1", "19500101", "a"));
  ASSERT_TRUE(PatientStudy(medium / "CT", folder, "Meier^Hans", ".9", "MH-9", "19500101", "b"));
  ASSERT_TRUE(PatientStudy(medium / "CT", folder, "MEIER^HANS", ".2", "mh 1", "19500101", "c"));
  for (const bool next : {false, true}) {
    SCOPED_TRACE(next ? "the next start" : "the first start");
    ASSERT_EQ(next ? scanAtTheNextStart(folder) : scan(folder), 0);
    EXPECT_TRUE(FileExists(folder + "/content.xml"));
    EXPECT_TRUE(form->opened.empty());
    ASSERT_EQ(items()->RootCount(), 2);
    std::set<std::string> seen;
    for (int p = 0; p < 2; ++p) {
      TElTreeItem* patient = items()->RootItem(p);
      // Items that would read the same show their IDs.
      EXPECT_EQ(LowerCase(patient->Text()), std::string("meier^hans *01.01.1950 (id mh-") + (p == 0 ? "1)" : "9)"));
      // MH-1's two studies of one day, MH-9's one.
      ASSERT_EQ(patient->Count(), p == 0 ? 2 : 1);
      std::set<std::string> ids;
      for (int s = 0; s < patient->Count(); ++s) {
        TElTreeItem* study = patient->Children(s);
        EXPECT_EQ(study->Text(), "CT " + TNEWDATAFORM::StudyDateText(SplitBrowserKey(ItemKeyText(study))[3]));
        std::set<std::string> studies;
        for (int k = 0; k < study->Count(); ++k) {
          form->SelectSeriesImages(ItemKey(study->Children(k)));
          EXPECT_EQ(static_cast<int32_t>(form->lvSelectedList.size()),
                    TNEWDATAFORM::GetKeyImageCount(ItemKeyText(study->Children(k))));
          for (const TIndexRow& row : form->lvSelectedList) {
            ids.insert(UpperCase(Replaced(row.Column(IndexColumn::PatientId), " ", "-")));
            studies.insert(row.Identity.StudyUid);
          }
        }
        EXPECT_EQ(studies.size(), 1u);
        for (const std::string& uid : studies) EXPECT_TRUE(seen.insert(uid).second) << uid;
      }
      EXPECT_EQ(ids, (std::set<std::string>{p == 0 ? "MH-1" : "MH-9"}));
    }
  }
}

TEST_F(Scan, ContentInvComesBeforeContentXml) {
  makeMedium(medium.path(), 1);
  form->BuildContentXml(medium / "CT");
  // A content.inv whose first line is no number gives no rows.
  medium.write("CT/content.inv", "x\n");
  EXPECT_EQ(form->ReadContentIndex(medium / "CT", false), -1);
  EXPECT_TRUE(form->lvTempList.empty());
  // An index that cannot be read (here a folder in its place) counts as missing.
  fs::remove(medium / "CT/content.inv");
  fs::create_directory(medium / "CT/CONTENT.INV");
  EXPECT_EQ(form->ReadContentIndex(medium / "CT", false), 0);
  EXPECT_EQ(form->lvTempList.size(), 2u);
}

// Faults: an empty content.xml hid the images copied into its folder later, and
// files without pixel data (a text, zeros, a header alone) became patients.
TEST_F(Scan, AFolderWithoutImagesGetsNoIndexAndFindsTheImagesCopiedLater) {
  medium.makeFolder("later");
  medium.write("later/readme.txt", "Patienten-CD");
  medium.write("later/zeros.bin", std::string(1 << 20, '\0'));
  dicomfiles::Image header;
  header.noPixels = true;
  ASSERT_TRUE(dicomfiles::write(header, medium / "later/header.dcm"));
  EXPECT_EQ(scan(medium / "later"), 0);
  EXPECT_FALSE(FileExists(medium / "later/content.xml"));
  EXPECT_TRUE(form->lvAllList.empty());
  EXPECT_EQ(items()->Count(), 0);
  EXPECT_TRUE(form->opened.empty());

  // An index another program wrote that lists no image counts as none.
  medium.write("later/CONTENT.XML", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<content/>\n");
  ASSERT_TRUE(dicomfiles::write(dicomfiles::Image(), medium / "later/IM1"));
  EXPECT_EQ(scan(medium / "later"), 0);
  EXPECT_EQ(form->lvAllList.size(), 1u);
  EXPECT_EQ(items()->Count(), 3);  // patient, study, series
  std::ifstream in(medium / "later/CONTENT.XML");
  const std::string index{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_NE(index.find("<filename>IM1</filename>"), std::string::npos);
  EXPECT_EQ(index.find("<dicom>"), index.rfind("<dicom>"));
}

// Fault guarded: the part file of a download cut off by a kill was listed as an image,
// by the scan and in the content.xml it wrote: the series showed "2 Bilder", one of
// them "BILD NICHT VERFÜGBAR".
TEST_F(Scan, TheProgramsTemporaryFilesAreNeverListed) {
  const auto image = [](int number) {
    dicomfiles::Image image;
    image.sopUid += "." + std::to_string(number);
    image.instanceNumber = std::to_string(number);
    return image;
  };
  medium.makeFolder("1a");
  ASSERT_TRUE(dicomfiles::write(image(1), medium / "1a/IM00001"));
  // A download's part file, a file being rewritten and a list, all of DICOM bytes.
  ASSERT_TRUE(dicomfiles::write(image(2), medium / "1a/.xlumo-Ab3dE9.part"));
  ASSERT_TRUE(dicomfiles::write(image(3), medium / "1a/IM00003.tmp0123456789ab"));
  ASSERT_TRUE(dicomfiles::write(image(4), medium / "1a/xlumo-list-x0dBxE"));
  EXPECT_EQ(scan(medium / "1a"), 0);
  ASSERT_EQ(form->lvAllList.size(), 1u);
  EXPECT_EQ(form->lvAllList[0].Column(IndexColumn::FileName), medium / "1a/IM00001");
  std::ifstream in(medium / "1a/content.xml");
  const std::string index{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(index.find("<dicom>"), index.rfind("<dicom>")) << index;
  EXPECT_NE(index.find("<filename>IM00001</filename>"), std::string::npos);

  // An index written before, with an entry of such a file, gives it no row.
  medium.makeFolder("1b");
  for (int n = 1; n <= 2; ++n)
    ASSERT_TRUE(dicomfiles::write(image(n), medium / ("1b/IM0000" + std::to_string(n))));
  form->BuildContentXml(medium / "1b");
  std::ifstream written(medium / "1b/content.xml");
  std::string text{std::istreambuf_iterator<char>(written), std::istreambuf_iterator<char>()};
  const size_t at = text.find("<filename>IM00002</filename>");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 28, "<filename>.xlumo-Qw3rT9.part</filename>");
  medium.write("1b/content.xml", text);
  fs::rename(medium / "1b/IM00002", medium / "1b/.xlumo-Qw3rT9.part");
  EXPECT_EQ(form->ReadContentIndex(medium / "1b", false), 0);
  ASSERT_EQ(form->lvTempList.size(), 1u);
  EXPECT_EQ(form->lvTempList[0].Column(IndexColumn::FileName), medium / "1b/IM00001");
  form->lvTempList.clear();
}

// Fault: a folder that takes no content.xml was read file by file without end.
TEST_F(Scan, AFolderThatTakesNoContentXmlKeepsTheRowsOfItsFilePass) {
  makeMedium(medium.path(), 2);
  fs::create_directory(medium / "CT/content.xml");
  EXPECT_EQ(scan(medium / "CT"), 0);
  EXPECT_EQ(form->lvAllList.size(), 3u);
  EXPECT_EQ(form->opened, Calls{"CT"});
}

// Counts the opens of the files of a folder from its construction on.
class FileOpens {
public:
  explicit FileOpens(const std::string& Folder) : fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    EXPECT_GE(inotify_add_watch(fd, Folder.c_str(), IN_OPEN), 0);
  }
  ~FileOpens() { close(fd); }
  // The opens of each file since the last call, by name.
  std::map<std::string, int> Take() {
    std::map<std::string, int> opens;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
      for (char* at = buffer; at < buffer + n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(at);
        if (event->len > 0) ++opens[event->name];
        at += sizeof(inotify_event) + event->len;
      }
    return opens;
  }

private:
  int fd;
};

// Guards the rule that a folder that takes no index (here an immutable one, as a
// read-only medium) has none built: its files are read once, for their rows, and not
// again for an index that could not be written. So is an index of the earlier form there.
TEST_F(Scan, AFolderThatTakesNoIndexHasItsFilesReadOnce) {
  makeMedium(medium.path(), 2);
  const std::vector<std::string> files{"IM00000", "IM00001", "IM00002"};
  const auto readOnce = [&](std::map<std::string, int> opens) {
    for (const std::string& name : files) EXPECT_EQ(opens[name], 1) << name;
  };
  {
    const ImmutableFile held(medium / "CT");
    if (!held.Held()) GTEST_SKIP() << "no immutable folders here";
    FileOpens opens(medium / "CT");
    EXPECT_EQ(scan(medium / "CT"), 0);
    EXPECT_FALSE(FileExists(medium / "CT/content.xml"));
    EXPECT_EQ(form->lvAllList.size(), 3u);
    EXPECT_EQ(form->opened, Calls{"CT"});
    readOnce(opens.Take());
  }
  // Its own index of the earlier form, without change times and inode numbers, which a
  // folder that takes it gets written anew.
  form->BuildContentXml(medium / "CT");
  const std::string index = medium.read("CT/content.xml");
  const std::string earlier =
      WithoutElements(WithoutElements(index, "<changed>", "</changed>"), "<inode>", "</inode>");
  ASSERT_NE(earlier, index);
  medium.write("CT/content.xml", earlier);
  const ImmutableFile held(medium / "CT");
  ASSERT_TRUE(held.Held());
  FileOpens opens(medium / "CT");
  EXPECT_EQ(scanAtTheNextStart(medium / "CT"), 0);
  EXPECT_EQ(form->lvAllList.size(), 3u);
  EXPECT_EQ(medium.read("CT/content.xml"), earlier);
  std::map<std::string, int> opened = opens.Take();
  for (const std::string& name : files) EXPECT_EQ(opened[name], 0) << name;
}

// The picture of every series item, in the tree's order; null where it has none.
std::vector<QImage> seriesPictures(TElTreeItems* items) {
  std::vector<QImage> pictures;
  for (int i = 0; i < items->Count(); ++i) {
    TElTreeItem* item = items->Item(i);
    if (!TNEWDATAFORM::IsSeriesKey(ItemKeyText(item))) continue;
    const bool has = item->StylesCount() > 0 && item->Styles(0)->HasPicture();
    pictures.push_back(has ? item->Styles(0)->Picture()->Image().convertToFormat(QImage::Format_RGB32) : QImage());
  }
  return pictures;
}

// The picture of the series item of a folder's one image.
QImage seriesPicture(TElTreeItems* items) {
  for (const QImage& picture : seriesPictures(items))
    if (!picture.isNull()) return picture;
  return QImage();
}

// A JPEG 2000 image, which the toolkit here cannot decode.
bool writeUndecodable(const std::string& path) {
  dicomfiles::Image image;
  image.sopUid += ".99";
  DcmFileFormat file = dicomfiles::make(image);
  auto* sequence = new DcmPixelSequence(DcmTag(DCM_PixelSequenceTag));
  sequence->insert(new DcmPixelItem(DcmTag(DCM_Item, EVR_OB)));
  auto* fragment = new DcmPixelItem(DcmTag(DCM_Item, EVR_OB));
  const Uint8 bytes[16] = {0xFF, 0x4F, 0xFF, 0x51};
  fragment->putUint8Array(bytes, sizeof bytes);
  sequence->insert(fragment);
  auto* pixels = new DcmPixelData(DCM_PixelData);
  pixels->putOriginalRepresentation(EXS_JPEG2000LosslessOnly, nullptr, sequence);
  file.getDataset()->insert(pixels, OFTrue);
  return file.saveFile(path.c_str(), EXS_JPEG2000LosslessOnly).good();
}

// A copy of a DICOM file as another image: its SOP Instance UID ends in Suffix.
void copyAsNewImage(const std::string& From, const std::string& To, const std::string& Suffix) {
  DcmFileFormat file;
  ASSERT_TRUE(file.loadFile(From.c_str()).good()) << From;
  OFString uid;
  file.getDataset()->findAndGetOFString(DCM_SOPInstanceUID, uid);
  file.getDataset()->putAndInsertString(DCM_SOPInstanceUID, (uid + Suffix.c_str()).c_str());
  ASSERT_TRUE(file.saveFile(To.c_str()).good()) << To;
}

// Faults: the series of a folder that takes no thumbnail, or whose image cannot be
// decoded, had a blank row.
TEST_F(Scan, EverySeriesItemHasAPicture) {
  medium.makeFolder("written");
  medium.makeFolder("readonly");
  medium.makeFolder("undecodable");
  // The same picture, of two images.
  dicomfiles::Image image;
  ASSERT_TRUE(dicomfiles::write(image, medium / "written/IM1"));
  image.sopUid += ".2";
  ASSERT_TRUE(dicomfiles::write(image, medium / "readonly/IM1"));
  // A file in place of the thumb folder: no thumbnail can be written there.
  medium.write("readonly/Thumb", "");
  ASSERT_TRUE(writeUndecodable(medium / "undecodable/IM1"));

  scan(medium / "written");
  ASSERT_TRUE(FileExists(medium / "written/Thumb/IM1.bmp"));
  const QImage written = seriesPicture(items());
  panel.tree->Items()->Clear();
  scan(medium / "readonly");
  EXPECT_EQ(seriesPicture(items()), written);
  panel.tree->Items()->Clear();
  scan(medium / "undecodable");
  EXPECT_EQ(form->lvAllList.size(), 3u);
  TBrowserThumbnail reference(form->Store, form->RenderLib);
  ASSERT_TRUE(reference.ErrorPicture(XLUMO_BIN_DIR "/error.dcm"));
  const QImage error = reference.ErrorPicture("")->Image().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(seriesPicture(items()), error);
  EXPECT_NE(error, written);
}

TEST_F(Scan, AMissingFolderReadsTheIndexedFirstLevelFoldersOfItsDrive) {
  makeMedium(medium.path(), 1);
  for (const char* name : {"A", "DICOM VIEWER", "dicom viewer", "plain"}) {
    fs::create_directories(home / (std::string("drive/") + name));
    if (std::string(name) == "plain") continue;
    // Each folder a study of its own.
    for (const fs::directory_entry& f : fs::directory_iterator(medium / "CT"))
      copyAsNewImage(f.path(), home / (std::string("drive/") + name + "/" + f.path().filename().string()),
                     std::string(".") + std::to_string(name[0]));
    form->BuildContentXml(home / (std::string("drive/") + name));
  }
  form->lvTempList.clear();
  form->DriveRootOf = [&](const std::string&) { return home / "drive"; };
  form->ContentListBox.Add("left over");
  EXPECT_EQ(scan(home / "drive/missing/CD"), 0);
  ASSERT_EQ(form->ContentListBox.Count(), 3);
  EXPECT_EQ(form->ContentListBox[0], home / "drive/A");
  EXPECT_EQ(form->ContentListBox[1], home / "drive/dicom viewer");
  EXPECT_EQ(form->lvAllList.size(), 4u);  // two folders of two images each
  // A relative text has no drive: nothing is read and the scan completes.
  form->DriveRootOf = nullptr;
  EXPECT_EQ(scan("Bad"), 0);
  EXPECT_EQ(form->ContentListBox.Count(), 0);
}

TEST_F(Scan, TheRightPasswordIsAskedForUntilTheFilesDecrypt) {
  makeMedium(medium.path(), 1, {"--wrap", "encrypted", "--password", "geheim"});
  form->passwords = {"falsch", "geheim"};
  EXPECT_EQ(scan(medium / "CT"), 0);
  EXPECT_EQ(form->asked, 2);
  EXPECT_EQ(form->lvAllList.size(), 2u);
}

// ---- wrapped files that cannot be rewritten ----------------------------------------

// The bytes of the regular files of a folder, by name.
std::map<std::string, std::string> fileContents(const std::string& Folder) {
  std::map<std::string, std::string> files;
  for (const fs::directory_entry& f : fs::directory_iterator(Folder)) {
    if (!f.is_regular_file()) continue;
    std::ifstream in(f.path(), std::ios::binary);
    files[f.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

// The regular files of a folder held locked as another program holds a file it uses:
// nobody may rewrite them, the super-user included.
class HeldFiles {
public:
  explicit HeldFiles(const std::string& Folder) {
    for (const auto& [name, bytes] : fileContents(Folder)) {
      const int fd = open((Folder + "/" + name).c_str(), O_RDONLY | O_CLOEXEC);
      EXPECT_EQ(flock(fd, LOCK_EX), 0) << name;
      fds.push_back(fd);
    }
  }
  ~HeldFiles() {
    for (int fd : fds) close(fd);
  }

private:
  std::vector<int> fds;
};

// The images loaded into the store and how many of them show the error image.
std::pair<int, int> loadedImages(TImageStore& Store) {
  std::pair<int, int> counts{0, 0};
  for (int32_t slot = 0; slot < kStoreSlots; ++slot) {
    const TSeriesRecord* series = Store.SeriesRecords(slot);
    for (int32_t image = 1; series && image <= series->ImageCount; ++image) {
      const TImageRecord* record = Store.ImageRecords(slot, image);
      if (!record) continue;
      ++counts.first;
      counts.second += record->ErrorImage;
    }
  }
  return counts;
}

// A compressed wrapper cut before its payload element: no file can be had from it.
std::string brokenWrapper() {
  const std::string wrapper = dicomwrapper::MakeWrapper(dicomwrapper::SopClassOf(dicomwrapper::Kind::Compressed),
                                                        dicomwrapper::Compress("payload"));
  return wrapper.substr(0, wrapper.find("\x11\x99\x10\x10"));
}

struct WrappedCase {
  const char* name;
  const char* kind;  // of make-sample-medium's --wrap
  bool held;
};
void PrintTo(const WrappedCase& c, std::ostream* os) { *os << c.name; }

class ScanWrapped : public Scan, public testing::WithParamInterface<WrappedCase> {};

// Fault: a wrapped study on a read-only medium listed no patient and said nothing.
TEST_P(ScanWrapped, EveryWrapperIsListedAndShownAndOnlyAWritableFolderChanges) {
  const WrappedCase& c = GetParam();
  makeMedium(medium.path(), 2, {"--wrap", c.kind, "--password", "geheim"});
  medium.write("CT/BROKEN", brokenWrapper());
  const auto before = fileContents(medium / "CT");
  std::unique_ptr<HeldFiles> held(c.held ? new HeldFiles(medium / "CT") : nullptr);
  form->passwords = {"geheim"};
  form->openForReal = true;
  EXPECT_EQ(scan(medium / "CT"), 0);
  EXPECT_EQ(form->asked, std::string(c.kind) == "compressed" ? 0 : 1);
  EXPECT_EQ(form->lvAllList.size(), 3u);
  EXPECT_EQ(form->opened, Calls{"CT"});
  for (int i = 0; i < items()->Count(); ++i) {
    TElTreeItem* item = items()->Item(i);
    if (TNEWDATAFORM::IsSeriesKey(ItemKeyText(item))) {
      EXPECT_TRUE(item->StylesCount() > 0 && item->Styles(0)->HasPicture()) << ItemKeyText(item);
    }
  }
  // The scout series, the slices and the scout beside them, each image its own.
  EXPECT_EQ(loadedImages(form->Store), std::make_pair(4, 0));
  // The broken wrapper is told of.
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "Dateien konnten nicht gelesen werden: 1\n" + medium / "CT");
  EXPECT_EQ(boxes.boxes[0].caption, "xLumo - Err");

  const auto after = fileContents(medium / "CT");
  if (c.held) {
    // Nothing written; no index that would leave the wrappers out for good.
    EXPECT_EQ(after, before);
  } else {
    // Unwrapped in place, and read again through the index written then.
    EXPECT_EQ(after.count("content.xml"), 1u);
    EXPECT_EQ(after.at("BROKEN"), before.at("BROKEN"));
    int rewritten = 0;
    for (const auto& [name, bytes] : before) rewritten += after.count(name) && after.at(name) != bytes;
    EXPECT_EQ(rewritten, 3);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ScanWrapped,
                         testing::Values(WrappedCase{"compressed_rewritten", "compressed", false},
                                         WrappedCase{"compressed_held", "compressed", true},
                                         WrappedCase{"encrypted_held", "encrypted", true},
                                         WrappedCase{"both_held", "both", true}),
                         [](const auto& i) { return std::string(i.param.name); });

// A folder of good images (plain or wrapped, the content key known or asked for) with one
// wrapper of the kind cut inside its payload, which sorts first, among or after them.
struct DamagedCase {
  const char* name;
  const char* wrap;  // make-sample-medium's --wrap of the good images; null: plain ones
  dicomwrapper::Kind damaged;
  bool keyKnown;  // the content key opens the good images before the scan
  int asked;      // password dialogs, each answered with the right one
  size_t kept = 200;  // bytes of the wrapper kept after its payload's tag
};
void PrintTo(const DamagedCase& c, std::ostream* os) { *os << c.name; }

class ScanDamaged : public Scan, public testing::WithParamInterface<std::tuple<DamagedCase, const char*>> {};

// Fault: a compressed wrapper cut inside its payload brought the password dialog, and
// after "Abbrechen" nothing of the folder was listed; a damaged encrypted one asked for
// the password that had opened the others until it was given up, and among plain images
// for the right password again and again. The damaged file is told of once, in one box,
// and the good images are listed, at every position.
TEST_P(ScanDamaged, IsToldOfOnceAndTheGoodImagesAreListed) {
  const auto& [c, damagedName] = GetParam();
  const std::string key = ContentKeyOfPassword("geheim");
  std::vector<std::string> args{"--wrap", c.wrap ? c.wrap : "", "--password", "geheim"};
  makeMedium(medium.path(), 2, c.wrap ? args : std::vector<std::string>{});
  makeMedium(home / "plain", 1);
  const std::string wrapped = dicomwrapper::WrapFile(home.read("plain/CT/IM00001"), c.damaged, key);
  const std::string cut = wrapped.substr(0, wrapped.find("\x11\x99\x10\x10") + c.kept);
  ASSERT_LT(cut.size(), wrapped.size());
  medium.write(std::string("CT/") + damagedName, cut);
  if (c.keyKnown) ContentKey = key;
  form->passwords = {"geheim"};
  EXPECT_EQ(scan(medium / "CT"), 0);
  EXPECT_EQ(form->asked, c.asked);
  EXPECT_EQ(form->lvAllList.size(), 3u);
  EXPECT_EQ(form->opened, Calls{"CT"});
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "Dateien konnten nicht gelesen werden: 1\n" + medium / "CT");
  EXPECT_EQ(medium.read(std::string("CT/") + damagedName), cut);
  // The index written records it: it is not told of again.
  EXPECT_TRUE(FileExists(medium / "CT/content.xml"));
  form->asked = 0;
  ASSERT_EQ(scanAtTheNextStart(medium / "CT"), 0);
  EXPECT_EQ(form->asked, 0);
  EXPECT_EQ(form->lvAllList.size(), 3u);
  EXPECT_EQ(boxes.boxes.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScanDamaged,
    testing::Combine(
        testing::Values(DamagedCase{"compressed_among_plain", nullptr, dicomwrapper::Kind::Compressed, false, 0},
                        DamagedCase{"compressed_among_encrypted", "encrypted", dicomwrapper::Kind::Compressed, false, 1},
                        DamagedCase{"encrypted_among_encrypted_key_known", "encrypted",
                                    dicomwrapper::Kind::Encrypted, true, 0},
                        DamagedCase{"both_among_both_key_asked", "both", dicomwrapper::Kind::EncryptedCompressed,
                                    false, 1},
                        // Cut in its first block: the right password fits it, and no other.
                        DamagedCase{"encrypted_among_plain", nullptr, dicomwrapper::Kind::Encrypted, false, 1},
                        // Cut before its password check: no password can open it.
                        DamagedCase{"encrypted_head_among_plain", nullptr, dicomwrapper::Kind::Encrypted, false, 0,
                                    30}),
        // The good images are IM00000 to IM00002.
        testing::Values("A0000", "IM00001A", "ZZ0000")),
    [](const auto& i) { return std::string(std::get<0>(i.param).name) + "_" + std::get<1>(i.param); });

// A folder of five plain CT images and two encrypted wrapped files (a CR and an XA), the
// plain images indexed by the viewer before the wrapped files came, or not indexed.
struct LockedCase {
  const char* name;
  std::vector<std::string> answers;  // of the password dialog; none left: "Abbrechen"
  int asked;
};
void PrintTo(const LockedCase& c, std::ostream* os) { *os << c.name; }

class ScanLocked : public Scan, public testing::WithParamInterface<std::tuple<LockedCase, bool>> {};

// Fault: after "Abbrechen", or the last wrong password, the folder listed nothing and said
// nothing. The other images are listed and one box counts the files left locked; no index
// records them, so that the next start asks for the password again and lists them.
TEST_P(ScanLocked, TheOtherImagesAreListedAndTheLockedFilesWaitForThePassword) {
  const auto& [c, indexed] = GetParam();
  makeMedium(medium.path(), 4);
  if (indexed) form->BuildContentXml(medium / "CT");
  makeMedium(home / "enc", 1, {"--wrap", "encrypted", "--password", "geheim"});
  medium.write("CT/CR00001", home.read("enc/CR/IM00001"));
  medium.write("CT/XA00001", home.read("enc/XA/IM00001"));
  const auto before = fileContents(medium / "CT");
  ASSERT_EQ(before.size(), indexed ? 8u : 7u);

  form->passwords = c.answers;
  Screen->SetCursor(crAppStart);
  EXPECT_EQ(scan(medium / "CT"), -1);
  EXPECT_EQ(form->asked, c.asked);
  EXPECT_EQ(Screen->Cursor(), crDefault);
  EXPECT_EQ(form->lvAllList.size(), 5u);
  EXPECT_EQ(seriesCounts(), (std::vector<int32_t>{1, 4}));  // the scout, the slices
  EXPECT_EQ(form->opened, Calls{"CT"});
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "Dateien konnten nicht gelesen werden: 2\n" + medium / "CT");
  // Nothing written: no index records the locked files as looked at.
  EXPECT_TRUE(fileContents(medium / "CT") == before);

  // The next start, with the password.
  form->asked = 0;
  form->opened.clear();
  form->passwords = {"geheim"};
  EXPECT_EQ(scanAtTheNextStart(medium / "CT"), 0);
  EXPECT_EQ(form->asked, 1);
  EXPECT_EQ(form->lvAllList.size(), 7u);
  EXPECT_EQ(boxes.boxes.size(), 1u);
  EXPECT_TRUE(FileExists(medium / "CT/content.xml"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScanLocked,
    testing::Combine(testing::Values(LockedCase{"cancelled", {}, 1},
                                     LockedCase{"five_wrong", {"1", "2", "3", "4", "5", "6"}, 5}),
                     testing::Bool()),
    [](const auto& i) {
      return std::string(std::get<0>(i.param).name) + (std::get<1>(i.param) ? "_indexed" : "_loose");
    });

// Wrapped files listed by a content.xml are unwrapped when they are loaded, the
// password asked for when the content key does not decrypt them; nothing is written.
TEST_F(Scan, AnIndexOfWrappedFilesShowsThemAfterThePassword) {
  makeMedium(medium.path(), 2);
  form->BuildContentXml(medium / "CT");
  ASSERT_TRUE(FileExists(medium / "CT/content.xml"));
  const std::string key = ContentKeyOfPassword("geheim");
  for (const auto& [name, bytes] : fileContents(medium / "CT"))
    if (name != "content.xml")
      medium.write("CT/" + name, dicomwrapper::WrapFile(bytes, dicomwrapper::Kind::EncryptedCompressed, key));
  const auto before = fileContents(medium / "CT");
  HeldFiles held(medium / "CT");

  form->openForReal = true;
  form->passwords = {"falsch", "geheim"};
  EXPECT_EQ(scan(medium / "CT"), 0);
  EXPECT_EQ(form->asked, 2);
  EXPECT_EQ(loadedImages(form->Store), std::make_pair(4, 0));
  EXPECT_EQ(fileContents(medium / "CT"), before);

  // Cancelled once for the study, which shows the error image in place of each image;
  // opened again with the right key, its images.
  ContentKey.clear();
  form->asked = 0;
  form->OpenBrowserItem(study("CT"), nullptr);
  EXPECT_EQ(form->asked, 1);
  EXPECT_EQ(loadedImages(form->Store), std::make_pair(4, 4));
  ContentKey = key;
  form->asked = 0;
  form->OpenBrowserItem(study("CT"), nullptr);
  EXPECT_EQ(form->asked, 0);
  EXPECT_EQ(loadedImages(form->Store), std::make_pair(4, 0));
  EXPECT_TRUE(boxes.boxes.empty());
}

// Fault guarded: a portal scan whose images only joined a known study opened nothing.
TEST_F(Scan, ALaterScanOpensItsNewestStudyOrElseTheStudyItsImagesJoined) {
  makeMedium(medium.path(), 1);
  ListLoaded = true;
  scan(medium / "CT");
  scan(medium / "MR");
  EXPECT_EQ(form->opened, (Calls{"CT", "MR"}));
  PortalMode = true;
  scan(medium / "CT");
  EXPECT_EQ(form->opened, (Calls{"CT", "MR", "CT"}));
}

// Fault: a folder handed over again was added again, every image twice in its series
// (Bild 3, 3, 4, 4) and its report twice in the list.
TEST_F(Scan, AFolderHandedOverAgainComesForwardAndAddsOnlyItsNewFiles) {
  makeMedium(medium.path(), 2, {"--reports"});
  ListLoaded = true;
  handOver(medium / "CT");
  ASSERT_EQ(form->lvAllList.size(), 3u);
  ASSERT_EQ(form->lvBDTList.size(), 1u);
  // The report names its patient in code page 850; it is filed under the images'.
  EXPECT_EQ(form->lvBDTList[0].Caption, "Müller^Jürgen");
  const std::vector<int32_t> first = seriesCounts();
  EXPECT_EQ(first, (std::vector<int32_t>{1, 2}));

  handOver(medium.path() + "/./CT/");
  EXPECT_EQ(form->lvAllList.size(), 3u);
  EXPECT_EQ(form->lvBDTList.size(), 1u);
  EXPECT_EQ(seriesCounts(), first);
  EXPECT_EQ(form->opened, (Calls{"CT", "CT"}));

  // A new image copied in: the folder is read file by file again, and only it is added.
  std::string slice;
  for (const TIndexRow& row : form->lvAllList)
    if (row.Column(IndexColumn::IsScout) == "0") slice = row.Column(IndexColumn::FileName);
  copyAsNewImage(slice, medium / "CT/COPY0001", ".99");
  fs::remove(medium / "CT/content.xml");
  handOver(medium / "CT");
  EXPECT_EQ(form->lvAllList.size(), 4u);
  EXPECT_EQ(seriesCounts(), (std::vector<int32_t>{1, 3}));
  EXPECT_EQ(form->opened, (Calls{"CT", "CT", "CT"}));
}

// Fault: a folder of several patients handed over to the running viewer opened the study
// of its last row, where the first start opens none. A folder handed over opens a study
// only where its rows hold one patient item with one study, also when they were listed
// before.
TEST_F(Scan, AFolderHandedOverOpensAStudyOnlyOfOnePatientWithOneStudy) {
  makeMedium(medium.path(), 1);
  const std::string several = medium / "several", two = medium / "two", one = medium / "one";
  ASSERT_TRUE(PatientStudy(medium / "CT", several, "Meier^Hans", ".1", "MH-1", "19500101", "a"));
  ASSERT_TRUE(PatientStudy(medium / "CT", several, "Meier^Hans", ".2", "MH-2", "19500101", "b"));
  ASSERT_TRUE(PatientStudy(medium / "CT", several, "Meier^Hans", ".3", "MH-3", "19500101", "c"));
  ASSERT_TRUE(PatientStudy(medium / "CT", several, "Zweit^Anna", ".4", "ZA-1", nullptr, "d"));
  ASSERT_TRUE(PatientStudy(medium / "CT", two, "Meier^Hans", ".5", "MH-1", "19500101", "a"));
  ASSERT_TRUE(PatientStudy(medium / "CT", two, "Meier^Hans", ".6", "MH-1", "19500101", "b"));
  ASSERT_TRUE(PatientStudy(medium / "CT", one, "Zweit^Anna", ".4", "ZA-1"));
  ListLoaded = true;
  ScanDone = true;  // the viewer runs
  handOver(several);
  EXPECT_EQ(items()->RootCount(), 4);
  handOver(two);
  EXPECT_TRUE(form->opened.empty());
  // Anna's study of the first folder, as a copy of it.
  handOver(one);
  ASSERT_EQ(form->openedKeys.size(), 1u);
  EXPECT_EQ(SplitBrowserKey(form->openedKeys[0])[0], "Zweit^Anna");
}

// Fault: a link to an open folder, and a copy of its study in another folder, listed
// every image again: "2 Bilder" for one topogram, every slice twice on the wheel and two
// topograms in the scout inset.
TEST_F(Scan, AFolderItsLinkAndCopiesOfItsStudyShowEachImageOnce) {
  makeMedium(medium.path(), 2);
  ListLoaded = true;
  scan(medium / "CT");
  ASSERT_EQ(form->lvAllList.size(), 3u);
  ASSERT_EQ(seriesCounts(), (std::vector<int32_t>{1, 2}));
  fs::create_directory_symlink(medium / "CT", medium / "link");
  // One copy read through its content.xml, one file by file.
  fs::copy(medium / "CT", medium / "copy", fs::copy_options::recursive);
  fs::copy(medium / "CT", medium / "files", fs::copy_options::recursive);
  fs::remove(medium / "files/content.xml");
  for (const char* folder : {"link", "copy", "files"}) {
    SCOPED_TRACE(folder);
    scan(medium / folder);
    EXPECT_EQ(form->lvAllList.size(), 3u);
    EXPECT_EQ(seriesCounts(), (std::vector<int32_t>{1, 2}));
    for (const TIndexRow& row : form->lvAllList)
      EXPECT_EQ(row.Column(IndexColumn::FileName).rfind(medium / "CT/", 0), 0u) << row.Column(IndexColumn::FileName);
  }
  // The study loads each image once.
  form->openForReal = true;
  form->OpenBrowserItem(study("CT"), nullptr);
  // The topogram series, then the slices with their topogram for the inset.
  ASSERT_EQ(viewportSlots(), (std::vector<int32_t>{0, 2, 199, 199}));
  EXPECT_EQ(form->Store.SeriesRecords(0)->ImageCount, 1);
  EXPECT_EQ(form->Store.SeriesRecords(2)->ImageCount, 2);
  EXPECT_EQ(form->Store.SeriesRecords(3)->ImageCount, 1);
}

// Faults: the medium of a study went (a CD taken out) and the copies of it in other
// folders were never shown: the study showed error images, and a copy opened later added
// nothing.
TEST_F(Scan, WhenTheMediumOfAStudyGoesItsCopiesInOtherFoldersTakeItsPlace) {
  makeMedium(medium.path(), 2);
  ListLoaded = true;
  form->openForReal = true;
  fs::copy(medium / "CT", medium / "copy", fs::copy_options::recursive);
  scan(medium / "CT");
  scan(medium / "copy");
  ASSERT_EQ(form->lvAllList.size(), 3u);
  // The medium is taken out: the copy's files are loaded.
  fs::rename(medium / "CT", medium / "CT.away");
  form->OpenBrowserItem(study("CT"), nullptr);
  ASSERT_EQ(viewportSlots(), (std::vector<int32_t>{0, 2, 199, 199}));
  ASSERT_EQ(form->Store.SeriesRecords(2)->ImageCount, 2);
  // The topogram, the slices and the topogram of the inset.
  for (const auto& [slot, image] : {std::pair{0, 1}, {2, 1}, {2, 2}, {3, 1}}) {
    EXPECT_NE(form->Store.FileMemory(slot, image), nullptr) << slot << "/" << image;
    EXPECT_EQ(form->Store.FrameBitmaps(slot, image)->Path.rfind(medium / "copy/", 0), 0u) << slot << "/" << image;
  }

  // A copy first opened after its medium went takes the medium's rows: the browser
  // counts each image once.
  form->Store.FreeAllSeries();
  fs::rename(medium / "copy", medium / "copy.away");
  fs::copy(medium / "CT.away", medium / "later", fs::copy_options::recursive);
  scan(medium / "later");
  EXPECT_EQ(form->lvAllList.size(), 3u);
  EXPECT_EQ(seriesCounts(), (std::vector<int32_t>{1, 2}));
  for (const TIndexRow& row : form->lvAllList)
    EXPECT_EQ(row.Column(IndexColumn::FileName).rfind(medium / "later/", 0), 0u) << row.Column(IndexColumn::FileName);
}

struct SharedUidCase {
  const char* name;
  const char* modality;
  bool takesIndex;  // false: the folder takes no content.xml and keeps the rows of its file pass
};
void PrintTo(const SharedUidCase& c, std::ostream* os) { *os << c.name; }

class SharedSopUid : public Scan, public testing::WithParamInterface<SharedUidCase> {};

// Fault: five images of a series that share one SOP Instance UID (as some anonymisers and
// exporters write them) showed as one, without a word.
TEST_P(SharedSopUid, EveryImageIsListedCountedAndLoaded) {
  const SharedUidCase& c = GetParam();
  for (int n = 1; n <= 5; ++n) {
    dicomfiles::Image image;
    image.modality = c.modality;
    image.instanceNumber = std::to_string(n);
    image.value = 100 * n;
    ASSERT_TRUE(dicomfiles::write(image, medium / ("IM" + std::to_string(n))));
  }
  if (!c.takesIndex) fs::create_directory(medium / "content.xml");
  form->openForReal = true;
  scan(medium.path());
  EXPECT_EQ(form->lvAllList.size(), 5u);
  EXPECT_EQ(seriesCounts(), std::vector<int32_t>{5});
  // The study opens with every image of the series, in order, none an error image.
  ASSERT_EQ(viewportSlots()[0], 0);
  ASSERT_EQ(form->Store.SeriesRecords(0)->ImageCount, 5);
  std::vector<int32_t> numbers;
  for (int32_t i = 1; i <= 5; ++i) {
    const TImageRecord* record = form->Store.ImageRecords(0, i);
    numbers.push_back(record->ImageNumber);
    EXPECT_EQ(record->ErrorImage, 0) << i;
  }
  EXPECT_EQ(numbers, (std::vector<int32_t>{1, 2, 3, 4, 5}));
}

INSTANTIATE_TEST_SUITE_P(Table, SharedSopUid,
                         testing::Values(SharedUidCase{"ct_series", "CT", true},
                                         SharedUidCase{"ct_without_index", "CT", false},
                                         // Each CR image is an item of its own: these five share one.
                                         SharedUidCase{"cr_images", "CR", true}),
                         [](const auto& i) { return std::string(i.param.name); });

// Count images of one series of the patient, IM00001 on, in the folder: their UIDs end in
// Uids (a number of the patient's own).
void writeSeries(const std::string& folder, const std::string& patient, const std::string& modality,
                 const std::string& uids, int count, const std::string& id = "P1", const std::string& birth = "",
                 const std::string& prefix = "IM") {
  for (int n = 1; n <= count; ++n) {
    dicomfiles::Image image;
    image.patientName = patient;
    image.patientId = id;
    image.birthDate = birth;
    image.modality = modality;
    image.studyUid = "1.2.826.0.1.3680043.9.7433.40." + uids;
    image.seriesUid = image.studyUid + ".1";
    image.sopUid = image.seriesUid + "." + std::to_string(n);
    image.instanceNumber = std::to_string(n);
    image.value = 100 * n;
    // Another picture for each patient: a pattern the other way round.
    if (modality == "MR")
      for (uint16_t i = 0; i < 64; ++i) image.pixels.push_back(static_cast<uint16_t>(6400 - 100 * i));
    char name[16];
    std::snprintf(name, sizeof name, "/%.2s%05d", prefix.c_str(), n);
    ASSERT_TRUE(dicomfiles::write(image, folder + name));
  }
}

// The patient items of the tree, and each study's modality and image count, as the
// browser shows them.
std::vector<std::string> browserPatients(TElTreeItems* items) {
  std::vector<std::string> shown;
  for (int i = 0; i < items->Count(); ++i) {
    const std::string key = ItemKeyText(items->Item(i));
    if (TNEWDATAFORM::IsSeriesKey(key))
      shown.push_back("  " + TNEWDATAFORM::GetKeyModality(key) + " " +
                      std::to_string(TNEWDATAFORM::GetKeyImageCount(key)));
    else if (!TNEWDATAFORM::IsStudyKey(key))
      shown.push_back(items->Item(i)->Text().substr(0, items->Item(i)->Text().find(" *")));
  }
  return shown;
}

// The viewer's own index as another writer's: without the stamps of its files and the
// viewer's mark.
std::string asForeignIndex(const std::string& index) {
  return WithoutElements(WithoutElements(index, "<file>", "</file>"), "<!--", "-->");
}

// Faults: a folder the viewer indexed, into which another patient's MR images were copied
// under the names of the listed CT images, showed the first patient's "CT 5 Bilder" with
// the old thumbnail and the other patient's pictures and name in the viewport, at the next
// start; handed over again to the running viewer, its series grew to 10 images.
TEST_F(Scan, AnIndexOfTheViewersOwnIsReadAgainWhenOtherFilesCameUnderItsNames) {
  const std::string folder = medium / "export";
  medium.makeFolder("export");
  writeSeries(folder, "Alpha^Anna", "CT", "1", 5);
  ListLoaded = true;
  form->openForReal = true;
  ASSERT_EQ(scan(folder), 0);
  ASSERT_EQ(browserPatients(items()), (std::vector<std::string>{"Alpha^Anna", "  CT 5"}));
  const std::string thumbnail = medium.read("export/Thumb/IM00001.bmp");
  ASSERT_FALSE(thumbnail.empty());

  writeSeries(folder, "Beta^Bert", "MR", "2", 5);
  // The folder handed over again to the running viewer: the other patient is listed as
  // himself, and the first one's images never show his pictures.
  form->Store.FreeAllSeries();
  ASSERT_EQ(scan(folder), 0);
  EXPECT_EQ(browserPatients(items()), (std::vector<std::string>{"Alpha^Anna", "  CT 5", "Beta^Bert", "  MR 5"}));
  form->OpenBrowserItem(study("CT"), nullptr);
  ASSERT_EQ(viewportSlots()[0], 0);
  for (int32_t i = 1; i <= 5; ++i) EXPECT_EQ(form->Store.FileMemory(0, i), nullptr) << i;
  form->OpenBrowserItem(study("MR"), nullptr);
  ASSERT_EQ(viewportSlots()[0], 0);
  ASSERT_EQ(form->Store.SeriesRecords(0)->ImageCount, 5);
  for (int32_t i = 1; i <= 5; ++i) EXPECT_NE(form->Store.FileMemory(0, i), nullptr) << i;
  EXPECT_EQ(FixedText(form->Store.HeaderInfos(0, 1)->PatientName, sizeof THeaderInfo::PatientName), "Beta^Bert");

  // The index was written anew, with the thumbnails: the next start lists only what the
  // folder holds, through its index.
  const std::string index = medium.read("export/content.xml");
  EXPECT_EQ(index.find("Alpha"), std::string::npos) << index;
  EXPECT_NE(index.find("Beta^Bert"), std::string::npos);
  EXPECT_TRUE(medium.read("export/Thumb/IM00001.bmp") != thumbnail);
  ASSERT_EQ(scanAtTheNextStart(folder), 0);
  EXPECT_EQ(browserPatients(items()), (std::vector<std::string>{"Beta^Bert", "  MR 5"}));
  EXPECT_EQ(medium.read("export/content.xml"), index);
}

// A file of the viewer's own index that went is shown as missing; a medium's own index is
// never written, and an image whose file names another patient than its index is not shown.
TEST_F(Scan, AGoneFileIsShownAsMissingAndAnIndexOfAnotherWriterIsNeverWritten) {
  const std::string folder = medium / "cd";
  medium.makeFolder("cd");
  writeSeries(folder, "Alpha^Anna", "CT", "1", 3);
  ListLoaded = true;
  form->openForReal = true;
  ASSERT_EQ(scan(folder), 0);
  const std::string own = medium.read("cd/content.xml");
  fs::remove(folder + "/IM00002");
  ASSERT_EQ(scanAtTheNextStart(folder), 0);
  EXPECT_EQ(browserPatients(items()), (std::vector<std::string>{"Alpha^Anna", "  CT 3"}));
  EXPECT_EQ(medium.read("cd/content.xml"), own);
  ASSERT_EQ(form->Store.SeriesRecords(0)->ImageCount, 3);
  EXPECT_NE(form->Store.FileMemory(0, 1), nullptr);
  EXPECT_EQ(form->Store.FileMemory(0, 2), nullptr);
  EXPECT_NE(form->Store.FileMemory(0, 3), nullptr);

  // The medium's own index (no stamps) over files of which one now holds another patient.
  const std::string foreign = asForeignIndex(own);
  medium.write("cd/content.xml", foreign);
  writeSeries(folder, "Alpha^Anna", "CT", "1", 2);
  writeSeries(folder, "Beta^Bert", "MR", "2", 1);
  ASSERT_EQ(scanAtTheNextStart(folder), 0);
  EXPECT_EQ(browserPatients(items()), (std::vector<std::string>{"Alpha^Anna", "  CT 3"}));
  EXPECT_EQ(medium.read("cd/content.xml"), foreign);
  ASSERT_EQ(form->Store.SeriesRecords(0)->ImageCount, 3);
  EXPECT_EQ(form->Store.FileMemory(0, 1), nullptr);
  EXPECT_NE(form->Store.FileMemory(0, 2), nullptr);
}

// Copies each file of From into To, under Names (in the order of From's names).
void copyFiles(const std::string& From, const std::string& To, const std::vector<std::string>& Names) {
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(From))
    if (entry.is_regular_file()) files.push_back(entry.path().string());
  std::sort(files.begin(), files.end());
  ASSERT_EQ(files.size(), Names.size());
  for (size_t i = 0; i < files.size(); ++i) fs::copy_file(files[i], To + "/" + Names[i]);
}

// Each image of the opened study's first series is loaded (none shows "Bild nicht
// verfügbar").
void expectLoaded(TImageStore& Store, int32_t Count) {
  ASSERT_NE(Store.SeriesRecords(0), nullptr);
  ASSERT_EQ(Store.SeriesRecords(0)->ImageCount, Count);
  for (int32_t i = 1; i <= Count; ++i) EXPECT_NE(Store.FileMemory(0, i), nullptr) << i;
}

// Fault: files copied into a folder the viewer had indexed (another patient's, then a new
// series of the same patient) were never listed, at no later start: the index of the
// viewer's own stood for the folder. The new files, whose names sort before, among and
// after the listed ones, are read and the index written anew, once; a file that holds no
// image (a text) does not have it written again.
TEST_F(Scan, FilesCopiedIntoAnIndexedFolderAreListedAtTheNextStart) {
  const std::string folder = medium / "export";
  for (const char* name : {"export", "beta", "later"}) medium.makeFolder(name);
  writeSeries(folder, "Alpha^Anna", "CT", "1", 3);
  medium.write("export/readme.txt", "Patienten-CD");
  ListLoaded = true;
  form->openForReal = true;
  ASSERT_EQ(scan(folder), 0);
  const std::string first = medium.read("export/content.xml");
  ASSERT_EQ(browserPatients(items()), (std::vector<std::string>{"Alpha^Anna", "  CT 3"}));

  writeSeries(medium / "beta", "Beta^Bert", "MR", "2", 3);
  copyFiles(medium / "beta", folder, {"A0001", "IM00002B", "ZZ0003"});
  ASSERT_EQ(scanAtTheNextStart(folder), 0);
  EXPECT_EQ(browserPatients(items()), (std::vector<std::string>{"Alpha^Anna", "  CT 3", "Beta^Bert", "  MR 3"}));
  for (const char* name : {"A0001", "IM00002B", "ZZ0003"})
    EXPECT_FALSE(medium.read(std::string("export/Thumb/") + name + ".bmp").empty()) << name;
  form->OpenBrowserItem(study("MR"), nullptr);
  expectLoaded(form->Store, 3);
  const std::string second = medium.read("export/content.xml");
  EXPECT_NE(second.find("Beta^Bert"), std::string::npos);
  EXPECT_NE(second.find("Alpha^Anna"), std::string::npos);

  // A new series of the same patient.
  writeSeries(medium / "later", "Alpha^Anna", "CT", "3", 2);
  copyFiles(medium / "later", folder, {"CT3-1", "CT3-2"});
  ASSERT_EQ(scanAtTheNextStart(folder), 0);
  EXPECT_EQ(browserPatients(items()),
            (std::vector<std::string>{"Alpha^Anna", "  CT 3", "  CT 2", "Beta^Bert", "  MR 3"}));
  const std::string third = medium.read("export/content.xml");
  EXPECT_NE(third, second);

  // Read through its index from now on, which is not written again.
  for (int start = 0; start < 2; ++start) {
    ASSERT_EQ(scanAtTheNextStart(folder), 0);
    EXPECT_EQ(browserPatients(items()),
              (std::vector<std::string>{"Alpha^Anna", "  CT 3", "  CT 2", "Beta^Bert", "  MR 3"}));
    EXPECT_EQ(medium.read("export/content.xml"), third);
  }
}

// Fault: a file declaring UTF-8 (ISO_IR 192) that held Latin-1 bytes showed "Bild nicht
// verfügbar" under its own row at every start, its images under a second row "M?ller
// J?rgen": the index and the file's header decoded the name two ways.
TEST_F(Scan, AFileDeclaringUtf8WithLatin1BytesShowsItsImagesUnderItsOwnRow) {
  const std::string folder = medium / "latin";
  medium.makeFolder("latin");
  for (int n = 1; n <= 2; ++n) {
    dicomfiles::Image image;
    image.sopUid += "." + std::to_string(n);
    image.instanceNumber = std::to_string(n);
    DcmFileFormat file = dicomfiles::make(image);
    file.getDataset()->putAndInsertString(DCM_SpecificCharacterSet, "ISO_IR 192");
    file.getDataset()->putAndInsertString(DCM_PatientName, "M\xFCller^J\xFCrgen");
    ASSERT_TRUE(file.saveFile((folder + "/IM" + std::to_string(n)).c_str(), EXS_LittleEndianExplicit).good());
  }
  ListLoaded = true;
  form->openForReal = true;
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start);
    ASSERT_EQ(start == 0 ? scan(folder) : scanAtTheNextStart(folder), 0);
    EXPECT_EQ(browserPatients(items()), (std::vector<std::string>{"M\xC3\xBCller^J\xC3\xBCrgen", "  CT 2"}));
    form->OpenBrowserItem(study("CT"), nullptr);
    expectLoaded(form->Store, 2);
    EXPECT_EQ(browserPatients(items()), (std::vector<std::string>{"M\xC3\xBCller^J\xC3\xBCrgen", "  CT 2"}));
  }
}

// Fault: another writer's content.xml that wrote the birth date as 24.11.1958, 1958-11-24
// or 24/11/1958 showed it garbled ("*19.1..11.2"), one patient item per form. Each form
// shows as dd.mm.yyyy, the patient once, and the images under the row.
TEST_F(Scan, BirthDatesOfAnotherWritersIndexShowAsDatesUnderOnePatient) {
  const std::string folder = medium / "foreign";
  medium.makeFolder("foreign");
  writeSeries(folder, "Alpha^Anna", "CT", "1", 3, "P1", "19581124");
  ASSERT_EQ(scan(folder), 0);
  std::string index = asForeignIndex(medium.read("foreign/content.xml"));
  for (const char* form : {"24.11.1958", "1958-11-24", "24/11/1958"}) {
    const size_t at = index.find("<birthdate>19581124</birthdate>");
    ASSERT_NE(at, std::string::npos);
    index.replace(at + 11, 8, form);
  }
  medium.write("foreign/content.xml", index);
  ListLoaded = true;
  form->openForReal = true;
  ASSERT_EQ(scanAtTheNextStart(folder), 0);
  EXPECT_EQ(browserPatients(items()), (std::vector<std::string>{"Alpha^Anna", "  CT 3"}));
  EXPECT_EQ(items()->Item(0)->Text(), "Alpha^Anna *24.11.1958");
  form->OpenBrowserItem(study("CT"), nullptr);
  expectLoaded(form->Store, 3);
  EXPECT_EQ(medium.read("foreign/content.xml"), index);
}

// A change to a folder the viewer indexed (Alpha^Anna's CT of 3 images, IM00001 to
// IM00003, and her report), the patients listed after it, and the boxes it brings.
struct FolderChangeCase {
  const char* name;
  void (*change)(const TempFolder& Medium, const std::string& Folder);
  std::vector<std::string> patients;
  size_t boxes;
};
void PrintTo(const FolderChangeCase& c, std::ostream* os) { *os << c.name; }
class FolderChange : public Scan, public testing::WithParamInterface<FolderChangeCase> {};

// Beta^Bert's MR image, written as Name into the folder.
void copyBeta(const TempFolder& Medium, const std::string& Folder, const std::string& Name) {
  Medium.makeFolder("beta");
  writeSeries(Medium / "beta", "Beta^Bert", "MR", "2", 1);
  fs::copy_file(Medium / "beta/IM00001", Folder + "/" + Name);
}

std::string inodeOf(const std::string& Path) {
  struct stat info {};
  return stat(Path.c_str(), &info) == 0 ? std::to_string(info.st_ino) : std::string();
}

// Faults: after a file was renamed in case only, a name that is no UTF-8 came, or a file
// that the index gives no entry ("NOTESBDT", a text, a wrapper cut before its payload),
// the index was written at every start or grew at every start, and the cut wrapper was
// told of at every start; a report written over was read as its index had filed it. The
// first start after the change writes the index; the next two read it unchanged (the
// same bytes in the same file), list the same, and tell of nothing.
TEST_P(FolderChange, IsIndexedOnceAndThenReadThroughTheIndex) {
  const std::string folder = medium / "export";
  medium.makeFolder("export");
  writeSeries(folder, "Alpha^Anna", "CT", "1", 3);
  medium.write("export/BEFUND.BDT", "01380006200\r\n0153101Alpha\r\n0143102Anna\r\n");
  ASSERT_EQ(scan(folder), 0);
  const std::string before = inodeOf(folder + "/content.xml");
  ASSERT_FALSE(before.empty());
  GetParam().change(medium, folder);
  ASSERT_EQ(scanAtTheNextStart(folder), 0);
  const std::string index = medium.read("export/content.xml");
  const std::string written = inodeOf(folder + "/content.xml");
  EXPECT_NE(written, before);
  EXPECT_EQ(browserPatients(items()), GetParam().patients);
  EXPECT_EQ(boxes.boxes.size(), GetParam().boxes);
  for (int start = 2; start <= 3; ++start) {
    SCOPED_TRACE(start);
    ASSERT_EQ(scanAtTheNextStart(folder), 0);
    EXPECT_EQ(inodeOf(folder + "/content.xml"), written);
    EXPECT_EQ(medium.read("export/content.xml"), index);
    EXPECT_EQ(browserPatients(items()), GetParam().patients);
    EXPECT_EQ(boxes.boxes.size(), GetParam().boxes);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, FolderChange,
    testing::Values(
        FolderChangeCase{"renamed_in_case_only",
                         [](const TempFolder&, const std::string& folder) {
                           fs::rename(folder + "/IM00003", folder + "/im00003");
                         },
                         {"Alpha^Anna", "  CT 3"},
                         0},
        // IM00003 stays listed, and shows as missing.
        FolderChangeCase{"deleted_and_another_patients_copied_in_under_the_small_name",
                         [](const TempFolder& medium, const std::string& folder) {
                           fs::remove(folder + "/IM00003");
                           copyBeta(medium, folder, "im00003");
                         },
                         {"Alpha^Anna", "  CT 3", "Beta^Bert", "  MR 1"},
                         0},
        FolderChangeCase{"a_name_that_is_no_utf8",
                         [](const TempFolder& medium, const std::string& folder) {
                           copyBeta(medium, folder, "B\xFC" "CKER01");
                         },
                         {"Alpha^Anna", "  CT 3", "Beta^Bert", "  MR 1"},
                         0},
        FolderChangeCase{"a_name_with_blanks_around_it_and_a_control_byte",
                         [](const TempFolder& medium, const std::string& folder) {
                           copyBeta(medium, folder, " BETA\x01 ");
                           medium.write("export/ BEFUND\t.BDT", "01380006200\r\n0153101Alpha\r\n0143102Anna\r\n");
                         },
                         {"Alpha^Anna", "  CT 3", "Beta^Bert", "  MR 1"},
                         0},
        FolderChangeCase{"a_report_name_without_its_dot",
                         [](const TempFolder& medium, const std::string&) {
                           medium.write("export/NOTESBDT", "01380006200\r\n");
                         },
                         {"Alpha^Anna", "  CT 3"},
                         0},
        FolderChangeCase{"a_text",
                         [](const TempFolder& medium, const std::string&) {
                           medium.write("export/readme.txt", "Patienten-CD");
                         },
                         {"Alpha^Anna", "  CT 3"},
                         0},
        FolderChangeCase{"a_wrapper_cut_before_its_payload",
                         [](const TempFolder& medium, const std::string&) {
                           medium.write("export/BROKEN", brokenWrapper());
                         },
                         {"Alpha^Anna", "  CT 3"},
                         1},
        FolderChangeCase{"an_index_of_the_earlier_form",
                         [](const TempFolder& medium, const std::string&) {
                           const std::string index = medium.read("export/content.xml");
                           medium.write("export/content.xml", WithoutElements(WithoutElements(index, "<changed>",
                                                                                              "</changed>"),
                                                                               "<inode>", "</inode>"));
                         },
                         {"Alpha^Anna", "  CT 3"},
                         0},
        FolderChangeCase{"a_report_written_over",
                         [](const TempFolder& medium, const std::string&) {
                           medium.write("export/BEFUND.BDT", "01380006200\r\n0153101Becker\r\n0143102Bert\r\n");
                         },
                         {"Alpha^Anna", "  CT 3"},
                         0}),
    [](const auto& i) { return std::string(i.param.name); });

// Fault: a report that a practice program wrote over with another patient's was still
// filed with the images' patient. Read anew, it names Becker and is filed with nobody.
TEST_F(Scan, AReportWrittenOverIsFiledByWhomItNamesNow) {
  const std::string folder = medium / "export";
  medium.makeFolder("export");
  writeSeries(folder, "Alpha^Anna", "CT", "1", 3);
  medium.write("export/BEFUND.BDT", "01380006200\r\n0153101Alpha\r\n0143102Anna\r\n");
  ASSERT_EQ(scan(folder), 0);
  ASSERT_EQ(form->lvBDTList.size(), 1u);
  EXPECT_TRUE(form->lvBDTList[0].Patient.Known);
  medium.write("export/BEFUND.BDT", "01380006200\r\n0153101Becker\r\n0143102Bert\r\n");
  form->lvBDTList.clear();
  ASSERT_EQ(scanAtTheNextStart(folder), 0);
  ASSERT_EQ(form->lvBDTList.size(), 1u);
  EXPECT_FALSE(form->lvBDTList[0].Patient.Known);
  EXPECT_EQ(form->lvBDTList[0].Caption, "Becker^Bert");
}

// A BDT report naming that patient: family and first name, birth date DDMMYYYY.
std::string bdtOf(const std::string& last, const std::string& first, const std::string& birth,
                  const std::string& text = "Befund") {
  const auto line = [](const std::string& id, const std::string& content) {
    const std::string length = std::to_string(content.size() + 9);
    return std::string(3 - length.size(), '0') + length + id + content + "\r\n";
  };
  return line("8000", "6200") + line("3101", last) + line("3102", first) + line("3103", birth) + line("6220", text);
}

// Alpha's and Becker's images in the folder, with a report of each, one of a patient
// without images, and an RTF.
void writeFolderOfTwo(const TempFolder& medium, const std::string& name) {
  medium.makeFolder(name);
  writeSeries(medium / name, "Alpha^Anna", "CT", "1", 2, "A-1", "19700101");
  writeSeries(medium / name, "Becker^Bert", "MR", "2", 2, "B-1", "19650505", "BE");
  medium.write(name + "/ALPHA.BDT", bdtOf("Alpha", "Anna", "01011970"));
  medium.write(name + "/BECKER.BDT", bdtOf("Becker", "Bert", "05051965"));
  medium.write(name + "/OTTO.BDT", bdtOf("Other", "Otto", "02021950"));
  medium.write(name + "/NOTES.RTF", "{\\rtf1 Notiz}");
}

// The patient each report of the table is filed with, by file name: "-" for nobody.
std::map<std::string, std::string> filings(const TIndexRowTable& reports) {
  std::map<std::string, std::string> filed;
  for (const TIndexRow& row : reports)
    filed[fs::path(row.Column(IndexColumn::FileName)).filename().string()] =
        row.Patient.Known ? row.Patient.Name + " " + row.Patient.PatientId : "-";
  return filed;
}

// Fault: the reports of a folder that takes no index (a read-only medium, a folder with
// a content.xml that cannot be written) were never listed, as only an index filed them.
// They are filed in memory as the index files them in a folder that takes one.
TEST_F(Scan, AFolderThatTakesNoIndexFilesItsReportsAsItsIndexWould) {
  writeFolderOfTwo(medium, "indexed");
  ASSERT_EQ(scan(medium / "indexed"), 0);
  ASSERT_TRUE(fs::is_regular_file(medium / "indexed/content.xml"));
  const std::map<std::string, std::string> expected{
      {"ALPHA.BDT", "Alpha^Anna A-1"}, {"BECKER.BDT", "Becker^Bert B-1"}, {"NOTES.RTF", "-"}, {"OTTO.BDT", "-"}};
  EXPECT_EQ(filings(form->lvBDTList), expected);

  writeFolderOfTwo(medium, "blocked");
  fs::create_directory(medium / "blocked/content.xml");
  writeFolderOfTwo(medium, "immutable");
  const ImmutableFile locked(medium / "immutable");
  for (const char* name : {"blocked", "immutable"}) {
    SCOPED_TRACE(name);
    if (std::string(name) == "immutable" && !locked.Held()) continue;
    form->lvBDTList.clear();
    ASSERT_EQ(scanAtTheNextStart(medium / name), 0);
    EXPECT_FALSE(fs::is_regular_file(medium / (std::string(name) + "/content.xml")));
    EXPECT_EQ(filings(form->lvBDTList), expected);
  }
}

// Fault: the viewer's own filing refused spellings of the patient's name that the report
// window took: these reports were hidden from their patient, whether the viewer's own
// index or the scan filed them. Each folder holds the patient's images, another
// patient's, and the report, of the patient's birth date.
TEST_F(Scan, AReportThatSpellsItsPatientsNameOtherwiseIsFiledWithHer) {
  const struct {
    const char* folder;
    const char* images;
    const char* last;
    const char* first;
  } spellings[] = {{"dropped", "M\xFCller^J\xFCrgen", "Muller", "Jurgen"},
                   {"hyphen", "Meier^Anna Lena", "Meier", "Anna-Lena"},
                   {"middle", "Meier^Anna^Maria", "Meier", "Anna"},
                   {"nofirst", "Meier^Anna", "Meier", ""},
                   {"title", "Meier^Anna", "Dr. Meier", "Anna"}};
  for (const auto& spelling : spellings)
    for (const bool indexed : {true, false}) {
      const std::string name = spelling.folder + std::string(indexed ? "-indexed" : "-loose");
      SCOPED_TRACE(name);
      medium.makeFolder(name);
      // A folder whose content.xml cannot be written takes no index.
      if (!indexed) fs::create_directory(medium / (name + "/content.xml"));
      writeSeries(medium / name, spelling.images, "CT", "5", 2, "M-1", "19700101");
      writeSeries(medium / name, "Becker^Bert", "MR", "6", 2, "B-1", "19650505", "BE");
      medium.write(name + "/BEFUND.BDT", bdtOf(spelling.last, spelling.first, "01011970"));
      form->lvBDTList.clear();
      ASSERT_EQ(scanAtTheNextStart(medium / name), 0);
      EXPECT_EQ(fs::is_regular_file(medium / (name + "/content.xml")), indexed);
      const std::string filed = filings(form->lvBDTList)["BEFUND.BDT"];
      EXPECT_EQ(filed.substr(filed.rfind(' ') + 1), "M-1") << filed;
    }
}

// Fault: a report written over with another patient's while the viewer ran stayed with
// nobody until the next start. Filed anew when asked, it goes to the patient it names
// now, as a new file of that content would go; one rewritten for its own patient,
// however spelled, keeps its filing.
// Fault: then one that named nobody else was kept where it was filed: Baur's report
// written over Bauer's, of his birth date, was shown with Bauer's images, and one of a
// family name alone, without birth date, with the patient of that family name.
TEST_F(Scan, AReportWrittenOverWhileTheViewerRunsIsFiledAnew) {
  writeFolderOfTwo(medium, "export");
  medium.makeFolder("bauer");
  writeSeries(medium / "bauer", "Bauer^Hans", "CT", "3", 2, "H-1", "19700101");
  medium.write("bauer/BAUER.BDT", bdtOf("Bauer", "Hans", "01011970"));
  ASSERT_EQ(scan(medium / "export"), 0);
  ASSERT_EQ(scan(medium / "bauer"), 0);
  const struct {
    const char* file;
    std::string report;
    const char* filed;
  } steps[] = {{"export/ALPHA.BDT", bdtOf("ALPHA", "ANNA", "01011970", "Nachtrag zum Befund"), "Alpha^Anna A-1"},
               {"export/ALPHA.BDT", bdtOf("Becker", "Bert", "05051965", "Befund Becker"), "Becker^Bert B-1"},
               {"export/ALPHA.BDT", bdtOf("Other", "Otto", "02021950", "Befund Otto ohne Bilder"), "-"},
               {"export/ALPHA.BDT", bdtOf("Alpha", "Anna", "01011970", "Wieder der eigene Befund"), "Alpha^Anna A-1"},
               {"export/ALPHA.BDT", bdtOf("Alpha", "", "", "Nur der Nachname"), "-"},
               {"export/ALPHA.BDT", bdtOf("Alpha", "", "01011970", "Nachname und Geburtstag"), "Alpha^Anna A-1"},
               {"bauer/BAUER.BDT", bdtOf("Bauer", "Hans", "01011970", "Befund Bauer"), "Bauer^Hans H-1"},
               {"bauer/BAUER.BDT", bdtOf("Baur", "Hans", "01011970", "Tumor links (anderer Patient)"), "-"},
               {"bauer/BAUER.BDT", bdtOf("Bauer", "Hans", "01011970", "Wieder Bauer"), "Bauer^Hans H-1"}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.report);
    medium.write(step.file, step.report);
    TIndexRowReader::RefileChangedReports(form->lvBDTList, form->lvAllList);
    EXPECT_EQ(filings(form->lvBDTList)[fs::path(step.file).filename().string()], step.filed);
    EXPECT_EQ(filings(form->lvBDTList)["BECKER.BDT"], "Becker^Bert B-1");
  }
}

// Every file of the folder with one modification time, as a disc's files may have.
void setAllModified(const std::string& folder) {
  for (const auto& entry : fs::directory_iterator(folder)) {
    const timespec times[2] = {{0, UTIME_OMIT}, {1700000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, entry.path().c_str(), times, 0), 0);
  }
}

// Fault: a second disc of the same layout and file dates, copied with cp -a into a folder
// the viewer had indexed, kept the sizes and times of the first one's files: its patient
// was never listed, not after a restart, and the first one's row showed no image.
TEST_F(Scan, ASecondDiscCopiedOverAnIndexedFolderIsListedAsWhatItHolds) {
  const std::string first = medium / "disc1", second = medium / "disc2", folder = medium / "export";
  for (const char* name : {"disc1", "disc2", "export"}) medium.makeFolder(name);
  writeSeries(first, "Alpha^Anna", "CT", "1", 5);
  writeSeries(second, "Betty^Bert", "MR", "2", 5);
  setAllModified(first);
  setAllModified(second);
  ASSERT_EQ(fs::file_size(first + "/IM00003"), fs::file_size(second + "/IM00003"));
  ASSERT_EQ(RunProgram({"cp", "-a", first + "/.", folder}), 0);
  ListLoaded = true;
  form->openForReal = true;
  ASSERT_EQ(scan(folder), 0);
  ASSERT_EQ(browserPatients(items()), (std::vector<std::string>{"Alpha^Anna", "  CT 5"}));

  ASSERT_EQ(RunProgram({"cp", "-a", second + "/.", folder}), 0);
  ASSERT_EQ(scanAtTheNextStart(folder), 0);
  EXPECT_EQ(browserPatients(items()), (std::vector<std::string>{"Betty^Bert", "  MR 5"}));
  ASSERT_EQ(form->Store.SeriesRecords(0)->ImageCount, 5);
  for (int32_t i = 1; i <= 5; ++i) EXPECT_NE(form->Store.FileMemory(0, i), nullptr) << i;
  const std::string index = medium.read("export/content.xml");
  EXPECT_EQ(index.find("Alpha"), std::string::npos);
  // Read through its index from now on, which is not written again.
  ASSERT_EQ(scanAtTheNextStart(folder), 0);
  EXPECT_EQ(browserPatients(items()), (std::vector<std::string>{"Betty^Bert", "  MR 5"}));
  EXPECT_EQ(medium.read("export/content.xml"), index);
}

// Fault: an index cut short (in the 3rd of 5 entries) listed the 2 entries before the cut,
// for good. Cut anywhere, the folder is read file by file and its index written anew.
TEST_F(Scan, AnIndexCutShortIsNotTakenInPart) {
  const std::string folder = medium / "cut";
  medium.makeFolder("cut");
  writeSeries(folder, "Alpha^Anna", "CT", "1", 5);
  ASSERT_EQ(scan(folder), 0);
  const std::string whole = medium.read("cut/content.xml");
  const size_t third = whole.find("<dicom>", whole.find("<dicom>", whole.find("<dicom>") + 1) + 1);
  ASSERT_NE(third, std::string::npos);
  // Fault: cut before or inside its first entry, the index was taken for another writer's
  // and never written anew: every start read the folder file by file.
  const size_t first = whole.find("<dicom>");
  for (const size_t cut : {first, first + 20, third + 20, whole.size() / 2, whole.size() - 3}) {
    SCOPED_TRACE(cut);
    medium.write("cut/content.xml", whole.substr(0, cut));
    ASSERT_EQ(scanAtTheNextStart(folder), 0);
    EXPECT_EQ(browserPatients(items()), (std::vector<std::string>{"Alpha^Anna", "  CT 5"}));
    const std::string index = medium.read("cut/content.xml");
    size_t entries = 0;
    for (size_t at = index.find("<dicom>"); at != std::string::npos; at = index.find("<dicom>", at + 1)) ++entries;
    EXPECT_EQ(entries, 5u);
  }
}

// Fault: a CD's index that named another patient than its files (Albers, the files Becker)
// listed only that patient, every image "not available"; the files' own patient was never
// listed. Once the loader finds the files, they are listed as what they hold.
TEST_F(Scan, FilesOfAnotherPatientThanTheirIndexNamesAreListedAsThemselves) {
  const std::string folder = medium / "cd";
  medium.makeFolder("cd");
  writeSeries(folder, "Albers^Anna", "CT", "1", 3);
  ASSERT_EQ(scan(folder), 0);
  const std::string foreign = asForeignIndex(medium.read("cd/content.xml"));
  medium.write("cd/content.xml", foreign);
  writeSeries(folder, "Becker^Bernd", "CT", "1", 3);
  ListLoaded = true;
  form->openForReal = true;
  ASSERT_EQ(scanAtTheNextStart(folder), 0);
  ASSERT_EQ(browserPatients(items()), (std::vector<std::string>{"Albers^Anna", "  CT 3"}));
  ASSERT_EQ(form->Store.SeriesRecords(0)->ImageCount, 3);
  for (int32_t i = 1; i <= 3; ++i) EXPECT_EQ(form->Store.FileMemory(0, i), nullptr) << i;
  // The files are listed once the opening is done.
  for (int i = 0; i < 400 && browserPatients(items()).size() < 4; ++i) {
    Application->ProcessMessages();
    Sleep(5);
  }
  EXPECT_EQ(browserPatients(items()), (std::vector<std::string>{"Albers^Anna", "  CT 3", "Becker^Bernd", "  CT 3"}));
  EXPECT_EQ(medium.read("cd/content.xml"), foreign);
  // Patient, study and series item of the files' patient stand last.
  form->OpenBrowserItem(items()->Item(items()->Count() - 2), nullptr);
  ASSERT_EQ(form->Store.SeriesRecords(0)->ImageCount, 3);
  for (int32_t i = 1; i <= 3; ++i) EXPECT_NE(form->Store.FileMemory(0, i), nullptr) << i;
  EXPECT_EQ(FixedText(form->Store.HeaderInfos(0, 1)->PatientName, sizeof THeaderInfo::PatientName), "Becker^Bernd");
}

// A content.inv, as another program writes it, of the Count files that writeSeries wrote
// with those UIDs, naming the patient as given.
std::string invOf(const std::string& uids, int count, const std::string& name, const std::string& id,
                  const std::string& birth) {
  const std::string study = "1.2.826.0.1.3680043.9.7433.40." + uids, series = study + ".1";
  std::string text = std::to_string(count) + "\r\n";
  for (int n = 1; n <= count; ++n) {
    char file[16];
    std::snprintf(file, sizeof file, "IM%05d", n);
    const std::vector<std::string> fields{name, id, "01.02.2012\xA7" + study, "7", std::to_string(n), file, birth,
                                          "CT", "F", "Thorax", series + "." + std::to_string(n), "Serie", "0",
                                          series};
    for (size_t k = 0; k < fields.size(); ++k) text += (k ? ";;;" : "") + fields[k];
    text += "\r\n";
  }
  return text;
}

// A series of Meier^Hans *24.11.1958 as an index lists it or its files give it; an empty
// Patient ID, Study or Series UID is one that the index leaves out.
struct Listed {
  std::string id, studyUid, studyDescription, seriesUid, description;
  int images;
};
enum class ListedAs { OlderContentInv, ForeignContentXml, Files };

// The index of the series in the folder, or their files: series number 2 each, the images
// of each series numbered from 1, and each image a file name and SOP Instance UID of its own.
void writeListed(const TempFolder& medium, const std::string& folder, ListedAs as, const std::vector<Listed>& series) {
  medium.makeFolder(folder);
  std::string inv, xml;
  int rows = 0;
  for (size_t s = 0; s < series.size(); ++s)
    for (int n = 1; n <= series[s].images; ++n, ++rows) {
      const Listed& l = series[s];
      const std::string file = "S" + std::to_string(s) + "I" + std::to_string(n);
      const std::string sop = "1.2.826.0.1.3680043.9.7433.41." + std::to_string(folder[0] - 'a') + "." +
                              std::to_string(s) + "." + std::to_string(n);
      if (as == ListedAs::Files) {
        dicomfiles::Image image;
        image.patientName = "Meier^Hans";
        image.patientId = l.id;
        image.birthDate = "19581124";
        image.studyUid = l.studyUid;
        image.seriesUid = l.seriesUid;
        image.sopUid = sop;
        image.seriesNumber = "2";
        image.instanceNumber = std::to_string(n);
        image.description = l.description;
        ASSERT_TRUE(dicomfiles::write(image, medium / (folder + "/" + file)));
        continue;
      }
      // The older content.inv: 12 separators, no Series Instance UID.
      const std::string date = "24.11.2020" + (l.studyUid.empty() ? "" : "\xA7" + l.studyUid);
      const std::vector<std::string> fields{"Meier^Hans", l.id, date, "2", std::to_string(n), file, "24.11.1958",
                                            "CT", "M", l.studyDescription, sop, l.description, "0"};
      for (size_t k = 0; k < fields.size(); ++k) inv += (k ? ";;;" : "") + fields[k];
      inv += "\r\n";
      xml += "<dicom><patient><name>Meier^Hans</name><birthdate>19581124</birthdate><id>" + l.id +
             "</id><sex>M</sex></patient><study><description>" + l.studyDescription +
             "</description><studydate>20201124</studydate><studyinstanceuid>" + l.studyUid +
             "</studyinstanceuid></study><series><description>" + l.description + "</description><seriesinstanceuid>" +
             l.seriesUid + "</seriesinstanceuid><seriesnumber>2</seriesnumber><modality>CT</modality></series><image>"
             "<sopinstanceuid>" + sop + "</sopinstanceuid><imagenumber>" + std::to_string(n) +
             "</imagenumber><scout>0</scout><filename>" + file + "</filename></image></dicom>\n";
    }
  if (as == ListedAs::OlderContentInv) medium.write(folder + "/content.inv", std::to_string(rows) + "\r\n" + inv);
  if (as == ListedAs::ForeignContentXml)
    medium.write(folder + "/content.xml",
                 "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<content>\n" + xml + "</content>\n");
}

struct IndexGapsCase {
  const char* name;
  ListedAs as;
  std::vector<std::vector<Listed>> folders;  // handed over one after the other
  std::vector<std::string> tree;
};
void PrintTo(const IndexGapsCase& c, std::ostream* os) { *os << c.name; }

class IndexGaps : public Scan, public testing::WithParamInterface<IndexGapsCase> {};

// Faults: where an index left the Series UID out (the older content.inv, another writer's
// content.xml), two series of one series number were one series item whose images
// alternated, and without the study key two studies of one day were one; a series without
// Patient ID of the second patient's study joined the first patient's item, in whichever
// order the folders came; two patients' items read the same. The tree shows each patient
// item, study item and series item ("#number description count"); every series item
// selects its own count of rows, all of its description, and a patient item's rows never
// give two IDs.
TEST_P(IndexGaps, EachSeriesStudyAndPatientIsAnItemOfItsOwn) {
  const IndexGapsCase& c = GetParam();
  std::vector<std::string> tree;
  for (size_t f = 0; f < c.folders.size(); ++f) {
    const std::string folder = std::string(1, char('a' + f)) + "folder";
    writeListed(medium, folder, c.as, c.folders[f]);
    ASSERT_EQ(scan(medium / folder), 0);
  }
  std::set<std::string> ids;
  for (int i = 0; i < items()->Count(); ++i) {
    TElTreeItem* item = items()->Item(i);
    const std::string& key = ItemKeyText(item);
    if (!TNEWDATAFORM::IsSeriesKey(key)) {
      if (!TNEWDATAFORM::IsStudyKey(key)) ids.clear();
      tree.push_back(std::string(2 * size_t(item->Level()), ' ') + item->Text());
      continue;
    }
    const std::string description = Trim(TNEWDATAFORM::GetKeySeriesDescription(key));
    const int32_t count = TNEWDATAFORM::GetKeyImageCount(key);
    tree.push_back("    #" + TNEWDATAFORM::GetKeySeriesNumber(key) + " " + description + " " + std::to_string(count));
    form->SelectSeriesImages(ItemKey(item));
    EXPECT_EQ(static_cast<int32_t>(form->lvSelectedList.size()), count) << tree.back();
    for (const TIndexRow& row : form->lvSelectedList) {
      EXPECT_EQ(Trim(row.Column(IndexColumn::SeriesDescription)), description) << tree.back();
      if (!row.Column(IndexColumn::PatientId).empty()) ids.insert(row.Column(IndexColumn::PatientId));
    }
    EXPECT_LE(ids.size(), 1u) << tree.back();
  }
  EXPECT_EQ(tree, c.tree);
}

const Listed thorax{"111", "1.2.40.1", "CT Thorax", "", "Thorax", 4};
const Listed kopf{"111", "1.2.40.1", "CT Thorax", "", "Kopf nativ", 3};
// The studies of two patients of one name, birth date and sex, 111 and 222, and a
// series of 222's study without ID, whose UID sorts its rows first.
const Listed of111{"111", "1.2.41.1", "CT", "1.2.41.1.2", "Thorax", 2};
const Listed of222{"222", "1.2.41.9", "CT", "1.2.41.9.2", "Thorax", 2};
const Listed withoutId{"", "1.2.41.9", "CT", "1.2.41.93", "Kopf", 2};
const std::string meier = "Meier^Hans *24.11.1958";

INSTANTIATE_TEST_SUITE_P(
    Table, IndexGaps,
    testing::Values(
        IndexGapsCase{"older_content_inv_two_series_of_one_number",
                      ListedAs::OlderContentInv,
                      {{thorax, kopf}},
                      {meier, "  CT 24.11.2020", "    #2 Thorax 4", "    #2 Kopf nativ 3"}},
        // Rows of one day without study key: two studies by their descriptions.
        IndexGapsCase{"older_content_inv_without_study_key",
                      ListedAs::OlderContentInv,
                      {{Listed{"111", "", "CT Thorax", "", "Thorax", 4},
                        Listed{"111", "", "CT Thorax", "", "Kopf nativ", 3},
                        Listed{"111", "", "CT Kopf", "", "Kopf nativ", 2}}},
                      {meier, "  CT 24.11.2020", "    #2 Thorax 4", "    #2 Kopf nativ 3", "  CT 24.11.2020",
                       "    #2 Kopf nativ 2"}},
        IndexGapsCase{"foreign_content_xml_with_empty_uids",
                      ListedAs::ForeignContentXml,
                      {{Listed{"111", "", "CT", "", "Thorax", 2}, Listed{"111", "", "CT", "", "Kopf nativ", 2}}},
                      {meier, "  CT 24.11.2020", "    #2 Thorax 2", "    #2 Kopf nativ 2"}},
        // Nothing tells the patients apart: one item, their studies apart by description.
        IndexGapsCase{"two_patients_without_ids_or_uids",
                      ListedAs::OlderContentInv,
                      {{Listed{"", "", "CT Thorax", "", "Thorax", 2}, Listed{"", "", "CT Abdomen", "", "Abdomen", 2}}},
                      {meier, "  CT 24.11.2020", "    #2 Thorax 2", "  CT 24.11.2020", "    #2 Abdomen 2"}},
        IndexGapsCase{"series_without_id_in_the_index",
                      ListedAs::ForeignContentXml,
                      {{of111, of222, withoutId}},
                      {meier + " (ID 222)", "  CT 24.11.2020", "    #2 Kopf 2", "    #2 Thorax 2", meier + " (ID 111)",
                       "  CT 24.11.2020", "    #2 Thorax 2"}},
        // Files without study date sort by the study UID's digits: 111's rows first.
        IndexGapsCase{"series_without_id_in_the_files",
                      ListedAs::Files,
                      {{of111, of222, withoutId}},
                      {meier + " (ID 111)", "  CT ", "    #2 Thorax 2", meier + " (ID 222)", "  CT ", "    #2 Kopf 2",
                       "    #2 Thorax 2"}},
        IndexGapsCase{"series_without_id_handed_over_later",
                      ListedAs::ForeignContentXml,
                      {{of111, of222}, {withoutId}},
                      {meier + " (ID 111)", "  CT 24.11.2020", "    #2 Thorax 2", meier + " (ID 222)",
                       "  CT 24.11.2020", "    #2 Thorax 2", "    #2 Kopf 2"}},
        IndexGapsCase{"series_without_id_handed_over_first",
                      ListedAs::ForeignContentXml,
                      {{withoutId}, {of111, of222}},
                      {meier + " (ID 222)", "  CT 24.11.2020", "    #2 Kopf 2", "    #2 Thorax 2", meier + " (ID 111)",
                       "  CT 24.11.2020", "    #2 Thorax 2"}}),
    [](const auto& i) { return std::string(i.param.name); });

// An index over files of the same UIDs (a disc copied over another, files taken over):
// the files' patient, and the index as another writer makes it.
struct VouchCase {
  const char* name;
  const char* filesName;
  const char* filesId;
  const char* filesBirth;
  bool inv;                // content.inv, or content.xml without stamps
  const char* indexName;
  const char* indexId;     // content.xml: nullptr leaves <id> out
  const char* indexBirth;  // yyyymmdd
  std::vector<std::string> listed;  // the browser after the scan
  std::vector<std::string> after;   // and once the first study's opening is done
};
void PrintTo(const VouchCase& c, std::ostream* os) { *os << c.name; }
class ScanVouch : public Scan, public testing::WithParamInterface<VouchCase> {};

// Faults: a content.inv with an empty Patient ID, and a content.xml without <id>, showed
// another patient's files of the same UIDs under their rows: content.inv names were never
// compared (nor with the same ID on both sides), an index's birth date never, and a name
// agreed by its first given name or without one; a row without name and ID took anyone's
// files; the files' own patient, once listed, opened in front unasked; the row's series
// item showed the thumbnail drawn from the other patient's file. A row shows only the
// files of the patient it names, and their thumbnails; another patient's files are
// listed as his own row and open nothing; an entry that names nobody gets its file's row.
TEST_P(ScanVouch, ARowShowsOnlyWhatItCompared) {
  const VouchCase& c = GetParam();
  const std::string folder = medium / "cd";
  medium.makeFolder("cd");
  writeSeries(folder, c.filesName, "CT", "1", 3, c.filesId, c.filesBirth);
  // A first scan draws the files' thumbnails.
  ASSERT_EQ(scan(folder), 0);
  ASSERT_TRUE(FileExists(folder + "/Thumb/IM00001.bmp"));
  std::filesystem::remove(folder + "/content.xml");
  if (c.inv) {
    const std::string birth = std::string(c.indexBirth).size() == 8 ? std::string(c.indexBirth).substr(6, 2) + "." +
                                                                          std::string(c.indexBirth).substr(4, 2) +
                                                                          "." + std::string(c.indexBirth).substr(0, 4)
                                                                    : c.indexBirth;
    medium.write("cd/content.inv", invOf("1", 3, c.indexName, c.indexId, birth));
  } else {
    form->BuildContentXml(folder);
    std::string index = asForeignIndex(medium.read("cd/content.xml"));
    index = Replaced(index, "<name>" + std::string(c.filesName) + "</name>", "<name>" + std::string(c.indexName) + "</name>");
    index = Replaced(index, "<birthdate>" + std::string(c.filesBirth) + "</birthdate>",
                     "<birthdate>" + std::string(c.indexBirth) + "</birthdate>");
    const std::string id = "<id>" + std::string(c.filesId) + "</id>";
    index = c.indexId ? Replaced(index, id, "<id>" + std::string(c.indexId) + "</id>") : Replaced(index, id, "");
    medium.write("cd/content.xml", index);
  }
  const std::string index = medium.read(c.inv ? "cd/content.inv" : "cd/content.xml");
  ListLoaded = true;
  form->openForReal = true;
  ASSERT_EQ(scanAtTheNextStart(folder), 0);
  EXPECT_EQ(browserPatients(items()), c.listed);
  const bool shown = c.listed == c.after;
  ASSERT_EQ(form->Store.SeriesRecords(0)->ImageCount, 3);
  for (int32_t i = 1; i <= 3; ++i) EXPECT_EQ(form->Store.FileMemory(0, i) != nullptr, shown) << i;
  const Calls opened = form->opened;
  for (int i = 0; i < 400 && browserPatients(items()).size() < c.after.size(); ++i) {
    Application->ProcessMessages();
    Sleep(5);
  }
  EXPECT_EQ(browserPatients(items()), c.after);
  EXPECT_EQ(form->opened, opened);
  EXPECT_EQ(form->Store.SeriesRecords(0)->ImageCount, 3);
  EXPECT_EQ(medium.read(c.inv ? "cd/content.inv" : "cd/content.xml"), index);
  // The index row's item shows the file's thumbnail only where the files are its
  // patient's; the files' own row shows it.
  TBrowserThumbnail reference(form->Store, form->RenderLib);
  ASSERT_TRUE(reference.ErrorPicture(XLUMO_BIN_DIR "/error.dcm"));
  const QImage error = reference.ErrorPicture("")->Image().convertToFormat(QImage::Format_RGB32);
  std::vector<bool> thumbnails, expected{c.listed == c.after};
  for (const QImage& picture : seriesPictures(items())) thumbnails.push_back(!picture.isNull() && picture != error);
  if (c.listed != c.after) expected.push_back(true);
  EXPECT_EQ(thumbnails, expected);
}

// The files' patient of the same birth date as the index names, unless a case says otherwise:
// the name alone tells.
INSTANTIATE_TEST_SUITE_P(
    Table, ScanVouch,
    testing::Values(
        VouchCase{"inv_with_an_empty_id", "Becker^Bert", "B-200", "19700101", true, "Albers Anna", "", "19700101",
                  {"Albers Anna", "  CT 3"},
                  {"Albers Anna", "  CT 3", "Becker^Bert", "  CT 3"}},
        VouchCase{"inv_with_the_same_id", "Becker^Bert", "B-200", "19700101", true, "Albers Anna", "B-200", "19700101",
                  {"Albers Anna", "  CT 3"},
                  {"Albers Anna", "  CT 3", "Becker^Bert", "  CT 3"}},
        VouchCase{"inv_naming_nobody", "Becker^Bert", "B-200", "19700101", true, "", "", "19700101",
                  {"Becker^Bert", "  CT 3"},
                  {"Becker^Bert", "  CT 3"}},
        VouchCase{"inv_of_the_files_patient", "Becker^Bert", "B-200", "19700101", true, "BECKER BERT", "B-200",
                  "19700101", {"BECKER BERT", "  CT 3"}, {"BECKER BERT", "  CT 3"}},
        VouchCase{"xml_other_second_given_name", "Albers^Anna Lena", "A-2", "19700101", false, "Albers^Anna Maria",
                  nullptr, "19700101",
                  {"Albers^Anna Maria", "  CT 3"},
                  {"Albers^Anna Maria", "  CT 3", "Albers^Anna Lena", "  CT 3"}},
        // A name of fewer parts agrees by the birth date, as a report's does; without one
        // nothing tells that it is the files' patient.
        VouchCase{"xml_family_name_alone_of_the_birth_date", "Albers^Bert", "A-3", "19700101", false, "Albers",
                  nullptr, "19700101", {"Albers", "  CT 3"}, {"Albers", "  CT 3"}},
        VouchCase{"xml_family_name_alone", "Albers^Bert", "A-3", "19700101", false, "Albers", nullptr, "",
                  {"Albers", "  CT 3"},
                  {"Albers", "  CT 3", "Albers^Bert", "  CT 3"}},
        VouchCase{"xml_a_namesake_born_1965", "Albers^Anna", "A-4", "19650101", false, "Albers^Anna", nullptr,
                  "19700101", {"Albers^Anna", "  CT 3"}, {"Albers^Anna", "  CT 3", "Albers^Anna", "  CT 3"}},
        VouchCase{"xml_naming_nobody", "Becker^Bert", "B-200", "19700101", false, "", nullptr, "19700101",
                  {"Becker^Bert", "  CT 3"},
                  {"Becker^Bert", "  CT 3"}},
        VouchCase{"xml_of_the_files_patient_in_words", "Albers^Anna Lena", "A-2", "19700101", false,
                  "ALBERS ANNA LENA", nullptr, "19700101",
                  {"ALBERS ANNA LENA", "  CT 3"},
                  {"ALBERS ANNA LENA", "  CT 3"}},
        // The index in ISO-8859-1, as its declaration says.
        VouchCase{"xml_of_the_files_patient_with_a_comma_and_umlauts", "Mueller^Juergen", "XL-0815", "19581124",
                  false, "M\xDCLLER, J\xDCRGEN", "XL-0815", "19581124",
                  {"M\xC3\x9CLLER, J\xC3\x9CRGEN", "  CT 3"},
                  {"M\xC3\x9CLLER, J\xC3\x9CRGEN", "  CT 3"}}),
    [](const auto& i) { return std::string(i.param.name); });

// Fault: a content.inv cut short (its count 5, three lines; or its last line cut) listed
// the images before the cut and never the others. It is not used: the folder is read
// file by file, every time, and the index stays as it is.
TEST_F(Scan, AContentInvCutShortIsNotUsedInPart) {
  const std::string folder = medium / "inv";
  medium.makeFolder("inv");
  writeSeries(folder, "Alpha^Anna", "CT", "1", 5);
  const std::string whole = invOf("1", 5, "Alpha Anna", "P1", "");
  const size_t third = whole.find("\r\nAlpha", whole.find("\r\nAlpha", whole.find("\r\nAlpha") + 1) + 1);
  const std::string fewerLines = "5" + whole.substr(whole.find("\r\n"), third + 2 - whole.find("\r\n"));
  for (const std::string& cut : {fewerLines, whole.substr(0, whole.size() - 30)}) {
    medium.write("inv/content.inv", cut);
    for (int start = 0; start < 2; ++start) {
      ASSERT_EQ(scanAtTheNextStart(folder), 0);
      EXPECT_EQ(browserPatients(items()), (std::vector<std::string>{"Alpha^Anna", "  CT 5"}));
      EXPECT_EQ(medium.read("inv/content.inv"), cut);
      EXPECT_FALSE(FileExists(folder + "/content.xml"));
    }
  }
  // Whole, it is read.
  medium.write("inv/content.inv", Replaced(whole, "Alpha Anna", "Alpha Anna Index"));
  ASSERT_EQ(scanAtTheNextStart(folder), 0);
  EXPECT_EQ(browserPatients(items()), (std::vector<std::string>{"Alpha Anna Index", "  CT 5"}));
}

// A close at any moment of the first scan (the files read, the index written off the main
// thread, or read back) ends the scan at once, and leaves no index or a whole one.
TEST_F(Scan, ACloseDuringTheFirstScanLeavesNoIndexOrAWholeOne) {
  makeMedium(medium.path(), 20);
  const std::string first = medium / "CT";
  for (const int ms : {1, 3, 10, 30, 60, 120, 250}) {
    SCOPED_TRACE(ms);
    const std::string folder = medium / ("CT" + std::to_string(ms));
    fs::copy(first, folder);
    AbortFlag = false;
    TTimer close(nullptr);
    close.SetInterval(static_cast<unsigned>(ms));
    close.OnTimer = [&](TObject*) {
      AbortFlag = true;
      close.SetEnabled(false);
    };
    close.SetEnabled(true);
    EXPECT_EQ(scan(folder), 0);
    close.SetEnabled(false);
    if (!FileExists(folder + "/content.xml")) continue;
    const std::string index = medium.read("CT" + std::to_string(ms) + "/content.xml");
    size_t entries = 0;
    for (size_t at = index.find("<dicom>"); at != std::string::npos; at = index.find("<dicom>", at + 1)) ++entries;
    EXPECT_EQ(entries, 21u);
  }
  AbortFlag = false;
}

// Fault: a PATH that came in during a scan started a second scan inside it.
TEST_F(Scan, APathArrivingDuringAScanWaitsUntilTheScanIsDone) {
  makeMedium(medium.path(), 1);
  ASSERT_TRUE(PostDataformCommand("qorbo:\\\\PATH:/later"));
  scan(medium / "CT");
  EXPECT_EQ(form->added, Calls{"/later after 2 rows"});
  EXPECT_TRUE(ListLoaded);
}

// ---- opening -------------------------------------------------------------------------

TEST_F(Scan, AStudyFillsTheViewportsWithItsSeriesAndTheirScout) {
  makeMedium(medium.path(), 2);
  form->openForReal = true;
  ScoutOrientation4 = true;
  scan(medium / "CT");
  EXPECT_EQ(form->layouts, std::vector<int32_t>{3});
  // The scout series first, in image grid 5, then the slices.
  EXPECT_EQ(viewportSlots(), (std::vector<int32_t>{0, 2, 199, 199}));
  EXPECT_EQ(viewports[0].grid, 5);
  EXPECT_EQ(form->Store.SeriesRecords(2)->ImageCount, 2);
  // The slices reference the scout by its SOP instance UID.
  const TImageRecord* first = form->Store.ImageRecords(2, 1);
  ASSERT_FALSE(first->ScoutImages.empty());
  EXPECT_EQ(first->ScoutImages, Calls{"1"});
  EXPECT_EQ(form->Store.SeriesRecords(2)->ScoutImage, 1);
  for (int i = 0; i < items()->Count(); ++i) {
    if (TNEWDATAFORM::IsSeriesKey(ItemKeyText(items()->Item(i)))) {
      EXPECT_TRUE(items()->Item(i)->Checked());
    }
  }

  // With hidden scouts the slices take the first viewport.
  ScoutHidden = true;
  form->OpenBrowserItem(study("CT"), nullptr);
  EXPECT_EQ(viewportSlots(), (std::vector<int32_t>{0, 199, 199, 199}));
  EXPECT_EQ(form->Store.SeriesRecords(0)->ImageCount, 2);
}

// The scout of a loaded series: a referenced image once however often it is named, the
// one scout of the series' frame when nothing is referenced, never an image that lies
// like the series.
TEST_F(Scan, TheScoutIsChosenByReferenceOrFrameAndNeverInTheSeriesOrientation) {
  makeMedium(medium.path(), 2);
  form->openForReal = true;
  scan(medium / "CT");
  TImageRecord* first = form->Store.ImageRecords(2, 1);
  const TImageRecord* scout = form->Store.ImageRecords(3, 1);
  ASSERT_TRUE(first && scout);
  const auto choose = [&](int32_t ScoutSlot) {
    first->ScoutImages.clear();
    form->Store.SeriesRecords(2)->ScoutImage = -1;
    form->SelectScoutImage(2, ScoutSlot);
    return first->ScoutImages;
  };
  first->ReferencedUids = {scout->SopInstanceUid, scout->SopInstanceUid};
  EXPECT_EQ(choose(3), Calls{"1"});

  first->ReferencedUids.clear();
  first->ReferenceUid.clear();
  ASSERT_FALSE(scout->FrameOfReferenceUid.empty());
  ASSERT_EQ(first->FrameOfReferenceUid, scout->FrameOfReferenceUid);
  EXPECT_EQ(choose(3), Calls{"1"});
  EXPECT_EQ(form->Store.SeriesRecords(2)->ScoutImage, 1);

  // The slices offered as their own scouts: all lie like the series.
  first->ReferencedUids = {"1.2.3"};
  EXPECT_TRUE(choose(2).empty());
  EXPECT_EQ(form->Store.SeriesRecords(2)->ScoutImage, 1);  // something is referenced
}

// The scouts loaded for a series are of its patient item: scout lines join them, also
// where the scout's file leaves out the Patient ID that the slices give.
TEST_F(Scan, TheScoutsOfASeriesAreOfItsPatient) {
  makeMedium(medium.path(), 2);
  for (const auto& entry : fs::directory_iterator(medium / "CT")) {
    DcmFileFormat file;
    ASSERT_TRUE(file.loadFile(entry.path().c_str()).good());
    OFString type;
    file.getDataset()->findAndGetOFStringArray(DCM_ImageType, type);
    if (type.find("LOCALIZER") == OFString_npos) continue;
    // Written over the file that it is read from.
    file.loadAllDataIntoMemory();
    file.getDataset()->findAndDeleteElement(DCM_PatientID);
    ASSERT_TRUE(file.saveFile(entry.path().c_str(), file.getDataset()->getOriginalXfer()).good());
  }
  form->openForReal = true;
  scan(medium / "CT");
  ASSERT_EQ(items()->RootCount(), 1);
  ASSERT_EQ(viewportSlots(), (std::vector<int32_t>{0, 2, 199, 199}));
  ASSERT_EQ(form->Store.SeriesRecords(3)->ImageCount, 1);
  EXPECT_TRUE(form->Store.OneStudyOfOnePatient(3, 1, 2, 1));
  EXPECT_TRUE(form->Store.OneStudyOfOnePatient(0, 1, 2, 1));
}

TEST_F(Scan, OtherModalitiesTakeTheirOwnLayout) {
  makeMedium(medium.path(), 1);
  form->openForReal = true;
  scan(medium / "CR");
  EXPECT_EQ(form->layouts, std::vector<int32_t>{0});
}

TEST_F(Scan, SixSeriesOnFourViewportsLoadTheFirstFour) {
  for (int s = 1; s <= 6; ++s) {
    dicomfiles::Image image;
    image.seriesUid = "1.2.826.0.1.3680043.9.7433.9." + std::to_string(s);
    image.sopUid = image.seriesUid + ".1";
    image.seriesNumber = std::to_string(s);
    ASSERT_TRUE(dicomfiles::write(image, medium / ("IM" + std::to_string(s))));
  }
  form->openForReal = true;
  scan(medium.path());
  EXPECT_EQ(viewportSlots(), (std::vector<int32_t>{0, 2, 4, 6}));
  int ticked = 0, series = 0;
  for (int i = 0; i < items()->Count(); ++i)
    if (TNEWDATAFORM::IsSeriesKey(ItemKeyText(items()->Item(i)))) {
      ++series;
      ticked += items()->Item(i)->Checked() ? 1 : 0;
    }
  EXPECT_EQ(series, 6);
  EXPECT_EQ(ticked, 4);
}

TEST_F(Scan, ASeriesReusesTheSlotOfItsViewportOrTakesAFreeOne) {
  makeMedium(medium.path(), 1);
  form->openForReal = true;
  scan(medium / "MR");
  ASSERT_EQ(viewportSlots(), (std::vector<int32_t>{0, 2, 199, 199}));
  TElTreeItem* t2 = study("MR")->Children(1);
  form->OpenBrowserItem(t2, &viewports[0]);
  EXPECT_EQ(viewports[0].slot, 0);
  EXPECT_EQ(form->Store.SeriesRecords(0)->BrowserKey.Text, ItemKeyText(t2));
  form->OpenBrowserItem(t2, &viewports[2]);
  EXPECT_EQ(viewports[2].slot, 4);
  // Both slots hold the series; freeing one keeps its tick.
  form->Store.FreeSeries(4);
  EXPECT_TRUE(t2->Checked());
}

TEST_F(Scan, ASeriesDroppedOnAnEmptyViewportTakesAFreeSlotAndOnAFullOneReplacesIt) {
  makeMedium(medium.path(), 1);
  form->openForReal = true;
  scan(medium / "MR");
  ASSERT_EQ(viewportSlots(), (std::vector<int32_t>{0, 2, 199, 199}));
  TElTreeItem* t2 = study("MR")->Children(1);
  const auto drop = [&](TestViewport& target) {
    target.marked = true;
    form->DragItem = t2;
    form->HandleDragMessage(0, 0, DragCodeSeriesDropped);
  };
  drop(viewports[3]);
  EXPECT_EQ(viewports[3].slot, 4);
  EXPECT_EQ(form->Store.SeriesRecords(4)->BrowserKey.Text, ItemKeyText(t2));
  drop(viewports[0]);
  EXPECT_EQ(viewports[0].slot, 0);
  EXPECT_EQ(form->Store.SeriesRecords(0)->BrowserKey.Text, ItemKeyText(t2));
  EXPECT_EQ(viewportSlots(), (std::vector<int32_t>{0, 2, 199, 4}));
  EXPECT_FALSE(viewports[0].marked || viewports[3].marked);
  EXPECT_FALSE(SeriesBusy);
}

TEST_F(Scan, TheActiveViewportsSeriesIsHighlightedInTheTree) {
  makeMedium(medium.path(), 1);
  form->openForReal = true;
  scan(medium / "MR");
  form->SelectViewport(&viewports[1]);
  EXPECT_TRUE(viewports[1].active);
  EXPECT_FALSE(viewports[0].active);
  const std::string key = form->Store.SeriesRecords(2)->BrowserKey.Text;
  for (int i = 0; i < items()->Count(); ++i)
    EXPECT_EQ(items()->Item(i)->Tag == 1, ItemKeyText(items()->Item(i)) == key) << i;
  EXPECT_EQ(ItemKeyText(panel.tree->Selected()), key);
}

}  // namespace

// The download thread against a local server and the real download library, with
// a main window that records the commands it is posted.
#include "DataformTestSupport.h"

#include "CommandText.h"
#include "CoreTestFiles.h"
#include "DicomFiles.h"
#include "DicomWrapper.h"
#include "HttpDate.h"
#include "LocalHttpServer.h"
#include "Settings.h"
#include "SmallDrive.h"
#include "TDcmDownLoadThread.h"
#include "TDownloadSources.h"
#include "TDownloadStore.h"
#include "TRenderLibTable.h"
#include "TempFolder.h"
#include "UpdateSignature.h"
#include "WinApi.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

namespace {

using Clock = std::chrono::steady_clock;
using Texts = std::vector<std::string>;

class CommandForm : public RecordingDataform {
public:
  using RecordingDataform::RecordingDataform;
  void WndProc(TMessage& Message) override {
    if (Message.Msg == WM_DATAFORM_COMMAND && Message.LParam) {
      commands.push_back(reinterpret_cast<const char*>(Message.LParam) + std::strlen(CommandPrefix));
      times.push_back(Clock::now());
      // What the folder's record says when the folder opens.
      if (commands.back().rfind("PATH:", 0) == 0) {
        std::ifstream in(commands.back().substr(5) + "/.xlumo-sources");
        recordAtPath.assign(std::istreambuf_iterator<char>(in), {});
      }
    }
    RecordingDataform::WndProc(Message);
  }
  void DeleteDownloadedFolder(const std::string& Folder, bool WithIndexRows) override {
    threadGoneBeforeDeletion = DownloadThread == nullptr;
    RecordingDataform::DeleteDownloadedFolder(Folder, WithIndexRows);
  }
  // The commands that start with one of the prefixes, in order.
  Texts only(const std::set<std::string>& prefixes) const {
    Texts kept;
    for (const std::string& c : commands)
      if (prefixes.count(c.substr(0, c.find(':')))) kept.push_back(c);
    return kept;
  }
  int count(const std::string& command) const {
    int n = 0;
    for (const std::string& c : commands) n += c == command || c.rfind(command + ":", 0) == 0;
    return n;
  }
  size_t indexOf(const std::string& command, size_t from = 0) const {
    for (size_t i = from; i < commands.size(); ++i)
      if (commands[i] == command || commands[i].rfind(command + ":", 0) == 0) return i;
    return std::string::npos;
  }
  std::vector<std::string> commands;
  std::vector<Clock::time_point> times;
  std::string recordAtPath;
  bool threadGoneBeforeDeletion = false;
};

// A file of a list as the portal serves it: DICOM data by its first bytes (a preamble,
// "DICM" and the meta group's length element), then the text.
// A file of a meta header and one element (0010,0010) of the text.
std::string dicom(const std::string& text) {
  const char length[2] = {static_cast<char>(text.size() & 0xFF), static_cast<char>(text.size() >> 8)};
  return std::string(128, '\0') + "DICM" + std::string("\x02\x00\x00\x00UL\x04\x00\x04\x00\x00\x00", 12) +
         std::string("\x10\x00\x10\x00PN", 6) + std::string(length, 2) + text;
}

// A line of a folder's record: the URL, its file, whether it arrived, its validators.
// Later: the fields after the Last-Modified date (the login mark, the Date), with their tabs.
std::string recordLine(const std::string& url, const std::string& name, bool arrived, const std::string& etag = "",
                       const std::string& lastModified = "", const std::string& later = "") {
  return url + "\t" + name + "\t" + (arrived ? "+" : "-") + "\t" + etag + "\t" + lastModified + later + "\n";
}

std::string stateLine(const std::string& state) { return "#state\t" + state + "\n"; }

std::vector<std::string> filesIn(const std::string& folder) {
  std::vector<std::string> names;
  // The folder's record of source URLs is checked on its own, and the base folder's lock is
  // no file of a list.
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().filename() != ".xlumo-sources" && entry.path().filename() != DownloadBaseLockName)
      names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

class DownloadThreadTest : public testing::Test {
protected:
  void SetUp() override {
    ResetCore();
    ASSERT_TRUE(LoadDownloadLibraryOnce());
    form = new CommandForm(nullptr);
    form->Handle();  // the window that the thread's commands find
    thread = new TDcmDownLoadThread;
    thread->Setup(true, base.file("portal"));
  }
  void TearDown() override {
    if (thread) {
      EXPECT_TRUE(thread->Stop(10000));
      delete thread;
    }
    // Every posted command reaches the window and its text is freed.
    Application->ProcessMessages();
    NEWDATAFORM = nullptr;
    BaseDir = baseDir;
    delete form;
  }
  // A thread set up as the program sets it up: with the rendering library's check of
  // whole files, and the main window that lists and forgets its folders.
  void asInTheProgram(int32_t LowSpeedSeconds = kDefaultLowSpeedSeconds) {
    ASSERT_TRUE(UseRenderLibrary(*form));
    NEWDATAFORM = form;
    BaseDir = base.file("portal");
    EXPECT_TRUE(thread->Stop(10000));
    delete thread;
    thread = new TDcmDownLoadThread;
    thread->Setup(true, base.file("portal"), kDefaultMaxPortalFile, kDefaultMaxPortalList, LowSpeedSeconds);
  }
  // The bytes of a real image of 8 x 8 pixels.
  std::string image(int number) {
    dicomfiles::Image image;
    image.instanceNumber = std::to_string(number);
    image.value = number * 10;
    EXPECT_TRUE(dicomfiles::write(image, base.file("image.dcm")));
    return base.read("image.dcm");
  }
  std::vector<std::string> targets() const {
    std::vector<std::string> all;
    for (const HttpRequest& r : server.requests()) all.push_back(r.method + " " + r.target);
    return all;
  }
  // A list file of URLs of the server.
  std::string list(const std::string& name, const Texts& targets) {
    std::string text;
    for (const std::string& target : targets) text += server.url(target) + "\r\n";
    base.write(name, text);
    return base.file(name);
  }
  bool waitFor(const std::string& command, int times = 1) {
    return PumpUntil([&] { return form->count(command) >= times; }, 30000);
  }
  std::string payloadOf(size_t index) const {
    const std::string& c = form->commands.at(index);
    return c.substr(c.find(':') + 1);
  }

  LocalHttpServer server;
  TempFolder base;
  const std::string baseDir = BaseDir;
  ScriptedMessageBoxes boxes;
  CommandForm* form = nullptr;
  TDcmDownLoadThread* thread = nullptr;
};

TEST_F(DownloadThreadTest, ListGoesIntoANewFolderWithProgressAndIsOpened) {
  server.route("/files/s/IMG1.dcm", HttpRoute::Ok(dicom("one")));
  server.route("/files/s/IMG2.dcm", HttpRoute::Ok(dicom("two")));
  const std::string listFile = list("list7.txt", {"/files/s/IMG1.dcm", "/files/s/missing", "/files/s/IMG2.dcm"});
  thread->AddList(listFile);
  thread->Wake();
  ASSERT_TRUE(waitFor("DOWN_HIDE"));

  Texts shown = form->only({"DOWN_SHOW", "DOWN_HIDE", "QUEU", "TREM", "PREM", "F1o2", "PATH"});
  const size_t path = form->indexOf("PATH");
  const std::string folder = payloadOf(path);
  // Times of later files depend on the clock: well under a minute here.
  for (std::string& c : shown) {
    if (c.rfind("TREM:", 0) != 0 || c == "TREM:??? sec") continue;
    EXPECT_EQ(c.substr(c.size() - 4), " sec") << c;
    c = "TREM:t";
  }
  EXPECT_EQ(shown, (Texts{"DOWN_SHOW", "DOWN_SHOW", "QUEU:0", "TREM:??? sec", "PREM:0.00", "F1o2:1 of 3",
                          "DOWN_SHOW", "QUEU:0", "TREM:t", "PREM:33.33", "F1o2:2 of 3",
                          "DOWN_SHOW", "QUEU:0", "TREM:t", "PREM:66.67", "F1o2:3 of 3",
                          "PREM:100.00", "PATH:" + folder, "DOWN_HIDE"}));
  EXPECT_GT(form->count("DSTA:Connected to 127.0.0.1"), 0);

  const std::string name = folder.substr(folder.rfind('/') + 1);
  EXPECT_EQ(folder, base.file("portal") + "/" + name);
  EXPECT_TRUE(!name.empty() && name.size() <= 7 && name.find_first_not_of("0123456789abcdefghijklmnopqrstuv") ==
                                                         std::string::npos)
      << name;
  struct stat info {};
  ASSERT_EQ(stat(folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(filesIn(folder), (Texts{"IMG1.dcm", "IMG2.dcm"}));
  EXPECT_EQ(base.read("portal/" + name + "/IMG2.dcm"), dicom("two"));
  // The record names every URL and the files that arrived, already when the folder opens.
  const std::string record = stateLine("incomplete") + recordLine(server.url("/files/s/IMG1.dcm"), "IMG1.dcm", true) +
                             recordLine(server.url("/files/s/missing"), "missing", false) +
                             recordLine(server.url("/files/s/IMG2.dcm"), "IMG2.dcm", true);
  EXPECT_EQ(base.read("portal/" + name + "/.xlumo-sources"), record);
  EXPECT_EQ(form->recordAtPath, record);
  EXPECT_FALSE(FileExists(listFile));
  EXPECT_EQ(form->calls.back(), "add " + folder);
  EXPECT_EQ(form->calls.front(), "panels 0 0.00%%");
  EXPECT_EQ(form->DownloadPanel, nullptr);
  // One box tells of the file that did not arrive.
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text,
            TDcmDownLoadThread::FailedFilesText(1, 3, server.url("/files/s/missing"), "HTTP 404 (127.0.0.1)"));
  EXPECT_EQ(boxes.boxes[0].caption, "xLumo - Err");
}

// Fault guarded: a list whose every file failed opened its empty folder without a word;
// later, such empty folders counted toward MaxDownloads and real studies were pruned.
TEST_F(DownloadThreadTest, ListWhoseEveryUrlFailsLeavesNoFolderAndSaysHowManyFailed) {
  asInTheProgram();
  thread->AddList(list("a.txt", {"/gone1", "/gone2"}));
  thread->Wake();
  ASSERT_TRUE(waitFor("MESS"));
  const size_t first = form->indexOf("F1o2");
  EXPECT_EQ(form->count("PATH"), 0);
  // The folder was listed as it was made, and is gone from the list and the disk.
  for (const auto& entry : std::filesystem::directory_iterator(base.file("portal")))
    EXPECT_FALSE(entry.is_directory()) << entry.path();
  EXPECT_EQ(form->WebPortalDirList.Count(), 0);
  EXPECT_EQ(ReadTextFile(base.file("portal/dirs.txt")), "");
  // A pause of 500 ms after each failed file.
  EXPECT_GE(form->times[form->indexOf("MESS")] - form->times[first], std::chrono::milliseconds(950));
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "Could Not Download Files: \n\n2 of 2\n" + server.url("/gone1") +
                                     "\n\nHTTP 404 (127.0.0.1)");
}

// Fault guarded: a portal's error pages (status 200) were kept as images and recorded
// as the files of their URLs, so that the link never fetched them again.
TEST_F(DownloadThreadTest, OnlyFilesTheViewerCanShowCountAsDownloaded) {
  HttpRoute page = HttpRoute::Ok("<html><body>Sitzung abgelaufen</body></html>");
  page.headers.emplace_back("Content-Type", "text/html");
  server.route("/files/e/IM00001", page);
  server.route("/files/e/IM00002", HttpRoute::Ok("<html>Sitzung abgelaufen</html>"));  // no type: the bytes tell
  server.route("/files/e/IM00003", HttpRoute::Ok(dicom("image")));
  server.route("/files/e/Befund.rtf", HttpRoute::Ok("{\\rtf1 Befund}"));
  server.route("/files/e/IM00004", HttpRoute::Ok(""));
  thread->AddList(list("e.txt", {"/files/e/IM00001", "/files/e/IM00002", "/files/e/IM00003", "/files/e/Befund.rtf",
                                 "/files/e/IM00004"}));
  thread->Wake();
  ASSERT_TRUE(waitFor("MESS"));
  const std::string folder = payloadOf(form->indexOf("PATH"));
  EXPECT_EQ(filesIn(folder), (Texts{"Befund.rtf", "IM00003"}));
  EXPECT_EQ(ReadTextFile(folder + "/.xlumo-sources"),
            stateLine("incomplete") + recordLine(server.url("/files/e/IM00001"), "IM00001", false) +
                recordLine(server.url("/files/e/IM00002"), "IM00002", false) +
                recordLine(server.url("/files/e/IM00003"), "IM00003", true) +
                recordLine(server.url("/files/e/Befund.rtf"), "Befund.rtf", true) +
                recordLine(server.url("/files/e/IM00004"), "IM00004", false));
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, TDcmDownLoadThread::FailedFilesText(3, 5, server.url("/files/e/IM00001"),
                                                                     "a web page, not a file (127.0.0.1)"));
}

// An image that does not start as DICOM data is stopped by the library within its first
// bytes, not written whole and refused after; a report is fetched whole, as a report.
TEST_F(DownloadThreadTest, AnImageThatDoesNotStartAsDicomIsStoppedAsItArrives) {
  server.route("/files/f/IM00001", HttpRoute::Ok(std::string(4 << 20, 'x')));
  server.route("/files/f/Befund.bdt", HttpRoute::Ok("01380006311\r\n" + std::string(100000, 'x')));
  thread->AddList(list("f.txt", {"/files/f/IM00001", "/files/f/Befund.bdt"}));
  thread->Wake();
  ASSERT_TRUE(waitFor("MESS"));
  const std::string folder = payloadOf(form->indexOf("PATH"));
  EXPECT_EQ(filesIn(folder), (Texts{"Befund.bdt"}));
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, TDcmDownLoadThread::FailedFilesText(1, 2, server.url("/files/f/IM00001"),
                                                                     "not a DICOM file (127.0.0.1)"));
}

TEST_F(DownloadThreadTest, TheStopDeletesTheFilesOfTheListsNotRead) {
  const std::string queued = list("1.txt", {"/a"});
  thread->AddList(queued);
  const std::string claimed = thread->ClaimListFile(base.path(), "http://h/files/l.txt");
  base.write("own.txt", "own");
  EXPECT_TRUE(thread->Stop(10000));
  EXPECT_FALSE(FileExists(queued));
  EXPECT_FALSE(FileExists(claimed));
  EXPECT_EQ(base.read("own.txt"), "own");
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(DownloadThreadTest, PortalFilesAboveTheLimitAreRefusedAndCountAsFailed) {
  thread->Setup(true, base.file("portal"), 200, 100);
  server.route("/small", HttpRoute::Ok(dicom(std::string(48, 's'))));
  HttpRoute big = HttpRoute::Ok(dicom(std::string(49, 'b')));
  big.unsized = true;
  server.route("/big", big);
  server.route("/files/index.txt", HttpRoute::Ok(std::string(101, 'i')));
  thread->AddList(list("a.txt", {"/small", "/big"}));
  thread->Wake();
  ASSERT_TRUE(waitFor("MESS"));
  EXPECT_EQ(filesIn(payloadOf(form->indexOf("PATH"))), Texts{"small"});
  const std::string tooLarge = "too large: more than 200 bytes (127.0.0.1)";
  EXPECT_NE(form->indexOf("DSTA:Error: " + tooLarge), std::string::npos);
  thread->DownloadWebFile(server.url("/files/index.txt"), base.file("index.txt"), base.path());
  Application->ProcessMessages();
  // Each message names the cause.
  EXPECT_EQ(form->only({"MESS", "WEBF"}),
            (Texts{"MESS:" + TDcmDownLoadThread::FailedFilesText(1, 2, server.url("/big"), tooLarge),
                   "MESS:Could Not Download Webfile: \n\n" + server.url("/files/index.txt") +
                       "\n\ntoo large: more than 100 bytes (127.0.0.1)"}));
  EXPECT_FALSE(FileExists(base.file("index.txt")));
}

// Fault guarded: the synchronous downloads held the main thread until they ended.
TEST_F(DownloadThreadTest, TheMainThreadGoesOnWithItsMessagesDuringASynchronousDownload) {
  HttpRoute slow = HttpRoute::Ok("program");
  slow.delayMs = 700;
  LocalHttpServer tls(LocalHttpServer::Mode::Tls);
  const TrustedCertificates trusted(tls.certificatePem());
  tls.route("/qorbo/viewer/xlumo", slow);
  bool ranMeanwhile = false;
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [&] { ranMeanwhile = !FileExists(base.file("xlumo")); }, Qt::QueuedConnection);
  thread->DownloadFile(tls.url("/qorbo/viewer/xlumo"), base.file("xlumo"), 100);
  EXPECT_TRUE(ranMeanwhile);
  EXPECT_EQ(base.read("xlumo"), "program");
}

TEST_F(DownloadThreadTest, EveryListGetsAFreshFileOfItsOwnAndOnlyClaimedOnesAreReleased) {
  base.write("list.txt", "own");
  const std::string link = "http://h/files/a/list.txt";
  const std::string first = thread->ClaimListFile(base.path(), link);
  const std::string second = thread->ClaimListFile(base.path(), link);
  EXPECT_NE(first, second);
  for (const std::string& claimed : {first, second}) {
    EXPECT_EQ(claimed.rfind(base.file("xlumo-list-"), 0), 0u) << claimed;
    EXPECT_EQ(base.read(claimed.substr(claimed.rfind('/') + 1)), "");
    EXPECT_EQ(thread->UrlOfListFile(claimed), link);
  }
  thread->ReleaseListFile(second);
  EXPECT_FALSE(FileExists(second));
  EXPECT_EQ(thread->UrlOfListFile(second), "");
  // A file the program did not claim is never deleted.
  thread->ReleaseListFile(base.file("list.txt"));
  EXPECT_EQ(base.read("list.txt"), "own");
  // A claim that is queued is no longer released.
  thread->AddList(first);
  thread->ReleaseListFile(first);
  EXPECT_TRUE(FileExists(first));
}

TEST_F(DownloadThreadTest, TwoListsRunBackToBackAndThePanelHidesAfterTheSecond) {
  server.route("/a", HttpRoute::Ok(dicom("a")));
  server.route("/b", HttpRoute::Ok(dicom("b")));
  thread->AddList(list("1.txt", {"/a"}));
  thread->AddList(list("2.txt", {"/b"}));
  thread->Wake();
  ASSERT_TRUE(waitFor("DOWN_HIDE"));
  EXPECT_EQ(form->only({"QUEU", "PATH", "DOWN_HIDE"}),
            (Texts{"QUEU:1", "PATH:" + payloadOf(form->indexOf("PATH")), "QUEU:0",
                   "PATH:" + payloadOf(form->indexOf("PATH", form->indexOf("PATH") + 1)), "DOWN_HIDE"}));
  // The second list starts at once, not after the idle poll of a second.
  const size_t firstPath = form->indexOf("PATH");
  const size_t nextShow = form->indexOf("DOWN_SHOW", firstPath);
  ASSERT_NE(nextShow, std::string::npos);
  EXPECT_LT(form->times[nextShow] - form->times[firstPath], std::chrono::milliseconds(800));
  EXPECT_NE(payloadOf(firstPath), payloadOf(form->indexOf("PATH", firstPath + 1)));
}

TEST_F(DownloadThreadTest, CancelDuringTheThirdFileFinishesItAndOpensTheFolder) {
  for (const char* target : {"/1", "/2", "/4", "/5", "/next"}) server.route(target, HttpRoute::Ok(dicom(target)));
  HttpRoute slow = HttpRoute::Ok(dicom("/3"));
  slow.delayMs = 500;
  server.route("/3", slow);
  thread->AddList(list("1.txt", {"/1", "/2", "/3", "/4", "/5"}));
  thread->AddList(list("2.txt", {"/next"}));
  thread->Wake();
  // Cancelled while the server holds the third answer back.
  ASSERT_TRUE(PumpUntil([&] { return server.requests().size() == 3; }, 30000));
  thread->Cancel();
  ASSERT_TRUE(waitFor("PATH", 2));
  const size_t path = form->indexOf("PATH");
  EXPECT_EQ(filesIn(payloadOf(path)), (Texts{"1", "2", "3"}));
  for (const HttpRequest& request : server.requests()) EXPECT_NE(request.target, "/4");
  // The next list runs whole.
  EXPECT_NE(form->indexOf("F1o2:1 of 1", path), std::string::npos);
  EXPECT_EQ(filesIn(payloadOf(form->indexOf("PATH", path + 1))), (Texts{"next"}));
}

class CancelledList : public DownloadThreadTest, public testing::WithParamInterface<int> {};

// Fault guarded: a Cancel pressed during a list's last file (or while no list ran) stayed
// set and cancelled the next link's list before its first file: it got none of its
// images. A Cancel stops the list it was pressed for, after the file in progress.
TEST_P(CancelledList, StopsThatListOnlyAndTheNextLinkGetsEveryFile) {
  const int held = GetParam();  // the file of three that runs when Cancel is pressed; 0: no list runs
  for (int k = 1; k <= 3; ++k) {
    HttpRoute route = HttpRoute::Ok(dicom("a" + std::to_string(k)));
    if (k == held) route.gate = "hold";
    server.route("/a" + std::to_string(k), route);
  }
  server.route("/b1", HttpRoute::Ok(dicom("b1")));
  server.route("/b2", HttpRoute::Ok(dicom("b2")));
  thread->Wake();
  if (held > 0) {
    thread->AddList(list("a.txt", {"/a1", "/a2", "/a3"}));
    ASSERT_TRUE(PumpUntil([&] { return server.requests().size() == static_cast<size_t>(held); }, 30000));
  }
  thread->Cancel();
  server.openGate("hold");
  if (held > 0) {
    ASSERT_TRUE(waitFor("PATH"));
    Texts arrived;
    for (int k = 1; k <= held; ++k) arrived.push_back("a" + std::to_string(k));
    EXPECT_EQ(filesIn(payloadOf(form->indexOf("PATH"))), arrived);
  }
  // The next link comes later.
  thread->AddList(list("b.txt", {"/b1", "/b2"}));
  ASSERT_TRUE(waitFor("PATH", held > 0 ? 2 : 1));
  const size_t path = form->indexOf("PATH", held > 0 ? form->indexOf("PATH") + 1 : 0);
  EXPECT_EQ(filesIn(payloadOf(path)), (Texts{"b1", "b2"}));
}

INSTANTIATE_TEST_SUITE_P(Table, CancelledList, testing::Values(0, 1, 2, 3), [](const auto& i) {
  return i.param == 0 ? std::string("while_no_list_runs") : "during_file_" + std::to_string(i.param) + "_of_3";
});

// A Cancel pressed while a link's index comes stops that link's list before its first file.
TEST_F(DownloadThreadTest, ACancelWhileTheIndexComesStopsThatListOnly) {
  server.route("/c1", HttpRoute::Ok(dicom("c1")));
  server.route("/d1", HttpRoute::Ok(dicom("d1")));
  thread->Wake();
  std::filesystem::create_directories(base.file("portal"));
  const std::string claimed = thread->ClaimListFile(base.file("portal"), server.url("/files/c/list.txt"));
  ASSERT_FALSE(claimed.empty());
  thread->Cancel();
  WriteTextFile(claimed, server.url("/c1") + "\r\n");
  thread->AddList(claimed);
  thread->AddList(list("d.txt", {"/d1"}));
  ASSERT_TRUE(waitFor("PATH"));
  EXPECT_EQ(targets(), Texts{"GET /d1"});
  EXPECT_EQ(filesIn(payloadOf(form->indexOf("PATH"))), Texts{"d1"});
}

// Each folder that the thread hands over tells the link whose list it ends, once for each
// PATH: by it the main window keeps the latest link's study in front of the others.
TEST_F(DownloadThreadTest, EachFolderHandedOverTellsTheLinkOfItsList) {
  server.route("/x1", HttpRoute::Ok(dicom("x1")));
  server.route("/y1", HttpRoute::Ok(dicom("y1")));
  std::filesystem::create_directories(base.file("portal"));
  const std::string link = server.url("/files/x/list.txt");
  const std::string claimed = thread->ClaimListFile(base.file("portal"), link);
  ASSERT_FALSE(claimed.empty());
  WriteTextFile(claimed, server.url("/x1") + "\r\n");
  thread->AddList(claimed);
  thread->AddList(list("y.txt", {"/y1"}));
  thread->Wake();
  ASSERT_TRUE(waitFor("PATH", 2));
  Texts folders;
  for (const std::string& command : form->commands)
    if (command.rfind("PATH:", 0) == 0) folders.push_back(command.substr(5));
  ASSERT_EQ(folders.size(), 2u);
  EXPECT_EQ(thread->TakeLinkOfFolder(folders[1]), "");
  EXPECT_EQ(thread->TakeLinkOfFolder(folders[0]), link);
  EXPECT_EQ(thread->TakeLinkOfFolder(folders[0]), "");
}

TEST_F(DownloadThreadTest, NamesStayInTheFolderAndRepeatedNamesAreNumbered) {
  server.route("/a/IMG1.dcm", HttpRoute::Ok(dicom("a")));
  server.route("/b/IMG1.dcm", HttpRoute::Ok(dicom("b")));
  server.route("/c/img1.dcm", HttpRoute::Ok(dicom("c")));
  server.route("/", HttpRoute::Ok(dicom("root")));
  server.route("/e/file00004", HttpRoute::Ok(dicom("e")));
  thread->AddList(list("1.txt", {"/a/IMG1.dcm", "/b/IMG1.dcm", "/c/img1.dcm", "/d/..", "/e/file00004"}));
  thread->Wake();
  ASSERT_TRUE(waitFor("PATH"));
  const std::string folder = payloadOf(form->indexOf("PATH"));
  EXPECT_EQ(filesIn(folder), (Texts{"IMG1.dcm", "IMG1_2.dcm", "file00004", "file00004_2", "img1_3.dcm"}));
  EXPECT_EQ(base.read(folder.substr(base.path().size() + 1) + "/IMG1_2.dcm"), dicom("b"));
  EXPECT_EQ(base.read(folder.substr(base.path().size() + 1) + "/file00004"), dicom("root"));
  EXPECT_EQ(filesIn(base.file("portal")).size(), 1u);
}

TEST_F(DownloadThreadTest, AListThatCannotBeReadIsReportedAndTheNextOneRuns) {
  server.route("/a", HttpRoute::Ok(dicom("a")));
  thread->AddList(base.file("vanished.txt"));
  thread->AddList(list("2.txt", {"/a"}));
  thread->Wake();
  ASSERT_TRUE(waitFor("DOWN_HIDE"));
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_NE(boxes.boxes[0].text.find("vanished.txt"), std::string::npos) << boxes.boxes[0].text;
  EXPECT_EQ(form->count("PATH"), 1);
  EXPECT_EQ(form->count("DOWN_HIDE"), 1);
  EXPECT_EQ(form->commands.back(), "DOWN_HIDE");
}

TEST_F(DownloadThreadTest, NoFolderMeansNoPath) {
  base.write("file-in-the-way", "x");
  thread->Setup(true, base.file("file-in-the-way"));
  thread->AddList(list("1.txt", {"/a"}));
  thread->Wake();
  ASSERT_TRUE(waitFor("DOWN_HIDE"));
  EXPECT_EQ(form->count("MESS"), 1);
  EXPECT_EQ(form->count("PATH"), 0);
  EXPECT_EQ(server.requests().size(), 0u);
}

TEST_F(DownloadThreadTest, IndexFileArrivesAndThePortalIsTold) {
  server.route("/x/files/a/list+1.txt", HttpRoute::Ok("http://portal/files/a/1.dcm\r\n"));
  server.route("/x/inc/delList.asp", HttpRoute::Ok("ok"));
  const std::string local = base.file("list+1.txt");
  thread->DownloadWebFile(server.url("/x/files/a/list+1.txt"), local, base.path());
  Application->ProcessMessages();
  EXPECT_EQ(form->only({"WEBF", "MESS"}), (Texts{"WEBF:" + local}));
  EXPECT_EQ(base.read("list+1.txt"), "http://portal/files/a/1.dcm\r\n");
  ASSERT_EQ(server.requests().size(), 2u);
  EXPECT_EQ(server.requests()[1].target, "/x/inc/delList.asp?textfile=list%2B1.txt");
  // The answer went to a file of the program's own, deleted unread.
  EXPECT_EQ(form->count("MESS"), 0);
  for (const auto& entry : std::filesystem::directory_iterator(base.path()))
    if (entry.path().filename() != DownloadBaseLockName) {
      EXPECT_EQ(entry.path().filename(), "list+1.txt");
    }
}

TEST_F(DownloadThreadTest, SynchronousFailuresShowTheUrlWithoutCredentials) {
  const std::string port = std::to_string(server.port());
  base.write("old.txt", "stale");
  thread->DownloadWebFile("http://arzt:geheim@127.0.0.1:" + port + "/files/list.txt", base.file("old.txt"),
                          base.path());
  Application->ProcessMessages();
  const std::string shown = "http://127.0.0.1:" + port;
  EXPECT_EQ(form->only({"MESS", "WEBF"}),
            (Texts{"MESS:Could Not Download Webfile: \n\n" + shown + "/files/list.txt\n\nHTTP 404 (127.0.0.1)"}));
  for (const std::string& c : form->commands) EXPECT_EQ(c.find("arzt"), std::string::npos) << c;
  // The stale file is gone, and no delete request follows a failure.
  EXPECT_FALSE(FileExists(base.file("old.txt")));
  EXPECT_EQ(server.requests().size(), 1u);
}

// An update file comes over https only, redirects included; the update tells of a
// failure itself, with the reason it is given.
TEST_F(DownloadThreadTest, UpdateFilesComeOverHttpsOnly) {
  LocalHttpServer tls(LocalHttpServer::Mode::Tls);
  const TrustedCertificates trusted(tls.certificatePem());
  tls.route("/qorbo/viewer/xlumo", HttpRoute::Ok("program"));
  tls.route("/qorbo/viewer/moved", HttpRoute::Redirect(server.url("/qorbo/viewer/xlumo")));
  server.route("/qorbo/viewer/xlumo", HttpRoute::Ok("program over http"));
  EXPECT_EQ(thread->DownloadFile(tls.url("/qorbo/viewer/xlumo"), base.file("xlumo"), 7), "");
  EXPECT_EQ(thread->DownloadFile(tls.url("/qorbo/viewer/missing"), base.file("missing"), 7), "HTTP 404 (127.0.0.1)");
  EXPECT_EQ(thread->DownloadFile(tls.url("/qorbo/viewer/moved"), base.file("moved"), 100),
            "redirected away from https (127.0.0.1)");
  EXPECT_EQ(thread->DownloadFile(server.url("/qorbo/viewer/xlumo"), base.file("plain"), 100),
            "only https addresses are downloaded here");
  Application->ProcessMessages();
  EXPECT_EQ(form->only({"MESS", "FILE"}), (Texts{"FILE:" + base.file("xlumo")}));
  EXPECT_EQ(base.read("xlumo"), "program");
  EXPECT_TRUE(server.requests().empty());
  EXPECT_FALSE(FileExists(base.file("moved")));
}

// Fault guarded: an update file sent in gzip was staged as the compressed bytes, so its
// size and SHA-256 never matched the notice. The file, its size limit and its hash are
// the decoded bytes.
TEST_F(DownloadThreadTest, AnUpdateFileInGzipIsStagedAsItsDecodedBytes) {
  LocalHttpServer tls(LocalHttpServer::Mode::Tls);
  const TrustedCertificates trusted(tls.certificatePem());
  const std::string program = std::string(40000, 'p') + "xlumo";
  HttpRoute route = HttpRoute::Ok(dicomwrapper::Compress(program, dicomwrapper::Deflate::Gzip));
  route.headers = {{"Content-Encoding", "gzip"}};
  tls.route("/qorbo/viewer/xlumo", route);
  base.write("expected", program);
  EXPECT_EQ(thread->DownloadFile(tls.url("/qorbo/viewer/xlumo"), base.file("xlumo"), program.size()), "");
  EXPECT_EQ(base.read("xlumo"), program);
  EXPECT_EQ(FileSha256(base.file("xlumo")), FileSha256(base.file("expected")));
  EXPECT_NE(thread->DownloadFile(tls.url("/qorbo/viewer/xlumo"), base.file("short"), program.size() - 1), "");
  EXPECT_FALSE(FileExists(base.file("short")));
}

// A wait for an update file includes the wait for the list's current file.
TEST_F(DownloadThreadTest, AnUpdateFileWithAWaitGivesUpBehindAStalledListFile) {
  LocalHttpServer tls(LocalHttpServer::Mode::Tls);
  const TrustedCertificates trusted(tls.certificatePem());
  tls.route("/qorbo/install/qorboinstall.txt", HttpRoute::Ok("notice"));
  HttpRoute stalled = HttpRoute::Ok(std::string(100000, 'x'));
  stalled.stallAfter = 100;
  server.route("/stall", stalled);
  thread->AddList(list("s.txt", {"/stall"}));
  thread->Wake();
  ASSERT_TRUE(PumpUntil([&] { return !server.requests().empty(); }, 30000));
  const auto start = Clock::now();
  EXPECT_EQ(thread->DownloadFile(tls.url("/qorbo/install/qorboinstall.txt"), base.file("n.txt"), 100, 500),
            "the portal's list was still being downloaded");
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
  EXPECT_EQ(tls.connections(), 0);
  EXPECT_FALSE(FileExists(base.file("n.txt")));
}

TEST_F(DownloadThreadTest, ShutDownDuringAStalledTransferEndsTheThreadFirst) {
  const int32_t maxDownloads = MaxDownloads;
  const std::string baseDir = BaseDir;
  MaxDownloads = 0;
  PortalMode = true;
  BaseDir = base.path();
  HttpRoute stalled = HttpRoute::Ok(std::string(1 << 20, 'x'));
  stalled.stallAfter = 1000;
  server.route("/stall", stalled);
  DownloadThread = thread;
  thread = nullptr;
  DownloadThread->AddList(list("1.txt", {"/stall"}));
  DownloadThread->Wake();
  ASSERT_TRUE(PumpUntil([&] { return !server.requests().empty(); }, 30000));
  Sleep(300);
  form->WebPortalDirList.Add(base.file("portal"));

  const auto start = Clock::now();
  form->Close();
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(DownloadThread, nullptr);
  EXPECT_TRUE(form->threadGoneBeforeDeletion);
  // The transfer was cut off and left nothing but the folder's record, which says that
  // the list did not end.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(base.file("portal"))) {
    if (entry.path().filename() == DownloadBaseLockName) continue;
    EXPECT_TRUE(entry.is_directory() || entry.path().filename() == ".xlumo-sources") << entry.path();
    if (entry.path().filename() == ".xlumo-sources") {
      EXPECT_EQ(ReadTextFile(entry.path()), stateLine("running") + recordLine(server.url("/stall"), "stall", false));
    }
  }
  TDownloadProgress record{};
  EXPECT_EQ(DownloadProgressCallback(&record), 1);
  MaxDownloads = maxDownloads;
  BaseDir = baseDir;
  PortalMode = false;
}

// ---- whole files, silent hosts, full drives and unfinished folders -----------

// Fault guarded: a server that announced no length and closed early left cut files
// that were kept, counted and recorded, so the link never fetched them again.
TEST_F(DownloadThreadTest, CutFilesCountAsFailedAndAreFetchedWhenTheFolderIsFinished) {
  asInTheProgram();
  const std::string whole = image(1);
  const auto cut = [&](long bytes) {
    HttpRoute route = HttpRoute::Ok(whole);
    route.unsized = true;
    route.closeAfter = bytes;
    return route;
  };
  // Cut in the pixel data, one byte short, in the header, in the preamble; a report cut
  // after its start and a whole file of unknown length are taken.
  const std::vector<std::pair<std::string, long>> cuts = {{"/c/mid", static_cast<long>(whole.size() / 2)},
                                                          {"/c/short", static_cast<long>(whole.size() - 1)},
                                                          {"/c/header", 300},
                                                          {"/c/preamble", 100}};
  for (const auto& [target, bytes] : cuts) server.route(target, cut(bytes));
  HttpRoute unsized = HttpRoute::Ok(whole);
  unsized.unsized = true;
  server.route("/c/whole", unsized);
  HttpRoute report = HttpRoute::Ok("{\\rtf1\\ansi Befund}");
  report.unsized = true;
  report.closeAfter = 12;
  server.route("/c/Befund.rtf", report);
  thread->AddList(list("c.txt", {"/c/mid", "/c/short", "/c/whole", "/c/header", "/c/preamble", "/c/Befund.rtf"}));
  thread->Wake();
  ASSERT_TRUE(waitFor("MESS"));
  const std::string folder = payloadOf(form->indexOf("PATH"));
  EXPECT_EQ(filesIn(folder), (Texts{"Befund.rtf", "whole"}));
  EXPECT_EQ(boxes.boxes.at(0).text,
            TDcmDownLoadThread::FailedFilesText(4, 6, server.url("/c/mid"),
                                                "cut short: its data end before their declared length"));
  TDownloadSources sources;
  ASSERT_TRUE(sources.Load(folder));
  EXPECT_EQ(sources.State(), TDownloadSources::TState::Incomplete);
  EXPECT_EQ(sources.Missing(), 4u);

  // The portal mended: finishing the folder fetches the cut files alone, whole.
  for (const auto& c : cuts) server.route(c.first, HttpRoute::Ok(whole));
  const size_t before = server.requests().size();
  thread->ResumeFolder(folder);
  ASSERT_TRUE(waitFor("PATH", 2));
  Texts again;
  for (size_t i = before; i < server.requests().size(); ++i) again.push_back(server.requests()[i].target);
  EXPECT_EQ(again, (Texts{"/c/mid", "/c/short", "/c/header", "/c/preamble"}));
  EXPECT_EQ(payloadOf(form->indexOf("PATH", form->indexOf("PATH") + 1)), folder);
  for (const char* name : {"mid", "short", "whole", "header", "preamble"})
    EXPECT_EQ(ReadTextFile(folder + "/" + name), whole) << name;
  ASSERT_TRUE(sources.Load(folder));
  EXPECT_EQ(sources.State(), TDownloadSources::TState::Complete);
  EXPECT_EQ(boxes.boxes.size(), 1u);
}

// Fault guarded: each file of a stalled portal's list waited out the low-speed limit,
// so a healthy link waited files x LowSpeedSeconds behind it.
TEST_F(DownloadThreadTest, AHostThatFallsSilentFailsTheRestOfItsListAtOnce) {
  asInTheProgram(1);
  server.route("/s/1", HttpRoute::Ok(image(1)));
  HttpRoute stalled = HttpRoute::Ok(image(2));
  stalled.stallAfter = 0;
  server.route("/s/2", stalled);
  server.route("/s/3", HttpRoute::Ok(image(3)));
  server.route("/s/4", HttpRoute::Ok(image(4)));
  server.route("/n/1", HttpRoute::Ok(image(5)));
  thread->AddList(list("s.txt", {"/s/1", "/s/2", "/s/3", "/s/4"}));
  thread->AddList(list("n.txt", {"/n/1"}));
  thread->Wake();
  ASSERT_TRUE(waitFor("PATH", 2));
  EXPECT_EQ(targets(), (Texts{"GET /s/1", "GET /s/2", "GET /n/1"}));
  const std::string folder = payloadOf(form->indexOf("PATH"));
  EXPECT_EQ(filesIn(folder), Texts{"1"});
  EXPECT_EQ(ReadTextFile(folder + "/.xlumo-sources"),
            stateLine("incomplete") + recordLine(server.url("/s/1"), "1", true) +
                recordLine(server.url("/s/2"), "2", false) + recordLine(server.url("/s/3"), "3", false) +
                recordLine(server.url("/s/4"), "4", false));
  EXPECT_EQ(boxes.boxes.at(0).text,
            TDcmDownLoadThread::FailedFilesText(3, 4, server.url("/s/2"),
                                                "too slow: less than 1 KiB/s for 1 s (127.0.0.1)"));
  EXPECT_EQ(filesIn(payloadOf(form->indexOf("PATH", form->indexOf("PATH") + 1))), Texts{"1"});
}

// Fault guarded: on a full drive each remaining file was still tried, the box said
// only "cannot write the file", and the partial study was kept as if whole.
TEST_F(DownloadThreadTest, AFullDriveEndsTheListAtOnceWithItsMessage) {
  const std::string small = base.file("small");
  const SmallDrive drive(small);
  if (!drive.Mounted()) GTEST_SKIP() << drive.Why();
  thread->Setup(true, small + "/portal");
  // Files of 20 KB: the fourth or so finds the 64 KiB drive full.
  Texts targets;
  for (int i = 1; i <= 8; ++i) {
    server.route("/f/" + std::to_string(i), HttpRoute::Ok(dicom(std::string(20000, 'f'))));
    targets.push_back("/f/" + std::to_string(i));
  }
  thread->AddList(list("f.txt", targets));
  thread->Wake();
  ASSERT_TRUE(waitFor("MESS"));
  const std::string folder = payloadOf(form->indexOf("PATH"));
  EXPECT_EQ(form->only({"MESS"}), Texts{"MESS:" + TDcmDownLoadThread::NoSpaceText(folder)});
  EXPECT_EQ(boxes.boxes.at(0).text, "Kein Speicherplatz mehr im Download-Ordner: " + folder);
  // The first file that found no space was the last one asked for.
  const Texts arrived = filesIn(folder);
  ASSERT_GE(arrived.size(), 1u);
  ASSERT_LT(arrived.size(), 6u);
  EXPECT_EQ(server.requests().size(), arrived.size() + 1);
  for (size_t i = 0; i < arrived.size(); ++i) EXPECT_EQ(arrived[i], std::to_string(i + 1));
  // The record never says complete: the next start finishes the folder.
  TDownloadSources sources;
  ASSERT_TRUE(sources.Load(folder));
  EXPECT_NE(sources.State(), TDownloadSources::TState::Complete);
  EXPECT_GE(sources.Missing(), 8 - arrived.size());

  // A drive without room for the record of a new list: the same message, no folder.
  {
    std::ofstream filler(small + "/filler", std::ios::binary);
    const std::string block(4096, 'x');
    while (filler.write(block.data(), block.size())) {
    }
  }
  const size_t asked = server.requests().size();
  thread->AddList(list("g.txt", {"/f/1"}));
  ASSERT_TRUE(waitFor("MESS", 2));
  const std::string second = form->only({"MESS"}).back();
  const std::string prefix = "MESS:Kein Speicherplatz mehr im Download-Ordner: " + small + "/portal/";
  EXPECT_EQ(second.substr(0, prefix.size()), prefix) << second;
  EXPECT_FALSE(std::filesystem::exists(second.substr(second.find(": ") + 2)));
  EXPECT_EQ(form->count("PATH"), 1);
  EXPECT_EQ(server.requests().size(), asked);
}

TEST_F(DownloadThreadTest, TheServersValidatorsAreRecordedAndAskedForAgain) {
  HttpRoute both = HttpRoute::Ok(dicom("1"));
  both.headers = {{"ETag", "\"v1\""}, {"Last-Modified", "Tue, 01 Oct 2024 08:00:00 GMT"}};
  HttpRoute dated = HttpRoute::Ok(dicom("2"));
  dated.headers = {{"Last-Modified", "Wed, 02 Oct 2024 08:00:00 GMT"}};
  server.route("/v/1", both);
  server.route("/v/2", dated);
  server.route("/v/3", HttpRoute::Ok(dicom("3")));
  thread->AddList(list("v.txt", {"/v/1", "/v/2", "/v/3"}));
  thread->Wake();
  ASSERT_TRUE(waitFor("PATH"));
  const std::string folder = payloadOf(form->indexOf("PATH"));
  // A Last-Modified date goes with when its answer came (this server sends no Date).
  TDownloadSources sources;
  ASSERT_TRUE(sources.Load(folder));
  ASSERT_EQ(sources.Count(), 3u);
  const std::string sent = sources.Entries()[0].Date;
  int64_t seconds = 0;
  ASSERT_TRUE(ReadHttpDate(sent, seconds)) << sent;
  EXPECT_LE(std::abs(seconds - static_cast<int64_t>(std::time(nullptr))), 60);
  EXPECT_EQ(ReadTextFile(folder + "/.xlumo-sources"),
            stateLine("complete") +
                recordLine(server.url("/v/1"), "1", true, "\"v1\"", "Tue, 01 Oct 2024 08:00:00 GMT", "\t\t" + sent) +
                recordLine(server.url("/v/2"), "2", true, "", "Wed, 02 Oct 2024 08:00:00 GMT",
                           "\t\t" + sources.Entries()[1].Date) +
                recordLine(server.url("/v/3"), "3", true));

  const size_t before = server.requests().size();
  const auto kept = [&](const std::string& target, const std::string& etag, const std::string& date,
                        int64_t length) {
    TKeptFile file;
    file.Url = server.url(target);
    file.Folder = folder;
    file.Name = target.substr(3);
    file.ETag = etag;
    file.LastModified = date;
    file.Length = length;
    file.Date = sent;
    return file;
  };
  const auto length = static_cast<int64_t>(dicom("2").size());
  // The same ETag is confirmed, or, without one, the same date and length; another
  // ETag, another length, or a file without validators (asked nothing) is not.
  EXPECT_EQ(thread->ConfirmKeptFiles({kept("/v/1", "\"v1\"", "Tue, 01 Oct 2024 08:00:00 GMT", 1),
                                      kept("/v/2", "", "Wed, 02 Oct 2024 08:00:00 GMT", length),
                                      kept("/v/2", "", "Wed, 02 Oct 2024 08:00:00 GMT", length + 1),
                                      kept("/v/3", "", "", length), kept("/v/1", "\"v0\"", "", length)}),
            (std::vector<bool>{true, true, false, false, false}));
  // Plain HEAD requests: a server's 304 to a condition is never taken for proof.
  Texts asked;
  const std::vector<HttpRequest> requests = server.requests();
  for (size_t i = before; i < requests.size(); ++i) {
    const HttpRequest& r = requests[i];
    asked.push_back(r.method + " " + r.target);
    EXPECT_EQ(r.headers.count("if-none-match") + r.headers.count("if-modified-since"), 0u);
  }
  std::sort(asked.begin(), asked.end());
  EXPECT_EQ(asked, (Texts{"HEAD /v/1", "HEAD /v/1", "HEAD /v/2", "HEAD /v/2"}));
}

// A folder that a run left unfinished: its missing files, and no others, are fetched
// into it; one that still fails leaves it incomplete (the main window says so), and a
// folder that ends without any file goes.
TEST_F(DownloadThreadTest, AnUnfinishedFolderGetsItsMissingFiles) {
  asInTheProgram();
  server.route("/u/2", HttpRoute::Ok(image(2)));
  server.route("/u/3", HttpRoute::Ok(image(3)));
  base.makeFolder("portal/1u");
  const std::string folder = base.file("portal/1u");
  base.write("portal/1u/1", image(1));
  base.write("portal/1u/.xlumo-sources", stateLine("running") + recordLine(server.url("/u/1"), "1", true) +
                                             recordLine(server.url("/u/2"), "2", false) +
                                             recordLine(server.url("/u/3"), "3", false) +
                                             recordLine(server.url("/u/4"), "4", false));
  base.makeFolder("portal/1v");
  const std::string empty = base.file("portal/1v");
  // The index of a scan of the files so far goes with them; the next scan makes it anew.
  base.write("portal/1u/content.xml", "<stale/>");
  base.write("portal/1u/CONTENT.INV", "stale");
  base.write("portal/1v/.xlumo-sources", stateLine("incomplete") + recordLine(server.url("/v/1"), "1", false));
  form->WebPortalDirList.Add(empty);
  thread->ResumeFolder(folder);
  thread->ResumeFolder(empty);
  thread->Wake();
  ASSERT_TRUE(waitFor("DOWN_HIDE"));
  EXPECT_EQ(targets(), (Texts{"GET /u/2", "GET /u/3", "GET /u/4", "GET /v/1"}));
  EXPECT_EQ(form->only({"PATH", "F1o2"}), (Texts{"F1o2:1 of 3", "F1o2:2 of 3", "F1o2:3 of 3", "PATH:" + folder,
                                                  "F1o2:1 of 1"}));
  EXPECT_EQ(filesIn(folder), (Texts{"1", "2", "3"}));
  TDownloadSources sources;
  ASSERT_TRUE(sources.Load(folder));
  EXPECT_EQ(sources.State(), TDownloadSources::TState::Incomplete);
  EXPECT_EQ(sources.Missing(), 1u);
  // Fault guarded: a folder that a kill left before its first file, and whose portal
  // fails at the next start, went without a word.
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, TDcmDownLoadThread::WithReason(TDcmDownLoadThread::MissingImagesText(1, 1, true),
                                                                "HTTP 404 (127.0.0.1)"));
  EXPECT_FALSE(std::filesystem::exists(empty));
  EXPECT_EQ(form->WebPortalDirList.Count(), 0);
}

// Fault guarded: entries of a record that named ".xlumo-sources", "content.xml" or
// ".xlumo-lock" were fetched into those names, over the folder's own files. Such
// entries are refused; the others are fetched.
TEST_F(DownloadThreadTest, RecordEntriesThatNameTheProgramsFilesAreRefused) {
  asInTheProgram();
  base.makeFolder("portal/1r");
  const std::string folder = base.file("portal/1r");
  std::string record = stateLine("running");
  for (const std::string name : {".xlumo-sources", "content.xml", ".xlumo-lock", "CONTENT.INV", "thumb", "IM1"}) {
    server.route("/r/" + name, HttpRoute::Ok(image(1)));
    record += recordLine(server.url("/r/" + name), name, false);
  }
  base.write("portal/1r/.xlumo-sources", record);
  thread->ResumeFolder(folder);
  thread->Wake();
  ASSERT_TRUE(waitFor("PATH"));
  EXPECT_EQ(targets(), Texts{"GET /r/IM1"});
  EXPECT_EQ(filesIn(folder), Texts{"IM1"});
  EXPECT_EQ(ReadTextFile(folder + "/.xlumo-sources"),
            stateLine("complete") + recordLine(server.url("/r/IM1"), "IM1", true));
}

// ---- texts of the callbacks and of the progress -----------------------------

struct StatusCase {
  const char* name;
  const char* line;
  Texts posted;
};
void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

class StatusFilter : public testing::TestWithParam<StatusCase> {};

TEST_P(StatusFilter, PostsOnlyTheLinesThatMatter) {
  ResetCore();
  CommandForm form(nullptr);
  form.Handle();
  DownloadStatusCallback(GetParam().line);
  Application->ProcessMessages();
  EXPECT_EQ(form.commands, GetParam().posted);
}

INSTANTIATE_TEST_SUITE_P(Table, StatusFilter,
                         testing::Values(StatusCase{"downloading", "Downloading IMG1.dcm 40%", {}},
                                         StatusCase{"downloading_upper", "DOWNLOADING", {}},
                                         StatusCase{"ssl_status", "SSL status: handshake", {}},
                                         StatusCase{"cipher", "Cipher: TLS_AES_128_GCM_SHA256", {}},
                                         StatusCase{"connected", "Connected", {"DSTA:Connected"}},
                                         StatusCase{"short_prefix", "Download", {"DSTA:Download"}},
                                         StatusCase{"empty", "", {"DSTA:"}}),
                         [](const auto& i) { return std::string(i.param.name); });

struct ProgressCase {
  const char* name;
  float speed;
  float percent;
  Texts posted;
};
void PrintTo(const ProgressCase& c, std::ostream* os) { *os << c.name; }

class ProgressFilter : public testing::TestWithParam<ProgressCase> {};

TEST_P(ProgressFilter, PostsSpeedAndPercentWhenNotZero) {
  ResetCore();
  CommandForm form(nullptr);
  form.Handle();
  // A thread of a process that is not shutting down.
  TDcmDownLoadThread thread;
  TDownloadProgress record{};
  record.KBytesPerSecond = GetParam().speed;
  record.Percent = GetParam().percent;
  EXPECT_EQ(DownloadProgressCallback(&record), 0);
  Application->ProcessMessages();
  EXPECT_EQ(form.commands, GetParam().posted);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProgressFilter,
    testing::Values(ProgressCase{"percent_only", 0.0f, 12.5f, {"FDON:12.50"}},
                    ProgressCase{"speed_only", 1234.5f, 0.0f, {"CSPE:1,234.50 kb/s"}},
                    ProgressCase{"both", 80.25f, 100.0f, {"CSPE:80.25 kb/s", "FDON:100.00"}},
                    ProgressCase{"neither", 0.0f, 0.0f, {}}),
    [](const auto& i) { return std::string(i.param.name); });

struct RemainingCase {
  const char* name;
  int32_t index, count, queued;
  float secondsPerFile;
  Texts posted;
};
void PrintTo(const RemainingCase& c, std::ostream* os) { *os << c.name; }

class ProgressTexts : public testing::TestWithParam<RemainingCase> {};

TEST_P(ProgressTexts, InAnEnglishLocale) {
  FormatSettings = TFormatSettings();
  const RemainingCase& c = GetParam();
  EXPECT_EQ(TDcmDownLoadThread::ProgressCommands(c.index, c.count, c.queued, c.secondsPerFile), c.posted);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProgressTexts,
    testing::Values(
        RemainingCase{"first_file", 1, 12, 2, -1.0f, {"QUEU:2", "TREM:??? sec", "PREM:0.00", "F1o2:1 of 12"}},
        // The files that have ended: 100 % only after the last one.
        RemainingCase{"second_of_four", 2, 4, 0, 2.0f, {"QUEU:0", "TREM:4.00 sec", "PREM:25.00", "F1o2:2 of 4"}},
        RemainingCase{"third_of_four", 3, 4, 0, 2.0f, {"QUEU:0", "TREM:2.00 sec", "PREM:50.00", "F1o2:3 of 4"}},
        RemainingCase{"just_under_a_minute", 1, 2, 0, 59.99f,
                      {"QUEU:0", "TREM:59.99 sec", "PREM:0.00", "F1o2:1 of 2"}},
        RemainingCase{"a_minute", 2, 3, 0, 60.0f, {"QUEU:0", "TREM:1.00 min", "PREM:33.33", "F1o2:2 of 3"}},
        RemainingCase{"an_hour", 2, 3, 0, 3600.0f, {"QUEU:0", "TREM:1.00 hour", "PREM:33.33", "F1o2:2 of 3"}},
        RemainingCase{"grouped_hours", 1, 1001, 0, 3600.0f,
                      {"QUEU:0", "TREM:1,000.00 hour", "PREM:0.00", "F1o2:1 of 1001"}},
        // A stalled last file showed 100 % before it had arrived.
        RemainingCase{"last_file", 4, 4, 0, 3.0f, {"QUEU:0", "TREM:0.00 sec", "PREM:75.00", "F1o2:4 of 4"}}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(ProgressTextsGerman, UseTheUsersSeparators) {
  FormatSettings = TFormatSettings::FromLocale("de_DE");
  EXPECT_EQ(TDcmDownLoadThread::ProgressCommands(2, 3, 0, 90.0f)[1], "TREM:1,50 min");
  FormatSettings = TFormatSettings();
}

// ---- URLs and folder names ----------------------------------------------------

struct UrlCase {
  const char* name;
  std::string url;
  std::string fileName, portalBase, localName;
};
void PrintTo(const UrlCase& c, std::ostream* os) { *os << c.name; }

class UrlNames : public testing::TestWithParam<UrlCase> {};

TEST_P(UrlNames, FileNamePortalBaseAndLocalName) {
  const UrlCase& c = GetParam();
  EXPECT_EQ(TDcmDownLoadThread::FileNameOfUrl(c.url), c.fileName);
  EXPECT_EQ(TDcmDownLoadThread::PortalBaseOfUrl(c.url), c.portalBase);
  const std::string local = TDcmDownLoadThread::LocalNameOfUrl(c.url, 7);
  EXPECT_EQ(local, c.localName);
  // Whatever the URL, the name stays in its folder.
  EXPECT_EQ(local.find_first_of("/\\"), std::string::npos);
  EXPECT_NE(local, "..");
}

const std::string kLongName(256, 'n');

INSTANTIATE_TEST_SUITE_P(
    Table, UrlNames,
    testing::Values(
        UrlCase{"image", "https://p.example/x/files/a/IMG1.dcm", "IMG1.dcm", "https://p.example/x/", "IMG1.dcm"},
        UrlCase{"trailing_slash", "https://p.example/files/a/", "a", "https://p.example/", "a"},
        UrlCase{"files_y", "http://h/files/x/y", "y", "http://h/", "y"},
        UrlCase{"qorbo_path", "http://h/qorbo/l.txt", "l.txt", "http://h/", "l.txt"},
        UrlCase{"backslashes", "http://h\\files\\a\\b.dcm", "b.dcm", "http://h\\", "b.dcm"},
        UrlCase{"neither_mark", "http://h/x/list.txt", "list.txt", "0", "list.txt"},
        UrlCase{"mark_case_exact", "http://h/FILES/a.txt", "a.txt", "0", "a.txt"},
        UrlCase{"no_separator", "abc", "0", "0", "0"},
        UrlCase{"dot_dot", "http://h/files/..", "..", "http://h/", "file00007"},
        UrlCase{"dot_dot_slash", "http://h/files/../", "..", "http://h/", "file00007"},
        UrlCase{"dot", "http://h/a/.", ".", "0", "file00007"},
        UrlCase{"empty_segment", "http://h/a//", "", "0", "file00007"},
        UrlCase{"backslash_climb", "http://h/a/..\\..\\evil", "evil", "0", "evil"},
        UrlCase{"control_character", "http://h/a/b\nc", "b\nc", "0", "file00007"},
        // Fault guarded: a URL named after a file of the program's own was fetched into it.
        UrlCase{"index_of_the_folder", "http://h/files/a/CONTENT.xml", "CONTENT.xml", "http://h/", "file00007"},
        UrlCase{"record_of_the_folder", "http://h/a/.xlumo-sources", ".xlumo-sources", "0", "file00007"},
        UrlCase{"lock_of_the_base", "http://h/a/.xlumo-lock", ".xlumo-lock", "0", "file00007"},
        UrlCase{"too_long", "http://h/a/" + kLongName, kLongName, "0", "file00007"},
        UrlCase{"longest", "http://h/a/" + kLongName.substr(1), kLongName.substr(1), "0", kLongName.substr(1)}),
    [](const auto& i) { return std::string(i.param.name); });

// The base of the delete request of a list: the marks count only in the URL's path.
// Fault guarded: a host qorbo.… or files.… sent the request to a host called "inc".
struct BaseCase {
  const char* name;
  const char* url;
  const char* base;
};
void PrintTo(const BaseCase& c, std::ostream* os) { *os << c.name; }

class DeleteRequestBase : public testing::TestWithParam<BaseCase> {};

TEST_P(DeleteRequestBase, IsFoundInThePathOnly) {
  EXPECT_EQ(TDcmDownLoadThread::PortalBaseOfUrl(GetParam().url), GetParam().base);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DeleteRequestBase,
    testing::Values(
        BaseCase{"qorbo_host", "http://qorbo.portal.example/files/4714/list.txt", "http://qorbo.portal.example/"},
        BaseCase{"files_host", "https://files.klinik.example/files/4714/list.txt", "https://files.klinik.example/"},
        BaseCase{"qorbo_host_qorbo_path", "http://qorbo.example/x/qorbo/l.txt", "http://qorbo.example/x/"},
        BaseCase{"files_host_with_port", "http://files.klinik.example:8080/p/files/1/list.txt",
                 "http://files.klinik.example:8080/p/"},
        BaseCase{"user_and_password", "https://files:qorbo@portal.example:8443/qorbo/list.txt",
                 "https://files:qorbo@portal.example:8443/"},
        BaseCase{"host_only_marks", "http://qorbo.files.example/lists/4714/list.txt", "0"},
        BaseCase{"user_only_marks", "http://files:pw@portal.example/list.txt", "0"},
        BaseCase{"host_without_path", "http://qorbo.example", "0"},
        BaseCase{"mark_in_the_query", "http://portal.example/get?list=/files/4714", "0"},
        BaseCase{"mark_in_the_fragment", "http://portal.example/a#/qorbo/x", "0"},
        BaseCase{"query_after_the_mark", "http://portal.example/files/l.txt?x=/qorbo", "http://portal.example/"},
        BaseCase{"none", "http://portal.example/x/list.txt", "0"}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(FolderNames, TickInBase32) {
  EXPECT_EQ(TDcmDownLoadThread::MakeFolderName(0), "0");
  EXPECT_EQ(TDcmDownLoadThread::MakeFolderName(31), "v");
  EXPECT_EQ(TDcmDownLoadThread::MakeFolderName(32), "10");
  EXPECT_EQ(TDcmDownLoadThread::MakeFolderName(1234567), "15lk7");
  EXPECT_EQ(TDcmDownLoadThread::MakeFolderName(0xFFFFFFFFu), "3vvvvvv");
}

TEST(FolderNames, ANameInUseIsNeverShared) {
  // Guards against a repeated tick count putting a new list into a kept folder.
  TempFolder base;
  base.makeFolder("portal/v8");
  base.write("portal/v8/IMG1.dcm", "earlier run");
  base.write("portal/v9", "a file");
  const std::string folder = TDcmDownLoadThread::MakeListFolder(base.file("portal"), 1000);
  EXPECT_EQ(folder, base.file("portal/va"));
  struct stat info {};
  ASSERT_EQ(stat(folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(filesIn(base.file("portal/v8")), (Texts{"IMG1.dcm"}));
  // No folder at all: a base folder that cannot be one, or none given.
  EXPECT_EQ(TDcmDownLoadThread::MakeListFolder(base.file("portal/v9"), 5), "");
  EXPECT_EQ(TDcmDownLoadThread::MakeListFolder("", 5), "");
}

// Fault guarded: at a close, a download thread that outlived its stop could still call
// the rendering library's header query after the main window had unloaded the library.
// The thread holds a reference of its own for as long as it lives. (A copy of the
// library, which nothing else of the process holds.)
TEST(ThreadLibraries, TheRenderingLibraryStaysLoadedWhileTheThreadLives) {
  ResetCore();
  TempFolder program;
  std::filesystem::copy_file(XLUMO_BIN_DIR "/CalyxorV.so", program.file("CalyxorV.so"));
  auto form = std::make_unique<CommandForm>(nullptr);
  ASSERT_TRUE(form->RenderLib.LoadRenderLibrary(program.path(), "CalyxorV.so"));
  NEWDATAFORM = form.get();
  const HMODULE library = form->RenderLib.hRenderLib;
  auto* thread = new TDcmDownLoadThread;
  form->RenderLib.Unload();
  EXPECT_NE(GetProcAddress(library, "P_GetDOHeaderInfoEx"), nullptr);
  delete thread;
  EXPECT_EQ(GetProcAddress(library, "P_GetDOHeaderInfoEx"), nullptr);
  NEWDATAFORM = nullptr;
}

}  // namespace

#include "WinMain.h"

#include "CommandText.h"
#include "CoreTestFiles.h"
#include "DataformTestSupport.h"
#include "Dicom2.h"
#include "DicomFiles.h"
#include "TDownloadStore.h"
#include "LocalHttpServer.h"
#include "ProgramFolder.h"
#include "QVTempNames.h"
#include "StderrCapture.h"
#include "WinApi.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Calls = std::vector<std::string>;

struct UpdateCase {
  const char* name;
  void (*make)(const std::string& Program);  // makes what the program folder holds
  bool pending;
  const char* refused;  // the end of why UPDATE is no update; empty when nothing is said
};
void PrintTo(const UpdateCase& c, std::ostream* os) { *os << c.name; }

class UpdateFolder : public testing::TestWithParam<UpdateCase> {};

// Only what the online update makes is an update: a folder of its own holding regular
// files. Anything else is not handed to the updater, and the start says why.
TEST_P(UpdateFolder, IsPendingOnlyAsARealFolderOfRegularFiles) {
  const UpdateCase& c = GetParam();
  CoreTempFolder program;
  c.make(program.path());
  std::string refused = "not cleared";
  EXPECT_EQ(IsUpdatePendingIn(program.path() + "/", &refused), c.pending);
  const std::string expected = c.refused;
  if (expected.empty())
    EXPECT_EQ(refused, "");
  else
    EXPECT_EQ(refused, program.path() + "/" + expected);
}

void MakeUpdate(const std::string& Program) { WriteTextFile(Program + "/UPDATE/xlumo", "neu"); }

INSTANTIATE_TEST_SUITE_P(
    Table, UpdateFolder,
    testing::Values(
        UpdateCase{"no_folder", [](const std::string&) {}, false, ""},
        UpdateCase{"empty", [](const std::string& p) { fs::create_directory(p + "/UPDATE"); }, false, ""},
        UpdateCase{"file", MakeUpdate, true, ""},
        UpdateCase{"hidden_file", [](const std::string& p) { WriteTextFile(p + "/UPDATE/.version", "1"); }, true, ""},
        UpdateCase{"only_a_sub_folder", [](const std::string& p) { fs::create_directories(p + "/UPDATE/data"); },
                   false, "UPDATE/data ist ein Ordner"},
        UpdateCase{"file_and_sub_folder",
                   [](const std::string& p) {
                     MakeUpdate(p);
                     WriteTextFile(p + "/UPDATE/data/x.dll", "neu");
                   },
                   false, "UPDATE/data ist ein Ordner"},
        UpdateCase{"link_to_a_system_file_inside",
                   [](const std::string& p) {
                     MakeUpdate(p);
                     fs::create_symlink("/etc/passwd", p + "/UPDATE/passwd");
                   },
                   false, "UPDATE/passwd ist ein Link"},
        UpdateCase{"named_pipe_inside",
                   [](const std::string& p) {
                     MakeUpdate(p);
                     mkfifo((p + "/UPDATE/pipe").c_str(), 0600);
                   },
                   false, "UPDATE/pipe ist keine gewöhnliche Datei"},
        UpdateCase{"linked_folder",
                   [](const std::string& p) {
                     WriteTextFile(p + "/elsewhere/xlumo", "neu");
                     fs::create_directory_symlink(p + "/elsewhere", p + "/UPDATE");
                   },
                   false, "UPDATE ist ein Link"},
        UpdateCase{"file_in_place_of_the_folder", [](const std::string& p) { WriteTextFile(p + "/UPDATE", "neu"); },
                   false, "UPDATE ist kein Ordner"}),
    [](const auto& i) { return std::string(i.param.name); });

// ---- what a second start hands over ---------------------------------------------------

struct FormCase {
  const char* name;
  std::vector<std::string> arguments;
  // "{folder}" stands for an existing folder, "{cwd}" for the working folder and
  // "{archive}" for the archive folder.
  std::vector<std::string> texts;
  std::vector<std::string> refused;
};
void PrintTo(const FormCase& c, std::ostream* os) { *os << c.name; }

class HandOverForms : public testing::TestWithParam<FormCase> {};

TEST_P(HandOverForms, EveryFormOfAFirstStartReachesTheInstanceAsItReadsIt) {
  CoreTempFolder folder;
  const auto fill = [&](std::vector<std::string> texts) {
    for (std::string& text : texts) {
      for (const auto& [mark, value] :
           {std::pair<std::string, std::string>{"{folder}", folder.path()}, {"{cwd}", GetCurrentDir()},
            {"{archive}", TStartScreen::GetArchivePath()}}) {
        const size_t at = text.find(mark);
        if (at != std::string::npos) text.replace(at, mark.size(), value);
      }
    }
    return texts;
  };
  const THandOver handOver = HandOverTexts(fill(GetParam().arguments));
  EXPECT_EQ(handOver.Texts, fill(GetParam().texts));
  EXPECT_EQ(handOver.Refused, fill(GetParam().refused));
}

const std::string kPrefix = CommandPrefix;

INSTANTIATE_TEST_SUITE_P(
    Table, HandOverForms,
    testing::Values(
        FormCase{"text_link", {"qorbo://TEXT:http://h/files/a/list.txt"}, {kPrefix + "TEXT:http://h/files/a/list.txt"},
                 {}},
        FormCase{"path_link_any_case", {"QORBO://path:/media/cd"}, {kPrefix + "PATH:/media/cd"}, {}},
        // The instance has a working folder of its own.
        FormCase{"relative_path_link", {"qorbo://PATH:cd/CT"}, {kPrefix + "PATH:{cwd}/cd/CT"}, {}},
        // As browsers hand them over: the path decoded, and never below the browser's
        // working folder.
        FormCase{"browser_path_links",
                 {"qorbo://PATH/media/R%C3%B6ntgen%202024", "qorbo:PATH:/media/R%C3%B6ntgen 2024"},
                 {kPrefix + "PATH:/media/Röntgen 2024", kPrefix + "PATH:/media/Röntgen 2024"}, {}},
        FormCase{"browser_text_links", {"qorbo:TEXT:http://h/l.txt", "qorbo:%5C%5CTEXT:http://h/l.txt"},
                 {kPrefix + "TEXT:http://h/l.txt", kPrefix + "TEXT:http://h/l.txt"}, {}},
        FormCase{"run1_link", {"qorbo://Run1:"}, {kPrefix + "RUN1:{archive}"}, {}},
        // Fault guarded: a link without a folder opened the archive folder in a first start
        // and, handed over, a folder of no name.
        FormCase{"path_link_without_folder", {"qorbo://PATH:", "qorbo:PATH:"},
                 {kPrefix + "RUN1:{archive}", kPrefix + "RUN1:{archive}"}, {}},
        FormCase{"unknown_link", {"qorbo://MESS:x"}, {}, {"qorbo://MESS:x"}},
        // Fault guarded: the form that scripts/run.sh FOLDER uses was dropped.
        FormCase{"path_switch", {"PATH:{folder}"}, {kPrefix + "PATH:{folder}"}, {}},
        FormCase{"path_switch_small", {"path:{folder}"}, {kPrefix + "PATH:{folder}"}, {}},
        // The instance says that it does not exist; "not understood" misstated the cause.
        FormCase{"path_switch_missing_folder", {"PATH:{folder}/gone"}, {kPrefix + "PATH:{folder}/gone"}, {}},
        FormCase{"switches_without_effect", {"DBUG:1", "VIEW:1", "CALY:1"}, {}, {}},
        FormCase{"plain_folder", {"{folder}"}, {}, {"{folder}"}},
        FormCase{"several", {"CALY:1", "PATH:{folder}", "qorbo://TEXT:http://h/l.txt", "Hallo"},
                 {kPrefix + "PATH:{folder}", kPrefix + "TEXT:http://h/l.txt"}, {"Hallo"}},
        FormCase{"nothing_after_an_empty_one", {"PATH:{folder}", "", "qorbo://TEXT:http://h/l.txt"},
                 {kPrefix + "PATH:{folder}"}, {}}),
    [](const auto& i) { return std::string(i.param.name); });

const QString kXlumo = QStringLiteral(XLUMO_BIN_DIR "/xlumo");

// Processes of the viewer that share a per-user runtime folder with this test.
class TwoStarts : public testing::Test {
protected:
  void SetUp() override {
    setenv("XDG_RUNTIME_DIR", m_runtime.path().c_str(), 1);
    ResetCore();
  }
  void TearDown() override {
    for (auto& p : m_processes) {
      if (p->state() != QProcess::NotRunning) {
        p->kill();
        p->waitForFinished(30000);
      }
    }
  }
  // Runtime: the runtime folder of the process, when not the test's.
  QProcess* start(const QString& program, const QStringList& args, const std::string& runtime = std::string()) {
    auto* p = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.empty() ? m_runtime.path() : runtime));
    // The viewer's settings go to a folder of the test, never to the user's.
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(m_runtime / "config"));
    env.insert("XDG_CACHE_HOME", QString::fromStdString(m_runtime / "cache"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p->setProcessEnvironment(env);
    p->start(program, args);
    m_processes.emplace_back(p);
    return p;
  }
  // Runs a start to its end, serving this process's windows meanwhile; its exit code.
  int run(const QString& program, const QStringList& args) {
    QProcess* p = start(program, args);
    if (!PumpUntil([&] { return p->state() == QProcess::NotRunning; })) return -1;
    return p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -2;
  }
  // Waits until a viewer process shows the main window of the running instance.
  static bool instanceAnswers() {
    return PumpUntil([] { return FindWindow("TNEWDATAFORM", "xLumo") != nullptr; });
  }

  CoreTempFolder m_runtime;
  std::vector<std::unique_ptr<QProcess>> m_processes;
};

TEST_F(TwoStarts, ASecondStartHandsEachArgumentToTheRunningInstance) {
  ASSERT_NE(CreateMutex(nullptr, TRUE, "xLumo"), nullptr);
  ASSERT_EQ(GetLastError(), 0u);
  RecordingDataform form(nullptr);
  form.HandleNeeded();
  CoreTempFolder folder, cd;

  EXPECT_EQ(run(kXlumo, {QString::fromStdString("qorbo://PATH:" + cd.path()),
                         "qorbo://TEXT:https://portal.example/list7.txt",
                         QString::fromStdString("PATH:" + folder.path())}),
            0);
  EXPECT_EQ(form.records, (Calls{std::to_string(14 + cd.path().size()) + " 0", "46 0",
                                 std::to_string(14 + folder.path().size()) + " 0"}));
  // Each is carried out after its answer.
  ASSERT_TRUE(PumpUntil([&] { return form.calls.size() >= 3; }));
  EXPECT_EQ(form.calls,
            (Calls{"scan " + cd.path(), "text https://portal.example/list7.txt", "scan " + folder.path()}));
  // Without arguments nothing is sent.
  EXPECT_EQ(run(kXlumo, {}), 0);
  EXPECT_EQ(form.records.size(), 3u);
}

// Fault guarded: a second start while the instance had no window yet ended at once,
// and its link was lost without a word.
TEST_F(TwoStarts, ASecondStartWaitsForTheWindowAndSaysSoWhenNoneComes) {
  ASSERT_NE(CreateMutex(nullptr, TRUE, "xLumo"), nullptr);
  ScriptedMessageBoxes boxes;
  StderrCapture errors;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(TakeLockOrHandOver({"qorbo://TEXT:http://h/files/a/list.txt"}, 400), kExitNotHandedOver);
  // It waited the 400 ms, counted in whole milliseconds.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(399));
  EXPECT_NE(errors.text().find("http://h/files/a/list.txt"), std::string::npos);
  EXPECT_TRUE(boxes.boxes.empty());
}

// Fault: without a usable runtime folder a start without arguments ended with status 0
// and without a word, as if it had handed over.
TEST_F(TwoStarts, AStartWithoutAUsableRuntimeFolderSaysSo) {
  const std::string runtime = m_runtime / "not_a_folder";
  std::filesystem::create_directories(runtime);
  std::ofstream(runtime + "/xlumo") << "a file where the runtime folder belongs";
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  StderrCapture errors;
  EXPECT_EQ(TakeLockOrHandOver({}, 400), kExitNotHandedOver);
  EXPECT_NE(errors.text().find("xLumo: "), std::string::npos);
}

// Fault guarded: a refused argument opened a box of the second start's own, and a
// script that started it waited for its OK (610 s).
TEST_F(TwoStarts, ArgumentsTheInstanceCannotReadAreRefusedOnStderrTheOthersHandedOver) {
  ASSERT_NE(CreateMutex(nullptr, TRUE, "xLumo"), nullptr);
  RecordingDataform form(nullptr);
  form.HandleNeeded();
  ScriptedMessageBoxes boxes;
  StderrCapture errors;
  EXPECT_EQ(TakeLockOrHandOver({"qorbo://MESS:x", "qorbo:TEXT:http://h/l.txt", "/eine/Mappe"}, 400), kExitRefused);
  const std::string said = errors.text();
  ASSERT_TRUE(PumpUntil([&] { return !form.calls.empty(); }));
  EXPECT_EQ(form.calls, Calls{"text http://h/l.txt"});
  EXPECT_NE(said.find("\nqorbo://MESS:x\n/eine/Mappe"), std::string::npos) << said;
  EXPECT_TRUE(boxes.boxes.empty());
}

// The lock of a process that ends without ever showing a window: the second start
// waits for it, then becomes the instance itself.
TEST_F(TwoStarts, ASecondStartWhoseHolderEndsWithoutAWindowStartsTheViewerItself) {
  const std::string lock = m_runtime / "xlumo/xLumo.lock";
  std::filesystem::create_directories(m_runtime / "xlumo");
  std::filesystem::permissions(m_runtime / "xlumo", std::filesystem::perms::owner_all);
  QProcess* holder = start("flock", {QString::fromStdString(lock), "sleep", "1.5"});
  ASSERT_TRUE(PumpUntil([&] { return run("flock", {"-n", QString::fromStdString(lock), "true"}) == 1; }, 10000));
  CoreTempFolder folder;
  QProcess* second = start(kXlumo, {QString::fromStdString("PATH:" + folder.path())});
  ASSERT_TRUE(instanceAnswers());
  EXPECT_EQ(holder->state(), QProcess::NotRunning);
  EXPECT_EQ(second->state(), QProcess::Running);
}

struct EndCase {
  const char* name;
  int signal;
};
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class PortalEnd : public TwoStarts, public testing::WithParamInterface<EndCase> {};

// The files of the program's own below a download base folder: in it, and in its
// download folders and their thumb folders.
std::vector<std::string> temporaryFiles(const std::string& Base) {
  std::vector<std::string> found;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(Base, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error))
    if (QVTempNames::isTempName(it->path().filename())) found.push_back(it->path());
  return found;
}

// The part file of an image stands in a download folder.
bool imageArriving(const std::string& Base) {
  for (const std::string& file : temporaryFiles(Base))
    if (QVTempNames::isPartName(fs::path(file).filename()) && fs::path(file).parent_path() != Base) return true;
  return false;
}

// A link whose image stalls after its first bytes: its part file stays while it waits.
void routeStalledImage(LocalHttpServer& Server, const std::string& Link) {
  HttpRoute stalled = HttpRoute::Ok(std::string(100000, 'x'));
  stalled.stallAfter = 1000;
  Server.route("/files/" + Link + "/IM00001", stalled);
  Server.route("/files/" + Link + "/list.txt", HttpRoute::Ok(Server.url("/files/" + Link + "/IM00001") + "\r\n"));
  Server.route("/inc/delList.asp", HttpRoute::Ok("ok"));
}

// The viewer ends during a download: its close leaves no file of the request behind;
// after a kill, the next start removes them, the image's part file in the download
// folder as well.
TEST_P(PortalEnd, LeavesOnlyDownloadFoldersAndDirsTxt) {
  LocalHttpServer server(LocalHttpServer::Mode::Plain, 120000);
  routeStalledImage(server, "k");
  const std::string base = m_runtime / "cache/xlumo/portal";
  QProcess* viewer = start(kXlumo, {QString::fromStdString("qorbo://TEXT:" + server.url("/files/k/list.txt"))});
  ASSERT_TRUE(PumpUntil([&] { return imageArriving(base); }));
  ::kill(static_cast<pid_t>(viewer->processId()), GetParam().signal);
  ASSERT_TRUE(PumpUntil([&] { return viewer->state() == QProcess::NotRunning; }));
  if (GetParam().signal == SIGTERM) {
    EXPECT_EQ(PortalLeftovers(base), std::vector<std::string>{});
    EXPECT_EQ(temporaryFiles(base), std::vector<std::string>{});
    return;
  }
  // The image's part file at least; a file of each of the program's kinds besides.
  ASSERT_FALSE(temporaryFiles(base).empty());
  for (const char* prefix : {QVTempNames::ListPrefix, QVTempNames::AnswerPrefix, QVTempNames::NoticePrefix,
                             QVTempNames::SignaturePrefix}) {
    std::string path;
    const int fd = QVTempNames::createFresh(base, prefix, path);
    ASSERT_GE(fd, 0);
    close(fd);
  }
  CoreTempFolder folder;
  start(kXlumo, {QString::fromStdString("PATH:" + folder.path())});
  ASSERT_TRUE(instanceAnswers());
  EXPECT_EQ(PortalLeftovers(base), std::vector<std::string>{});
  EXPECT_EQ(temporaryFiles(base), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Table, PortalEnd,
                         testing::Values(EndCase{"closed", SIGTERM}, EndCase{"killed", SIGKILL}),
                         [](const auto& i) { return std::string(i.param.name); });

// Fault guarded: two instances of one home with runtime folders of their own (a start
// over ssh or from cron) each trusted its instance lock, and the start-up of the second
// deleted the files that the first was downloading.
TEST_F(TwoStarts, AnInstanceOfAnotherRuntimeFolderLeavesTheFilesOfADownloadAlone) {
  LocalHttpServer server(LocalHttpServer::Mode::Plain, 120000);
  routeStalledImage(server, "s");
  const std::string base = m_runtime / "cache/xlumo/portal";
  QProcess* first = start(kXlumo, {QString::fromStdString("qorbo://TEXT:" + server.url("/files/s/list.txt"))});
  ASSERT_TRUE(PumpUntil([&] { return imageArriving(base); }));
  const std::vector<std::string> live = temporaryFiles(base);
  CoreTempFolder otherRuntime, folder;
  fs::permissions(otherRuntime.path(), fs::perms::owner_all);
  start(kXlumo, {QString::fromStdString("PATH:" + folder.path())}, otherRuntime.path());
  // It answers in its runtime folder once its start-up has swept.
  setenv("XDG_RUNTIME_DIR", otherRuntime.path().c_str(), 1);
  const bool answers = instanceAnswers();
  setenv("XDG_RUNTIME_DIR", m_runtime.path().c_str(), 1);
  ASSERT_TRUE(answers);
  EXPECT_EQ(temporaryFiles(base), live);
  EXPECT_EQ(first->state(), QProcess::Running);
}

// ---- viewers of one home, and a close with links on their way --------------------------------

// A study of one image as the portal serves it, and its link's list.
void routeStudy(LocalHttpServer& Server, const std::string& Link, const std::string& Patient, int Study) {
  dicomfiles::TempFolder files;
  dicomfiles::Image image;
  image.patientName = Patient;
  image.studyUid = "1.2.826.0.1.3680043.9.7433.103." + std::to_string(Study);
  image.seriesUid = image.studyUid + ".1";
  image.sopUid = image.seriesUid + ".1";
  EXPECT_TRUE(dicomfiles::write(image, files / "image.dcm"));
  Server.route("/files/" + Link + "/IM00001", HttpRoute::Ok(ReadTextFile(files / "image.dcm")));
  Server.route("/files/" + Link + "/list.txt", HttpRoute::Ok(Server.url("/files/" + Link + "/IM00001") + "\r\n"));
  Server.route("/inc/delList.asp", HttpRoute::Ok("ok"));
}

std::vector<std::string> dirsLines(const std::string& Base) {
  // A look of a viewer of its own.
  return TDownloadStore(Base).DirsLines();
}

// The download folder that holds the file of that name, once it has been scanned.
std::string scannedFolderOf(const std::string& Base, const std::string& File) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(Base, error))
    if (entry.is_directory() && fs::exists(entry.path() / File) && fs::exists(entry.path() / "content.xml"))
      return entry.path();
  return std::string();
}

class TwoViewers : public TwoStarts {
protected:
  void SetUp() override {
    TwoStarts::SetUp();
    fs::create_directories(m_runtime / "config/xlumo");
    WriteTextFile(m_runtime / "config/xlumo/qorbo.ini", "[WebPortal]\nMaxDownloads=1\nUpAppStart=0\n");
    fs::permissions(m_other.path(), fs::perms::owner_all);
  }
  // A link handed to the viewer of that runtime folder by a second start.
  bool handOver(const std::string& Link, const std::string& Runtime) {
    QProcess* p = start(kXlumo, {QString::fromStdString("qorbo://TEXT:" + server.url("/files/" + Link + "/list.txt"))},
                        Runtime);
    return PumpUntil([&] { return p->state() == QProcess::NotRunning; }) && p->exitCode() == 0;
  }
  std::string link(const std::string& Link) const {
    return "qorbo://TEXT:" + server.url("/files/" + Link + "/list.txt");
  }

  LocalHttpServer server{LocalHttpServer::Mode::Plain, 240000};
  CoreTempFolder m_other;
  const std::string base = m_runtime / "cache/xlumo/portal";
};

// Fault guarded: two viewers of one home with runtime folders of their own each rewrote
// dirs.txt from their own list, so a study dropped out of it and stayed on disk; with
// MaxDownloads=1 the prune of one deleted the folder the other was downloading into; a
// viewer that started meanwhile showed the part of that study that had arrived.
TEST_F(TwoViewers, KeepEachOthersFoldersListedAndPruneOnlyWhatNoneHolds) {
  routeStalledImage(server, "a");
  for (int k = 0; k < 4; ++k) routeStudy(server, "b" + std::to_string(k), "Zweiter^" + std::to_string(k), k);
  routeStudy(server, "c0", "Dritter^C", 9);
  // B shows its first study; A then starts with it in dirs.txt and downloads a study
  // that stalls.
  QProcess* b = start(kXlumo, {QString::fromStdString(link("b0"))}, m_other.path());
  ASSERT_TRUE(PumpUntil([&] { return !scannedFolderOf(base, "IM00001").empty(); }));
  const std::string b0 = scannedFolderOf(base, "IM00001");
  QProcess* a = start(kXlumo, {QString::fromStdString(link("a"))});
  ASSERT_TRUE(PumpUntil([&] { return imageArriving(base); }));
  const auto partFiles = [&] {
    std::vector<std::string> parts;
    for (const std::string& file : temporaryFiles(base))
      if (QVTempNames::isPartName(fs::path(file).filename())) parts.push_back(file);
    return parts;
  };
  const std::vector<std::string> live = partFiles();
  std::string folderA;
  for (const std::string& line : dirsLines(base))
    if (line != b0) folderA = line;
  ASSERT_FALSE(folderA.empty());

  // A third viewer that starts meanwhile shows B's study, but not the part of A's that has
  // arrived (a scan would write the folder's index); its own link's study it shows.
  CoreTempFolder third;
  fs::permissions(third.path(), fs::perms::owner_all);
  QProcess* c = start(kXlumo, {QString::fromStdString(link("c0"))}, third.path());
  std::string c0;
  ASSERT_TRUE(PumpUntil([&] {
    const std::vector<std::string> lines = dirsLines(base);
    if (lines.size() == 3) c0 = lines[2];
    return !c0.empty() && fs::exists(c0 + "/content.xml");
  }));
  EXPECT_FALSE(fs::exists(folderA + "/content.xml"));
  ::kill(static_cast<pid_t>(c->processId()), SIGTERM);
  ASSERT_TRUE(PumpUntil([&] { return c->state() == QProcess::NotRunning; }));

  // Each new study of B prunes what no other viewer holds (C's, then B's older one), never
  // A's live folder nor the one A shows.
  std::vector<std::string> shownByB{c0};
  for (int k = 1; k <= 2; ++k) {
    SCOPED_TRACE("link b" + std::to_string(k));
    ASSERT_TRUE(handOver("b" + std::to_string(k), m_other.path()));
    // Its study is shown (its prune came before its scan), and the older one is gone.
    ASSERT_TRUE(PumpUntil([&] {
      const std::vector<std::string> lines = dirsLines(base);
      return lines.size() == 3 && fs::exists(lines[2] + "/content.xml") && !fs::exists(shownByB.back());
    })) << ReadTextFile(base + "/dirs.txt");
    EXPECT_EQ(partFiles(), live);
    EXPECT_TRUE(fs::exists(b0 + "/IM00001"));
    EXPECT_EQ(dirsLines(base)[1], folderA);
    shownByB.push_back(dirsLines(base)[2]);
  }
  EXPECT_EQ(dirsLines(base), (std::vector<std::string>{b0, folderA, shownByB.back()}));

  // Once A has ended, B's next prune takes what A held.
  ::kill(static_cast<pid_t>(a->processId()), SIGTERM);
  ASSERT_TRUE(PumpUntil([&] { return a->state() == QProcess::NotRunning; }));
  ASSERT_TRUE(handOver("b3", m_other.path()));
  ASSERT_TRUE(PumpUntil([&] {
    return dirsLines(base).size() == 1 && !fs::exists(b0) && !fs::exists(folderA) && !fs::exists(shownByB.back());
  })) << ReadTextFile(base + "/dirs.txt");
  EXPECT_TRUE(fs::exists(dirsLines(base)[0] + "/IM00001"));
  EXPECT_EQ(b->state(), QProcess::Running);
}

// Fault guarded: a kept link left the queue file as soon as its list went to the download
// thread, before its folder existed: a kill during the first of four kept links lost the
// three after it. Each stays until its folder's record can finish it.
TEST_F(TwoStarts, AKillDuringAKeptLinkLosesNoLinkKeptAfterIt) {
  LocalHttpServer server(LocalHttpServer::Mode::Plain, 240000);
  routeStalledImage(server, "a");
  std::string queue = "qorbo:\\\\TEXT:" + server.url("/files/a/list.txt") + "\r\n\t" + server.url("/files/a/IM00001") + "\r\n";
  std::vector<std::string> kept;
  for (const std::string link : {"b", "c", "d"}) {
    routeStudy(server, link, "Behalten^" + link, 20 + link[0] - 'a');
    kept.push_back("qorbo:\\\\TEXT:" + server.url("/files/" + link + "/list.txt"));
    kept.push_back("\t" + server.url("/files/" + link + "/IM00001"));
    queue += kept[kept.size() - 2] + "\r\n" + kept.back() + "\r\n";
  }
  const std::string base = m_runtime / "cache/xlumo/portal";
  fs::create_directories(base);
  WriteTextFile(base + "/queue.txt", queue);
  CoreTempFolder folder;
  const QString start_ = QString::fromStdString("qorbo:PATH:" + folder.path());
  QProcess* viewer = start(kXlumo, {start_});
  const auto asked = [&](const std::string& target) {
    size_t n = 0;
    for (const HttpRequest& r : server.requests()) n += r.target == target;
    return n;
  };
  ASSERT_TRUE(PumpUntil([&] { return asked("/files/a/IM00001") == 1; }));
  ::kill(static_cast<pid_t>(viewer->processId()), SIGKILL);
  ASSERT_TRUE(PumpUntil([&] { return viewer->state() == QProcess::NotRunning; }));
  // The first link's folder is listed with its record; the others are still kept.
  std::vector<std::string> lines;
  {
    std::ifstream in(base + "/queue.txt");
    for (std::string line; std::getline(in, line);) lines.push_back(line.substr(0, line.find('\r')));
  }
  EXPECT_EQ(lines, kept);
  ASSERT_EQ(dirsLines(base).size(), 1u);

  // The next start finishes the first study by its record and fetches the others once.
  routeStudy(server, "a", "Behalten^a", 20);
  start(kXlumo, {start_});
  ASSERT_TRUE(PumpUntil([&] {
    std::error_code error;
    size_t scanned = 0;
    for (const auto& entry : fs::directory_iterator(base, error))
      scanned += entry.is_directory() && fs::exists(entry.path() / "content.xml");
    return scanned == 4 && !fs::exists(base + "/queue.txt");
  })) << ReadTextFile(base + "/dirs.txt");
  for (const std::string link : {"a", "b", "c", "d"}) {
    EXPECT_EQ(asked("/files/" + link + "/list.txt"), 0u) << link;
    EXPECT_EQ(asked("/files/" + link + "/IM00001"), link == "a" ? 2u : 1u) << link;
  }
}

struct EndWithLinksCase {
  const char* name;
  const char* stalled;  // the target of the first link that stalls until the end
  bool linkWaits;       // the second link waits for the first list's file: the end comes meanwhile
  size_t studies;       // shown by the next start: a list cut off is left to the folder's own record
};
void PrintTo(const EndWithLinksCase& c, std::ostream* os) { *os << c.name; }

class LinksAtTheEnd : public TwoViewers, public testing::WithParamInterface<EndWithLinksCase> {};

// Fault guarded: a link handed over just before the viewer closed was lost: the second
// start exited with 0, nothing was fetched and nothing was said.
TEST_P(LinksAtTheEnd, AreFetchedByTheNextStart) {
  routeStudy(server, "a", "Erster^E", 10);
  routeStudy(server, "b", "Zweiter^Z", 11);
  HttpRoute stalled = HttpRoute::Ok(std::string(100000, 'x'));
  stalled.stallAfter = 100;
  server.route(GetParam().stalled, stalled);
  const auto requests = [&](const std::string& Target) {
    size_t n = 0;
    for (const HttpRequest& r : server.requests()) n += r.target.rfind(Target, 0) == 0;
    return n;
  };
  QProcess* viewer = start(kXlumo, {QString::fromStdString(link("a"))});
  ASSERT_TRUE(PumpUntil([&] { return requests(GetParam().stalled) > 0; }));
  // The second link is taken while the first one waits; or, when it waits for the first
  // list's file, the end comes while it is taken, or before.
  QProcess* second = start(kXlumo, {QString::fromStdString(link("b"))});
  if (!GetParam().linkWaits) {
    ASSERT_TRUE(PumpUntil([&] { return second->state() == QProcess::NotRunning; }));
    EXPECT_EQ(second->exitCode(), 0);
  }
  ::kill(static_cast<pid_t>(viewer->processId()), SIGTERM);
  ASSERT_TRUE(PumpUntil([&] { return viewer->state() == QProcess::NotRunning; }));
  EXPECT_EQ(viewer->exitCode(), 0);
  // A second start that was told yes has ended; its link is kept. One that was refused
  // becomes the viewer itself, once the first one has ended.
  routeStudy(server, "a", "Erster^E", 10);
  ASSERT_TRUE(PumpUntil(
      [&] { return second->state() == QProcess::NotRunning || FindWindow("TNEWDATAFORM", "xLumo") != nullptr; }));
  const bool toldYes = second->state() == QProcess::NotRunning;
  CoreTempFolder folder;
  if (toldYes) {
    EXPECT_EQ(second->exitCode(), 0);
    ASSERT_TRUE(fs::exists(base + "/queue.txt"));
    // The next start (another kind of start) takes it, with a portal that answers.
    start(kXlumo, {QString::fromStdString("PATH:" + folder.path())});
  }
  const auto scanned = [&] {
    size_t n = 0;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(base, error))
      n += entry.is_directory() && fs::exists(entry.path() / "IM00001") && fs::exists(entry.path() / "content.xml");
    return n;
  };
  ASSERT_TRUE(PumpUntil([&] { return requests("/files/b/IM00001") > 0 && scanned() == GetParam().studies; }))
      << scanned() << (toldYes ? " told yes" : " refused");
  EXPECT_FALSE(fs::exists(base + "/queue.txt"));
  // A first link whose list had arrived is not asked of the portal again.
  if (std::string(GetParam().stalled) == "/inc/delList.asp") {
    EXPECT_EQ(requests("/files/a/list.txt"), 1u);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, LinksAtTheEnd,
                         testing::Values(EndWithLinksCase{"while_the_first_index_comes", "/files/a/list.txt", false, 2},
                                         EndWithLinksCase{"while_the_portal_is_told", "/inc/delList.asp", false, 2},
                                         EndWithLinksCase{"while_the_first_list_is_fetched", "/files/a/IM00001", true,
                                                          1}),
                         [](const auto& i) { return std::string(i.param.name); });

// Fault guarded: a link handed over while the close waited for a message box was taken
// and dropped; the second start ended with 0 and its list was never requested.
TEST_F(TwoStarts, AClosingInstanceRefusesALinkAndTheStartSaysSo) {
  ASSERT_NE(CreateMutex(nullptr, TRUE, "xLumo"), nullptr);
  RecordingDataform form(nullptr);
  form.HandleNeeded();
  StderrCapture errors;
  AbortFlag = true;
  EXPECT_EQ(TakeLockOrHandOver({"qorbo://TEXT:http://h/files/a/list.txt"}, 400), kExitNotHandedOver);
  EXPECT_TRUE(form.calls.empty());
  EXPECT_NE(errors.text().find("TEXT:http://h/files/a/list.txt"), std::string::npos);
  AbortFlag = false;
}

// Fault guarded: the links that browsers hand over were refused ("qorbo:TEXT:<url>")
// or misread ("qorbo://PATH/a/b" as the relative a/b, a blank as "%20"). Each form as
// a browser hands it over (new URL(link).href, computed with Node.js once; the test
// folder's own name is plain ASCII, which no browser changes), as the desktop starts
// the program with it: the first start, then second starts to the running viewer.
TEST_F(TwoStarts, EveryLinkFormThatABrowserHandsOverReachesTheViewer) {
  LocalHttpServer server(LocalHttpServer::Mode::Plain, 120000);
  // A list URL follows the form; the first one's folder is "Müller Anna", which stays
  // "M%C3%BCller Anna" in that form, and is asked for as "M%C3%BCller%20Anna".
  const std::vector<std::pair<std::string, std::string>> textForms = {
      {"qorbo:TEXT:", "M%C3%BCller Anna"}, {"qorbo://TEXT/", "t1"}, {"qorbo:%5C%5CTEXT:", "t2"}};
  const auto asked = [](std::string Folder) {
    if (const size_t blank = Folder.find(' '); blank != std::string::npos) Folder.replace(blank, 1, "%20");
    return Folder;
  };
  for (size_t k = 0; k < textForms.size(); ++k)
    routeStudy(server, asked(textForms[k].second), "Link^" + std::to_string(k), 300 + static_cast<int>(k));
  // The folder ".../Röntgen 2024/100%", written into the link as ".../Röntgen 2024/100%25".
  const std::vector<std::pair<std::string, std::string>> pathForms = {
      {"qorbo://PATH", "/R%C3%B6ntgen%202024/100%25"},
      {"qorbo:PATH:", "/R%C3%B6ntgen 2024/100%25"},
      {"qorbo:%5C%5CPATH:", "/R%C3%B6ntgen 2024/100%25"}};
  CoreTempFolder media;
  std::vector<std::string> folders, links;
  for (size_t k = 0; k < pathForms.size(); ++k) {
    const std::string root = media / std::to_string(k);
    folders.push_back(root + "/Röntgen 2024/100%");
    fs::create_directories(folders.back());
    dicomfiles::Image image;
    image.patientName = "Ordner^" + std::to_string(k);
    image.studyUid = "1.2.826.0.1.3680043.9.7433.107." + std::to_string(k);
    image.seriesUid = image.studyUid + ".1";
    image.sopUid = image.seriesUid + ".1";
    ASSERT_TRUE(dicomfiles::write(image, folders.back() + "/IM00001"));
    links.push_back(pathForms[k].first + root + pathForms[k].second);
  }
  for (const auto& [form, folder] : textForms) links.push_back(form + server.url("/files/" + folder + "/list.txt"));
  const auto reached = [&](size_t k) {
    if (k < folders.size()) return fs::exists(folders[k] + "/content.xml");
    const std::string image = "/files/" + asked(textForms[k - folders.size()].second) + "/IM00001";
    for (const HttpRequest& r : server.requests())
      if (r.target == image) return true;
    return false;
  };

  start(kXlumo, {QString::fromStdString(links[0])});
  ASSERT_TRUE(PumpUntil([&] { return reached(0); })) << links[0];
  for (size_t k = 1; k < links.size(); ++k) {
    SCOPED_TRACE(links[k]);
    EXPECT_EQ(run(kXlumo, {QString::fromStdString(links[k])}), 0);
    EXPECT_TRUE(PumpUntil([&] { return reached(k); }));
  }
  // What cannot be handed over is said on stderr at once, and the start ends.
  QProcess* refused = start(kXlumo, {"/eine/Mappe"});
  ASSERT_TRUE(PumpUntil([&] { return refused->state() == QProcess::NotRunning; }, 10000));
  EXPECT_EQ(refused->exitCode(), kExitRefused);
  EXPECT_NE(refused->readAllStandardError().toStdString().find("/eine/Mappe"), std::string::npos);
  EXPECT_EQ(m_processes.front()->state(), QProcess::Running);
}

TEST_F(TwoStarts, TheViewerStartsOnceAndTakesTheArgumentsOfTheNextStart) {
  start(kXlumo, {});
  ASSERT_TRUE(instanceAnswers());
  CoreTempFolder cd;
  EXPECT_EQ(run(kXlumo, {QString::fromStdString("qorbo://PATH:" + cd.path())}), 0);
  EXPECT_EQ(run(kXlumo, {}), 0);
  EXPECT_EQ(m_processes.front()->state(), QProcess::Running);
}

// A program folder of its own holding a copy of the viewer, for the updater.
class UpdateStart : public TwoStarts {
protected:
  void SetUp() override {
    TwoStarts::SetUp();
    // The instance answers once its start-up has loaded its libraries.
    MakeProgramFolder(m_program.path());
    fs::copy_file(XLUMO_BIN_DIR "/xlumo", m_program / "xlumo");
    fs::create_directories(m_program / "UPDATE");
    WriteTextFile(m_program / "UPDATE/xlumo", "neu");
  }
  void writeUpdater(const std::string& script) {
    WriteTextFile(m_program / "vavurov", script);
    fs::permissions(m_program / "vavurov", fs::perms::owner_all);
  }
  QString program() const { return QString::fromStdString(m_program / "xlumo"); }
  // Whether the process writes the text on its standard error (soon).
  static bool saysOnStderr(QProcess& Process, const std::string& Text) {
    std::string said;
    return PumpUntil([&] {
      said += Process.readAllStandardError().toStdString();
      return said.find(Text) != std::string::npos;
    }, 10000);
  }

  CoreTempFolder m_program;
};

TEST_F(UpdateStart, APendingUpdateStartsOnlyTheUpdater) {
  writeUpdater("#!/bin/sh\n{ pwd; echo \"$#\"; printf '%s\\n' \"$@\"; } > updater.tmp\nmv updater.tmp updater.log\n");
  EXPECT_EQ(run(program(), {"qorbo://RUN1:", "zweites Argument"}), 0);
  ASSERT_TRUE(PumpUntil([&] { return FileExists(m_program / "updater.log"); }));
  EXPECT_EQ(ReadTextFile(m_program / "updater.log"), m_program.path() + "\n1\nqorbo://RUN1:\n");
  EXPECT_EQ(FindWindow("TNEWDATAFORM", "xLumo"), nullptr);
}

TEST_F(UpdateStart, WithoutAWorkingUpdaterTheViewerStarts) {
  QProcess* viewer = start(program(), {"qorbo://RUN1:"});
  ASSERT_TRUE(instanceAnswers());
  EXPECT_TRUE(saysOnStderr(*viewer, "xLumo: Kein Update übergeben: das Programm vavurov fehlt oder startet nicht."));
}

// UPDATE holds a link beside the new viewer: the updater would take the file it names.
TEST_F(UpdateStart, AnUpdateWithALinkIsNotHandedOverAndTheStartSaysSo) {
  writeUpdater("#!/bin/sh\ntouch updater.log\n");
  fs::create_symlink("/etc/passwd", m_program / "UPDATE/passwd");
  QProcess* viewer = start(program(), {});
  ASSERT_TRUE(instanceAnswers());
  EXPECT_TRUE(saysOnStderr(*viewer, "xLumo: Kein Update übergeben: " + m_program.path() +
                                        "/UPDATE/passwd ist ein Link. Der Viewer startet ohne Update.\n"));
  EXPECT_FALSE(FileExists(m_program / "updater.log"));
}

TEST_F(UpdateStart, AnUpdaterThatCannotRunLetsTheViewerStart) {
  writeUpdater("kein Programm\n");
  start(program(), {});
  ASSERT_TRUE(instanceAnswers());
}

}  // namespace

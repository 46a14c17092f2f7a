// The start screen's command line and hand-over, the removal of unused monitors,
// the monitor layouts and image grids with recording viewports, and the small
// services of the main window.
#include "DataformTestSupport.h"

#include "Blend.h"
#include "CommandText.h"
#include "Dicom2.h"
#include "Mystd.h"
#include "ThemeColors.h"
#include "wAnimate.h"
#include "Folders.h"
#include "FormConstructors.h"
#include "FormTables.h"
#include "HostLayout.h"
#include "MonitorList.h"
#include "ProgramFolder.h"
#include "QVLanguage.h"
#include "RecordingOpener.h"
#include "Settings.h"
#include "TSpeedButton.h"
#include "TTimer.h"
#include "TempFolder.h"

#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>

namespace {

using Calls = std::vector<std::string>;

// The start screen on a program folder of its own, with the user's files in a test
// folder; its start timer never runs the sequence here.
class StartScreenTest : public testing::Test {
protected:
  void SetUp() override {
    ResetCore();
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
    MakeProgramFolder(program.path());
    SetExeFolder(program.path() + "/");
    form = std::make_unique<RecordingDataform>(nullptr);
    form->HandleNeeded();
    NEWDATAFORM = form.get();
    screen = std::make_unique<TStartScreen>(nullptr);
    screen->StartTimer->SetEnabled(false);
    screen->StartTimer->Tag = 1;
    BaseDir = home / "portal";
  }
  void TearDown() override {
    screen.reset();
    NEWDATAFORM = nullptr;
    form.reset();
    SetExeFolder("");
  }
  std::string archive() const { return screen->GetArchivePath(); }

  TempFolder home, program;
  std::unique_ptr<RecordingDataform> form;
  std::unique_ptr<TStartScreen> screen;
  ScriptedMessageBoxes boxes;
};

// Fault guarded: a screen that shrank during the start left the start screen half
// beyond its edge until the hosts were made. Each change centres it again.
TEST_F(StartScreenTest, FollowsAScreenChangeBeforeTheHostsAreMade) {
  StartScreen = screen.get();
  screen->Show();
  screen->SetLeft(Screen->Width() - 100);
  form->FitHostsToScreens();
  EXPECT_EQ(screen->Left(), Screen->Width() / 2 - screen->Width() / 2);
  EXPECT_EQ(screen->Top(), Screen->Height() / 2 - screen->Height() / 2);
  StartScreen = nullptr;
}

TEST_F(StartScreenTest, IsTheCentredSplashWithTheGermanExitText) {
  EXPECT_EQ(screen->ClientWidth(), 387);
  EXPECT_EQ(screen->ClientHeight(), 291);
  EXPECT_EQ(screen->Left(), Screen->Width() / 2 - screen->Width() / 2);
  EXPECT_EQ(screen->Top(), Screen->Height() / 2 - screen->Height() / 2);
  EXPECT_EQ(screen->FormStyle(), fsStayOnTop);
  EXPECT_EQ(screen->ExitButton->Caption(), "Schließen");
  EXPECT_FALSE(screen->ExitButton->Visible());
  // The user's three files are provided.
  for (const char* name : {"qorbo.ini", "overlay.ini", "vorlagen.ini"})
    EXPECT_TRUE(FileExists(home / (std::string("config/xlumo/") + name))) << name;
}

// Two gradients side by side, each running across: dark at the window's left and right
// edges, light where they meet in the middle, the same from top to bottom; the maker's
// name white over the left one.
TEST_F(StartScreenTest, ItsGradientsRunAcrossFromTheDarkEdgesToALightMiddle) {
  EXPECT_EQ(screen->wNWBlendPaint1->FillType(), gHorz);
  EXPECT_EQ(screen->wNWBlendPaint2->FillType(), gHorz);
  Application->ProcessMessages();
  const QImage shown = screen->Widget()->grab().toImage();
  ASSERT_EQ(shown.size(), QSize(387, 291));
  const auto rgb = [](TColor c) { return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); };
  for (int y : {30, 280}) {
    EXPECT_EQ(shown.pixel(0, y), rgb(ThemeColorDark)) << y;
    EXPECT_EQ(shown.pixel(193, y), rgb(ThemeColorLight)) << y;
    EXPECT_EQ(shown.pixel(194, y), rgb(ThemeColorLight)) << y;
    EXPECT_EQ(shown.pixel(386, y), rgb(ThemeColorDark)) << y;
  }
  for (int x = 0; x < 387; x += 4) {
    EXPECT_EQ(shown.pixel(x, 30), shown.pixel(x, 280)) << x;
    // Lighter towards the middle.
    if (x > 0 && x < 194) {
      EXPECT_GE(qGreen(shown.pixel(x, 30)), qGreen(shown.pixel(x - 4, 30))) << x;
    } else if (x > 194) {
      EXPECT_LE(qGreen(shown.pixel(x, 30)), qGreen(shown.pixel(x - 4, 30))) << x;
    }
  }
  const TRect name = screen->MakerName->BoundsRect();
  int white = 0;
  for (int y = name.top; y < name.bottom; ++y)
    for (int x = name.left; x < name.right; ++x) white += shown.pixel(x, y) == qRgb(255, 255, 255);
  EXPECT_GT(white, 100);
  // The status label takes the step texts unseen.
  EXPECT_FALSE(screen->APP_STATUS->Visible());
  EXPECT_EQ(screen->APP_STATUS->Caption(), "Please wait while Loading ...");
}

TEST_F(StartScreenTest, TheArchiveFolderLiesAtTheMountPointOfTheProgramFolder) {
  const std::string mount = MountPointOf(program.path());
  EXPECT_EQ(archive(), (mount == "/" ? "" : mount) + "/ARCHIVE");
  EXPECT_EQ(MountPointOf("Bad"), "");
  EXPECT_EQ(MountPointOf(program.path() + "/no/such/folder"), mount);
}

struct LineCase {
  const char* name;
  std::vector<std::string> arguments;  // "<dir>" stands for an existing folder
  std::string expected;                // the call, if any; "<dir>" and "<archive>" as above
  bool portal, text, box223;
  const char* missing = nullptr;       // the folder reported as missing
};
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class CommandLine : public StartScreenTest, public testing::WithParamInterface<LineCase> {};

TEST_P(CommandLine, StartsTheScanOrTheDownloadOfTheRightPlace) {
  const LineCase& c = GetParam();
  const auto fill = [&](std::string text) {
    for (const auto& [mark, value] : {std::pair<std::string, std::string>{"<dir>", home.path()},
                                      {"<archive>", archive()}})
      if (const auto at = text.find(mark); at != std::string::npos) text.replace(at, mark.size(), value);
    return text;
  };
  for (const std::string& argument : c.arguments) screen->Arguments.push_back(fill(argument));
  screen->ParseCommandLine();
  EXPECT_EQ(form->calls, c.expected.empty() ? Calls{} : Calls{fill(c.expected)});
  // Nothing is handed over: the first folder that a second start hands over opens, as
  // every later one does (it was only added to the tree).
  EXPECT_TRUE(ListLoaded);
  EXPECT_EQ(PortalMode, c.portal);
  EXPECT_EQ(TextMode, c.text);
  EXPECT_EQ(boxes.boxes.size(), c.box223 || c.missing ? 1u : 0u);
  if (c.box223 || c.missing) {
    EXPECT_EQ(boxes.boxes[0].caption, "xLumo - Err");
  }
  if (c.missing && !boxes.boxes.empty()) {
    EXPECT_EQ(boxes.boxes[0].text, std::string("Der Ordner existiert nicht: ") + c.missing);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, CommandLine,
    testing::Values(LineCase{"path_switch_then_caly", {"PATH:<dir>", "CALY:1"}, "scan <dir>", false, false, false},
                    // Fault guarded: a missing folder was read as a drive, without a word.
                    LineCase{"path_switch_of_missing_folder", {"PATH:/no/such/folder"}, "", false, false, false,
                             "/no/such/folder"},
                    LineCase{"path_link_of_missing_folder", {"qorbo://PATH:/no/such/folder"}, "", true, false, false,
                             "/no/such/folder"},
                    LineCase{"path_switch_without_folder", {"PATH:"}, "scan Bad", false, false, false},
                    LineCase{"plain_folder", {"<dir>"}, "scan <archive>", false, false, false},
                    LineCase{"no_argument", {}, "scan <archive>", false, false, false},
                    LineCase{"run1_any_case", {"qorbo://rUn1:"}, "scan <archive>", true, false, false},
                    LineCase{"path_link", {"qorbo://PATH:<dir>", "PATH:/ignored"}, "scan <dir>", true, false, false},
                    LineCase{"text_link", {"qorbo://TEXT:https://portal.example/l.txt"},
                             "text https://portal.example/l.txt", true, true, false},
                    LineCase{"unknown_link", {"qorbo://XYZW:1"}, "scan <archive>", true, false, true}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(StartScreenTest, WithoutSavedFoldersNothingIsHandedOverAndTheListCountsAsLoaded) {
  screen->Arguments = {"qorbo://RUN1:"};
  screen->ParseCommandLine();
  EXPECT_TRUE(ListLoaded);
  EXPECT_EQ(form->calls, Calls{"scan " + archive()});
}

// The calls without the mark of a folder added once the PATH queue had been drained.
Calls withoutLoadedMarks(Calls calls) {
  for (std::string& call : calls)
    if (const size_t at = call.find(" (loaded)"); at != std::string::npos) call.erase(at);
  return calls;
}

// The saved folders open after the link's list was asked for, and the list comes after
// them, however many had opened when its index arrived.
class SavedFoldersAndLink : public StartScreenTest, public testing::WithParamInterface<int> {};

// Fault guarded: a start from a link asked for the link's list only once every saved
// folder had opened (4 s and more with ten folders of twenty images).
TEST_P(SavedFoldersAndLink, TheListIsAskedForFirstAndReadAfterTheSavedFoldersOpened) {
  const int openedBefore = GetParam();
  for (const char* folder : {"portal/p1", "portal/p2", "portal/p3"}) home.makeFolder(folder);
  home.write("portal/dirs.txt", home / "portal/p1" + "\n" + home / "portal/p2" + "\n" + home / "portal/p3" + "\n");
  const auto indexArrives = [] { PostDataformCommand(std::string(CommandPrefix) + "WEBF:/portal/xlumo-list-1"); };
  int opened = 0;
  form->onFolder = [&](const std::string&) {
    if (++opened == openedBefore) indexArrives();
  };
  screen->Arguments = {"qorbo:TEXT:https://portal.example/l.txt"};
  screen->ParseCommandLine();
  EXPECT_EQ(form->calls, Calls{"text https://portal.example/l.txt"});
  if (openedBefore == 0) indexArrives();
  ASSERT_TRUE(PumpUntil([&] { return form->calls.size() == 5; }));
  EXPECT_EQ(withoutLoadedMarks(form->calls), (Calls{"text https://portal.example/l.txt", "add " + home / "portal/p1", "add " + home / "portal/p2",
                                "add " + home / "portal/p3", "webf xlumo-list-1"}));
  EXPECT_TRUE(ListLoaded);
}

INSTANTIATE_TEST_SUITE_P(IndexAfter, SavedFoldersAndLink, testing::Values(0, 1, 2, 3),
                         [](const auto& i) { return std::to_string(i.param) + "_opened"; });

// A folder to open waits for the saved folders, as before.
TEST_F(StartScreenTest, SavedPortalFoldersAreOpenedBeforeTheFolderOfALink) {
  for (const char* folder : {"portal/p1", "portal/p2", "elsewhere/p3", "own"}) home.makeFolder(folder);
  // Fault guarded: a line of dirs.txt that named a folder outside the download folder
  // (another folder, "..", a link leading out) was scanned, and its index written there.
  home.write("portal/dirs.txt", home / "portal/p1" + "\n" + home / "elsewhere/p3" + "\n" + home / "portal/../elsewhere/p3" +
                                    "\n" + home / "portal/p2" + "\n");
  std::filesystem::create_directory_symlink(home / "elsewhere/p3", home / "portal/p4");
  screen->Arguments = {"qorbo://PATH:" + home / "own"};
  screen->ParseCommandLine();
  EXPECT_EQ(withoutLoadedMarks(form->calls),
            (Calls{"add " + home / "portal/p1", "add " + home / "portal/p2", "scan " + home / "own"}));
  EXPECT_EQ(home.read("portal/dirs.txt"), home / "portal/p1" + "\r\n" + home / "portal/p2" + "\r\n");
}

struct KeptCase {
  const char* name;
  const char* own;       // the start's own argument; "<dir>" stands for a folder of its own
  const char* expected;  // its call
};
void PrintTo(const KeptCase& c, std::ostream* os) { *os << c.name; }

class KeptBeforeOwn : public StartScreenTest, public testing::WithParamInterface<KeptCase> {};

// Fault guarded: with a kept PATH (or kept links) in queue.txt, the start's own link was
// never requested: the kept folder's scan took its place, an error box named the kept
// folder, and the kept patient stayed on screen while the user had clicked another.
// The kept commands also left queue.txt before they ran, so a crash lost them.
TEST_P(KeptBeforeOwn, TheStartsOwnCommandComesAfterTheKeptOnes) {
  const KeptCase& c = GetParam();
  const std::string kept = home / "kept";
  for (const std::string& folder : {kept, home / "own"}) std::filesystem::create_directories(folder);
  home.makeFolder("portal");
  const std::string keptPath = std::string(CommandPrefix) + "PATH:" + kept;
  const std::string keptLink = std::string(CommandPrefix) + "TEXT:https://portal.example/kept.txt";
  home.write("portal/queue.txt", keptPath + "\r\n" + keptLink + "\r\n");
  // Each kept command stays in the file until it is carried out.
  bool keptWhileScanned = false;
  form->onFolder = [&](const std::string& Folder) {
    if (Folder == kept) keptWhileScanned = home.read("portal/queue.txt").find(keptPath) != std::string::npos;
  };
  std::string own = c.own;
  if (const auto at = own.find("<dir>"); at != std::string::npos) own.replace(at, 5, home / "own");
  screen->Arguments = {own};
  screen->ParseCommandLine();
  std::string expected = c.expected;
  if (const auto at = expected.find("<dir>"); at != std::string::npos) expected.replace(at, 5, home / "own");
  EXPECT_EQ(form->calls, (Calls{"scan " + kept, "text https://portal.example/kept.txt", expected}));
  EXPECT_TRUE(keptWhileScanned);
  EXPECT_FALSE(FileExists(home / "portal/queue.txt"));
  EXPECT_TRUE(boxes.boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Table, KeptBeforeOwn,
                         testing::Values(KeptCase{"own_link", "qorbo://TEXT:https://portal.example/own.txt",
                                                  "text https://portal.example/own.txt"},
                                         KeptCase{"own_folder", "qorbo://PATH:<dir>", "scan <dir>"},
                                         KeptCase{"own_switch", "PATH:<dir>", "scan <dir>"}),
                         [](const auto& i) { return std::string(i.param.name); });

// Fault guarded: a broken PATH handed over ten times was kept ten times, and each kept
// command of a missing folder gave a box of its own.
TEST_F(StartScreenTest, KeptFoldersThatAreGoneAreSaidInOneBox) {
  home.makeFolder("portal");
  std::string queue;
  for (int i = 0; i < 10; ++i) queue += std::string(CommandPrefix) + "PATH:/no/such/folder\r\n";
  queue += std::string(CommandPrefix) + "PATH:/no/other/folder\r\n";
  home.write("portal/queue.txt", queue);
  screen->Arguments = {"qorbo://RUN1:"};
  screen->ParseCommandLine();
  EXPECT_EQ(form->calls, Calls{"scan " + archive()});
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "Der Ordner existiert nicht: /no/such/folder\n/no/other/folder");
  EXPECT_FALSE(FileExists(home / "portal/queue.txt"));
}

using StartScreenDeathTest = StartScreenTest;

// The start ends through the application, so it runs in a child process.
TEST_F(StartScreenDeathTest, AMissingLibraryEndsTheStartWithItsMessageAndStatus1) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto run = [this](const char* leftOut, const std::string& argument) {
    SetExeFolder(home / "program/");
    MakeProgramFolder(home / "program", {leftOut});
    screen->Arguments = {argument};
    screen->RunStartup();
    for (const auto& box : boxes.boxes) std::fprintf(stderr, "[%s] %s\n", box.caption.c_str(), box.text.c_str());
    std::exit(Application->Terminated() ? StartupExitStatus : 99);
  };
  // The message names the rendering library that is missing.
  EXPECT_EXIT(run("Calyxor0.so", "CALY:1"), testing::ExitedWithCode(1),
              "\\[xLumo - Err\\] Calyxor0.so" + LanguageText(220));
  EXPECT_EXIT(run("download.so", "CALY:0"), testing::ExitedWithCode(1), "\\[xLumo - Err\\] " + LanguageText(221));
}

// ---- monitors -------------------------------------------------------------------

TMonitorRecord record(int32_t id, bool used, int32_t left = 0, int32_t menu = 1) {
  TMonitorRecord r;
  r.Left = left;
  r.Width = 1920;
  r.Height = 1080;
  r.Right = left + 1920;
  r.Bottom = 1080;
  r.MonitorID = id;
  r.Used = used;
  r.Menu = menu;
  return r;
}

void setMonitors(const std::vector<TMonitorRecord>& records) {
  FreeMonitorList();
  for (size_t i = 0; i < records.size(); ++i) MonitorList[i + 1] = std::make_unique<TMonitorRecord>(records[i]);
  MonitorCount = static_cast<int32_t>(records.size());
}

TEST_F(StartScreenTest, RemovingUnusedMonitorsKeepsTheOrderAndNumbersThemAnew) {
  setMonitors({record(0, true, 0), record(1, false, 0), record(2, true, 0), record(3, true, 0)});
  MonitorList[3]->Menu = 7;
  screen->RemoveUnusedMonitors();
  ASSERT_EQ(MonitorCount, 3);
  EXPECT_EQ(MonitorList[2]->Menu, 7);
  for (int32_t m = 0; m < 3; ++m) EXPECT_EQ(MonitorList[static_cast<size_t>(m) + 1]->MonitorID, m);
  EXPECT_FALSE(MonitorList[4]);

  setMonitors({record(0, true), record(1, false), record(2, false), record(3, true)});
  screen->RemoveUnusedMonitors();
  EXPECT_EQ(MonitorCount, 2);
  FreeMonitorList();
}

// Fault: a monitor unplugged since the setup opened the viewer where nobody saw it.
TEST_F(StartScreenTest, AMonitorOffEveryScreenIsRemovedLikeAnUnusedOne) {
  setMonitors({record(0, true, 40000), record(1, true, 0)});
  screen->RemoveUnusedMonitors();
  ASSERT_EQ(MonitorCount, 1);
  EXPECT_EQ(MonitorList[1]->Left, 0);
  FreeMonitorList();
}

// ---- layouts with recording viewports ------------------------------------------------

class Layouts : public testing::Test {
protected:
  void SetUp() override {
    ResetCore();
    setMonitors({record(0, true, 0, 1)});
    host.Tag = -1;
    HostFormTable[0] = &host;
    PanelFormTable[0] = &panel;
    for (size_t k = 0; k < 4; ++k) ViewportTable[k] = &viewports[k];
  }
  void TearDown() override {
    HostFormTable = {};
    PanelFormTable = {};
    ViewportTable = {};
    FreeMonitorList();
  }
  std::vector<bool> shown() const {
    std::vector<bool> result;
    for (const TestViewport& v : viewports) result.push_back(v.Visible());
    return result;
  }

  CoreReset reset;
  TForm host{nullptr};
  TestPanel panel;
  TestViewport viewports[4];
  TNEWDATAFORM form{nullptr};
};

TEST_F(Layouts, FourViewportsShareTheAreaBesideThePanelAndBelowTheToolbar) {
  ASSERT_EQ(Screen->PixelsPerInch(), 96);
  form.SetMonitorLayout(0, 3);
  const std::array<int32_t, 4> expected[] = {
      {267, 82, 826, 499}, {1093, 82, 826, 499}, {267, 581, 826, 499}, {1093, 581, 826, 499}};
  for (size_t k = 0; k < 4; ++k) {
    // The show puts the viewport where it belongs on the first layout already.
    EXPECT_EQ(viewports[k].shownAt, expected[k]) << k;
    EXPECT_TRUE(viewports[k].Visible());
    EXPECT_EQ(viewports[k].back, clGray);
    EXPECT_EQ(viewports[k].redraws, 1);
  }
  EXPECT_EQ(host.Tag, 3);

  // The same code again does nothing, unless it is forced.
  viewports[0].shownAt = {};
  form.SetMonitorLayout(0, 3);
  EXPECT_EQ(viewports[0].shownAt, (std::array<int32_t, 4>{}));
  ForceLayout = true;
  form.SetMonitorLayout(0, 3);
  EXPECT_EQ(viewports[0].shownAt, expected[0]);
  EXPECT_FALSE(ForceLayout);
}

// Fault guarded: a screen change while the hosts were made was lost. It waits for the
// hosts, and is laid out once they are.
// Fault guarded as well: without a change, a host that the window manager placed where
// the desktop keeps its panel stayed there, cut at the bottom. The hosts are fitted once
// made, with or without a change meanwhile.
TEST_F(Layouts, TheHostsAreFittedOnceMadeAlsoAfterAChangeMeanwhile) {
  for (const bool change : {true, false}) {
    SCOPED_TRACE(change ? "a change while they were made" : "no change");
    Layouts::TearDown();
    Layouts::SetUp();
    TNEWDATAFORM made(nullptr);
    host.SetBounds(5, 5, 100, 100);
    if (change) made.FitHostsToScreens();
    EXPECT_EQ(host.BoundsRect(), Bounds(5, 5, 100, 100));
    made.HostsBuilt();
    TMonitorRecord fitted = record(0, true, 0, 1);
    ASSERT_TRUE(ShowRecordOnScreens(fitted, ScreenAreas()));
    EXPECT_EQ(host.BoundsRect(), Bounds(fitted.Left, fitted.Top, fitted.Width, fitted.Height));
  }
}

// Fault guarded: a refit shifted the tool windows by the host's move from wherever the
// window manager or the user had put it, so a host moved after a fit dragged the cine
// window over the toolbar when the check put it back. A tool window goes along only by
// what the fit moved the host from where the program had put it.
TEST_F(Layouts, AToolWindowMovesOnlyByWhatTheFitMovedItsHost) {
  TMonitorRecord fitted = record(0, true, 0, 1);
  ASSERT_TRUE(ShowRecordOnScreens(fitted, ScreenAreas()));
  const TRect area = Bounds(fitted.Left, fitted.Top, fitted.Width, fitted.Height);
  const auto shifted = [](const TRect& r, int dx, int dy) {
    return Bounds(r.left + dx, r.top + dy, r.Width(), r.Height());
  };
  const TRect tool = Bounds(320, 80, 200, 100);
  struct Case {
    const char* name;
    TRect placed;   // where the program had put the host
    TRect movedTo;  // where the host stood at the fit
    TRect tool;
  };
  const Case cases[] = {
      {"moved by the window manager", area, shifted(area, 100, 50), tool},
      {"moved by the user beyond the edge", area, shifted(area, -700, 300), tool},
      {"moved by the fit", shifted(area, 300, 0), shifted(area, 300, 0), shifted(tool, 300, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Layouts::TearDown();
    Layouts::SetUp();
    TNEWDATAFORM made(nullptr);
    made.HostsBuilt();
    SetShownArea(*MonitorList[1], c.placed);
    host.SetBoundsRect(c.movedTo);
    TForm window(nullptr);
    window.SetBoundsRect(c.tool);
    window.Show();
    made.FitHostsToScreens();
    EXPECT_EQ(host.BoundsRect(), area);
    EXPECT_EQ(window.BoundsRect(), tool);
  }
}

TEST_F(Layouts, TwoSideBySideTakeThePairOfTheActiveViewport) {
  viewports[3].active = true;
  form.SetMonitorLayout(0, 1);
  EXPECT_EQ(shown(), (std::vector<bool>{false, false, true, true}));
  EXPECT_EQ(viewports[2].shownAt, (std::array<int32_t, 4>{267, 82, 826, 998}));
  EXPECT_EQ(viewports[3].shownAt, (std::array<int32_t, 4>{1093, 82, 826, 998}));
}

TEST_F(Layouts, OneViewportWithNothingActiveOrLoadedIsTheFirst) {
  form.SetMonitorLayout(0, 0);
  EXPECT_EQ(shown(), (std::vector<bool>{true, false, false, false}));
  EXPECT_EQ(viewports[0].shownAt, (std::array<int32_t, 4>{267, 82, 1653, 998}));
}

TEST_F(Layouts, ThePanelOnTheRightLeavesTheLeftEdgeToTheViewports) {
  MonitorList[1]->Menu = 0;
  form.SetMonitorLayout(0, 2);
  EXPECT_EQ(viewports[2].shownAt, (std::array<int32_t, 4>{0, 82, 1653, 499}));
  EXPECT_EQ(viewports[3].shownAt, (std::array<int32_t, 4>{0, 581, 1653, 499}));
}

TEST_F(Layouts, The3DArrangementIsNotStoredAndOtherCodesChangeNothing) {
  form.SetMonitorLayout(0, 2);
  form.SetMonitorLayout(0, 100);
  EXPECT_EQ(host.Tag, 2);
  EXPECT_EQ(viewports[3].shownAt, (std::array<int32_t, 4>{1920 - 206, 1080 - 206, 206, 206}));
  // Back to the stored code only when forced.
  viewports[2].shownAt = {};
  form.SetMonitorLayout(0, 2);
  EXPECT_EQ(viewports[2].shownAt, (std::array<int32_t, 4>{}));
  // Fault: another code used to become the host's code with no viewport placed.
  for (int32_t code : {-1, 4, 99}) {
    ForceLayout = true;
    form.SetMonitorLayout(0, code);
    EXPECT_EQ(host.Tag, 2) << code;
  }
}

TEST_F(Layouts, ImageGridsGoToTheActiveViewportAndLightTheirIndicator) {
  auto* indicator = new TSpeedButton(&panel);
  indicator->Name = "SpeedButton12";
  indicator->SetVisible(false);
  form.SetMonitorLayout(0, 3);
  form.SetImageGrid(5);
  for (const TestViewport& v : viewports) EXPECT_EQ(v.grid, 1);
  EXPECT_FALSE(indicator->Visible());
  viewports[1].active = true;
  form.SetImageGrid(5);
  EXPECT_EQ(viewports[1].grid, 5);
  EXPECT_TRUE(indicator->Visible());
}

TEST_F(Layouts, TheEndOfADragReachesTheOtherDraggingViewports) {
  form.SetMonitorLayout(0, 3);
  viewports[0].dragging = viewports[2].dragging = true;
  form.PropagateMouseMove(&viewports[0]);
  EXPECT_TRUE(viewports[0].moves.empty());
  EXPECT_TRUE(viewports[1].moves.empty());
  EXPECT_EQ(viewports[2].moves, Calls{"-333,-333"});
}

TEST(GridPosition, CountsColumnsAndRowsFrom1) {
  struct Case {
    int32_t columns, index, column, row;
  };
  for (const Case& c : {Case{3, 7, 1, 3}, Case{3, 3, 3, 1}, Case{1, 4, 1, 4}, Case{0, 2, 1, 2}, Case{-2, 1, 1, 1}}) {
    int32_t column = 0, row = 0;
    TNEWDATAFORM::GridPosition(c.columns, c.index, column, row);
    EXPECT_EQ(column, c.column) << c.columns << " " << c.index;
    EXPECT_EQ(row, c.row) << c.columns << " " << c.index;
  }
}

struct HelpCase {
  const char* name;
  bool page;           // the program folder has xLumo.html
  bool handler;        // an xdg-open is on the PATH
  int status;          // how the handler ends
  const char* script;  // what it does first
  int result;
  bool box;
};
void PrintTo(const HelpCase& c, std::ostream* os) { *os << c.name; }

class ShowHelp : public testing::TestWithParam<HelpCase> {};

// The page goes to the desktop's handler in the program folder; a page that cannot be
// opened, now or by a handler that soon ends with an error, is reported once.
TEST_P(ShowHelp, HandsThePageToTheDesktopsHandler) {
  const HelpCase& c = GetParam();
  ResetCore();
  TempFolder program;
  SetExeFolder(program.path() + "/");
  if (c.page) program.write("xLumo.html", "<html></html>");
  RecordingOpener opener(c.status, c.script);
  if (!c.handler) setenv("PATH", program.path().c_str(), 1);
  ScriptedMessageBoxes boxes;
  {
    TNEWDATAFORM form(nullptr);
    form.HelpOpener.WatchTime = std::chrono::milliseconds(300);
    EXPECT_EQ(form.ShowHelp(), c.result);
    // Long enough for the handler to end and for the watch to run out.
    PumpUntil([&] { return !boxes.boxes.empty(); }, 1500);
  }
  SetExeFolder("");
  ASSERT_EQ(boxes.boxes.size(), c.box ? 1u : 0u);
  if (c.box) {
    EXPECT_EQ(boxes.boxes[0].text, "Die Hilfe kann nicht geöffnet werden:\n" + program / "xLumo.html");
    EXPECT_EQ(boxes.boxes[0].caption, "xLumo - Err");
    EXPECT_EQ(boxes.boxes[0].type, UINT(MB_OK | MB_ICONERROR));
  }
  if (c.result == 33) EXPECT_EQ(opener.Calls(), Calls{program.path() + "|" + program / "xLumo.html"});
  else EXPECT_TRUE(opener.Calls().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, ShowHelp,
    testing::Values(HelpCase{"opened", true, true, 0, "", 33, false},
                    HelpCase{"no_page", false, true, 0, "", 2, true},
                    HelpCase{"no_handler", true, false, 0, "", 31, true},
                    HelpCase{"handler_fails", true, true, 4, "", 33, true},
                    HelpCase{"handler_fails_after_the_watch", true, true, 4, "sleep 1", 33, false}),
    [](const auto& i) { return std::string(i.param.name); });

}  // namespace

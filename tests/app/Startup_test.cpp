// The viewer started in this process as the entry starts it (the same forms in the
// same order, the real viewer forms from the table), on simulated screens.
#include "Blendf.h"
#include "BrowserKey.h"
#include "CoreFlags.h"
#include "Custpal.h"
#include "D3dpalselectionform.h"
#include "DicomFiles.h"
#include "Dicom.h"
#include "Dicom2.h"
#include "Folders.h"
#include "FormConstructors.h"
#include "FormTables.h"
#include "HostLayout.h"
#include "LocalHttpServer.h"
#include "MessageBox.h"
#include "MonitorList.h"
#include "Panelform.h"
#include "Panelform_r.h"
#include "Paneltopform_r.h"
#include "PendingForms.h"
#include "PictureChecks.h"
#include "ProgramFolder.h"
#include "Reportviewer.h"
#include "RunProgram.h"
#include "SingleInstance.h"
#include "TBitBtn.h"
#include "TElTree.h"
#include "TNEWDATAFORM.h"
#include "TempFolder.h"
#include "UiTestHelpers.h"
#include "ViewerForms.h"
#include "WinMain.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using Rect = std::array<int, 4>;

Rect boundsOf(const TControl* control) {
  return {control->Left(), control->Top(), control->Width(), control->Height()};
}

std::string monitorSettings(int index, int left, int menu) {
  const std::string key = "Monitor" + std::to_string(index) + "->";
  return key + "Left=" + std::to_string(left) + "\n" + key + "Top=0\n" + key + "Rigth=" + std::to_string(left + 1920) +
         "\n" + key + "Bottom=1080\n" + key + "Width=1920\n" + key + "Height=1080\n" + key +
         "MonitorID=" + std::to_string(index) + "\n" + key + "Menu=" + std::to_string(menu) + "\n" + key + "Used=1\n";
}

// The viewer of this process: the user's files and the program folder of the test.
class StartedViewer {
public:
  StartedViewer(const std::string& Settings, std::vector<std::string> Arguments) : FArguments(std::move(Arguments)) {
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
    if (!Settings.empty()) {
      home.makeFolder("config/xlumo");
      home.write("config/xlumo/qorbo.ini", Settings);
    }
    MakeProgramFolder(program.path());
    SetExeFolder(program.path() + "/");
    FillFormConstructors();
  }
  // Creates the forms as the entry does and runs the start-up to its end; Started runs
  // once the forms are there.
  bool Start(const std::function<void()>& Started = {}) {
    CreateApplicationForms();
    NEWDATAFORM->Show();
    StartScreen->Arguments = FArguments;
    if (Started) Started();
    return PumpUntil([] { return StartScreen->Finished; }, 120000);
  }

  TempFolder home, program;
  ScriptedMessageBoxes boxes;

private:
  std::vector<std::string> FArguments;
};

QImage grab(TWinControl* control) {
  Application->ProcessMessages();
  return control->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

bool isBlack(QRgb p) { return (p & 0xFFFFFF) == 0; }

TEST(TwoScreens, BlackHostsCoverBothScreensWithStripsAndFourViewportsEach) {
  TempFolder empty;
  StartedViewer viewer("[ViewerSettings]\nVPstart=-2\n[MonitorSettings]\nMonitorCount=2\n" +
                           monitorSettings(0, 0, 1) + monitorSettings(1, 1920, 0),
                       {"PATH:" + empty.path()});
  ASSERT_TRUE(viewer.Start());
  EXPECT_TRUE(viewer.boxes.boxes.empty());
  EXPECT_FALSE(StartScreen->Visible());
  // The entry's palette list is the real one, never shown.
  ASSERT_NE(dynamic_cast<Td3dPalSelection*>(d3dPalSelection), nullptr);
  EXPECT_FALSE(d3dPalSelection->Visible());
  EXPECT_EQ(StartScreen->ClientWidth(), 387);
  EXPECT_EQ(StartScreen->ClientHeight(), 291);
  EXPECT_EQ(StartScreen->Left(), 767);
  EXPECT_EQ(StartScreen->Top(), 395);
  ASSERT_EQ(MonitorCount, 2);

  for (size_t m = 0; m < 2; ++m) {
    SCOPED_TRACE("monitor " + std::to_string(m));
    TForm* host = HostFormTable[m];
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(boundsOf(host), (Rect{static_cast<int>(m) * 1920, 0, 1920, 1080}));
    EXPECT_TRUE(host->Visible());
    // A bad start layout counts as four viewports.
    EXPECT_EQ(host->Tag, 3);
  }
  // The panel stands left on the first screen, right on the second.
  ASSERT_NE(dynamic_cast<TNEWPANELFORM*>(PanelFormTable[0]), nullptr);
  EXPECT_EQ(dynamic_cast<TNEWPANELFORM_R*>(PanelFormTable[0]), nullptr);
  ASSERT_NE(dynamic_cast<TNEWPANELFORM_R*>(PanelFormTable[1]), nullptr);
  EXPECT_EQ(boundsOf(PanelFormTable[0]), (Rect{1, 2, 266, 1080}));
  EXPECT_EQ(boundsOf(PanelFormTable[1]), (Rect{1653, 2, 266, 1080}));
  EXPECT_EQ(dynamic_cast<TNEWPANELFORM*>(PanelFormTable[1])->MonitorIndex, 1);
  EXPECT_EQ(boundsOf(ControlTable[0]), (Rect{267, 0, 1653, 82}));
  EXPECT_EQ(boundsOf(ControlTable[1]), (Rect{0, 0, 1653, 82}));
  EXPECT_EQ(dynamic_cast<TNEWTOPFORM_R*>(ControlTable[1])->FMonitor, 1);
  // The main window stands at the left edge of the monitor with its panel on the right.
  EXPECT_EQ(NEWDATAFORM->Left(), 1920);

  const Rect expected[2][4] = {{{267, 82, 826, 499}, {1093, 82, 826, 499}, {267, 581, 826, 499}, {1093, 581, 826, 499}},
                               {{0, 82, 826, 499}, {826, 82, 826, 499}, {0, 581, 826, 499}, {826, 581, 826, 499}}};
  for (size_t m = 0; m < 2; ++m)
    for (size_t k = 0; k < 4; ++k) {
      TForm* viewport = ViewportTable[m * 4 + k];
      ASSERT_NE(dynamic_cast<TFORM_MAIN*>(viewport), nullptr);
      EXPECT_EQ(boundsOf(viewport), expected[m][k]) << m << " " << k;
      EXPECT_TRUE(viewport->Visible());
      EXPECT_EQ(dynamic_cast<TFORM_MAIN*>(viewport)->FSeriesSlot, 199);
    }
  for (size_t m = 0; m < 2; ++m) {
    EXPECT_NE(dynamic_cast<TREPORT_FORM*>(ReportFormTable[m]), nullptr);
    for (auto* table : {&ReportFormTable, &PortalViewerTable, &D3DFormTable}) {
      TForm* form = (*table)[m];
      ASSERT_NE(form, nullptr);
      EXPECT_FALSE(form->Visible());
      EXPECT_EQ(form->Parent(), HostFormTable[m]);
    }
  }
  for (size_t entry = 11; entry <= 20; ++entry) {
    ASSERT_NE(ControlTable[entry], nullptr) << entry;
    EXPECT_FALSE(ControlTable[entry]->Visible()) << entry;
  }
  EXPECT_NE(dynamic_cast<TBlendForm*>(ControlTable[16]), nullptr);
  EXPECT_NE(dynamic_cast<TCustomPal*>(ControlTable[19]), nullptr);

  // What the screens show: the panel's gradient, the toolbar strip, black viewports.
  const QImage left = grab(HostFormTable[0]);
  const QImage right = grab(HostFormTable[1]);
  EXPECT_FALSE(isBlack(left.pixel(130, 700)));
  EXPECT_FALSE(isBlack(right.pixel(1920 - 130, 700)));
  EXPECT_FALSE(isBlack(left.pixel(1000, 40)));
  EXPECT_FALSE(isBlack(right.pixel(900, 40)));
  for (const QPoint& p : {QPoint(600, 300), QPoint(1500, 800)}) EXPECT_TRUE(isBlack(left.pixel(p))) << p.x();
  for (const QPoint& p : {QPoint(400, 300), QPoint(1300, 800)}) EXPECT_TRUE(isBlack(right.pixel(p))) << p.x();
  grab(HostFormTable[0]).save(XLUMO_BUILD_DIR "/screenshots/two_screens_left.png");
}

// Fault guarded: a layout saved on larger screens opened as it was, its right viewports,
// minimise and close buttons off the screen, and kept its size when the screen shrank.
TEST(Laptop, ALayoutSavedOnLargerScreensFitsTheScreenAtTheStartAndAfterAChange) {
  TempFolder empty;
  const std::string settings = "[MonitorSettings]\nMonitorCount=2\n" + monitorSettings(0, 0, 1) + monitorSettings(1, 1920, 0);
  StartedViewer viewer(settings, {"PATH:" + empty.path()});
  ASSERT_TRUE(viewer.Start());
  EXPECT_TRUE(viewer.boxes.boxes.empty());
  // The second monitor is gone; the first one takes the screen of 1024 x 768.
  ASSERT_EQ(MonitorCount, 1);
  TForm* host = HostFormTable[0];
  ASSERT_NE(host, nullptr);
  const auto expectFitted = [host] {
    EXPECT_EQ(boundsOf(host), (Rect{0, 0, 1024, 768}));
    EXPECT_EQ(boundsOf(ControlTable[0]), (Rect{267, 0, 757, 82}));
    EXPECT_EQ(boundsOf(PanelFormTable[0]), (Rect{1, 2, 266, 768}));
    const Rect viewports[] = {{267, 82, 378, 343}, {645, 82, 378, 343}, {267, 425, 378, 343}, {645, 425, 378, 343}};
    for (size_t k = 0; k < 4; ++k) {
      EXPECT_EQ(boundsOf(ViewportTable[k]), viewports[k]) << k;
      EXPECT_TRUE(ViewportTable[k]->Visible()) << k;
    }
    // The toolbar's quit button stands at its right end, on the screen.
    const auto* toolbar = dynamic_cast<TNEWTOPFORM_R*>(ControlTable[0]);
    ASSERT_NE(toolbar, nullptr);
    const TPoint quit = toolbar->BitBtn4->ClientToScreen(TPoint(16, 16));
    EXPECT_EQ(quit.x, 1021);
    EXPECT_LT(quit.y, 768);
  };
  expectFitted();
  // The saved layout stays as it was, for the larger screens' return.
  EXPECT_EQ(viewer.home.read("config/xlumo/qorbo.ini"), settings);
  EXPECT_EQ(SavedArea(*MonitorList[1]), Bounds(0, 0, 1920, 1080));

  // While the viewer runs: shown at its saved size (as on the larger screen), then the
  // screen tells of a change and the host fits the screen again.
  SetShownArea(*MonitorList[1], Bounds(0, 0, 1920, 1080));
  host->SetBounds(0, 0, 1920, 1080);
  ForceLayout = true;
  NEWDATAFORM->SetMonitorLayout(0, 3);
  ASSERT_EQ(boundsOf(ViewportTable[3]), (Rect{1093, 581, 826, 499}));
  QScreen* screen = QGuiApplication::primaryScreen();
  emit screen->geometryChanged(screen->geometry());
  ASSERT_TRUE(PumpUntil([host] { return host->Width() == 1024; }, 10000));
  expectFitted();
  const QImage picture = grab(host);
  EXPECT_FALSE(isBlack(picture.pixel(130, 700)));
  EXPECT_FALSE(isBlack(picture.pixel(1000, 40)));
  EXPECT_TRUE(isBlack(picture.pixel(900, 600)));
  picture.save(XLUMO_BUILD_DIR "/screenshots/laptop_fitted.png");

  // Fault guarded: a host the window manager had moved stayed there, since its area had
  // not changed. After the next change it is back on its area, and a tool window that
  // lay partly beyond the screen is within it.
  host->SetBounds(300, 40, 1024, 768);
  TForm* tool = ControlTable[13];
  ASSERT_NE(tool, nullptr);
  tool->SetPopupParent(host);
  tool->Show();
  tool->SetBounds(900, 700, tool->Width(), tool->Height());
  emit screen->geometryChanged(screen->geometry());
  ASSERT_TRUE(PumpUntil([host] { return host->Left() == 0; }, 10000));
  expectFitted();
  EXPECT_GE(tool->Left(), 0);
  EXPECT_GE(tool->Top(), 0);
  EXPECT_LE(tool->Left() + tool->Width(), 1024);
  EXPECT_LE(tool->Top() + tool->Height(), 768);
  tool->Hide();

  // Fault guarded: a window manager that moved a host after the last fit left it there
  // for good. Once the changes have settled the host goes back to its area.
  host->Widget()->move(608, 0);
  ASSERT_EQ(host->Left(), 608);
  ASSERT_TRUE(PumpUntil([host] { return host->Left() == 0; }, 10000));
  expectFitted();
}

TEST(FirstStart, TheMonitorSetupComesBeforeAnyWindowOfTheViewer) {
  TempFolder empty;
  StartedViewer viewer("", {"PATH:" + empty.path()});
  bool hostsBeforeSetup = true;
  bool ownedByTheShownStartScreen = false;
  const TFormConstructor setup = FormConstructors[static_cast<size_t>(TFormKind::MonitorSetup)];
  SetFormConstructor(TFormKind::MonitorSetup, [&](TComponent* Owner, const TFormArgs& Args) {
    hostsBeforeSetup = HostFormTable[0] != nullptr || PanelFormTable[0] != nullptr;
    TForm* form = setup(Owner, Args);
    // A dialog of the start screen, which stays on the screen meanwhile.
    form->OnHide = [&, form](TObject*) {
      const QWindow* owner = form->Widget()->windowHandle()->transientParent();
      ownedByTheShownStartScreen = StartScreen->Visible() && owner == StartScreen->Widget()->windowHandle();
    };
    return form;
  });
  ASSERT_TRUE(viewer.Start());
  EXPECT_FALSE(hostsBeforeSetup);
  EXPECT_TRUE(ownedByTheShownStartScreen);
  // One screen: the setup chose it by itself and saved it for the next start.
  ASSERT_EQ(MonitorCount, 1);
  EXPECT_EQ(boundsOf(HostFormTable[0]), (Rect{0, 0, 1920, 1080}));
  EXPECT_NE(viewer.home.read("config/xlumo/qorbo.ini").find("MonitorCount=1"), std::string::npos);
}

TEST(FirstPicture, TheCtOfTheSampleMediumAppearsInAViewport) {
  TempFolder medium;
  ASSERT_EQ(RunProgram({XLUMO_BUILD_DIR "/tools/bin/make-sample-medium", medium.path(), "3"}), 0);
  StartedViewer viewer("[MonitorSettings]\nMonitorCount=1\n" + monitorSettings(0, 0, 1), {"PATH:" + medium / "CT"});
  ASSERT_TRUE(viewer.Start());
  EXPECT_TRUE(viewer.boxes.boxes.empty());
  auto* scout = dynamic_cast<TFORM_MAIN*>(ViewportTable[0]);
  auto* slices = dynamic_cast<TFORM_MAIN*>(ViewportTable[1]);
  ASSERT_TRUE(scout && slices);
  ASSERT_TRUE(PumpUntil([&] {
    const TSeriesRecord* series = NEWDATAFORM->Store.SeriesRecords(slices->FSeriesSlot);
    return series && series->ImageCount == 3;
  }));
  Application->ProcessMessages();
  const QImage shot = grab(slices);
  shot.save(XLUMO_BUILD_DIR "/screenshots/first_picture_offscreen.png");
  std::string why;
  EXPECT_TRUE(ShowsPicture(shot, QRect(0, 0, shot.width(), shot.height()), &why)) << why;
  NEWDATAFORM->Close();
  EXPECT_TRUE(AbortFlag);
  EXPECT_EQ(HostFormTable[0], nullptr);
}

// Starts the real program with one argument; its process id.
pid_t startProgram(const std::string& Argument) {
  std::string program = XLUMO_BIN_DIR "/xlumo";
  std::string argument = Argument;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  return posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ) == 0 ? pid : -1;
}

// The family names of the patients of the first browser tree, in tree order.
std::vector<std::string> patients() {
  std::vector<std::string> names;
  const std::vector<TElTree*> trees = NEWDATAFORM->BrowserTrees();
  if (trees.empty()) return names;
  TElTreeItems* items = trees.front()->Items();
  for (int i = 0; i < items->RootCount(); ++i) {
    const std::string name = SplitBrowserKey(ItemKeyText(items->RootItem(i)))[0];
    names.push_back(name.substr(0, name.find_first_of("^, ")));
  }
  return names;
}

// The nine second starts of ten links within a second: five at once while the first
// start has not begun its start-up, the rest one every 100 ms, during or after it.
class NineSecondStarts {
public:
  explicit NineSecondStarts(std::function<std::string(int)> Link) : FLink(std::move(Link)) {}
  void Start() {
    for (int k = 1; k <= 9; ++k) {
      if (k <= 5)
        pids.push_back(startProgram(FLink(k)));
      else
        QTimer::singleShot(100 * (k - 5), QCoreApplication::instance(),
                           [this, k] { pids.push_back(startProgram(FLink(k))); });
    }
  }
  // Pumps until all have started and Done holds. A start that could not hand over
  // waits on its message: it is ended then.
  bool WaitUntil(const std::function<bool()>& Done, int TimeoutMs) {
    const bool done = PumpUntil([&] { return pids.size() == 9 && Done(); }, TimeoutMs);
    if (!done)
      for (pid_t pid : pids)
        if (pid > 0) kill(pid, SIGKILL);
    return done;
  }
  void ExpectEachHandedOver() {
    for (pid_t pid : pids) {
      int status = -1;
      ASSERT_GT(pid, 0);
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
  }

  std::vector<pid_t> pids;

private:
  std::function<std::string(int)> FLink;
};

// Fault guarded: a link handed over while the first start had no main window yet was
// lost (the second start ended with 10 after 0.4 s, without a word).
TEST(TenLinks, TenLinksWithinASecondOfAFreshStartAreAllRequestedAndListed) {
  constexpr int kLinks = 10;
  LocalHttpServer server(LocalHttpServer::Mode::Plain, 240000);
  TempFolder files;
  for (int k = 0; k < kLinks; ++k) {
    dicomfiles::Image image;
    image.patientName = "Patient" + std::string(1, static_cast<char>('A' + k)) + "^P";
    image.studyUid = "1.2.826.0.1.3680043.9.7433.91." + std::to_string(k);
    image.seriesUid = image.studyUid + ".1";
    image.sopUid = image.seriesUid + ".1";
    const std::string file = files / ("IM" + std::to_string(k));
    ASSERT_TRUE(dicomfiles::write(image, file));
    std::ifstream in(file, std::ios::binary);
    const std::string link = "/files/s" + std::to_string(k) + "/";
    server.route(link + "IM00001", HttpRoute::Ok(std::string(std::istreambuf_iterator<char>(in), {})));
    server.route(link + "list.txt", HttpRoute::Ok(server.url(link + "IM00001") + "\r\n"));
  }
  server.route("/inc/delList.asp", HttpRoute::Ok("ok"));
  const auto link = [&](int k) { return "qorbo://TEXT:" + server.url("/files/s" + std::to_string(k) + "/list.txt"); };

  // A fresh profile: no settings yet. This process is the first start.
  StartedViewer viewer("", {link(0)});
  HoldInstanceLink();
  ASSERT_EQ(TakeLockOrHandOver({link(0)}), -1);
  NineSecondStarts seconds(link);
  ASSERT_TRUE(viewer.Start([&] { seconds.Start(); }));
  EXPECT_TRUE(seconds.WaitUntil([&] { return patients().size() == kLinks; }, 120000)) << patients().size();
  seconds.ExpectEachHandedOver();
  int lists = 0;
  for (const HttpRequest& request : server.requests()) lists += request.target.find("/list.txt") != std::string::npos;
  EXPECT_EQ(lists, kLinks);
  std::vector<std::string> names = patients();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names.front(), "PatientA");
  EXPECT_EQ(names.back(), "PatientJ");
  EXPECT_TRUE(viewer.boxes.boxes.empty());
}

// A study of one image as the portal serves it.
std::string studyBytes(const TempFolder& Files, const std::string& Patient, const std::string& Study) {
  dicomfiles::Image image;
  image.patientName = Patient + "^P";
  image.studyUid = "1.2.826.0.1.3680043.9.7433.97." + Study;
  image.seriesUid = image.studyUid + ".1";
  image.sopUid = image.seriesUid + ".1";
  const std::string file = Files / "image.dcm";
  EXPECT_TRUE(dicomfiles::write(image, file));
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Fault guarded: with a full profile (MaxDownloads 10, ten saved downloads), ten links
// within a second kept only some of the new studies and old ones instead; dirs.txt
// put a new folder first, so the next link deleted a new study.
TEST(FullProfile, TenLinksWithinASecondKeepTheTenNewStudiesOldestFirst) {
  constexpr int kLinks = 10;
  LocalHttpServer server(LocalHttpServer::Mode::Plain, 240000);
  TempFolder files;
  for (int k = 0; k < kLinks; ++k) {
    const std::string link = "/files/s" + std::to_string(k) + "/";
    const std::string image = "IM" + std::to_string(k);
    server.route(link + image, HttpRoute::Ok(studyBytes(files, "Patient" + std::string(1, char('A' + k)),
                                                        std::to_string(k))));
    server.route(link + "list.txt", HttpRoute::Ok(server.url(link + image) + "\r\n"));
  }
  server.route("/inc/delList.asp", HttpRoute::Ok("ok"));
  const auto link = [&](int k) { return "qorbo://TEXT:" + server.url("/files/s" + std::to_string(k) + "/list.txt"); };

  StartedViewer viewer("", {link(0)});
  // Ten saved downloads of earlier runs, in dirs.txt oldest first.
  const std::string base = viewer.home / "cache/xlumo/portal";
  std::string dirs;
  std::vector<std::string> saved;
  for (int k = 0; k < kLinks; ++k) {
    saved.push_back(base + "/a" + std::to_string(k));
    std::filesystem::create_directories(saved.back());
    std::ofstream(saved.back() + "/IM00001", std::ios::binary)
        << studyBytes(files, "Alt" + std::string(1, char('A' + k)), "100" + std::to_string(k));
    dirs += saved.back() + "\r\n";
  }
  std::ofstream(base + "/dirs.txt", std::ios::binary) << dirs;

  HoldInstanceLink();
  ASSERT_EQ(TakeLockOrHandOver({link(0)}), -1);
  // Five of the other starts come while the saved folders are not back yet.
  NineSecondStarts seconds(link);
  ASSERT_TRUE(viewer.Start([&] { seconds.Start(); }));
  // Done: every link's study listed, and nothing of the old ones left in the list.
  const auto done = [&] {
    const TStringList& listed = NEWDATAFORM->WebPortalDirList;
    if (listed.Count() != kLinks || patients().size() != kLinks) return false;
    for (int i = 0; i < listed.Count(); ++i)
      if (std::find(saved.begin(), saved.end(), listed[i]) != saved.end()) return false;
    return true;
  };
  ASSERT_TRUE(seconds.WaitUntil(done, 180000)) << patients().size() << " patients, "
                                                 << NEWDATAFORM->WebPortalDirList.Text();
  seconds.ExpectEachHandedOver();

  std::vector<std::string> names = patients();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names.front(), "PatientA");
  EXPECT_EQ(names.back(), "PatientJ");
  for (const std::string& folder : saved) EXPECT_FALSE(std::filesystem::exists(folder)) << folder;
  // dirs.txt lists the new folders in the order they were downloaded, oldest first.
  std::vector<std::string> order;
  for (const HttpRequest& request : server.requests())
    if (request.target.find("/IM") != std::string::npos)
      order.push_back(request.target.substr(request.target.rfind('/') + 1));
  ASSERT_EQ(order.size(), size_t(kLinks));
  std::string expected;
  const TStringList& listed = NEWDATAFORM->WebPortalDirList;
  for (int i = 0; i < listed.Count(); ++i) {
    EXPECT_TRUE(std::filesystem::exists(listed[i] + "/" + order[static_cast<size_t>(i)])) << listed[i];
    expected += listed[i] + "\r\n";
  }
  std::ifstream in(base + "/dirs.txt", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), expected);
  EXPECT_TRUE(viewer.boxes.boxes.empty());
}

}  // namespace

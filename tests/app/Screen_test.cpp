// The real program on an X server of its own (Xvfb): the start screen, the first
// picture of a sample medium with the browser panel beside it, and the monitor setup
// of a first start. Screenshots are kept in the build folder's screenshots folder.
#include "DicomFiles.h"
#include "DicomWrapper.h"
#include "ImmutableFile.h"
#include "LocalHttpServer.h"
#include "PatientStudy.h"
#include "PictureChecks.h"
#include "ProgramFolder.h"
#include "QVConfigRepository.h"
#include "QVContentXML.h"
#include "RecordingOpener.h"
#include "RunProgram.h"
#include "ScreenActions.h"
#include "TQVPath.h"
#include "TempFolder.h"
#include "TextEdits.h"

#include <QImage>

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace {

// Runs xlumo with the argument on a screen of that size with a fresh profile and home
// folder (qorbo.ini holds Settings when given), as the arguments of the shell command
// Launch when given. The session takes a screenshot every half second, and at once
// when a window of the program shows or goes (shot-N.bmp, from 1), until Ready (a
// shell condition) holds, waits Settle seconds, runs Actions (shell commands; $grab
// takes a screenshot into the session's folder, settle waits for a still screen) and
// takes final.bmp. A program that ends before that is a failure; with Closes the
// actions close it, and closedStatus is its exit status (-1 when it had not ended 60 s
// after them). With Openbox the session runs under that window manager.
class Session {
public:
  Session(const std::string& Screen, const std::string& Argument, const std::string& Ready, int Settle,
          const std::string& Actions = "", const std::string& Settings = "", bool Closes = false,
          const std::string& Launch = "", bool Openbox = false) {
    if (!Settings.empty()) {
      std::filesystem::create_directories(folder / "config/xlumo");
      std::ofstream(folder / "config/xlumo/qorbo.ini") << Settings;
    }
    // The program in a program folder of its own, which has a download library.
    MakeProgramFolder(folder / "program");
    std::filesystem::copy_file(XLUMO_BIN_DIR "/xlumo", folder / "program/xlumo");
    std::filesystem::permissions(folder / "program/xlumo", std::filesystem::perms::owner_all);
    const std::string script = folder / "session.sh";
    std::ofstream(script) << "#!/bin/sh\n"
                             "export HOME='"
                          << folder / "home" << "' XDG_CONFIG_HOME='" << folder / "config" << "' XDG_CACHE_HOME='"
                          << folder / "cache"
                          << "' XDG_RUNTIME_DIR='" << folder / "run"
                          << "' QT_QPA_PLATFORM=xcb ASAN_OPTIONS=detect_leaks=0\n"
                             "mkdir -m 700 \"$XDG_RUNTIME_DIR\" \"$HOME\"\n"
                          << Launch << " '" << folder / "program/xlumo" << "' '"
                          << Argument << "' >'" << folder / "xlumo.log"
                          << "' 2>&1 &\n"
                             "pid=$!\n"
                             "n=1; shown=\n"
                             "while [ $n -le 240 ] && kill -0 $pid 2>/dev/null && ! { "
                          << Ready << "; }; do\n"
                             "  '" XLUMO_BUILD_DIR "/tools/bin/grab-screen' '"
                          << folder.path() << "/shot-'$n.bmp\n"
                             "  n=$((n + 1)); i=0\n"
                             // The next one after half a second, or as soon as a window
                             // of the program shows or goes (a short start screen).
                             "  while [ $i -lt 5 ]; do\n"
                             "    sleep 0.1; i=$((i + 1))\n"
                             "    now=$(xdotool search --onlyvisible --pid $pid 2>/dev/null | sort | tr '\\n' ' ')\n"
                             "    [ \"$now\" != \"$shown\" ] && { shown=$now; break; }\n"
                             "  done\n"
                             "done\n"
                             "sleep "
                          << Settle << "\ngrab='" XLUMO_BUILD_DIR "/tools/bin/grab-screen'\n" << kSettle << "cd '"
                          << folder.path() << "'\n"
                          << Actions << "\n";
    if (Closes)
      std::ofstream(script, std::ios::app)
          << "n=0\nwhile [ $n -lt 120 ] && kill -0 $pid 2>/dev/null; do sleep 0.5; n=$((n + 1)); done\n"
             "if kill -0 $pid 2>/dev/null; then kill -9 $pid; wait $pid; else wait $pid; echo $? >'"
          << folder / "closed" << "'; fi\n";
    std::ofstream(script, std::ios::app)
        << "'" XLUMO_BUILD_DIR "/tools/bin/grab-screen' '" << folder / "final.bmp"
        << "'\nif kill $pid 2>/dev/null; then wait $pid; elif [ ! -f '" << folder / "closed"
        << "' ]; then wait $pid; echo $? >'" << folder / "ended" << "'; fi\nexit 0\n";
    std::vector<std::string> command{"sh", script};
    if (Openbox) command.insert(command.begin(), XLUMO_SUPPORT_DIR "/openbox-session");
    status = RunUnderXvfb(command, "-screen 0 " + Screen + "x24");
    final = QImage(QString::fromStdString(folder / "final.bmp"));
    // The program is meant to run until the session ends it: anything else is a fault,
    // and its output says why.
    std::ifstream ended(folder / "ended");
    std::string code;
    if (ended >> code)
      ADD_FAILURE() << "xlumo ended by itself (status " << code << ") before the session's end; " << Output();
    std::ifstream closed(folder / "closed");
    if (!(closed >> closedStatus)) closedStatus = -1;
  }
  // The program's output and crash report.
  std::string Output() const {
    const auto text = [](const std::string& Path) {
      std::ifstream in(Path);
      return std::string(std::istreambuf_iterator<char>(in), {});
    };
    return "its output:\n" + text(folder / "xlumo.log") + "\nits crash report:\n" +
           text(folder / "home/.local/state/xlumo/bugreport.txt");
  }
  // The first early screenshot that passes the test, or a null image.
  template <class Test>
  QImage FirstShot(Test test) const {
    for (int n = 1; n <= 240; ++n) {
      QImage shot(QString::fromStdString(folder / ("shot-" + std::to_string(n) + ".bmp")));
      if (shot.isNull()) break;
      if (test(shot)) return shot;
    }
    return QImage();
  }
  void Keep(const QImage& Image, const std::string& Name) const {
    Image.save(QString::fromStdString(XLUMO_BUILD_DIR "/screenshots/" + Name), "BMP");
  }

  TempFolder folder;
  int status = -1;
  int closedStatus = -1;
  QImage final;
};

QRgb rgbOf(uint32_t color) { return qRgb(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF); }

bool near(QRgb a, QRgb b, int tolerance) {
  return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
         std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

constexpr uint32_t kThemeDark = 0x0037371C;
// The total-progress gauge of the left browser panel on a 1920 x 1080 screen.
constexpr int kGaugeX = 190;
constexpr int kGaugeY = 798;
// The download panel that a click on it shows: left = the panel's width less 8, top =
// the gauge's.
constexpr int kPanelLeft = 258;
constexpr int kPanelTop = 787;
constexpr uint32_t kThemeLight = 0x00717139;

TEST(FirstPictureXvfb, TheRealProgramShowsItsStartScreenThenTheCt) {
  if (!XvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed: the real program is not started";
  TempFolder medium;
  ASSERT_EQ(RunProgram({XLUMO_BUILD_DIR "/tools/bin/make-sample-medium", medium.path(), "6"}), 0);
  const std::string index = medium / "CT/content.xml";
  Session session("1920x1080", "PATH:" + medium / "CT", "test -f '" + index + "'", 6);
  ASSERT_EQ(session.status, 0);
  ASSERT_FALSE(session.final.isNull());
  session.Keep(session.final, "first_picture_xvfb.bmp");

  // The start screen: 387 x 291, centred; its two gradients run across, dark at the
  // left and right edges and light in the middle, the same at the top and the bottom.
  const QImage splash = session.FirstShot([](const QImage& shot) {
    return near(shot.pixel(767 + 2, 395 + 2), rgbOf(kThemeDark), 12) &&
           near(shot.pixel(767 + 193, 395 + 2), rgbOf(kThemeLight), 12) &&
           near(shot.pixel(767 + 385, 395 + 2), rgbOf(kThemeDark), 12);
  });
  ASSERT_FALSE(splash.isNull()) << "no screenshot shows the start screen";
  session.Keep(splash, "start_screen_xvfb.bmp");
  EXPECT_TRUE(near(splash.pixel(767 + 2, 395 + 288), rgbOf(kThemeDark), 12));
  EXPECT_TRUE(near(splash.pixel(767 + 193, 395 + 288), rgbOf(kThemeLight), 12));
  EXPECT_EQ(splash.pixel(767 - 3, 395 + 140) & 0xFFFFFF, 0u);
  EXPECT_EQ(splash.pixel(767 + 390, 395 + 140) & 0xFFFFFF, 0u);

  // Viewport 0 (the scout of the study) where layout 3 puts it, with its picture.
  std::string why;
  EXPECT_TRUE(ShowsPicture(session.final, QRect(267, 82, 826, 499), &why)) << why;
  EXPECT_TRUE(ShowsPicture(session.final, QRect(1093, 82, 826, 499), &why)) << why;
  // Below them two empty black viewports; beside them the browser panel, above the toolbar.
  EXPECT_EQ(CountPicture(session.final, QRect(300, 620, 700, 400)).nonBlack, 0);
  EXPECT_FALSE(near(session.final.pixel(130, 700), qRgb(0, 0, 0), 8));
  EXPECT_FALSE(near(session.final.pixel(1000, 40), qRgb(0, 0, 0), 8));

  // The panel's "Downloads:" ends before its gauge (from x 120 at the gauge's rows).
  // Fault: a wider stand-in for the label's face ran it under the gauge.
  int last = -1;
  for (int y = kPanelTop; y < kPanelTop + 17; ++y)
    for (int x = 7; x < 120; ++x)
      if (qGray(session.final.pixel(x, y)) > 200) last = std::max(last, x);
  EXPECT_GT(last, 60) << "no label beside the gauge";
  EXPECT_LT(last, 118);
}

// A second start's folder, as a link and in the form of scripts/run.sh FOLDER.
class HandOverXvfb : public testing::TestWithParam<const char*> {};

// Fault guarded: the first folder that a second start handed over was only added to
// the browser tree; its study opened from the second hand-over on. And a folder handed
// over without the link prefix was dropped.
TEST_P(HandOverXvfb, TheFirstFolderThatASecondStartHandsOverOpensItsStudy) {
  if (!XvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed: the real program is not started";
  TempFolder medium;
  ASSERT_EQ(RunProgram({XLUMO_BUILD_DIR "/tools/bin/make-sample-medium", medium.path(), "6"}), 0);
  medium.makeFolder("empty");
  // The first start shows nothing (and writes no index for it): it is ready when its
  // browser panel shows (the blue of the screenshot's pixel at 130, 700: a bottom-up
  // BMP of 24 bits). The second start's argument reaches it and ends.
  const std::string panelShows = "'" XLUMO_BUILD_DIR "/tools/bin/grab-screen' \"$XDG_RUNTIME_DIR/probe.bmp\" && "
                                 "[ $(od -An -tu1 -j " + std::to_string(54 + ((1079 - 700) * 1920 + 130) * 3) +
                                 " -N1 \"$XDG_RUNTIME_DIR/probe.bmp\") -gt 20 ]";
  Session session("1920x1080", "PATH:" + medium / "empty", panelShows, 2,
                  "./program/xlumo '" + std::string(GetParam()) + medium / "CT" + "' >second.log 2>&1\n"
                  "echo $? >second.status\nsettle settled.bmp");
  ASSERT_EQ(session.status, 0);
  ASSERT_FALSE(session.final.isNull());
  session.Keep(session.final, std::string("hand_over_") + (GetParam()[0] == 'q' ? "link" : "switch") + "_xvfb.bmp");
  std::ifstream second(session.folder / "second.status");
  int secondStatus = -1;
  second >> secondStatus;
  EXPECT_EQ(secondStatus, 0);
  std::string why;
  EXPECT_TRUE(ShowsPicture(session.final, QRect(267, 82, 826, 499), &why)) << why;
}

INSTANTIATE_TEST_SUITE_P(Forms, HandOverXvfb, testing::Values("qorbo://PATH:", "PATH:"),
                         [](const auto& i) { return std::string(i.param[0] == 'q' ? "link" : "switch"); });

// The suite beside a viewer that a user runs on the same machine: the window and
// single-instance tests, started with the viewer's runtime folder in their environment,
// keep to a folder of their own and pass. Fault guarded: FindWindow saw the viewer.
TEST(BesideAViewerXvfb, TheWindowAndInstanceTestsPassWhileAViewerRuns) {
  if (!XvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed: the real program is not started";
  TempFolder medium;
  ASSERT_EQ(RunProgram({XLUMO_BUILD_DIR "/tools/bin/make-sample-medium", medium.path(), "6"}), 0);
  const std::string index = medium / "CT/content.xml";
  Session session("1920x1080", "PATH:" + medium / "CT", "test -f '" + index + "'", 3,
                  "QT_QPA_PLATFORM=offscreen '" XLUMO_TEST_BIN_DIR "/platform_ui_test' "
                  "--gtest_filter='Messages.*:SingleInstance.*' >suite.log 2>&1\n"
                  "echo $? >suite.status");
  ASSERT_EQ(session.status, 0);
  ASSERT_FALSE(session.final.isNull());
  session.Keep(session.final, "beside_a_viewer_xvfb.bmp");
  // The viewer ran all along, with its picture on the screen.
  std::string why;
  EXPECT_TRUE(ShowsPicture(session.final, QRect(267, 82, 826, 499), &why)) << why;
  std::ifstream statusFile(session.folder / "suite.status");
  int suiteStatus = -1;
  statusFile >> suiteStatus;
  std::ifstream log(session.folder / "suite.log");
  EXPECT_EQ(suiteStatus, 0) << std::string(std::istreambuf_iterator<char>(log), {});
}

// The mean grey of a rectangle of a screenshot.
double MeanGrey(const QImage& Image, const QRect& Rect) {
  double sum = 0;
  for (int y = Rect.top(); y <= Rect.bottom(); ++y)
    for (int x = Rect.left(); x <= Rect.right(); ++x) sum += qGray(Image.pixel(x, y));
  return sum / (static_cast<double>(Rect.width()) * Rect.height());
}

TEST(ViewportDragsXvfb, ARightDragDarkensTheCtAndADraggedOutImageFollowsThePointer) {
  if (!XvfbInstalled() || !ProgramInstalled("xdotool")) GTEST_SKIP() << "Xvfb or xdotool is not installed";
  TempFolder medium;
  ASSERT_EQ(RunProgram({XLUMO_BUILD_DIR "/tools/bin/make-sample-medium", medium.path(), "6"}), 0);
  const std::string index = medium / "CT/content.xml";
  // Viewport 1 (top right) shows a CT slice: the right button dragged 300 pixels
  // to the right raises the window centre; then the left button drags the image
  // out of it and holds it over the empty viewport below the first one.
  const std::string actions =
      "xdotool mousemove 1300 330\nsettle before.bmp\n"
      "xdotool mousedown 3\nsleep 0.3\nxdotool mousemove 1310 331\nsleep 0.3\nxdotool mousemove 1450 333\n"
      "sleep 0.3\nxdotool mousemove 1600 336\nsleep 0.5\nxdotool mouseup 3\nsleep 1\n\"$grab\" darker.bmp\n"
      "xdotool mousemove 1500 330 mousedown 1 mousemove 1505 335 mousemove 1520 350\nsleep 0.5\n"
      "xdotool mousemove 700 800\nsleep 0.7\n\"$grab\" dragging.bmp\nxdotool mouseup 1\nsleep 1\n";
  Session session("1920x1080", "PATH:" + medium / "CT", "test -f '" + index + "'", 6, actions);
  ASSERT_EQ(session.status, 0);
  const QImage before(QString::fromStdString(session.folder / "before.bmp"));
  const QImage darker(QString::fromStdString(session.folder / "darker.bmp"));
  const QImage dragging(QString::fromStdString(session.folder / "dragging.bmp"));
  ASSERT_FALSE(before.isNull() || darker.isNull() || dragging.isNull());
  session.Keep(darker, "window_drag_xvfb.bmp");
  session.Keep(dragging, "drag_out_xvfb.bmp");

  // The phantom's body, grey around two black lungs.
  const QRect slice(1093 + 200, 82 + 120, 440, 240);
  ASSERT_GT(CountPicture(before, slice).nonBlack, 40000);
  EXPECT_LT(MeanGrey(darker, slice), MeanGrey(before, slice) - 10)
      << MeanGrey(darker, slice) << " " << MeanGrey(before, slice);

  // The 150 x 150 picture centred on the pointer over the black viewport, with
  // its bright dotted frame on top.
  const QRect picture(700 - 75, 800 - 75, 150, 150);
  EXPECT_GT(CountPicture(dragging, picture.adjusted(10, 10, -10, -10)).nonBlack, 2000);
  int bright = 0;
  for (int x = picture.left(); x <= picture.right(); ++x) bright += qGray(dragging.pixel(x, picture.top())) > 150;
  EXPECT_GT(bright, 20);
  EXPECT_EQ(CountPicture(dragging, QRect(300, 620, 250, 400)).nonBlack, 0);
}

// The print dialog takes the CT series dragged from the browser onto its page; "Drucken"
// prints it to the PDF printer while the print status window shows the progress over
// the dialog, and the status window closes when the job ends.
TEST(PrintStatusXvfb, ASeriesDroppedOnThePrintPagePrintsWithTheStatusWindowOverTheDialog) {
  if (!XvfbInstalled() || !ProgramInstalled("xdotool")) GTEST_SKIP() << "Xvfb or xdotool is not installed";
  TempFolder medium;
  // 120 slices: six pages of 4 x 5, a job long enough to be seen.
  ASSERT_EQ(RunProgram({XLUMO_BUILD_DIR "/tools/bin/make-sample-medium", medium.path(), "120"}), 0);
  const int x0 = 267;
  // The CT series is the second entry of the browser; it is dragged in small steps (as
  // a hand does) to the middle of the dialog's page.
  std::string drag = "xdotool mousemove 90 200 mousedown 1\nsleep 0.3\nxdotool mousemove 95 204\nsleep 0.2\n"
                     "xdotool mousemove 100 208\nsleep 0.2\n";
  for (int i = 1; i <= 10; ++i)
    drag += "xdotool mousemove " + std::to_string(100 + 75 * i) + " " + std::to_string(208 + 35 * i) + "\nsleep 0.1\n";
  drag += "sleep 0.3\nxdotool mouseup 1\nsleep 1\nsettle page.bmp\n";
  // Screenshots while the job runs (at most 30), then a wait for its PDF file.
  const std::string during =
      "xdotool mousemove 1274 788 click 1\nn=1\n"
      "while [ $n -le 30 ] && ! ls \"$HOME\"/Documents/xLumo*.pdf >/dev/null 2>&1; do\n"
      "  sleep 0.3; \"$grab\" during-$n.bmp; n=$((n + 1))\ndone\n";
  const std::string waitForPdf =
      "n=0\nwhile [ $n -lt 240 ] && ! ls \"$HOME\"/Documents/xLumo*.pdf >/dev/null 2>&1; do sleep 0.5; n=$((n + 1)); "
      "done\nsleep 1\n";
  // The browser has its series and the dialog stands before anything is dragged.
  const std::string actions = "settle start.bmp\nxdotool mousemove " + std::to_string(x0 + 62 * 5 + 30) +
                              " 55 click 1\nsleep 1\nsettle dialog.bmp\n" + drag + during + waitForPdf;
  Session session("1920x1080", "PATH:" + medium / "CT", "test -f '" + medium / "CT/content.xml" + "'", 6, actions);
  ASSERT_EQ(session.status, 0);
  const QImage page(QString::fromStdString(session.folder / "page.bmp"));
  ASSERT_FALSE(page.isNull() || session.final.isNull());
  session.Keep(page, "print_page_xvfb.bmp");

  // The sheet of the dialog (about 680 to 1020 across, 310 to 800 down) shows the
  // series' slices in its cells.
  const QRect sheet(690, 320, 320, 470);
  EXPECT_GT(CountPicture(page, sheet).nonBlack, 20000);

  // The status window, 370 x 136, stands centred over the dialog at about (777, 472): the
  // white start of its progress bar (16, 65 in the window) with its dark body under it,
  // in one of the screenshots taken while the job runs.
  const auto statusShown = [&](const QImage& shot) {
    for (int dy = -4; dy <= 4; ++dy)
      for (int dx = -4; dx <= 4; ++dx) {
        const int left = 777 + dx, top = 472 + dy;
        bool bar = true;
        for (int x = left + 18; x < left + 22 && bar; ++x) bar = qGray(shot.pixel(x, top + 73)) > 245;
        if (bar && near(shot.pixel(left + 30, top + 110), rgbOf(kThemeDark), 12)) return true;
      }
    return false;
  };
  QImage shown;
  for (int i = 1; i <= 30 && shown.isNull(); ++i) {
    QImage shot(QString::fromStdString(session.folder / ("during-" + std::to_string(i) + ".bmp")));
    if (!shot.isNull() && statusShown(shot)) shown = shot;
  }
  ASSERT_FALSE(shown.isNull()) << "no screenshot shows the print status window";
  session.Keep(shown, "print_status_xvfb.bmp");
  session.Keep(session.final, "print_done_xvfb.bmp");
  EXPECT_FALSE(statusShown(session.final));
  // The job wrote its PDF file into the documents folder.
  bool pdf = false;
  for (const auto& entry : std::filesystem::directory_iterator(session.folder / "home/Documents"))
    pdf = pdf || (entry.path().extension() == ".pdf" && entry.file_size() > 100000);
  EXPECT_TRUE(pdf);
}

// The toolbar above the viewports: a click on its third tab, "Messen", shows the
// measuring page under it, and only that tab takes the accent colour.
TEST(ToolbarXvfb, TheThirdTabOfTheRealToolbarShowsTheMeasuringPage) {
  if (!XvfbInstalled() || !ProgramInstalled("xdotool")) GTEST_SKIP() << "Xvfb or xdotool is not installed";
  TempFolder medium;
  ASSERT_EQ(RunProgram({XLUMO_BUILD_DIR "/tools/bin/make-sample-medium", medium.path(), "6"}), 0);
  // The browser panel takes the left 267 pixels; the toolbar starts beside it.
  const int x0 = 267;
  Session session("1920x1080", "PATH:" + medium / "CT", "test -f '" + medium / "CT/content.xml" + "'", 6,
                  "xdotool mousemove " + std::to_string(x0 + 217 + 55) + " 14 click 1\nsleep 1");
  ASSERT_EQ(session.status, 0);
  ASSERT_FALSE(session.final.isNull());
  session.Keep(session.final, "toolbar_xvfb.bmp");
  const QImage& shot = session.final;
  // Tab faces, away from bevel and caption: MENU7 (third) light, the others dark.
  EXPECT_TRUE(near(shot.pixel(x0 + 217 + 5, 5), rgbOf(kThemeLight), 8));
  for (int left : {-1, 108, 326, 435, 544}) EXPECT_TRUE(near(shot.pixel(x0 + left + 5, 5), rgbOf(kThemeDark), 8)) << left;
  // Page 7 from row 25 over the whole width, its gradient light at the top; black above the tabs.
  for (int x : {x0 + 1, 1918}) EXPECT_TRUE(near(shot.pixel(x, 25), rgbOf(kThemeLight), 12)) << x;
  EXPECT_EQ(shot.pixel(1200, 0) & 0xFFFFFF, 0u);
  // Its first button, help, shows a white picture.
  int white = 0;
  for (int y = 25; y < 82; ++y)
    for (int x = x0; x < x0 + 60; ++x) white += near(shot.pixel(x, y), qRgb(255, 255, 255), 40);
  EXPECT_GT(white, 20);
}

// The X at the right end of a toolbar that starts at that left edge: 1653 pixels wide
// beside the 267 of the browser panel, its window buttons 68 pixels from its end.
std::string clickToolbarClose(int ToolbarLeft) {
  return "xdotool mousemove " + std::to_string(ToolbarLeft + 1653 - 68 + 49 + 8) + " 13 click 1\n";
}

// Two monitors side by side, the CT loaded on both: the X of either toolbar ends the
// program with status 0 (the windows of both monitors, the tool windows and the
// compare tool with its viewports are freed on the way).
TEST(CloseXvfb, TheXOfEitherMonitorsToolbarEndsTheProgramWithAStudyLoaded) {
  if (!XvfbInstalled() || !ProgramInstalled("xdotool")) GTEST_SKIP() << "Xvfb or xdotool is not installed";
  TempFolder medium;
  ASSERT_EQ(RunProgram({XLUMO_BUILD_DIR "/tools/bin/make-sample-medium", medium.path(), "6"}), 0);
  const std::string settings =
      "[MonitorSettings]\nMonitorCount=2\n" + monitorRecord(0, 0, 1) + monitorRecord(1, 1920, 0);
  // Monitor 0 has its panel on the left, monitor 1 on the right.
  for (int toolbarLeft : {267, 1920}) {
    SCOPED_TRACE("toolbar at " + std::to_string(toolbarLeft));
    Session session("3840x1080", "PATH:" + medium / "CT", "test -f '" + medium / "CT/content.xml" + "'", 6,
                    "await_picture loaded.bmp 267 331 826\n" + clickToolbarClose(toolbarLeft), settings, true);
    ASSERT_EQ(session.status, 0);
    const QImage loaded(QString::fromStdString(session.folder / "loaded.bmp"));
    ASSERT_FALSE(loaded.isNull());
    session.Keep(loaded, "close_two_monitors_" + std::to_string(toolbarLeft) + "_xvfb.bmp");
    std::string why;
    EXPECT_TRUE(ShowsPicture(loaded, QRect(267, 82, 826, 499), &why)) << why;
    EXPECT_EQ(session.closedStatus, 0) << session.Output();
  }
}

// The X while a series of 1,000 images loads: loading stops after the current image and
// the program ends with status 0. Once during the load that the start begins, once
// during one that a double click on the CT's row of the browser begins (the browser's
// handler waits below the close until the load has stopped). Each in a case of its own:
// the second waits out the whole first load, which takes minutes on a busy machine.
class CloseDuringLoadXvfb : public testing::TestWithParam<bool> {};

TEST_P(CloseDuringLoadXvfb, TheXDuringALoadOfAThousandImagesEndsTheProgram) {
  if (!XvfbInstalled() || !ProgramInstalled("xdotool")) GTEST_SKIP() << "Xvfb or xdotool is not installed";
  TempFolder medium;
  ASSERT_EQ(RunProgram({XLUMO_BUILD_DIR "/tools/bin/make-sample-medium", medium.path(), "1000"}), 0);
  // The browser takes no double click while the first load runs: the second variant
  // waits for a still screen (at most 4 minutes) first.
  const std::string afterFirstLoad =
      "i=0\nwhile [ $i -lt 6 ]; do settle idle.bmp; i=$((i + 1)); cmp -s idle.bmp settle.bmp && break; done\n"
      "xdotool mousemove 90 200 click --repeat 2 --delay 80 1\nsleep 1\n";
  Session session("1920x1080", "PATH:" + medium / "CT", "test -f '" + medium / "CT/content.xml" + "'", 2,
                  (GetParam() ? afterFirstLoad : std::string()) + clickToolbarClose(267), "", true);
  ASSERT_EQ(session.status, 0);
  EXPECT_EQ(session.closedStatus, 0) << session.Output();
}

INSTANTIATE_TEST_SUITE_P(Loads, CloseDuringLoadXvfb, testing::Bool(),
                         [](const auto& i) { return std::string(i.param ? "FromTheBrowser" : "OfTheStart"); });

// The sample XA, a multi-frame angiography, carries the patient's identification in
// its upper corners and its frames and window below; the help button of the first page
// hands the help page of the program folder to the desktop's handler: a recording one
// first on the PATH, which the session inherits.
TEST(OverlayXvfb, TheSampleXaShowsItsTextsAndHelpOpensThePage) {
  if (!XvfbInstalled() || !ProgramInstalled("xdotool")) GTEST_SKIP() << "Xvfb or xdotool is not installed";
  TempFolder medium;
  ASSERT_EQ(RunProgram({XLUMO_BUILD_DIR "/tools/bin/make-sample-medium", medium.path(), "6"}), 0);
  RecordingOpener opener;
  const int x0 = 267;
  Session session("1920x1080", "PATH:" + medium / "XA", "test -f '" + medium / "XA/content.xml" + "'", 6,
                  "settle xa.bmp\nxdotool mousemove " + std::to_string(x0 + 30) + " 55 click 1\nsleep 2");
  ASSERT_EQ(session.status, 0);
  const QImage xa(QString::fromStdString(session.folder / "xa.bmp"));
  ASSERT_FALSE(xa.isNull());
  session.Keep(xa, "overlay_xa_xvfb.bmp");
  // The one viewport fills the viewer area from (267, 82); the square image stands in
  // its middle (about 600 to 1590 across). Bright letters in all four corners (the
  // upper left ones beside the scout inset's corner), and none in the middle of a strip.
  const auto bright = [&](int left, int top, int right, int bottom) {
    int n = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) n += qGray(xa.pixel(x, y)) > 150;
    return n;
  };
  // Name, ID and birth date from column 3 of 10, over the bright image: their black halo.
  int halo = 0;
  for (int y = 86; y < 125; ++y)
    for (int x = 750; x < 900; ++x) halo += qGray(xa.pixel(x, y)) < 80;
  EXPECT_GT(halo, 400);
  EXPECT_GT(bright(1600, 82, 1920, 150), 100);   // institution, study date and time
  EXPECT_GT(bright(270, 1010, 590, 1080), 50);   // series, image, frames
  EXPECT_GT(bright(1600, 1010, 1920, 1080), 30);  // window
  EXPECT_EQ(bright(270, 300, 590, 900), 0);
  EXPECT_EQ(opener.Calls(), std::vector<std::string>{session.folder / "program|" + session.folder / "program/xLumo.html"});
}

TEST(MonitorSetupXvfb, AWideScreenAsksWhichHalvesToUseAtTheFirstStart) {
  if (!XvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed: the real program is not started";
  TempFolder empty;
  // A screen more than twice as wide as high is two monitors: the setup waits for the user.
  Session session("3840x1080", "PATH:" + empty.path(), "[ $n -gt 12 ]", 0);
  ASSERT_EQ(session.status, 0);
  const QImage shot = session.FirstShot([](const QImage& s) {
    return (s.pixel(1620 + 300, 350 + 200) & 0xFFFFFF) != 0 && (s.pixel(1620 + 5, 350 + 360) & 0xFFFFFF) != 0;
  });
  ASSERT_FALSE(shot.isNull()) << "no screenshot shows the monitor setup";
  session.Keep(shot, "monitor_setup_xvfb.bmp");
  // The 600 x 380 window in the middle of the screen, nothing of the viewer around it.
  EXPECT_EQ(shot.pixel(1620 - 10, 350 + 200) & 0xFFFFFF, 0u);
  EXPECT_EQ(shot.pixel(1620 + 610, 350 + 200) & 0xFFFFFF, 0u);
  EXPECT_EQ(shot.pixel(100, 100) & 0xFFFFFF, 0u);
}

TEST(PortalXvfb, APortalLinkDownloadsTheStudyAndTheGaugeShowsTheDownloadPanel) {
  if (!XvfbInstalled() || !ProgramInstalled("xdotool")) GTEST_SKIP() << "Xvfb or xdotool is not installed";
  TempFolder medium;
  ASSERT_EQ(RunProgram({XLUMO_BUILD_DIR "/tools/bin/make-sample-medium", medium.path(), "4"}), 0);
  // The portal serves the CT's files and an index that lists them.
  LocalHttpServer server(LocalHttpServer::Mode::Plain, 180000);
  std::string index;
  for (const auto& entry : std::filesystem::directory_iterator(medium / "CT")) {
    if (!entry.is_regular_file()) continue;
    const std::string name = entry.path().filename();
    std::ifstream in(entry.path(), std::ios::binary);
    server.route("/files/ct/" + name, HttpRoute::Ok(std::string(std::istreambuf_iterator<char>(in), {})));
    index += server.url("/files/ct/" + name) + "\r\n";
  }
  server.route("/files/ct/list.txt", HttpRoute::Ok(index));
  server.route("/inc/delList.asp", HttpRoute::Ok("ok"));
  // Once the downloaded folder is scanned, a click on the browser panel's total-progress
  // gauge shows the download panel beside the panel.
  Session session("1920x1080", "qorbo://TEXT:" + server.url("/files/ct/list.txt"),
                  "ls \"$XDG_CACHE_HOME\"/xlumo/portal/*/content.xml >/dev/null 2>&1", 5,
                  "xdotool mousemove " + std::to_string(kGaugeX) + " " + std::to_string(kGaugeY) +
                      " click 1\nsleep 3");
  ASSERT_EQ(session.status, 0);
  ASSERT_FALSE(session.final.isNull());
  session.Keep(session.final, "portal_download_xvfb.bmp");

  // The downloaded CT in the viewports.
  std::string why;
  EXPECT_TRUE(ShowsPicture(session.final, QRect(267, 82, 826, 499), &why)) << why;
  // The panel's 284 x 224 pixels where the gauge puts it: beside the browser panel, at
  // the gauge's height. Rounded top corners, the body dark, the gauges in the button
  // colour, the "Abbrechen" button light.
  const auto at = [&](int x, int y) { return session.final.pixel(kPanelLeft + x, kPanelTop + y); };
  EXPECT_TRUE(near(at(5, 215), rgbOf(kThemeDark), 2));
  EXPECT_TRUE(near(at(0, 223), rgbOf(kThemeDark), 2));
  EXPECT_TRUE(near(at(283, 223), rgbOf(kThemeDark), 2));
  EXPECT_FALSE(near(at(1, 1), rgbOf(kThemeDark), 12));
  EXPECT_EQ(at(282, 1) & 0xFFFFFF, 0u);
  EXPECT_GT(qGreen(at(142, 12)), qGreen(rgbOf(kThemeDark)));
  EXPECT_TRUE(near(at(40, 42), rgbOf(kThemeLight), 2));
  EXPECT_TRUE(near(at(40, 66), rgbOf(kThemeLight), 2));
  EXPECT_TRUE(near(at(180, 198), rgbOf(kThemeLight), 2));
  EXPECT_EQ(at(283, 100) & 0xFFFFFF, rgbOf(kThemeDark) & 0xFFFFFF);
  EXPECT_EQ(at(284, 100) & 0xFFFFFF, 0u);
}

// The first page's buttons of the real toolbar, each clicked in turn, with a screenshot
// after each: the cine window, the window presets beside the browser panel, the
// settings dialog, the report window over the viewer area, the print dialog and the
// overlay editor; the white frames of the cine window's and the print dialog's flat
// controls.
TEST(ToolbarWindowsXvfb, TheToolbarsButtonsShowTheirWindows) {
  if (!XvfbInstalled() || !ProgramInstalled("xdotool")) GTEST_SKIP() << "Xvfb or xdotool is not installed";
  TempFolder medium;
  ASSERT_EQ(RunProgram({XLUMO_BUILD_DIR "/tools/bin/make-sample-medium", medium.path(), "6"}), 0);
  // The toolbar starts beside the 267 pixels of the browser panel; its buttons are 62
  // pixels apart below the tabs.
  const int x0 = 267;
  const auto click = [&](int x, int y, const std::string& shot) {
    return "xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1\nsleep 1.5\n\"$grab\" " +
           shot + "\n";
  };
  const auto button = [&](int n, const std::string& shot) { return click(x0 + 62 * n + 30, 55, shot); };
  const std::string actions = button(2, "cine.bmp") + button(1, "presets.bmp") + button(4, "settings.bmp") +
                              click(x0 + 326 + 55, 14, "page3.bmp") + button(1, "report.bmp") +
                              click(x0 + 55, 14, "page1.bmp") + button(5, "print.bmp") + button(7, "overlay.bmp") +
                              click(735, 371, "fontlist.bmp") + "xdotool key Escape\nsleep 0.5\n" +
                              button(6, "template.bmp");
  Session session("1920x1080", "PATH:" + medium / "CT", "test -f '" + medium / "CT/content.xml" + "'", 6, actions);
  ASSERT_EQ(session.status, 0);
  const auto shot = [&](const std::string& name) {
    QImage image(QString::fromStdString(session.folder / name));
    if (!image.isNull()) session.Keep(image, "toolbar_" + name);
    return image;
  };
  for (const char* name : {"cine.bmp", "presets.bmp", "settings.bmp", "report.bmp", "print.bmp", "overlay.bmp"})
    EXPECT_FALSE(shot(name).isNull()) << name;
  // The overlay editor's font list, opened under its box: every row's TrueType glyph
  // in its teal and purple, none of its transparent green. Fault: a black-and-white block.
  const QImage fonts = shot("fontlist.bmp");
  ASSERT_FALSE(fonts.isNull());
  int glyphTeal = 0, glyphPurple = 0, glyphKey = 0;
  for (int y = 380; y < 640; ++y)
    for (int x = 600; x < 640; ++x) {
      const QRgb c = fonts.pixel(x, y) & 0xFFFFFF;
      glyphTeal += c == 0x008080;
      glyphPurple += c == 0x800080;
      glyphKey += c == 0x008000;
    }
  EXPECT_GT(glyphTeal, 150);
  EXPECT_GT(glyphPurple, 80);
  EXPECT_EQ(glyphKey, 0);

  // The template editor, 760 x 570, centred on the screen: its dark back and the grey
  // panel around the page.
  const QImage editor = shot("template.bmp");
  ASSERT_FALSE(editor.isNull());
  const int ex = (1920 - 760) / 2, ey = (1080 - 570) / 2;
  EXPECT_TRUE(near(editor.pixel(ex + 10, ey + 300), rgbOf(kThemeDark), 6));
  EXPECT_TRUE(near(editor.pixel(ex + 250, ey + 300), qRgb(0x80, 0x80, 0x80), 6));
  // White frames, always drawn: the boxes of the cine window's two check boxes, the
  // window at (320, 80); the print dialog centred at (589, 259) with the rings of its two radio
  // buttons, the box of its check box and the left edges of the layout and printer lists.
  const QImage cine = shot("cine.bmp");
  const QImage print = shot("print.bmp");
  ASSERT_FALSE(cine.isNull() || print.isNull());
  const auto white = [](const QImage& image, int x, int y) { return (image.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF; };
  for (int y : {30 + 170 + 8, 30 + 194 + 8}) EXPECT_TRUE(white(cine, 320 + 8, 80 + y)) << y;
  for (const auto& [x, y] : {std::pair{545, 103}, {545, 123}, {541, 248}, {541, 184}, {546, 330}})
    EXPECT_TRUE(white(print, 589 + x, 259 + y)) << x << "," << y;
  // The presets stand at the viewer area's corner (270, 80), beside the panel and below
  // the toolbar: their dark teal body covers the CT there.
  const QImage presets = shot("presets.bmp");
  ASSERT_FALSE(presets.isNull());
  int teal = 0, all = 0;
  for (int y = 85; y <= 440; y += 5)
    for (int x = 275; x <= 530; x += 5, ++all) {
      const QColor c = presets.pixelColor(x, y);
      if (c.green() > c.red() + 15 && std::abs(c.green() - c.blue()) < 8) ++teal;
    }
  EXPECT_GT(teal, all * 8 / 10) << teal << " of " << all;
}

// An ultrasound clip whose file gives 30 frames per second: the cine window's start plays
// it at that rate, and its slider's thumb moves from 100 ms to the 33 ms its file gives
// (its value is what the thumb shows). The rate itself is measured by cine_bench.
TEST(CineXvfb, AClipStartsAtTheFrameRateOfItsFileAndTheSliderShowsIt) {
  if (!XvfbInstalled() || !ProgramInstalled("xdotool")) GTEST_SKIP() << "Xvfb or xdotool is not installed";
  TempFolder medium;
  dicomfiles::Image clip;
  clip.modality = "US";
  clip.rows = clip.columns = 64;
  clip.frames = 16;
  clip.frameTime = "33.3";
  clip.cineRate = "30";
  clip.displayFrameRate = "30";
  clip.centre = "100";
  clip.width = "40";
  ASSERT_TRUE(dicomfiles::write(clip, medium / "IM00001"));
  // The cine window stands at (320, 80); its start and stop buttons at (395, 156) and
  // (475, 156), its slider 209 pixels wide at (326, 224).
  const int x0 = 267;
  const std::string actions = "xdotool mousemove " + std::to_string(x0 + 62 * 2 + 30) +
                              " 55 click 1\nsleep 1.5\n\"$grab\" before.bmp\n"
                              "xdotool mousemove 395 156 click 1\nsleep 1.5\n\"$grab\" playing.bmp\n"
                              "xdotool mousemove 475 156 click 1\nsleep 0.5\n";
  Session session("1920x1080", "PATH:" + medium.path(), "test -f '" + medium / "content.xml" + "'", 6, actions);
  ASSERT_EQ(session.status, 0);
  // The thumb's right edge: the one column of the slider's band that is black all down.
  const auto thumbRight = [&](const std::string& name) {
    const QImage shot(QString::fromStdString(session.folder / name));
    if (shot.isNull()) return -1;
    session.Keep(shot, "cine_" + name);
    int best = -1, most = 0;
    for (int x = 326; x < 326 + 209; ++x) {
      int black = 0;
      for (int y = 226; y < 244; ++y) black += (shot.pixel(x, y) & 0xFFFFFF) == 0;
      if (black > most) most = black, best = x;
    }
    return most >= 12 ? best : -1;
  };
  // 189 pixels of travel for 500 ms; the right edge 19 pixels right of the thumb's left.
  EXPECT_NEAR(thumbRight("before.bmp"), 326 + 38 + 19, 1);   // 100 ms
  EXPECT_NEAR(thumbRight("playing.bmp"), 326 + 12 + 19, 1);  // 33 ms
}

// The pixels of a rectangle (right and bottom exclusive) that pass the test.
template <class Test>
int countPixels(const QImage& Image, int Left, int Top, int Right, int Bottom, Test Passes) {
  int n = 0;
  for (int y = Top; y < Bottom; ++y)
    for (int x = Left; x < Right; ++x) n += Passes(Image.pixel(x, y));
  return n;
}
bool isLight(QRgb c) { return qGray(c) > 200; }
bool isDark(QRgb c) { return qGray(c) < 100; }
bool isSelectionBlue(QRgb c) { return qBlue(c) > 200 && qRed(c) < 100; }

// Actions that show the report window of the first monitor, with the browser panel at
// its left: the toolbar's third page, then its report button; a still screen in Name.
std::string showReportWindow(const std::string& Name) {
  const int x0 = 267;
  return "xdotool mousemove " + std::to_string(x0 + 326 + 55) + " 14 click 1\nsleep 1.5\nxdotool mousemove " +
         std::to_string(x0 + 62 + 30) + " 55 click 1\nsettle " + Name + "\n";
}

// A folder with images, a BDT and an RTF report: the report button of the toolbar's
// third page shows the first report with the list of both beside it, and the list's
// second entry shows the RTF. Fault: a report met before the first image got no
// patient in the folder's index and was never listed.
TEST(ReportsXvfb, BothReportsOfAFolderAreListedAndOpen) {
  if (!XvfbInstalled() || !ProgramInstalled("xdotool")) GTEST_SKIP() << "Xvfb or xdotool is not installed";
  TempFolder medium;
  ASSERT_EQ(RunProgram({XLUMO_BUILD_DIR "/tools/bin/make-sample-medium", medium.path(), "6", "--reports"}), 0);
  std::filesystem::rename(medium / "MR/BEFUND02.RTF", medium / "CT/BEFUND02.RTF");
  const std::string actions =
      showReportWindow("report.bmp") + "xdotool mousemove 330 127 click 1\nsettle second.bmp\n";
  Session session("1920x1080", "PATH:" + medium / "CT", "test -f '" + medium / "CT/content.xml" + "'", 6, actions);
  ASSERT_EQ(session.status, 0);
  const QImage first(QString::fromStdString(session.folder / "report.bmp"));
  const QImage second(QString::fromStdString(session.folder / "second.bmp"));
  ASSERT_FALSE(first.isNull() || second.isNull());
  session.Keep(first, "reports_first_xvfb.bmp");
  session.Keep(second, "reports_second_xvfb.bmp");
  // The list "Befunde" at the report window's corner (270, 82): one line per report,
  // the BDT (written 14.03.2024) and the RTF (of the study of 12.03.2024).
  EXPECT_GT(countPixels(first, 290, 105, 450, 119, isLight), 80);
  EXPECT_GT(countPixels(first, 290, 121, 450, 134, isLight), 80);
  EXPECT_EQ(countPixels(first, 290, 137, 450, 180, isLight), 0);
  // The report's page from (740, 290): the BDT's seven lines, then the RTF's two in
  // larger letters; its line is marked in the list.
  const int bdt = countPixels(first, 740, 290, 1400, 400, isDark);
  const int rtf = countPixels(second, 740, 290, 1400, 400, isDark);
  EXPECT_GT(rtf, 300);
  EXPECT_GT(bdt, rtf * 3 / 2);
  EXPECT_GT(countPixels(second, 272, 121, 560, 134, isSelectionBlue), 1000);
  EXPECT_EQ(countPixels(first, 272, 105, 560, 134, isSelectionBlue), 0);
}

// Fault: two reports of one title were one entry of the list, and the second could
// never be opened. Beside the sample BDT a second BDT of the same patient and date,
// with a longer text: both are listed, numbered, and each entry opens its own.
TEST(ReportsXvfb, TwoReportsOfOneTitleAreBothListedAndEachOpensItsOwn) {
  if (!XvfbInstalled() || !ProgramInstalled("xdotool")) GTEST_SKIP() << "Xvfb or xdotool is not installed";
  TempFolder medium;
  ASSERT_EQ(RunProgram({XLUMO_BUILD_DIR "/tools/bin/make-sample-medium", medium.path(), "6", "--reports"}), 0);
  const auto line = [](const std::string& Id, const std::string& Content) {
    const std::string length = std::to_string(Content.size() + 9);
    return std::string(3 - length.size(), '0') + length + Id + Content + "\r\n";
  };
  std::string bdt = line("8000", "6200") + line("3101", "M\x81ller") + line("3102", "J\x81rgen") +
                    line("3103", "24111958") + line("6320", "Befund vom 14.03.2024");
  for (int n = 1; n <= 8; ++n) bdt += line("6220", "Nachtrag, Absatz " + std::to_string(n) + ": unveraendert.");
  std::ofstream(medium / "CT/BEFUND03.BDT", std::ios::binary) << bdt;
  const std::string actions = showReportWindow("list.bmp") +
                              "xdotool mousemove 330 112 click 1\nsettle one.bmp\n"
                              "xdotool mousemove 330 127 click 1\nsettle two.bmp\n";
  Session session("1920x1080", "PATH:" + medium / "CT", "test -f '" + medium / "CT/content.xml" + "'", 6, actions);
  ASSERT_EQ(session.status, 0);
  const QImage list(QString::fromStdString(session.folder / "list.bmp"));
  const QImage one(QString::fromStdString(session.folder / "one.bmp"));
  const QImage two(QString::fromStdString(session.folder / "two.bmp"));
  ASSERT_FALSE(list.isNull() || one.isNull() || two.isNull());
  session.Keep(one, "reports_equal_titles_one_xvfb.bmp");
  session.Keep(two, "reports_equal_titles_two_xvfb.bmp");
  // Two lines in the list, and they differ: the titles are numbered.
  EXPECT_GT(countPixels(list, 290, 105, 450, 119, isLight), 80);
  EXPECT_GT(countPixels(list, 290, 121, 450, 134, isLight), 80);
  EXPECT_EQ(countPixels(list, 290, 137, 450, 180, isLight), 0);
  EXPECT_NE(list.copy(272, 105, 288, 14), list.copy(272, 121, 288, 14));
  // Each click marks its line and shows its report: the text of one of them runs on far
  // below the other's two lines.
  EXPECT_GT(countPixels(one, 272, 105, 560, 119, isSelectionBlue), 1000);
  EXPECT_GT(countPixels(two, 272, 121, 560, 134, isSelectionBlue), 1000);
  const int lowerOne = countPixels(one, 740, 410, 1400, 600, isDark);
  const int lowerTwo = countPixels(two, 740, 410, 1400, 600, isDark);
  EXPECT_GT(std::max(lowerOne, lowerTwo), 800);
  EXPECT_LT(std::min(lowerOne, lowerTwo), std::max(lowerOne, lowerTwo) / 10);
  EXPECT_GT(countPixels(one, 740, 290, 1400, 400, isDark), 300);
  EXPECT_GT(countPixels(two, 740, 290, 1400, 400, isDark), 300);
}

// Page 2 of the toolbar opens the 3D view over the viewer area with the CT of the
// active viewport: "3D VOL", then "2D MIP" on the open view; then the 3D row's palette
// button shows the palette list.
TEST(View3DXvfb, TheToolbarOpensTheCtAsVolumeThenAsMipOverTheViewerArea) {
  if (!XvfbInstalled() || !ProgramInstalled("xdotool")) GTEST_SKIP() << "Xvfb or xdotool is not installed";
  TempFolder medium;
  ASSERT_EQ(RunProgram({XLUMO_BUILD_DIR "/tools/bin/make-sample-medium", medium.path(), "6"}), 0);
  // The toolbar beside the 267 pixels of the browser panel; page 2's buttons under its tabs.
  const int x0 = 267;
  const auto at = [&](int left, int top) {
    return std::to_string(x0 + left + 30) + " " + std::to_string(25 + top + 10);
  };
  const std::string actions = "xdotool mousemove 1500 330 click 1\nsleep 1\n"
                              "xdotool mousemove " + std::to_string(x0 + 108 + 55) + " 14 click 1\nsleep 1\n"
                              "xdotool mousemove " + at(8 * 62 + 6, 29) + " click 1\nsleep 4\n\"$grab\" volume.bmp\n"
                              "xdotool mousemove " + at(7 * 62 + 6, 5) + " click 1\nsleep 3\n\"$grab\" mip.bmp\n"
                              // The 15-pixel palette button of the 3D row.
                              "xdotool mousemove " + std::to_string(x0 + 9 * 62 + 6 + 7) + " " +
                              std::to_string(25 + 29 + 10) + " click 1\nsleep 2\n";
  Session session("1920x1080", "PATH:" + medium / "CT", "test -f '" + medium / "CT/content.xml" + "'", 6, actions);
  ASSERT_EQ(session.status, 0);
  const QImage volume(QString::fromStdString(session.folder / "volume.bmp"));
  const QImage mip(QString::fromStdString(session.folder / "mip.bmp"));
  ASSERT_FALSE(volume.isNull() || mip.isNull() || session.final.isNull());
  session.Keep(volume, "view3d_volume_xvfb.bmp");
  session.Keep(mip, "view3d_mip_xvfb.bmp");
  session.Keep(session.final, "view3d_palettes_xvfb.bmp");

  // The view covers the viewer area from (270, 80): no black cross of four viewports
  // any more, and the rendered series inside.
  const QRect area(270, 80, 1650, 1000);
  EXPECT_GT(CountPicture(volume, area).nonBlack, 20000);
  EXPECT_GT(CountPicture(mip, area).nonBlack, 20000);
  EXPECT_NE(volume, mip);
  // The browser panel and the toolbar stay.
  EXPECT_FALSE(near(mip.pixel(130, 700), qRgb(0, 0, 0), 8));
  EXPECT_FALSE(near(mip.pixel(x0 + 2, 30), qRgb(0, 0, 0), 8));

  // The palette list at the viewer area's left + 450 and 80 from the top: its dark body,
  // the column header's dark captions on a light face, and light names in the rows.
  const QImage& list = session.final;
  const int left = 270 + 450, top = 80;
  EXPECT_TRUE(near(list.pixel(left + 30, top + 160), rgbOf(kThemeDark), 6));
  int captions = 0, face = 0, names = 0;
  for (int y = top + 42; y < top + 54; ++y)
    for (int x = left + 5; x < left + 275; ++x) {
      captions += qGray(list.pixel(x, y)) < 80;
      face += qGray(list.pixel(x, y)) > 200;
    }
  for (int y = top + 60; y < top + 135; ++y)
    for (int x = left + 5; x < left + 190; ++x) names += qGray(list.pixel(x, y)) > 200;
  EXPECT_GT(captions, 40);
  EXPECT_GT(face, 2000);
  EXPECT_GT(names, 200);
}

// Also: the CT folder holds a compressed wrapper cut inside its payload. Fault: it brought
// the password dialog, and the folder's images were never listed. One box tells of it, OK
// answers it, and the CT shows; the folder's index lists the good images.
TEST(MessageBoxXvfb, ABoxLeftOpenUnderASecondOneComesBackAboveTheViewer) {
  if (!XvfbInstalled() || !ProgramInstalled("xdotool")) GTEST_SKIP() << "Xvfb or xdotool is not installed";
  TempFolder medium;
  ASSERT_EQ(RunProgram({XLUMO_BUILD_DIR "/tools/bin/make-sample-medium", medium.path(), "6"}), 0);
  std::ifstream image(medium / "CT/IM00001", std::ios::binary);
  const std::string wrapper = dicomwrapper::WrapFile(std::string(std::istreambuf_iterator<char>(image), {}),
                                                     dicomwrapper::Kind::Compressed, "");
  std::ofstream(medium / "CT/IM00003A", std::ios::binary) << wrapper.substr(0, wrapper.find("\x11\x99\x10\x10") + 200);
  // The box of the start's scan, when one shows within 30 s: noted in unread.box, shown
  // in unread.bmp, answered with its OK (at the bottom right of the box); another one
  // within 3 s after it is noted too.
  const std::string unread = std::string(kBox) +
                             "n=0; while [ $n -lt 300 ] && [ -z \"$(box)\" ]; do sleep 0.1; n=$((n + 1)); done\n"
                             "w=$(box)\nif [ -n \"$w\" ]; then\n  echo box >>unread.box; settle unread.bmp\n"
                             "  eval $(xdotool getwindowgeometry --shell $w)\n"
                             "  xdotool mousemove $((X + WIDTH - 50)) $((Y + HEIGHT - 26)) click 1\n"
                             "  n=0; while [ $n -lt 30 ] && [ -z \"$(box)\" ]; do sleep 0.1; n=$((n + 1)); done\n"
                             "  [ -n \"$(box)\" ] && echo box >>unread.box\nfi\nsettle listed.bmp\n";
  // Two portal links that cannot be fetched reach the running viewer one after the
  // other: two error boxes, the second over the first. OK on the second (at the bottom
  // right of the box, whatever its text) must leave the first one in sight, above the
  // full-screen viewer, to be answered.
  const std::string actions =
      unread + "./program/xlumo 'qorbo://TEXT:http://127.0.0.1:9/first.txt' &\nsleep 1\n"
      "./program/xlumo 'qorbo://TEXT:http://127.0.0.1:9/second.txt' &\n"
      "sleep 3\nsettle two.bmp\n"
      "w=$(xdotool search --onlyvisible --name 'xLumo - Err' | tail -1)\n"
      "eval $(xdotool getwindowgeometry --shell $w)\n"
      "xdotool mousemove $((X + WIDTH - 50)) $((Y + HEIGHT - 26)) click 1\nsleep 1\nsettle one.bmp\n";
  Session session("1920x1080", "PATH:" + medium / "CT", "test -f '" + medium / "CT/content.xml" + "'", 6, actions);
  ASSERT_EQ(session.status, 0);
  std::ifstream told(session.folder / "unread.box");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(told), {}), "box\n") << "not one box for the cut file";
  const QImage unreadBox(QString::fromStdString(session.folder / "unread.bmp"));
  const QImage listed(QString::fromStdString(session.folder / "listed.bmp"));
  ASSERT_FALSE(unreadBox.isNull() || listed.isNull());
  session.Keep(unreadBox, "unread_file_box_xvfb.bmp");
  // The box is centred, with the warning sign at its left.
  EXPECT_GT(countPixels(unreadBox, 790, 455, 850, 510,
                        [](QRgb c) { return qRed(c) > 200 && qGreen(c) > 180 && qBlue(c) < 80; }),
            50);
  std::string why;
  EXPECT_TRUE(ShowsPicture(listed, QRect(267, 82, 826, 499), &why)) << why;
  EXPECT_TRUE(ShowsPicture(listed, QRect(1093, 82, 826, 499), &why)) << why;
  std::ifstream indexFile(medium / "CT/content.xml");
  const std::string index{std::istreambuf_iterator<char>(indexFile), {}};
  size_t entries = 0;
  for (size_t at = index.find("<dicom>"); at != std::string::npos; at = index.find("<dicom>", at + 1)) ++entries;
  EXPECT_EQ(entries, 7u) << index;  // the scout and six slices
  const QImage two(QString::fromStdString(session.folder / "two.bmp"));
  const QImage one(QString::fromStdString(session.folder / "one.bmp"));
  ASSERT_FALSE(two.isNull() || one.isNull());
  session.Keep(one, "message_box_xvfb.bmp");
  // The middle of the box, centred on the screen: its face colour fills most of it.
  const QRect box(830, 456, 240, 88);
  const QRgb face = two.pixel(box.left() + 2, box.bottom() - 2);
  const auto faceShare = [&](const QImage& shot) {
    int n = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
      for (int x = box.left(); x <= box.right(); ++x) n += near(shot.pixel(x, y), face, 2);
    return n * 100 / (box.width() * box.height());
  };
  ASSERT_GT(faceShare(two), 60) << "no message box shows";
  EXPECT_GT(faceShare(one), 60) << "the first box is not in sight after OK on the second";
  EXPECT_NE(one, two);  // the second box, with its own text, is gone
}

// The longest run of bright pixels along one row (across) or one column of the
// rectangle of a screenshot.
int LongestBrightRun(const QImage& Image, const QRect& Rect, bool Across) {
  int longest = 0;
  const int lines = Across ? Rect.height() : Rect.width(), length = Across ? Rect.width() : Rect.height();
  for (int i = 0; i < lines; ++i) {
    int run = 0;
    for (int k = 0; k < length; ++k) {
      const QPoint p = Across ? QPoint(Rect.left() + k, Rect.top() + i) : QPoint(Rect.left() + i, Rect.top() + k);
      run = qGray(Image.pixel(p)) > 200 ? run + 1 : 0;
      longest = std::max(longest, run);
    }
  }
  return longest;
}

// An image of pixels 2.67 times as wide as tall, 0.976562 x 0.366211 mm, holding a
// bright rectangle of 300 x 300 pixels, 293 x 110 mm: it shows at 293:110, and the
// measuring page's distance tool draws a distance across it.
TEST(NonSquarePixelsXvfb, ARectangleOfTopogramPixelsShowsInItsTrueProportions) {
  if (!XvfbInstalled() || !ProgramInstalled("xdotool")) GTEST_SKIP() << "Xvfb or xdotool is not installed";
  TempFolder medium;
  dicomfiles::Image image;
  image.rows = image.columns = 320;
  image.signedPixels = false;
  image.pixelSpacing = "0.366211\\0.976562";
  image.centre = "500";
  image.width = "1000";
  image.pixels.assign(size_t{320} * 320, 0);
  for (int y = 10; y < 310; ++y)
    for (int x = 10; x < 310; ++x) image.pixels[static_cast<size_t>(y) * 320 + x] = 1000;
  std::filesystem::create_directories(medium / "TOPO");
  ASSERT_TRUE(dicomfiles::write(image, medium / "TOPO/topogram.dcm"));
  // The third tab, "Messen", then its distance button; a distance along the middle
  // of the first viewport from x 300 to 1000.
  const std::string actions =
      "settle shown.bmp\n"
      "xdotool mousemove 539 14 click 1\nsleep 1\nxdotool mousemove 601 55 click 1\nsleep 1\n"
      "xdotool mousemove 300 331 click 1\nsleep 0.5\nxdotool mousemove 650 331\nsleep 0.5\n"
      "xdotool mousemove 1000 331\nsleep 0.5\nxdotool click 1\nsleep 0.5\nxdotool mousemove 1200 700\n"
      "settle measured.bmp\n";
  Session session("1920x1080", "PATH:" + medium / "TOPO", "test -f '" + medium / "TOPO/content.xml" + "'", 6,
                  actions);
  ASSERT_EQ(session.status, 0);
  const QImage shown(QString::fromStdString(session.folder / "shown.bmp"));
  const QImage measured(QString::fromStdString(session.folder / "measured.bmp"));
  ASSERT_FALSE(shown.isNull() || measured.isNull());
  session.Keep(shown, "non_square_pixels_xvfb.bmp");
  session.Keep(measured, "non_square_distance_xvfb.bmp");
  // Viewport 0 of layout 3.
  const QRect viewport(267, 82, 826, 499);
  ASSERT_GT(CountPicture(shown, viewport).nonBlack, 50000);
  const int across = LongestBrightRun(shown, viewport, true), down = LongestBrightRun(shown, viewport, false);
  ASSERT_GT(down, 50) << across << " x " << down;
  EXPECT_NEAR(double(across) / down, 293.0 / 110.0, 293.0 / 110.0 * 0.01) << across << " x " << down;
  // The distance's arrows stand at its ends and its value beside the first one (700
  // pixels of a rectangle 293 mm wide: 700 x 293 / across millimetres).
  int changed = 0;
  for (int y = 310; y < 370; ++y)
    for (int x = 270; x < 1090; ++x) changed += shown.pixel(x, y) != measured.pixel(x, y);
  EXPECT_GT(changed, 300);
}

// Fault: on the sample CT an L of a horizontal and a vertical leg read 90.57 degrees and
// a right angle of legs 3-4-5 read 90.46: the legs were measured on the panel's pixels,
// nudged, the first one after a round trip through the image. The measuring page's angle
// tool draws both with the mouse at the CT's fit; each value reads as the text
// "90.00°" typed with the text tool at the value's place, once the angles are deleted.
TEST(AnglesXvfb, AnLAndARightAngleOfLegs345DrawnWithTheMouseRead90) {
  if (!XvfbInstalled() || !ProgramInstalled("xdotool")) GTEST_SKIP() << "Xvfb or xdotool is not installed";
  TempFolder medium;
  ASSERT_EQ(RunProgram({XLUMO_BUILD_DIR "/tools/bin/make-sample-medium", medium.path(), "6"}), 0);
  // Four presses for an angle, the mouse moving on to each next one.
  const auto angle = [](QPoint a, QPoint b, QPoint c, QPoint d) {
    std::string s;
    for (const QPoint& p : {a, b, c, d})
      s += "xdotool mousemove " + std::to_string(p.x() - 20) + " " + std::to_string(p.y() + 10) +
           "\nsleep 0.2\nxdotool mousemove " + std::to_string(p.x()) + " " + std::to_string(p.y()) +
           "\nsleep 0.2\nxdotool click 1\nsleep 0.4\n";
    return s;
  };
  const auto text = [](QPoint p) {
    return "xdotool mousemove " + std::to_string(p.x()) + " " + std::to_string(p.y()) +
           " click 1\nsleep 0.4\nxdotool type --delay 80 '90.00°'\nsleep 0.3\nxdotool key Return\nsleep 0.5\n";
  };
  // In the CT's viewport (upper right): an L up from (1400, 450) and right, whose
  // vertical first leg is drawn a pixel right at its start, so its value stands at
  // (1402, 451); legs of 3-4-5 from (1560, 500), the value at (1561, 501). The
  // measuring page: its tab, then the angle, the text and the delete-all buttons.
  const QPoint l(1402, 451), right(1561, 501);
  // The degree sign gets a key of its own first: xdotool types a sign the layout lacks
  // on a key it maps for that one press, and a program that reads the keyboard's map
  // late, under load, finds the key empty again.
  const std::string actions =
      "code=$(xmodmap -pke | awk 'NF <= 3 && $2 > 8 { print $2; exit }')\n"
      "xmodmap -e \"keycode $code = degree\"\n"
      "settle shown.bmp\nxdotool mousemove 539 14 click 1\nsleep 1\nxdotool mousemove 787 55 click 1\nsleep 1\n" +
      angle({1400, 450}, {1400, 330}, {1400, 330}, {1520, 330}) +
      angle({1560, 500}, {1650, 380}, {1650, 380}, {1770, 470}) +
      "xdotool mousemove 700 700\nsettle angles.bmp\n"
      "xdotool mousemove 973 55 click 1\nsleep 0.5\nxdotool mousemove 663 55 click 1\nsleep 0.5\n" +
      text(l) + text(right) + "xdotool mousemove 700 700\nsettle typed.bmp\n";
  Session session("1920x1080", "PATH:" + medium / "CT", "test -f '" + medium / "CT/content.xml" + "'", 6, actions);
  ASSERT_EQ(session.status, 0);
  const QImage shown(QString::fromStdString(session.folder / "shown.bmp"));
  const QImage angles(QString::fromStdString(session.folder / "angles.bmp"));
  const QImage typed(QString::fromStdString(session.folder / "typed.bmp"));
  ASSERT_FALSE(shown.isNull() || angles.isNull() || typed.isNull()) << session.Output();
  session.Keep(angles, "angles_xvfb.bmp");
  session.Keep(typed, "angles_typed_xvfb.bmp");
  for (const QPoint& at : {l, right}) {
    SCOPED_TRACE(std::to_string(at.x()) + "," + std::to_string(at.y()));
    // The value's box, clear of the legs, which pass above it and left of it.
    const QRect box(at.x() + 2, at.y() + 2, 90, 28);
    int drawn = 0, differ = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
      for (int x = box.left(); x <= box.right(); ++x) {
        drawn += angles.pixel(x, y) != shown.pixel(x, y);
        differ += angles.pixel(x, y) != typed.pixel(x, y);
      }
    EXPECT_GT(drawn, 150) << "no value at its place";
    EXPECT_EQ(differ, 0) << "the value does not read 90.00°";
  }
}

}  // namespace

namespace {

// The bytes of every file below a folder, by path.
std::map<std::string, std::string> TreeContents(const std::string& Folder) {
  std::map<std::string, std::string> files;
  for (const auto& f : std::filesystem::recursive_directory_iterator(Folder)) {
    if (!f.is_regular_file()) continue;
    std::ifstream in(f.path(), std::ios::binary);
    files[f.path().string()] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

// The command before a program that runs it with Folder bound read-only at MountPoint, in
// a mount namespace of its own; empty when such a mount cannot be made here.
std::string ReadOnlyBind(const std::string& Folder, const std::string& MountPoint) {
  const std::string launch =
      "unshare -m --propagation private sh -c 'mount --bind \"$1\" \"$2\" && mount -o remount,ro,bind \"$2\" && "
      "shift 2 && exec \"$@\"' sh '" + Folder + "' '" + MountPoint + "'";
  if (RunProgram({"sh", "-c", launch + " sh -c '! touch \"$0/probe\" 2>/dev/null' '" + MountPoint + "'"}) != 0)
    return std::string();
  return launch;
}

// A sample medium whose MR folder has a content.xml; with Wrap every image file is then
// replaced by a compressed wrapper of itself.
void MakeIndexedMedium(const std::string& Folder, bool Wrap) {
  ASSERT_EQ(RunProgram({XLUMO_BUILD_DIR "/tools/bin/make-sample-medium", Folder, "6"}), 0);
  QVSingletonHolder<QVConfigRepository>::Instance().registerDirectory(TQVPath(XLUMO_BIN_DIR "/"));
  QVContentXML().buildIndex(TQVString(Folder + "/MR"), TQVString("*.*"));
  ASSERT_TRUE(std::filesystem::exists(Folder + "/MR/content.xml"));
  if (!Wrap) return;
  for (const auto& [path, bytes] : TreeContents(Folder))
    if (std::filesystem::path(path).filename() != "content.xml")
      std::ofstream(path, std::ios::binary | std::ios::trunc)
          << dicomwrapper::WrapFile(bytes, dicomwrapper::Kind::Compressed, std::string());
}

// Faults: a second patient's disc at the path of a listed one, and a study whose files
// replaced the copy of a listed one, were dropped; a listed patient whose files went took
// another patient's files of the same UIDs, and that patient was not listed. The real
// program is handed: ALPHA (a CT), a byte copy of it, then GAMMA (other UIDs) in the
// copy's place, then, ALPHA's files gone, BETA (ALPHA's UIDs), then DELTA (other UIDs)
// at ALPHA's path. The browser lists each patient as it comes. Last, a folder of two
// patients opens no study: DELTA stays in the viewports.
TEST(BrowserXvfb, EveryPatientIsListedAsItComesAndNoneTakesAnothersFiles) {
  if (!XvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed: the real program is not started";
  TempFolder medium;
  ASSERT_EQ(RunProgram({XLUMO_BUILD_DIR "/tools/bin/make-sample-medium", medium.path(), "4"}), 0);
  const std::string ct = medium / "CT";
  ASSERT_TRUE(PatientStudy(ct, medium / "A", "ALPHA^ANNA", ""));
  std::filesystem::copy(medium / "A", medium / "C");
  ASSERT_TRUE(PatientStudy(ct, medium / "gamma", "GAMMA^GRETA", ".7"));
  ASSERT_TRUE(PatientStudy(ct, medium / "B", "BETA^BERT", ""));
  ASSERT_TRUE(PatientStudy(ct, medium / "delta", "DELTA^DORA", ".8"));
  ASSERT_TRUE(PatientStudy(ct, medium / "two", "EPSILON^EVA", ".5", nullptr, nullptr, "e"));
  ASSERT_TRUE(PatientStudy(ct, medium / "two", "ZETA^ZORA", ".6", nullptr, nullptr, "z"));
  // The screen after a hand-over: still, or once it differs from the one before.
  const auto handOver = [&](const std::string& Folder, const std::string& Shot, const std::string& Before) {
    return "./program/xlumo 'PATH:" + Folder + "' >>second.log 2>&1\n" +
           (Before.empty() ? "settle " + Shot : "await_change " + Shot + " " + Before) + "\n";
  };
  const std::string actions =
      "settle alpha.bmp\n" + handOver(medium / "C", "copy.bmp", "") + "rm -rf '" + medium / "C" + "'/*\ncp '" +
      medium / "gamma" + "'/* '" + medium / "C/'\n" + handOver(medium / "C", "gamma.bmp", "copy.bmp") + "rm -rf '" +
      medium / "A" + "'\n" + handOver(medium / "B", "beta.bmp", "gamma.bmp") + "mv '" + medium / "delta" + "' '" +
      medium / "A" + "'\n" + handOver(medium / "A", "delta.bmp", "beta.bmp") +
      handOver(medium / "two", "two.bmp", "delta.bmp");
  Session session("1920x1080", "PATH:" + medium / "A", "test -f '" + medium / "A/content.xml" + "'", 1, actions);
  ASSERT_EQ(session.status, 0);
  std::vector<QImage> shots;
  for (const char* name : {"alpha.bmp", "copy.bmp", "gamma.bmp", "beta.bmp", "delta.bmp", "two.bmp"}) {
    shots.emplace_back(QString::fromStdString(session.folder / name));
    ASSERT_FALSE(shots.back().isNull()) << name;
  }
  session.Keep(shots[4], "browser_patients_xvfb.bmp");
  session.Keep(shots[5], "browser_two_patients_handed_over_xvfb.bmp");
  EXPECT_EQ(PatientLines(shots[0]), 1);
  EXPECT_EQ(PatientLines(shots[1]), 1);  // the byte copy adds nothing
  EXPECT_EQ(PatientLines(shots[2]), 2);
  EXPECT_EQ(PatientLines(shots[3]), 3);
  EXPECT_EQ(PatientLines(shots[4]), 4);
  const QRect viewports(267, 0, 1920 - 267, 1080);
  EXPECT_TRUE(shots[5].copy(viewports) == shots[4].copy(viewports)) << "a study opened";
}

// Fault: a folder the viewer had indexed, whose files another patient's files of other
// UIDs replaced under the same names, was listed through its old index: the running
// viewer, handed the folder again, grew the first patient's series. Now the folder is
// read again for what it holds, and the other patient comes as his own.
TEST(BrowserXvfb, AnIndexedFolderWhoseFilesWereReplacedListsWhatItHolds) {
  if (!XvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed: the real program is not started";
  TempFolder medium;
  ASSERT_EQ(RunProgram({XLUMO_BUILD_DIR "/tools/bin/make-sample-medium", medium.path(), "4"}), 0);
  const std::string folder = medium / "A";
  ASSERT_TRUE(PatientStudy(medium / "CT", folder, "ALPHA^ANNA", ""));
  ASSERT_TRUE(PatientStudy(medium / "CT", medium / "beta", "BETA^BERT", ".9"));
  const std::string actions = "settle alpha.bmp\ncp '" + medium / "beta" + "'/* '" + folder +
                              "/'\n./program/xlumo 'PATH:" + folder +
                              "' >>second.log 2>&1\nawait_change again.bmp alpha.bmp\n";
  Session session("1920x1080", "PATH:" + folder, "test -f '" + folder + "/content.xml'", 1, actions);
  ASSERT_EQ(session.status, 0);
  const QImage alpha(QString::fromStdString(session.folder / "alpha.bmp"));
  const QImage again(QString::fromStdString(session.folder / "again.bmp"));
  ASSERT_FALSE(alpha.isNull() || again.isNull());
  session.Keep(again, "replaced_files_handed_over_xvfb.bmp");
  EXPECT_EQ(PatientLines(alpha), 1);
  EXPECT_EQ(PatientLines(again), 2);
  std::string why;
  EXPECT_TRUE(ShowsPicture(again, QRect(267, 82, 826, 499), &why)) << why;
}

// Fault: two discs of one layout and the same file dates, mounted in turn at one mount
// point (the same device, inodes, sizes and modification times, whole seconds as on a
// disc), made one patient: the second patient was not listed. Two ext2 images with
// 128-byte inodes (times in whole seconds) stand for the discs, mounted read-only from a
// loop device in a mount namespace of the program's own; the second patient's files have
// the first one's UIDs and a name of the same length, so only the name tells them apart.
TEST(BrowserXvfb, TwoDiscsOfOneLayoutAndDatesAreTwoPatients) {
  if (!XvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed: the real program is not started";
  TempFolder medium, mount;
  ASSERT_EQ(RunProgram({XLUMO_BUILD_DIR "/tools/bin/make-sample-medium", medium.path(), "2"}), 0);
  for (const auto& [name, patient] : {std::pair{"discA", "ALPHA^ANNA"}, std::pair{"discB", "BETAS^BERT"}}) {
    ASSERT_TRUE(PatientStudy(medium / "CT", medium / name, patient, ""));
    if (RunProgram({"sh", "-c", "touch -d @1700000000 \"$0\"/* && mkfs.ext2 -q -I 128 -d \"$0\" \"$0.img\" 16M",
                    medium / name}) != 0)
      GTEST_SKIP() << "mkfs.ext2 cannot write a disc image here";
  }
  // The same layout: the same inode of each name on both discs.
  const auto layout = [&](const std::string& image) {
    RunProgram({"sh", "-c", "debugfs -R 'ls -l /' \"$0\" 2>/dev/null | awk '{print $1, $NF}' >\"$0.ls\"", image});
    std::ifstream in(image + ".ls");
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  ASSERT_EQ(layout(medium / "discA.img"), layout(medium / "discB.img"));
  const std::string mountPoint = mount.path();
  const std::string launch = "unshare -m --propagation private sh -c 'mount -o loop,ro \"$1\" \"$2\" && stat -c %d "
                             "\"$2\"/* >\"$3\" && shift 3 && exec \"$@\"' sh '" + medium / "discA.img" + "' '" +
                             mountPoint + "' '" + medium / "deviceA" + "'";
  if (RunProgram({"sh", "-c", launch + " true"}) != 0)
    GTEST_SKIP() << "a loop device cannot be mounted here (unshare -m and mount need the right to mount)";
  // The disc changes in the drive: the same loop device, when no other took it meanwhile.
  const std::string actions = "await_picture alpha.bmp 267 331 826\nnsenter -t $pid -m sh -c 'umount \"$0\" && "
                              "mount -o loop,ro \"$1\" \"$0\" && stat -c %d \"$0\"/* >\"$2\"' '" + mountPoint + "' '" +
                              medium / "discB.img" + "' '" + medium / "deviceB" + "'\n./program/xlumo 'PATH:" +
                              mountPoint + "' >>second.log 2>&1\nawait_change beta.bmp alpha.bmp\n";
  Session session("1920x1080", "PATH:" + mountPoint, "sleep 3", 2, actions, "", false, launch);
  ASSERT_EQ(session.status, 0);
  const auto text = [](const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  if (text(medium / "deviceA").empty() || text(medium / "deviceA") != text(medium / "deviceB"))
    GTEST_SKIP() << "the second disc came on another loop device";
  const QImage alpha(QString::fromStdString(session.folder / "alpha.bmp"));
  const QImage beta(QString::fromStdString(session.folder / "beta.bmp"));
  ASSERT_FALSE(alpha.isNull() || beta.isNull());
  session.Keep(beta, "two_discs_one_layout_xvfb.bmp");
  EXPECT_EQ(PatientLines(alpha), 1);
  EXPECT_EQ(PatientLines(beta), 2);
}

// The file's text as it stands, or "".
std::string FileText(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFileText(const std::string& Path, const std::string& Text) {
  std::ofstream(Path, std::ios::binary | std::ios::trunc) << Text;
}

// The patient that a content.inv names in place of its files' own.
struct InvPatient {
  std::string name, id, birth;  // birth date as dd.mm.yyyy
};

// A content.inv for the files of the folder, as another program writes it: of the older
// form (no Series Instance UID: 12 separators) or the full one, naming the files' own
// patient, or the one given.
bool WriteContentInv(const std::string& Folder, bool Older, const InvPatient* Patient = nullptr) {
  std::vector<std::string> lines;
  for (const auto& entry : std::filesystem::directory_iterator(Folder)) {
    if (!entry.is_regular_file()) continue;
    DcmFileFormat file;
    if (!file.loadFile(entry.path().c_str()).good()) return false;
    DcmDataset* data = file.getDataset();
    const auto value = [&](const DcmTagKey& Tag) {
      OFString text;
      data->findAndGetOFStringArray(Tag, text);
      return std::string(text.c_str());
    };
    const auto date = [](const std::string& Ymd) {
      return Ymd.size() == 8 ? Ymd.substr(6, 2) + "." + Ymd.substr(4, 2) + "." + Ymd.substr(0, 4) : Ymd;
    };
    std::vector<std::string> fields{
        Replaced(value(DCM_PatientName), "^", " "), value(DCM_PatientID),
        date(value(DCM_StudyDate)) + "\xA7" + value(DCM_StudyInstanceUID), value(DCM_SeriesNumber),
        value(DCM_InstanceNumber), entry.path().filename().string(), date(value(DCM_PatientBirthDate)),
        value(DCM_Modality), value(DCM_PatientSex), value(DCM_StudyDescription), value(DCM_SOPInstanceUID),
        value(DCM_SeriesDescription), value(DCM_ImageType).find("LOCALIZER") != std::string::npos ? "1" : "0"};
    if (!Older) fields.push_back(value(DCM_SeriesInstanceUID));
    if (Patient) {
      fields[0] = Patient->name;
      fields[1] = Patient->id;
      fields[6] = Patient->birth;
    }
    std::string line;
    for (size_t k = 0; k < fields.size(); ++k) line += (k ? ";;;" : "") + fields[k];
    lines.push_back(line);
  }
  std::string text = std::to_string(lines.size()) + "\r\n";
  for (const std::string& line : lines) text += line + "\r\n";
  WriteFileText(Folder + "/content.inv", text);
  return true;
}

// The index of the folder as the viewer writes it.
void BuildIndex(const std::string& Folder) {
  QVSingletonHolder<QVConfigRepository>::Instance().registerDirectory(TQVPath(XLUMO_BIN_DIR "/"));
  QVContentXML().buildIndex(TQVString(Folder), TQVString("*.*"));
}

// A medium and what its index makes of it: the CT study of one patient (a scout and 4
// slices), and the index the case writes.
struct IndexFormCase {
  const char* name;
  void (*make)(TempFolder& Medium, const std::string& Folder);
};
void PrintTo(const IndexFormCase& c, std::ostream* os) { *os << c.name; }

class IndexFormXvfb : public testing::TestWithParam<IndexFormCase> {};

// The case's medium opened by the real program: the sample medium's CT study written into
// Medium/study with the case's index; the actions take shown.bmp, which Shown receives
// and which is kept under the name given. Index receives the index's text before the start.
void OpenIndexForm(const IndexFormCase& Case, TempFolder& Medium, const std::string& Ready, const std::string& Actions,
                   const std::string& Kept, QImage& Shown, std::string* Index = nullptr) {
  ASSERT_EQ(RunProgram({XLUMO_BUILD_DIR "/tools/bin/make-sample-medium", Medium.path(), "4"}), 0);
  const std::string folder = Medium / "study";
  Case.make(Medium, folder);
  if (testing::Test::HasFatalFailure()) return;
  if (Index) *Index = FileText(folder + "/content.inv") + FileText(folder + "/content.xml");
  Session session("1920x1080", "PATH:" + folder, Ready, 1, Actions);
  ASSERT_EQ(session.status, 0);
  Shown = QImage(QString::fromStdString(session.folder / "shown.bmp"));
  ASSERT_FALSE(Shown.isNull());
  session.Keep(Shown, Kept);
}

// Faults: an older content.inv and another writer's content.xml (names with a blank, no
// Series Instance UID) showed "Bild nicht verfügbar" for every image; a second disc of the
// same layout and dates copied with cp -a into an indexed folder was never listed, and its
// images not shown; an index of the viewer's own cut short listed the images before the
// cut, for good; slices copied into a folder that the viewer had indexed were never
// listed. The real program shows the CT's pictures, the one patient its files hold listed
// once, and the index it can write is whole.
TEST_P(IndexFormXvfb, EveryImageShowsAndItsPatientIsListedOnce) {
  if (!XvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed: the real program is not started";
  TempFolder medium;
  const std::string folder = medium / "study";
  QImage shown;
  OpenIndexForm(GetParam(), medium, "sleep 2", "await_picture shown.bmp 1093 331 826 40\n",
                std::string("index_form_") + GetParam().name + "_xvfb.bmp", shown);
  if (HasFatalFailure()) return;
  std::string why;
  EXPECT_TRUE(ShowsPicture(shown, QRect(267, 82, 826, 499), &why)) << "scout: " << why;
  EXPECT_TRUE(ShowsPicture(shown, QRect(1093, 82, 826, 499), &why)) << "slices: " << why;
  EXPECT_EQ(PatientLines(shown), 1);
  // An index of the viewer's own lists every file of the folder.
  const std::string index = FileText(folder + "/content.xml");
  if (!std::filesystem::exists(folder + "/content.inv")) {
    size_t entries = 0;
    for (size_t at = index.find("<dicom>"); at != std::string::npos; at = index.find("<dicom>", at + 1)) ++entries;
    EXPECT_EQ(entries, 5u) << index;
    EXPECT_NE(index.find("</content>"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, IndexFormXvfb,
    testing::Values(
        IndexFormCase{"older_content_inv",
                      [](TempFolder& Medium, const std::string& Folder) {
                        ASSERT_TRUE(PatientStudy(Medium / "CT", Folder, "ALPHA^ANNA", ""));
                        ASSERT_TRUE(WriteContentInv(Folder, true));
                      }},
        IndexFormCase{"foreign_content_xml",
                      [](TempFolder& Medium, const std::string& Folder) {
                        ASSERT_TRUE(PatientStudy(Medium / "CT", Folder, "ALPHA^ANNA", ""));
                        BuildIndex(Folder);
                        std::string index = FileText(Folder + "/content.xml");
                        index = WithoutElements(WithoutElements(index, "<file>", "</file>"), "<!--", "-->");
                        index = WithoutElements(index, "<seriesinstanceuid>", "</seriesinstanceuid>");
                        index = WithoutElements(index, "<seriesinstanceuid/>", ">");
                        WriteFileText(Folder + "/content.xml", Replaced(index, "ALPHA^ANNA", "ALPHA ANNA"));
                      }},
        // Both discs of one layout, their files of one date, the second patient's files with
        // the first one's UIDs and a name of the same length.
        IndexFormCase{"two_discs_copied_into_an_indexed_folder",
                      [](TempFolder& Medium, const std::string& Folder) {
                        ASSERT_TRUE(PatientStudy(Medium / "CT", Medium / "discA", "ALPHA^ANNA", ""));
                        ASSERT_TRUE(PatientStudy(Medium / "CT", Medium / "discB", "BETAS^BERT", ""));
                        ASSERT_EQ(RunProgram({"sh", "-c", "touch -d @1700000000 \"$0\"/discA/* \"$0\"/discB/*",
                                              Medium.path()}),
                                  0);
                        std::filesystem::create_directories(Folder);
                        ASSERT_EQ(RunProgram({"cp", "-a", Medium / "discA/.", Folder}), 0);
                        BuildIndex(Folder);
                        ASSERT_EQ(RunProgram({"cp", "-a", Medium / "discB/.", Folder}), 0);
                      }},
        // Fault: files copied into a folder the viewer had indexed were never listed.
        IndexFormCase{"slices_copied_into_an_indexed_folder",
                      [](TempFolder& Medium, const std::string& Folder) {
                        namespace fs = std::filesystem;
                        ASSERT_TRUE(PatientStudy(Medium / "CT", Medium / "all", "ALPHA^ANNA", ""));
                        fs::create_directories(Folder);
                        for (const char* name : {"IM00000", "IM00001", "IM00002"})
                          fs::copy_file(Medium / "all" + "/" + name, Folder + "/" + name);
                        BuildIndex(Folder);
                        fs::copy_file(Medium / "all/IM00003", Folder + "/LATER3");
                        fs::copy_file(Medium / "all/IM00004", Folder + "/LATER4");
                      }},
        IndexFormCase{"own_content_xml_cut_short",
                      [](TempFolder& Medium, const std::string& Folder) {
                        ASSERT_TRUE(PatientStudy(Medium / "CT", Folder, "ALPHA^ANNA", ""));
                        BuildIndex(Folder);
                        const std::string index = FileText(Folder + "/content.xml");
                        size_t third = index.find("<dicom>");
                        for (int k = 0; k < 2 && third != std::string::npos; ++k) third = index.find("<dicom>", third + 1);
                        ASSERT_NE(third, std::string::npos);
                        WriteFileText(Folder + "/content.xml", index.substr(0, third + 40));
                      }}),
    [](const auto& i) { return std::string(i.param.name); });

// "Bild nicht verfügbar" fills the viewport's panel in red.
bool ShowsMissing(const QImage& Shot, const QRect& Panel) {
  int red = 0;
  for (int y = Panel.top(); y <= Panel.bottom(); y += 2)
    for (int x = Panel.left(); x <= Panel.right(); x += 2)
      red += qRed(Shot.pixel(x, y)) > 100 && qGreen(Shot.pixel(x, y)) < 40 && qBlue(Shot.pixel(x, y)) < 40;
  return red > Panel.width() * Panel.height() / 16;
}

// An index over another patient's files of the same UIDs (a disc copied over another,
// files taken over): the CT study of Becker or of Albers^Anna Lena (a scout and 4
// slices), and the index that names another patient.
class OtherFilesXvfb : public testing::TestWithParam<IndexFormCase> {};

// Faults: a content.inv with an empty Patient ID, and a content.xml without <id> naming
// "Albers^Anna Maria", showed the files' other patient (Becker; Albers^Anna Lena) in the
// viewports under their rows; once that patient was listed as his own row, his study
// opened in front unasked; at the next start the row's series items showed the
// thumbnails drawn from the other patient's files. The row's viewports show "Bild nicht
// verfügbar", the files' patient is listed below it, the viewports stay as they are, and
// the row's series items show no thumbnail of those files, then or at the next start.
TEST_P(OtherFilesXvfb, TheRowShowsNoImageAndTheFilesPatientIsListedWithoutOpening) {
  if (!XvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed: the real program is not started";
  TempFolder medium;
  const std::string folder = medium / "study";
  QImage shown;
  std::string index;
  // The slices' viewport lit: "Bild nicht verfügbar" there, the start screen gone.
  const std::string missingShown = "await_picture shown.bmp 1100 331 800\n";
  OpenIndexForm(GetParam(), medium, "sleep 3", missingShown,
                std::string("other_files_") + GetParam().name + "_xvfb.bmp", shown, &index);
  if (HasFatalFailure()) return;
  EXPECT_TRUE(ShowsMissing(shown, QRect(275, 90, 810, 480))) << "scout";
  EXPECT_TRUE(ShowsMissing(shown, QRect(1100, 90, 800, 470))) << "slices";
  EXPECT_EQ(PatientLines(shown), 2);
  EXPECT_EQ(FileText(folder + "/content.inv") + FileText(folder + "/content.xml"), index);
  ASSERT_TRUE(std::filesystem::exists(folder + "/Thumb/IM00001.bmp"));
  Session next("1920x1080", "PATH:" + folder, "sleep 3", 1, missingShown);
  ASSERT_EQ(next.status, 0);
  const QImage again(QString::fromStdString(next.folder / "shown.bmp"));
  ASSERT_FALSE(again.isNull());
  next.Keep(again, std::string("other_files_") + GetParam().name + "_next_start_xvfb.bmp");
  // The two series items' pictures, the scout's and the slices'.
  const QRect pictures(63, 128, 50, 102);
  EXPECT_EQ(again.copy(pictures), shown.copy(pictures));
  EXPECT_TRUE(ShowsMissing(again, QRect(1100, 90, 800, 470)));
}

INSTANTIATE_TEST_SUITE_P(
    Table, OtherFilesXvfb,
    testing::Values(
        IndexFormCase{"content_inv_with_an_empty_id",
                      [](TempFolder& Medium, const std::string& Folder) {
                        ASSERT_TRUE(PatientStudy(Medium / "CT", Folder, "BECKER^BERT", "", "B-200"));
                        const InvPatient albers{"ALBERS ANNA", "", "24.11.1958"};
                        ASSERT_TRUE(WriteContentInv(Folder, false, &albers));
                      }},
        IndexFormCase{"content_xml_without_id",
                      [](TempFolder& Medium, const std::string& Folder) {
                        ASSERT_TRUE(PatientStudy(Medium / "CT", Folder, "ALBERS^ANNA LENA", "", "A-2"));
                        BuildIndex(Folder);
                        std::string index = WithoutElements(FileText(Folder + "/content.xml"), "<file>", "</file>");
                        index = WithoutElements(WithoutElements(index, "<!--", "-->"), "<id>", "</id>");
                        WriteFileText(Folder + "/content.xml", Replaced(index, "ANNA LENA", "ANNA MARIA"));
                      }}),
    [](const auto& i) { return std::string(i.param.name); });

// A BDT report of the patient, with its text lines.
std::string BdtReport(const std::string& Last, const std::string& First, const std::string& Birth,
                      const std::vector<std::string>& Lines) {
  const auto line = [](const std::string& Id, const std::string& Content) {
    const std::string length = std::to_string(Content.size() + 9);
    return std::string(3 - length.size(), '0') + length + Id + Content + "\r\n";
  };
  std::string bdt = line("8000", "6200") + line("3101", Last) + line("3102", First) + line("3103", Birth) +
                    line("6320", "Befund vom 14.03.2024");
  for (const std::string& text : Lines) bdt += line("6220", text);
  return bdt;
}

// Fault: in a folder of twins (Albers^Anna Maria, A-1, and Albers^Anna Lena, A-2, both
// born 01.01.1970), the viewer's own index filed Anna Maria's report under the twin it
// listed first, and the report window showed it with that twin's series. Each twin's
// study is opened from the browser in turn, and the report window shows that twin's
// report alone: Anna Maria's of ten lines, Anna Lena's of one.
// Fault: a study opened while the report page showed left the other patient's report on
// it, loaded nothing, and left the viewports empty once the page closed. The page follows
// the study: Anna Lena's study opened over Anna Maria's page shows Anna Lena's report.
// Fault: the reports of a folder that takes no index (here chattr +i) were never shown.
// A third patient's folder of that kind, handed over, shows his report with his study.
TEST(ReportsXvfb, EachTwinsReportShowsOnlyWithThatTwin) {
  if (!XvfbInstalled() || !ProgramInstalled("xdotool")) GTEST_SKIP() << "Xvfb or xdotool is not installed";
  TempFolder medium;
  ASSERT_EQ(RunProgram({XLUMO_BUILD_DIR "/tools/bin/make-sample-medium", medium.path(), "3"}), 0);
  const std::string folder = medium / "twins";
  ASSERT_TRUE(PatientStudy(medium / "CT", folder, "ALBERS^ANNA MARIA", "", "A-1", "19700101", "M"));
  ASSERT_TRUE(PatientStudy(medium / "CT", folder, "ALBERS^ANNA LENA", ".7", "A-2", "19700101", "L"));
  const auto paragraphs = [](const std::string& Name) {
    std::vector<std::string> lines;
    for (int n = 1; n <= 9; ++n) lines.push_back(Name + ", Absatz " + std::to_string(n) + ": unveraendert.");
    return lines;
  };
  WriteFileText(folder + "/BEFUND1.BDT", BdtReport("Albers", "Anna Maria", "01011970", paragraphs("Anna Maria")));
  WriteFileText(folder + "/BEFUND2.BDT", BdtReport("Albers", "Anna Lena", "01011970", {"Anna Lena: unveraendert."}));
  // A folder that takes no index: immutable, where the file system lets root make it so.
  const std::string fixed = medium / "fixed";
  ASSERT_TRUE(PatientStudy(medium / "CT", fixed, "CARSTENS^CARL", ".9", "C-1", "19800303"));
  WriteFileText(fixed + "/BEFUND.BDT", BdtReport("Carstens", "Carl", "03031980", paragraphs("Carl")));
  const ImmutableFile locked(fixed);
  // Two patients: nothing opens. Anna Maria (the second line) is expanded and her study
  // opened, then the report window shown and hidden; then Anna Lena's (the first line),
  // with the page shown; the page is closed and shown again, then closed for the main
  // menu. Then the immutable folder is handed over, and its report shown.
  const auto open = [](int Patient, int Study) {
    return "xdotool mousemove 120 " + std::to_string(Patient) + " click --repeat 2 --delay 80 1\nsleep 1.5\n"
           "xdotool mousemove 90 " + std::to_string(Study) + " click --repeat 2 --delay 80 1\n";
  };
  const std::string report = "xdotool mousemove 359 55 click 1\n";
  std::string actions = "settle start.bmp\n" + open(119, 133) + "await_picture opened.bmp 1093 331 826\n" +
                        showReportWindow("maria.bmp") + open(105, 119) + "sleep 2\nsettle switched.bmp\n" + report +
                        "await_picture closed.bmp 1093 331 826\n" + report + "settle lena.bmp\n" + report +
                        "sleep 1.5\nxdotool mousemove 321 14 click 1\nsettle main.bmp\n";
  if (locked.Held())
    actions += "./program/xlumo 'PATH:" + fixed +
               "' >second.log 2>&1\nsleep 2\nawait_picture handed.bmp 1093 331 826\n" + showReportWindow("carl.bmp");
  Session session("1920x1080", "PATH:" + folder, "test -f '" + folder + "/content.xml'", 2, actions);
  ASSERT_EQ(session.status, 0);
  const auto shot = [&](const std::string& Name) { return QImage(QString::fromStdString(session.folder / Name)); };
  const QImage maria = shot("maria.bmp"), switched = shot("switched.bmp"), closed = shot("closed.bmp");
  const QImage lena = shot("lena.bmp"), main = shot("main.bmp");
  ASSERT_FALSE(maria.isNull() || switched.isNull() || closed.isNull() || lena.isNull() || main.isNull());
  session.Keep(maria, "reports_twin_maria_xvfb.bmp");
  session.Keep(switched, "reports_twin_switched_xvfb.bmp");
  session.Keep(lena, "reports_twin_lena_xvfb.bmp");
  // The page from (740, 290): each report's head and first line; Anna Maria's runs on
  // far below, Anna Lena's not; one report each, so no list "Befunde" at (270, 82).
  for (const QImage* shown : {&maria, &switched, &lena}) {
    EXPECT_GT(countPixels(*shown, 740, 290, 1400, 370, isDark), 300);
    EXPECT_EQ(countPixels(*shown, 290, 105, 450, 134, isLight), 0);
  }
  EXPECT_GT(countPixels(maria, 740, 400, 1400, 600, isDark), 800);
  EXPECT_EQ(countPixels(switched, 740, 400, 1400, 600, isDark), 0);
  EXPECT_EQ(countPixels(lena, 740, 400, 1400, 600, isDark), 0);
  // Her study is loaded behind the page: the viewports show it once the page closes, and
  // on the main menu.
  std::string why;
  EXPECT_TRUE(ShowsPicture(closed, QRect(1093, 82, 826, 499), &why)) << why;
  EXPECT_TRUE(ShowsPicture(main, QRect(1093, 82, 826, 499), &why)) << why;
  EXPECT_TRUE(ShowsPicture(main, QRect(267, 82, 826, 499), &why)) << why;

  if (!locked.Held())
    GTEST_SKIP() << "chattr +i is refused here (not root, or a file system without it): the report of a folder "
                    "that takes no index was not tried; the twins' part ran";
  const QImage carl = shot("carl.bmp");
  ASSERT_FALSE(carl.isNull());
  session.Keep(carl, "reports_immutable_folder_xvfb.bmp");
  EXPECT_FALSE(std::filesystem::exists(fixed + "/content.xml"));
  // His report's head and nine lines, not "Keinen passenden Befund gefunden!" alone.
  EXPECT_GT(countPixels(carl, 740, 290, 1400, 370, isDark), 300);
  EXPECT_GT(countPixels(carl, 740, 400, 1400, 600, isDark), 800);
}

// The CT (no index), then the MR (its content.xml) that a second start hands over:
// the screen after each. Launch as for Session.
struct TwoStudies {
  TwoStudies(const std::string& Folder, const std::string& Launch = "") {
    // Viewport 1 shows the first CT slice: its centre lit.
    const std::string ctShows = "'" XLUMO_BUILD_DIR "/tools/bin/grab-screen' \"$XDG_RUNTIME_DIR/probe.bmp\" && "
                                "[ $(od -An -tu1 -j " + std::to_string(54 + ((1079 - 331) * 1920 + 1506) * 3) +
                                " -N1 \"$XDG_RUNTIME_DIR/probe.bmp\") -gt 40 ]";
    session = std::make_unique<Session>("1920x1080", "PATH:" + Folder + "/CT", ctShows, 2,
                                        "settle ct.bmp\n./program/xlumo 'PATH:" + Folder +
                                            "/MR' >second.log 2>&1\nawait_picture mr.bmp 1093 331 826",
                                        "", false, Launch);
    ct = QImage(QString::fromStdString(session->folder / "ct.bmp"));
    mr = QImage(QString::fromStdString(session->folder / "mr.bmp"));
  }
  std::unique_ptr<Session> session;
  QImage ct, mr;
};

// Fault: a wrapped study on a read-only medium listed no patient without an index and
// showed "BILD NICHT VERFÜGBAR" for every image with one. Read-only from a bind mount
// in a mount namespace of the program's own, the medium shows as a plain copy does and
// stays as it was.
TEST(ReadOnlyMediumXvfb, WrappedStudiesShowAsPlainOnesAndTheMediumStaysAsItWas) {
  if (!XvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed: the real program is not started";
  TempFolder plain, wrapped, mount;
  MakeIndexedMedium(plain.path(), false);
  MakeIndexedMedium(wrapped.path(), true);
  const std::string readOnly = ReadOnlyBind(wrapped.path(), mount.path());
  if (readOnly.empty())
    GTEST_SKIP() << "a read-only bind mount cannot be made here (unshare -m and mount need the right to mount)";
  const auto before = TreeContents(wrapped.path());

  const TwoStudies reference(plain.path());
  const TwoStudies medium(mount.path(), readOnly);
  ASSERT_FALSE(reference.ct.isNull() || reference.mr.isNull() || medium.ct.isNull() || medium.mr.isNull());
  medium.session->Keep(medium.ct, "read_only_wrapped_ct_xvfb.bmp");
  medium.session->Keep(medium.mr, "read_only_wrapped_mr_xvfb.bmp");
  EXPECT_EQ(TreeContents(wrapped.path()), before);
  // The viewer's area, its four viewports, as the plain medium shows it.
  const QRect viewer(267, 82, 1920 - 267, 1080 - 82);
  std::string why;
  for (const auto& [shown, expected] : {std::make_pair(medium.ct, reference.ct), std::make_pair(medium.mr, reference.mr)}) {
    EXPECT_TRUE(ShowsPicture(shown, QRect(1093, 82, 826, 499), &why)) << why;
    EXPECT_EQ(shown.copy(viewer), expected.copy(viewer));
  }
}

// Fault: a read-only folder with the viewer's own index and a new study of its patient
// listed her twice: the rows read from the new files were captioned "ALBERS ANNA", those
// of the index "ALBERS^ANNA". She is one patient item, and the folder stays as it was.
TEST(ReadOnlyMediumXvfb, AnIndexedFolderWithANewStudyOfItsPatientListsHerOnce) {
  if (!XvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed: the real program is not started";
  TempFolder medium, mount;
  ASSERT_EQ(RunProgram({XLUMO_BUILD_DIR "/tools/bin/make-sample-medium", medium.path(), "4"}), 0);
  const std::string folder = medium / "albers";
  ASSERT_TRUE(PatientStudy(medium / "CT", folder, "ALBERS^ANNA", "", "A-1", "19700101"));
  BuildIndex(folder);
  ASSERT_TRUE(PatientStudy(medium / "CT", folder, "ALBERS^ANNA", ".7", "A-1", "19700101", "N"));
  const std::string readOnly = ReadOnlyBind(folder, mount.path());
  if (readOnly.empty())
    GTEST_SKIP() << "a read-only bind mount cannot be made here (unshare -m and mount need the right to mount)";
  const auto before = TreeContents(folder);
  // Until the first patient's line shows light text, then a still screen.
  Session session("1920x1080", "PATH:" + mount.path(), "sleep 2", 1, "await_light shown.bmp 25 105 175\n", "", false,
                  readOnly);
  ASSERT_EQ(session.status, 0);
  const QImage shown(QString::fromStdString(session.folder / "shown.bmp"));
  ASSERT_FALSE(shown.isNull());
  session.Keep(shown, "read_only_new_study_one_patient_xvfb.bmp");
  // Two studies: nothing opens, and the patients' lines stand one below the other from
  // (25, 98).
  EXPECT_GT(countPixels(shown, 25, 98, 200, 111, isLight), 60);
  EXPECT_EQ(countPixels(shown, 25, 112, 200, 140, isLight), 0);
  EXPECT_EQ(TreeContents(folder), before);
}

// The lines of the browser tree of a 1920 x 1080 screen from its top (14 pixels each,
// items without pictures) that hold light text.
int TreeLines(const QImage& Shot) {
  int n = 0;
  while (n < 40 && countPixels(Shot, 25, 98 + 14 * n, 200, 98 + 14 * n + 13, isLight) > 40) ++n;
  return n;
}

// Fault: two patients of one name, birth date and sex but other Patient IDs (Meier^Hans,
// MH-1 and MH-9, a CT each of one day) were one patient item with one study item, which
// the start opened with both patients' series, as if one patient's; two anonymised
// patients were one item; a patient's two studies of one day one study item. Under
// openbox, at the first start (file by file), at the next (the viewer's own index) and
// from another writer's content.xml: the two Meiers are two items, nothing opens at the
// start, and each item's study opens its own patient's two series only. Beside them in
// the viewer's own folder: two ANONYMOUS with other IDs are two items, and Keller, whose
// ID his second study of the day writes in other letter case, is one item with two study
// items. Items that would read the same show their IDs.
TEST(PatientItemsXvfb, PatientsOfOneNameButOtherIdsAreItemsOfTheirOwnAndOpenOnlyTheirSeries) {
  if (!XvfbInstalled() || !ProgramInstalled("xdotool") || !ProgramInstalled("openbox"))
    GTEST_SKIP() << "Xvfb, xdotool or openbox is not installed";
  TempFolder medium;
  ASSERT_EQ(RunProgram({XLUMO_BUILD_DIR "/tools/bin/make-sample-medium", medium.path(), "4"}), 0);
  const std::string own = medium / "own", foreign = medium / "foreign";
  for (const std::string& folder : {own, foreign}) {
    ASSERT_TRUE(PatientStudy(medium / "CT", folder, "Meier^Hans", ".1", "MH-1", "19500101", "a"));
    ASSERT_TRUE(PatientStudy(medium / "CT", folder, "Meier^Hans", ".9", "MH-9", "19500101", "b"));
  }
  BuildIndex(foreign);
  WriteFileText(foreign + "/content.xml",
                WithoutElements(WithoutElements(FileText(foreign + "/content.xml"), "<file>", "</file>"), "<!--", "-->"));
  ASSERT_TRUE(PatientStudy(medium / "CT", own, "ANONYMOUS", ".11", "A-1", "", "c"));
  ASSERT_TRUE(PatientStudy(medium / "CT", own, "ANONYMOUS", ".12", "A-2", "", "d"));
  ASSERT_TRUE(PatientStudy(medium / "CT", own, "Keller^Kai", ".21", "kk-7", "19600202", "e"));
  ASSERT_TRUE(PatientStudy(medium / "CT", own, "Keller^Kai", ".22", "KK-7", "19600202", "f"));

  // The tree at the start; in the viewer's own folder a double click on Keller (the third
  // line), which shows his studies. Then a double click on the first Meier (the line
  // given), then on his study, which opens; then on the second Meier (below the first
  // one's study of two series) and on his study.
  const auto actions = [](bool keller, int meier) {
    const int y = 98 + 14 * meier + 7;
    const auto click = [](int Y) {
      return "xdotool mousemove 60 " + std::to_string(Y) + " click --repeat 2 --delay 100 1; sleep 0.5\n";
    };
    // The second patient's study is there once the ID in the slices' corner is his.
    return "await_light start.bmp 25 105 175\n" +
           (keller ? click(133) + "await_change keller.bmp start.bmp\n" : std::string()) + click(y) + click(y + 14) +
           "await_picture first.bmp 1093 331 826\n" + click(y + 132) + click(y + 146) +
           "await_other second.bmp first.bmp 1340 100 100\n";
  };
  const QRect top[] = {QRect(267, 82, 826, 499), QRect(1093, 82, 826, 499)};
  const QRect bottom[] = {QRect(267, 581, 826, 499), QRect(1093, 581, 826, 499)};
  for (const auto& [name, folder] : {std::make_pair("first_start", own), std::make_pair("own_index", own),
                                     std::make_pair("foreign_index", foreign)}) {
    SCOPED_TRACE(name);
    const bool others = folder == own;
    Session session("1920x1080", "PATH:" + folder, "sleep 2", 1, actions(others, others ? 5 : 0), "", false, "", true);
    ASSERT_EQ(session.status, 0);
    const auto shot = [&](const char* Name) { return QImage(QString::fromStdString(session.folder / Name)); };
    const QImage start = shot("start.bmp"), first = shot("first.bmp"), second = shot("second.bmp");
    ASSERT_FALSE(start.isNull() || first.isNull() || second.isNull());
    session.Keep(start, std::string("patient_items_") + name + "_start_xvfb.bmp");
    session.Keep(second, std::string("patient_items_") + name + "_second_xvfb.bmp");
    // ANONYMOUS, ANONYMOUS, Keller and below him his two studies; the two Meiers.
    EXPECT_EQ(TreeLines(start), others ? 5 : 2);
    if (others) {
      EXPECT_EQ(TreeLines(shot("keller.bmp")), 7);
      // Items that would read the same show their IDs: the two Meiers' lines (below the
      // first line, which the focus marks) are not alike.
      EXPECT_TRUE(start.copy(25, 98 + 14 * 3, 235, 14) != start.copy(25, 98 + 14 * 4, 235, 14));
    }
    std::string why;
    for (const QRect& viewport : top) EXPECT_FALSE(ShowsPicture(start, viewport, &why)) << why;
    for (const QImage* opened : {&first, &second}) {
      // The scout and the slices of the one patient; nothing of the other.
      for (const QRect& viewport : top) EXPECT_TRUE(ShowsPicture(*opened, viewport, &why)) << why;
      for (const QRect& viewport : bottom)
        EXPECT_EQ(countPixels(*opened, viewport.left() + 2, viewport.top() + 2, viewport.right() - 2,
                              viewport.bottom() - 2, isLight),
                  0);
    }
    // The second patient's series, named with his ID, took the place of the first one's.
    EXPECT_NE(first.copy(1093, 82, 826, 40), second.copy(1093, 82, 826, 40));
  }
}

// The file's inode number, or "" when there is none.
std::string InodeOf(const std::string& Path) {
  struct stat info {};
  return stat(Path.c_str(), &info) == 0 ? std::to_string(info.st_ino) : std::string();
}

// Faults, in a folder the viewer had indexed (Albers's CT and her BEFUND.BDT), as a
// practice program changes it: Becker's BDT written over hers was shown with her images
// at every start; with a file renamed in case only (IM00003 to im00003) or a report's name
// without its dot ("NOTESBDT") the index was written again at every start, and with a file
// named in Latin-1 bytes (no UTF-8) it gained an entry at every start. At the first three
// starts after the change the report window with her series shows no report; the first
// writes the index anew, the second and the third read the same bytes in the same file.
// Her own BDT written back shows at the fourth.
TEST(IndexXvfb, AFolderAPracticeProgramChangedIsIndexedOnceAndShowsNoOtherPatientsReport) {
  if (!XvfbInstalled() || !ProgramInstalled("xdotool")) GTEST_SKIP() << "Xvfb or xdotool is not installed";
  TempFolder medium;
  ASSERT_EQ(RunProgram({XLUMO_BUILD_DIR "/tools/bin/make-sample-medium", medium.path(), "4"}), 0);
  const std::string folder = medium / "albers";
  ASSERT_TRUE(PatientStudy(medium / "CT", folder, "ALBERS^ANNA", "", "A-1", "19700101"));
  std::vector<std::string> paragraphs;
  for (int n = 1; n <= 9; ++n) paragraphs.push_back("Albers, Absatz " + std::to_string(n) + ": unveraendert.");
  const std::string own = BdtReport("Albers", "Anna", "01011970", paragraphs);
  WriteFileText(folder + "/BEFUND.BDT", own);
  BuildIndex(folder);
  WriteFileText(folder + "/BEFUND.BDT",
                BdtReport("Becker", "Bert", "05051965", {"Befund Becker Bert andere Patientin"}));
  std::filesystem::rename(folder + "/IM00003", folder + "/im00003");
  // Another slice, under a name of Latin-1 bytes.
  DcmFileFormat slice;
  ASSERT_TRUE(slice.loadFile((folder + "/IM00004").c_str()).good());
  OFString sop;
  slice.getDataset()->findAndGetOFString(DCM_SOPInstanceUID, sop);
  slice.getDataset()->putAndInsertString(DCM_SOPInstanceUID, (sop + ".5").c_str());
  slice.getDataset()->putAndInsertString(DCM_InstanceNumber, "5");
  ASSERT_TRUE(slice.saveFile((folder + "/B\xFC" "CKER05").c_str()).good());
  WriteFileText(folder + "/NOTESBDT", "01380006200\r\n");
  const std::string actions = "await_picture shown.bmp 1093 331 826\n" + showReportWindow("report.bmp");
  std::string index, inode;
  for (int start = 1; start <= 4; ++start) {
    SCOPED_TRACE(start);
    if (start == 4) WriteFileText(folder + "/BEFUND.BDT", own);
    Session session("1920x1080", "PATH:" + folder, "sleep 2", 1, actions);
    ASSERT_EQ(session.status, 0);
    const QImage shown(QString::fromStdString(session.folder / "shown.bmp"));
    const QImage report(QString::fromStdString(session.folder / "report.bmp"));
    ASSERT_FALSE(shown.isNull() || report.isNull());
    session.Keep(report, "practice_folder_report_start_" + std::to_string(start) + "_xvfb.bmp");
    EXPECT_EQ(PatientLines(shown), 1);
    std::string why;
    EXPECT_TRUE(ShowsPicture(shown, QRect(1093, 82, 826, 499), &why)) << why;
    // The page from (740, 290): "Keinen passenden Befund gefunden!" in its first line
    // alone, or her report's head and her nine lines below it.
    if (start == 4) {
      EXPECT_GT(countPixels(report, 740, 400, 1400, 600, isDark), 800);
      continue;
    }
    EXPECT_GT(countPixels(report, 740, 288, 1400, 306, isDark), 100);
    EXPECT_EQ(countPixels(report, 740, 308, 1400, 600, isDark), 0);
    if (start > 1) {
      EXPECT_EQ(InodeOf(folder + "/content.xml"), inode) << "content.xml was written again";
      EXPECT_TRUE(FileText(folder + "/content.xml") == index) << "content.xml changed";
      continue;
    }
    index = FileText(folder + "/content.xml");
    inode = InodeOf(folder + "/content.xml");
    size_t entries = 0;
    for (size_t at = index.find("<dicom>"); at != std::string::npos; at = index.find("<dicom>", at + 1)) ++entries;
    EXPECT_EQ(entries, 6u);
    EXPECT_NE(index.find("<filename>im00003</filename>"), std::string::npos);
    EXPECT_EQ(index.find("<filename>IM00003</filename>"), std::string::npos);
  }
}

// Fault guarded: after an image whose file went after listing, the wheel stuck on its
// red panel, and the arrow keys showed it for several presses. The CT series of five
// is opened anew once IM00002 has gone; the wheel steps down past it, the left arrow
// back up.
TEST(MissingImageXvfb, TheWheelAndTheKeysStepPastAnImageWhoseFileWent) {
  if (!XvfbInstalled() || !ProgramInstalled("xdotool")) GTEST_SKIP() << "Xvfb or xdotool is not installed";
  TempFolder medium;
  ASSERT_EQ(RunProgram({XLUMO_BUILD_DIR "/tools/bin/make-sample-medium", medium.path(), "5"}), 0);
  const std::string index = medium / "CT/content.xml";
  // still NAME: screenshots a third of a second apart until two in a row are alike.
  std::string actions =
      "still() {\n"
      "  \"$grab\" \"$1\"; i=0; same=0\n"
      "  while [ $i -lt 90 ] && [ $same -lt 1 ]; do\n"
      "    sleep 0.3; \"$grab\" still.bmp\n"
      "    if cmp -s still.bmp \"$1\"; then same=$((same + 1)); else same=0; mv still.bmp \"$1\"; fi\n"
      "    i=$((i + 1))\n"
      "  done\n"
      "}\n"
      "i=0; while [ $i -lt 60 ]; do \"$grab\" first.bmp; shows_picture first.bmp 1300 330 400 && break; sleep 1; "
      "i=$((i + 1)); done\nrm '" + medium / "CT/IM00002" +
      "'\nxdotool mousemove 90 200 click --repeat 2 --delay 80 1\nsleep 1\nsettle opened.bmp\n"
      "xdotool mousemove 1500 330\n";
  for (int n = 1; n <= 3; ++n) actions += "xdotool click 5\nsleep 0.3\nstill wheel" + std::to_string(n) + ".bmp\n";
  for (int n = 1; n <= 3; ++n) actions += "xdotool key Left\nsleep 0.3\nstill key" + std::to_string(n) + ".bmp\n";
  Session session("1920x1080", "PATH:" + medium / "CT", "test -f '" + index + "'", 1, actions);
  ASSERT_EQ(session.status, 0);
  const auto shot = [&](const std::string& Name) { return QImage(QString::fromStdString(session.folder / Name)); };
  const QImage opened = shot("opened.bmp");
  const QImage wheel[3] = {shot("wheel1.bmp"), shot("wheel2.bmp"), shot("wheel3.bmp")};
  const QImage key[3] = {shot("key1.bmp"), shot("key2.bmp"), shot("key3.bmp")};
  ASSERT_FALSE(opened.isNull() || wheel[2].isNull() || key[2].isNull()) << session.Output();
  session.Keep(wheel[0], "missing_image_wheel_xvfb.bmp");
  session.Keep(wheel[1], "past_missing_image_xvfb.bmp");

  // The CT's panel (top right): the red panel of the missing image, or a slice whose
  // number and location stand at the panel's bottom left.
  const QRect panel(1100, 90, 800, 470), numbers(1097, 536, 60, 40);
  const auto missing = [&](const QImage& Image) {
    int red = 0;
    for (int y = panel.top(); y <= panel.bottom(); y += 2)
      for (int x = panel.left(); x <= panel.right(); x += 2)
        red += qRed(Image.pixel(x, y)) > 100 && qGreen(Image.pixel(x, y)) < 40 && qBlue(Image.pixel(x, y)) < 40;
    return red > panel.width() * panel.height() / 16;
  };
  const auto slice = [&](const QImage& Image) { return Image.copy(numbers); };
  std::string why;
  ASSERT_TRUE(ShowsPicture(opened, panel, &why)) << why;
  EXPECT_FALSE(missing(opened));
  // Down: image 2 (missing), 3, 4.
  EXPECT_TRUE(missing(wheel[0]));
  for (const QImage& shown : {wheel[1], wheel[2]}) {
    EXPECT_FALSE(missing(shown));
    EXPECT_NE(slice(shown), slice(opened));
  }
  EXPECT_NE(slice(wheel[2]), slice(wheel[1]));
  // Up with the keys: 3, 2 (missing), 1.
  EXPECT_FALSE(missing(key[0]));
  EXPECT_EQ(slice(key[0]), slice(wheel[1]));
  EXPECT_TRUE(missing(key[1]));
  EXPECT_FALSE(missing(key[2]));
  EXPECT_EQ(slice(key[2]), slice(opened));
}

}  // namespace

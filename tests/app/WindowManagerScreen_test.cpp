// The real program under a window manager (Openbox on Xvfb): the tool windows that its
// toolbar opens stay above the viewer window when the viewer or its toolbar is clicked,
// a second press of a tool's button brings the tool to the front, and the windows
// carry their titles; the download panel on screen while portal lists end or are
// cancelled. Screenshots are kept in the build folder's screenshots folder.
#include "LocalHttpServer.h"
#include "PatientStudy.h"
#include "PictureChecks.h"
#include "WindowManagerSession.h"

#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

namespace {

TEST(WindowManagerXvfb, ToolWindowsStayAboveTheirViewerAndTheCineButtonRaisesItsWindow) {
  SKIP_WITHOUT_WINDOW_MANAGER();
  for (const TMonitorCase& c : {kOneMonitor, kSecondOfTwo}) {
    SCOPED_TRACE(c.Name);
    const auto button = [&](int Index) { return c.Button(Index); };
    // The cine, presets and print windows open one after the other; then a click on the
    // viewer, one on an empty spot of the toolbar, and the cine button once more.
    const std::string actions = Click(button(2), 55, "cine") + Click(button(1), 55, "presets") +
                                Click(button(5), 55, "print") + Click(c.ViewerX, c.ViewerY, "viewer") +
                                Click(c.ToolbarLeft + 1300, 55, "toolbar") + Click(button(2), 55, "again");
    WindowManagerSession session(c.Screen, c.Settings, actions);
    session.Run();
    session.Prefix = std::string(c.ToolbarLeft == 267 ? "one_" : "two_");
    ASSERT_EQ(session.status, 0);
    const QImage start = session.Shot("start");
    const QImage print = session.Shot("print");
    ASSERT_FALSE(start.isNull() || print.isNull()) << session.Output();

    // Each window took the focus when it opened, over a part of the screen that it changed.
    const QRect cine = session.Geometry("cine"), presets = session.Geometry("presets"),
                printDialog = session.Geometry("print");
    for (const auto& [name, rect] : {std::pair{"cine", cine}, {"presets", presets}, {"print", printDialog}}) {
      EXPECT_GT(rect.width(), 100) << name << " has no window of its own in front";
      EXPECT_GT(Differing(start, session.Shot(name), rect), 0.3) << name << " did not show";
    }
    // Clicks on the viewer and on its toolbar give the viewer the focus and leave all
    // three as they were after the last one opened.
    const QRect viewer = session.Geometry("viewer");
    EXPECT_GE(viewer.width(), 1900) << "the click did not focus the viewer window";
    EXPECT_EQ(session.Text("toolbar.id"), session.Text("viewer.id"));
    for (const char* after : {"viewer", "toolbar"}) {
      const QImage shot = session.Shot(after);
      for (const QRect& rect : {cine, presets, printDialog})
        EXPECT_LT(Differing(print, shot, rect), 0.02) << "after the click on the " << after << ", window at "
                                                      << rect.x() << "," << rect.y() << " went behind the viewer";
    }
    // The cine button again: its window comes to the front, as it was when it opened,
    // and takes the focus.
    EXPECT_EQ(session.Text("again.id"), session.Text("cine.id"));
    EXPECT_LT(Differing(session.Shot("cine"), session.Shot("again"), cine), 0.02);

    // Titles: the viewer window is "xLumo"; the cine window has its own.
    EXPECT_NE(session.Text("viewer.title").find("= \"xLumo\""), std::string::npos) << session.Text("viewer.title");
    const std::string cineTitle = session.Text("cine.title");
    EXPECT_NE(cineTitle.find("= \""), std::string::npos) << cineTitle;
    EXPECT_EQ(cineTitle.find("= \"\""), std::string::npos) << cineTitle;
    EXPECT_EQ(cineTitle.find("\"xlumo\""), std::string::npos) << cineTitle;
  }
}

// Fault guarded: a layout saved at 1920 x 1080 opened at that size on a screen of
// 1024 x 768, its minimise and close buttons off the screen. Every window of the
// program stands on the screen; the close button at the toolbar's right end ends it.
TEST(SmallScreenXvfb, ALayoutSavedOnLargerScreensOpensWithinTheScreenAndItsCloseButtonWorks) {
  SKIP_WITHOUT_WINDOW_MANAGER();
  const std::string actions =
      Click(700, 500, "viewer") +
      "for w in $(xdotool search --onlyvisible --pid $pid); do xdotool getwindowgeometry --shell $w; done >windows\n"
      "mark\nxdotool mousemove 1013 13 click 1\nawait_end\n";
  WindowManagerSession session("1024x768", kTwoMonitors, actions);
  session.Prefix = "small_";
  session.Run();
  ASSERT_EQ(session.status, 0);
  const QImage start = session.Shot("start");
  ASSERT_FALSE(start.isNull()) << session.Output();
  EXPECT_EQ(session.Geometry("viewer"), QRect(0, 0, 1024, 768));

  int windows = 0;
  std::istringstream list(session.Text("windows"));
  std::map<std::string, int> w;
  for (std::string line; std::getline(list, line);) {
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    w[line.substr(0, eq)] = std::atoi(line.c_str() + eq + 1);
    if (line.rfind("SCREEN=", 0) != 0) continue;
    ++windows;
    EXPECT_TRUE(QRect(0, 0, 1024, 768).contains(QRect(w["X"], w["Y"], w["WIDTH"], w["HEIGHT"])))
        << w["X"] << "," << w["Y"] << " " << w["WIDTH"] << "x" << w["HEIGHT"];
  }
  EXPECT_GE(windows, 1);
  // The panel's gradient on the left, the toolbar up to its buttons at the right end.
  const auto black = [](QRgb p) { return (p & 0xFFFFFF) == 0; };
  EXPECT_FALSE(black(start.pixel(130, 700)));
  EXPECT_FALSE(black(start.pixel(1013, 13)));
  EXPECT_EQ(session.Text("closed"), "0\n") << session.Output();
}

// Fault: with the download panel on screen, the end of a list freed the panel while the
// study it brought was opened, and the viewer's activation then asked the freed panel
// for its handle: the viewer died (about every second list). Three portal links one
// after the other, each with the panel shown by the browser panel's gauge while its
// slow files arrive; then a fourth whose download the panel's "Abbrechen" cancels during
// its first file. The viewer lives through all of them and lists each new patient.
TEST(PortalPanelXvfb, TheViewerLivesWhenAListEndsWithThePanelShownOrCancelled) {
  SKIP_WITHOUT_WINDOW_MANAGER();
  namespace fs = std::filesystem;
  TempFolder sources;
  ASSERT_EQ(RunProgram({XLUMO_BUILD_DIR "/tools/bin/make-sample-medium", sources.path(), "2"}), 0);
  LocalHttpServer server(LocalHttpServer::Mode::Plain, 280000);
  server.route("/inc/delList.asp", HttpRoute::Ok("ok"));
  const char* const names[] = {"PORTAL^ANNA", "PORTAL^BERT", "PORTAL^CARL", "PORTAL^DORA"};
  std::string links[4];
  for (int k = 0; k < 4; ++k) {
    const std::string study = sources / ("study" + std::to_string(k));
    ASSERT_TRUE(PatientStudy(sources / "CT", study, names[k], (".9" + std::to_string(k)).c_str()));
    std::string list;
    for (const auto& entry : fs::directory_iterator(study)) {
      const std::string target = "/s" + std::to_string(k) + "/" + entry.path().filename().string();
      std::ifstream in(entry.path(), std::ios::binary);
      HttpRoute file = HttpRoute::Ok(std::string(std::istreambuf_iterator<char>(in), {}));
      // Slow enough to show the panel while they come; the last list's first file
      // long enough for its cancel.
      file.delayMs = k < 3 ? 600 : 2500;
      server.route(target, file);
      list += server.url(target) + "\r\n";
    }
    server.route("/s" + std::to_string(k) + "/list.txt", HttpRoute::Ok(list));
    links[k] = "qorbo:TEXT:" + server.url("/s" + std::to_string(k) + "/list.txt");
  }
  // The gauge of the browser panel, and the panel's "Abbrechen" where the gauge puts it.
  const std::string functions =
      "gauge() { xdotool mousemove 190 798 click 1; }\n"
      // A second start hands the link over; were the viewer gone, it would become one.
      "link() { kill -0 $pid 2>/dev/null && timeout -k 5 60 ./program/xlumo \"$1\" >>second.log 2>&1; }\n"
      "folders() { ls \"$XDG_CACHE_HOME\"/xlumo/portal/*/content.xml 2>/dev/null | wc -l; }\n"
      "await_folders() {\n"
      "  n=0\n"
      "  while [ $n -lt 600 ] && [ $(folders) -lt $1 ] && kill -0 $pid 2>/dev/null; do sleep 0.1; n=$((n + 1)); done\n"
      "}\n"
      "alive() { kill -0 $pid 2>/dev/null && echo yes >>\"$1.alive\"; }\n";
  std::string actions = functions;
  for (int k = 0; k < 3; ++k) {
    const std::string n = std::to_string(k + 1);
    // The panel goes about a second after its list's end.
    actions += "link '" + links[k] + "'\nsleep 0.5\ngauge\nawait_folders " + n + "\nsleep 2\nalive list" + n + "\n";
  }
  actions += "link '" + links[3] +
             "'\nsleep 0.5\ngauge\nsleep 1\nxdotool mousemove 480 991 click 1\nawait_folders 4\nsleep 2\n"
             "alive cancel\nsettle cancel.bmp\n";
  WindowManagerSession session(kOneMonitor.Screen, "[WebPortal]\nUpAppStart=0\n", actions, 2);
  session.Run();
  ASSERT_EQ(session.status, 0);
  const std::string log = session.Text("xlumo.log");
  EXPECT_EQ(log.find("Sanitizer"), std::string::npos) << log;
  EXPECT_FALSE(fs::exists(session.folder / "home/.local/state/xlumo/bugreport.txt"))
      << session.Text("home/.local/state/xlumo/bugreport.txt");
  for (const char* name : {"list1", "list2", "list3", "cancel"})
    EXPECT_EQ(session.Text(std::string(name) + ".alive"), "yes\n")
        << "the viewer died at " << name << "; " << session.Output();
  // Every patient listed, the sample's and each portal patient's, the cancelled list's
  // with what came (a box says what is missing).
  const QImage shot = session.Shot("cancel");
  ASSERT_FALSE(shot.isNull());
  EXPECT_EQ(PatientLines(shot), 5);
}

}  // namespace

// The real program under a window manager (Openbox on Xvfb): the tool windows that its
// toolbar opens stay above the viewer window when the viewer or its toolbar is clicked,
// a second press of a tool's button brings the tool to the front, and the windows
// carry their titles. Screenshots are kept in the build folder's screenshots folder.
#include "ProgramFolder.h"
#include "RunProgram.h"
#include "ScreenActions.h"
#include "TempFolder.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

namespace {

// "click X Y NAME": a click, then a still screen into NAME.bmp and the window that has
// the focus then: its id, geometry and title into NAME.id, NAME.geometry, NAME.title.
constexpr const char* kClick =
    "click() {\n"
    "  xdotool mousemove \"$1\" \"$2\" click 1; sleep 1; settle \"$3.bmp\"\n"
    "  xdotool getactivewindow >\"$3.id\" 2>/dev/null || :\n"
    "  xdotool getwindowgeometry --shell \"$(cat \"$3.id\")\" >\"$3.geometry\" 2>/dev/null || :\n"
    "  xprop -id \"$(cat \"$3.id\")\" _NET_WM_NAME >\"$3.title\" 2>/dev/null || :\n"
    "}\n";

// xlumo with the CT of a sample medium under Openbox on a screen of that size, with a
// fresh profile (qorbo.ini holds Settings when given); Actions run once the CT has its
// index and the screen is still.
class WindowManagerSession {
public:
  WindowManagerSession(const std::string& Screen, const std::string& Settings, const std::string& Actions) {
    std::filesystem::create_directories(folder / "medium");
    EXPECT_EQ(RunProgram({XLUMO_BUILD_DIR "/tools/bin/make-sample-medium", folder / "medium", "6"}), 0);
    if (!Settings.empty()) {
      std::filesystem::create_directories(folder / "config/xlumo");
      std::ofstream(folder / "config/xlumo/qorbo.ini") << Settings;
    }
    MakeProgramFolder(folder / "program");
    std::filesystem::copy_file(XLUMO_BIN_DIR "/xlumo", folder / "program/xlumo");
    const std::string script = folder / "session.sh";
    std::ofstream(script) << "#!/bin/sh\ncd '" << folder.path() << "'\nexport HOME='" << folder / "home"
                          << "' XDG_CONFIG_HOME='" << folder / "config" << "' XDG_CACHE_HOME='" << folder / "cache"
                          << "' XDG_RUNTIME_DIR='" << folder / "run"
                          << "' QT_QPA_PLATFORM=xcb ASAN_OPTIONS=detect_leaks=0\n"
                             "mkdir -m 700 \"$XDG_RUNTIME_DIR\" \"$HOME\"\n"
                             "openbox --sm-disable >openbox.log 2>&1 &\nwm=$!\n"
                             "n=0\nwhile [ $n -lt 100 ] && ! xprop -root _NET_SUPPORTING_WM_CHECK | grep -q '#'; do "
                             "sleep 0.1; n=$((n + 1)); done\n"
                             "program/xlumo 'PATH:"
                          << folder / "medium/CT"
                          << "' >xlumo.log 2>&1 &\npid=$!\n"
                             "n=0\nwhile [ $n -le 240 ] && kill -0 $pid 2>/dev/null && [ ! -f medium/CT/content.xml ]; "
                             "do sleep 0.5; n=$((n + 1)); done\n"
                             "grab='" XLUMO_BUILD_DIR "/tools/bin/grab-screen'\n"
                          << kSettle << kClick << "sleep 4\nsettle start.bmp\n"
                          << Actions
                          << "\nkill -0 $pid 2>/dev/null || echo gone >ended\nkill $pid; wait $pid\nkill $wm; wait $wm\n"
                             "exit 0\n";
    status = RunUnderXvfb({"sh", script}, "-screen 0 " + Screen + "x24");
    EXPECT_FALSE(std::filesystem::exists(folder / "ended")) << "xlumo ended before the session's end; " << Output();
  }
  QImage Shot(const std::string& Name) const {
    QImage image(QString::fromStdString(folder / (Name + ".bmp")));
    if (!image.isNull())
      image.save(QString::fromStdString(XLUMO_BUILD_DIR "/screenshots/wm_" + Prefix + Name + ".bmp"), "BMP");
    return image;
  }
  std::string Text(const std::string& Name) const {
    std::ifstream in(folder / Name);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The rectangle of the window that had the focus after the click NAME.
  QRect Geometry(const std::string& Name) const {
    std::map<std::string, int> values;
    std::istringstream in(Text(Name + ".geometry"));
    std::string line;
    while (std::getline(in, line))
      if (const auto eq = line.find('='); eq != std::string::npos)
        values[line.substr(0, eq)] = std::atoi(line.c_str() + eq + 1);
    return QRect(values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]);
  }
  std::string Output() const { return "its output:\n" + Text("xlumo.log"); }

  TempFolder folder;
  std::string Prefix;
  int status = -1;
};

// The share of the rectangle's pixels that differ by more than a little in one channel.
double Differing(const QImage& A, const QImage& B, const QRect& Rect) {
  const QRect r = Rect.intersected(A.rect()).intersected(B.rect());
  if (r.isEmpty()) return 1;
  long differ = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) {
      const QRgb a = A.pixel(x, y), b = B.pixel(x, y);
      if (std::abs(qRed(a) - qRed(b)) > 24 || std::abs(qGreen(a) - qGreen(b)) > 24 ||
          std::abs(qBlue(a) - qBlue(b)) > 24)
        ++differ;
    }
  return double(differ) / (double(r.width()) * r.height());
}

// A toolbar whose page 1 starts at that left edge: presets, cine and print are its 2nd,
// 3rd and 6th buttons (62 pixels apart, 60 wide, from row 25 to 85); ViewerX, ViewerY is
// a point of the viewer that no tool window covers.
struct TMonitorCase {
  const char* Name;
  const char* Screen;
  std::string Settings;
  int ToolbarLeft;
  int ViewerX, ViewerY;
};

std::string click(int X, int Y, const std::string& Name) {
  return "click " + std::to_string(X) + " " + std::to_string(Y) + " " + Name + "\n";
}

TEST(WindowManagerXvfb, ToolWindowsStayAboveTheirViewerAndTheCineButtonRaisesItsWindow) {
  if (!XvfbInstalled() || !ProgramInstalled("xdotool") || !ProgramInstalled("openbox") || !ProgramInstalled("xprop"))
    GTEST_SKIP() << "Xvfb, xdotool, xprop or openbox is not installed";
  const TMonitorCase cases[] = {
      {"one monitor", "1920x1080", "", 267, 1700, 950},
      {"second of two monitors", "3840x1080",
       "[MonitorSettings]\nMonitorCount=2\n" + monitorRecord(0, 0, 1) + monitorRecord(1, 1920, 0), 1920, 3300, 950},
  };
  for (const TMonitorCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto button = [&](int Index) { return c.ToolbarLeft + 62 * Index + 30; };
    // The cine, presets and print windows open one after the other; then a click on the
    // viewer, one on an empty spot of the toolbar, and the cine button once more.
    const std::string actions = click(button(2), 55, "cine") + click(button(1), 55, "presets") +
                                click(button(5), 55, "print") + click(c.ViewerX, c.ViewerY, "viewer") +
                                click(c.ToolbarLeft + 1300, 55, "toolbar") + click(button(2), 55, "again");
    WindowManagerSession session(c.Screen, c.Settings, actions);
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

}  // namespace

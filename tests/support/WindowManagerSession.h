#pragma once
// The real program under a window manager (Openbox on Xvfb), driven by a shell script
// of actions as a user works with it, for the screen tests that need the window manager.
#include "ProgramFolder.h"
#include "RunProgram.h"
#include "ScreenActions.h"
#include "TempFolder.h"

#include <QImage>
#include <QRect>
#include <QString>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

// "facts W NAME": the id, geometry, title, and type and owner of window W into NAME.id,
// NAME.geometry, NAME.title, NAME.props. "click X Y NAME": a click, then a still screen
// into NAME.bmp and the facts of the window that has the focus then.
inline constexpr const char* kClick =
    "facts() {\n"
    "  echo \"$1\" >\"$2.id\"\n"
    "  xdotool getwindowgeometry --shell \"$1\" >\"$2.geometry\" 2>/dev/null || :\n"
    "  xprop -id \"$1\" _NET_WM_NAME >\"$2.title\" 2>/dev/null || :\n"
    "  xprop -id \"$1\" _NET_WM_WINDOW_TYPE WM_TRANSIENT_FOR >\"$2.props\" 2>/dev/null || :\n"
    "}\n"
    "click() {\n"
    "  xdotool mousemove \"$1\" \"$2\" click 1; sleep 1; settle \"$3.bmp\"\n"
    "  facts \"$(xdotool getactivewindow 2>/dev/null)\" \"$3\"\n"
    "}\n";

// Without waiting for a still screen (each wait at most 60 s):
//   await_active = W [V]  until a window other than W (and V) has the focus
//   await_active != W     until W has the focus
//   open_window X Y NAME  a click that opens a window: waits until a window other than
//                         the one active before and the viewer clicked first (viewer.id)
//                         is active, then writes its facts
//   close_it              closes the active window with Alt+F4 (never the viewer's, whose
//                         id is in $viewer) and waits until the viewer is active again
inline constexpr const char* kOpen =
    "await_active() {\n"
    "  n=0; while [ $n -lt 600 ]; do\n"
    "    active=$(xdotool getactivewindow 2>/dev/null)\n"
    "    if [ \"$1\" = \"=\" ]; then [ -n \"$active\" ] && [ \"$active\" != \"$2\" ] && [ \"$active\" != \"${3:-}\" ] && return 0\n"
    "    elif [ \"$active\" = \"$2\" ]; then return 0; fi\n"
    "    sleep 0.1; n=$((n + 1))\n"
    "  done\n"
    "}\n"
    "open_window() {\n"
    "  before=$(xdotool getactivewindow 2>/dev/null); xdotool mousemove \"$1\" \"$2\" click 1\n"
    "  await_active = \"$before\" \"$(cat viewer.id)\"; sleep 0.5\n"
    "  facts \"$(xdotool getactivewindow 2>/dev/null)\" \"$3\"\n"
    "}\n"
    "close_it() {\n"
    "  [ \"$(xdotool getactivewindow 2>/dev/null)\" != \"$viewer\" ] && xdotool key alt+F4\n"
    "  await_active != \"$viewer\"\n"
    "}\n";

// "screen_mode WxH": the screen takes that size (xrandr), without waiting for the windows.
// "await_windows R...": until each rectangle "X,Y,W,H" is a window of the program (at most
// 30 s); the program's windows then in "windows-now".
inline constexpr const char* kScreenMode =
    "screen_mode() {\n"
    "  sw=${1%x*}; sh=${1#*x}\n"
    "  xrandr --newmode $1 0 $sw $sw $sw $sw $sh $sh $sh $sh 2>/dev/null; xrandr --addmode screen $1 2>/dev/null\n"
    "  xrandr --output screen --mode $1\n"
    "}\n"
    "await_windows() {\n"
    "  n=0; while [ $n -lt 120 ]; do\n"
    "    for w in $(xdotool search --onlyvisible --pid $pid 2>/dev/null); do xdotool getwindowgeometry --shell $w; done >windows-now\n"
    "    found=1; for r in \"$@\"; do\n"
    "      awk -F= -v r=\"$r\" '{v[$1]=$2} /^SCREEN=/ && v[\"X\"] \",\" v[\"Y\"] \",\" v[\"WIDTH\"] \",\" v[\"HEIGHT\"] == r {f=1} END {exit !f}' windows-now || found=\n"
    "    done\n"
    "    [ -n \"$found\" ] && return 0; sleep 0.25; n=$((n + 1))\n"
    "  done\n"
    "}\n";

// The program's end, asked for by the actions (each wait at most 30 s):
//   await_size W H        until a window of the program of that size shows
//   await_end             until the program has ended: its status into "closed", the
//                         milliseconds since the last "mark" into "took"; one still
//                         running then is killed, the titles of its windows in "left"
//   mark                  the moment the end was asked for
inline constexpr const char* kEnd =
    "await_size() { n=0; while [ $n -lt 300 ] && [ -z \"$(window_of_size $1 $2)\" ]; do sleep 0.1; n=$((n + 1)); done; }\n"
    "mark() { start=$(date +%s%N); }\n"
    "await_end() {\n"
    "  n=0; while [ $n -lt 600 ] && kill -0 $pid 2>/dev/null; do sleep 0.05; n=$((n + 1)); done\n"
    "  if kill -0 $pid 2>/dev/null; then\n"
    "    for w in $(xdotool search --onlyvisible --pid $pid 2>/dev/null); do xprop -id $w _NET_WM_NAME >>left; done\n"
    "    kill -9 $pid\n"
    "  fi\n"
    "  wait $pid; echo $? >closed; echo $((($(date +%s%N) - start) / 1000000)) >took\n"
    "}\n";

// xlumo with the CT of a sample medium (of that many slices) under Openbox on a screen
// of that size, with a fresh profile (qorbo.ini holds Settings when given); Actions run
// once the CT has its index and the screen is still. Made first, then Run: sessions of
// one process may run at the same time once all are made (a program copied while
// another process starts could not be started).
class WindowManagerSession {
public:
  // Before runs just before the program starts (with screen_mode defined).
  WindowManagerSession(const std::string& Screen, const std::string& Settings, const std::string& Actions,
                       int Slices = 6, const std::string& Before = "")
      : FScreen(Screen) {
    std::filesystem::create_directories(folder / "medium");
    EXPECT_EQ(
        RunProgram({XLUMO_BUILD_DIR "/tools/bin/make-sample-medium", folder / "medium", std::to_string(Slices)}), 0);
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
                          << kScreenMode << Before
                          << "program/xlumo 'PATH:"
                          << folder / "medium/CT"
                          << "' >xlumo.log 2>&1 &\npid=$!\n"
                             "n=0\nwhile [ $n -le 240 ] && kill -0 $pid 2>/dev/null && [ ! -f medium/CT/content.xml ]; "
                             "do sleep 0.5; n=$((n + 1)); done\n"
                             "grab='" XLUMO_BUILD_DIR "/tools/bin/grab-screen'\n"
                             "if ! kill -0 $pid 2>/dev/null; then echo gone >ended; kill $wm; wait $wm; exit 0; fi\n"
                          << kSettle << kBox << kClick << kOpen << kWindowOfSize << kEnd << "sleep 4\nsettle start.bmp\n"
                          << Actions
                          // Unless the actions ended it themselves.
                          << "\nif [ ! -f closed ]; then\n"
                             "  kill -0 $pid 2>/dev/null || echo gone >ended\n  kill $pid; wait $pid\nfi\n"
                             "kill $wm; wait $wm\nexit 0\n";
  }
  void Run() {
    status = RunUnderXvfb({"sh", folder / "session.sh"}, "-screen 0 " + FScreen + "x24");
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

private:
  std::string FScreen;
};

// The share of the rectangle's pixels that differ by more than a little in one channel.
inline double Differing(const QImage& A, const QImage& B, const QRect& Rect) {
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

// A toolbar whose page 1 starts at that left edge: the buttons stand 62 pixels apart,
// 60 wide, from row 25 to 85 (Button(1) presets, 2 cine, 3 monitor setup, 4 settings,
// 5 print, 6 template editor, 7 overlay editor); ViewerX, ViewerY is a point of the
// viewer that no tool window covers; Monitor the monitor's rectangle.
struct TMonitorCase {
  const char* Name;
  const char* Screen;
  std::string Settings;
  int ToolbarLeft;
  int ViewerX, ViewerY;
  QRect Monitor;
  int Button(int Index) const { return ToolbarLeft + 62 * Index + 30; }
};

// One 1920 x 1080 monitor, its toolbar beside the browser panel; and the right half of
// a 3840 x 1080 screen that the settings make two monitors, its toolbar at its left edge.
inline const std::string kTwoMonitors =
    "[MonitorSettings]\nMonitorCount=2\n" + monitorRecord(0, 0, 1) + monitorRecord(1, 1920, 0);
inline const TMonitorCase kOneMonitor{"one monitor", "1920x1080", "", 267, 1700, 950, QRect(0, 0, 1920, 1080)};
inline const TMonitorCase kSecondOfTwo{"second of two monitors", "3840x1080", kTwoMonitors, 1920, 3300, 950,
                                       QRect(1920, 0, 1920, 1080)};

inline bool CanRunWindowManagerSession() {
  return XvfbInstalled() && ProgramInstalled("xdotool") && ProgramInstalled("openbox") && ProgramInstalled("xprop");
}
#define SKIP_WITHOUT_WINDOW_MANAGER() \
  if (!CanRunWindowManagerSession()) GTEST_SKIP() << "Xvfb, xdotool, xprop or openbox is not installed"

// The actions "click" and "open_window" at a point.
inline std::string Click(int X, int Y, const std::string& Name) {
  return "click " + std::to_string(X) + " " + std::to_string(Y) + " " + Name + "\n";
}

inline std::string OpenWindow(int X, int Y, const std::string& Name) {
  return "open_window " + std::to_string(X) + " " + std::to_string(Y) + " " + Name + "\n";
}

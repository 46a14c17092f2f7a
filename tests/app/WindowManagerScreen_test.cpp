// The real program under a window manager (Openbox on Xvfb): the tool windows that its
// toolbar opens stay above the viewer window when the viewer or its toolbar is clicked,
// a second press of a tool's button brings the tool to the front, and the windows
// carry their titles; the download panel on screen while portal lists end or are
// cancelled. Screenshots are kept in the build folder's screenshots folder.
#include "DicomFiles.h"
#include "LocalHttpServer.h"
#include "PatientStudy.h"
#include "PictureChecks.h"
#include "WindowManagerSession.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

// The windows that "xdotool getwindowgeometry --shell" listed, one after the other.
std::vector<QRect> ShownWindows(const std::string& Listed) {
  std::vector<QRect> windows;
  std::istringstream list(Listed);
  std::map<std::string, int> w;
  for (std::string line; std::getline(list, line);) {
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    w[line.substr(0, eq)] = std::atoi(line.c_str() + eq + 1);
    if (line.rfind("SCREEN=", 0) == 0) windows.push_back(QRect(w["X"], w["Y"], w["WIDTH"], w["HEIGHT"]));
  }
  return windows;
}

std::string Describe(const QRect& r) {
  return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
         std::to_string(r.height());
}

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
//
// Fault guarded as well: a change while the viewer started was lost. The screen is
// 1024 x 768 when the program starts, 1920 x 1080 a second later and 1024 x 768 again
// 4 s into the start; then as before.
TEST(SmallScreenXvfb, ALayoutSavedOnLargerScreensOpensWithinTheScreenAndItsCloseButtonWorks) {
  SKIP_WITHOUT_WINDOW_MANAGER();
  if (!ProgramInstalled("xrandr")) GTEST_SKIP() << "xrandr is not installed";
  const std::string before = "screen_mode 1024x768\n"
                             "(sleep 1; screen_mode 1920x1080; sleep 3; screen_mode 1024x768; echo done >changed) &\n";
  const std::string actions =
      "n=0; while [ $n -lt 300 ] && [ ! -f changed ]; do sleep 0.1; n=$((n + 1)); done\n"
      "await_windows 0,0,1024,768; sleep 2; await_windows 0,0,1024,768; settle start.bmp\n" +
      Click(700, 500, "viewer") +
      "for w in $(xdotool search --onlyvisible --pid $pid); do xdotool getwindowgeometry --shell $w; done >windows\n"
      "mark\nxdotool mousemove 1013 13 click 1\nawait_end\n";
  WindowManagerSession session("3840x1080", kTwoMonitors, actions, 6, before);
  session.Prefix = "small_";
  session.Run();
  ASSERT_EQ(session.status, 0);
  const QImage start = session.Shot("start");
  ASSERT_FALSE(start.isNull()) << session.Output();
  EXPECT_EQ(session.Geometry("viewer"), QRect(0, 0, 1024, 768));

  const std::vector<QRect> windows = ShownWindows(session.Text("windows"));
  for (const QRect& w : windows) EXPECT_TRUE(QRect(0, 0, 1024, 768).contains(w)) << Describe(w);
  EXPECT_GE(windows.size(), 1u);
  // The panel's gradient on the left, the toolbar up to its buttons at the right end.
  const auto black = [](QRgb p) { return (p & 0xFFFFFF) == 0; };
  EXPECT_FALSE(black(start.pixel(130, 700)));
  EXPECT_FALSE(black(start.pixel(1013, 13)));
  EXPECT_EQ(session.Text("closed"), "0\n") << session.Output();
}

// Fault guarded: while the viewer ran, a screen that shrank and grew again left the
// second monitor's window where the window manager had pushed it (over the first one's
// window buttons, part of it beyond the screen), the report and the 3D view at their
// old size, the download panel below the screen, and the toolbar's full tabs under the
// window buttons. Two monitors side by side on a screen of 3840 x 1080 that becomes
// 1920, 1024 and 800 wide and then 3840 again, with a report open on the first monitor,
// the 3D view on the second, and the download panel: at each step every window lies on
// the screen, the report and the 3D view within their window beside the browser panel;
// at 800 x 600 each tab of the compact toolbar takes its click; at the end the second
// window is back at x = 1920.
TEST(LiveScreenXvfb, EveryWindowFollowsTheScreenWhenItShrinksAndGrowsAgain) {
  SKIP_WITHOUT_WINDOW_MANAGER();
  if (!ProgramInstalled("xrandr")) GTEST_SKIP() << "xrandr is not installed";
  const char* const steps[] = {"1920x1080", "1024x768", "800x600", "3840x1080"};
  // The compact tabs of a toolbar at the left edge: Hauptmenü, Bildverarbeitung,
  // Messen, Befunde, Anzeige, Zoom.
  const int tabs[] = {-1, 76, 154, 232, 310, 388};
  // The download panel from one click on the first monitor's gauge, its report, and the
  // 3D view of the second monitor with the study's active viewport.
  std::string actions =
      "xdotool mousemove 188 796 click 1; await_size 284 224; window_of_size 284 224 >panel\n"
      "xdotool mousemove 648 13 click 1; sleep 1; xdotool mousemove 359 55 click 1; sleep 2\n"
      "xdotool mousemove 2083 13 click 1; sleep 1; xdotool mousemove 2328 64 click 1; sleep 4\n"
      "for w in $(xdotool search --onlyvisible --pid $pid); do\n"
      "  eval $(xdotool getwindowgeometry --shell $w)\n"
      "  [ $WIDTH -eq 1920 ] && [ $X -eq 0 ] && first=$w; [ $WIDTH -eq 1920 ] && [ $X -eq 1920 ] && second=$w\n"
      "done\n"
      "mode() {\n"
      "  xdotool mousemove 200 300\n"
      "  screen_mode $1; sleep 3\n"
      "  for w in $(xdotool search --onlyvisible --pid $pid); do xdotool getwindowgeometry --shell $w; done >windows-$1\n"
      "  xdotool windowactivate --sync $first; settle first-$1.bmp\n"
      "  xdotool windowactivate --sync $second; settle second-$1.bmp\n"
      "}\n";
  for (const char* step : steps) {
    actions += "mode " + std::string(step) + "\n";
    if (std::string(step) != "800x600") continue;
    for (size_t k = 0; k < std::size(tabs); ++k)
      actions += "xdotool mousemove " + std::to_string(tabs[k] + 40) + " 13 click 1; sleep 1; settle tab" +
                 std::to_string(k) + ".bmp\n";
  }
  // A box on the second monitor (a second start hands over a folder that does not
  // exist); the screen shrinks to 1920: its OK button is clicked where it then stands,
  // and after it a tab of the window in front.
  actions +=
      "xdotool windowactivate --sync $second\n"
      "program/xlumo 'PATH:/no such folder' >second.log 2>&1 &\n"
      "await_active = $second; box=$(xdotool getactivewindow)\n"
      "xdotool getwindowgeometry --shell $box >box-there\n"
      "screen_mode 1920x1080\n"
      "n=0; while [ $n -lt 120 ]; do\n"
      "  eval $(xdotool getwindowgeometry --shell $box); [ $((X + WIDTH)) -le 1920 ] && break; sleep 0.25; n=$((n + 1))\n"
      "done\n"
      "sleep 1; xdotool getwindowgeometry --shell $box >box-moved; eval $(cat box-moved); settle box.bmp\n"
      "xdotool mousemove $((X + WIDTH - 50)) $((Y + HEIGHT - 44)) click 1\n"
      "n=0; while [ $n -lt 120 ] && xdotool getwindowgeometry $box >/dev/null 2>&1; do sleep 0.25; n=$((n + 1)); done\n"
      "xdotool getwindowgeometry $box >/dev/null 2>&1 || echo answered >box-answered\n"
      "settle before-tab.bmp; xdotool mousemove 500 13 click 1; sleep 1; settle after-tab.bmp\n"
      // Three times ten changes within 2 s, the last to 3840: each window on its own
      // monitor again.
      "for round in 1 2 3; do\n"
      "  for m in 1920x1080 1024x768 800x600 3840x1080 1920x1080 1024x768 3840x1080 800x600 1024x768 3840x1080; do\n"
      "    xrandr --output screen --mode $m; sleep 0.15\n"
      "  done\n"
      "  await_windows 0,0,1920,1080 1920,0,1920,1080; sleep 2; await_windows 0,0,1920,1080 1920,0,1920,1080\n"
      "  cp windows-now windows-quick-$round\n"
      "done\n";
  WindowManagerSession session("3840x1080", kTwoMonitors, actions);
  session.Prefix = "live_";
  session.Run();
  ASSERT_EQ(session.status, 0);
  ASSERT_FALSE(session.Shot("start").isNull()) << session.Output();
  EXPECT_NE(session.Text("panel"), "") << "the click on the gauge showed no download panel";

  const auto white = [](QRgb p) { return qRed(p) > 240 && qGreen(p) > 240 && qBlue(p) > 240; };
  const auto red = [](QRgb p) { return qRed(p) > 180 && qGreen(p) < 80 && qBlue(p) < 80; };
  for (const char* step : steps) {
    SCOPED_TRACE(step);
    const QImage first = session.Shot(std::string("first-") + step), second = session.Shot(std::string("second-") + step);
    ASSERT_FALSE(first.isNull() || second.isNull()) << session.Output();
    const QRect screen = first.rect();
    const std::vector<QRect> windows = ShownWindows(session.Text(std::string("windows-") + step));
    EXPECT_GE(windows.size(), 3u) << "no download panel";
    for (const QRect& w : windows) EXPECT_TRUE(screen.contains(w)) << Describe(w);
    // The host windows fill the screen up to a monitor's width.
    const int hostWidth = std::min(screen.width(), 1920);
    const int right = hostWidth - 1;

    // The report's white page right of the first monitor's panel (267 wide), whole
    // within its window, on a line through its text area.
    const int y = 80 + (screen.height() - 80) * 35 / 100;
    int pageLeft = -1, pageRight = -1;
    for (int x = 267; x < hostWidth; ++x)
      if (white(first.pixel(x, y))) {
        if (pageLeft < 0) pageLeft = x;
        pageRight = x;
      }
    EXPECT_GT(pageLeft, 280) << "no page";
    EXPECT_LT(pageRight, right - 10) << "the page runs beyond its window";
    // The 3D view's red frame left of the second monitor's panel, which shows beside it;
    // that monitor lies right of the first one while the screen holds both.
    const int second0 = screen.width() >= 2 * 1920 ? 1920 : 0;
    int frameRight = -1;
    for (int yy = 80; yy < screen.height(); yy += 2)
      for (int x = 0; x < hostWidth; ++x)
        if (red(second.pixel(second0 + x, yy))) frameRight = std::max(frameRight, x);
    EXPECT_GT(frameRight, 0) << "no 3D view";
    EXPECT_LT(frameRight, hostWidth - 267) << "the 3D view runs under the panel or beyond the window";
    EXPECT_FALSE((second.pixel(second0 + hostWidth - 130, screen.height() - 60) & 0xFFFFFF) == 0)
        << "no browser panel";
  }
  // The second window is back on its own monitor, the first one on its own.
  const std::vector<QRect> end = ShownWindows(session.Text("windows-3840x1080"));
  EXPECT_EQ(std::count(end.begin(), end.end(), QRect(1920, 0, 1920, 1080)), 1);
  EXPECT_EQ(std::count(end.begin(), end.end(), QRect(0, 0, 1920, 1080)), 1);

  // At 800 x 600 each tab shows itself chosen where it was clicked, and no other.
  const auto chosen = [](QRgb p) { return qRed(p) == 0x39 && qGreen(p) == 0x71 && qBlue(p) == 0x71; };
  for (size_t k = 0; k < std::size(tabs); ++k) {
    const QImage shot = session.Shot("tab" + std::to_string(k));
    ASSERT_FALSE(shot.isNull());
    for (size_t j = 0; j < std::size(tabs); ++j)
      EXPECT_EQ(chosen(shot.pixel(tabs[j] + 9, 20)), j == k) << "clicked tab " << k << ", tab " << j;
  }
  // Page 2 at 800 x 600: its separator, left of the 3D buttons, stands where they all end
  // within the window (530 wide, the 3D buttons 284 of it).
  const QImage page2 = session.Shot("tab1");
  for (int y = 30; y < 80; y += 10) EXPECT_EQ(page2.pixel(246, y) & 0xFFFFFF, 0u) << "no separator at 246, row " << y;

  // Fault guarded: a box on a monitor that went away stayed there, and took every click.
  const std::vector<QRect> there = ShownWindows(session.Text("box-there"));
  ASSERT_EQ(there.size(), 1u) << "no box opened; " << session.Output();
  EXPECT_GE(there[0].x(), 1920) << "the box did not open on the second monitor";
  const std::vector<QRect> moved = ShownWindows(session.Text("box-moved"));
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_TRUE(QRect(0, 0, 1920, 1080).contains(moved[0])) << Describe(moved[0]);
  const QImage box = session.Shot("box");
  ASSERT_FALSE(box.isNull());
  EXPECT_GT(qGray(box.pixel(moved[0].x() + 5, moved[0].center().y())), 200)
      << "the box does not show where it stands: " << Describe(moved[0]);
  EXPECT_EQ(session.Text("box-answered"), "answered\n") << "the click on its OK button did not answer it";
  const QImage beforeTab = session.Shot("before-tab"), afterTab = session.Shot("after-tab");
  ASSERT_FALSE(beforeTab.isNull() || afterTab.isNull());
  // The click at 500 is "Messen" of the first monitor's toolbar or "Anzeige" of the second's.
  EXPECT_TRUE(chosen(afterTab.pixel(493, 20)) || chosen(afterTab.pixel(444, 20))) << "the tab took no click";
  EXPECT_GT(Differing(beforeTab, afterTab, QRect(0, 25, 700, 60)), 0.02) << "the page did not change";

  // Fault guarded: after quick changes a window stood where the window manager had
  // pushed it, for good.
  for (const char* round : {"1", "2", "3"}) {
    const std::vector<QRect> windows = ShownWindows(session.Text(std::string("windows-quick-") + round));
    EXPECT_EQ(std::count(windows.begin(), windows.end(), QRect(1920, 0, 1920, 1080)), 1) << "round " << round;
    EXPECT_EQ(std::count(windows.begin(), windows.end(), QRect(0, 0, 1920, 1080)), 1) << "round " << round;
    for (const QRect& w : windows) EXPECT_TRUE(QRect(0, 0, 3840, 1080).contains(w)) << Describe(w);
  }
}

// A desktop panel along the top of the screen, 60 pixels high, that keeps its strip for
// itself (tools/bin/desktop-panel), mapped before the program starts: once the window
// manager has taken the strip out of the work area.
constexpr const char* kDesktopPanel =
    "'" XLUMO_BUILD_DIR "/tools/bin/desktop-panel' 1920 60 &\n"
    "n=0; while [ $n -lt 100 ] && ! xprop -root _NET_WORKAREA | grep -q '= 0, 60, 1920, 1020'; do\n"
    "  sleep 0.1; n=$((n + 1))\n"
    "done\n";

// Fault guarded: with a desktop panel at the start, the window manager put the host
// below it at full height, the lower part of the browser panel and the viewports beyond
// the screen, and nothing fitted it. The host stands beside the panel, whole on the
// screen, and every window of the program with it.
//
// Fault guarded as well: a refit moved the tool windows by the host's move from where
// the window manager or the user had put it: the cine window jumped over the toolbar
// when the check put back a host moved right after a change. The screen shrinks and
// grows again, and the host is moved 0.5 s, then 1.2 s after (to two places): the check
// puts it back, and the cine window stays where it was.
//
// Fault guarded as well: on a monitor of 900 x 1440 (a panel turned portrait) the full
// toolbar cut page 2's "Schließen" and put the "Zoom" tab under the window buttons; at
// the least host width (534) the small toolbar ran beyond its window. At both each tab
// takes its click where it stands, and no page's button reaches the toolbar's right end.
//
// Fault guarded as well: a work area lower than the least host squeezed the host below
// it. On a screen of 900 x 400 the host stands 9 pixels over the panel.
TEST(DesktopPanelXvfb, HostsStandBesideThePanelToolWindowsStayAndTheToolbarFitsAnyWidth) {
  SKIP_WITHOUT_WINDOW_MANAGER();
  if (!ProgramInstalled("xrandr")) GTEST_SKIP() << "xrandr is not installed";
  const std::string before = std::string("screen_mode 1920x1080\n") + kDesktopPanel;
  // The small toolbar's tabs at 900 pixels: Hauptmenü, Bildverarbeitung, Messen, Befunde,
  // Anzeige, Zoom; at 534 they share the 199 pixels left of the window buttons.
  const int wide[] = {-1, 76, 154, 232, 310, 388};
  const auto tabsAt = [](const std::string& Width, const int* Lefts, int Step) {
    std::string actions;
    for (int k = 0; k < 6; ++k) {
      const int left = Lefts ? Lefts[k] : -1 + Step * k;
      actions += "xdotool mousemove " + std::to_string(267 + left + 12) + " 73 click 1; sleep 1; \"$grab\" tab" +
                 std::to_string(k) + "-" + Width + ".bmp\n";
    }
    return actions;
  };
  std::string actions =
      "await_windows 0,60,1920,1020; sleep 1; \"$grab\" start.bmp\n"
      "for w in $(xdotool search --onlyvisible --pid $pid); do xdotool getwindowgeometry --shell $w; done >windows\n"
      "host=$(window_of_size 1920 1020); echo $host >viewer.id\n" +
      OpenWindow(421, 115, "cine") +
      "round() {\n"
      "  screen_mode 1024x768; await_windows 0,60,1024,708; sleep 1\n"
      "  screen_mode 1920x1080; await_windows 0,60,1920,1020\n"
      "  xdotool getwindowgeometry --shell $(cat cine.id) >cine-$1.before\n"
      "  sleep $2; xdotool windowmove $host $3 $4; sleep 0.5; await_windows 0,60,1920,1020; sleep 1\n"
      "  xdotool getwindowgeometry --shell $(cat cine.id) >cine-$1.after\n"
      "}\n"
      "round a 0.5 100 160\nround b 1.2 -300 90\n"
      "xdotool key Escape; screen_mode 900x1440; await_windows 0,60,900,1020; sleep 2\n" +
      tabsAt("900", wide, 0) +
      "screen_mode 534x600; await_windows 0,60,534,540; sleep 2\n" + tabsAt("534", nullptr, 33) +
      "screen_mode 900x400; await_windows 0,51,900,349; sleep 1; \"$grab\" over.bmp\n"
      "xdotool getwindowgeometry --shell $host >over\n";
  WindowManagerSession session("1920x1440", "", actions, 6, before);
  session.Prefix = "panel_";
  session.Run();
  ASSERT_EQ(session.status, 0);
  const QImage start = session.Shot("start");
  ASSERT_FALSE(start.isNull()) << session.Output();

  const std::vector<QRect> windows = ShownWindows(session.Text("windows"));
  EXPECT_EQ(std::count(windows.begin(), windows.end(), QRect(0, 60, 1920, 1020)), 1) << session.Text("windows");
  for (const QRect& w : windows) EXPECT_TRUE(QRect(0, 60, 1920, 1020).contains(w)) << Describe(w);

  // The window that opened is the cine window, or the rounds would follow another.
  EXPECT_NE(session.Text("cine.title").find("= \"Cine Mode\""), std::string::npos)
      << "no cine window opened: " << session.Text("cine.title");
  for (const char* round : {"a", "b"}) {
    const std::vector<QRect> before = ShownWindows(session.Text(std::string("cine-") + round + ".before")),
                             after = ShownWindows(session.Text(std::string("cine-") + round + ".after"));
    ASSERT_EQ(before.size(), 1u) << "no cine window; " << session.Output();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(Describe(after[0]), Describe(before[0])) << "round " << round;
  }

  const auto chosen = [](QRgb p) { return qRed(p) == 0x39 && qGreen(p) == 0x71 && qBlue(p) == 0x71; };
  const auto white = [](QRgb p) { return qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) > 200; };
  for (const auto& [width, lefts, step] : {std::tuple{900, wide, 0}, {534, nullptr, 33}}) {
    for (int k = 0; k < 6; ++k) {
      SCOPED_TRACE("width " + std::to_string(width) + ", tab " + std::to_string(k));
      const QImage shot = session.Shot("tab" + std::to_string(k) + "-" + std::to_string(width));
      ASSERT_FALSE(shot.isNull());
      for (int j = 0; j < 6; ++j) {
        const int left = lefts ? lefts[j] : -1 + step * j;
        EXPECT_EQ(chosen(shot.pixel(267 + left + 6, 80)), j == k) << "tab " << j;
      }
      // The page's buttons end before the toolbar does (above the cine window's title).
      for (int y = 85; y < 138; ++y)
        for (int x = width - 3; x < width; ++x) EXPECT_FALSE(white(shot.pixel(x, y))) << x << "," << y;
    }
  }

  // A work area lower than the least host (340 of 349 pixels): the host keeps its least
  // height, over the panel as far as it must.
  const std::vector<QRect> over = ShownWindows(session.Text("over"));
  ASSERT_EQ(over.size(), 1u) << session.Output();
  EXPECT_EQ(Describe(over[0]), "0,51 900x349");
  // As seen right of the cine window: the toolbar (teal) ends 82 rows below the host's
  // top, where the viewports (black) begin, not 9 rows further down.
  const QImage shot = session.Shot("over");
  ASSERT_FALSE(shot.isNull());
  const auto teal = [](QRgb p) { return qGreen(p) - qRed(p) > 16 && qBlue(p) - qRed(p) > 16; };
  for (int y : {125, 136, 140}) {
    int toolbar = 0;
    for (int x = 560; x < 890; ++x) toolbar += teal(shot.pixel(x, y));
    EXPECT_EQ(toolbar > 165, y < 133) << "row " << y << ": " << toolbar << " of 330 pixels teal";
  }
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

// ---- the study in front after a link -----------------------------------------------

namespace fs = std::filesystem;

// The study of the files of Source (a folder of the session's medium) named in Files
// for another patient, served at /files/<Name>/ with an ETag each (so that a kept file
// is confirmed by a HEAD), with a list at /files/<Name>/list.txt; a file named in
// Missing answers 404. The link of the list.
std::string servedStudy(LocalHttpServer& Server, const TempFolder& Folder, const std::string& Source,
                        const std::vector<std::string>& Files, const char* Patient, const std::string& Name,
                        const std::string& Missing = "", int DelayMs = 0) {
  const fs::path root(Folder.path()), picked = root / ("picked-" + Name), study = root / ("study-" + Name);
  fs::create_directories(picked);
  for (const std::string& file : Files) fs::copy_file(root / "medium" / Source / file, picked / file);
  // Other UIDs for each study: the number of its name's first letter follows them.
  EXPECT_TRUE(PatientStudy(picked, study, Patient, ("." + std::to_string(static_cast<int>(Name[0]))).c_str()));
  std::string list;
  for (const std::string& file : Files) {
    const std::string target = "/files/" + Name + "/" + file;
    std::ifstream in(study / file, std::ios::binary);
    HttpRoute route = HttpRoute::Ok(std::string(std::istreambuf_iterator<char>(in), {}));
    route.headers.emplace_back("ETag", "\"" + Name + "-" + file + "\"");
    route.delayMs = DelayMs;
    if (file != Missing) Server.route(target, route);
    list += Server.url(target) + "\r\n";
  }
  Server.route("/files/" + Name + "/list.txt", HttpRoute::Ok(list));
  return "qorbo:TEXT:" + Server.url("/files/" + Name + "/list.txt");
}

// Shell functions for the links: link hands one over as a second start (which ends once
// the viewer has taken it); await_folders N [T] waits until N download folders are
// listed (at most T tenths of a second, 600 if not given); restart ends the viewer (the
// session's end) and starts it with the link;
// await_box waits for the program's error box (at most 60 s), notes it in the file
// named and answers it; answer_boxes answers each box that shows until none does (a
// busy machine may let a keypress go by, or show the next box late); await_viewer waits
// for the viewer window.
constexpr const char* kLinkFunctions =
    "link() { timeout -k 5 60 ./program/xlumo \"$1\" >>second.log 2>&1; }\n"
    "folders() { ls \"$XDG_CACHE_HOME\"/xlumo/portal/*/content.xml 2>/dev/null | wc -l; }\n"
    "await_folders() {\n"
    "  n=0\n"
    "  while [ $n -lt ${2:-600} ] && [ $(folders) -lt $1 ] && kill -0 $pid 2>/dev/null; do sleep 0.1; n=$((n + 1)); done\n"
    "}\n"
    "restart() {\n"
    "  kill -TERM $pid; wait $pid\n"
    "  ./program/xlumo \"$1\" >>xlumo.log 2>&1 &\n"
    "  pid=$!\n"
    "}\n"
    "answer_boxes() {\n"
    "  tries=0; w=$(box)\n"
    "  while [ -n \"$w\" ] && [ $tries -lt 10 ]; do\n"
    "    sleep 1; xdotool windowactivate --sync $w; xdotool key Return; sleep 1; w=$(box); tries=$((tries + 1))\n"
    "  done\n"
    "}\n"
    "await_box() {\n"
    "  n=0\n"
    "  while [ $n -lt 600 ]; do\n"
    "    if [ -n \"$(box)\" ]; then echo box >>\"$1\"; answer_boxes; return; fi\n"
    "    sleep 0.1; n=$((n + 1))\n"
    "  done\n"
    "}\n"
    "await_viewer() { await_size 1920 1080; }\n";

// The first viewport of the one monitor (layout of CT and MR studies), and the part of
// it that shows the middle of an image (await_picture looks at its middle row).
const QRect kFirstViewport(267, 82, 826, 499);
constexpr const char* kPictureRow = "600 331 240";
// The first patient of the browser with its study and two series.
const QRect kFirstBrowserPatient(0, 98, 266, 136);

// The study in the first viewport is the one of Expected (a screenshot with that study
// in front), not the one of Other.
void ExpectStudyInFront(const QImage& Shot, const QImage& Expected, const QImage& Other, const std::string& What) {
  ASSERT_FALSE(Shot.isNull() || Expected.isNull() || Other.isNull()) << What;
  std::string why;
  EXPECT_TRUE(ShowsPicture(Shot, kFirstViewport, &why)) << What << ": " << why;
  EXPECT_LT(Differing(Shot, Expected, kFirstViewport), 0.02) << What;
  EXPECT_GT(Differing(Shot, Other, kFirstViewport), 0.05) << What;
}

// Fault guarded: at a start from link B, whose files were all kept, an unfinished folder
// of an earlier link T was finished and its scan brought T's study in front of B's.
// B (the CT) is downloaded whole, T (two MR images, one answering 404) left incomplete;
// the viewer ends and starts again from B's link: B's study is in front, in the first
// viewport and selected in the browser, after T's folder was finished (its box).
TEST(PortalFrontXvfb, AtAStartFromALinkItsKeptStudyStaysInFrontOfAFolderFinished) {
  SKIP_WITHOUT_WINDOW_MANAGER();
  LocalHttpServer server(LocalHttpServer::Mode::Plain, 280000);
  server.route("/inc/delList.asp", HttpRoute::Ok("ok"));
  const std::string actions = std::string(kLinkFunctions) + ". ./links\nlink \"$B\"\nawait_folders 1\nsleep 2\nsettle b.bmp\n"
                              "link \"$T\"\nawait_folders 2\nawait_box t.box\nsleep 1\nsettle t.bmp\n"
                              "restart \"$B\"\nawait_viewer\nawait_box restart.box\nsleep 1\nanswer_boxes\nsettle final.bmp\n";
  WindowManagerSession session(kOneMonitor.Screen, "[WebPortal]\nUpAppStart=0\n", actions, 2);
  const std::string b = servedStudy(server, session.folder, "CT", {"IM00000", "IM00001", "IM00002"}, "FRONT^BERTA", "b");
  const std::string t =
      servedStudy(server, session.folder, "MR", {"S1IM001", "S2IM001"}, "FRONT^TONI", "t", "S2IM001");
  std::ofstream(session.folder / "links") << "B='" << b << "'\nT='" << t << "'\n";
  session.Run();
  ASSERT_EQ(session.status, 0);
  EXPECT_EQ(session.Text("t.box"), "box\n") << "T's missing file was not said; " << session.Output();
  EXPECT_EQ(session.Text("restart.box"), "box\n") << "T's folder was not finished at the start; " << session.Output();
  const QImage front = session.Shot("final"), b1 = session.Shot("b");
  ExpectStudyInFront(front, b1, session.Shot("t"), "after the start from B's link");
  // The browser lists B's patient first, before T's, with its study open and its shown
  // series selected, as it did below the sample's patient when B's link was first opened.
  const QImage listed = front.copy(kFirstBrowserPatient), first = b1.copy(kFirstBrowserPatient.translated(0, 132));
  EXPECT_LT(Differing(listed, first, listed.rect()), 0.03) << "B is not the one selected in the browser";
}

// Fault guarded: a link whose files were all kept opened no study at a start (the
// study was listed, every viewport stayed empty). L (the CT) and M (two MR images) are
// downloaded; the viewer then starts from L's link, whose folder is a saved one of the
// start, and later from M's, and L's link is handed over to it.
TEST(PortalFrontXvfb, AKeptStudyOpensAtAStartAndWhenHandedOver) {
  SKIP_WITHOUT_WINDOW_MANAGER();
  LocalHttpServer server(LocalHttpServer::Mode::Plain, 280000);
  server.route("/inc/delList.asp", HttpRoute::Ok("ok"));
  const std::string picture = kPictureRow;
  const std::string actions = std::string(kLinkFunctions) +
                              ". ./links\nlink \"$L\"\nawait_folders 1\nsleep 2\nsettle l.bmp\n"
                              "link \"$M\"\nawait_folders 2\nsleep 2\nsettle m.bmp\n"
                              "restart \"$L\"\nawait_viewer\nawait_picture cold.bmp " + picture + "\n"
                              "restart \"$M\"\nawait_viewer\nawait_picture cold_m.bmp " + picture + "\n"
                              "link \"$L\"\nawait_change handed.bmp cold_m.bmp\n";
  WindowManagerSession session(kOneMonitor.Screen, "[WebPortal]\nUpAppStart=0\n", actions, 2);
  const std::string l = servedStudy(server, session.folder, "CT", {"IM00000", "IM00001", "IM00002"}, "FRONT^LENA", "l");
  const std::string m = servedStudy(server, session.folder, "MR", {"S1IM001", "S2IM001"}, "FRONT^MAX", "m");
  std::ofstream(session.folder / "links") << "L='" << l << "'\nM='" << m << "'\n";
  session.Run();
  ASSERT_EQ(session.status, 0);
  // Each start and the hand-over found the files kept: the HEADs, and no GET again.
  int gets = 0, heads = 0;
  for (const HttpRequest& request : server.requests())
    if (request.target.find("/IM0000") != std::string::npos) (request.method == "HEAD" ? heads : gets) += 1;
  EXPECT_EQ(gets, 3);
  EXPECT_EQ(heads, 6);
  const QImage l1 = session.Shot("l"), m1 = session.Shot("m");
  ExpectStudyInFront(session.Shot("cold"), l1, m1, "at a start from L's link");
  ExpectStudyInFront(session.Shot("cold_m"), m1, l1, "at a start from M's link");
  ExpectStudyInFront(session.Shot("handed"), l1, m1, "L's link handed over");
}

// The neighbours: a folder handed over opens its study in front of the link's, and of
// two links one after the other the later one ends in front, also when the earlier one's
// files arrive after the later one's study opened (N's files come slowly; L's were kept).
TEST(PortalFrontXvfb, TheLaterOfTwoLinksEndsInFrontAndAFolderHandedOverOpens) {
  SKIP_WITHOUT_WINDOW_MANAGER();
  LocalHttpServer server(LocalHttpServer::Mode::Plain, 280000);
  server.route("/inc/delList.asp", HttpRoute::Ok("ok"));
  const std::string actions = std::string(kLinkFunctions) +
                              ". ./links\nlink \"$L\"\nawait_folders 1\nsleep 2\nsettle l.bmp\n"
                              "link \"$N\"\nlink \"$L\"\nawait_folders 2\nsleep 2\nsettle burst.bmp\n"
                              "link \"PATH:$PWD/medium/MR\"\nawait_change folder.bmp burst.bmp\n";
  WindowManagerSession session(kOneMonitor.Screen, "[WebPortal]\nUpAppStart=0\n", actions, 2);
  const std::string l = servedStudy(server, session.folder, "CT", {"IM00000", "IM00001", "IM00002"}, "FRONT^LENA", "l");
  const std::string n =
      servedStudy(server, session.folder, "MR", {"S1IM001", "S2IM001"}, "FRONT^NORA", "n", "", 3000);
  std::ofstream(session.folder / "links") << "L='" << l << "'\nN='" << n << "'\n";
  session.Run();
  ASSERT_EQ(session.status, 0);
  const QImage l1 = session.Shot("l"), burst = session.Shot("burst"), folder = session.Shot("folder");
  ExpectStudyInFront(burst, l1, folder, "after N's files came");
  std::string why;
  EXPECT_TRUE(ShowsPicture(folder, kFirstViewport, &why)) << why;
  EXPECT_GT(Differing(folder, l1, kFirstViewport), 0.05) << "the folder handed over did not open";
}

// Fault guarded: a link's kept study clicked while another link's large series still
// loaded never came to the front, and no box said why: its opening was dropped while the
// series loaded. B (two MR images) is downloaded first; then A (a CT of 300 slices)
// arrives and its series loads; B's link is clicked again meanwhile: A's load gives way,
// and B's patient is in the first viewport at the end.
// Fault guarded: B clicked while another link's folder was scanned opened B, and the
// scan's end then opened its own study over it. Links C, D and E (a CT of 60 slices
// each) arrive one after the other, and B is clicked 0, 0.5 and 1 s after the last of
// their files is in: B's patient is in the first viewport at the end of each.
TEST(PortalFrontXvfb, ALinkClickedWhileALargeSeriesLoadsOrAScanRunsEndsInFront) {
  SKIP_WITHOUT_WINDOW_MANAGER();
  LocalHttpServer server(LocalHttpServer::Mode::Plain, 480000);
  server.route("/inc/delList.asp", HttpRoute::Ok("ok"));
  // row FILE X Y W: the bytes of W pixels of a row of a screenshot; await_load: until the
  // first viewport's middle row shows a picture other than b.bmp's there (A's load began);
  // await_files N: until the download folders hold N files of CT slices.
  const std::string picture = kPictureRow;
  const std::string actions =
      std::string(kLinkFunctions) +
      "row() {\n"
      "  bits=$(od -An -t u4 -j 10 -N 4 \"$1\"); w=$(od -An -t d4 -j 18 -N 4 \"$1\"); h=$(od -An -t d4 -j 22 -N 4 \"$1\")\n"
      "  tail -c +$((bits + 1 + (h - 1 - $3) * ((w * 3 + 3) / 4 * 4) + $2 * 3)) \"$1\" | head -c $(($4 * 3)) | od -An\n"
      "}\n"
      "await_load() {\n"
      "  n=0; while [ $n -lt 600 ]; do \"$grab\" loading.bmp\n"
      "    shows_picture loading.bmp " + picture + " &&\n"
      "      [ \"$(row loading.bmp " + picture + ")\" != \"$(row b.bmp " + picture + ")\" ] && return\n"
      "    sleep 0.1; n=$((n + 1))\n"
      "  done\n"
      "}\n"
      "slices() { find \"$XDG_CACHE_HOME\"/xlumo/portal -name 'IM0*' 2>/dev/null | wc -l; }\n"
      "await_files() { n=0; while [ $n -lt 1200 ] && [ $(slices) -lt $1 ]; do sleep 0.05; n=$((n + 1)); done; }\n"
      "round() { link \"$1\"; await_files $2; sleep $3; link \"$B\"; await_folders $4; sleep 2; settle $5.bmp; }\n"
      ". ./links\nlink \"$B\"\nawait_folders 1\nsleep 2\nsettle b.bmp\n"
      "link \"$A\"\nawait_folders 2\nawait_load\nlink \"$B\"\n"
      "sleep 2\nsettle final.bmp\n"
      "round \"$C\" 362 0 3 c\nround \"$D\" 423 0.5 4 d\nround \"$E\" 484 1 5 e\n";
  WindowManagerSession session(kOneMonitor.Screen, "[WebPortal]\nUpAppStart=0\n", actions, 2);
  ASSERT_EQ(RunProgram({XLUMO_BUILD_DIR "/tools/bin/make-sample-medium", session.folder / "large", "300"}), 0);
  ASSERT_EQ(RunProgram({XLUMO_BUILD_DIR "/tools/bin/make-sample-medium", session.folder / "mid", "60"}), 0);
  const auto slicesOf = [](int Count) {
    std::vector<std::string> slices;
    for (int i = 0; i <= Count; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "IM%05d", i);
      slices.push_back(name);
    }
    return slices;
  };
  const std::string b = servedStudy(server, session.folder, "MR", {"S1IM001", "S2IM001"}, "FRONT^BERT", "b");
  const std::string a = servedStudy(server, session.folder, "../large/CT", slicesOf(300), "FRONT^ANNA", "a");
  std::ofstream links(session.folder / "links");
  links << "A='" << a << "'\nB='" << b << "'\n";
  for (const auto& [name, patient] : {std::pair{"c", "FRONT^CARL"}, {"d", "FRONT^DORA"}, {"e", "FRONT^EMIL"}})
    links << static_cast<char>(std::toupper(name[0])) << "='"
          << servedStudy(server, session.folder, "../mid/CT", slicesOf(60), patient, name) << "'\n";
  links.close();
  session.Run();
  ASSERT_EQ(session.status, 0);
  // B's files were kept: its later clicks asked for their heads only.
  int gets = 0;
  for (const HttpRequest& request : server.requests())
    if (request.method == "GET" && request.target.rfind("/files/b/S", 0) == 0) ++gets;
  EXPECT_EQ(gets, 2);
  const QImage loading = session.Shot("loading"), final = session.Shot("final"), b1 = session.Shot("b");
  std::string why;
  EXPECT_TRUE(ShowsPicture(loading, kFirstViewport, &why)) << "A's series did not load: " << why;
  ExpectStudyInFront(final, b1, loading, "B's link clicked while A's series loaded");
  for (const char* round : {"c", "d", "e"})
    ExpectStudyInFront(session.Shot(round), b1, loading, std::string("B's link clicked after ") + round + "'s files");
}

// Fault guarded: a kept study clicked while an old download folder was pruned ended
// behind the study whose arrival began the prune. Old folders O, P and Q (500 small
// images each) and kept links B, C and D are downloaded; the viewer starts again from
// D's link, keeping six folders. Links E, F and G each prune the oldest folder, and B, C
// and D in turn are clicked two thirds into it, a third into it and as it begins: the
// kept patient is in the first viewport each time.
TEST(PortalFrontXvfb, AKeptLinkClickedWhileAnOldFolderIsPrunedEndsInFront) {
  SKIP_WITHOUT_WINDOW_MANAGER();
  constexpr int kOld = 500;
  LocalHttpServer server(LocalHttpServer::Mode::Plain, 600000);
  server.route("/inc/delList.asp", HttpRoute::Ok("ok"));
  // left F: the files in folder F; oldest: the first folder of dirs.txt with old images
  // (the one a prune takes first); waiting: a start waits for the viewer's answer.
  // round LINK LEFT KEPT NAME: LINK's arrival prunes the oldest folder; once that holds
  // LEFT files or fewer (looked at without a process, at most 120 s), the viewer is held
  // (SIGSTOP) until KEPT's start waits for it, so that the click comes at that moment.
  // "moments": the files left when the viewer was held and when it had taken the click.
  const std::string actions =
      std::string(kLinkFunctions) +
      "portal=\"$XDG_CACHE_HOME\"/xlumo/portal\n"
      "left() { ls \"$1\" 2>/dev/null | wc -l; }\n"
      "oldest() { tr -d '\\r' <\"$portal/dirs.txt\" | while read -r f; do [ -e \"$f/T00000\" ] && echo \"$f\" && break; done; }\n"
      "waiting() { [ $(grep -c \" $XDG_RUNTIME_DIR/xlumo/instance.sock$\" /proc/net/unix) -ge 2 ]; }\n"
      "round() {\n"
      "  old=$(oldest); k=$2; kept=$3; name=$4; i=0; until=$(($(date +%s) + 120)); link \"$1\"\n"
      "  while :; do\n"
      "    set -- \"$old\"/*; [ -d \"$old\" ] || set --; [ $# -le $k ] && break; i=$((i + 1))\n"
      "    [ $((i % 200)) -eq 0 ] && [ $(date +%s) -ge $until ] && break\n"
      "  done\n"
      "  kill -STOP $pid; held=$#; link \"$kept\" & l=$!\n"
      "  n=0; while [ $n -lt 600 ] && ! waiting; do sleep 0.05; n=$((n + 1)); done\n"
      "  kill -CONT $pid; wait $l; echo \"$held $(left \"$old\")\" >>moments\n"
      "  n=0; while [ $n -lt 600 ] && [ -e \"$old\" ]; do sleep 0.1; n=$((n + 1)); done\n"
      "  await_folders 6; sleep 2; answer_boxes; settle $name.bmp\n"
      "}\n"
      ". ./links\n"
      "link \"$O\"; await_folders 1 1200; link \"$P\"; await_folders 2 1200; link \"$Q\"; await_folders 3 1200\n"
      "link \"$B\"; await_folders 4; sleep 2; settle b.bmp\n"
      "link \"$C\"; await_folders 5; sleep 2; settle c.bmp\n"
      "link \"$D\"; await_folders 6; sleep 2; settle d.bmp\n"
      "restart \"$D\"\nawait_viewer\nsleep 3\nanswer_boxes\n"
      "round \"$E\" " + std::to_string(kOld / 3) + " \"$B\" e\n"
      "round \"$F\" " + std::to_string(kOld * 2 / 3) + " \"$C\" f\n"
      "round \"$G\" " + std::to_string(kOld - 1) + " \"$D\" g\n";
  WindowManagerSession session(kOneMonitor.Screen, "[WebPortal]\nUpAppStart=0\nMaxDownloads=6\n", actions, 2);
  // The old images: 8 x 8 pixels, one patient.
  std::vector<std::string> small;
  const fs::path smallFolder = fs::path(session.folder.path()) / "small";
  fs::create_directories(smallFolder);
  for (int i = 0; i < kOld; ++i) {
    dicomfiles::Image image;
    image.patientName = "OLD^OTTO";
    image.instanceNumber = std::to_string(i + 1);
    image.sopUid += "." + std::to_string(i + 1);
    char name[16];
    std::snprintf(name, sizeof name, "T%05d", i);
    ASSERT_TRUE(dicomfiles::write(image, smallFolder / name));
    small.push_back(name);
  }
  const std::vector<std::string> mr = {"S1IM001", "S2IM001"}, ct = {"IM00000", "IM00001", "IM00002"};
  const std::tuple<const char*, const char*, const char*, const std::vector<std::string>*> served[] = {
      {"o", "FRONT^OLGA", "../small", &small}, {"p", "FRONT^PAUL", "../small", &small},
      {"q", "FRONT^QUIRIN", "../small", &small}, {"b", "FRONT^BERT", "MR", &mr},
      {"c", "FRONT^CLARA", "MR", &mr},          {"d", "FRONT^DIRK", "MR", &mr},
      {"e", "FRONT^EMIL", "CT", &ct},           {"f", "FRONT^FRIDA", "CT", &ct},
      {"g", "FRONT^GUSTAV", "CT", &ct}};
  std::ofstream links(session.folder / "links");
  for (const auto& [name, patient, source, files] : served)
    links << static_cast<char>(std::toupper(name[0])) << "='"
          << servedStudy(server, session.folder, source, *files, patient, name) << "'\n";
  links.close();
  session.Run();
  ASSERT_EQ(session.status, 0);
  // Each click came while its prune ran: files were left when the viewer took it.
  std::istringstream moments(session.Text("moments"));
  for (const int left : {kOld / 3, kOld * 2 / 3, kOld - 1}) {
    int held = -1, taken = -1;
    moments >> held >> taken;
    EXPECT_TRUE(held > 0 && held <= left && taken > 0) << "held at " << held << " files, taken at " << taken;
  }
  // The kept links' files were fetched once: their clicks in the prunes asked for heads.
  for (const char* kept : {"/files/b/S", "/files/c/S", "/files/d/S"}) {
    int gets = 0;
    for (const HttpRequest& request : server.requests())
      if (request.method == "GET" && request.target.rfind(kept, 0) == 0) ++gets;
    EXPECT_EQ(gets, 2) << kept;
  }
  // The CT of the start is each new link's picture, under another patient.
  const QImage other = session.Shot("start");
  for (const auto& [round, kept] : {std::pair{"e", "b"}, {"f", "c"}, {"g", "d"}})
    ExpectStudyInFront(session.Shot(round), session.Shot(kept), other,
                       std::string(kept) + " clicked in the prune after " + round + "'s files");
}

}  // namespace

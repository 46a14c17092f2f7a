// The real program's windows under a window manager (Openbox on Xvfb), on one monitor
// and on the second of two: a modal window stays above the program's stay-on-top tools
// as a titled dialog of its viewer, the windows opened from a monitor lie on it, the
// image keys work after every window that the toolbar opens, the restore of one viewer
// window brings back the whole program with the keys where they were, and the keys
// follow the window manager's activation of either monitor's viewer. A second start
// ends while the box about its folder is open, the scout line stays at the slice shown
// after a series went onto the Printer Tool's page, and the session's end or the window
// manager's close during a print ends the program. Two sessions, one per screen, run
// once for all cases; screenshots are kept in the build folder's screenshots folder.
#include "WindowManagerSession.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// What each session does at its end: the cases of the program's end.
std::string oneMonitorEndActions();
std::string secondMonitorEndActions();

// The window's id as the window manager's lists write it.
std::string hexId(const std::string& Id) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%lx", std::strtoul(Id.c_str(), nullptr, 10));
  return text;
}

size_t countOf(const std::string& Text, const std::string& Word) {
  size_t n = 0;
  for (size_t at = Text.find(Word); at != std::string::npos; at = Text.find(Word, at + 1)) ++n;
  return n;
}

// A window that the toolbar opens: a click at X, Y (after the click on a tab at TabX
// when it stands on another page), then the window manager's close, or a click at
// CloseX, CloseY of the window.
struct TKeyRow {
  const char* Name;
  int X, Y;
  int TabX = 0;
  int CloseX = 0, CloseY = 0;
  // The session's actions: the window opened and closed; its facts as keys_NAME.
  std::string Actions() const {
    const std::string facts = std::string("keys_") + Name;
    std::string a = TabX ? "xdotool mousemove " + std::to_string(TabX) + " 13 click 1\nsleep 1\n" : "";
    a += OpenWindow(X, Y, facts);
    if (!CloseX) return a + "close_it\n";
    return a + "eval $(xdotool getwindowgeometry --shell \"$(cat " + facts + ".id)\")\nxdotool mousemove $((X + " +
           std::to_string(CloseX) + ")) $((Y + " + std::to_string(CloseY) +
           ")) click 1\nawait_active != \"$viewer\"\n";
  }
};

// Every window that the toolbar of the one monitor opens, each closed by the window
// manager's close, the About box also by its own button; the palette choice of the 3D
// view on the second page.
std::vector<TKeyRow> keyRows() {
  const TMonitorCase& c = kOneMonitor;
  return {
      {"about_by_its_button", 1860, 13, 0, 337, 267},
      {"about", 1860, 13},
      {"presets", c.Button(1), 55},
      {"cine", c.Button(2), 55},
      {"monitor_setup", c.Button(3), 55},
      {"settings", c.Button(4), 55},
      {"print", c.Button(5), 55},
      {"template_editor", c.Button(6), 55},
      {"overlay_editor", c.Button(7), 55},
      {"palette", c.ToolbarLeft + 9 * 62 + 13, 40, c.ToolbarLeft + 163},
  };
}

// The lines "Serie" and "Bild" of the CT's viewport on the one monitor.
const QRect kImageLines(1096, 530, 104, 30);

// On the one monitor: Monitor Setup over the Printer Tool, then a press on the tool's X;
// then the image keys: a click on the CT, each window of the table opened and closed
// followed by the Right key, and as the reference the same number of Right keys after a
// click on the CT and a return to its first image.
std::string oneMonitorActions() {
  const TMonitorCase& c = kOneMonitor;
  std::string actions =
      "xdotool mousemove " + std::to_string(c.ToolbarLeft + 1300) +
      " 55 click 1\nsleep 0.5\nfacts \"$(xdotool getactivewindow)\" viewer\n" + Click(c.Button(5), 55, "print") +
      Click(c.Button(3), 55, "monitor_setup") +
      "eval $(xdotool getwindowgeometry --shell \"$(cat print.id)\")\nclick $((X + 714)) $((Y + 14)) pressed\n"
      "xprop -root _NET_CLIENT_LIST_STACKING >stacking\nviewer=$(cat viewer.id)\nclose_it\n"
      "xdotool mousemove $((X + 714)) $((Y + 14)) click 1\nsleep 1\n"
      "xdotool mousemove 1500 450 click 1\nsleep 1\nviewer=$(xdotool getactivewindow)\necho $viewer >keys_viewer.id\n"
      "settle keys_start.bmp\n";
  const std::vector<TKeyRow> rows = keyRows();
  for (const TKeyRow& row : rows)
    actions += row.Actions() + "xdotool key Right\nsleep 0.5\n\"$grab\" keys_" + row.Name + ".bmp\n";
  return actions + "settle keys_end.bmp\nxdotool mousemove 1500 450 click 1\nsleep 0.5\n" +
         "xdotool key --repeat 30 --repeat-delay 50 Left\nxdotool key --repeat " + std::to_string(rows.size()) +
         " --repeat-delay 50 Right\nsettle keys_reference.bmp\n" + oneMonitorEndActions();
}

// The CT's slices dragged from the browser row at From onto the middle of the Printer
// Tool's page in small steps, as a hand does; at the end the pointer moves so that the
// middle of the drag picture (207 x 52), which is where it drops, lies there.
std::string dragOntoPage(const std::string& Tool, const QPoint& From) {
  const std::string x = std::to_string(From.x()), y = std::to_string(From.y());
  return "eval $(xdotool getwindowgeometry --shell \"$(cat " + Tool + ".id)\")\ntx=$((X + 263)); ty=$((Y + 298))\n"
         "xdotool mousemove " + x + " " + y + " mousedown 1\nsleep 0.3\n"
         // Small steps until the drag begins (its picture shows), at most 80 pixels.
         "n=0\nwhile [ $n -lt 40 ] && [ -z \"$(window_of_size 207 52)\" ]; do\n"
         "  n=$((n + 1)); xdotool mousemove $((" + x + " - 2 * n)) $((" + y + " + 2 * n)); sleep 0.2\n"
         "done\n"
         "for i in 1 2 3 4 5 6 7 8 9 10; do\n"
         "  xdotool mousemove $((" + x + " + (tx - " + x + ") * i / 10)) $((" + y + " + (ty - " + y +
         ") * i / 10)); sleep 0.1\n"
         "done\n"
         "eval $(xdotool getwindowgeometry --shell \"$(window_of_size 207 52)\"); wx=$((X + 103)); wy=$((Y + 26))\n"
         "eval $(xdotool getmouselocation --shell); xdotool mousemove $((X + tx - wx)) $((Y + ty - wy))\n"
         "sleep 0.3\nxdotool mouseup 1\n";
}

// The page in the grid "1 x 1" (the wheel over the layout list, to its first entry): a
// page for each slice; then "Drucken", and the wait for the print status window.
std::string printOnePerPage(const std::string& Tool) {
  return "eval $(xdotool getwindowgeometry --shell \"$(cat " + Tool + ".id)\")\n"
         "xdotool mousemove $((X + 631)) $((Y + 183)) click --repeat 12 --delay 50 4\nsleep 0.5\n"
         "xdotool mousemove $((X + 685)) $((Y + 529)) click 1\nawait_size 370 136\n"
         "[ -n \"$(window_of_size 370 136)\" ] && echo printing >print.state\n";
}

// A second start with a folder that does not exist: its status and milliseconds; once
// the running viewer's box about the folder shows, up to 10 s for the start's end while
// the box stays open; then the box answered.
constexpr const char* kSecondStartWithAMissingFolder =
    "( begin=$(date +%s%N); program/xlumo 'PATH:/xlumo-test/gibt es nicht' >second_start.log 2>&1\n"
    "  echo $? >second_start.status; echo $((($(date +%s%N) - begin) / 1000000)) >second_start.took ) &\n"
    "n=0; while [ $n -lt 300 ] && [ -z \"$(box)\" ]; do sleep 0.1; n=$((n + 1)); done\n"
    "[ -n \"$(box)\" ] && echo box >second_start.state\n"
    "n=0; while [ $n -lt 100 ] && [ ! -f second_start.status ]; do sleep 0.1; n=$((n + 1)); done\n"
    "[ -f second_start.status ] && [ -n \"$(box)\" ] && echo ended_while_the_box_was_open >>second_start.state\n"
    "xdotool windowactivate --sync \"$(box)\" 2>/dev/null; xdotool key Return\n"
    "n=0; while [ $n -lt 300 ] && [ ! -f second_start.status ]; do sleep 0.1; n=$((n + 1)); done\n";

// After the keys: a second start with a missing folder; then the Printer Tool, the CT's
// slices (at the slice the keys left) dragged onto its page and the tool closed by its
// X, each moment as a still screen; then the tool again, the page printed a slice a
// page, and the session's end (SIGTERM) during the print.
std::string oneMonitorEndActions() {
  // The key cases end on the toolbar's second page: back to its first.
  return std::string(kSecondStartWithAMissingFolder) + "xdotool mousemove " +
         std::to_string(kOneMonitor.ToolbarLeft + 53) + " 13 click 1\nsettle scout_before.bmp\n" +
         OpenWindow(kOneMonitor.Button(5), 55, "printer") + dragOntoPage("printer", QPoint(90, 200)) +
         "settle scout_dropped.bmp\n"
         "eval $(xdotool getwindowgeometry --shell \"$(cat printer.id)\")\n"
         "xdotool mousemove $((X + 714)) $((Y + 14)) click 1\nawait_active != \"$viewer\"\nsettle scout_after.bmp\n" +
         OpenWindow(kOneMonitor.Button(5), 55, "printer") + printOnePerPage("printer") +
         "mark\nkill -TERM $pid\nawait_end\n";
}

// The lines "Serie" and "Bild" of the upper left viewport of each of two monitors.
const QRect kFirstImageLines(1096, 530, 104, 30), kSecondImageLines(1922, 530, 104, 30);

// After the restores, with the keys on the first monitor: the second monitor's viewer
// activated by the window manager, as Alt+Tab or a taskbar does it, and Right; the
// first's likewise; then the first's toolbar minimises the program, the second's viewer
// is activated, and Right. Then the editors closed, the CT's slices from this monitor's
// browser dragged onto the Printer Tool's page, the page printed a slice a
// page, and the window manager's close of the second monitor's viewer during the print.
std::string secondMonitorEndActions() {
  return std::string(
             "xdotool windowactivate \"$(cat second)\" 2>/dev/null\nawait_active != \"$(cat second)\"\n"
             "xdotool key Right\nsettle activated_second_right.bmp\n"
             "xdotool windowactivate \"$(cat first)\" 2>/dev/null\nawait_active != \"$(cat first)\"\n"
             "xdotool key Right\nsettle activated_first_right.bmp\n"
             "xdotool mousemove ") +
         std::to_string(kOneMonitor.ToolbarLeft + 1609) +
         " 13 click 1\nawait_all Iconic\n"
         "xdotool windowactivate \"$(cat second)\" 2>/dev/null\nrestored_as \"$(cat second)\"\nxdotool key Right\n"
         "settle restored_second_right.bmp\n"
         "tools='" XLUMO_BUILD_DIR "/tools/bin'\n"
         // The editors, which lie over the tool's page, closed; gone before the drag.
         "shown_now() { xprop -id $1 WM_STATE 2>/dev/null | grep -q 'state: Normal'; }\n"
         "for w in template_editor overlay_editor; do\n"
         "  \"$tools/close-window\" \"$(cat $w.id)\"\n"
         "  n=0; while [ $n -lt 300 ] && shown_now \"$(cat $w.id)\"; do sleep 0.1; n=$((n + 1)); done\n"
         "done\n" +
         dragOntoPage("print", QPoint(3650, 203)) + "settle dropped.bmp\n" + printOnePerPage("print") +
         "mark\n\"$tools/close-window\" --wm \"$(cat second)\"\nawait_end\n";
}

// On the second monitor: the Printer Tool and both editors, then Monitor Setup over them
// and a press on the overlay editor; then the CT's slices in the upper left viewport,
// the toolbar's minimise, the activation of this monitor's viewer window, as a taskbar
// does it, and the Right key. Then the same from the first monitor: a click on its
// slices, its toolbar's minimise, the activation of its viewer and the Right key.
std::string secondMonitorActions() {
  const TMonitorCase& c = kSecondOfTwo;
  return "xdotool mousemove " + std::to_string(c.ToolbarLeft + 1300) +
         " 55 click 1\nsleep 0.5\nfacts \"$(xdotool getactivewindow)\" viewer\n" +
         OpenWindow(c.Button(5), 55, "print") + OpenWindow(c.Button(6), 55, "template_editor") +
         OpenWindow(c.Button(7), 55, "overlay_editor") + "settle before.bmp\n" +
         OpenWindow(c.Button(3), 55, "monitor_setup") +
         "settle monitor_setup.bmp\n"
         "eval $(xdotool getwindowgeometry --shell \"$(cat overlay_editor.id)\")\nclick $((X + 10)) $((Y + 50)) pressed\n"
         "xprop -root _NET_CLIENT_LIST_STACKING >stacking\nviewer=$(cat viewer.id)\nclose_it\n"
         "for w in $(xdotool search --onlyvisible --pid $pid); do\n"
         "  eval $(xdotool getwindowgeometry --shell $w)\n"
         "  if [ $WIDTH -eq 1920 ] && [ $HEIGHT -eq 1080 ]; then\n"
         "    echo $w >>shown; [ $X -eq 1920 ] && echo $w >second; [ $X -eq 0 ] && echo $w >first\n"
         "  fi\n"
         "done\n"
         "cat print.id template_editor.id overlay_editor.id >>shown\n"
         "states() { for w in $(cat shown); do xprop -id $w WM_STATE | grep 'window state' >>\"$1\"; done; }\n"
         // "await_all STATE": until every window shown is in that state (at most 20 s);
         // "restored_as W": until all are Normal and W has the focus, then for a still
         // screen into restored_as.bmp, and W has the focus still.
         "all_in() { for w in $(cat shown); do xprop -id $w WM_STATE | grep -q \"state: $1\" || return 1; done; }\n"
         "await_all() { n=0; while [ $n -lt 200 ] && ! all_in \"$1\"; do sleep 0.1; n=$((n + 1)); done; }\n"
         "restored_as() { await_all Normal; await_active != \"$1\"; settle restored_as.bmp; await_active != \"$1\"; }\n"
         // The slices by a double click on their row of this monitor's browser, again while
         // the viewport shows no picture: on a busy machine the server may see the two
         // clicks too far apart for a double click.
         "xdotool mousemove 2100 300 click 1\nn=0\n"
         "while [ $n -lt 3 ]; do\n"
         "  xdotool mousemove 3650 203 click --repeat 2 --delay 80 1\n"
         "  await_picture slices.bmp 1930 300 500 20 && break; n=$((n + 1))\n"
         "done\n"
         "xdotool mousemove 2100 300 click 1\nsettle second_before.bmp\n"
         // The minimise button: the second of the window buttons at the toolbar's right end.
         "xdotool mousemove " +
         std::to_string(c.ToolbarLeft + 1609) + " 13 click 1\nawait_all Iconic\nstates minimised\n"
         "xdotool windowactivate \"$(cat second)\" 2>/dev/null\nrestored_as \"$(cat second)\"\nstates restored\n"
         "mv restored_as.bmp restored.bmp\nxdotool key Right\nsettle second_right.bmp\n"
         "xdotool mousemove 1500 450 click 1\nsettle first_before.bmp\n"
         "xdotool mousemove " +
         std::to_string(kOneMonitor.ToolbarLeft + 1609) + " 13 click 1\nawait_all Iconic\n"
         "xdotool windowactivate \"$(cat first)\" 2>/dev/null\nrestored_as \"$(cat first)\"\nxdotool key Right\n"
         "settle first_right.bmp\n" + secondMonitorEndActions();
}

class ProgramWindowsUnderOpenbox : public testing::Test {
protected:
  static void SetUpTestSuite() {
    if (!CanRunWindowManagerSession()) return;
    One = std::make_unique<WindowManagerSession>(kOneMonitor.Screen, kOneMonitor.Settings, oneMonitorActions(), 16);
    // 16 slices: a print of a slice a page runs long enough for the close to come during it.
    Second =
        std::make_unique<WindowManagerSession>(kSecondOfTwo.Screen, kSecondOfTwo.Settings, secondMonitorActions(), 16);
    std::thread second([] { Second->Run(); });
    One->Run();
    second.join();
    One->Prefix = "windows_one_";
    Second->Prefix = "windows_second_";
  }
  static void TearDownTestSuite() {
    One.reset();
    Second.reset();
  }
  void SetUp() override {
    SKIP_WITHOUT_WINDOW_MANAGER();
    ASSERT_EQ(One->status, 0);
    ASSERT_EQ(Second->status, 0);
  }

  static std::unique_ptr<WindowManagerSession> One, Second;
};

std::unique_ptr<WindowManagerSession> ProgramWindowsUnderOpenbox::One;
std::unique_ptr<WindowManagerSession> ProgramWindowsUnderOpenbox::Second;

// Fault: Monitor Setup opened inside the stay-on-top Printer Tool and below it, with no
// owner, no title and no dialog type, and as a modal window it left every click of the
// program ignored. It is a titled dialog of the viewer whose toolbar opened it, drawn
// above the program's stay-on-top tools, also after a press on one of them, and it
// keeps the keys.
TEST_F(ProgramWindowsUnderOpenbox, MonitorSetupIsATitledDialogOfItsViewerAboveTheTools) {
  struct Case {
    const TMonitorCase& Monitor;
    const WindowManagerSession& Session;
    std::vector<std::string> Tools;  // open below it, the last one pressed
    const char* Before;              // the shot before it opened
  };
  for (const Case& c : {Case{kOneMonitor, *One, {"print"}, "print"},
                        Case{kSecondOfTwo, *Second, {"print", "template_editor", "overlay_editor"}, "before"}}) {
    SCOPED_TRACE(c.Monitor.Name);
    const WindowManagerSession& s = c.Session;
    const std::string setupId = s.Text("monitor_setup.id");
    ASSERT_NE(setupId, s.Text(c.Tools.back() + ".id")) << "Monitor Setup did not take the focus";
    EXPECT_NE(s.Text("monitor_setup.title").find("= \"Monitor Setup\""), std::string::npos)
        << s.Text("monitor_setup.title");
    const std::string props = s.Text("monitor_setup.props");
    EXPECT_NE(props.find("= _NET_WM_WINDOW_TYPE_DIALOG"), std::string::npos) << props;
    EXPECT_NE(props.find("window id # " + hexId(s.Text("viewer.id"))), std::string::npos)
        << "not owned by its viewer: " << props;
    const QRect setup = s.Geometry("monitor_setup");
    const QImage before = s.Shot(c.Before), shown = s.Shot("monitor_setup"), pressed = s.Shot("pressed");
    ASSERT_FALSE(before.isNull() || shown.isNull() || pressed.isNull()) << s.Output();
    EXPECT_GT(Differing(before, shown, setup), 0.3) << "Monitor Setup did not show";
    EXPECT_LT(Differing(shown, pressed, setup), 0.02) << "Monitor Setup went behind the tool pressed";
    EXPECT_EQ(s.Text("pressed.id"), setupId);
    const std::string stacking = s.Text("stacking");
    for (const std::string& tool : c.Tools) {
      const size_t toolAt = stacking.find(hexId(s.Text(tool + ".id")));
      ASSERT_NE(toolAt, std::string::npos) << tool << " is not listed: " << stacking;
      EXPECT_GT(stacking.find(hexId(setupId)), toolAt) << "stacked below " << tool << ": " << stacking;
    }
  }
}

// Fault: opened from the second monitor's toolbar, these windows were centred on the
// whole desktop and lay half on each monitor. They lie whole on the second one.
TEST_F(ProgramWindowsUnderOpenbox, WindowsOpenedFromTheSecondMonitorLieOnIt) {
  std::set<std::string> ids;
  for (const char* name : {"print", "template_editor", "overlay_editor", "monitor_setup"}) {
    SCOPED_TRACE(name);
    ids.insert(Second->Text(std::string(name) + ".id"));
    EXPECT_NE(Second->Text(std::string(name) + ".id"), Second->Text("viewer.id")) << "no window opened";
    const QRect r = Second->Geometry(name);
    EXPECT_GT(r.width(), 500) << "no window of its own took the focus";
    EXPECT_TRUE(kSecondOfTwo.Monitor.contains(r)) << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
  }
  EXPECT_EQ(ids.size(), 4u);
}

// Fault: after the About box closed, the arrow keys did nothing until the viewport was
// clicked again. After every window that the toolbar opens has closed, the Right key
// steps the image of the viewport clicked at the start: at the end it shows the image
// that as many Right keys show after a click on it.
TEST_F(ProgramWindowsUnderOpenbox, TheImageKeysWorkAfterEveryWindowTheToolbarOpens) {
  const std::string viewer = One->Text("keys_viewer.id");
  QImage before = One->Shot("keys_start");
  const QImage end = One->Shot("keys_end"), reference = One->Shot("keys_reference");
  ASSERT_FALSE(before.isNull() || end.isNull() || reference.isNull()) << One->Output();
  std::string stuck;
  for (const TKeyRow& row : keyRows()) {
    SCOPED_TRACE(row.Name);
    EXPECT_NE(One->Text(std::string("keys_") + row.Name + ".id"), viewer) << "no window opened";
    // Taken without waiting for a still screen: only to name the windows after which
    // the key did nothing.
    const QImage after = One->Shot(std::string("keys_") + row.Name);
    if (!after.isNull() && Differing(before, after, kImageLines) == 0) stuck += std::string(" ") + row.Name;
    before = after;
  }
  EXPECT_GT(Differing(One->Shot("keys_start"), end, kImageLines), 0.002) << "no step at all";
  EXPECT_EQ(Differing(end, reference, kImageLines), 0) << "the keys stopped after:" << stuck;
}

// Fault: after the toolbar's minimise, activating the second monitor's viewer window, as
// a taskbar does, restored only that one. Both viewer windows come back, and the tool
// windows shown with them.
TEST_F(ProgramWindowsUnderOpenbox, RestoringOneViewerWindowRestoresTheWholeProgram) {
  // What a person sees: the program as it was just before the minimise, on both monitors.
  const QImage before = Second->Shot("second_before"), restored = Second->Shot("restored");
  ASSERT_FALSE(before.isNull() || restored.isNull()) << Second->Output();
  EXPECT_LT(Differing(before, restored, QRect(0, 0, 3840, 1080)), 0.01) << "the program did not come back as it was";
  ASSERT_EQ(countOf(Second->Text("shown"), "\n"), 5u) << Second->Text("shown");
  EXPECT_EQ(countOf(Second->Text("minimised"), "Iconic"), 5u) << Second->Text("minimised");
  EXPECT_EQ(countOf(Second->Text("restored"), "Normal"), 5u) << Second->Text("restored");
}

// Fault: on two monitors, after the restore the other monitor's viewer, or the Printer
// Tool, had the keys, and the image keys did nothing until a click. The viewer activated
// keeps them: Right steps the image clicked before the minimise, from either monitor.
TEST_F(ProgramWindowsUnderOpenbox, AfterTheRestoreFromEitherMonitorRightStepsItsImage) {
  struct Case {
    const char* Monitor;
    QRect Lines;
  };
  for (const Case& c : {Case{"second", kSecondImageLines}, Case{"first", kFirstImageLines}}) {
    SCOPED_TRACE(c.Monitor);
    const QImage before = Second->Shot(std::string(c.Monitor) + "_before");
    const QImage after = Second->Shot(std::string(c.Monitor) + "_right");
    ASSERT_FALSE(before.isNull() || after.isNull()) << Second->Output();
    EXPECT_GT(Differing(before, after, c.Lines), 0.002) << "Right did not step the image";
  }
}

// Fault: on two monitors, after a click on one, the window manager's activation of the
// other monitor's viewer (Alt+Tab, a taskbar), with or without a minimise, left the keys
// where they were: Right stepped neither viewer. Right steps the viewer activated, and
// only that one.
TEST_F(ProgramWindowsUnderOpenbox, TheKeysFollowTheWindowManagersActivationOfEitherViewer) {
  struct Case {
    const char* Name;
    const char* Before;
    const char* After;
    QRect Stepped, Kept;
  };
  const Case cases[] = {
      {"the second after a click on the first", "first_right", "activated_second_right", kSecondImageLines,
       kFirstImageLines},
      {"the first again", "activated_second_right", "activated_first_right", kFirstImageLines, kSecondImageLines},
      {"the second after a minimise from the first", "activated_first_right", "restored_second_right",
       kSecondImageLines, kFirstImageLines},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const QImage before = Second->Shot(c.Before), after = Second->Shot(c.After);
    ASSERT_FALSE(before.isNull() || after.isNull()) << Second->Output();
    EXPECT_GT(Differing(before, after, c.Stepped), 0.002) << "Right did not step the viewer activated";
    // Its texts, right of the frame that shows which viewport is active.
    EXPECT_EQ(Differing(before, after, c.Kept.adjusted(4, 0, 0, 0)), 0) << "Right stepped the other viewer";
  }
}

// Fault: a second start with a folder that does not exist stayed until the user answered
// the running viewer's box "Der Ordner existiert nicht". It has its answer first and ends
// while the box is still open.
TEST_F(ProgramWindowsUnderOpenbox, ASecondStartEndsWhileTheBoxAboutItsFolderIsOpen) {
  EXPECT_EQ(One->Text("second_start.state"), "box\nended_while_the_box_was_open\n") << One->Output();
  EXPECT_EQ(One->Text("second_start.status"), "0\n") << One->Text("second_start.log");
  std::cout << "the second start ended after " << std::atoi(One->Text("second_start.took").c_str()) << " ms\n";
}

// Fault: a series dragged onto the Printer Tool's page made its image 1 the scout
// reference, and closing the tool only hid the page: the topogram's line stood at slice 1
// while the CT showed another slice, until the next scroll. Once the tool is closed, the
// line stands at the slice shown again.
TEST_F(ProgramWindowsUnderOpenbox, TheScoutLineReturnsToTheSliceShownWhenThePrinterToolCloses) {
  const QImage before = One->Shot("scout_before"), dropped = One->Shot("scout_dropped"), after = One->Shot("scout_after");
  ASSERT_FALSE(before.isNull() || dropped.isNull() || after.isNull()) << One->Output();
  // The tool's page (about 676 to 1028 across, 311 to 803 down) took the slices.
  EXPECT_GT(Differing(before, dropped, QRect(690, 320, 320, 470)), 0.1) << "nothing was dropped on the page";
  // The topogram's lines, left of the tool: with the page shown, the line is that of its
  // active image, slice 1.
  const QRect lines(270, 250, 300, 150);
  ASSERT_GT(Differing(before, dropped, lines), 0.002) << "the line did not move to the page's image";
  EXPECT_LT(Differing(before, after, lines), 0.0005) << "the line did not return to the slice shown";
}

// Fault: the session's end (SIGTERM) or the window manager's close during a print to the
// PDF printer let the job run to its end; then the box naming the PDF waited for OK. The
// job ends where its page ends, the pages printed stay as a PDF whose name says it is
// incomplete, stderr names it, and the program ends with status 0 and no box.
TEST_F(ProgramWindowsUnderOpenbox, AnEndDuringAPrintEndsTheProgramAndKeepsThePagesPrinted) {
  struct Case {
    const char* Name;
    const WindowManagerSession& Session;
  };
  for (const Case& c : {Case{"the session's end", *One}, Case{"the window manager's close", *Second}}) {
    SCOPED_TRACE(c.Name);
    const WindowManagerSession& s = c.Session;
    ASSERT_EQ(s.Text("print.state"), "printing\n") << "the print did not start; " << s.Output();
    EXPECT_EQ(s.Text("left"), "") << "still open after 30 s";
    EXPECT_EQ(s.Text("closed"), "0\n") << s.Output();
    std::cout << c.Name << ": the program ended after " << std::atoi(s.Text("took").c_str()) << " ms\n";
    const std::string log = s.Text("xlumo.log");
    const std::string said = "xLumo: Der Druck wurde beim Beenden nach Seite ";
    const size_t at = log.find(said);
    ASSERT_NE(at, std::string::npos) << s.Output();
    const int pages = std::atoi(log.c_str() + at + said.size());
    EXPECT_GE(pages, 1);
    EXPECT_LT(pages, 16);
    const std::string named = "stehen in der PDF-Datei: ";
    const size_t from = log.find(named, at), to = log.find('\n', at);
    ASSERT_NE(from, std::string::npos) << log;
    const std::string file = log.substr(from + named.size(), to - from - named.size());
    EXPECT_EQ(std::filesystem::path(file).parent_path(), s.folder / "home/Documents");
    EXPECT_NE(file.find(" (unvollständig).pdf"), std::string::npos) << file;
    EXPECT_TRUE(std::filesystem::exists(file)) << file;
  }
}

// On two monitors, the CT shown on the first one, whose viewport has the keys: the
// Printer Tool opened from the second monitor's toolbar and closed with Alt+F4, and
// Right. Then a click on the first monitor's CT, the second toolbar's second page and
// its buttons 1 to 7 (flip, mirror, both turns and invert the active series; the 3D view
// takes the second monitor's viewer area), the Printer Tool from the second monitor,
// closed by the window manager, and Right. Then the 3D view closed, the CT's slices on
// the second monitor, a click on the first one's CT, the Printer Tool from the second
// monitor again, closed with Alt+F4, and Right.
std::string printerKeysActions() {
  const TMonitorCase& c = kSecondOfTwo;
  const std::string printer = OpenWindow(c.Button(5), 55, "printer");
  const std::string tab = "xdotool mousemove " + std::to_string(c.ToolbarLeft + 158) + " 13 click 1\nsleep 1\n";
  std::string page2;
  for (int button = 1; button <= 7; ++button)
    page2 += "xdotool mousemove " + std::to_string(c.Button(button)) + " 55 click 1\nsleep 1.5\n";
  const std::string page1 = "xdotool mousemove " + std::to_string(c.ToolbarLeft + 53) + " 13 click 1\nsleep 1\n";
  const std::string firstCt = "xdotool mousemove 1500 450 click 1\nsleep 1\n";
  return std::string(
             "for w in $(xdotool search --onlyvisible --pid $pid); do\n"
             "  eval $(xdotool getwindowgeometry --shell $w)\n"
             "  if [ $WIDTH -eq 1920 ] && [ $HEIGHT -eq 1080 ]; then\n"
             "    [ $X -eq 1920 ] && echo $w >second; [ $X -eq 0 ] && echo $w >first\n"
             "  fi\n"
             "done\n"
             "viewer=$(cat second); echo $viewer >viewer.id\n") +
         firstCt + "settle alt_before.bmp\n" + printer +
         "close_it\nxdotool getactivewindow >alt_active\nxdotool key Right\nsettle alt_right.bmp\n" + firstCt + tab +
         page2 + page1 + "settle wm_before.bmp\n" + printer +
         "\"" XLUMO_BUILD_DIR "/tools/bin/close-window\" --wm \"$(cat printer.id)\"\nawait_active != \"$viewer\"\n"
         "xdotool getactivewindow >wm_active\nxdotool key Right\nsettle wm_right.bmp\n" +
         tab + "xdotool mousemove " + std::to_string(c.ToolbarLeft + 620) + " 55 click 1\nsleep 1\n" + page1 +
         "xdotool mousemove 2100 300 click 1\nn=0\n"
         "while [ $n -lt 3 ]; do\n"
         "  xdotool mousemove 3650 203 click --repeat 2 --delay 80 1\n"
         "  await_picture slices.bmp 1930 300 500 20 && break; n=$((n + 1))\n"
         "done\n" +
         firstCt + "settle shown_before.bmp\n" + printer +
         "close_it\nxdotool getactivewindow >shown_active\nxdotool key Right\nsettle shown_right.bmp\n";
}

// Fault: opened from the second monitor while the first one's viewport had the keys,
// the Printer Tool, once closed, left the first monitor's window active, and Right
// stepped the first monitor's CT, where the other tool windows gave the keys back to
// the second monitor: closing the tool selected the active viewport again, with the
// keys, whatever monitor the tool came from. That took them whenever the second monitor
// showed no viewport to take them (none selected there yet, or the 3D view in their
// place). The keys go back to the monitor the tool was opened from, with Alt+F4 and with
// the window manager's close; when it shows a viewport selected before, that one steps.
TEST(ToolWindowKeysUnderOpenbox, ThePrinterToolGivesTheKeysBackToTheMonitorItWasOpenedFrom) {
  SKIP_WITHOUT_WINDOW_MANAGER();
  WindowManagerSession s(kSecondOfTwo.Screen, kSecondOfTwo.Settings, printerKeysActions());
  s.Run();
  s.Prefix = "printer_keys_";
  ASSERT_EQ(s.status, 0);
  const std::string second = s.Text("second");
  ASSERT_FALSE(second.empty()) << s.Output();
  EXPECT_NE(s.Text("printer.id"), second) << "the Printer Tool did not open";
  struct Case {
    const char* Name;
    bool SecondSteps;  // the second monitor shows the CT, selected before
  };
  for (const Case& c : {Case{"alt", false}, Case{"wm", false}, Case{"shown", true}}) {
    SCOPED_TRACE(c.Name);
    const QImage before = s.Shot(std::string(c.Name) + "_before"), right = s.Shot(std::string(c.Name) + "_right");
    ASSERT_FALSE(before.isNull() || right.isNull()) << s.Output();
    EXPECT_EQ(s.Text(std::string(c.Name) + "_active"), second) << "another window than the second monitor's is active";
    // Its texts, right of the frame that shows which viewport is active.
    EXPECT_EQ(Differing(before, right, kFirstImageLines.adjusted(4, 0, 0, 0)), 0)
        << "Right stepped the first monitor's CT";
    if (c.SecondSteps) {
      EXPECT_GT(Differing(before, right, kSecondImageLines), 0.002) << "Right did not step the second monitor's CT";
    }
  }
}

}  // namespace

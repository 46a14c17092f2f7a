// The real program's windows under a window manager (Openbox on Xvfb), on one monitor
// and on the second of two: a modal window stays above the program's stay-on-top tools
// as a titled dialog of its viewer, the windows opened from a monitor lie on it, the
// image keys work after every window that the toolbar opens, and the restore of one
// viewer window brings back the whole program with the keys where they were. Two
// sessions, one per screen, run once for all cases; screenshots are kept in the build
// folder's screenshots folder.
#include "WindowManagerSession.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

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
         " --repeat-delay 50 Right\nsettle keys_reference.bmp\n";
}

// The lines "Serie" and "Bild" of the upper left viewport of each of two monitors.
const QRect kFirstImageLines(1096, 530, 104, 30), kSecondImageLines(1922, 530, 104, 30);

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
         "settle first_right.bmp\n";
}

class ProgramWindowsUnderOpenbox : public testing::Test {
protected:
  static void SetUpTestSuite() {
    if (!CanRunWindowManagerSession()) return;
    One = std::make_unique<WindowManagerSession>(kOneMonitor.Screen, kOneMonitor.Settings, oneMonitorActions(), 16);
    Second = std::make_unique<WindowManagerSession>(kSecondOfTwo.Screen, kSecondOfTwo.Settings, secondMonitorActions());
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

}  // namespace

// Every way of closing the real program, on an X server of its own under a window
// manager (openbox), as users run it: the window manager's close of a monitor's
// window, also during a long load and a folder scan, a close while an error box is
// open, the close of a tool window, the session's end (SIGTERM), and a start without
// a display. Each close ends the program with status 0 within 2 s, after its whole
// shut-down (portal folders that MaxDownloads=0 says to delete are gone).
#include "LocalHttpServer.h"
#include "ProgramFolder.h"
#include "RunProgram.h"
#include "ScreenActions.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& Path) {
  std::ifstream in(Path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Shell functions for the actions. $pid is the program.
//   viewer_window X      the largest shown window of the program that holds the point
//                        (X, 10): the viewer window of the monitor there
//   await_viewer_window X  the same, waiting for it at most 30 s
//   window_of_size W H   a shown window of the program of that size
//   close_window [--wm] W  WM_DELETE_WINDOW to W, or the window manager's close of W
//   ok_box               answers the program's error box with its default button, OK
//   await_exit           waits at most 30 s for the program's end, then writes its
//                        status into "closed" and the milliseconds since the last
//                        close_window (or mark) into "took"
constexpr const char* kFunctions =
    "viewer_window() {\n"
    "  best=; area=0\n"
    "  for w in $(xdotool search --onlyvisible --pid $pid 2>/dev/null); do\n"
    "    eval $(xdotool getwindowgeometry --shell $w)\n"
    "    if [ $X -le $1 ] && [ $((X + WIDTH)) -gt $1 ] && [ $Y -le 10 ] && [ $((Y + HEIGHT)) -gt 10 ] &&\n"
    "       [ $((WIDTH * HEIGHT)) -gt $area ]; then best=$w; area=$((WIDTH * HEIGHT)); fi\n"
    "  done\n"
    "  echo $best\n"
    "}\n"
    "await_viewer_window() {\n"
    "  n=0; w=$(viewer_window $1)\n"
    "  while [ -z \"$w\" ] && [ $n -lt 120 ]; do sleep 0.25; n=$((n + 1)); w=$(viewer_window $1); done\n"
    "  echo $w\n"
    "}\n"
    "ok_box() {\n"
    "  w=$(box)\n"
    "  xdotool windowactivate --sync $w; xdotool key Return\n"
    "}\n"
    "mark() { start=$(date +%s%N); }\n"
    "close_window() { \"$tools/close-window\" \"$@\" || echo \"close-window $* failed\" >>actions.log; mark; }\n"
    "await_exit() {\n"
    "  n=0\n"
    "  while [ $n -lt 300 ] && kill -0 $pid 2>/dev/null; do sleep 0.1; n=$((n + 1)); done\n"
    "  if kill -0 $pid 2>/dev/null; then echo alive >>actions.log; kill -9 $pid; wait $pid; return; fi\n"
    "  wait $pid; echo $? >closed; echo $((($(date +%s%N) - start) / 1000000)) >took\n"
    "}\n";

// The real program in a program folder of its own with a fresh profile, on a screen of
// that size under openbox. Ready is a shell condition (at most 120 s); Actions run then.
class Session {
public:
  void Run(const std::string& Screen, const std::string& Argument, const std::string& Ready,
           const std::string& Actions, const std::string& Settings = "") {
    fs::create_directories(folder / "config/xlumo");
    if (!Settings.empty()) std::ofstream(folder / "config/xlumo/qorbo.ini") << Settings;
    MakeProgramFolder(folder / "program");
    fs::copy_file(XLUMO_BIN_DIR "/xlumo", folder / "program/xlumo");
    fs::permissions(folder / "program/xlumo", fs::perms::owner_all);
    const std::string script = folder / "session.sh";
    std::ofstream(script) << "#!/bin/sh\ncd '" << folder.path() << "'\nexport HOME='" << folder / "home"
                          << "' XDG_CONFIG_HOME='" << folder / "config" << "' XDG_CACHE_HOME='" << cache().string()
                          << "' XDG_STATE_HOME='" << folder / "state" << "' XDG_RUNTIME_DIR='" << folder / "run"
                          << "' QT_QPA_PLATFORM=xcb ASAN_OPTIONS=detect_leaks=0\n"
                             "mkdir -p -m 700 \"$XDG_RUNTIME_DIR\" \"$HOME\"\n"
                             "tools='" XLUMO_BUILD_DIR "/tools/bin'\n"
                          << kBox << kFunctions << kWindowOfSize << "./program/xlumo '" << Argument
                          << "' >xlumo.log 2>&1 &\n"
                             "pid=$!\nn=0\n"
                             "while [ $n -lt 240 ] && kill -0 $pid 2>/dev/null && ! { "
                          << Ready
                          << "; }; do sleep 0.5; n=$((n + 1)); done\n"
                             "if ! kill -0 $pid 2>/dev/null; then wait $pid; echo $? >ended; exit 0; fi\n"
                          << Actions
                          << "\n\"$tools/grab-screen\" final.bmp\n"
                             "if kill -0 $pid 2>/dev/null; then kill -9 $pid; wait $pid; fi\nexit 0\n";
    status = RunUnderXvfb({XLUMO_SUPPORT_DIR "/openbox-session", "sh", script}, "-screen 0 " + Screen + "x24");
    std::ifstream closed(folder / "closed");
    if (!(closed >> closedStatus)) closedStatus = -1;
    std::ifstream took(folder / "took");
    if (!(took >> tookMs)) tookMs = -1;
  }
  fs::path cache() const { return folder / "cache"; }
  // The program's output, its crash report and what the actions noted.
  std::string Output() const {
    return "its output:\n" + readFile(folder / "xlumo.log") + "\nits crash report:\n" +
           readFile(folder / "state/xlumo/bugreport.txt") + "\nthe actions:\n" + readFile(folder / "actions.log") +
           (fs::exists(folder / "ended") ? "\nit ended before the actions\n" : "");
  }
  // Ended by the actions with status 0 within 2 s, without a sanitizer's or crash report.
  void ExpectClosedCleanly() const {
    EXPECT_EQ(closedStatus, 0) << Output();
    EXPECT_GE(tookMs, 0);
    EXPECT_LE(tookMs, 2000) << Output();
    const std::string log = readFile(folder / "xlumo.log");
    EXPECT_EQ(log.find("Sanitizer"), std::string::npos) << log;
    EXPECT_EQ(log.find("runtime error"), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(folder / "state/xlumo/bugreport.txt")) << Output();
  }

  TempFolder folder;
  int status = -1;
  int closedStatus = -1;
  long tookMs = -1;
};

bool canRun() { return XvfbInstalled() && ProgramInstalled("xdotool") && ProgramInstalled("openbox"); }
#define SKIP_WITHOUT_DESKTOP() \
  if (!canRun()) GTEST_SKIP() << "Xvfb, xdotool or openbox is not installed"

std::string sampleMedium(const TempFolder& Medium, int Slices) {
  EXPECT_EQ(RunProgram({XLUMO_BUILD_DIR "/tools/bin/make-sample-medium", Medium.path(), std::to_string(Slices)}), 0);
  return Medium / "CT";
}

// A portal folder that an earlier download left, listed in dirs.txt, and settings that
// keep no download past the close.
struct PortalLeftOver {
  explicit PortalLeftOver(const fs::path& Cache) : base(Cache / "xlumo/portal"), folder(base / "k3v9a1") {
    fs::create_directories(folder);
    std::ofstream(folder / "note.txt") << "aus dem Portal\n";
    std::ofstream(base / "dirs.txt") << folder.string() << "\n";
  }
  static constexpr const char* kSettings = "[WebPortal]\nMaxDownloads=0\nUpAppStart=0\n";
  fs::path base, folder;
};

constexpr const char* kViewerShown = "[ -n \"$(viewer_window 900)\" ]";

// Ready: the folder's scan has written its index and the viewer shows.
std::string scannedAndShown(const std::string& Folder) {
  return "test -f '" + Folder + "/content.xml' && " + kViewerShown;
}

// The viewer window of either monitor, closed by a WM_DELETE_WINDOW as a window manager
// sends it, and once through the window manager's own close.
TEST(CloseScreen, TheWindowManagersCloseOfEitherMonitorsViewerEndsTheProgram) {
  SKIP_WITHOUT_DESKTOP();
  TempFolder medium;
  const std::string ct = sampleMedium(medium, 6);
  const std::string settings =
      "[MonitorSettings]\nMonitorCount=2\n" + monitorRecord(0, 0, 1) + monitorRecord(1, 1920, 0);
  struct Case {
    int x;
    const char* how;
  };
  for (const Case& c : {Case{900, ""}, Case{2800, ""}, Case{2800, "--wm"}}) {
    SCOPED_TRACE("monitor at " + std::to_string(c.x) + " " + c.how);
    Session session;
    session.Run("3840x1080", "PATH:" + ct, scannedAndShown(ct),
                    "sleep 2\nclose_window " + std::string(c.how) + " $(await_viewer_window " + std::to_string(c.x) +
                        ")\nawait_exit",
                    settings);
    ASSERT_EQ(session.status, 0);
    session.ExpectClosedCleanly();
  }
}

// The close while 1,000 images load: the load stops after its current image.
TEST(CloseScreen, TheViewersCloseDuringALoadOfAThousandImagesEndsTheProgram) {
  SKIP_WITHOUT_DESKTOP();
  TempFolder medium;
  const std::string ct = sampleMedium(medium, 1000);
  Session session;
  session.Run("1920x1080", "PATH:" + ct, scannedAndShown(ct),
              "sleep 1\nclose_window $(await_viewer_window 900)\nawait_exit");
  ASSERT_EQ(session.status, 0);
  session.ExpectClosedCleanly();
}

// The close during the scan of a folder of 500 files without an index: the scan writes
// no partial index, and the shut-down deletes the portal folders (MaxDownloads=0).
TEST(CloseScreen, TheViewersCloseDuringAFolderScanRunsTheWholeShutDown) {
  SKIP_WITHOUT_DESKTOP();
  TempFolder medium;
  const std::string ct = sampleMedium(medium, 500);
  Session session;
  const PortalLeftOver portal(session.cache());
  session.Run("1920x1080", "qorbo://PATH:" + ct, kViewerShown, "close_window $(await_viewer_window 900)\nawait_exit",
              PortalLeftOver::kSettings);
  ASSERT_EQ(session.status, 0);
  session.ExpectClosedCleanly();
  EXPECT_FALSE(fs::exists(portal.folder));
  EXPECT_FALSE(fs::exists(portal.base / "dirs.txt"));
  // On a busy machine the scan may end before the close comes: an index is then whole,
  // never partial.
  if (fs::exists(ct + "/content.xml")) {
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(ct))
      files += entry.is_regular_file() && entry.path().filename().string().rfind("content.", 0) != 0;
    const std::string index = readFile(ct + "/content.xml");
    size_t listed = 0;
    for (size_t at = index.find("<dicom>"); at != std::string::npos; at = index.find("<dicom>", at + 1)) ++listed;
    EXPECT_EQ(listed, files) << "the scan wrote a partial index";
  }
}

// An error box (of a portal link that cannot be fetched), then the close of the viewer
// through the window manager, which waits for the box.
constexpr const char* kCloseWhileABoxIsOpen =
    "sleep 2\n./program/xlumo 'qorbo://TEXT:http://127.0.0.1:9/list.txt' &\nsleep 3\n"
    "close_window $(await_viewer_window 900)\nsleep 1.5\n";

// A close while an error box is open (a portal link that cannot be fetched) waits for
// the box: the program ends once it is answered, and nothing reads freed memory.
TEST(CloseScreen, ACloseWhileAnErrorBoxIsOpenEndsTheProgramAfterTheBox) {
  SKIP_WITHOUT_DESKTOP();
  TempFolder medium;
  const std::string ct = sampleMedium(medium, 6);
  Session session;
  session.Run("1920x1080", "PATH:" + ct, scannedAndShown(ct),
              std::string(kCloseWhileABoxIsOpen) + "if kill -0 $pid 2>/dev/null; then echo open >box; fi\n"
              "ok_box\nmark\nawait_exit");
  ASSERT_EQ(session.status, 0);
  EXPECT_TRUE(fs::exists(session.folder / "box")) << "the program did not wait for the box";
  session.ExpectClosedCleanly();
}

// Fault guarded: a link handed over while the close waited for an error box was taken
// and dropped (its start ended with 0, its list was never fetched, and the viewer ended
// with the box). Now the closing viewer refuses it; its start tries again, and once the
// viewer has ended, it starts the viewer itself and carries the link out.
TEST(CloseScreen, ALinkDuringADeferredCloseIsCarriedOutOnceTheViewerHasEnded) {
  SKIP_WITHOUT_DESKTOP();
  LocalHttpServer server(LocalHttpServer::Mode::Plain, 240000);
  server.route("/files/d/list.txt", HttpRoute::Ok(server.url("/files/d/IM00001") + "\r\n"));
  server.route("/inc/delList.asp", HttpRoute::Ok("ok"));
  TempFolder medium;
  const std::string ct = sampleMedium(medium, 6);
  Session session;
  session.Run("1920x1080", "PATH:" + ct, scannedAndShown(ct),
              kCloseWhileABoxIsOpen + ("./program/xlumo 'qorbo://TEXT:" + server.url("/files/d/list.txt")) +
                  "' >second.log 2>&1 &\n"
              "second=$!\nsleep 2\n"
              "if kill -0 $second 2>/dev/null; then echo waiting >second.state; fi\n"
              "ok_box\nmark\nawait_exit\n"
              // The second start is the viewer now: it fetches the list, whose folder it lists.
              "n=0\nwhile [ $n -lt 240 ] && [ ! -f \"$XDG_CACHE_HOME/xlumo/portal/dirs.txt\" ]; do\n"
              "  sleep 0.25; n=$((n + 1))\ndone\n"
              "kill -0 $second 2>/dev/null && echo viewer >>second.state\n"
              "kill -TERM $second 2>/dev/null; wait $second");
  ASSERT_EQ(session.status, 0);
  session.ExpectClosedCleanly();
  EXPECT_EQ(readFile(session.folder / "second.state"), "waiting\nviewer\n") << session.Output();
  bool fetched = false;
  for (const HttpRequest& request : server.requests()) fetched = fetched || request.target == "/files/d/list.txt";
  EXPECT_TRUE(fetched) << readFile(session.folder / "second.log");
}

// The window manager's close of the cine window hides it; the viewer stays.
TEST(CloseScreen, TheWindowManagersCloseOfTheCineWindowHidesIt) {
  SKIP_WITHOUT_DESKTOP();
  TempFolder medium;
  const std::string ct = sampleMedium(medium, 6);
  Session session;
  // The cine button: the third of the toolbar's first page, beside the browser panel.
  // The cine window is the one of 222 x 261 pixels (a button's hint is shown too).
  session.Run("1920x1080", "PATH:" + ct, scannedAndShown(ct),
              "sleep 2\nxdotool mousemove 421 55 click 1\nsleep 1.5\ncine=$(window_of_size 222 261)\n"
              "[ -n \"$cine\" ] && echo shown >cine\nclose_window $cine\nsleep 1.5\n"
              "[ -z \"$(window_of_size 222 261)\" ] && echo hidden >>cine\n"
              "[ -n \"$(viewer_window 900)\" ] && kill -0 $pid && echo viewer >>cine\n"
              "close_window $(await_viewer_window 900)\nawait_exit");
  ASSERT_EQ(session.status, 0);
  EXPECT_EQ(readFile(session.folder / "cine"), "shown\nhidden\nviewer\n") << session.Output();
  session.ExpectClosedCleanly();
}

// The session's end (SIGTERM) runs the same shut-down as a close.
TEST(CloseScreen, TheSessionsEndRunsTheShutDown) {
  SKIP_WITHOUT_DESKTOP();
  TempFolder medium;
  const std::string ct = sampleMedium(medium, 6);
  Session session;
  const PortalLeftOver portal(session.cache());
  session.Run("1920x1080", "qorbo://PATH:" + ct, scannedAndShown(ct),
              "sleep 2\nkill -TERM $pid\nmark\nawait_exit", PortalLeftOver::kSettings);
  ASSERT_EQ(session.status, 0);
  session.ExpectClosedCleanly();
  EXPECT_FALSE(fs::exists(portal.folder));
  EXPECT_FALSE(fs::exists(portal.base / "dirs.txt"));
}

// Without a display: one line that says so, status 1, no crash report.
TEST(CloseScreen, WithoutADisplayTheProgramSaysSoAndEnds) {
  TempFolder folder;
  MakeProgramFolder(folder / "program");
  fs::copy_file(XLUMO_BIN_DIR "/xlumo", folder / "program/xlumo");
  fs::permissions(folder / "program/xlumo", fs::perms::owner_all);
  const std::string script = folder / "run.sh";
  std::ofstream(script) << "#!/bin/sh\nunset DISPLAY WAYLAND_DISPLAY\nexport HOME='" << folder / "home"
                        << "' XDG_CONFIG_HOME='" << folder / "config" << "' XDG_STATE_HOME='" << folder / "state"
                        << "' XDG_RUNTIME_DIR='" << folder / "run"
                        << "' QT_QPA_PLATFORM=xcb ASAN_OPTIONS=detect_leaks=0\n"
                           "mkdir -p -m 700 \"$XDG_RUNTIME_DIR\" \"$HOME\"\n'"
                        << folder / "program/xlumo" << "' 2>'" << folder / "errors" << "'\necho $? >'"
                        << folder / "status" << "'\n";
  ASSERT_EQ(RunProgram({"sh", script}), 0);
  EXPECT_EQ(readFile(folder / "status"), "1\n");
  EXPECT_EQ(readFile(folder / "errors"), "cannot open the X display (DISPLAY is not set)\n");
  EXPECT_FALSE(fs::exists(folder / "state/xlumo/bugreport.txt"));
}

}  // namespace

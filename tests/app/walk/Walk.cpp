/*
 * Drives the running viewer with random inputs from a seeded generator and stops at the first
 * fault it notices. Run prepares folders, settings, sample media and a local web portal, starts
 * the program, then alternates Check, which looks for reports, exits and hangs, with Step, which
 * turns one draw into an input through FDisplay. FFailure is shared by all of it: once Fail has
 * set it, the loops end and Diagnose gathers evidence for Report. FProgram above 0 means a started
 * process not yet waited for; an end is accepted only after EndAsked was called for it.
 */
#include "Walk.h"

#include "PatientStudy.h"
#include "ProgramFolder.h"
#include "RunProgram.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <sstream>
#include <thread>

// Handed to posix_spawn, so the programs started here get the PATH, QT_QPA_PLATFORM and
// ASAN_OPTIONS that Prepare sets in the walk's own environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// The screen of one 1920 x 1080 monitor as the viewer lays it out: the browser panel at
// the left edge, the toolbar along the top, four viewports below it.
constexpr int kScreenWidth = 1920, kScreenHeight = 1080;
constexpr int kPanelWidth = 267;
constexpr int kToolbarHeight = 86;
constexpr int kTreeTop = 100, kTreeBottom = 740;
constexpr int kGaugeX = 190, kGaugeY = 798;
// The download panel where the gauge puts it: its "X", its title and its "Abbrechen".
constexpr int kDownPanelLeft = 258, kDownPanelTop = 787, kDownPanelWidth = 284, kDownPanelHeight = 224;
// The window buttons at the toolbar's right end.
constexpr int kInfoX = 1860, kMinimiseX = 1876, kQuitX = 1909, kWindowButtonY = 13;
// The toolbar's area less its window buttons; its tabs' left edges (the pages'
// buttons stand 62 pixels apart, on two pages from a 56 pixels wider second one on).
constexpr int kToolbarRight = 1850;
constexpr int kTabLeft[] = {-1, 108, 217, 326, 435, 544};
constexpr int kButtonStep = 62;
// The arrangement and image-grid buttons of the browser panel.
constexpr int kPanelButtonX[] = {45, 106, 166, 226};
constexpr int kPanelButtonY[] = {890, 986, 1042};
// Whole pixels: (1920 - 267) / 2 gives 826 and (1080 - 82) / 2 gives 499. The inputs aim at these
// fixed places without asking the viewer, so a changed layout needs the numbers here changed with
// it.
constexpr int kViewportWidth = (kScreenWidth - kPanelWidth) / 2, kViewportHeight = (kScreenHeight - 82) / 2;

// The messages in Check, CloseAtTheEnd and ReapSecondStarts spell out 5 s, 60 s and 45 s as plain
// text, while the one for kStartMs is computed. A new value here needs those texts changed too.
constexpr int kAnswerMs = 5000;   // a window that does not answer for longer hangs
constexpr int kEndMs = 60000;     // the walk's own close ends the program within this
constexpr int kStartMs = 180000;  // the viewer shows within this (a sanitizer build under load)
constexpr int kSecondMs = 45000;  // a second start hands over within this
// Bounds FLast, which Report prints after a fault; walk.log keeps every input.
constexpr size_t kKeptInputs = 50;

// Keys of the viewport's keyboard map, and what a dialog takes.
struct TKey {
  // An X keysym. For the ASCII letters and digits it equals the character code, which is why 's'
  // can stand here and KeyFromMap can pass a char on.
  uint32_t Sym;
  bool Control;
  const char* Name;
};
// F4 stands here without Alt. Alt+F4 is sent only by CloseWindow and EndProgram, which first find
// out which window will get it.
constexpr TKey kKeys[] = {
    {0xff1b, false, "Escape"},  {0xffc7, false, "F10"},       {0xffff, true, "Ctrl+Delete"},
    {'s', true, "Ctrl+S"},      {'u', true, "Ctrl+U"},        {'d', true, "Ctrl+D"},
    {0xffc8, false, "F11"},     {0xffc6, false, "F9"},        {0xffc1, false, "F4"},
    {0xffff, false, "Delete"},  {'c', true, "Ctrl+C"},        {0xff52, false, "Up"},
    {0xff54, false, "Down"},    {0xff51, false, "Left"},      {0xff53, false, "Right"},
    {0xff0d, false, "Return"},  {0xff08, false, "BackSpace"}, {0xff09, false, "Tab"},
    {0xff55, false, "Page_Up"}, {0xff56, false, "Page_Down"}, {0xff50, false, "Home"},
    {0xff57, false, "End"},     {0x20, false, "space"},
};

// A kind is drawn only if it has a row in kKinds, and Step needs a case for it as well.
enum class TKind {
  Toolbar,
  ToolbarTool,
  TreeClick,
  SeriesDrag,
  PanelButton,
  ViewportClick,
  ViewportDrag,
  GlyphDrag,
  Wheel,
  Key,
  Gauge,
  DownloadPanel,
  WindowClick,
  AnswerKey,
  TitleDrag,
  CloseWindow,
  AltF4,
  SecondStart,
  EndProgram,
  Minimise,
  Info,
  Idle
};
// How often each kind comes, in parts of the sum. An end of the program is rare: each
// costs a start.
constexpr std::pair<TKind, int> kKinds[] = {
    {TKind::Toolbar, 60},      {TKind::ToolbarTool, 100}, {TKind::TreeClick, 110},
    {TKind::SeriesDrag, 40},   {TKind::PanelButton, 40},  {TKind::ViewportClick, 100},
    {TKind::ViewportDrag, 80}, {TKind::GlyphDrag, 30},    {TKind::Wheel, 80},
    {TKind::Key, 120},         {TKind::Gauge, 30},        {TKind::DownloadPanel, 40},
    {TKind::WindowClick, 130}, {TKind::AnswerKey, 40},    {TKind::TitleDrag, 20},
    {TKind::CloseWindow, 30},  {TKind::AltF4, 20},        {TKind::SecondStart, 25},
    {TKind::EndProgram, 4},    {TKind::Minimise, 5},      {TKind::Info, 5},
    {TKind::Idle, 20}};

void pause(int Ms) { std::this_thread::sleep_for(std::chrono::milliseconds(Ms)); }

std::string point(int X, int Y) { return "(" + std::to_string(X) + "," + std::to_string(Y) + ")"; }

std::string hex(uint32_t Id) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", Id);
  return text;
}

// A file that cannot be opened reads as an empty string; Report relies on that to leave out the
// sections whose files were not written.
std::string readFile(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Cuts after the newline number Count + 1 from the end, since the last one closes the final line.
// With "a\nb\nc\n" and Count 1, the first round finds index 5, the second index 3, and the result
// is "c\n". A text with too few newlines comes back whole.
std::string lastLines(const std::string& Text, size_t Count) {
  size_t at = Text.size();
  for (size_t n = 0; n <= Count && at > 0; ++n) {
    // Searching from at - 1 steps over the newline found in the round before; the loop's test of
    // at > 0 keeps this from wrapping below zero.
    const size_t nl = Text.rfind('\n', at - 1);
    if (nl == std::string::npos) return Text;
    at = nl;
    if (n == Count) return Text.substr(at + 1);
  }
  return Text;
}

// Starts the program with its output appended to Log, in Folder; -1 when it cannot start.
pid_t spawn(const std::vector<std::string>& Args, const std::string& Folder, const std::string& Log) {
  std::vector<char*> argv;
  // posix_spawn wants writable char pointers, so the arguments are copied. The pointers in argv
  // lead into this copy, which must neither change nor go away before the spawn.
  std::vector<std::string> args = Args;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // File actions run in the order they are added: the log becomes descriptor 1 first, then
  // descriptor 2 is made a duplicate of it, so both streams land in one file. Appending keeps the
  // output of earlier starts, which the offsets of NewOutput count on.
  posix_spawn_file_actions_addopen(&actions, 1, Log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, Folder.c_str());
  pid_t pid = -1;
  const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns an error number and not -1, and pid holds a process only when that number
  // is 0.
  return failed ? -1 : pid;
}

// Every regular file below the folder with its modification time, links not followed.
std::vector<std::pair<std::string, long long>> filesOf(const std::string& Folder) {
  // A snapshot for comparing: Run takes one before the first start and one at the end. An added,
  // removed or rewritten file shows by its path or its modification time; the contents are not
  // read. A folder that cannot be read gives a shorter or empty list, not an exception.
  std::vector<std::pair<std::string, long long>> files;
  std::error_code error;
  for (fs::recursive_directory_iterator it(Folder, error), end; !error && it != end; it.increment(error)) {
    // lstat describes a link itself, so a link fails the test for a regular file and is left out.
    struct stat info {};
    if (lstat(it->path().c_str(), &info) == 0 && S_ISREG(info.st_mode))
      files.emplace_back(it->path().string(),
                         static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec);
  }
  // The order of a directory's entries is unspecified; without sorting, two snapshots of an
  // unchanged folder could differ.
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

// The seed is read from FOptions because the parameter has been moved from by then. This needs
// FOptions declared before FRandom, as members are initialised in the order of their declaration.
TWalk::TWalk(TWalkOptions Options) : FOptions(std::move(Options)), FRandom(FOptions.Seed) {}

TWalk::~TWalk() {
  for (const TSecondStart& s : FSecondStarts) {
    kill(s.Pid, SIGKILL);
    waitpid(s.Pid, nullptr, 0);
  }
  // The test matters: FProgram is -1 when nothing runs, and kill with -1 would signal every
  // process this user may signal.
  if (FProgram > 0) {
    kill(FProgram, SIGKILL);
    waitpid(FProgram, nullptr, 0);
  }
}

std::string TWalk::Elapsed() const {
  char text[32];
  std::snprintf(text, sizeof text, "%8.3f s", std::chrono::duration<double>(Clock::now() - FStart).count());
  return text;
}

// Clicks, keys, drags and wheel turns are logged before they are sent, and std::endl flushes, so
// the log already names the input that brings the program down. Notes such as "none shown" count
// as inputs as well.
void TWalk::Input(const std::string& Text) {
  ++FInputs;
  const std::string line = Elapsed() + "  #" + std::to_string(FInputs) + " " + Text;
  FLast.push_back(line);
  if (FLast.size() > kKeptInputs) FLast.pop_front();
  FLog << line << std::endl;
}

// Only the first reason is kept, as later ones are often its consequences. Callers therefore
// report the most telling cause first and may call this again without a test.
void TWalk::Fail(const std::string& Reason) {
  if (!FFailure.empty()) return;
  FFailure = Reason;
  FLog << Elapsed() << "  FAULT: " << Reason << std::endl;
}

// Returns what was added to a log since the last call; the caller keeps one Offset for each file.
// With Offset 1000 and a size of 1300 it reads 364 bytes from 936 on and sets Offset to 1300. The
// 64 bytes read again must be no fewer than the longest marker in Check. A missing file has the
// position -1 and gives an empty string.
std::string TWalk::NewOutput(const std::string& File, size_t& Offset) {
  std::ifstream in(File, std::ios::binary);
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size <= static_cast<std::streamoff>(Offset)) return std::string();
  // A marker may straddle two reads: the last 64 bytes are read again.
  const size_t from = Offset > 64 ? Offset - 64 : 0;
  in.seekg(static_cast<std::streamoff>(from));
  std::string text(static_cast<size_t>(size) - from, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  Offset = static_cast<size_t>(size);
  return text;
}

// ---- setting up ------------------------------------------------------------------------

bool TWalk::Prepare() {
  // Has to succeed before the first start, as the environment, the server and the lists of folders
  // and links come from here. It prints the reason before it returns false.
  const std::string& dir = FOptions.Folder;
  for (const char* sub : {"config/xlumo", "bin", "state", "sources"}) fs::create_directories(dir + "/" + sub);
  FLog.open(dir + "/walk.log");
  // The desktop's handler of help pages opens nothing: it notes what it was asked.
  std::ofstream(dir + "/bin/xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$*\" >>'" << dir << "/xdg-open.log'\n";
  // The temporary stream above is closed at the end of its statement, so the script is complete
  // here; without the execute permission the search of PATH would pass over it.
  fs::permissions(dir + "/bin/xdg-open", fs::perms::owner_all);
  // The walk's bin folder goes first, so its xdg-open is found before the system's.
  setenv("PATH", (dir + "/bin:" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin")).c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  const char* asan = std::getenv("ASAN_OPTIONS");
  // The options are separated by colons: a given "a=1" becomes "a=1:detect_leaks=0", and with none
  // given no colon leads. Ours stands last, after whatever the caller had set.
  setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "detect_leaks=0").c_str(), 1);

  // A crash leaves a core file in the walk's folder, the program's working folder, for
  // a debugger to show every thread's stack (a sanitizer build writes none).
  rlimit core{};
  // Raises the soft limit to the hard one, which needs no privilege; started programs inherit it.
  // Where the hard limit is 0 no core file appears, and Diagnose then has no crash stacks to
  // write.
  if (getrlimit(RLIMIT_CORE, &core) == 0) {
    core.rlim_cur = core.rlim_max;
    setrlimit(RLIMIT_CORE, &core);
  }

  // The program in a folder of its own (an update lands beside it), the build's files
  // linked; those are checked at the end to be as they were.
  MakeProgramFolder(dir + "/program");
  // Without an option to overwrite, copy_file throws when the target exists, so each walk needs a
  // folder that holds no program/xlumo yet.
  fs::copy_file(FOptions.ProgramDir + "/xlumo", dir + "/program/xlumo");
  // Taken before the program first runs, so that any later difference falls within the walk.
  FProgramFiles = filesOf(FOptions.ProgramDir);

  const std::string tool = FOptions.ToolsDir + "/make-sample-medium";
  std::string output;
  // The media in "sources" must be there before the loop over the portal's studies, which takes CT
  // and MR from them; "medium" and "wrapped" are opened directly through FFolders.
  if (RunProgram({tool, dir + "/medium", "12", "--reports"}, &output, true) != 0 ||
      RunProgram({tool, dir + "/wrapped", "3", "--wrap", "both", "--password", "walk"}, &output, true) != 0 ||
      RunProgram({tool, dir + "/sources", "6"}, &output, true) != 0) {
    std::cout << "xlumo-walk: the sample media could not be made:\n" << output;
    return false;
  }
  // The portal: three studies of other patients, one slow, one quick, one with a file
  // that is missing and one that stalls; and a link whose list is missing.
  struct TPortalStudy {
    // Names both the folder below "portal" and the first part of the URL. Its first character also
    // picks the study that gets the stalling and the missing file.
    const char* Path;
    const char* Source;
    const char* Name;
    const char* Suffix;
    int DelayMs;
  };
  const TPortalStudy studies[] = {
      {"a", "CT", "WALK^ANNA", ".71", 300}, {"b", "MR", "WALK^BERT", ".72", 0}, {"c", "CT", "WALK^CARL", ".73", 100}};
  FServer = std::make_unique<LocalHttpServer>(LocalHttpServer::Mode::Plain, (FOptions.Seconds + 1800) * 1000);
  FServer->route("/inc/delList.asp", HttpRoute::Ok("ok"));
  for (const TPortalStudy& s : studies) {
    const std::string folder = dir + "/portal/" + s.Path;
    if (!PatientStudy(dir + "/sources/" + s.Source, folder, s.Name, s.Suffix)) {
      std::cout << "xlumo-walk: the portal's study " << s.Name << " could not be written\n";
      return false;
    }
    // In the order of their names, whatever order the folder keeps.
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::string list;
    int n = 0;
    for (const fs::path& path : files) {
      const std::string target = std::string("/") + s.Path + "/" + path.filename().string();
      HttpRoute file = HttpRoute::Ok(readFile(path));
      file.delayMs = s.DelayMs;
      // Files are numbered from 0 in the order of their names, so number 1 stalls and number 2 has
      // no route. Both still go into the list below, so the program asks for them. The sorting
      // above makes them the same files in each walk.
      if (s.Path[0] == 'c' && n == 1) file.stallAfter = 200;
      if (!(s.Path[0] == 'c' && n == 2)) FServer->route(target, file);  // one of C's files is missing
      list += FServer->url(target) + "\r\n";
      ++n;
    }
    FServer->route(std::string("/") + s.Path + "/list.txt", HttpRoute::Ok(list));
  }
  // The order counts: Run opens with FFolders[0] and FLinks[0], and later starts choose by a drawn
  // number over both lists. Adding or moving an entry changes what a given seed does. The last
  // link has no route on the server.
  FLinks = {"qorbo:TEXT:" + FServer->url("/a/list.txt"), "qorbo://TEXT/" + FServer->url("/b/list.txt"),
            "qorbo:TEXT:" + FServer->url("/c/list.txt"), "qorbo:TEXT:" + FServer->url("/gone/list.txt")};
  FFolders = {"PATH:" + dir + "/medium/CT", "PATH:" + dir + "/medium/MR",        "PATH:" + dir + "/medium/XA",
              "PATH:" + dir + "/medium/CR", "qorbo:PATH:" + dir + "/wrapped/CT", "PATH:" + dir + "/medium"};
  WriteSettings();
  return true;
}

// Needs FServer for the address, so Prepare calls it after the server is made; opening the stream
// empties what the file held before.
void TWalk::WriteSettings() {
  // Written anew at each start: a walk's settings dialog may have named another
  // download folder or update server, which would take effect at the next start.
  std::ofstream(FOptions.Folder + "/config/xlumo/qorbo.ini")
      << "[WebPortal]\nBaseDir=" << FOptions.Folder << "/cache/xlumo/portal\nMaxDownloads=3\nNeverUseProxy=1\n"
      << "UpServer=" << FServer->url("/") << "\nUpAppStart=0\nLowSpeedSeconds=5\n";
}

// ---- the program ----------------------------------------------------------------------

bool TWalk::StartProgram(const std::string& Argument) {
  FProgram = spawn({FOptions.Folder + "/program/xlumo", Argument}, FOptions.Folder, FOptions.Folder + "/xlumo.log");
  // The permission to end belongs to one run of the program. Left standing, it would let the new
  // process end unasked with status 0 and pass as expected.
  FEndAsked = false;
  if (FProgram < 0) Fail("the program could not be started");
  Input("start the program with " + Argument);
  return FProgram > 0;
}

// Does not wait for the process: it goes on the list, and ReapSecondStarts collects it during
// later checks. Its output goes to a log of its own, which Check reads with a separate offset.
void TWalk::SecondStart(const std::string& Argument) {
  const pid_t pid =
      spawn({FOptions.Folder + "/program/xlumo", Argument}, FOptions.Folder, FOptions.Folder + "/second.log");
  Input("second start with " + Argument);
  if (pid < 0) return Fail("a second start could not be started");
  ++FSecondStartCount;
  FSecondStarts.push_back({pid, Argument, Clock::now()});
}

// Has to be called before the input that ends the program, so that an exit noticed at any moment
// afterwards counts as asked for. It holds until the next StartProgram.
void TWalk::EndAsked(const std::string& How) {
  FEndAsked = true;
  FEndHow = How;
}

// Status comes from a waitpid that has already collected the process, so FProgram is cleared
// first: the system may give the number to another process. Only status 0 after EndAsked is a good
// end. Death by a signal is a fault even when an end was asked for.
void TWalk::ProgramEnded(int Status) {
  FProgram = -1;
  if (WIFSIGNALED(Status)) return Fail("the program died of signal " + std::to_string(WTERMSIG(Status)));
  const int code = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
  // A close waits for the boxes and dialogs open then: the end comes once they are
  // answered, however late.
  const bool asked = FEndAsked;
  if (asked && code == 0) {
    FLog << Elapsed() << "  the program ended after: " << FEndHow << std::endl;
    ++FRestarts;
    return;
  }
  Fail("the program ended with status " + std::to_string(code) +
       (asked ? " after: " + FEndHow : std::string(" though no input asked for its end")));
}

void TWalk::ReapSecondStarts(bool Waiting) {
  // Waiting is true when the viewer has gone or is being replaced; overtime is then no fault, but
  // the process is ended all the same. A wrong status or a signal is a fault either way. erase
  // returns the next entry, so those branches skip the increment.
  for (auto it = FSecondStarts.begin(); it != FSecondStarts.end();) {
    int status = 0;
    const pid_t done = waitpid(it->Pid, &status, WNOHANG);
    if (done == it->Pid) {
      // 0: handed over; 10: the viewer was closing and ended meanwhile.
      if (WIFSIGNALED(status))
        Fail("a second start with " + it->Argument + " died of signal " + std::to_string(WTERMSIG(status)));
      else if (WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != 10)
        Fail("a second start with " + it->Argument + " ended with status " + std::to_string(WEXITSTATUS(status)));
      it = FSecondStarts.erase(it);
      continue;
    }
    if (Clock::now() - it->Started > std::chrono::milliseconds(kSecondMs)) {
      // Once the viewer is gone, a second start may become the viewer itself.
      if (!Waiting) Fail("a second start with " + it->Argument + " did not end within 45 s");
      // The fixed order of signal and then blocking wait leaves no zombie behind, and the entry
      // can be dropped because its process number is no longer ours to signal.
      kill(it->Pid, SIGTERM);
      waitpid(it->Pid, nullptr, 0);
      it = FSecondStarts.erase(it);
      continue;
    }
    ++it;
  }
}

// Returns hidden windows too, since Host must also find a minimised viewer; callers test the Shown
// flag themselves. Only shown and managed windows are noted for Report, by title or, without one,
// by size, such as "300x200". Without a running program the list is empty.
std::vector<TWalkWindow> TWalk::Shown() {
  std::vector<TWalkWindow> windows = FProgram > 0 ? FDisplay.Windows(FProgram) : std::vector<TWalkWindow>();
  for (const TWalkWindow& w : windows)
    if (w.Shown && w.Managed)
      FSeen.insert(w.Title.empty() ? std::to_string(w.Width) + "x" + std::to_string(w.Height) : w.Title);
  return windows;
}

// Takes the viewer to be the largest managed window at least 1000 pixels wide, shown or not. The
// result points into Windows, so the caller must keep that list alive while using it; it is null
// when no window qualifies.
const TWalkWindow* TWalk::Host(const std::vector<TWalkWindow>& Windows) const {
  const TWalkWindow* host = nullptr;
  for (const TWalkWindow& w : Windows)
    if (w.Managed && w.Width >= 1000 && (!host || w.Width * w.Height > host->Width * host->Height)) host = &w;
  return host;
}

// The viewer is left out by its id, and windows of one pixel in width or height are no targets.
// ClickInWindow also takes windows that are not managed; drags by the title and closes ask for
// managed ones. The entries are copies and may outlive Windows.
std::vector<TWalkWindow> TWalk::Others(const std::vector<TWalkWindow>& Windows, bool ManagedOnly) const {
  const TWalkWindow* host = Host(Windows);
  std::vector<TWalkWindow> others;
  for (const TWalkWindow& w : Windows)
    if (w.Shown && (!host || w.Id != host->Id) && (!ManagedOnly || w.Managed) && w.Width > 1 && w.Height > 1)
      others.push_back(w);
  return others;
}

// True means no hang was found, which includes a program without managed windows and one that has
// just ended; for the latter ProgramEnded has already judged the status. One unanswered ping is no
// hang: the rounds go on until kAnswerMs has passed, and one reply is enough.
bool TWalk::Answers() {
  // Each round asks the first window the program has then: one may go meanwhile.
  const Clock::time_point since = Clock::now();
  while (Clock::now() - since < std::chrono::milliseconds(kAnswerMs)) {
    const std::vector<TWalkWindow> windows = Shown();
    auto managed = std::find_if(windows.begin(), windows.end(), [](const TWalkWindow& w) { return w.Managed; });
    if (managed == windows.end()) return true;  // nothing to ask
    if (FDisplay.Ping(managed->Id, 1000)) return true;
    int status = 0;
    if (waitpid(FProgram, &status, WNOHANG) == FProgram) {
      ProgramEnded(status);
      return true;
    }
  }
  return false;
}

// The logs and the crash report come before the exit status because Fail keeps the first reason: a
// sanitizer's report says more than the status it leads to. True does not mean that the program
// runs: after an end that was asked for FProgram is -1, and Run starts it again in its next round.
bool TWalk::Check() {
  const std::string output = NewOutput(FOptions.Folder + "/xlumo.log", FLogOffset) +
                             NewOutput(FOptions.Folder + "/second.log", FSecondLogOffset);
  for (const char* marker : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "WARNING: AddressSanitizer",
                             "runtime error:", "SUMMARY: UndefinedBehaviorSanitizer"})
    if (output.find(marker) != std::string::npos) Fail(std::string("a sanitizer's report (") + marker + ")");
  if (fs::exists(FOptions.Folder + "/state/xlumo/bugreport.txt")) Fail("a crash report was written");
  if (!FFailure.empty()) return false;
  if (FProgram > 0) {
    int status = 0;
    if (waitpid(FProgram, &status, WNOHANG) == FProgram) ProgramEnded(status);
  }
  ReapSecondStarts(false);
  if (!FFailure.empty()) return false;
  if (FProgram > 0 && !Answers()) {
    // Tells Diagnose that the process still exists and its threads can be looked at.
    FHang = true;
    Fail("the program's windows did not answer for more than 5 s");
  }
  return FFailure.empty();
}

bool TWalk::AwaitViewer() {
  // The start-up is no input: its windows are asked only once the viewer shows.
  const Clock::time_point since = Clock::now();
  // Polls without pinging, so a long start-up is no hang; only kStartMs or an exit ends the wait
  // early. An exit is a fault here even with status 0, since StartProgram has cleared FEndAsked.
  while (FProgram > 0 && FFailure.empty()) {
    const std::vector<TWalkWindow> windows = Shown();
    if (const TWalkWindow* host = Host(windows); host && host->Shown) return true;
    int status = 0;
    if (waitpid(FProgram, &status, WNOHANG) == FProgram) ProgramEnded(status);
    if (Clock::now() - since > std::chrono::milliseconds(kStartMs))
      Fail("the viewer did not show within " + std::to_string(kStartMs / 1000) + " s of its start");
    pause(200);
  }
  if (FFailure.empty()) Fail("the program ended during its start");
  return false;
}

// ---- the inputs ------------------------------------------------------------------------

void TWalk::ClickAt(int X, int Y, int Button, int Count, const std::string& What) {
  Input(std::string(Count > 1 ? "double " : "") + "click " + std::to_string(Button) + " at " + point(X, Y) + " " +
        What);
  FDisplay.Click(X, Y, Button, Count);
}

// Steps must be at least 1, or the pointer never leaves the start. Multiplying before dividing
// makes the last step land exactly on the target: from 100 to 200 in 6 steps it visits 116, 133,
// 150, 166, 183 and 200. The pauses spread the press, the moves and the release over time, as a
// hand would.
void TWalk::Drag(int X0, int Y0, int X1, int Y1, int Button, int Steps, const std::string& What) {
  Input("drag " + std::to_string(Button) + " from " + point(X0, Y0) + " to " + point(X1, Y1) + " in " +
        std::to_string(Steps) + " steps " + What);
  FDisplay.Move(X0, Y0);
  pause(30);
  FDisplay.Button(Button, true);
  for (int i = 1; i <= Steps; ++i) {
    pause(40);
    FDisplay.Move(X0 + (X1 - X0) * i / Steps, Y0 + (Y1 - Y0) * i / Steps);
  }
  pause(60);
  FDisplay.Button(Button, false);
}

void TWalk::KeyFromMap(const TDraw& D) {
  const int count = static_cast<int>(std::size(kKeys));
  // Now and then a letter or digit, as a text annotation takes them.
  const int pick = D.In(0, 0, count + 9);
  if (pick < count) {
    Input(std::string("key ") + kKeys[pick].Name);
    FDisplay.Key(kKeys[pick].Sym, kKeys[pick].Control);
    return;
  }
  // One time in three a digit, otherwise a letter: with R[1] = 4 and R[2] = 30 the remainder 1
  // chooses a letter, and 30 % 26 = 4 makes it 'e'.
  const char c = D.R[1] % 3 == 0 ? static_cast<char>('0' + D.R[2] % 10) : static_cast<char>('a' + D.R[2] % 26);
  Input(std::string("key ") + c);
  FDisplay.Key(static_cast<uint32_t>(c));
}

void TWalk::ClickInWindow(const TDraw& D) {
  const std::vector<TWalkWindow> others = Others(Shown(), false);
  if (others.empty()) {
    const int x = kPanelWidth + static_cast<int>(D.F(1) * (kScreenWidth - kPanelWidth - 1));
    const int y = kToolbarHeight + static_cast<int>(D.F(2) * (kScreenHeight - kToolbarHeight - 1));
    return ClickAt(x, y, 1, 1, "in the viewer (no other window)");
  }
  // The place is worked out from a list just taken. A window that closes before the click leaves
  // it to whatever lies at that place then.
  const TWalkWindow& w = others[D.R[0] % others.size()];
  const int x = w.X + static_cast<int>(D.F(1) * w.Width), y = w.Y + static_cast<int>(D.F(2) * w.Height);
  ClickAt(x, y, 1, D.R[3] % 8 == 0 ? 2 : 1, "in window " + hex(w.Id) + " \"" + w.Title + "\"");
}

void TWalk::DragByTitle(const TDraw& D) {
  const std::vector<TWalkWindow> others = Others(Shown(), true);
  if (others.empty()) return Input("drag a window by its title: none shown");
  const TWalkWindow& w = others[D.R[0] % others.size()];
  // Grabs 4 to 13 pixels below the window's upper edge, at any place along its width, so a title
  // bar button may be hit as well.
  const int x = w.X + static_cast<int>(D.F(1) * w.Width), y = w.Y + 4 + static_cast<int>(D.R[2] % 10);
  Drag(x, y, x + D.In(3, -200, 200), y + D.In(4, -200, 200), 1, 6, "by the title of " + hex(w.Id));
}

// Neither way calls EndAsked, so the viewer must not be reached from here, or its orderly end
// would count as a fault. Others leaves the viewer out, and Alt+F4 is sent only if the active
// window is among those others; otherwise just a note is logged.
void TWalk::CloseWindow(const TDraw& D, bool AltF4) {
  const std::vector<TWalkWindow> windows = Shown();
  const std::vector<TWalkWindow> others = Others(windows, true);
  if (AltF4) {
    // Alt+F4 on the viewer ends the program: that is an end of its own (EndProgram).
    const uint32_t active = FDisplay.ActiveWindow();
    const bool other = std::any_of(others.begin(), others.end(), [&](const TWalkWindow& w) { return w.Id == active; });
    if (!other) return Input("Alt+F4: the viewer is active, not given");
    Input("key Alt+F4 on " + hex(active));
    FDisplay.Key(0xffc1, false, false, true);
    return;
  }
  if (others.empty()) return Input("the window manager's close: no window but the viewer");
  const TWalkWindow& w = others[D.R[0] % others.size()];
  Input("the window manager's close of " + hex(w.Id) + " \"" + w.Title + "\"");
  FDisplay.CloseByManager(w.Id);
}

// Aims at the panel's fixed place without asking whether it is open or has been dragged away; the
// click then falls on what lies there. "Abbrechen" is at (480, 991) and the "X" at (528, 798).
void TWalk::DownloadPanel(const TDraw& D) {
  switch (D.R[0] % 4) {
    case 0:
      return ClickAt(kDownPanelLeft + kDownPanelWidth - 62, kDownPanelTop + 204, 1, 1,
                     "on the download panel's Abbrechen");
    case 1:
      return ClickAt(kDownPanelLeft + kDownPanelWidth - 14, kDownPanelTop + 11, 1, 1, "on the download panel's X");
    case 2: {
      const int x = kDownPanelLeft + 40, y = kDownPanelTop + 10;
      return Drag(x, y, x + D.In(1, -150, 150), y + D.In(2, -300, 50), 1, 5, "by the download panel's title");
    }
    default:
      return ClickAt(kDownPanelLeft + static_cast<int>(D.F(1) * kDownPanelWidth),
                     kDownPanelTop + static_cast<int>(D.F(2) * kDownPanelHeight), 1, 1, "in the download panel");
  }
}

// Each way calls EndAsked before its input goes out. The two that need the viewer's window only
// log a note when there is none, and then grant no permission to end.
void TWalk::EndProgram(const TDraw& D) {
  const std::vector<TWalkWindow> windows = Shown();
  const TWalkWindow* host = Host(windows);
  switch (D.R[0] % 3) {
    case 0:
      EndAsked("a click on the toolbar's close button");
      return ClickAt(kQuitX, kWindowButtonY, 1, 1, "on the toolbar's close button");
    case 1:
      if (!host) return Input("the window manager's close of the viewer: none shown");
      EndAsked("the window manager's close of the viewer");
      Input("the window manager's close of the viewer " + hex(host->Id));
      return FDisplay.CloseByManager(host->Id);
    default:
      if (!host) return Input("Alt+F4 on the viewer: none shown");
      EndAsked("Alt+F4 on the viewer");
      Input("activate the viewer " + hex(host->Id) + " through the window manager, then key Alt+F4");
      FDisplay.ActivateByManager(host->Id);
      // The key goes to the active window, so the window manager gets time to make the viewer
      // active first.
      pause(300);
      return FDisplay.Key(0xffc1, false, false, true);
  }
}

// Every random choice is taken from D, which Run fills completely beforehand. Kinds that use two
// numbers and kinds that use six thus advance the generator equally, and a seed gives the same
// sequence of draws however the program behaves. What a draw hits still depends on the windows
// open then.
void TWalk::Step(const TDraw& D) {
  // A minimised viewer comes back as from a taskbar before anything else.
  {
    const std::vector<TWalkWindow> windows = Shown();
    if (const TWalkWindow* host = Host(windows); host && !host->Shown) {
      Input("restore the viewer " + hex(host->Id) + " through the window manager");
      FDisplay.ActivateByManager(host->Id);
      pause(500);
      return;
    }
  }
  // The weights add up to 1129. A remainder of 300 passes Toolbar (60, leaving 240), ToolbarTool
  // (100, leaving 140) and TreeClick (110, leaving 30) and stops at SeriesDrag, as 30 is below 40.
  // Changing a weight or the order changes what a seed does.
  int total = 0;
  for (const auto& kind : kKinds) total += kind.second;
  int pick = static_cast<int>(D.Kind % static_cast<uint32_t>(total));
  TKind kind = TKind::Idle;
  for (const auto& k : kKinds) {
    if (pick < k.second) {
      kind = k.first;
      break;
    }
    pick -= k.second;
  }
  // A place right of the panel and below the toolbar: a fraction of 0.5 gives x = 267 + 826 =
  // 1093. The 1 taken off the width keeps even a fraction of 1 on the screen, at 1919.
  const int vx = kPanelWidth + static_cast<int>(D.F(0) * (kScreenWidth - kPanelWidth - 1));
  const int vy = kToolbarHeight + static_cast<int>(D.F(1) * (kScreenHeight - kToolbarHeight - 1));
  const int tx = 10 + static_cast<int>(D.F(0) * 250),
            ty = kTreeTop + static_cast<int>(D.F(1) * (kTreeBottom - kTreeTop));
  switch (kind) {
    case TKind::Toolbar:
      return ClickAt(kPanelWidth + static_cast<int>(D.F(0) * (kToolbarRight - kPanelWidth)),
                     static_cast<int>(D.F(1) * kToolbarHeight), 1, D.R[2] % 10 == 0 ? 2 : 1, "on the toolbar");
    case TKind::ToolbarTool: {
      // A page's tab, then one of its buttons.
      const int tab = static_cast<int>(D.R[0] % std::size(kTabLeft));
      // The click lands 55 pixels right of the tab's left edge, for the second tab at 267 + 108 +
      // 55 = 430; the pause after it gives the page time to turn.
      ClickAt(kPanelWidth + kTabLeft[tab] + 55, 14, 1, 1, "on a tab of the toolbar");
      pause(150);
      // The extra 56 pixels suit a page whose second button is the wider one. Button 3 with them
      // gives 3 * 62 + 56 = 242, so the click goes to x = 267 + 242 + 30 = 539. Whether the page
      // shown has such a button is not asked.
      const int left = kButtonStep * D.In(1, 0, 10) + (D.R[2] % 2 ? 56 : 0);
      return ClickAt(kPanelWidth + left + 30, 30 + static_cast<int>(D.R[3] % 46), 1, 1, "on a button of the toolbar");
    }
    case TKind::TreeClick:
      return ClickAt(tx, ty, 1, D.R[2] % 2 ? 2 : 1, "on the browser tree");
    case TKind::SeriesDrag:
      return Drag(tx, ty, kPanelWidth + static_cast<int>(D.F(2) * (kScreenWidth - kPanelWidth - 1)),
                  kToolbarHeight + static_cast<int>(D.F(3) * (kScreenHeight - kToolbarHeight - 1)), 1, D.In(4, 4, 10),
                  "from the browser tree into the viewer");
    case TKind::PanelButton:
      return ClickAt(kPanelButtonX[D.R[0] % 4], kPanelButtonY[D.R[1] % 3], 1, 1, "on a button of the browser panel");
    case TKind::ViewportClick: {
      // X numbers the buttons 1 left, 2 middle, 3 right: remainders 0 to 6 give left, 7 and 8
      // right, 9 middle.
      const int button = D.R[2] % 10 < 7 ? 1 : D.R[2] % 10 < 9 ? 3 : 2;
      return ClickAt(vx, vy, button, D.R[3] % 6 == 0 ? 2 : 1, "in the viewer");
    }
    case TKind::ViewportDrag:
      return Drag(vx, vy, kPanelWidth + static_cast<int>(D.F(2) * (kScreenWidth - kPanelWidth - 1)),
                  kToolbarHeight + static_cast<int>(D.F(3) * (kScreenHeight - kToolbarHeight - 1)),
                  D.R[4] % 4 == 0 ? 3 : 1, D.In(5, 3, 10), "in the viewer");
    case TKind::GlyphDrag: {
      // From the glyphs at a viewport's upper right corner into another viewport.
      const int from = static_cast<int>(D.R[0] % 4), to = static_cast<int>((D.R[0] + 1 + D.R[1] % 3) % 4);
      // Viewports are numbered by rows, so % 2 is the column and / 2 the row. For viewport 2 this
      // is x = 267 + 826 - 14 = 1079 and y from 82 + 499 + 22 = 603 on. The target below keeps 50
      // pixels off its viewport's edges.
      const int x0 = kPanelWidth + (from % 2 + 1) * kViewportWidth - 14,
                y0 = 82 + (from / 2) * kViewportHeight + 22 + static_cast<int>(D.R[2] % 30);
      const int x1 = kPanelWidth + (to % 2) * kViewportWidth + 50 + static_cast<int>(D.F(3) * (kViewportWidth - 100));
      const int y1 = 82 + (to / 2) * kViewportHeight + 50 + static_cast<int>(D.F(4) * (kViewportHeight - 100));
      return Drag(x0, y0, x1, y1, 1, D.In(5, 4, 10), "from a viewport's corner into another viewport");
    }
    case TKind::Wheel: {
      const bool up = D.R[2] % 2;
      const int notches = D.In(3, 1, 3);
      Input("wheel " + std::string(up ? "away " : "towards ") + std::to_string(notches) + " at " + point(vx, vy));
      return FDisplay.Wheel(vx, vy, up, notches);
    }
    case TKind::Key:
      return KeyFromMap(D);
    case TKind::Gauge:
      return ClickAt(kGaugeX, kGaugeY, 1, 1, "on the download gauge");
    case TKind::DownloadPanel:
      return DownloadPanel(D);
    case TKind::WindowClick:
      return ClickInWindow(D);
    case TKind::AnswerKey: {
      const TKey keys[] = {
          {0xff0d, false, "Return"}, {0xff1b, false, "Escape"}, {0x20, false, "space"}, {0xff09, false, "Tab"}};
      const TKey& key = keys[D.R[0] % 4];
      // Sent whether or not a dialog is open; the key goes to the window that has the focus.
      Input(std::string("key ") + key.Name + " for a dialog");
      return FDisplay.Key(key.Sym);
    }
    case TKind::TitleDrag:
      return DragByTitle(D);
    case TKind::CloseWindow:
      return CloseWindow(D, false);
    case TKind::AltF4:
      return CloseWindow(D, true);
    case TKind::SecondStart: {
      const size_t n = FFolders.size() + FLinks.size();
      // One number runs over both lists, folders first: with 6 folders and 4 links, 27 % 10 = 7 is
      // the second link.
      const size_t at = D.R[0] % n;
      return SecondStart(at < FFolders.size() ? FFolders[at] : FLinks[at - FFolders.size()]);
    }
    case TKind::EndProgram:
      return EndProgram(D);
    case TKind::Minimise:
      // Needs no undoing here: the next Step finds the viewer hidden and restores it before it
      // looks at its draw.
      return ClickAt(kMinimiseX, kWindowButtonY, 1, 1, "on the toolbar's minimise button");
    case TKind::Info:
      return ClickAt(kInfoX, kWindowButtonY, 1, 1, "on the toolbar's information button");
    case TKind::Idle: {
      const int ms = D.In(0, 500, 2000);
      Input("wait " + std::to_string(ms) + " ms");
      return pause(ms);
    }
  }
}

// ---- the end ---------------------------------------------------------------------------

void TWalk::CloseAtTheEnd() {
  const std::vector<TWalkWindow> windows = Shown();
  const TWalkWindow* host = Host(windows);
  // Without a viewer window there is nothing to close; Run then ends the program by a signal.
  if (!host) return;
  EndAsked("the window manager's close of the viewer at the walk's end");
  Input("the window manager's close of the viewer " + hex(host->Id) + " (the walk's end)");
  FDisplay.CloseByManager(host->Id);
  const Clock::time_point since = Clock::now();
  Clock::time_point answered = since;
  while (FProgram > 0 && FFailure.empty()) {
    // The close waits for an open box or dialog: it is answered, as a person would, by
    // Escape, Return or its close (a dialog whose focus is on a check box takes neither
    // key).
    if (Clock::now() - answered > std::chrono::seconds(3)) {
      answered = Clock::now();
      const std::vector<TWalkWindow> others = Others(Shown(), true);
      if (!others.empty()) {
        const TWalkWindow& dialog = others.back();
        // Counts whole spans of 3 s since the close, so the answers change in turn: after about 3
        // s it is 1 and Return, after 6 s 2 and the window's close, after 9 s 0 and Escape. A
        // dialog deaf to one answer gets another the next time.
        const auto answer = (answered - since) / std::chrono::seconds(3) % 3;
        if (answer == 2) {
          Input("the window manager's close of " + hex(dialog.Id) + " \"" + dialog.Title + "\" (the walk's end)");
          FDisplay.CloseByManager(dialog.Id);
        } else {
          Input("activate " + hex(dialog.Id) + " \"" + dialog.Title + "\" through the window manager, then key " +
                (answer == 0 ? "Escape" : "Return") + " (the walk's end)");
          FDisplay.ActivateByManager(dialog.Id);
          pause(300);
          FDisplay.Key(answer == 0 ? 0xff1b : 0xff0d);
        }
      }
    }
    int status = 0;
    if (waitpid(FProgram, &status, WNOHANG) == FProgram) {
      ProgramEnded(status);
      break;
    }
    // Measured from the close itself, not from the last answer, so dialogs that keep coming cannot
    // prolong the wait.
    if (Clock::now() - since > std::chrono::milliseconds(kEndMs)) {
      FHang = true;
      Fail("the program did not end within 60 s of the window manager's close of its viewer");
      break;
    }
    pause(100);
  }
  // The viewer is gone, so overtime is no fault; ReapSecondStarts ends what outlasts kSecondMs,
  // which also bounds this loop.
  while (!FSecondStarts.empty() && FFailure.empty()) {
    ReapSecondStarts(true);
    pause(100);
  }
}

// The result is not looked at: a grab that fails does not count as a fault of the program.
void TWalk::Shot(const std::string& Name) {
  RunProgram({FOptions.ToolsDir + "/grab-screen", FOptions.Folder + "/" + Name});
}

// Works from the least to the most intrusive: the screen first, while the windows still stand,
// then the stacks of a live process, then its end. The exit status is dropped, as the fault is
// already recorded.
void TWalk::Diagnose(bool Hang) {
  Shot("fault.bmp");
  if (FProgram > 0 && Hang) {
    // Every thread's stack where a debugger is at hand; the crash reporter's report of
    // the main thread in any case.
    if (ProgramInstalled("gdb")) {
      std::string stacks;
      RunProgram({"gdb", "-p", std::to_string(FProgram), "-batch", "-ex", "thread apply all bt"}, &stacks, true);
      std::ofstream(FOptions.Folder + "/hang-stacks.txt") << stacks;
    }
    // Thread and process number are equal for the main thread, so the signal goes to exactly that
    // one; a plain kill could be delivered to any thread and the report would show the wrong
    // stack.
    syscall(SYS_tgkill, FProgram, FProgram, SIGABRT);
  }
  // A crash ends the program by itself once its report and core are written; what
  // still runs then is ended.
  for (int i = 0; FProgram > 0 && i < 150; ++i) {
    if (waitpid(FProgram, nullptr, WNOHANG) == FProgram) FProgram = -1;
    pause(100);
  }
  if (FProgram > 0) {
    kill(FProgram, SIGKILL);
    waitpid(FProgram, nullptr, 0);
    FProgram = -1;
  }
  const std::string core = FOptions.Folder + "/core";
  if (fs::exists(core) && ProgramInstalled("gdb")) {
    std::string stacks;
    RunProgram({"gdb", "-batch", "-ex", "thread apply all bt", FOptions.Folder + "/program/xlumo", core}, &stacks,
               true);
    std::ofstream(FOptions.Folder + "/crash-stacks.txt") << stacks;
  }
}

// Builds the whole text first and prints it in one go. After a walk without a fault it stops at
// the short summary; otherwise it reads the files that Diagnose wrote, so it has to run after it.
void TWalk::Report() {
  const std::string& dir = FOptions.Folder;
  std::ostringstream out;
  out << "xlumo-walk: seed " << FOptions.Seed << ", " << FOptions.Seconds << " s: " << FInputs << " inputs, "
      << FRestarts << " ends and starts again, " << FSecondStartCount << " second starts\n";
  out << "xlumo-walk: windows shown:";
  for (const std::string& title : FSeen) out << " \"" << title << "\"";
  out << "\n";
  if (FFailure.empty()) {
    out << "xlumo-walk: no fault found\n";
    std::cout << out.str() << std::flush;
    return;
  }
  out << "xlumo-walk: FAULT at" << Elapsed() << ": " << FFailure << "\n";
  out << "the last " << FLast.size() << " inputs:\n";
  for (const std::string& line : FLast) out << "  " << line << "\n";
  out << "the program's output (its end):\n" << lastLines(readFile(dir + "/xlumo.log"), 120) << "\n";
  const std::string second = readFile(dir + "/second.log");
  if (!second.empty()) out << "the second starts' output (its end):\n" << lastLines(second, 40) << "\n";
  const std::string crash = readFile(dir + "/state/xlumo/bugreport.txt");
  if (!crash.empty()) out << "the crash report:\n" << crash << "\n";
  for (const char* file : {"/hang-stacks.txt", "/crash-stacks.txt"}) {
    const std::string stacks = readFile(dir + file);
    if (!stacks.empty()) out << "the threads' stacks:\n" << lastLines(stacks, 300) << "\n";
  }
  out << "the screen at the fault: " << dir << "/fault.bmp; every input: " << dir << "/walk.log\n";
  out << "replay: scripts/walk.sh " << FOptions.Seconds << " " << FOptions.Seed << "\n";
  std::cout << out.str() << std::flush;
}

int TWalk::Run() {
  FStart = Clock::now();
  if (!Prepare()) return 1;
  // Open returns the reason as text, and an empty text means success.
  if (const std::string why = FDisplay.Open(); !why.empty()) {
    std::cout << "xlumo-walk: " << why << "\n";
    return 1;
  }
  // Set again so that making the sample media takes nothing from the walk's time and the log
  // counts from the first start.
  FStart = Clock::now();
  // A study loading and a portal link downloading. The link comes once the viewer
  // shows: a start that is quicker to its lock would be the viewer itself, and the
  // first one would hand its folder over and end, as it should.
  if (StartProgram(FFolders[0]) && AwaitViewer()) SecondStart(FLinks[0]);
  const auto deadline = FStart + std::chrono::seconds(FOptions.Seconds);
  while (FFailure.empty() && Clock::now() < deadline) {
    TDraw d{};
    // Drawn in every round, also in those that only start the program again.
    d.Kind = static_cast<uint32_t>(FRandom());
    for (uint32_t& r : d.R) r = static_cast<uint32_t>(FRandom());
    if (FProgram < 0) {
      // Ended by an input that asks for it: a start again, with a folder or a link.
      const Clock::time_point since = Clock::now();
      // A second start still pending could become the viewer itself and stand in the way of the
      // new one. By the end of this wait the remaining ones have used up kSecondMs, so the call
      // after the loop ends them.
      while (!FSecondStarts.empty() && Clock::now() - since < std::chrono::milliseconds(kSecondMs)) {
        ReapSecondStarts(true);
        pause(100);
      }
      ReapSecondStarts(true);
      if (!FFailure.empty()) break;
      WriteSettings();
      const size_t n = FFolders.size() + FLinks.size();
      const size_t at = d.R[0] % n;
      // The result of AwaitViewer needs no test, as a failure sets FFailure, which the loop's
      // condition reads.
      if (StartProgram(at < FFolders.size() ? FFolders[at] : FLinks[at - FFolders.size()])) AwaitViewer();
      continue;
    }
    // Stands before Step, so it judges the input of the round before, after that round's pause;
    // the check after the loop covers the last one.
    if (!Check()) break;
    Step(d);
    if (FOptions.ShotEvery > 0 && FInputs % FOptions.ShotEvery == 0) Shot("shot-" + std::to_string(FInputs) + ".bmp");
    pause(30 + static_cast<int>(d.R[7] % 270));
  }
  if (FFailure.empty() && FProgram > 0) Check();
  if (FFailure.empty()) {
    // Taken before the close, while the viewer still shows its last state.
    Shot("final.bmp");
    CloseAtTheEnd();
  }
  if (FFailure.empty() && FProgram > 0) {
    // No viewer to close: the session's end.
    EndAsked("the session's end");
    // The program has to catch this signal and end with status 0: dying of it counts as a fault in
    // ProgramEnded.
    kill(FProgram, SIGTERM);
    int status = 0;
    if (waitpid(FProgram, &status, 0) == FProgram) ProgramEnded(status);
  }
  if (FFailure.empty()) {
    // Reports written while the program was ending may reach the files late. Check still reads
    // them, though FProgram is -1 by now.
    pause(500);
    Check();
  }
  if (FFailure.empty() && filesOf(FOptions.ProgramDir) != FProgramFiles)
    Fail("the program changed a file of the build's program folder");
  // Before the second starts are ended and before Report, which prints the stacks that this call
  // collects.
  if (!FFailure.empty()) Diagnose(FHang);
  for (const TSecondStart& s : FSecondStarts) {
    kill(s.Pid, SIGTERM);
    waitpid(s.Pid, nullptr, 0);
  }
  // These processes have been waited for; left in the list, their numbers would be killed again by
  // the destructor, when they may belong to others.
  FSecondStarts.clear();
  Report();
  return FFailure.empty() ? 0 : 1;
}

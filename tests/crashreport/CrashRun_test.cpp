// Real crashes of a helper program with the reporter installed: each ends as it would
// without the reporter, and leaves bugreport.txt with every section.
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <csignal>
#include <string>
#include <vector>

// POSIX leaves it to the program to declare this variable; crash() copies the helper's environment
// from it.
extern char** environ;

namespace {

// What a run leaves behind. status is the raw value from waitpid, to be read only through the W...
// macros. If the helper cannot be started, the defaults remain: status 0 looks like a normal exit,
// but the empty report fails the text checks.
struct CrashResult {
  int status = 0;
  std::string report;
  mode_t mode = 0;
};

// Runs the helper in a process of its own, with how as its only argument, and waits for its end,
// so a real signal kills the helper and not the test. The report goes to a state folder made for
// this run and is read before that folder object leaves scope.
CrashResult crash(const std::string& how) {
  TempFolder state;
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string v = *e;
    // Inherited entries are dropped, since a name listed twice could give the helper the old
    // value.
    if (v.rfind("XDG_STATE_HOME=", 0) == 0 || v.rfind("ASAN_OPTIONS=", 0) == 0) continue;
    env.push_back(v);
  }
  env.push_back("XDG_STATE_HOME=" + state.path());
  // In a build with AddressSanitizer this leaves SIGSEGV and SIGABRT to the reporter, so that the
  // status shows the signal. The leak check is off because it could change the exit code 0 that
  // the "thread" case expects.
  env.push_back("ASAN_OPTIONS=handle_segv=0:handle_abort=0:allow_user_segv_handler=1:detect_leaks=0");
  env.push_back("QT_QPA_PLATFORM=offscreen");
  std::vector<char*> envp;
  // These pointers lead into the strings of env, which must not grow or change until the spawn is
  // done.
  for (std::string& v : env) envp.push_back(v.data());
  envp.push_back(nullptr);
  const std::string program = std::string(XLUMO_TEST_BIN_DIR) + "/crash_helper";
  std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>(how.c_str()), nullptr};
  pid_t pid = 0;
  CrashResult run;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) return run;
  waitpid(pid, &run.status, 0);
  run.report = state.read("xlumo/bugreport.txt");
  struct stat st {};
  if (stat((state / "xlumo/bugreport.txt").c_str(), &st) == 0) run.mode = st.st_mode & 0777;
  return run;
}

// The sections in the order of the settings, each with its name line and an empty line
// after its text; the viewer's four are not empty.
void expectSections(const std::string& report) {
  const char* names[] = {"modules", "processes", "hardware", "active control", "locale info", "memory info",
                         "system settings"};
  size_t at = 0;
  // Each search starts where the previous section's text began, so a section out of order counts
  // as missing. The 3 covers the line break before the name, the colon and the line break after
  // it.
  for (const char* n : names) {
    const size_t pos = report.find(std::string("\n") + n + ":\n", at);
    ASSERT_NE(pos, std::string::npos) << n << "\n" << report;
    const size_t text = pos + std::string(n).size() + 3;
    EXPECT_NE(report.compare(text, 1, "\n"), 0) << n << " is empty";
    at = text;
  }
  EXPECT_NE(report.find("TEdit \t\"PasswordEdit\" \t[]\r\nTPanel \t\"HostPanel\" \t[]\r\nTForm \t\"ViewerForm\" \t[]\r\n"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("+ DayNames: TLocaleDayNames"), std::string::npos);
  EXPECT_NE(report.find("- MemoryLoad: Int64 = "), std::string::npos);
  EXPECT_NE(report.find("+ Accessibility: SpiAccessibilityInfo"), std::string::npos);
}

TEST(CrashRun, SegmentationFaultEndsWithItsSignalAfterTheReport) {
  const CrashResult r = crash("segv");
  ASSERT_TRUE(WIFSIGNALED(r.status)) << r.status;
  EXPECT_EQ(WTERMSIG(r.status), SIGSEGV);
  EXPECT_EQ(r.report.find("xLumo\nversion: 9.8.7\n"), 0u) << r.report;
  EXPECT_NE(r.report.find("exception: signal 11 (SIGSEGV)"), std::string::npos);
  EXPECT_NE(r.report.find("(main thread)"), std::string::npos);
  EXPECT_NE(r.report.find("call stack:\n  #0 "), std::string::npos);
  EXPECT_EQ(r.mode, 0600u);
  expectSections(r.report);
}

// The helper faults a second time during the report. The header and the start of the call stack
// must already be in the file by then, no later section follows, and the process still ends with
// SIGSEGV.
TEST(CrashRun, ACrashWhileTheReportIsWrittenLeavesTheHeader) {
  const CrashResult r = crash("report-crash");
  ASSERT_TRUE(WIFSIGNALED(r.status)) << r.status;
  EXPECT_EQ(WTERMSIG(r.status), SIGSEGV);
  EXPECT_NE(r.report.find("exception: signal 11 (SIGSEGV)"), std::string::npos) << r.report;
  EXPECT_NE(r.report.find("call stack:\n"), std::string::npos);
  EXPECT_EQ(r.report.find("modules:"), std::string::npos) << r.report;
}

TEST(CrashRun, TerminateEndsWithAbort) {
  const CrashResult r = crash("terminate");
  ASSERT_TRUE(WIFSIGNALED(r.status)) << r.status;
  EXPECT_EQ(WTERMSIG(r.status), SIGABRT);
  EXPECT_NE(r.report.find("exception: std::terminate: no exception"), std::string::npos) << r.report;
  expectSections(r.report);
}

// The only case in which the helper survives: it exits with 0, and the report must not name the
// main thread.
TEST(CrashRun, AnExceptionEndingAThreadIsReportedAndTheProgramGoesOn) {
  const CrashResult r = crash("thread");
  ASSERT_TRUE(WIFEXITED(r.status)) << r.status;
  EXPECT_EQ(WEXITSTATUS(r.status), 0);
  EXPECT_NE(r.report.find("exception: exception ending a thread: std::runtime_error: download list broken"),
            std::string::npos)
      << r.report;
  EXPECT_EQ(r.report.find("(main thread)"), std::string::npos);
  expectSections(r.report);
}

}  // namespace

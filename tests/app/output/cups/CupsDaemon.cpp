/*
 * Runs a private cupsd for the length of the test program and gives the tests its socket, output
 * file, log and command line tools. SetUp builds a folder tree with its own configuration, forks
 * the server, polls until the socket accepts a connection and then creates the queue. The paths
 * and the pid are shared by all functions here, so Tool, ResetQueue and Log need a SetUp that got
 * through; without cupsd only the skip reason is set. TearDown stops the process before it removes
 * the folder.
 */
#include "CupsDaemon.h"

#include "TApplication.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QElapsedTimer>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace fs = std::filesystem;

namespace {

std::string base, sock, output, skipReason;
// 0 means there is no child to signal or wait for; it returns to 0 as soon as the child is reaped.
pid_t daemonPid = 0;

// Looks in the sbin folders itself, as they are often not on a normal user's PATH. Empty when the
// tool is not found.
std::string findTool(const std::string& name) {
  for (const char* folder : {"/usr/sbin/", "/usr/bin/", "/sbin/", "/bin/"})
    if (access((std::string(folder) + name).c_str(), X_OK) == 0) return std::string(folder) + name;
  return ProgramInstalled(name) ? name : std::string();
}

void writeFile(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// A connection that is accepted counts as ready; no request is sent.
bool answers() {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, sock.c_str(), sizeof addr.sun_path - 1);
  const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  close(fd);
  return ok;
}

// Does not block: with WNOHANG, waitpid gives 0 while the child runs. The pid is cleared once
// reaped, because the system may then give it to another process.
bool exited() {
  int status = 0;
  if (daemonPid > 0 && waitpid(daemonPid, &status, WNOHANG) == daemonPid) {
    daemonPid = 0;
    return true;
  }
  return daemonPid == 0;
}

}  // namespace

const std::string& CupsDaemon::SkipReason() { return skipReason; }
const std::string& CupsDaemon::Socket() { return sock; }
const std::string& CupsDaemon::OutputFile() { return output; }

// The console output is appended last, so the cut to 6000 characters drops the oldest log text
// first. A file that does not exist adds nothing.
std::string CupsDaemon::Log() {
  std::ifstream in(base + "/log/error_log");
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::ifstream console(base + "/cupsd.out");
  all += std::string((std::istreambuf_iterator<char>(console)), std::istreambuf_iterator<char>());
  return "cupsd's log:\n" + (all.size() > 6000 ? all.substr(all.size() - 6000) : all);
}

// Gives -1 when the tool is not found. The server option goes in before the caller's arguments.
int CupsDaemon::Tool(const std::string& Name, std::vector<std::string> Args, std::string* Output) {
  const std::string tool = findTool(Name);
  if (tool.empty()) return -1;
  Args.insert(Args.begin(), {tool, "-h", sock});
  return RunProgram(Args, Output);
}

// lpadmin comes first because a test may have deleted the queue. The result of cancel is ignored,
// and a missing output file is no error.
void CupsDaemon::ResetQueue() {
  ASSERT_EQ(Tool("lpadmin", {"-p", "xlumo-test", "-v", "xlumotest:" + output, "-E"}), 0) << Log();
  ASSERT_EQ(Tool("cupsenable", {"xlumo-test"}), 0) << Log();
  Tool("cancel", {"-a", "xlumo-test"});
  std::error_code ec;
  fs::remove(output, ec);
}

void CupsDaemon::SetUp() {
  const std::string cupsd = findTool("cupsd");
  if (cupsd.empty()) {
    skipReason = "cupsd is not installed (scripts/setup.sh installs cups-daemon)";
    return;
  }
  char folder[] = "/tmp/xlumo-cups-XXXXXX";
  ASSERT_TRUE(mkdtemp(folder));
  base = folder;
  // cupsd runs the jobs of root as lp: it must pass through, but not list, the folder.
  chmod(base.c_str(), 0711);
  for (const char* sub : {"conf", "spool", "spool/tmp", "cache", "state", "log", "sbin", "sbin/backend",
                          "sbin/daemon", "sbin/filter", "out"})
    fs::create_directories(base + "/" + sub);
  fs::create_directory(base + "/sock");
  chmod((base + "/sock").c_str(), 0700);
  if (getuid() == 0)
    if (const passwd* lp = getpwnam("lp")) {
      if (chown((base + "/out").c_str(), lp->pw_uid, lp->pw_gid) != 0) perror("chown");
    }
  sock = base + "/sock/cups.sock";
  output = base + "/out/job.pdf";
  fs::copy_file(XLUMO_CUPS_BACKEND, base + "/sbin/backend/xlumotest");
  chmod((base + "/sbin/backend/xlumotest").c_str(), 0755);
  // ServerBin points at the private sbin folder, so cupsd looks for this helper there too.
  fs::create_symlink("/usr/lib/cups/daemon/cups-exec", base + "/sbin/daemon/cups-exec");
  writeFile(base + "/cupsd.conf",
            "Listen " + sock + "\nBrowsing No\nDefaultPaperSize A4\nLogLevel debug\nWebInterface No\n"
            "DefaultAuthType None\n<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
            "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");
  writeFile(base + "/cups-files.conf",
            "ServerRoot " + base + "/conf\nServerBin " + base + "/sbin\nRequestRoot " + base + "/spool\nTempDir " +
                base + "/spool/tmp\nCacheDir " + base + "/cache\nStateDir " + base + "/state\nErrorLog " + base +
                "/log/error_log\nAccessLog " + base + "/log/access_log\nPageLog " + base +
                "/log/page_log\nFileDevice Yes\n");
  // The client library reads the server at its first call on each thread.
  setenv("CUPS_SERVER", sock.c_str(), 1);

  // Built before the fork, so the child needs no memory allocation before execl.
  const std::string conf = base + "/cupsd.conf", files = base + "/cups-files.conf", out = base + "/cupsd.out";
  const pid_t parent = getpid();
  daemonPid = fork();
  ASSERT_GE(daemonPid, 0);
  if (daemonPid == 0) {
    // Ends with the test program, whatever way that ends.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If the parent died before prctl took effect, the death signal would never come; the changed
    // parent pid shows that case.
    if (getppid() != parent) _exit(1);
    const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) {
      dup2(fd, 1);
      dup2(fd, 2);
    }
    // -f keeps cupsd in the foreground, so the forked pid stays the server's own and TearDown can
    // signal it.
    execl(cupsd.c_str(), "cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(), static_cast<char*>(nullptr));
    // Reached only when execl fails. _exit skips the exit handlers and stream buffers copied from
    // the test program.
    _exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!answers()) {
    // Checked in each round, so a server that fails on its configuration is reported at once and
    // not after 10 s.
    ASSERT_FALSE(exited()) << "cupsd ended at its start. " << Log();
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "cupsd does not answer within 10 s. " << Log();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ResetQueue();
}

// Asks with SIGTERM first and kills only after 5 s. The guards on pid and folder let it run after
// a SetUp that skipped or stopped early.
void CupsDaemon::TearDown() {
  if (daemonPid > 0) {
    kill(daemonPid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!exited() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (daemonPid > 0) {
      kill(daemonPid, SIGKILL);
      waitpid(daemonPid, nullptr, 0);
      daemonPid = 0;
    }
  }
  if (!base.empty()) {
    std::error_code ec;
    fs::remove_all(base, ec);
  }
}

// The condition is tested before any waiting. A timeout is recorded as a failure and returned as
// false, so the caller can stop with ASSERT_TRUE.
bool WaitForServer(const std::function<bool()>& Done, const std::string& What) {
  QElapsedTimer clock;
  clock.start();
  while (!Done()) {
    // A loaded machine's print server can take its time; a passing run never waits long.
    if (clock.elapsed() > 30000) {
      ADD_FAILURE() << What << " did not happen within 30 s. " << CupsDaemon::Log();
      return false;
    }
    Application->ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

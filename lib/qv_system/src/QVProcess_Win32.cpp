/*
 * Starts, finds, watches and kills processes through a pidfd, which keeps meaning the same process
 * even when its id is reused. An object gets its process from start, as a child it must reap, or
 * from attach, as a foreign process whose end it can see but whose exit code it cannot read. wait
 * notes the end and collects a child's code, while stop kills, reaps and releases everything. The
 * flags for child, reaped, ended and known exit code decide which of these steps remain, so they
 * have to change together with the pidfd.
 */
#include "QVProcess_Win32.h"
#include "QVCommandLine.h"
#include "QVPidfd.h"
#include "QVPoll.h"
#include "QVSystemException.h"
#include "QVSystemTool_Win32.h"
#include "QVTrace.h"
#include "getProcessCurrentDirectory.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr uint32_t kStillActive = 259;
constexpr uint32_t kKilled = 0xFFFFFFFFu;

// The parent id from /proc/<pid>/stat, or -1. The name field may hold ')' itself.
pid_t parentOf(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(file, stat)) return -1;
  // The search runs from the end: in "42 (a) b) S 7" the last ')' follows b, so the state is S and
  // the parent 7.
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream rest(stat.substr(close + 1));
  char state = 0;
  pid_t parent = -1;
  if (!(rest >> state >> parent)) return -1;
  return parent;
}

// Calls visit with the id of every process in /proc.
template <class Visit>
void forEachProcess(Visit visit) {
  DIR* proc = opendir("/proc");
  if (!proc) return;
  while (const dirent* entry = readdir(proc)) {
    char* end = nullptr;
    const long id = std::strtol(entry->d_name, &end, 10);
    // Only wholly numeric names are processes: "1234" is visited, while "self" leaves id at 0 and
    // is passed over.
    if (id > 0 && *end == '\0') visit(static_cast<pid_t>(id));
  }
  closedir(proc);
}

TQVString readLink(const std::string& path) {
  std::string target(4096, '\0');
  const ssize_t n = readlink(path.c_str(), &target[0], target.size());
  if (n <= 0) return TQVString();
  // readlink writes no terminating zero, so the returned length alone marks the end of the text.
  target.resize(static_cast<std::size_t>(n));
  return TQVString(target);
}

// The name after the last separator, '/' or '\'.
TQVString lastComponent(const TQVString& path) {
  const std::size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : TQVString(path.substr(cut + 1));
}

// 0: the time-out passed; 1: the process has ended; -1: the wait failed.
int pollProcess(int pidfd, int32_t timeout) {
  // A pidfd becomes readable when its process ends, which also works for a process that is not our
  // child.
  pollfd entry{pidfd, POLLIN, 0};
  const int rc = pollRetrying(&entry, 1, timeout < 0 ? -1 : timeout);
  return rc < 0 ? -1 : (rc == 0 ? 0 : 1);
}

// For example, exit(3) gives 3, and an end by SIGKILL (9) gives 128 + 9 = 137.
uint32_t exitCodeOf(int status) {
  if (WIFEXITED(status)) return static_cast<uint32_t>(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return 128u + static_cast<uint32_t>(WTERMSIG(status));
  return kKilled;
}

// The system's text for errno, or the fallback when it has none.
TQVString lastErrorText(const char* fallback) {
  // Fetching the text may change errno, which must still hold the original error when the
  // exception is built.
  const int error = errno;
  TQVString text = QVSingletonHolder<QVSystemTool_Win32>::Instance().getLastErrorText();
  errno = error;
  return text.empty() ? TQVString(fallback) : text;
}

}  // namespace

QVProcess_Win32::QVProcess_Win32(const TQVString& program, bool noWindow, const TQVString& parameters,
                                 uint16_t windowFlags, const TQVString& workingFolder)
    : BQVProcess(program, parameters, workingFolder), m_bNoWindow(noWindow), m_nWindowFlags(windowFlags) {}

QVProcess_Win32::~QVProcess_Win32() {
  if (!(m_nWindowFlags & KEEP_RUNNING) && m_bStarted && !m_bStopped) {
    // An exception leaving a destructor would end the whole program, so a failed stop is only
    // traced; closeProcess below still releases the pidfd.
    try {
      stop(true);
    } catch (const QVException& e) {
      QV_TRACE("Failed to stop process " << m_sProgram << ": " << e.what());
    }
  }
  closeProcess();
}

// Gives up the pidfd; a child of ours that nobody waited for is reaped in the background.
void QVProcess_Win32::closeProcess() {
  if (m_hProcess < 0) return;
  close(m_hProcess);
  m_hProcess = -1;
  // An ended child stays a zombie until someone collects its status, and after this point the
  // object no longer can.
  if (m_bChild && !m_bReaped) reapInBackground(m_nProcessId);
  m_bReaped = true;
}

void QVProcess_Win32::start() {
  // wait leaves m_bStarted set, so after a process has ended by itself, stop has to be called
  // before start launches another.
  if (m_bStarted) return;
  const TQVString commandLine = m_sProgram + " " + m_sParameters;
  QV_TRACE("Starting Process : " << commandLine << " in working DIR: " << m_sWorkingDirectory);

  pid_t pid = 0;
  int rc = spawnProgram(splitCommandLine(commandLine), m_sWorkingDirectory, pid);
  int pidfd = -1;
  if (rc == 0) {
    // The child is not reaped yet, so its id cannot have been reused.
    pidfd = pidfd_open(pid, 0);
    if (pidfd < 0) {
      // The error is saved before kill can change errno. Without a pidfd the object could not
      // manage the child, so the child is ended rather than left running unwatched.
      rc = errno;
      kill(pid, SIGKILL);
      reapInBackground(pid);
    }
  }
  if (rc != 0) {
    errno = rc;
    const TQVString reason = lastErrorText("Failed to start process. Unknown reason.");
    throw QVSystemException(reason, m_sProgram, __FILE__, __LINE__);
  }
  m_hProcess = pidfd;
  m_nProcessId = pid;
  m_bChild = true;
  m_bReaped = false;
  m_bStarted = true;
  m_bEnded = false;
  m_bExitCodeKnown = false;
  // A new child: the stop before it must not keep the next stop or the destructor from ending it.
  m_bStopped = false;
}

void QVProcess_Win32::stop(bool stopChildren) {
  if (m_bStopped) return;
  // When wait has already seen the end, no signal is sent and only the bookkeeping below is done.
  if (!m_bEnded) {
    if (m_hProcess < 0) {
      errno = ESRCH;
      throw QVSystemException(lastErrorText("Failed to stop process. Unknown reason."), m_sProgram, __FILE__,
                              __LINE__);
    }
    // The children go first: once the parent is dead they are handed to another parent, and a
    // search by parent id would no longer find them.
    if (stopChildren) killChildProcesses(static_cast<uint32_t>(m_nProcessId));
    // ESRCH: it is gone already (its code was read and it was reaped).
    if (pidfd_send_signal(m_hProcess, SIGKILL, nullptr, 0) != 0 && errno != ESRCH)
      throw QVSystemException(lastErrorText("Failed to stop process. Unknown reason."), m_sProgram, __FILE__,
                              __LINE__);
    if (m_bChild && !m_bReaped) {
      int status = 0;
      // SIGKILL cannot be caught or ignored, so this wait without a limit ends once the child is
      // gone. Reaping here also keeps closeProcess from handing the id to the background.
      while (waitpid(m_nProcessId, &status, 0) < 0 && errno == EINTR) {
      }
      m_bReaped = true;
    }
  }
  closeProcess();
  m_nProcessId = 0;
  m_bStarted = false;
  m_bStopped = true;
  // After stop, getExitCode answers 0xFFFFFFFF without asking the system, whatever code wait may
  // have read before.
  m_nExitCode = kKilled;
  m_bExitCodeKnown = true;
}

void QVProcess_Win32::killChildProcesses(uint32_t processId) {
  const auto parent = static_cast<pid_t>(processId);
  forEachProcess([parent](pid_t pid) {
    if (parentOf(pid) != parent) return;
    const int pidfd = pidfd_open(pid, 0);
    if (pidfd < 0) return;
    // Asked again through the pidfd's process, so a reused id is never hit.
    if (parentOf(pid) == parent) pidfd_send_signal(pidfd, SIGKILL, nullptr, 0);
    close(pidfd);
  });
}

// True means the time-out passed and the process still runs; false means it has ended. Zero only
// looks, and a negative time-out waits without limit. Once the end has been seen, another wait
// throws with ECHILD.
bool QVProcess_Win32::wait(int32_t timeout) {
  if (!m_bStarted || m_bEnded) {
    errno = ECHILD;
    throw QVSystemException("Failed to wait for process because it has not started and/or terminated yet",
                            m_sProgram, __FILE__, __LINE__);
  }
  const int result = pollProcess(m_hProcess, timeout);
  if (result < 0) throw QVSystemException("Failed to wait for process", m_sProgram, __FILE__, __LINE__);
  if (result == 0) return true;
  // Set before the code is read, so the end stays on record even when readExitCode throws.
  m_bEnded = true;
  if (m_bChild) readExitCode();
  else m_bExitCodeKnown = false;  // cannot be read: getExitCode says so
  return false;
}

bool QVProcess_Win32::attach() {
  // Works only on an object that has not been started, attached or stopped, so no pidfd already
  // held is overwritten.
  if (m_bStarted || m_bStopped || m_bEnded) return false;
  TQVString program = m_sProgram;
  const std::size_t exe = program.find(".exe");
  // Cuts off whatever follows the program name: "C:\tools\View.exe /x" becomes
  // "C:\tools\View.exe", and the name searched for is "VIEW.EXE".
  if (exe != std::string::npos) program.erase(exe + 4);
  TQVString wanted = lastComponent(program);
  wanted.toUpper();
  TQVString folder = m_sWorkingDirectory;
  folder.toUpper();

  int found = -1;
  pid_t foundId = 0;
  forEachProcess([&](pid_t pid) {
    // forEachProcess cannot be left early, so after a match the remaining visits do nothing. The
    // first process with the same file name and working folder wins, ignoring case.
    if (found >= 0) return;
    // Opened first, so the entries read below belong to the process we keep.
    const int pidfd = pidfd_open(pid, 0);
    if (pidfd < 0) return;
    TQVString name = lastComponent(readLink("/proc/" + std::to_string(pid) + "/exe"));
    if (!name.empty() && name.toUpper() == wanted) {
      TQVString cwd = getProcessCurrentDirectory(pid);
      if (!cwd.empty() && cwd.toUpper() == folder) {
        // The matching pidfd stays open and passes to m_hProcess; each other one is closed at the
        // end of its visit.
        found = pidfd;
        foundId = pid;
        return;
      }
    }
    close(pidfd);
  });
  if (found < 0) return false;
  m_hProcess = found;
  m_nProcessId = foundId;
  m_bChild = false;
  m_bReaped = false;
  m_bExitCodeKnown = false;
  m_bStarted = true;
  return true;
}

void QVProcess_Win32::readExitCode() {
  // A status can be collected only once; a second waitpid for a reaped child would fail, so the
  // stored code stands.
  if (m_bReaped && m_bExitCodeKnown) return;
  if (m_hProcess >= 0 && m_bChild) {
    int status = 0;
    pid_t rc;
    // WNOHANG returns 0 at once while the child runs, which becomes 259; the child's id means the
    // child has ended and is now reaped.
    while ((rc = waitpid(m_nProcessId, &status, WNOHANG)) < 0 && errno == EINTR) {
    }
    if (rc >= 0) {
      if (rc == 0) {
        m_nExitCode = kStillActive;
      } else {
        m_nExitCode = exitCodeOf(status);
        m_bReaped = true;
      }
      m_bExitCodeKnown = true;
      return;
    }
  } else if (m_hProcess >= 0 && pollProcess(m_hProcess, 0) == 0) {
    m_nExitCode = kStillActive;
    m_bExitCodeKnown = true;
    return;
  } else {
    // Reached without a process, or with an attached one that has ended or cannot be polled; in
    // these cases there is no code to give.
    errno = ECHILD;
  }
  throw QVSystemException("Failed to get the exitcode from process", m_sProgram, __FILE__, __LINE__);
}

uint32_t QVProcess_Win32::getExitCode() {
  if (!m_bExitCodeKnown) readExitCode();
  return m_nExitCode;
}

uint32_t QVProcess_Win32::getProcessId() { return m_bStarted ? static_cast<uint32_t>(m_nProcessId) : 0; }

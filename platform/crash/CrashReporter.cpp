/*
 * Turns a fatal signal, std::terminate or an exception that ends a thread into a report file. The
 * failing thread fills a shared Crash record, writes a byte to the wake pipe and waits on the done
 * pipe; the report thread, started in advance, builds the text, writes the file and answers. The
 * busy flag admits one request at a time, and a signal is finally raised again with its default
 * action so that the process still ends by it. Registered sections live in a list with its own
 * lock, and a report is built from a copy of that list.
 */
#include "CrashReporter.h"

#include "CrashSections.h"
#include "QVFileWriter.h"
#include "TThread.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <mutex>
#include <sstream>
#include <thread>

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr size_t kAltStackSize = 64 * 1024;
constexpr int kReportWaitMs = 10000;
constexpr int kMaxFrames = 64;

std::mutex& sectionsLock() {
  static std::mutex m;
  return m;
}

std::vector<TReportSection>& sections() {
  // Built on first use, so sections can be registered from static initialisers in other source
  // files.
  static auto* list = new std::vector<TReportSection>;  // lives to the end, for a late report
  return *list;
}

// What the crashing thread hands the report thread. Written before the wake-up, read
// after it; signal handlers fill only the fixed fields.
struct Crash {
  // Fixed size, so a signal handler can fill it without allocating; longer text is cut by
  // copyText.
  char what[512];
  pid_t tid;
  void* stack[kMaxFrames];
  int frames;
  time_t when;
  std::string threadText;  // filled on the report thread
};

struct Reporter {
  TCrashReporterSettings settings;
  int wake[2] = {-1, -1};
  int done[2] = {-1, -1};
  pthread_t thread{};
  std::atomic<bool> installed{false};
  std::atomic<bool> running{false};
  // Taken with exchange(1): whoever reads 0 owns the crash record. reportException gives it back;
  // the signal and terminate paths keep it, as the process is about to end.
  std::atomic<int> busy{0};          // a report is being asked for
  std::atomic<bool> reported{false};  // the terminate path has reported already
  std::mutex requestLock;             // the exception paths, one at a time
  Crash crash{};
};

Reporter& reporter() {
  static auto* r = new Reporter;
  return *r;
}

pid_t currentTid() { return static_cast<pid_t>(syscall(SYS_gettid)); }

const char* signalName(int sig) {
  switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
    default: return "signal";
  }
}

// An alternate signal stack for the calling thread, freed when the thread ends.
struct AltStack {
  void* memory = nullptr;
  AltStack() {
    // Comes from the heap because a handler that runs after a stack overflow cannot use the
    // thread's own stack.
    memory = std::malloc(kAltStackSize);
    if (!memory) return;
    stack_t ss{};
    ss.ss_sp = memory;
    ss.ss_size = kAltStackSize;
    if (sigaltstack(&ss, nullptr) != 0) {
      std::free(memory);
      memory = nullptr;
    }
  }
  ~AltStack() {
    if (!memory) return;
    stack_t ss{};
    // The kernel must stop using the block before it is freed, or a later signal on this thread
    // would run on released memory.
    ss.ss_flags = SS_DISABLE;
    sigaltstack(&ss, nullptr);
    std::free(memory);
  }
  AltStack(const AltStack&) = delete;
  AltStack& operator=(const AltStack&) = delete;
};

// The thread_local object is built the first time a thread passes here, so further calls on the
// same thread cost nothing.
void useAltStack() { thread_local AltStack stack; }

// Ends the process by the original signal, so its parent sees the true cause of death.
void reraise(int sig) {
  struct sigaction sa {};
  sa.sa_handler = SIG_DFL;
  sigemptyset(&sa.sa_mask);
  sigaction(sig, &sa, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  // The signal is blocked while its own handler runs; without this the raise would stay pending
  // and the handler would return.
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
}

// Wakes the report thread and waits for it, at most kReportWaitMs. Async-signal-safe.
void awaitReport() {
  Reporter& r = reporter();
  if (!r.running.load()) return;
  char b;
  // Drops answers left over from an earlier request, such as one that came after its time-out. The
  // done pipe is non-blocking, so the loop ends once it is empty.
  while (read(r.done[0], &b, 1) > 0) {
  }
  const char w = 'r';
  if (write(r.wake[1], &w, 1) != 1) return;
  pollfd p{r.done[0], POLLIN, 0};
  int left = kReportWaitMs;
  while (left > 0) {
    // Waits in slices of 100 ms, at most 100 of them for 10000 ms. An interrupted poll counts as a
    // full slice, so repeated signals cannot prolong the wait.
    const int n = poll(&p, 1, 100);
    if (n > 0) return;
    if (n < 0 && errno != EINTR) return;
    left -= 100;
  }
}

void copyText(char* dst, size_t size, const char* src) {
  size_t i = 0;
  // A null source gives an empty text. One byte is kept for the terminator: a 512-byte field takes
  // at most 511 characters.
  for (; src && src[i] && i + 1 < size; ++i) dst[i] = src[i];
  dst[i] = 0;
}

void fillCrash(const char* what) {
  Crash& c = reporter().crash;
  copyText(c.what, sizeof c.what, what);
  c.tid = currentTid();
  c.when = time(nullptr);
  // Must run on the failing thread, since backtrace records the stack of its caller; turning
  // addresses into names is left to the report thread.
  c.frames = backtrace(c.stack, kMaxFrames);
}

void onSignal(int sig, siginfo_t* info, void*) {
  Reporter& r = reporter();
  if (r.running.load() && pthread_equal(pthread_self(), r.thread)) {
    // A crash in the report: the header stands; the crashing thread ends the process
    // with its own signal.
    const char d = 'd';
    if (write(r.done[1], &d, 1) != 1) reraise(sig);
    for (;;) pause();
  }
  // The abort at the end of onTerminate arrives here as SIGABRT; a second report would replace the
  // one that names the exception.
  if (r.reported.load()) reraise(sig);  // std::terminate has reported it and aborts
  if (r.busy.exchange(1) != 0) {
    // Another thread is reporting: give it its time, then end.
    poll(nullptr, 0, kReportWaitMs);
    reraise(sig);
  }
  char what[128];
  std::snprintf(what, sizeof what, "signal %d (%s) at address %p", sig, signalName(sig),
                info ? info->si_addr : nullptr);
  fillCrash(what);
  awaitReport();
  reraise(sig);
}

std::string describe(std::exception_ptr e) {
  if (!e) return "no exception";
  try {
    // Rethrowing is the way to reach the object behind an exception_ptr. A std::exception gives
    // its readable type and message, anything else a fixed text.
    std::rethrow_exception(e);
  } catch (const std::exception& x) {
    int status = 0;
    char* plain = abi::__cxa_demangle(typeid(x).name(), nullptr, nullptr, &status);
    std::string text = std::string(status == 0 && plain ? plain : typeid(x).name()) + ": " + x.what();
    std::free(plain);
    return text;
  } catch (...) {
    return "unknown exception";
  }
}

// Reports an exception on the calling thread and returns once the report is written.
void reportException(const std::string& what) {
  Reporter& r = reporter();
  // Threads that fail together queue here and each gets its turn, while a busy flag still set
  // means a signal or terminate report is under way and this one is dropped.
  std::lock_guard<std::mutex> g(r.requestLock);
  if (r.busy.exchange(1) != 0) return;
  fillCrash(what.c_str());
  awaitReport();
  r.busy.store(0);
}

void onTerminate() {
  Reporter& r = reporter();
  {
    std::lock_guard<std::mutex> g(r.requestLock);
    if (r.busy.exchange(1) == 0) {
      fillCrash(("std::terminate: " + describe(std::current_exception())).c_str());
      awaitReport();
    }
  }
  // Set before the abort, because onSignal tests it when SIGABRT arrives.
  r.reported.store(true);
  std::abort();
}

void onThreadFailed(std::exception_ptr e) { reportException("exception ending a thread: " + describe(e)); }

std::string threadText(pid_t tid) {
  std::string name;
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/task/%d/comm", static_cast<int>(tid));
  // If the name cannot be read it stays empty and the text still carries the thread's number.
  if (FILE* f = std::fopen(path, "r")) {
    char buf[64] = {0};
    if (std::fgets(buf, sizeof buf, f)) name = buf;
    std::fclose(f);
    while (!name.empty() && name.back() == '\n') name.pop_back();
  }
  std::string text = std::to_string(tid) + " \"" + name + "\"";
  // On Linux the main thread's id equals the process id.
  if (tid == getpid()) text += " (main thread)";
  return text;
}

std::string frameText(void* address) {
  char line[64];
  std::snprintf(line, sizeof line, "%p", address);
  std::string text = line;
  Dl_info info{};
  // An address outside every loaded module is reported as the bare number.
  if (dladdr(address, &info) == 0) return text;
  // Distance from a base, for example 0x401234 with base 0x400000 gives "+0x1234". It is used for
  // the module and for the nearest symbol; the module offset stays comparable between runs that
  // load the module elsewhere.
  const auto offset = [](const void* a, const void* base) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "+0x%zx",
                  static_cast<size_t>(static_cast<const char*>(a) - static_cast<const char*>(base)));
    return std::string(buf);
  };
  if (info.dli_fname) text += std::string(" ") + info.dli_fname + offset(address, info.dli_fbase);
  if (info.dli_sname) {
    int status = 0;
    char* plain = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
    text += std::string(" ") + (status == 0 && plain ? plain : info.dli_sname) + offset(address, info.dli_saddr);
    std::free(plain);
  }
  return text;
}

// Replaces the report, mode 0600, in its private folder.
bool writeReportFile(const std::string& text) {
  const std::string path = CrashReportPath();
  const std::string folder = path.substr(0, path.rfind('/'));
  // Creates each missing level in turn: for "/a/b/c" the parts are "/a", "/a/b" and "/a/b/c".
  // Starting at 1 skips the root, and a level that exists already is accepted.
  for (size_t i = 1; i <= folder.size(); ++i) {
    if (i < folder.size() && folder[i] != '/') continue;
    const std::string part = folder.substr(0, i);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat st {};
  // lstat does not follow links, so a final folder that is a symbolic link is refused.
  if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  QVReplaceOptions options;
  options.durable = true;
  options.privateMode = true;
  return QVFileWriter::writeBytes(path, text, options);
}

// Runs on the report thread, where allocation and file access do not depend on the state of the
// interrupted signal handler.
void writeReport() {
  Reporter& r = reporter();
  TCrashInfo info;
  info.What = r.crash.what;
  info.Thread = threadText(r.crash.tid);
  info.Stack.assign(r.crash.stack, r.crash.stack + std::max(0, r.crash.frames));
  char when[64] = {0};
  tm local{};
  localtime_r(&r.crash.when, &local);
  std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
  info.Time = when;
  // The header first: a crash while the sections are written leaves it.
  writeReportFile(BuildCrashReport(r.settings, info, true));
  if (writeReportFile(BuildCrashReport(r.settings, info, false)))
    std::fprintf(stderr, "%s: crash report written to %s\n", r.settings.Product.c_str(), CrashReportPath().c_str());
}

// Serves one request for each byte in the wake pipe. The read blocks between requests, and an end
// of file or a read error ends the thread.
void* reportThread(void*) {
  // Lets onSignal run on this thread even when a section overflows the stack.
  useAltStack();
  Reporter& r = reporter();
  for (;;) {
    char b;
    const ssize_t n = read(r.wake[0], &b, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return nullptr;
    writeReport();
    const char d = 'd';
    if (write(r.done[1], &d, 1) != 1) {
    }
  }
}

void installSignals() {
  for (int sig : kFatalSignals) {
    struct sigaction sa {};
    sa.sa_sigaction = onSignal;
    // SA_SIGINFO supplies the fault address, and SA_ONSTACK selects the stack set by useAltStack.
    // The handler stays installed after the first signal, which is how a crash on the report
    // thread is noticed.
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
  }
}

std::string stateFolder() {
  const char* state = std::getenv("XDG_STATE_HOME");
  // A relative value is ignored; the folder under HOME is used then, or under /tmp when HOME is
  // empty or unset.
  if (state && *state == '/') return state;
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "/tmp") + "/.local/state";
}

}  // namespace

void RegisterReportSection(const std::string& Name, const std::string& Description,
                           TReportSectionFunction Report, bool Flag) {
  std::lock_guard<std::mutex> g(sectionsLock());
  // Equal names are kept side by side; a report takes the first of them that has a function.
  sections().push_back({Name, Description, Report, Flag});
}

void UnregisterReportSection(const std::string& Name) {
  std::lock_guard<std::mutex> g(sectionsLock());
  auto& list = sections();
  for (auto it = list.begin(); it != list.end(); ++it)
    if (it->Name == Name) {
      list.erase(it);
      return;
    }
}

std::vector<TReportSection> ReportSections() {
  std::lock_guard<std::mutex> g(sectionsLock());
  return sections();
}

std::string CrashReportPath() { return stateFolder() + "/xlumo/bugreport.txt"; }

void InstallCrashReporter(const TCrashReporterSettings& Settings) {
  Reporter& r = reporter();
  // The exchange makes a second or simultaneous call leave before it touches the settings.
  if (r.installed.exchange(true)) return;
  r.settings = Settings;
  // backtrace loads its unwinder on first use; do that here, not in a signal handler.
  void* warm[2];
  backtrace(warm, 2);
  // The pipes must exist before the thread that reads them. Only the done pipe is non-blocking:
  // awaitReport empties it without waiting, while the report thread has to sleep on the wake pipe.
  if (pipe2(r.wake, O_CLOEXEC) != 0 || pipe2(r.done, O_CLOEXEC | O_NONBLOCK) != 0) return;
  if (pthread_create(&r.thread, nullptr, reportThread, nullptr) == 0) {
    pthread_detach(r.thread);
    // While this is false awaitReport returns at once, so without a report thread a crash ends the
    // process without delay.
    r.running.store(true);
  }
  useAltStack();
  installSignals();
  std::set_terminate(onTerminate);
  TThreadHooks hooks;
  // A signal stack belongs to one thread: the call above covers the installing thread, this hook
  // the ones TThread starts.
  hooks.Started = useAltStack;
  hooks.Failed = onThreadFailed;
  SetThreadHooks(hooks);
}

std::string BuildCrashReport(const TCrashReporterSettings& Settings, const TCrashInfo& Info, bool HeaderOnly) {
  std::ostringstream out;
  out << Settings.Product << "\n";
  out << "version: " << Settings.Version << "\n";
  out << "date/time: " << Info.Time << "\n";
  out << "exception: " << Info.What << "\n";
  out << "thread: " << Info.Thread << "\n";
  out << "call stack:\n";
  for (size_t i = 0; i < Info.Stack.size(); ++i) out << "  #" << i << " " << frameText(Info.Stack[i]) << "\n";
  out << "\n";
  if (HeaderOnly) return out.str();
  // The copy lets the section functions run without the list's lock, so they may register or
  // remove sections themselves.
  const std::vector<TReportSection> registered = ReportSections();
  std::string name;
  std::istringstream order(Settings.Sections);
  while (std::getline(order, name, '|')) {
    std::string text;
    // The reporter's own names are tried first, so a registered section called "modules" is not
    // reached.
    if (!crashdetail::OwnSection(name, text)) {
      bool found = false;
      for (const TReportSection& s : registered) {
        if (s.Name != name || !s.Report) continue;
        found = true;
        try {
          text = s.Report();
        } catch (const std::exception& e) {
          text = std::string("(failed: ") + e.what() + ")";
        } catch (...) {
          text = "(failed)";
        }
        break;
      }
      // A name nobody provides leaves no heading, whereas a section with empty text still shows
      // its name.
      if (!found) continue;
    }
    out << name << ":\n" << text;
    if (!text.empty() && text.back() != '\n') out << "\n";
    out << "\n";
  }
  return out.str();
}

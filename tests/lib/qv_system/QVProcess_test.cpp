/*
 * Checks the life of a child process behind IQVProcess: start, wait, exit code, stop, attaching to
 * a running process, and what the destructor does. The children are runs of a helper program whose
 * first parameter picks its behaviour, such as exiting with a code or staying alive. Results come
 * back through the exit code or through files in a temporary folder. Whether a child has really
 * ended is seen through Watch, independently of the object under test.
 */
#include "IQVProcess.h"
#include "QVPidfd.h"
#include "QVProcess_Win32.h"
#include "QVSystemException.h"
#include "QVSystemFactory_Win32.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cctype>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <poll.h>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

// The path of the helper comes from the build as a macro.
const std::string kHelper = QV_SYSTEM_HELPER;

// Nothing runs until start is called; an object that is to attach is made the same way and never
// started.
std::unique_ptr<IQVProcess> makeProcess(const std::string& parameters, const std::string& folder = "",
                                        uint16_t flags = 0, const std::string& program = kHelper) {
  return std::unique_ptr<IQVProcess>(
      QVSingletonHolder<QVSystemFactory_Win32>::Instance().createProcess(program, false, parameters, flags, folder));
}

// The text of a file that the helper writes, once it is there.
std::string awaitFile(const std::string& name) {
  // Waits up to 3000 times 10 ms, about 30 seconds. The text is taken as soon as the file opens,
  // so it has to appear complete.
  for (int i = 0; i < 3000; ++i) {
    std::ifstream file(name, std::ios::binary);
    if (file) {
      std::ostringstream text;
      text << file.rdbuf();
      return text.str();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return "(missing)";
}

// A pidfd of a process, to tell when it has ended, whoever its parent is.
class Watch {
public:
  // Must be opened while the process still exists. From then on the descriptor stays with that
  // process, even if its id is given to another.
  explicit Watch(pid_t pid) : m_fd(pidfd_open(pid, 0)) {}
  ~Watch() {
    if (m_fd >= 0) close(m_fd);
  }
  Watch(const Watch&) = delete;
  Watch& operator=(const Watch&) = delete;
  bool valid() const { return m_fd >= 0; }
  bool ended(int timeout) const {
    pollfd entry{m_fd, POLLIN, 0};
    // The descriptor becomes readable when the process ends. A timeout, in milliseconds, gives 0
    // and an error -1, and both count as not ended.
    return ::poll(&entry, 1, timeout) == 1;
  }
  void kill() const { pidfd_send_signal(m_fd, SIGKILL, nullptr, 0); }

private:
  int m_fd;
};

std::string what(const std::function<void()>& call) {
  try {
    call();
  } catch (const QVSystemException& e) {
    return e.what();
  }
  return "(nothing thrown)";
}

}  // namespace

TEST(QVProcess, WaitSeesTheEndOnceAndReadsTheExitCode) {
  auto process = makeProcess("exit 7");
  const std::string notStarted = "Failed to wait for process because it has not started and/or terminated yet";
  EXPECT_EQ(what([&] { process->wait(0); }), notStarted);
  EXPECT_EQ(process->getProcessId(), 0u);
  process->start();
  EXPECT_NE(process->getProcessId(), 0u);
  // wait returns true while the child is running and false once it has ended. After that, a
  // further wait throws the same text as before the start.
  EXPECT_FALSE(process->wait(30000));
  EXPECT_EQ(process->getExitCode(), 7u);
  EXPECT_EQ(what([&] { process->wait(0); }), notStarted);
  // The id stays until a stop.
  EXPECT_NE(process->getProcessId(), 0u);
}

TEST(QVProcess, RunningChildGives259UntilAWaitSeesTheEnd) {
  auto process = makeProcess("sleep 300");
  process->start();
  EXPECT_TRUE(process->wait(0));
  EXPECT_EQ(process->getExitCode(), 259u);
  // The child has ended by now, yet the code stays 259, the Windows value for a running process,
  // until wait notices the end.
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  EXPECT_EQ(process->getExitCode(), 259u);
  EXPECT_FALSE(process->wait(30000));
  EXPECT_EQ(process->getExitCode(), 0u);
}

TEST(QVProcess, StopEndsTheChildOnce) {
  auto process = makeProcess("stay");
  process->start();
  // Opened before the stop, because the id is 0 afterwards.
  Watch child(static_cast<pid_t>(process->getProcessId()));
  ASSERT_TRUE(child.valid());
  process->stop(false);
  EXPECT_TRUE(child.ended(30000));
  EXPECT_EQ(process->getProcessId(), 0u);
  EXPECT_EQ(process->getExitCode(), 0xFFFFFFFFu);
  process->stop(false);
  EXPECT_EQ(process->getExitCode(), 0xFFFFFFFFu);
}

TEST(QVProcess, StopAfterTheEndOnlyReleases) {
  auto process = makeProcess("exit 3");
  process->start();
  EXPECT_FALSE(process->wait(30000));
  EXPECT_EQ(process->getExitCode(), 3u);
  process->stop(true);
  // Stopping releases the process, so the code 3 read before is no longer available.
  EXPECT_EQ(process->getExitCode(), 0xFFFFFFFFu);
  EXPECT_EQ(process->getProcessId(), 0u);
}

TEST(QVProcess, ChildRunsInTheWorkingFolderWithSplitArguments) {
  TempFolder temp;
  // The child reports its folder with links resolved, so the expected path must be resolved too.
  const std::string folder = std::filesystem::canonical(temp.path()).string();
  auto cwd = makeProcess("cwd " + temp / "cwd.txt", folder);
  cwd->start();
  EXPECT_EQ(awaitFile(temp / "cwd.txt"), folder);
  EXPECT_FALSE(cwd->wait(30000));
  EXPECT_EQ(cwd->getExitCode(), 0u);

  // Windows C runtime rules: quotes group, \" is a quote, nothing goes through a shell.
  auto args = makeProcess("args " + temp / "args.txt" + R"( "a b" c\"d $HOME;true)");
  // The raw string begins with a blank that separates the file name from the arguments. The helper
  // writes one argument per line, so three lines prove the split.
  args->start();
  EXPECT_EQ(awaitFile(temp / "args.txt"), "a b\nc\"d\n$HOME;true\n");
}

TEST(QVProcess, StartFailuresThrowTheSystemText) {
  TempFolder temp;
  auto missing = makeProcess("", "", 0, temp / "no-such-program");
  try {
    // The failure comes out of start itself, not later as an exit code of the child.
    missing->start();
    FAIL() << "started a missing program";
  } catch (const QVSystemException& e) {
    EXPECT_STREQ(e.what(), "No such file or directory");
    EXPECT_EQ(e.getInfo(), temp / "no-such-program");
  }
  EXPECT_EQ(missing->getProcessId(), 0u);

  // The program exists here, so the same text is caused by the folder.
  auto badFolder = makeProcess("exit 0", temp / "no-such-folder");
  EXPECT_EQ(what([&] { badFolder->start(); }), "No such file or directory");
}

TEST(QVProcess, DestructorEndsTheChildAndItsChildren) {
  TempFolder temp;
  auto process = makeProcess("grandchild " + temp / "pid.txt");
  process->start();
  Watch child(static_cast<pid_t>(process->getProcessId()));
  // The file holds the id of the grandchild, so its arrival shows that the grandchild has been
  // started.
  const std::string grandchildId = awaitFile(temp / "pid.txt");
  Watch grandchild(std::stoi(grandchildId));
  ASSERT_TRUE(child.valid());
  ASSERT_TRUE(grandchild.valid());
  // Both watches are open by now; the destructor gives no other way to see what became of the two
  // processes.
  process.reset();
  EXPECT_TRUE(child.ended(30000));
  EXPECT_TRUE(grandchild.ended(30000));
}

TEST(QVProcess, KeepRunningFlagLeavesTheChildAlive) {
  auto process = makeProcess("stay", "", QVProcess_Win32::KEEP_RUNNING);
  process->start();
  Watch child(static_cast<pid_t>(process->getProcessId()));
  ASSERT_TRUE(child.valid());
  process.reset();
  EXPECT_FALSE(child.ended(100));
  // Nobody else ends this child, so the test has to do it.
  child.kill();
  EXPECT_TRUE(child.ended(30000));
}

// A restarted child must be ended by the destructor like the first one.
TEST(QVProcess, StartAfterStopRunsAnEndableChild) {
  auto process = makeProcess("stay");
  process->start();
  process->stop(false);
  process->start();
  ASSERT_NE(process->getProcessId(), 0u);
  Watch child(static_cast<pid_t>(process->getProcessId()));
  EXPECT_TRUE(process->wait(0));
  process.reset();
  EXPECT_TRUE(child.ended(30000));
}

TEST(QVProcess, AttachFindsTheProgramInItsWorkingFolder) {
  TempFolder temp;
  const std::string folder = std::filesystem::canonical(temp.path()).string();
  auto running = makeProcess("stay", folder);
  running->start();
  const uint32_t id = running->getProcessId();

  std::string upper = kHelper;
  // Just the file name after the last slash is changed to capitals.
  const std::size_t cut = upper.rfind('/') + 1;
  for (std::size_t i = cut; i < upper.size(); ++i) upper[i] = static_cast<char>(std::toupper(upper[i]));

  struct Case {
    std::string program, folder;
    bool found;
  };
  // No match: the first folder lacks the closing slash, the second program carries an argument,
  // and the third folder is a different one.
  for (const Case& c : {Case{kHelper, folder, false}, Case{kHelper + " -nologo", folder + "/", false},
                        Case{kHelper, folder + "/other/", false}}) {
    auto other = makeProcess("", c.folder, 0, c.program);
    EXPECT_EQ(other->attach(), c.found) << c.program << " in " << c.folder;
  }

  // Matches in spite of another directory and capitals, so just the file name counts, without
  // regard to case, together with the working folder.
  auto attached = makeProcess("", folder + "/", 0, "/elsewhere/" + upper.substr(cut));
  ASSERT_TRUE(attached->attach());
  EXPECT_EQ(attached->getProcessId(), id);
  // An object that is already attached does not attach again.
  EXPECT_FALSE(attached->attach());
  EXPECT_TRUE(attached->wait(0));
  EXPECT_EQ(attached->getExitCode(), 259u);

  // Ended through the attached object; only the parent can read the code.
  attached->stop(false);
  EXPECT_FALSE(running->wait(30000));
  // The child was killed by SIGKILL, signal 9, which is reported as 128 + 9 = 137.
  EXPECT_EQ(running->getExitCode(), 128u + SIGKILL);
}

TEST(QVProcess, AttachedProcessEndSeenByWait) {
  TempFolder temp;
  const std::string folder = std::filesystem::canonical(temp.path()).string();
  auto running = makeProcess("stay", folder);
  running->start();
  auto attached = makeProcess("", folder + "/");
  ASSERT_TRUE(attached->attach());
  running->stop(false);
  EXPECT_FALSE(attached->wait(30000));
  // The attached object is not the one that started the process, so it sees the end but cannot
  // read the code.
  EXPECT_EQ(what([&] { attached->getExitCode(); }), "Failed to get the exitcode from process");
}

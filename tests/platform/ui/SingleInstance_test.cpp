#include "SingleInstance.h"
#include "TempFolder.h"
#include "UiTestHelpers.h"
#include "WinApi.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

const QString kHelper = QStringLiteral(XLUMO_TEST_BIN_DIR "/platform_ui_instance_helper");

std::string readAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Processes that share one per-user runtime folder of their own.
class SingleInstance : public testing::Test {
protected:
  QProcess* start(const QStringList& args) {
    auto* p = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(m_runtime.path()));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p->setProcessEnvironment(env);
    p->start(kHelper, args);
    m_processes.emplace_back(p);
    return p;
  }
  // Runs a second start to its end and gives its exit code.
  int secondStart(const QStringList& args) {
    QProcess* p = start(QStringList{"start", log()} + args);
    if (!p->waitForFinished(60000)) return -1;
    return p->exitCode();
  }
  void TearDown() override {
    for (auto& p : m_processes) {
      if (p->state() != QProcess::NotRunning) {
        p->kill();
        p->waitForFinished(10000);
      }
    }
  }
  QString log() const { return QString::fromStdString(m_files.file("log.txt")); }
  bool waitForFile(const std::string& path) {
    return PumpUntil([&] { return readAll(path).find("ready") != std::string::npos; }, 60000);
  }

  TempFolder m_runtime;
  TempFolder m_files;
  std::vector<std::unique_ptr<QProcess>> m_processes;
};

TEST_F(SingleInstance, SecondStartHandsOverEachArgumentAfterItWasHandled) {
  QProcess* first = start({"serve", log()});
  ASSERT_TRUE(waitForFile(m_files.file("log.txt.ready")));
  EXPECT_EQ(secondStart({"qorbo://PATH:/media/cd", "zwei", "dr\xC3\xBC"}), 0);
  EXPECT_EQ(readAll(m_files.file("log.txt")), "23 0 qorbo://PATH:/media/cd\n5 0 zwei\n5 0 dr\xC3\xBC\n");
  // Without arguments nothing is sent.
  EXPECT_EQ(secondStart({}), 0);
  EXPECT_EQ(secondStart({"quit"}), 0);
  ASSERT_TRUE(first->waitForFinished(60000));
  EXPECT_EQ(first->exitCode(), 0);
  EXPECT_EQ(readAll(m_files.file("log.txt")), "23 0 qorbo://PATH:/media/cd\n5 0 zwei\n5 0 dr\xC3\xBC\n5 0 quit\n");
  // The lock went with the process: the next start is the first again.
  EXPECT_EQ(secondStart({"x"}), 30);
}

TEST_F(SingleInstance, LockWithoutInstanceWindowEndsTheSecondStartWith10) {
  start({"lockonly", QString::fromStdString(m_files.file("ready"))});
  ASSERT_TRUE(waitForFile(m_files.file("ready")));
  EXPECT_EQ(secondStart({"a"}), 10);
  EXPECT_EQ(readAll(m_files.file("log.txt")), "");
}

// The start of a process as the kernel dates it: also for a program whose name holds
// blanks and parentheses (the name stands in the middle of the record read); a process
// that does not exist has none.
TEST_F(SingleInstance, AProcessStartIsDatedOnOneClockForEveryProcess) {
  const uint64_t own = ProcessStartTime(getpid());
  ASSERT_GT(own, 0u);
  const std::string program = m_files.file("a) 1 2 (b");
  std::filesystem::copy_file("/bin/sleep", program);
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  // The kernel dates a start in ticks of 10 ms.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  QProcess later;
  later.start(QString::fromStdString(program), {"30"});
  ASSERT_TRUE(later.waitForStarted(30000));
  const uint64_t started = ProcessStartTime(static_cast<pid_t>(later.processId()));
  later.kill();
  later.waitForFinished(10000);
  EXPECT_GT(started, own);
  // Outside of a hand-over: the present moment, on the same clock.
  EXPECT_GE(HandOverStartTime(), started);
  EXPECT_EQ(ProcessStartTime(0), 0u);
  EXPECT_EQ(ProcessStartTime(std::numeric_limits<pid_t>::max()), 0u);
}

TEST_F(SingleInstance, RuntimeFolderThatFailsItsCheckIsAFailedLock) {
  ASSERT_EQ(mkdir((m_runtime.path() + "/xlumo").c_str(), 0755), 0);
  chmod((m_runtime.path() + "/xlumo").c_str(), 0755);
  const char* old = getenv("XDG_RUNTIME_DIR");
  const std::string saved = old ? old : "";
  setenv("XDG_RUNTIME_DIR", m_runtime.path().c_str(), 1);
  SetLastError(0);
  EXPECT_EQ(CreateMutex(nullptr, TRUE, "xLumo"), nullptr);
  EXPECT_NE(GetLastError(), 0u);
  EXPECT_EQ(FindWindow("TNEWDATAFORM", "xLumo"), nullptr);
  if (old)
    setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
  else
    unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace

/*
 * Drives threads through their whole life: start, wait, stop request, termination, destruction
 * while running and self-deletion. The work is a lambda carried by Work or SelfRunning, and it
 * meets the test through atomics and gate events. Where objects can't be watched directly,
 * DebugLines takes over the debug sink and the tests read creation, start and destruction from its
 * lines. Many lambdas capture locals by reference, so the thread must have ended before those
 * locals go out of scope.
 */
#include "IQVRunnable.h"
#include "IQVSystemEvent.h"
#include "QVDebugOutput.h"
#include "QVSystemFactory_Win32.h"
#include "QVThread_Win32.h"
#include "SystemFactory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// Work for a thread. As runnables are, it is a thread object itself; this one is never started.
class Work : public QVThread_Win32, public IQVRunnable {
public:
  explicit Work(std::function<int32_t(IQVThread*)> body, std::atomic<bool>* deleted = nullptr)
      : QVThread_Win32(nullptr, false, false), m_body(std::move(body)), m_pDeleted(deleted) {}
  // The flag may be written on another thread when a thread deletes its runnable, hence the
  // atomic; it must outlive this object.
  ~Work() override {
    if (m_pDeleted) *m_pDeleted = true;
  }
  int32_t run(IQVThread* thread) override { return m_body(thread); }

private:
  std::function<int32_t(IQVThread*)> m_body;
  std::atomic<bool>* m_pDeleted;
};

// A thread that runs its own work.
class SelfRunning : public QVThread_Win32, public IQVRunnable {
public:
  // Both flags are false because the runnable is the thread itself and the tests keep it on the
  // stack, so nothing else may delete it.
  explicit SelfRunning(std::function<int32_t(IQVThread*)> body)
      : QVThread_Win32(this, false, false), m_body(std::move(body)) {}
  int32_t run(IQVThread* thread) override { return m_body(thread); }

private:
  std::function<int32_t(IQVThread*)> m_body;
};

// Collects the debug output while it lives.
class DebugLines {
public:
  DebugLines() {
    // The sink runs on whichever thread writes the output, so the lines are guarded by the mutex
    // and waitFor is woken after each one.
    QVDebugOutput::setSink([this](const std::string& text) {
      const std::lock_guard<std::mutex> lock(m_mutex);
      m_lines.push_back(text);
      m_changed.notify_all();
    });
  }
  // This leaves no sink at all instead of the one set before, so two of these objects must not
  // overlap.
  ~DebugLines() { QVDebugOutput::setSink(nullptr); }
  // The sink holds this object's address; a copy would not receive lines, yet its destructor would
  // remove the sink.
  DebugLines(const DebugLines&) = delete;
  DebugLines& operator=(const DebugLines&) = delete;

  // Returns a copy made under the lock, so a caller can walk it while threads still add lines.
  std::vector<std::string> lines() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_lines;
  }
  bool waitFor(const std::string& line) {
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate is tested before the first sleep, so a line that came before the call counts
    // too; after 30 seconds without it the result is false.
    return m_changed.wait_for(lock, std::chrono::seconds(30), [&] {
      for (const std::string& l : m_lines)
        if (l == line) return true;
      return false;
    });
  }
  int count(const std::string& line) {
    int n = 0;
    // Reads through lines(), which takes the lock itself; holding m_mutex here as well would
    // deadlock.
    for (const std::string& l : lines()) n += l == line;
    return n;
  }

private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<std::string> m_lines;
};

std::unique_ptr<IQVSystemEvent> makeGate() {
  return std::unique_ptr<IQVSystemEvent>(factory().createSystemEvent(true, -1, ""));
}

}  // namespace

TEST(QVThread, NeverStartedIsNotRunning) {
  std::unique_ptr<IQVThread> thread(factory().createThread(nullptr, false, false));
  EXPECT_FALSE(thread->isRunning());
  // With nothing started, even a zero wait reports the end, and terminate answers 0, where ending
  // a live thread gives a nonzero value.
  EXPECT_TRUE(thread->wait(0));
  EXPECT_EQ(thread->terminate(), 0);
}

TEST(QVThread, RunsTheWorkOnceAndReportsItsEnd) {
  DebugLines debug;
  auto gate = makeGate();
  std::atomic<int> runs{0};
  std::atomic<IQVThread*> given{nullptr};
  {
    std::unique_ptr<IQVThread> thread(factory().createThread(new Work([&](IQVThread* self) {
      ++runs;
      given = self;
      // Holds the work so that isRunning and the failed 20 ms wait below don't depend on timing;
      // the limit of a minute ends the work even if the gate is never set.
      gate->wait(60000);
      return 7;
    }), true, false));
    thread->start();
    EXPECT_TRUE(thread->isRunning());
    EXPECT_FALSE(thread->wait(20));
    // A second start creates nothing.
    thread->start();
    gate->set();
    EXPECT_TRUE(thread->wait(30000));
    EXPECT_FALSE(thread->isRunning());
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(given, thread.get());
  }
  // Read only after the block has destroyed the thread, so the destruction lines are already
  // there.
  const std::vector<std::string> lines = debug.lines();
  ASSERT_GE(lines.size(), 2u);
  std::vector<std::string> starts;
  for (const std::string& line : lines)
    if (line[0] == 'S') starts.push_back(line);
  // Both start calls write an "S" line with the same id, though the work ran once. With id 12 the
  // log holds "S12" twice and "C12" once.
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_EQ(starts[0], starts[1]);
  EXPECT_NE(starts[0], "S0");
  EXPECT_EQ(debug.count("C" + starts[0].substr(1)), 1);
  EXPECT_EQ(debug.count("«» BQVThread called\n"), debug.count("«» ~BQVThread called\n"));
}

TEST(QVThread, WorkThatEndsAtOnceIsSeenEnded) {
  // The work may end before start returns; repeating gives that order a chance to occur.
  for (int i = 0; i < 20; ++i) {
    SelfRunning thread([](IQVThread*) { return 0; });
    thread.start();
    EXPECT_TRUE(thread.wait(30000));
    EXPECT_FALSE(thread.isRunning());
  }
}

TEST(QVThread, WorkThatThrowsCountsAsEnded) {
  // The return type must be spelled out: a body that only throws would deduce void, which doesn't
  // convert to the int32_t function.
  SelfRunning thread([](IQVThread*) -> int32_t { throw std::runtime_error("work failed"); });
  thread.start();
  EXPECT_TRUE(thread.wait(30000));
  EXPECT_FALSE(thread.isRunning());
}

TEST(QVThread, StopRequestReachesTheWork) {
  SelfRunning thread([](IQVThread* self) {
    while (!self->isStopRequested()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return 1;
  });
  EXPECT_FALSE(thread.isStopRequested());
  thread.start();
  // The request may arrive before the work first looks, so the flag has to stay set for the loop
  // to find it.
  thread.requestStop();
  EXPECT_TRUE(thread.isStopRequested());
  EXPECT_TRUE(thread.wait(30000));
}

TEST(QVThread, TerminateEndsAWaitingWorkAndUnwindsIt) {
  auto gate = makeGate();
  std::atomic<bool> unwound{false};
  struct Unwind {
    std::atomic<bool>& flag;
    ~Unwind() { flag = true; }
  };
  SelfRunning thread([&](IQVThread*) {
    Unwind guard{unwound};
    // Nothing in this test sets the gate, so the end must come from terminate.
    gate->wait(-1);
    return 0;
  });
  thread.start();
  EXPECT_NE(thread.terminate(), 0);
  // The wait comes before the flag is read, since the work unwinds on its own thread.
  EXPECT_TRUE(thread.wait(30000));
  EXPECT_FALSE(thread.isRunning());
  EXPECT_TRUE(unwound);
}

TEST(QVThread, DestroyingARunningThreadEndsIt) {
  std::atomic<bool> unwound{false};
  struct Unwind {
    std::atomic<bool>& flag;
    ~Unwind() { flag = true; }
  };
  std::atomic<bool> running{false};
  IQVThread* thread = factory().createThread(new Work([&](IQVThread*) {
    Unwind guard{unwound};
    // Set only after the guard exists, so once the test sees it, ending the thread has to run the
    // guard's destructor.
    running = true;
    // The loop never asks isStopRequested, so the destructor can't count on the work's
    // cooperation.
    for (;;) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return 0;
  }), true, false);
  thread->start();
  while (!running) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  delete thread;
  // Checked with no wait in between: delete may return only after the work's stack has unwound.
  EXPECT_TRUE(unwound);
}

TEST(QVThread, FreeOnTerminateDeletesItselfAndAnOwnedRunnable) {
  for (bool owns : {true, false}) {
    DebugLines debug;
    std::atomic<bool> deleted{false};
    auto* work = new Work([](IQVThread*) { return 3; }, &deleted);
    IQVThread* thread = factory().createThread(work, owns, true);
    // From here on the thread may delete itself at any moment, so the pointer isn't used again;
    // the id is taken from the log instead.
    thread->start();
    std::string start;
    for (const std::string& line : debug.lines())
      if (line[0] == 'S') start = line;
    ASSERT_FALSE(start.empty());
    // The thread object says "C" and its id when it is destroyed.
    EXPECT_TRUE(debug.waitFor("C" + start.substr(1)));
    if (owns) {
      // The thread's "C" line doesn't tell whether the runnable is gone yet, so this polls for up
      // to 3000 times 10 ms, or 30 seconds.
      for (int i = 0; i < 3000 && !deleted; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      EXPECT_TRUE(deleted);
    } else {
      // An unowned runnable survives its thread and is deleted here, after the thread has reported
      // its destruction.
      EXPECT_FALSE(deleted);
      delete work;
    }
  }
}

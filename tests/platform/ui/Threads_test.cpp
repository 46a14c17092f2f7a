/*
 * Checks on which thread and in which order timer handlers, thread bodies, synchronised calls and
 * locks run. The test's own thread acts as the main thread: timer ticks and the start of a thread
 * created running need its event loop, which PumpUntil drives. FunctionThread lets a test pass the
 * thread's body as a lambda that shares the test's local variables.
 */
#include "SysUtils.h"
#include "TCriticalSection.h"
#include "TThread.h"
#include "TTimer.h"
#include "TempFolder.h"
#include "UiTestHelpers.h"
#include "WinApi.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

class FunctionThread : public TThread {
public:
  explicit FunctionThread(std::function<void(FunctionThread&)> body, bool suspended = true)
      : TThread(suspended), m_body(std::move(body)) {}
  // The wait has to happen here: once this body ends, m_body is destroyed, and a running Execute
  // would still be using it.
  ~FunctionThread() override {
    Terminate();
    WaitFor();
  }
  using TThread::Terminated;
  void SetReturn(int v) { ReturnValue = v; }

protected:
  void Execute() override { m_body(*this); }

private:
  std::function<void(FunctionThread&)> m_body;
};

TEST(Timer, FiresWhileEnabledAndEnablingRestartsTheCount) {
  TTimer timer(nullptr);
  int ticks = 0;
  // A new timer is already enabled, so the ticks come without a call to SetEnabled.
  timer.SetInterval(5);
  timer.OnTimer = [&](TObject* sender) {
    EXPECT_EQ(sender, &timer);
    if (++ticks == 3) timer.SetEnabled(false);
  };
  ASSERT_TRUE(PumpUntil([&] { return ticks == 3; }));
  EXPECT_FALSE(timer.Enabled());
  // A long interval set again and again never fires.
  timer.SetInterval(60000);
  timer.SetEnabled(true);
  // The loop takes far less than the 60 seconds, so a fourth tick could only come from the
  // enabling itself.
  for (int i = 0; i < 5; ++i) {
    timer.SetEnabled(true);
    Application->ProcessMessages();
  }
  EXPECT_EQ(ticks, 3);
}

TEST(Timer, AnExceptionInOnTimerIsShownAndTheTimerGoesOn) {
  ScriptedMessageBoxes boxes;
  TTimer timer(nullptr);
  timer.SetInterval(1);
  int ticks = 0;
  timer.OnTimer = [&](TObject*) {
    if (++ticks == 1) throw Exception("tick failed");
  };
  ASSERT_TRUE(PumpUntil([&] { return ticks >= 2; }));
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "tick failed.");
}

TEST(Timer, AHandlerMayFreeItsOwnTimer) {
  auto* timer = new TTimer(nullptr);
  timer->SetInterval(1);
  bool fired = false;
  timer->OnTimer = [&](TObject*) {
    // Set before the delete, which destroys this lambda together with its captures.
    fired = true;
    delete timer;
  };
  ASSERT_TRUE(PumpUntil([&] { return fired; }));
  Application->ProcessMessages();
}

TEST(Thread, CreatedSuspendedRunsAfterStartAndSynchronizeRunsOnTheMainThread) {
  const auto mainId = std::this_thread::get_id();
  std::thread::id syncId, execId;
  FunctionThread t([&](FunctionThread& self) {
    execId = std::this_thread::get_id();
    // Blocks the worker until the main thread has run the call. A WaitFor that did not serve such
    // calls would leave both threads waiting for each other.
    self.Synchronize([&] { syncId = std::this_thread::get_id(); });
    self.SetReturn(7);
  });
  EXPECT_TRUE(t.Suspended());
  Sleep(5);
  EXPECT_EQ(execId, std::thread::id());
  t.Start();
  EXPECT_EQ(t.WaitFor(), 7);  // runs the synchronised call while it waits
  EXPECT_EQ(syncId, mainId);
  EXPECT_NE(execId, mainId);
  EXPECT_TRUE(t.Finished());
}

TEST(Thread, ExceptionsEndExecuteOrReturnToTheSynchronizingThread) {
  std::string caught;
  FunctionThread t([&](FunctionThread& self) {
    try {
      self.Synchronize([] { throw Exception("in sync"); });
    } catch (const Exception& e) {
      caught = e.Message();
    }
    throw Exception("in execute");
  });
  t.Start();
  t.WaitFor();
  EXPECT_EQ(caught, "in sync");
  ASSERT_TRUE(t.FatalException());
  try {
    // An exception_ptr gives no direct access to its exception, so it is thrown again to read the
    // message.
    std::rethrow_exception(t.FatalException());
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "in execute");
  }
}

TEST(Thread, TerminateIsSeenByExecuteAndTheDestructorWaits) {
  std::atomic<bool> left{false};
  auto* t = new FunctionThread([&](FunctionThread& self) {
    while (!self.Terminated()) Sleep(1);
    left = true;
  });
  t->Start();
  delete t;  // terminates and waits
  EXPECT_TRUE(left);
}

TEST(Thread, FreeOnTerminateDeletesTheObjectAfterOnTerminate) {
  bool terminated = false;
  std::thread::id onTerminateThread;
  std::atomic<bool> destroyed{false};
  struct Flagged : FunctionThread {
    std::atomic<bool>* flag;
    Flagged(std::function<void(FunctionThread&)> f, std::atomic<bool>* d) : FunctionThread(std::move(f)), flag(d) {}
    ~Flagged() override { *flag = true; }
  };
  auto* t = new Flagged([](FunctionThread&) {}, &destroyed);
  // Both members are set before Start, because afterwards the object may delete itself; from there
  // on the test looks only at its own variables.
  t->FreeOnTerminate = true;
  t->OnTerminate = [&](TObject*) {
    terminated = true;
    onTerminateThread = std::this_thread::get_id();
  };
  t->Start();
  ASSERT_TRUE(PumpUntil([&] { return destroyed.load(); }));
  EXPECT_TRUE(terminated);
  EXPECT_EQ(onTerminateThread, std::this_thread::get_id());
}

// The base constructor runs before m_body is set, so a thread started right there could call an
// unfinished object. Starting from the event loop lets construction end first.
TEST(Thread, CreatedRunningStartsFromTheEventLoop) {
  std::atomic<bool> ran{false};
  FunctionThread t([&](FunctionThread&) { ran = true; }, false);
  ASSERT_TRUE(PumpUntil([&] { return ran.load(); }));
  t.WaitFor();
}

TEST(CriticalSection, OwnerMayEnterAgainOthersWait) {
  TCriticalSection cs;
  cs.Enter();
  cs.Enter();
  bool other = true;
  // Another thread has to ask, since the owner itself would get in again.
  std::thread([&] { other = cs.TryEnter(); }).join();
  EXPECT_FALSE(other);
  cs.Leave();
  cs.Leave();
  std::thread([&] {
    other = cs.TryEnter();
    if (other) cs.Leave();
  }).join();
  EXPECT_TRUE(other);
}

}  // namespace

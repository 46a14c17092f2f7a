/*
 * Checks the re-entrant lock that the system factory creates and the guard that enters and leaves
 * a lock by scope. The lock is tested with real threads, the guard with a RecordingLock that
 * writes a letter per call, so the order of calls can be compared as text.
 */
#include "IQVCriticalSection.h"
#include "QVCriticalSection_Win32.h"
#include "QVSystemException.h"
#include "QVSystemFactory_Win32.h"
#include "TQVGuard.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>

namespace {

TEST(CriticalSection, ReentrantHolderMustLeaveAsOftenAsEntered) {
  std::unique_ptr<IQVCriticalSection> lock(
      QVSingletonHolder<QVSystemFactory_Win32>::Instance().createCriticalSection());
  std::atomic<bool> otherIn{false};
  lock->enter();
  lock->enter();
  std::thread other([&] {
    lock->enter();
    otherIn = true;
    lock->leave();
  });
  // One of two entries is given back, so the other thread must still wait.
  lock->leave();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // a chance to get in wrongly
  EXPECT_FALSE(otherIn);
  lock->leave();
  other.join();
  EXPECT_TRUE(otherIn);
}

TEST(CriticalSection, LeaveByThreadThatDoesNotHoldItThrows) {
  QVCriticalSection_Win32 lock;
  EXPECT_THROW(lock.leave(), QVSystemException);
  lock.enter();
  std::string what;
  // The exception is caught inside the thread, since one that escapes a thread ends the whole
  // program. Without a throw the text stays empty and the check fails.
  std::thread([&] {
    try {
      lock.leave();
    } catch (const QVSystemException& e) {
      what = e.what();
    }
  }).join();
  EXPECT_EQ(what, "Failed to leave critical section");
  // The refused leave must not have changed the holder, who can still leave.
  lock.leave();
}

// Records what a guard does with its lock.
class RecordingLock : public IQVCriticalSection {
public:
  explicit RecordingLock(std::string& log) : m_log(log) {}
  // The log must outlive the lock, because destruction is recorded too.
  ~RecordingLock() override { m_log += "D"; }
  void enter() override { m_log += "E"; }
  void leave() override { m_log += "L"; }

private:
  std::string& m_log;
};

TEST(Guard, EntersLeavesAndDeletesAsConfigured) {
  struct Case {
    bool owns, enterAtOnce;
    const char* log;
  };
  for (const Case c : {Case{false, true, "EL"}, Case{true, true, "ELD"}, Case{false, false, ""},
                       Case{true, false, "D"}}) {
    std::string log;
    RecordingLock* lock = new RecordingLock(log);
    { QVSectionGuard guard(lock, c.owns, c.enterAtOnce); }
    EXPECT_EQ(log, c.log) << c.owns << c.enterAtOnce;
    // An owning guard has already deleted the lock. Otherwise it is deleted here, after the
    // comparison, so its D does not count.
    if (!c.owns) delete lock;
  }
}

TEST(Guard, EnterAndLeaveAreIdempotent) {
  std::string log;
  RecordingLock lock(log);
  {
    QVSectionGuard guard(&lock, false, false);
    guard.enter();
    guard.enter();
    guard.leave();
    guard.leave();
    guard.enter();
  }
  // The repeated calls add nothing; the last L comes from the guard's destructor.
  EXPECT_EQ(log, "ELEL");
}

}  // namespace

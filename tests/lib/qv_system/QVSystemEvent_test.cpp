/*
 * Checks the event object through its interface, in manual-reset and auto-reset form, within one
 * thread and across several. A set signal stays until reset or, for auto-reset, until one wait or
 * poll takes it; a pulse reaches only those waiting at that moment. Since no test can see whether
 * a thread is already waiting, the pulse tests repeat the pulse until it has worked. Long
 * time-outs are only limits for a failing run.
 */
#include "IQVSystemEvent.h"
#include "QVSystemEvent_Win32.h"
#include "QVSystemFactory_Win32.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A default time-out of -1 and an empty name are what most tests use; the caller owns the event.
std::unique_ptr<IQVSystemEvent> makeEvent(bool manualReset, int32_t defaultTimeout = -1, const char* name = "") {
  return std::unique_ptr<IQVSystemEvent>(
      QVSingletonHolder<QVSystemFactory_Win32>::Instance().createSystemEvent(manualReset, defaultTimeout, name));
}

}  // namespace

TEST(QVSystemEvent, ManualResetStaysSignalledUntilReset) {
  auto event = makeEvent(true);
  EXPECT_FALSE(event->poll());
  event->set();
  EXPECT_TRUE(event->poll());
  EXPECT_TRUE(event->wait(0));
  event->reset();
  EXPECT_FALSE(event->wait(10));
}

TEST(QVSystemEvent, AutoResetReleasesExactlyOneWait) {
  auto event = makeEvent(false);
  event->set();
  EXPECT_TRUE(event->wait(1000));
  EXPECT_FALSE(event->wait(20));
  event->set();
  // On an auto-reset event poll takes the signal just as a wait does, so the second poll finds
  // none.
  EXPECT_TRUE(event->poll());
  EXPECT_FALSE(event->poll());
}

TEST(QVSystemEvent, SetFromAnotherThreadReleasesAWaiter) {
  auto event = makeEvent(false);
  std::thread setter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    event->set();
  });
  EXPECT_TRUE(event->wait(30000));
  setter.join();
}

TEST(QVSystemEvent, MinusOneWaitsTheDefaultTimeOut) {
  auto event = makeEvent(true, 200);
  const Clock::time_point begin = Clock::now();
  // The -1 stands for the event's own default, here 200 ms, and not for a wait without end.
  EXPECT_FALSE(event->wait(-1));
  EXPECT_GE(Clock::now() - begin, std::chrono::milliseconds(150));
  // The upper limit is wide; it only tells the default apart from an endless wait.
  EXPECT_LT(Clock::now() - begin, std::chrono::seconds(20));
}

// With the default time-out -2 the given time-out is not used: the wait lasts until the set.
TEST(QVSystemEvent, DefaultMinusTwoWaitsWithoutLimit) {
  auto event = makeEvent(true, -2);
  std::thread setter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    event->set();
  });
  // The set comes after about 300 ms, long past the 10 ms given here, so true proves that the 10
  // was ignored.
  EXPECT_TRUE(event->wait(10));
  setter.join();
  // poll stays a test of the moment.
  event->reset();
  EXPECT_FALSE(event->poll());
}

TEST(QVSystemEvent, PulseWithoutWaitersLeavesTheEventClear) {
  for (bool manualReset : {true, false}) {
    auto event = makeEvent(manualReset);
    event->pulse();
    EXPECT_FALSE(event->poll());
    event->set();
    // A pulse also ends a signal that was already set, for both kinds of event.
    event->pulse();
    EXPECT_FALSE(event->poll());
  }
}

// Pulses until a waiter is released; an auto-reset pulse must never release both.
TEST(QVSystemEvent, AutoResetPulseReleasesOneWaiterAtATime) {
  auto event = makeEvent(false);
  std::atomic<int> released{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 2; ++i)
    waiters.emplace_back([&] {
      if (event->wait(60000)) ++released;
    });
  // Gives both threads time to start waiting; if they are late, the repeated pulses below make up
  // for it.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  for (int expected = 1; expected <= 2; ++expected) {
    const Clock::time_point end = Clock::now() + std::chrono::seconds(30);
    // Pulses again only while the count is short. If one pulse let both threads go, the count
    // would be 2 in the round that expects 1.
    while (released < expected && Clock::now() < end) {
      event->pulse();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(released, expected);
  }
  for (std::thread& t : waiters) t.join();
  EXPECT_FALSE(event->poll());
}

TEST(QVSystemEvent, ManualResetPulseReleasesEveryWaiter) {
  auto event = makeEvent(true);
  std::atomic<int> released{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 3; ++i)
    waiters.emplace_back([&] {
      if (event->wait(60000)) ++released;
    });
  const Clock::time_point end = Clock::now() + std::chrono::seconds(30);
  // A thread that was not yet waiting misses a pulse, so it is repeated until all three have
  // counted.
  while (released < 3 && Clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    event->pulse();
  }
  for (std::thread& t : waiters) t.join();
  EXPECT_EQ(released, 3);
  EXPECT_FALSE(event->poll());
}

TEST(QVSystemEvent, ANameOpensTheSameEvent) {
  auto first = makeEvent(true, -1, "qv-event-test");
  auto second = makeEvent(false, -1, "qv-event-test");
  auto other = makeEvent(true, -1, "qv-event-other");
  first->set();
  // The second opened the first one, manual reset included.
  EXPECT_TRUE(second->poll());
  // The second object asked for auto-reset, but the signal survives the first poll: the kind is
  // fixed by whoever made the event.
  EXPECT_TRUE(second->poll());
  EXPECT_FALSE(other->poll());
  second->reset();
  EXPECT_FALSE(first->poll());

  // Once every object of a name is gone, the name makes a new event.
  first.reset();
  second.reset();
  // The new event is clear and takes its kind from this call.
  auto again = makeEvent(false, -1, "qv-event-test");
  EXPECT_FALSE(again->poll());
}

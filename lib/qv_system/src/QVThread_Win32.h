#pragma once
#include "BQVThread.h"
#include <condition_variable>
#include <mutex>
#include <optional>
#include <pthread.h>

// A joinable pthread. The new thread waits at a latch until start() has cleared
// the finished event, so a work that ends at once cannot set it too early.
class QVThread_Win32 : public BQVThread {
public:
  // freeOnTerminate: the thread deletes this object when the work is done.
  QVThread_Win32(IQVRunnable* runnable, bool ownsRunnable, bool freeOnTerminate);
  // Cancels a thread whose work has not finished, then joins it.
  ~QVThread_Win32() override;

  void start() override;
  int terminate() override;

private:
  static void* ThreadStarterFunc(void* instance);
  void markFinished();

  std::optional<pthread_t> m_hThread;
  std::atomic<bool> m_bFinished{false};
  bool m_bFreeOnTerminate;

  std::mutex m_latchMutex;
  std::condition_variable m_latch;
  bool m_bIdKnown = false;
  bool m_bGo = false;
};

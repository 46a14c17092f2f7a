/*
 * State and control shared by the thread classes: a finished event, a stop flag and the work to
 * run. Starting and terminating are left to derived classes.
 */
#pragma once
#include "IQVThread.h"
#include <atomic>
#include <cstdint>

class IQVRunnable;
class IQVSystemEvent;

class BQVThread : public virtual IQVThread {
public:
  BQVThread(IQVRunnable* runnable, bool ownsRunnable);
  ~BQVThread() override;
  BQVThread(const BQVThread&) = delete;
  BQVThread& operator=(const BQVThread&) = delete;

  bool isRunning() override;
  bool isStopRequested() override;
  void requestStop() override;
  bool wait(int64_t timeout) override;

protected:
  IQVSystemEvent* m_pFinishedEvent;  // owned; signalled while no work runs
  // Atomic, as one thread sets it while the worker reads it.
  std::atomic<bool> m_bStopRequested{false};
  IQVRunnable* m_pRunnable;
  // When true, the destructor deletes m_pRunnable.
  bool m_bOwnsRunnable;
  std::atomic<uint32_t> m_nThreadId{0};
};

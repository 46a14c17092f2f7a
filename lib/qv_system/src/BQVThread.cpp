/*
 * Tracks a thread's life through one event that is set while no work runs: isRunning polls it and
 * wait blocks on it. Stopping is a flag that the work has to look at itself.
 */
#include "BQVThread.h"
#include "IQVRunnable.h"
#include "IQVSystemEvent.h"
#include "QVDebugOutput.h"
#include "QVSystemFactory_Win32.h"

BQVThread::BQVThread(IQVRunnable* runnable, bool ownsRunnable)
    : m_pFinishedEvent(nullptr), m_pRunnable(runnable), m_bOwnsRunnable(ownsRunnable) {
  OutputDebugString("«» BQVThread called\n");
  // Manual reset, because an auto-reset event would be cleared by the first successful poll or
  // wait and the thread would then look running.
  m_pFinishedEvent = QVSingletonHolder<QVSystemFactory_Win32>::Instance().createSystemEvent(true, -1, "");
  // A thread that never started counts as not running.
  m_pFinishedEvent->set();
}

BQVThread::~BQVThread() {
  OutputDebugString("«» ~BQVThread called\n");
  // Separate try blocks, so a throwing runnable destructor does not keep the event from being
  // deleted.
  try {
    if (m_bOwnsRunnable) delete m_pRunnable;
  } catch (...) {
  }
  try {
    delete m_pFinishedEvent;
  } catch (...) {
  }
}

bool BQVThread::isRunning() { return !m_pFinishedEvent->poll(); }

bool BQVThread::isStopRequested() { return m_bStopRequested; }

void BQVThread::requestStop() { m_bStopRequested = true; }

// -1 becomes the event's unlimited wait; other time-outs keep their low 32 bits.
bool BQVThread::wait(int64_t timeout) {
  if (timeout == -1) return m_pFinishedEvent->wait(-2);
  return m_pFinishedEvent->wait(static_cast<int32_t>(static_cast<uint32_t>(timeout)));
}

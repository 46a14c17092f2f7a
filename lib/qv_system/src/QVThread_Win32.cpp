#include "QVThread_Win32.h"
#include "IQVRunnable.h"
#include "IQVSystemEvent.h"
#include "QVDebugOutput.h"
#include "QVSystemException.h"
#include "QVTrace.h"

#include <cerrno>
#include <exception>
#include <string>
#include <unistd.h>

QVThread_Win32::QVThread_Win32(IQVRunnable* runnable, bool ownsRunnable, bool freeOnTerminate)
    : BQVThread(runnable, ownsRunnable), m_bFreeOnTerminate(freeOnTerminate) {}

QVThread_Win32::~QVThread_Win32() {
  // A free-on-terminate thread deletes itself on its own thread, detached.
  if (m_hThread && !pthread_equal(*m_hThread, pthread_self())) {
    if (!m_bFinished) terminate();
    pthread_join(*m_hThread, nullptr);
  }
  OutputDebugString("C" + std::to_string(m_nThreadId.load()));
}

void QVThread_Win32::start() {
  if (m_hThread) {
    OutputDebugString("S" + std::to_string(m_nThreadId.load()));
    return;
  }
  pthread_t thread;
  const int rc = pthread_create(&thread, nullptr, &QVThread_Win32::ThreadStarterFunc, this);
  if (rc != 0) {
    errno = rc;
    throw QVSystemException("Failed to start thread", __FILE__, __LINE__);
  }
  m_hThread = thread;
  QV_TRACE("Create Thread: " << static_cast<unsigned long>(thread));
  uint32_t id = 0;
  {
    std::unique_lock<std::mutex> lock(m_latchMutex);
    m_latch.wait(lock, [this] { return m_bIdKnown; });
    id = m_nThreadId;
    m_pFinishedEvent->reset();
    m_bGo = true;
    m_latch.notify_all();
  }
  // From here a free-on-terminate thread may have deleted this object.
  OutputDebugString("S" + std::to_string(id));
}

// There is no safe way to kill a thread on Linux: this cancels it, and it ends at
// its next cancellation point (a blocking wait, sleep or read), unwinding its stack.
int QVThread_Win32::terminate() {
  if (!m_hThread) return 0;
  return pthread_cancel(*m_hThread) == 0 ? 1 : 0;
}

void QVThread_Win32::markFinished() {
  m_bFinished = true;
  m_pFinishedEvent->set();
}

void* QVThread_Win32::ThreadStarterFunc(void* instance) {
  auto* self = static_cast<QVThread_Win32*>(instance);
  // A cancel that comes early takes effect once the work runs, where it is caught.
  pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr);
  {
    std::unique_lock<std::mutex> lock(self->m_latchMutex);
    self->m_nThreadId = static_cast<uint32_t>(gettid());
    self->m_bIdKnown = true;
    self->m_latch.notify_all();
    self->m_latch.wait(lock, [self] { return self->m_bGo; });
  }
  const bool freeSelf = self->m_bFreeOnTerminate;
  int32_t result = 0;
  try {
    pthread_setcancelstate(PTHREAD_CANCEL_ENABLE, nullptr);
    QV_TRACE("void* Parameter in ThreadStarterFunc (pvPtrToInstance): " << instance);
    if (self->m_pRunnable) result = self->m_pRunnable->run(self);
    // Past the work nothing may be cut short: the marks below must be set.
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr);
    QV_TRACE("Thread ->run is done, returned: " << result);
  } catch (...) {
    // A cancel unwinds as an exception that is no C++ object; it must go on. The
    // work counts as finished, so waits and the destructor do not hang.
    if (!std::current_exception()) {
      self->markFinished();
      throw;
    }
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr);
    QV_TRACE("Exception while starting thread (ThreadStarterFunc)");
    result = 0;
  }
  // Whatever the work did, it is over: waits and isRunning must see that.
  self->markFinished();
  if (freeSelf) {
    pthread_detach(pthread_self());
    try {
      delete self;
    } catch (...) {
      QV_TRACE("Exception while deleting Thread with m_bFreeOnTerminate==true ");
    }
  }
  return reinterpret_cast<void*>(static_cast<intptr_t>(result));
}

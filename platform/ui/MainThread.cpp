/*
 * Carries function calls from other threads into the Qt application's thread. RunOnMain queues a
 * SyncCall, posts an event for it and waits; the event loop or CheckSynchronize runs it, whichever
 * comes first. PostToMain only posts and does not wait. The shared state sits in one Bridge under
 * its lock, and ShutDown cancels what has not started and refuses new calls.
 */
#include "MainThread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace uidetail {
namespace {

// Set during static initialisation; it stands for the main thread until an application object
// exists.
const std::thread::id g_startThread = std::this_thread::get_id();

// The flags and the error are guarded by Bridge::lock. It is held by shared_ptr because its event
// may still be queued after the waiting caller has gone.
struct SyncCall {
  std::function<void()> fn;
  bool started = false;
  bool done = false;
  bool cancelled = false;
  std::exception_ptr error;
};

// Everything here outlives every thread: it is created once and never destroyed.
struct Bridge {
  std::mutex lock;
  std::condition_variable changed;
  bool shutDown = false;
  std::deque<std::shared_ptr<SyncCall>> pending;
  QObject* dispatcher = nullptr;
};

Bridge& bridge() {
  static Bridge* b = new Bridge;
  return *b;
}

const QEvent::Type kCallEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class CallEvent : public QEvent {
public:
  explicit CallEvent(std::function<void()> fn) : QEvent(kCallEvent), m_fn(std::move(fn)) {}
  void run() { m_fn(); }

private:
  std::function<void()> m_fn;
};

class Dispatcher : public QObject {
public:
  bool event(QEvent* e) override {
    if (e->type() != kCallEvent) return QObject::event(e);
    static_cast<CallEvent*>(e)->run();
    return true;
  }
};

// The dispatcher lives in the application's thread; the caller holds bridge().lock.
QObject* dispatcherLocked() {
  Bridge& b = bridge();
  if (!b.dispatcher) {
    auto* d = new Dispatcher;
    QThread* main = QCoreApplication::instance()->thread();
    // The object starts in the thread that created it, perhaps a worker; Qt delivers events in the
    // receiver's thread.
    if (d->thread() != main) d->moveToThread(main);
    b.dispatcher = d;
  }
  return b.dispatcher;
}

void runCall(const std::shared_ptr<SyncCall>& call) {
  Bridge& b = bridge();
  {
    std::lock_guard<std::mutex> g(b.lock);
    // The posted event and CheckSynchronize can both reach the same call; only the first may run
    // it.
    if (call->started || call->cancelled) return;
    call->started = true;
    for (auto it = b.pending.begin(); it != b.pending.end(); ++it)
      if (*it == call) {
        b.pending.erase(it);
        break;
      }
  }
  std::exception_ptr error;
  try {
    // Runs without the lock, which is not recursive, so fn may itself post or run calls.
    call->fn();
  } catch (...) {
    error = std::current_exception();
  }
  {
    std::lock_guard<std::mutex> g(b.lock);
    call->error = error;
    call->done = true;
  }
  b.changed.notify_all();
}

}  // namespace

bool IsMainThread() {
  if (QCoreApplication* app = QCoreApplication::instance()) return QThread::currentThread() == app->thread();
  return std::this_thread::get_id() == g_startThread;
}

bool PostToMain(std::function<void()> fn) {
  Bridge& b = bridge();
  std::lock_guard<std::mutex> g(b.lock);
  if (b.shutDown || !QCoreApplication::instance()) return false;
  QCoreApplication::postEvent(dispatcherLocked(), new CallEvent(std::move(fn)));
  return true;
}

bool RunOnMain(std::function<void()> fn) {
  if (IsMainThread()) {
    // Checked before g is taken anywhere, since IsShutDown locks the same mutex.
    if (IsShutDown()) return false;
    fn();
    return true;
  }
  Bridge& b = bridge();
  auto call = std::make_shared<SyncCall>();
  call->fn = std::move(fn);
  std::unique_lock<std::mutex> g(b.lock);
  if (b.shutDown || !QCoreApplication::instance()) return false;
  b.pending.push_back(call);
  QCoreApplication::postEvent(dispatcherLocked(), new CallEvent([call] { runCall(call); }));
  // Waiting releases the lock. A call already started is no longer pending, so ShutDown does not
  // cancel it and the caller waits for its end.
  b.changed.wait(g, [&] { return call->done || call->cancelled; });
  if (call->cancelled) return false;
  // An exception from fn surfaces in the thread that asked for the call.
  if (call->error) std::rethrow_exception(call->error);
  return true;
}

// Runs waiting calls in the calling thread, oldest first, until none is left, including those
// added meanwhile. Their events arrive later and find the call started.
void CheckSynchronize() {
  for (;;) {
    std::shared_ptr<SyncCall> call;
    {
      Bridge& b = bridge();
      std::lock_guard<std::mutex> g(b.lock);
      if (b.pending.empty() || b.shutDown) return;
      call = b.pending.front();
    }
    runCall(call);
  }
}

void ShutDown() {
  Bridge& b = bridge();
  {
    std::lock_guard<std::mutex> g(b.lock);
    b.shutDown = true;
    for (auto& call : b.pending) call->cancelled = true;
    b.pending.clear();
  }
  // Wakes the waiting callers, whose RunOnMain then returns false.
  b.changed.notify_all();
}

bool IsShutDown() {
  Bridge& b = bridge();
  std::lock_guard<std::mutex> g(b.lock);
  return b.shutDown;
}

}  // namespace uidetail

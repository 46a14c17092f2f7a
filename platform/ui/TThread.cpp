/*
 * Runs Execute on a std::thread and ties its start, end and callbacks to the main thread. Unless
 * created suspended, the object posts its own start to the main thread; Run then calls the hooks,
 * Execute and OnTerminate, and finally sets FFinished. FLock guards the started and finished
 * flags, and FEnded wakes those in WaitFor.
 */
#include "TThread.h"

#include "MainThread.h"

#include <chrono>

// Lets a deferred start find the thread object while it exists.
struct TThread::StartToken {
  std::mutex lock;
  TThread* thread = nullptr;
};

namespace {

std::mutex& hooksLock() {
  static std::mutex m;
  return m;
}

TThreadHooks& hooksRecord() {
  static TThreadHooks h;
  return h;
}

TThreadHooks threadHooks() {
  // Returns a copy, so the hooks are called without holding the lock.
  std::lock_guard<std::mutex> g(hooksLock());
  return hooksRecord();
}

}  // namespace

void SetThreadHooks(const TThreadHooks& hooks) {
  std::lock_guard<std::mutex> g(hooksLock());
  hooksRecord() = hooks;
}

void CheckSynchronize() {
  if (uidetail::IsMainThread()) uidetail::CheckSynchronize();
}

TThread::TThread(bool CreateSuspended) {
  if (CreateSuspended) return;
  FStartToken = std::make_shared<StartToken>();
  FStartToken->thread = this;
  // The derived part is not built yet, so the start is posted. The weak pointer turns it into
  // nothing if the object is gone by then.
  std::weak_ptr<StartToken> weak = FStartToken;
  uidetail::PostToMain([weak] {
    if (auto token = weak.lock()) {
      std::lock_guard<std::mutex> g(token->lock);
      if (token->thread) token->thread->Start();
    }
  });
}

TThread::~TThread() {
  if (FStartToken) {
    std::lock_guard<std::mutex> g(FStartToken->lock);
    FStartToken->thread = nullptr;
  }
  if (FThread.joinable()) {
    if (FThread.get_id() == std::this_thread::get_id()) {
      // A thread cannot join itself, and destroying a joinable std::thread would end the process.
      FThread.detach();
    } else {
      Terminate();
      // Comes before join, which would block the main thread while the worker may need it for
      // Synchronize.
      WaitFor();
      FThread.join();
    }
  }
}

void TThread::Start() {
  std::lock_guard<std::mutex> g(FLock);
  if (FStarted) return;
  FStarted = true;
  FThread = std::thread([this] { Run(); });
}

void TThread::Run() {
  const TThreadHooks hooks = threadHooks();
  if (hooks.Started) hooks.Started();
  try {
    Execute();
  } catch (...) {
    // An exception that left the thread function would end the process.
    FFatalException = std::current_exception();
    if (hooks.Failed) hooks.Failed(FFatalException);
  }
  if (OnTerminate) {
    try {
      Synchronize([this] { OnTerminate(this); });
    } catch (...) {
    }
  }
  // Read after OnTerminate, so a value set by its handler still counts.
  const bool freeSelf = FreeOnTerminate;
  {
    std::lock_guard<std::mutex> g(FLock);
    FFinished = true;
  }
  FEnded.notify_all();
  if (freeSelf) delete this;
}

int TThread::WaitFor() {
  {
    std::lock_guard<std::mutex> g(FLock);
    if (!FStarted) return ReturnValue;
  }
  if (FThread.get_id() == std::this_thread::get_id()) return ReturnValue;
  std::unique_lock<std::mutex> g(FLock);
  if (uidetail::IsMainThread()) {
    // The thread may be waiting in Synchronize for this very thread.
    while (!FFinished) {
      // Synchronized methods may call Finished or Suspended, which take this same lock.
      g.unlock();
      uidetail::CheckSynchronize();
      g.lock();
      FEnded.wait_for(g, std::chrono::milliseconds(5), [this] { return FFinished; });
    }
  } else {
    FEnded.wait(g, [this] { return FFinished; });
  }
  return ReturnValue;
}

bool TThread::Suspended() const {
  std::lock_guard<std::mutex> g(FLock);
  return !FStarted;
}

bool TThread::Finished() const {
  std::lock_guard<std::mutex> g(FLock);
  return FFinished;
}

void TThread::Synchronize(const std::function<void()>& Method) { uidetail::RunOnMain(Method); }

void TThread::Synchronize(TThread*, const std::function<void()>& Method) { uidetail::RunOnMain(Method); }

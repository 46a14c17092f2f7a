#pragma once
// A thread of the form class library: Execute runs on a thread of its own, and
// Synchronize runs a method on the main thread while the thread waits.
#include "TObject.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class TThread : public TObject {
public:
  // A thread created running starts once the main thread's event loop runs next (or
  // at Start, Resume or WaitFor, whichever comes first), so that Execute never runs
  // before the derived constructor has finished.
  explicit TThread(bool CreateSuspended);
  // Terminates and waits for a thread that runs (unless called from the thread itself).
  // C++ destroys the derived part first, so a derived class whose Execute may still
  // run calls Terminate and WaitFor in its own destructor.
  ~TThread() override;

  void Start();
  void Resume() { Start(); }
  // Asks Execute to end: Terminated() becomes true.
  void Terminate() { FTerminated = true; }
  // Waits until Execute (and OnTerminate) have ended and returns ReturnValue. On the
  // main thread the synchronised calls of threads are run meanwhile. Returns at once
  // for a thread that was never started or when called from the thread itself.
  int WaitFor();
  bool Suspended() const;
  bool Finished() const;
  // The exception that ended Execute, if any.
  std::exception_ptr FatalException() const { return FFatalException; }

  // Runs Method on the main thread and waits for it; an exception it throws is raised
  // again here. Once the message loop has ended it returns without running Method.
  void Synchronize(const std::function<void()>& Method);
  static void Synchronize(TThread* AThread, const std::function<void()>& Method);

  // The object deletes itself when the thread has ended.
  bool FreeOnTerminate = false;
  // Runs on the main thread (synchronised) after Execute.
  TNotifyEvent OnTerminate;

protected:
  virtual void Execute() = 0;
  bool Terminated() const { return FTerminated; }
  int ReturnValue = 0;

private:
  struct StartToken;
  void Run();
  std::thread FThread;
  mutable std::mutex FLock;
  std::condition_variable FEnded;
  bool FStarted = false;
  bool FFinished = false;
  std::atomic<bool> FTerminated{false};
  std::exception_ptr FFatalException;
  std::shared_ptr<StartToken> FStartToken;
};

// Runs the synchronised calls that wait for the main thread (main thread only).
void CheckSynchronize();

// Called on the thread itself: when it starts, before Execute, and when an exception
// ends Execute. A crash reporter sets them.
struct TThreadHooks {
  void (*Started)() = nullptr;
  void (*Failed)(std::exception_ptr e) = nullptr;
};
void SetThreadHooks(const TThreadHooks& hooks);

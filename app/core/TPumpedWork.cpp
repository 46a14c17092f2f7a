/*
 * Runs a piece of work on a second thread while the calling thread keeps pumping, then joins it,
 * so the work never outlives the call. The two threads share a mutex-guarded finished flag, a
 * condition variable and an atomic stop flag.
 */
#include "TPumpedWork.h"

#include "CoreFlags.h"
#include "TApplication.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

bool RunPumped(const std::function<void(const std::atomic<bool>& Stop)>& Work, const std::function<bool()>& Pump) {
  struct TShared {
    std::mutex Mutex;
    std::condition_variable Done;
    bool Finished = false;
    std::atomic<bool> Stop{false};
  };
  const auto shared = std::make_shared<TShared>();
  const auto work = [shared, &Work] {
    try {
      Work(shared->Stop);
    } catch (...) {
    }
    std::lock_guard<std::mutex> lock(shared->Mutex);
    shared->Finished = true;
    shared->Done.notify_all();
  };
  if (!Pump) {
    work();
    return false;
  }
  std::thread worker(work);
  bool pumped = false;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(shared->Mutex);
      if (shared->Done.wait_for(lock, std::chrono::milliseconds(5), [&] { return shared->Finished; })) break;
    }
    // Once stop is set the pump is not called again; the loop only waits, in 5 ms rounds, for the
    // work to notice the flag and finish.
    if (shared->Stop) continue;
    pumped = true;
    // A pump that throws stops the work as well; the worker is joined all the same.
    bool goOn = false;
    try {
      goOn = Pump();
    } catch (...) {
    }
    if (!goOn) shared->Stop = true;
  }
  worker.join();
  return pumped;
}

bool PumpScanMessages() {
  if (!AbortFlag) Application->ProcessMessages();
  return !AbortFlag;
}

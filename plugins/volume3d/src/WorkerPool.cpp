#include "WorkerPool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace volume3d {
namespace {

// How long a worker that finished a loop watches for the next before it sleeps: a frame
// runs several loops in a row, and waking a sleeping thread costs tens of microseconds.
constexpr auto kSpin = std::chrono::microseconds(200);

void relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}

// One loop: its chunks are claimed by whoever comes first; a worker that comes late
// finds none and leaves, so the caller never waits for a thread that did no work.
struct Job {
  const SlotBody* body = nullptr;
  int32_t count = 0, chunk = 1, chunks = 0;
  std::atomic<int32_t> next{0};   // chunks claimed
  std::atomic<int32_t> done{0};   // chunks finished
  std::atomic<int32_t> helpers{0};  // workers that may still join
};

class Pool {
public:
  Pool() : FThreads(std::max(1u, std::thread::hardware_concurrency())) {
    for (unsigned i = 1; i < FThreads; ++i) std::thread([this, i] { Work(int(i)); }).detach();
  }

  void Run(int32_t count, const SlotBody& body) {
    if (count <= 0) return;
    const int threads = Threads();
    // Small chunks taken in turn balance rows of unequal cost and threads that the
    // machine's other work slows down.
    const int32_t chunk = std::max<int32_t>(1, count / (threads * 8));
    if (threads <= 1 || count <= chunk) {
      body(0, count, 0);
      return;
    }
    std::unique_lock<std::mutex> run(FRunLock);  // one loop at a time
    auto job = std::make_shared<Job>();
    job->body = &body;
    job->count = count;
    job->chunk = chunk;
    job->chunks = (count + chunk - 1) / chunk;
    job->helpers = threads - 1;
    {
      std::lock_guard<std::mutex> g(FLock);
      FJob = job;
      FGeneration.fetch_add(1, std::memory_order_release);
    }
    FWake.notify_all();
    Take(*job, 0);
    // The chunks still running on workers: watched a while, then waited for.
    const auto until = std::chrono::steady_clock::now() + kSpin;
    while (job->done.load(std::memory_order_acquire) < job->chunks && std::chrono::steady_clock::now() < until)
      relax();
    if (job->done.load(std::memory_order_acquire) < job->chunks) {
      std::unique_lock<std::mutex> g(FLock);
      FDone.wait(g, [&] { return job->done.load(std::memory_order_acquire) >= job->chunks; });
    }
    std::lock_guard<std::mutex> g(FLock);
    if (FJob == job) FJob.reset();
  }

  int Slots() const { return int(FThreads); }
  int Threads() const {
    const int limit = FLimit.load();
    return limit > 0 ? std::min<int>(limit, int(FThreads)) : int(FThreads);
  }
  void SetLimit(int n) { FLimit.store(n); }

private:
  void Take(Job& job, int slot) {
    int32_t finished = 0;
    for (;;) {
      const int32_t index = job.next.fetch_add(1, std::memory_order_relaxed);
      if (index >= job.chunks) break;
      const int32_t begin = index * job.chunk;
      (*job.body)(begin, std::min(job.count, begin + job.chunk), slot);
      ++finished;
    }
    if (finished > 0 && job.done.fetch_add(finished, std::memory_order_acq_rel) + finished == job.chunks) {
      std::lock_guard<std::mutex> g(FLock);  // the caller may be about to wait
      FDone.notify_all();
    }
  }

  void Work(int slot) {
    uint64_t seen = FGeneration.load(std::memory_order_acquire);
    for (;;) {
      const auto until = std::chrono::steady_clock::now() + kSpin;
      while (FGeneration.load(std::memory_order_acquire) == seen && std::chrono::steady_clock::now() < until)
        relax();
      std::shared_ptr<Job> job;
      {
        std::unique_lock<std::mutex> g(FLock);
        FWake.wait(g, [&] { return FGeneration.load(std::memory_order_relaxed) != seen; });
        seen = FGeneration.load(std::memory_order_relaxed);
        job = FJob;
      }
      if (job && job->helpers.fetch_sub(1, std::memory_order_relaxed) > 0) Take(*job, slot);
    }
  }

  const unsigned FThreads;
  std::atomic<int> FLimit{0};
  std::mutex FRunLock, FLock;
  std::condition_variable FWake, FDone;
  std::shared_ptr<Job> FJob;  // the loop running, if any
  std::atomic<uint64_t> FGeneration{0};
};

Pool& pool() {
  static Pool* p = new Pool;  // its threads outlive every static object
  return *p;
}

}  // namespace

void ParallelFor(int32_t count, const std::function<void(int32_t, int32_t)>& body) {
  pool().Run(count, [&](int32_t begin, int32_t end, int) { body(begin, end); });
}
void ParallelFor(int32_t count, const SlotBody& body) { pool().Run(count, body); }
int WorkerCount() { return pool().Threads(); }
int WorkerSlots() { return pool().Slots(); }
void SetWorkerLimit(int n) { pool().SetLimit(n); }

}  // namespace volume3d

#include "WorkerPool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace volume3d {
namespace {

class Pool {
public:
  Pool() : FThreads(std::max(1u, std::thread::hardware_concurrency())) {
    for (unsigned i = 1; i < FThreads; ++i) std::thread([this] { Work(); }).detach();
  }

  void Run(int32_t count, const std::function<void(int32_t, int32_t)>& body) {
    if (count <= 0) return;
    const int threads = Threads();
    const int32_t chunk = std::max<int32_t>(1, count / (threads * 4));
    if (threads <= 1 || count <= chunk) {
      body(0, count);
      return;
    }
    std::unique_lock<std::mutex> run(FRunLock);  // one loop at a time
    {
      std::lock_guard<std::mutex> g(FLock);
      FBody = &body;
      FCount = count;
      FChunk = chunk;
      FNext = 0;
      FActive = threads - 1;
      FHelpers = threads - 1;
      ++FGeneration;
    }
    FWake.notify_all();
    Take();
    std::unique_lock<std::mutex> g(FLock);
    FDone.wait(g, [this] { return FActive == 0; });
    FBody = nullptr;
  }

  int Threads() const {
    const int limit = FLimit.load();
    return limit > 0 ? std::min<int>(limit, int(FThreads)) : int(FThreads);
  }
  void SetLimit(int n) { FLimit.store(n); }

private:
  void Take() {
    for (;;) {
      const int32_t begin = FNext.fetch_add(FChunk);
      if (begin >= FCount) return;
      (*FBody)(begin, std::min(FCount, begin + FChunk));
    }
  }

  void Work() {
    uint64_t seen = 0;
    for (;;) {
      {
        std::unique_lock<std::mutex> g(FLock);
        FWake.wait(g, [&] { return FGeneration != seen && FHelpers > 0; });
        seen = FGeneration;
        --FHelpers;
      }
      Take();
      std::lock_guard<std::mutex> g(FLock);
      if (--FActive == 0) FDone.notify_all();
    }
  }

  const unsigned FThreads;
  std::atomic<int> FLimit{0};
  std::mutex FRunLock, FLock;
  std::condition_variable FWake, FDone;
  const std::function<void(int32_t, int32_t)>* FBody = nullptr;
  int32_t FCount = 0, FChunk = 1;
  std::atomic<int32_t> FNext{0};
  int FActive = 0, FHelpers = 0;
  uint64_t FGeneration = 0;
};

Pool& pool() {
  static Pool* p = new Pool;  // its threads outlive every static object
  return *p;
}

}  // namespace

void ParallelFor(int32_t count, const std::function<void(int32_t, int32_t)>& body) { pool().Run(count, body); }
int WorkerCount() { return pool().Threads(); }
void SetWorkerLimit(int n) { pool().SetLimit(n); }

}  // namespace volume3d

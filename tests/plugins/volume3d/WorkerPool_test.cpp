// The library's workers: every index of a loop runs once, on a slot of its own, however
// many threads share it and however quickly loops follow each other.
#include "WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

using volume3d::ParallelFor;

struct Limit {
  explicit Limit(int n) { volume3d::SetWorkerLimit(n); }
  ~Limit() { volume3d::SetWorkerLimit(0); }
};

TEST(WorkerPool, EveryIndexRunsOnceOnAValidSlot) {
  for (int limit : {1, 2, 0}) {
    Limit l(limit);
    for (int32_t count : {0, 1, 7, 64, 1000, 100000}) {
      SCOPED_TRACE(testing::Message() << "limit " << limit << " count " << count);
      std::vector<std::atomic<int>> runs(size_t(count) + 1);
      std::atomic<int> badSlot{0};
      ParallelFor(count, volume3d::SlotBody([&](int32_t begin, int32_t end, int slot) {
        if (slot < 0 || slot >= volume3d::WorkerSlots()) ++badSlot;
        for (int32_t i = begin; i < end; ++i) ++runs[size_t(i)];
      }));
      int wrong = 0;
      for (int32_t i = 0; i < count; ++i) wrong += runs[size_t(i)] != 1;
      EXPECT_EQ(wrong, 0);
      EXPECT_EQ(runs[size_t(count)], 0);
      EXPECT_EQ(badSlot, 0);
    }
  }
}

// Short loops in quick succession: a worker that wakes late for one loop must neither
// run a chunk of it after it ended nor hold up the next.
TEST(WorkerPool, QuickSuccessiveLoopsEachCompleteBeforeReturning) {
  int incomplete = 0;
  for (int loop = 0; loop < 3000; ++loop) {
    const int32_t count = 1 + loop % 97;
    std::atomic<int64_t> sum{0};
    ParallelFor(count, [&](int32_t begin, int32_t end) {
      for (int32_t i = begin; i < end; ++i) sum += i + 1;
    });
    incomplete += sum != int64_t(count) * (count + 1) / 2;
  }
  EXPECT_EQ(incomplete, 0);
}

}  // namespace

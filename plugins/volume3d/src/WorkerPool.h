#pragma once
// The library's workers: a loop over rows (or slices) split among them. Idle workers
// watch briefly for the next loop, then wait on a condition variable; they never delay
// the end of the process.
#include <cstdint>
#include <functional>

namespace volume3d {

// Runs body(begin, end) over [0, count) in chunks on the workers and the calling
// thread; returns when all are done.
void ParallelFor(int32_t count, const std::function<void(int32_t begin, int32_t end)>& body);
// The same, with the slot of the thread that runs each chunk (0: the calling thread,
// else below WorkerSlots()): chunks can keep partial results in a slot of their thread.
using SlotBody = std::function<void(int32_t begin, int32_t end, int slot)>;
void ParallelFor(int32_t count, const SlotBody& body);
// The number of threads that share a loop (the calling one included), and the number
// of slots.
int WorkerCount();
int WorkerSlots();
// Limits the loops to n threads (1: the calling thread alone); 0 restores all.
void SetWorkerLimit(int n);

}  // namespace volume3d

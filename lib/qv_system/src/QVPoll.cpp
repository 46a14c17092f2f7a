/*
 * Repeats a poll that a signal interrupted, without extending the total wait.
 */
#include "QVPoll.h"

#include <algorithm>
#include <cerrno>
#include <chrono>

int pollRetrying(pollfd* entries, nfds_t count, int timeout) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(timeout, 0));
  for (;;) {
    const int rc = ::poll(entries, count, timeout);
    if (rc >= 0 || errno != EINTR) return rc;
    if (timeout >= 0) {
      // After a signal at 300 ms of a 1000 ms wait, poll restarts with about 700; past the
      // deadline it gets 0, never a negative value, which would mean no limit.
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      timeout = static_cast<int>(std::max<long long>(left, 0));
    }
  }
}

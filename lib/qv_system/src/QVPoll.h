#pragma once
#include <poll.h>

// poll that goes on after a signal until the time-out (milliseconds; negative: no limit)
// has passed in all. The result and errno are poll's.
int pollRetrying(pollfd* entries, nfds_t count, int timeout);

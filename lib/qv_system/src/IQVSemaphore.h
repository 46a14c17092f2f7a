#pragma once
#include <cstdint>

// A named, system-wide counting lock that a process enters once and holds
// until the object is destroyed.
class IQVSemaphore {
public:
  static constexpr uint32_t INFINITE_WAIT = 0xFFFFFFFFu;

  // True when the semaphore is held after the call; INFINITE_WAIT waits without limit.
  virtual bool enter(uint32_t timeoutMs) = 0;
  virtual ~IQVSemaphore() {}
};

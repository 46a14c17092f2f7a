#pragma once
#include <cstdint>

// A waitable signal: manual-reset (stays set until reset) or auto-reset (a
// released wait clears it), optionally named.
class IQVSystemEvent {
public:
  virtual ~IQVSystemEvent() {}
  virtual void set() = 0;
  virtual void reset() = 0;
  // Releases the waiters present now (all, or one for auto-reset) and leaves the event clear.
  virtual void pulse() = 0;
  // True when signalled, false when the time-out (milliseconds) passed.
  virtual bool wait(int32_t timeout) = 0;
  // wait(0).
  virtual bool poll() = 0;
};

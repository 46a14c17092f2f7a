#pragma once

// A lock for the threads of one process; re-entrant for its holder.
class IQVCriticalSection {
public:
  // Blocks until the calling thread holds the lock.
  virtual void enter() = 0;
  // Gives up one level of holding by the calling thread.
  virtual void leave() = 0;
  virtual ~IQVCriticalSection() {}
};

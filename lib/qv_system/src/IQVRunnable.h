#pragma once
#include "IQVThread.h"
#include <cstdint>

// The work of a thread. The thread interface is a virtual base, so a class that
// derives from IQVRunnable and from a thread class has one IQVThread.
class IQVRunnable : public virtual IQVThread {
public:
  ~IQVRunnable() override {}
  // Runs on the new thread; may end early when thread->isStopRequested().
  virtual int32_t run(IQVThread* thread) = 0;
};

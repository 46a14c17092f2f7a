#pragma once
#include <cstdint>

// A system thread that runs the work of an IQVRunnable.
class IQVThread {
public:
  // True while the work runs (the finished event is clear).
  virtual bool isRunning() = 0;
  virtual bool isStopRequested() = 0;
  // Throws QVSystemException "Failed to start thread"; a second call starts nothing.
  virtual void start() = 0;
  // Asks the work to end; the work decides when to look.
  virtual void requestStop() = 0;
  // True when the work ended within the time-out (milliseconds; -1: the longest wait).
  virtual bool wait(int64_t timeout) = 0;
  // Stops the system thread; nonzero on success.
  virtual int terminate() = 0;
  virtual ~IQVThread() {}
};

#pragma once
#include <cstdint>

// A child process started with a command line, or a running copy of the same
// program in the same working folder that was attached to.
class IQVProcess {
public:
  // The exit code; 259 while the process runs and no wait has seen its end.
  virtual uint32_t getExitCode() = 0;
  // Ends the process (and with stopChildren its direct children first).
  virtual void stop(bool stopChildren) = 0;
  // Starts the program; does nothing when started.
  virtual void start() = 0;
  // Takes over a running process of the same program file name whose current
  // folder is the working folder; false when none or when started before.
  virtual bool attach() = 0;
  // True when the time-out (milliseconds; -1: no limit) passed while the process
  // runs, false once it has ended. Throws when not started or already seen ended.
  virtual bool wait(int32_t timeout) = 0;
  // The process id while started, else 0.
  virtual uint32_t getProcessId() = 0;
  virtual ~IQVProcess() {}
};

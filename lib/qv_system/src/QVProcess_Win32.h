#pragma once
#include "BQVProcess.h"
#include <cstdint>
#include <sys/types.h>

// A process over a pidfd. The command line (program, a blank, parameters) is split
// by the Windows C runtime rules and started with posix_spawn, no shell.
class QVProcess_Win32 : public BQVProcess {
public:
  enum : uint16_t {
    // Show modes of the first window: no meaning for Linux programs, kept for callers.
    WINDOW_MINIMIZED = 1,
    WINDOW_MAXIMIZED = 2,
    WINDOW_HIDDEN = 4,
    // The destructor leaves the process running.
    KEEP_RUNNING = 8
  };

  // noWindow (start without a console) has no meaning on Linux, as the show modes.
  QVProcess_Win32(const TQVString& program, bool noWindow, const TQVString& parameters, uint16_t windowFlags,
                  const TQVString& workingFolder);
  // Stops a started process with its children, unless KEEP_RUNNING is set.
  ~QVProcess_Win32() override;
  QVProcess_Win32(const QVProcess_Win32&) = delete;
  QVProcess_Win32& operator=(const QVProcess_Win32&) = delete;

  void stop(bool stopChildren) override;
  void start() override;
  bool attach() override;
  bool wait(int32_t timeout) override;
  uint32_t getExitCode() override;
  uint32_t getProcessId() override;

  // Reads the exit code: 259 while the process runs; the code given to exit, or
  // 128 + the signal number for a process ended by a signal. Throws for an
  // attached process that has ended (only a parent can read the code on Linux).
  void readExitCode();
  // Sends SIGKILL to every process whose parent is processId (not to their children).
  static void killChildProcesses(uint32_t processId);

private:
  void closeProcess();

  int m_hProcess = -1;  // pidfd
  pid_t m_nProcessId = 0;
  bool m_bChild = false;   // started here, so ours to reap
  bool m_bReaped = false;  // its exit status has been collected
  bool m_bExitCodeKnown = false;
  bool m_bStopped = false;
  bool m_bNoWindow;
  uint16_t m_nWindowFlags;
};

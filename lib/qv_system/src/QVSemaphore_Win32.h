#pragma once
#include "BQVSemaphore.h"

// A named semaphore made of lock files in the per-user runtime folder: one
// file per count, each taken with flock, so a crashed holder never blocks
// later starts. The count is the caller's (not that of the first creator).
// An empty name is replaced on the first enter by one made from the current
// folder and the program file.
class QVSemaphore_Win32 : public BQVSemaphore {
public:
  QVSemaphore_Win32(const TQVString& name, int32_t count);
  ~QVSemaphore_Win32() override;
  QVSemaphore_Win32(const QVSemaphore_Win32&) = delete;
  QVSemaphore_Win32& operator=(const QVSemaphore_Win32&) = delete;

  bool enter(uint32_t timeoutMs) override;

  // The name used when none is given: current folder and program file,
  // with '\', '/', ':' and '.' replaced by '_'.
  static TQVString generateName();

private:
  bool tryTakeSlot(const TQVString& folder, bool block, bool& failed);

  int m_handle = -1;
  bool m_entered = false;
};

#pragma once
#include "BQVCriticalSection.h"
#include <pthread.h>

// A recursive mutex. enter and leave throw QVSystemException on failure,
// leave also when the calling thread does not hold the lock.
class QVCriticalSection_Win32 : public BQVCriticalSection {
public:
  QVCriticalSection_Win32();
  ~QVCriticalSection_Win32() override;
  QVCriticalSection_Win32(const QVCriticalSection_Win32&) = delete;
  QVCriticalSection_Win32& operator=(const QVCriticalSection_Win32&) = delete;

  void enter() override;
  void leave() override;

private:
  pthread_mutex_t m_mutex;
  int m_createError = 0;
};

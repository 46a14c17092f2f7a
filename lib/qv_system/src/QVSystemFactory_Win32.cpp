#include "QVSystemFactory_Win32.h"
#include "QVCriticalSection_Win32.h"
#include "QVSemaphore_Win32.h"

// The socket layer needs no start-up or clean-up on Linux.
QVSystemFactory_Win32::QVSystemFactory_Win32() = default;

QVSystemFactory_Win32::~QVSystemFactory_Win32() = default;

IQVCriticalSection* QVSystemFactory_Win32::createCriticalSection() {
  return new QVCriticalSection_Win32();
}

IQVSemaphore* QVSystemFactory_Win32::createSemaphore(const TQVString& name, int count) {
  return new QVSemaphore_Win32(name, count);
}

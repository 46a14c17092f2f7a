/*
 * Turns requests for system objects into the concrete Linux-backed classes, so that callers work
 * with the interfaces alone. Each call makes a new object and hands out its pointer; the factory
 * keeps no record of it and never deletes it. The arguments go unchanged to the constructors,
 * which set the rules for them.
 */
#include "QVSystemFactory_Win32.h"
#include "QVCriticalSection_Win32.h"
#include "QVMultiSocket_Win32.h"
#include "QVNamedPipe_Win32.h"
#include "QVProcess_Win32.h"
#include "QVSemaphore_Win32.h"
#include "QVServerSocket_Win32.h"
#include "QVSocket_Win32.h"
#include "QVSystemEvent_Win32.h"
#include "QVThread_Win32.h"

// The socket layer needs no start-up or clean-up on Linux.
QVSystemFactory_Win32::QVSystemFactory_Win32() = default;

QVSystemFactory_Win32::~QVSystemFactory_Win32() = default;

IQVSocket* QVSystemFactory_Win32::createSocket(const TQVString& host, int port) {
  // Only opens the descriptor; the caller still has to call connect.
  return new QVSocket_Win32(host, port);
}

// The port is not taken until connect binds it, so port 0 is also reported as 0 until then.
IQVServerSocket* QVSystemFactory_Win32::createServerSocket(int port) { return new QVServerSocket_Win32(port); }

IQVSystemEvent* QVSystemFactory_Win32::createSystemEvent(bool manualReset, int defaultTimeout,
                                                         const TQVString& name) {
  // The object is new, but a name already in use in this process shares its signal with the
  // existing event.
  return new QVSystemEvent_Win32(manualReset, defaultTimeout, name);
}

IQVMultiSocket* QVSystemFactory_Win32::createMultiSocket() { return new QVMultiSocket_Win32(); }

IQVCriticalSection* QVSystemFactory_Win32::createCriticalSection() {
  return new QVCriticalSection_Win32();
}

IQVNamedPipe* QVSystemFactory_Win32::createNamedPipe(const TQVString& host, const TQVString& name) {
  return new QVNamedPipe_Win32(host, name);
}

IQVThread* QVSystemFactory_Win32::createThread(IQVRunnable* runnable, bool ownsRunnable, bool freeOnTerminate) {
  return new QVThread_Win32(runnable, ownsRunnable, freeOnTerminate);
}

IQVProcess* QVSystemFactory_Win32::createProcess(const TQVString& program, bool noWindow,
                                                 const TQVString& arguments, uint16_t optionBits,
                                                 const TQVString& workingFolder) {
  return new QVProcess_Win32(program, noWindow, arguments, optionBits, workingFolder);
}

IQVSemaphore* QVSystemFactory_Win32::createSemaphore(const TQVString& name, int count) {
  return new QVSemaphore_Win32(name, count);
}

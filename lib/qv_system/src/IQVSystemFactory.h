#pragma once
#include "TQVString.h"
#include <cstdint>

class IQVCriticalSection;
class IQVMultiSocket;
class IQVNamedPipe;
class IQVProcess;
class IQVRunnable;
class IQVSemaphore;
class IQVServerSocket;
class IQVSocket;
class IQVSystemEvent;
class IQVThread;

// Makes the objects of the operating-system layer. Each returned object
// belongs to the caller, who deletes it through the returned interface.
class IQVSystemFactory {
public:
  virtual ~IQVSystemFactory() {}
  virtual IQVSocket* createSocket(const TQVString& host, int port) = 0;
  virtual IQVServerSocket* createServerSocket(int port) = 0;
  virtual IQVSystemEvent* createSystemEvent(bool manualReset, int defaultTimeout, const TQVString& name) = 0;
  virtual IQVMultiSocket* createMultiSocket() = 0;
  virtual IQVCriticalSection* createCriticalSection() = 0;
  virtual IQVNamedPipe* createNamedPipe(const TQVString& host, const TQVString& name) = 0;
  // freeOnTerminate: the thread deletes itself after its work, the caller does not.
  virtual IQVThread* createThread(IQVRunnable* runnable, bool ownsRunnable, bool freeOnTerminate) = 0;
  virtual IQVProcess* createProcess(const TQVString& program, bool noWindow, const TQVString& arguments,
                                    uint16_t optionBits, const TQVString& workingFolder) = 0;
  virtual IQVSemaphore* createSemaphore(const TQVString& name, int count) = 0;
};

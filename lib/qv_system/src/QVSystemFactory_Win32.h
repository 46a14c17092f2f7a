/*
 * Declares the one place where callers obtain sockets, events, threads, processes and the other
 * system objects by interface. The class holds no data of its own, so the create methods share no
 * state and need no order of calls.
 */
#pragma once
#include "IQVSystemFactory.h"
#include "QVSingleton.h"

// The system factory. Reached as QVSingletonHolder<QVSystemFactory_Win32>::Instance().
class QVSystemFactory_Win32 : public virtual IQVSystemFactory {
public:
  QVSystemFactory_Win32();
  ~QVSystemFactory_Win32() override;
  // Not copyable, so that code uses the holder's instance and doesn't make a second one from it.
  QVSystemFactory_Win32(const QVSystemFactory_Win32&) = delete;
  QVSystemFactory_Win32& operator=(const QVSystemFactory_Win32&) = delete;

  IQVSocket* createSocket(const TQVString& host, int port) override;
  IQVServerSocket* createServerSocket(int port) override;
  IQVSystemEvent* createSystemEvent(bool manualReset, int defaultTimeout, const TQVString& name) override;
  IQVMultiSocket* createMultiSocket() override;
  IQVCriticalSection* createCriticalSection() override;
  IQVNamedPipe* createNamedPipe(const TQVString& host, const TQVString& name) override;
  IQVThread* createThread(IQVRunnable* runnable, bool ownsRunnable, bool freeOnTerminate) override;
  IQVProcess* createProcess(const TQVString& program, bool noWindow, const TQVString& arguments,
                            uint16_t optionBits, const TQVString& workingFolder) override;
  IQVSemaphore* createSemaphore(const TQVString& name, int count) override;
};

// The pointer only selects the overload by its type and is never read, so null will do. inline
// allows the definition in a header that several sources include.
inline unsigned int GetLongevity(QVSystemFactory_Win32*) { return QVLongevity::SystemFactory; }

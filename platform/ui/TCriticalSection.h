#pragma once
// A lock that its owning thread may take again (re-entrant).
#include "TObject.h"

#include <mutex>

class TCriticalSection : public TObject {
public:
  void Acquire() { FLock.lock(); }
  void Release() { FLock.unlock(); }
  void Enter() { Acquire(); }
  void Leave() { Release(); }
  bool TryEnter() { return FLock.try_lock(); }

private:
  std::recursive_mutex FLock;
};

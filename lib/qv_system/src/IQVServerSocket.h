#pragma once
#include "IQVSocket.h"
#include <cstdint>

// A listening TCP socket; connect() binds and listens.
class IQVServerSocket : public virtual IQVSocket {
public:
  // The next incoming connection (the caller owns it), or null when none came within
  // the time-out (milliseconds; 0 or less: no limit) or the accept failed.
  virtual IQVSocket* accept(int32_t timeout) = 0;
  ~IQVServerSocket() override {}
};

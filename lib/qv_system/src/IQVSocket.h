#pragma once
#include "TQVString.h"
#include <cstdint>

class QVSocketStream;

// A TCP connection.
class IQVSocket {
public:
  virtual const TQVString& getHost() = 0;
  // The socket descriptor; -1 for none.
  virtual int getHandle() = 0;
  virtual int32_t getPort() = 0;
  // 0 when the connection stands; throws QVSystemException.
  virtual int32_t connect() = 0;
  // What is pending: into buffer (count set, no stream returned), or with no buffer
  // into a new socket stream that the caller owns and that owns this socket from
  // then on (none when nothing was pending). Throws QVNetworkException.
  virtual QVSocketStream* receive(int32_t timeout, char* buffer, int32_t size, int32_t* count) = 0;
  // Sends all length bytes; returns how many were sent. Throws QVNetworkException.
  virtual int32_t send(const char* data, int32_t length) = 0;
  // Dotted IPv4 address of this machine by its host name.
  virtual const TQVString& getLocalAddress() = 0;
  // Dotted IPv4 address of the peer; empty when it cannot be read.
  virtual const TQVString& getPeerAddress() = 0;
  virtual ~IQVSocket() {}
  virtual void setOptions(int32_t /*sendSize*/, int32_t /*receiveSize*/, bool /*keepAlive*/) {}
};

#pragma once
#include "BQVSocket.h"

// A TCP socket over a non-blocking descriptor once connected; a short poll of
// 100 ms paces receives that find nothing and sends that find the queue full.
// After a receive met the closed connection the descriptor is closed and the
// handle is -1; every later receive or send throws QVNetworkException "Socket Closed.".
// Bytes read before a failure are returned; the failure comes with the next receive.
class QVSocket_Win32 : public BQVSocket {
public:
  // A new socket, blocking until connect or setOptions; host is a dotted IPv4 address.
  QVSocket_Win32(const TQVString& host, int32_t port);
  // Takes over an accepted connection (host "localhost"), non-blocking at once.
  QVSocket_Win32(int handle, int32_t port);
  ~QVSocket_Win32() override;

  int32_t connect() override;
  QVSocketStream* receive(int32_t timeout, char* buffer, int32_t size, int32_t* count) override;
  int32_t send(const char* data, int32_t length) override;
  const TQVString& getLocalAddress() override;
  const TQVString& getPeerAddress() override;
  void setOptions(int32_t sendSize, int32_t receiveSize, bool keepAlive) override;

protected:
  void setNonBlocking();
  void closeHandle();

private:
  // Bytes read (> 0), or 0 when nothing more can be read now; throws on a failed connection.
  int32_t readSome(char* buffer, int32_t size);
  void pace(short events);
};

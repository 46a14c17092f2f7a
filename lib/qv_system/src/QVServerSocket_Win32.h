#pragma once
#include "IQVServerSocket.h"
#include "QVSocket_Win32.h"

// Listens on every local IPv4 address. Port 0 takes a free port, which getPort
// then reports.
class QVServerSocket_Win32 : public QVSocket_Win32, public virtual IQVServerSocket {
public:
  explicit QVServerSocket_Win32(int32_t port);
  // An accepted connection.
  QVServerSocket_Win32(int handle, int32_t port);
  ~QVServerSocket_Win32() override;

  // Binds and listens; throws QVSystemException "Bind failed" (the handle is closed then).
  int32_t connect() override;
  IQVSocket* accept(int32_t timeout) override;
};

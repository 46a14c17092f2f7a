/*
 * Shared state of the socket classes: the descriptor, the address given at construction and two
 * cached address texts. Connecting and transferring data stay abstract.
 */
#pragma once
#include "IQVSocket.h"
#include "TQVString.h"
#include <cstdint>

class BQVSocket : public virtual IQVSocket {
public:
  BQVSocket(const TQVString& host, int32_t port);
  ~BQVSocket() override;
  // A copy would share one descriptor between two objects.
  BQVSocket(const BQVSocket&) = delete;
  BQVSocket& operator=(const BQVSocket&) = delete;

  const TQVString& getHost() override;
  int getHandle() override;
  int32_t getPort() override;

protected:
  int m_hSocket = -1;
  int32_t m_nPort;  // its low 16 bits are the TCP port
  TQVString m_sHost;
  TQVString m_sLocalAddress;  // cached
  TQVString m_sPeerAddress;   // cached
};

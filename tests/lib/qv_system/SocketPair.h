#pragma once
#include "IQVServerSocket.h"
#include "IQVSocket.h"
#include "QVSystemFactory_Win32.h"

#include <memory>
#include <poll.h>
#include <stdexcept>

// A listening server on a free port of 127.0.0.1's machine, a client connected to
// it and the accepted end.
struct SocketPair {
  SocketPair() {
    IQVSystemFactory& factory = QVSingletonHolder<QVSystemFactory_Win32>::Instance();
    server.reset(factory.createServerSocket(0));
    server->connect();
    client.reset(factory.createSocket("127.0.0.1", server->getPort()));
    client->connect();
    accepted.reset(server->accept(30000));
    if (!accepted) throw std::runtime_error("no connection accepted");
  }

  std::unique_ptr<IQVServerSocket> server;
  std::unique_ptr<IQVSocket> client;
  std::unique_ptr<IQVSocket> accepted;
};

// True once the socket has something to read (or the connection closed).
inline bool readable(IQVSocket& socket, int timeout = 30000) {
  pollfd entry{socket.getHandle(), POLLIN, 0};
  return ::poll(&entry, 1, timeout) == 1;
}

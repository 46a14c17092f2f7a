/*
 * Runs the listening side of a TCP connection: connect binds and listens, then accept waits for a
 * client and wraps its descriptor in a new object of the same class. connect must come first, as
 * it leaves the descriptor listening and non-blocking. An accepted object carries the listener's
 * port, and the caller has to delete it.
 */
#include "QVServerSocket_Win32.h"
#include "QVMultiSocket_Win32.h"
#include "QVSystemException.h"
#include "QVTrace.h"

#include <cerrno>
#include <climits>
#include <netinet/in.h>
#include <sys/socket.h>

QVServerSocket_Win32::QVServerSocket_Win32(int32_t port) : QVSocket_Win32("localhost", port) {}

QVServerSocket_Win32::QVServerSocket_Win32(int handle, int32_t port) : QVSocket_Win32(handle, port) {}

QVServerSocket_Win32::~QVServerSocket_Win32() {}

int32_t QVServerSocket_Win32::connect() {
  sockaddr_in any{};
  any.sin_family = AF_INET;
  any.sin_port = htons(static_cast<uint16_t>(m_nPort));
  any.sin_addr.s_addr = htonl(INADDR_ANY);
  const int reuse = 1;
  // Set before bind, so that a restart can take the port while old connections are still in
  // TIME_WAIT.
  if (m_hSocket >= 0) setsockopt(m_hSocket, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
  if (bind(m_hSocket, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) {
    QV_TRACE("socket call failed");
    // Built before closeHandle, whose close may change errno.
    const QVSystemException failure("Bind failed", __FILE__, __LINE__);
    closeHandle();
    throw failure;
  }
  // Tests the 16 bits that bind was given: 65536 is cut to 0 and so gets a free port too.
  if (static_cast<uint16_t>(m_nPort) == 0) {
    socklen_t size = sizeof any;
    if (getsockname(m_hSocket, reinterpret_cast<sockaddr*>(&any), &size) == 0) m_nPort = ntohs(any.sin_port);
  }
  if (listen(m_hSocket, INT_MAX) != 0) {
    QV_TRACE("listen call failed");
    const QVSystemException failure("Bind failed", __FILE__, __LINE__);
    closeHandle();
    throw failure;
  }
  // A connection that goes away between the wait and the accept must not block accept.
  setNonBlocking();
  return 0;
}

IQVSocket* QVServerSocket_Win32::accept(int32_t timeout) {
  QVMultiSocket_Win32 waiting;
  waiting.add(this);
  if (waiting.select(timeout).empty()) return nullptr;
  const int handle = accept4(m_hSocket, nullptr, nullptr, SOCK_CLOEXEC);
  QV_TRACE("accepted socket: " << reinterpret_cast<void*>(static_cast<intptr_t>(handle)));
  // Reached when the client left after the wait, so nullptr does not prove that the time-out
  // passed.
  if (handle < 0) return nullptr;
  return new QVServerSocket_Win32(handle, getPort());
}

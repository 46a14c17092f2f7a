/*
 * Carries a TCP connection over a descriptor that is made non-blocking after connecting. Receives
 * and sends try the system call first and wait in poll only when it can't proceed, for at most 100
 * ms a time. A receive fills the caller's buffer or, without one, builds a stream that takes over
 * this socket. The handle doubles as the state: -1 means closed, and the methods test for it
 * before using the descriptor or let the system call fail on it.
 */
#include "QVSocket_Win32.h"
#include "QVDebugOutput.h"
#include "QVNetworkException.h"
#include "QVSocketStream.h"
#include "QVSystemException.h"
#include "QVSystemTool_Win32.h"
#include "QVTrace.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kPaceMilliseconds = 100;
constexpr int32_t kScratchSize = 32768;
constexpr int32_t kStreamBufferSize = 8388608;

}  // namespace

QVSocket_Win32::QVSocket_Win32(const TQVString& host, int32_t port) : BQVSocket(host, port) {
  // SOCK_CLOEXEC keeps the descriptor out of programs started later, which would otherwise hold
  // the connection open.
  m_hSocket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (m_hSocket < 0) QV_TRACE("socket call failed");
}

QVSocket_Win32::QVSocket_Win32(int handle, int32_t port) : BQVSocket("localhost", port) {
  m_hSocket = handle;
  setNonBlocking();
}

QVSocket_Win32::~QVSocket_Win32() {
  OutputDebugString("«» ~QVSocket_Win32 called\n");
  if (m_hSocket < 0) return;
  QV_TRACE("Closing socket: " << m_hSocket);
  if (close(m_hSocket) != 0) {
    // Recorded and traced by the exception; a destructor never throws.
    const QVSystemException failure("Failed to close socket", __FILE__, __LINE__);
    (void)failure;
  }
}

void QVSocket_Win32::setNonBlocking() {
  if (m_hSocket < 0) return;
  const int flags = fcntl(m_hSocket, F_GETFL);
  // Adds to the flags just read, so the other status flags survive.
  if (flags >= 0) fcntl(m_hSocket, F_SETFL, flags | O_NONBLOCK);
}

void QVSocket_Win32::closeHandle() {
  if (m_hSocket < 0) return;
  close(m_hSocket);
  // Linux hands the number out again at once: never close it twice.
  m_hSocket = -1;
}

// Returns as soon as the descriptor is ready. The poll result is not needed, since callers learn
// the outcome from their next recv or send.
void QVSocket_Win32::pace(short events) {
  if (m_hSocket < 0) return;
  pollfd entry{m_hSocket, events, 0};
  ::poll(&entry, 1, kPaceMilliseconds);
}

int32_t QVSocket_Win32::connect() {
  // A dotted address only: names are not resolved, so "localhost" does not connect.
  in_addr address{};
  int rc = -1;
  // Stays the reported cause when the host is not a dotted address and no connect is tried.
  int error = EINVAL;
  if (inet_aton(m_sHost.c_str(), &address) != 0) {
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<uint16_t>(m_nPort));
    peer.sin_addr = address;
    rc = ::connect(m_hSocket, reinterpret_cast<const sockaddr*>(&peer), sizeof peer);
    // Saved here because the fcntl calls in setNonBlocking may change errno.
    error = errno;
  }
  setNonBlocking();
  if (rc != 0) {
    errno = error;
    if (error == ECONNREFUSED) throw QVSystemException("Server is too busy", __FILE__, __LINE__);
    throw QVSystemException("Failed to connect to server", __FILE__, __LINE__);
  }
  return 0;
}

// The size must be above 0: recv returns 0 for an empty request too, which would be taken for a
// closed connection. Both callers keep to this.
int32_t QVSocket_Win32::readSome(char* buffer, int32_t size) {
  if (m_hSocket < 0) throw QVNetworkException("Socket Closed.", __FILE__, __LINE__);
  for (;;) {
    // MSG_DONTWAIT prevents waiting even while the descriptor is still in blocking mode.
    const ssize_t n = recv(m_hSocket, buffer, static_cast<std::size_t>(size), MSG_DONTWAIT);
    if (n > 0) return static_cast<int32_t>(n);
    if (n == 0) {
      closeHandle();
      throw QVNetworkException("Socket Closed.", __FILE__, __LINE__);
    }
    switch (errno) {
      case EINTR:
        continue;
      case ENETDOWN:
        throw QVNetworkException("Network Error!", __FILE__, __LINE__);
      case ECONNABORTED:
      case ECONNRESET:
      case EPIPE:
        throw QVNetworkException("Connection Reset!", __FILE__, __LINE__);
      default:  // nothing pending (EAGAIN), a time-out, or a socket that cannot read now
        return 0;
    }
  }
}

// A failure met after bytes were read is left for the next call, so no byte is lost:
// the closed connection has closed the handle, a reset one reads as closed next time.
QVSocketStream* QVSocket_Win32::receive(int32_t, char* buffer, int32_t size, int32_t* count) {
  // With a buffer, drains what is pending until the buffer is full or nothing is left, and returns
  // nullptr; the result is in count. The time-out argument is not used: the only wait is the one
  // in pace.
  if (buffer) {
    if (count) *count = 0;
    int32_t total = 0;
    try {
      while (total < size) {
        const int32_t n = readSome(buffer + total, size - total);
        if (n == 0) break;
        total += n;
      }
    } catch (const QVNetworkException&) {
      if (total == 0) throw;
    }
    if (total == 0) pace(POLLIN);
    if (count) *count = total;
    return nullptr;
  }

  std::vector<char> scratch(kScratchSize);
  std::unique_ptr<QVSocketStream> stream;
  int32_t total = 0;
  try {
    // The limit is tested before each read, so at most 32767 + 32768 = 65535 bytes arrive. That
    // must stay below kStreamBufferSize, because a full stream buffer syncs and would send the
    // received bytes back to the peer.
    while (total < kScratchSize) {
      const int32_t n = readSome(scratch.data(), kScratchSize);
      if (n == 0) break;
      total += n;
      if (!stream) stream = std::make_unique<QVSocketStream>(this, kStreamBufferSize);
      // The bytes land in the stream's put area and are read through getData. Call reset before
      // writing an answer, or the next flush sends them back as well.
      stream->write(scratch.data(), n);
    }
  } catch (const QVNetworkException&) {
    // Once made, the stream owns this socket: it is handed over with what was read.
    if (!stream) throw;
  }
  if (total == 0) pace(POLLIN);
  // nullptr when nothing was read; otherwise the caller owns the stream, and deleting it deletes
  // this socket.
  return stream.release();
}

// Returns only when all bytes are handed to the system, however long the peer takes to make room;
// failures are thrown.
int32_t QVSocket_Win32::send(const char* data, int32_t length) {
  if (length == 0) {
    QV_TRACE("I am asked to send 0 bytes...  But no problem!");
    return 0;
  }
  if (m_hSocket < 0) throw QVNetworkException("Socket Closed.", __FILE__, __LINE__);
  int32_t sent = 0;
  while (sent < length) {
    const ssize_t n =
        ::send(m_hSocket, data + sent, static_cast<std::size_t>(length - sent), MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<int32_t>(n);
      continue;
    }
    // A send of 0 bytes is treated like a full queue: wait, then try again.
    switch (n == 0 ? EAGAIN : errno) {
      case EINTR:
        break;
      case EAGAIN:
#if EWOULDBLOCK != EAGAIN
      // Compiled only where the two values differ, as equal case labels are an error.
      case EWOULDBLOCK:
#endif
        pace(POLLOUT);
        break;
      case ECONNRESET:
      case EPIPE:
        throw QVNetworkException("Connection Reset!", __FILE__, __LINE__);
      case ECONNABORTED:
        throw QVNetworkException("Connection Aborted!", __FILE__, __LINE__);
      case ETIMEDOUT:
        throw QVNetworkException("Connection timed out!", __FILE__, __LINE__);
      default:
        throw QVNetworkException("Network Error!", __FILE__, __LINE__);
    }
  }
  return sent;
}

const TQVString& QVSocket_Win32::getLocalAddress() {
  // This is the address the machine's host name resolves to, not one read from this connection. It
  // is looked up once and kept.
  if (m_sLocalAddress.empty()) m_sLocalAddress = QVSingletonHolder<QVSystemTool_Win32>::Instance().getLocalIPAddress();
  return m_sLocalAddress;
}

const TQVString& QVSocket_Win32::getPeerAddress() {
  // Gives failures something to return by reference. They are not cached, so a later call asks
  // again.
  static const TQVString none;
  if (!m_sPeerAddress.empty()) return m_sPeerAddress;
  if (m_hSocket < 0) return none;
  sockaddr_in peer{};
  socklen_t size = sizeof peer;
  char text[INET_ADDRSTRLEN] = {};
  if (getpeername(m_hSocket, reinterpret_cast<sockaddr*>(&peer), &size) != 0 || peer.sin_family != AF_INET ||
      !inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text))
    return none;
  m_sPeerAddress = text;
  return m_sPeerAddress;
}

// Call this after connect: on a non-blocking descriptor ::connect reports EINPROGRESS, which
// connect throws as a failure.
void QVSocket_Win32::setOptions(int32_t sendSize, int32_t receiveSize, bool keepAlive) {
  if (m_hSocket < 0) return;
  const int keep = keepAlive ? 1 : 0;
  // 0 seconds and 1000 microseconds, so 1 ms.
  const timeval receiveTimeout{0, 1000};
  setsockopt(m_hSocket, SOL_SOCKET, SO_SNDBUF, &sendSize, sizeof sendSize);
  setsockopt(m_hSocket, SOL_SOCKET, SO_RCVBUF, &receiveSize, sizeof receiveSize);
  setsockopt(m_hSocket, SOL_SOCKET, SO_KEEPALIVE, &keep, sizeof keep);
  setsockopt(m_hSocket, SOL_SOCKET, SO_RCVTIMEO, &receiveTimeout, sizeof receiveTimeout);
  setNonBlocking();
}

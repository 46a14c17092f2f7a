/*
 * Carries one message per connection over a local stream socket. The server calls create once and
 * then readMessage for each message; a client just calls writeMessage, which connects when needed,
 * sends the start byte and the text, and closes. That close is what ends the server's read loop.
 * Both roles share one descriptor, and the server flag tells whether it is a listening socket,
 * whose file has to be removed on close, or a connection.
 */
#include "QVNamedPipe_Win32.h"
#include "QVRuntimeFolder.h"
#include "QVSystemException.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr std::size_t kPieceSize = 4096;
// Every message starts with this byte, so a connection that brings none (such as
// the liveness probe of create) is told from an empty message.
constexpr char kMessageStart = '\x01';

// Closes a descriptor when it goes out of scope.
class Descriptor {
public:
  explicit Descriptor(int fd) : m_fd(fd) {}
  ~Descriptor() {
    if (m_fd >= 0) {
      // close may change errno, and callers still need the error that led to this cleanup.
      const int error = errno;
      close(m_fd);
      errno = error;
    }
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return m_fd; }
  int release() {
    const int fd = m_fd;
    // With -1 here the destructor leaves the descriptor open, so the caller owns it from now on.
    m_fd = -1;
    return fd;
  }

private:
  int m_fd;
};

// False with errno set when the path does not fit a socket address.
bool makeAddress(const TQVString& path, sockaddr_un& address) {
  address = sockaddr_un{};
  address.sun_family = AF_UNIX;
  // getSocketPath gives an empty path when the runtime folder cannot be used; this turns it into
  // an error before bind or connect.
  if (path.empty()) {
    errno = EACCES;
    return false;
  }
  // Equality is refused too, because the terminating zero needs a place: with a sun_path of 108
  // bytes the longest path is 107.
  if (path.size() >= sizeof address.sun_path) {
    errno = ENAMETOOLONG;
    return false;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

bool peerIsThisUser(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return false;
  if (peer.uid == geteuid()) return true;
  errno = EACCES;
  return false;
}

// A socket file that nobody listens on any more.
bool isStaleSocket(const sockaddr_un& address) {
  struct stat st;
  // lstat does not follow a link, so a symbolic link or an ordinary file of that name is never
  // taken for a stale socket and never unlinked by create.
  if (lstat(address.sun_path, &st) != 0 || !S_ISSOCK(st.st_mode)) return false;
  const Descriptor probe(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (probe.get() < 0) return false;
  // The probe connects and sends nothing. A live server's readMessage sees the connection end
  // without a start byte and goes on waiting, so the probe never shows up as a message.
  if (connect(probe.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    errno = EADDRINUSE;
    return false;
  }
  return errno == ECONNREFUSED;
}

}  // namespace

QVNamedPipe_Win32::QVNamedPipe_Win32(const TQVString& host, const TQVString& name) : BQVNamedPipe(host, name) {}

QVNamedPipe_Win32::~QVNamedPipe_Win32() { closeHandle(); }

TQVString QVNamedPipe_Win32::getSocketPath() const {
  const TQVString folder = getRuntimeFolder();
  if (folder.empty()) return TQVString();
  return folder + "/pipe-" + m_sName;
}

void QVNamedPipe_Win32::closeHandle() {
  if (m_hPipe < 0) return;
  close(m_hPipe);
  m_hPipe = -1;
  if (m_bServer) {
    // The name may belong to another server by now. Only a file with the device and inode noted by
    // create is removed: if create noted inode 41 and the path now shows 57, the file stays.
    const TQVString path = getSocketPath();
    struct stat st;
    if (!path.empty() && lstat(path.c_str(), &st) == 0 && st.st_dev == m_nSocketDevice &&
        st.st_ino == m_nSocketInode)
      unlink(path.c_str());
  }
  m_bServer = false;
}

void QVNamedPipe_Win32::create() {
  // A second create on the same object first gives up the old socket and its file; otherwise its
  // own listening socket would hold the name.
  closeHandle();
  const TQVString fullName = getFullPipeName();
  sockaddr_un address;
  if (!isLocal()) {
    errno = EHOSTUNREACH;
    throw QVSystemException("Failed to create named pipe", fullName, __FILE__, __LINE__);
  }
  if (!makeAddress(getSocketPath(), address))
    throw QVSystemException("Failed to create named pipe", fullName, __FILE__, __LINE__);

  Descriptor server(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  const auto* name = reinterpret_cast<const sockaddr*>(&address);
  bool bound = server.get() >= 0 && bind(server.get(), name, sizeof address) == 0;
  if (!bound && server.get() >= 0 && errno == EADDRINUSE && isStaleSocket(address)) {
    unlink(address.sun_path);
    bound = bind(server.get(), name, sizeof address) == 0;
  }
  struct stat st;
  if (!bound || chmod(address.sun_path, 0600) != 0 || listen(server.get(), 255) != 0 ||
      lstat(address.sun_path, &st) != 0) {
    const int error = errno;
    // Only a file that this call bound is removed; when bind failed, the name belongs to someone
    // else. The error is kept across the unlink, which may set errno itself.
    if (bound) unlink(address.sun_path);
    errno = error;
    throw QVSystemException("Failed to create named pipe", fullName, __FILE__, __LINE__);
  }
  m_hPipe = server.release();
  m_bServer = true;
  m_nSocketDevice = st.st_dev;
  m_nSocketInode = st.st_ino;
}

void QVNamedPipe_Win32::openAsClient() {
  const TQVString fullName = getFullPipeName();
  sockaddr_un address;
  if (!isLocal()) {
    errno = EHOSTUNREACH;
    throw QVSystemException("Failed to create Handle to pipe", fullName, __FILE__, __LINE__);
  }
  if (!makeAddress(getSocketPath(), address))
    throw QVSystemException("Failed to create Handle to pipe", fullName, __FILE__, __LINE__);
  Descriptor client(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (client.get() < 0 || connect(client.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      !peerIsThisUser(client.get()))
    throw QVSystemException("Failed to create Handle to pipe", fullName, __FILE__, __LINE__);
  m_hPipe = client.release();
  m_bServer = false;
}

std::stringstream* QVNamedPipe_Win32::readMessage() {
  // create has to come before this call: without it the pipe is opened as a client here, and the
  // check below throws.
  if (m_hPipe < 0) openAsClient();
  const TQVString fullName = getFullPipeName();
  // The caller owns the returned stream and deletes it; until release the unique_ptr frees it when
  // a throw leaves the function.
  auto message = std::make_unique<std::stringstream>(std::ios::in | std::ios::out);
  if (!m_bServer) {
    // Only the server end waits for clients.
    errno = ENOTSOCK;
    throw QVSystemException("Failed to open named pipe", fullName, __FILE__, __LINE__);
  }
  for (;;) {
    const int fd = accept4(m_hPipe, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      // A signal, or a client that gave up before it was accepted, does not end the wait for a
      // message.
      if (errno == EINTR || errno == ECONNABORTED) continue;
      throw QVSystemException("Failed to open named pipe", fullName, __FILE__, __LINE__);
    }
    const Descriptor client(fd);
    // Another user's client is turned away; the pipe waits on for ours.
    if (!peerIsThisUser(fd)) continue;
    bool started = false;
    char piece[kPieceSize];
    for (;;) {
      const ssize_t n = read(fd, piece, sizeof piece);
      if (n == 0) break;
      if (n < 0) {
        if (errno == EINTR) continue;
        throw QVSystemException("Failed to read from pipe", fullName, __FILE__, __LINE__);
      }
      // The start byte is dropped from the first piece only. A first read of 5 bytes adds 4 to the
      // message; a first read of 1 byte adds none but still marks the message as started, so an
      // empty message is returned.
      const std::size_t skip = started ? 0 : 1;
      started = true;
      message->write(piece + skip, n - static_cast<ssize_t>(skip));
    }
    if (started) return message.release();
  }
}

void QVNamedPipe_Win32::writeMessage(std::stringstream& message) {
  if (m_hPipe < 0) openAsClient();
  const std::string text = kMessageStart + message.str();
  std::size_t sent = 0;
  int error = 0;
  while (sent < text.size()) {
    // MSG_NOSIGNAL makes a vanished reader an EPIPE error instead of a SIGPIPE that would end the
    // process. send may take fewer bytes than asked: after 4 of 10, the next round sends 6 from
    // offset 4.
    const ssize_t n = send(m_hPipe, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = errno;
      break;
    }
    sent += static_cast<std::size_t>(n);
  }
  // Closing tells the reader that the message is complete, so it happens on success as well, and
  // the next writeMessage connects anew. The send error was saved because closing may change
  // errno.
  closeHandle();
  if (error != 0) {
    errno = error;
    throw QVSystemException("Failed to call pipe", getFullPipeName(), __FILE__, __LINE__);
  }
}

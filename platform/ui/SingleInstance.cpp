// The instance lock and the link to the running instance.
//
// The named mutex is a lock file taken with flock in the per-user runtime folder. The
// process that holds it serves a Unix socket there that stands for its top-level
// windows: another process of the same user asks whether a window of a class and
// caption exists, and sends WM_COPYDATA records to it. The socket is served from the
// main thread's event loop (nested loops included), so a record is acknowledged only
// after the window procedure has handled it. A holder that is not ready for records
// yet keeps the socket closed until it opens its link.
#include "HandleTable.h"
#include "InstanceLink.h"
#include "MainThread.h"
#include "QVRuntimeFolder.h"
#include "SingleInstance.h"
#include "WinApi.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <functional>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <poll.h>
#include <sstream>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace uidetail {
namespace {

const char kMagic[4] = {'X', 'L', 'I', '1'};
const char kOpFind = 'F';
const char kOpSend = 'S';
const uint32_t kNoText = 0xFFFFFFFFu;
const uint32_t kMaxName = 4096;
const uint32_t kMaxData = 16u << 20;  // far above any command line
const int kFindTimeoutMs = 30000;

std::string socketPath(const std::string& folder) { return folder + "/instance.sock"; }

std::string runtimeFolder() { return getRuntimeFolder(); }

// Whether the peer runs as this user; Pid gets its process (0 when it lies outside
// this process's view).
bool peerIsThisUser(int fd, pid_t* pid = nullptr) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != geteuid()) return false;
  if (pid) *pid = cred.pid;
  return true;
}

// The sender's start while its copy-data record is handled (main thread only); 0 else.
uint64_t handOverStart = 0;

uint64_t bootClockNow() {
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

bool fillAddress(const std::string& path, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size());
  return true;
}

void putU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void putU64(std::string& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void putText(std::string& out, const char* text) {
  if (!text) {
    putU32(out, kNoText);
    return;
  }
  const size_t n = std::strlen(text);
  putU32(out, static_cast<uint32_t>(n));
  out.append(text, n);
}

// Reads the request fields from a buffer; false while they are not all there yet.
class Reader {
public:
  explicit Reader(const std::string& b) : m_b(b) {}
  bool u8(char& v) {
    if (m_pos + 1 > m_b.size()) return false;
    v = m_b[m_pos++];
    return true;
  }
  bool u32(uint32_t& v) {
    if (m_pos + 4 > m_b.size()) return false;
    v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(m_b[m_pos + i])) << (8 * i);
    m_pos += 4;
    return true;
  }
  bool u64(uint64_t& v) {
    if (m_pos + 8 > m_b.size()) return false;
    v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(static_cast<unsigned char>(m_b[m_pos + i])) << (8 * i);
    m_pos += 8;
    return true;
  }
  bool bytes(uint32_t n, std::string& v) {
    if (m_pos + n > m_b.size()) return false;
    v = m_b.substr(m_pos, n);
    m_pos += n;
    return true;
  }
  // A text field; `bad` is set for a length beyond the limit.
  bool text(std::string& v, bool& present, bool& bad) {
    uint32_t n = 0;
    if (!u32(n)) return false;
    present = n != kNoText;
    if (!present) return true;
    if (n > kMaxName) {
      bad = true;
      return true;
    }
    return bytes(n, v);
  }

private:
  const std::string& m_b;
  size_t m_pos = 0;
};

bool writeAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t w = send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && errno == EAGAIN) {
      pollfd p{fd, POLLOUT, 0};
      poll(&p, 1, 1000);
      continue;
    }
    if (w <= 0) return false;
    done += static_cast<size_t>(w);
  }
  return true;
}

// Reads exactly n bytes; a negative timeout waits as long as it takes.
bool readExactly(int fd, size_t n, std::string& out, int timeoutMs) {
  out.clear();
  char buf[256];
  while (out.size() < n) {
    pollfd p{fd, POLLIN, 0};
    const int r = poll(&p, 1, timeoutMs);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    const ssize_t got = recv(fd, buf, std::min(sizeof buf, n - out.size()), 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    out.append(buf, static_cast<size_t>(got));
  }
  return true;
}

int openServerSocket(const std::string& path) {
  sockaddr_un addr;
  if (!fillAddress(path, addr)) return -1;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  unlink(path.c_str());  // this process holds the lock: any socket there is stale
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || chmod(path.c_str(), 0600) != 0 ||
      listen(fd, 16) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// One client connection of the server, fed by its socket notifier.
class Connection {
public:
  Connection(int fd, pid_t peer, std::function<void()> onFinished)
      : m_fd(fd), m_peer(peer), m_notifier(fd, QSocketNotifier::Read), m_onFinished(std::move(onFinished)) {
    QObject::connect(&m_notifier, &QSocketNotifier::activated, [this] { onReadable(); });
  }
  ~Connection() { close(m_fd); }
  bool finished() const { return m_finished; }

private:
  void onReadable() {
    char buf[4096];
    const ssize_t got = recv(m_fd, buf, sizeof buf, MSG_DONTWAIT);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (got <= 0) {
      finish();
      return;
    }
    m_in.append(buf, static_cast<size_t>(got));
    handle();
  }

  void finish() {
    m_notifier.setEnabled(false);
    m_finished = true;
    m_onFinished();
  }

  void handle() {
    Reader r(m_in);
    std::string magic;
    char op = 0;
    if (!r.bytes(4, magic) || !r.u8(op)) return;
    if (magic != std::string(kMagic, 4) || (op != kOpFind && op != kOpSend)) return finish();
    std::string cls, caption;
    bool hasCls = false, hasCaption = false, bad = false;
    if (!r.text(cls, hasCls, bad) || (!bad && !r.text(caption, hasCaption, bad))) return;
    if (bad) return finish();
    if (op == kOpFind) {
      const HWND h = FindLocalWindow(hasCls ? cls.c_str() : nullptr, hasCaption ? caption.c_str() : nullptr);
      writeAll(m_fd, std::string(1, h ? '\1' : '\0'));
      return finish();
    }
    uint32_t msg = 0, cbData = 0;
    uint64_t dwData = 0;
    if (!r.u32(msg) || !r.u64(dwData) || !r.u32(cbData)) return;
    if (msg != WM_COPYDATA || cbData > kMaxData) return finish();
    std::string data;
    if (!r.bytes(cbData, data)) return;
    // The whole request is here: no more reads while the window procedure runs.
    m_notifier.setEnabled(false);
    std::vector<char> buffer(data.begin(), data.end());
    buffer.push_back('\0');  // a terminator beyond cbData for receivers that read a C string
    COPYDATASTRUCT cds;
    cds.dwData = static_cast<uintptr_t>(dwData);
    cds.cbData = cbData;
    cds.lpData = buffer.data();
    std::string reply;
    const HWND h = FindLocalWindow(hasCls ? cls.c_str() : nullptr, hasCaption ? caption.c_str() : nullptr);
    if (h) {
      // Read now: the sender waits for this answer, so its process is still the same.
      const uint64_t outer = handOverStart;
      handOverStart = ProcessStartTime(m_peer);
      const LRESULT result = SendMessage(h, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
      handOverStart = outer;
      reply = "\1";
      putU64(reply, static_cast<uint64_t>(result));
    } else {
      reply.assign(1, '\0');
      putU64(reply, 0);
    }
    writeAll(m_fd, reply);
    finish();
  }

  int m_fd;
  pid_t m_peer;
  QSocketNotifier m_notifier;
  std::function<void()> m_onFinished;
  std::string m_in;
  bool m_finished = false;
};

class Server {
public:
  explicit Server(std::string path) : m_path(std::move(path)) {}

  // Starts listening once the main thread has an event loop to serve the socket.
  void attach() {
    if (m_notifier || m_stopped || !QCoreApplication::instance() || !IsMainThread()) return;
    m_fd = openServerSocket(m_path);
    if (m_fd < 0) return;
    m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { accept(); });
  }

  void stop() {
    m_stopped = true;
    m_notifier.reset();
    m_connections.clear();
    if (m_fd >= 0) {
      close(m_fd);
      unlink(m_path.c_str());
    }
    m_fd = -1;
  }

private:
  void accept() {
    const int fd = accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return;
    pid_t peer = 0;
    if (!peerIsThisUser(fd, &peer)) {
      close(fd);
      return;
    }
    // A finished connection is dropped once control is back in the event loop.
    m_connections.push_back(std::make_unique<Connection>(fd, peer, [this] { PostToMain([this] { sweep(); }); }));
  }

  void sweep() {
    for (auto it = m_connections.begin(); it != m_connections.end();)
      it = (*it)->finished() ? m_connections.erase(it) : std::next(it);
  }

  std::string m_path;
  int m_fd = -1;
  bool m_stopped = false;
  std::unique_ptr<QSocketNotifier> m_notifier;
  std::vector<std::unique_ptr<Connection>> m_connections;
};

struct InstanceState {
  std::mutex lock;
  bool holder = false;  // this process holds an instance lock
  bool held = false;    // the link stays closed until OpenInstanceLink
  Server* server = nullptr;
  std::map<uintptr_t, std::pair<std::string, std::string>> remote;  // handle -> class, caption
  uintptr_t nextRemote = 1;
};

InstanceState& state() {
  static InstanceState* s = new InstanceState;
  return *s;
}

// Remote handles live in their own range, apart from the local window ids.
const uintptr_t kRemoteBase = uintptr_t(1) << (sizeof(uintptr_t) * 8 - 2);

int connectToInstance() {
  const std::string folder = runtimeFolder();
  if (folder.empty()) return -1;
  sockaddr_un addr;
  if (!fillAddress(socketPath(folder), addr)) return -1;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || !peerIsThisUser(fd)) {
    close(fd);
    return -1;
  }
  return fd;
}

std::string requestHead(char op, const char* cls, const char* caption) {
  std::string out(kMagic, 4);
  out += op;
  putText(out, cls);
  putText(out, caption);
  return out;
}

}  // namespace

void AttachInstanceServer() {
  InstanceState& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  if (s.server && !s.held) s.server->attach();
}

void StopInstanceServer() {
  InstanceState& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  if (s.server) s.server->stop();
}

bool IsInstanceHandle(HWND h) {
  InstanceState& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  return s.remote.count(reinterpret_cast<uintptr_t>(h)) != 0;
}

HWND FindInstanceWindow(const char* className, const char* caption) {
  {
    InstanceState& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    if (s.holder) return nullptr;  // this process is the instance: its windows are local
  }
  const int fd = connectToInstance();
  if (fd < 0) return nullptr;
  std::string reply;
  const bool ok = writeAll(fd, requestHead(kOpFind, className, caption)) && readExactly(fd, 1, reply, kFindTimeoutMs);
  close(fd);
  if (!ok || reply[0] != '\1') return nullptr;
  InstanceState& s = state();
  std::lock_guard<std::mutex> g(s.lock);
  const uintptr_t id = kRemoteBase + s.nextRemote++;
  s.remote[id] = {className ? className : "", caption ? caption : ""};
  return reinterpret_cast<HWND>(id);
}

LRESULT SendToInstance(HWND h, UINT msg, WPARAM, LPARAM lParam) {
  std::pair<std::string, std::string> target;
  {
    InstanceState& s = state();
    std::lock_guard<std::mutex> g(s.lock);
    auto it = s.remote.find(reinterpret_cast<uintptr_t>(h));
    if (it == s.remote.end()) return 0;
    target = it->second;
  }
  const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
  if (msg != WM_COPYDATA || !cds || (cds->cbData && !cds->lpData) || cds->cbData > kMaxData) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  const int fd = connectToInstance();
  if (fd < 0) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  std::string request = requestHead(kOpSend, target.first.c_str(), target.second.c_str());
  putU32(request, WM_COPYDATA);
  putU64(request, cds->dwData);
  putU32(request, cds->cbData);
  request.append(static_cast<const char*>(cds->lpData), cds->cbData);
  std::string reply;
  // The running instance answers after its window procedure has handled the text.
  const bool ok = writeAll(fd, request) && readExactly(fd, 9, reply, -1);
  close(fd);
  if (!ok || reply[0] != '\1') {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  Reader r(reply);
  char status;
  uint64_t result = 0;
  r.u8(status);
  r.u64(result);
  return static_cast<LRESULT>(result);
}

}  // namespace uidetail

uint64_t ProcessStartTime(pid_t Pid) {
  if (Pid <= 0) return 0;
  std::ifstream in("/proc/" + std::to_string(Pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return 0;
  // The name in parentheses may hold blanks and parentheses: the fields follow the last
  // ')'; the start time is the 22nd field, the 20th after the name.
  const size_t close = line.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(line.substr(close + 1));
  std::string field;
  for (int i = 0; i < 20 && fields >> field;) ++i;
  unsigned long long ticks = 0;
  const long perSecond = sysconf(_SC_CLK_TCK);
  if (!fields || perSecond <= 0 || std::sscanf(field.c_str(), "%llu", &ticks) != 1) return 0;
  return static_cast<uint64_t>(ticks) * (1000000000u / static_cast<uint64_t>(perSecond));
}

uint64_t HandOverStartTime() {
  return uidetail::handOverStart != 0 ? uidetail::handOverStart : uidetail::bootClockNow();
}

HANDLE CreateMutex(void*, BOOL, const char* lpName) {
  using namespace uidetail;
  const std::string folder = runtimeFolder();
  if (folder.empty()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  std::string name = lpName ? lpName : "";
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.') c = '_';
  const std::string lockPath = folder + "/" + name + ".lock";
  const int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    close(fd);
    SetLastError(err == EWOULDBLOCK ? ERROR_ALREADY_EXISTS : ERROR_ACCESS_DENIED);
    return err == EWOULDBLOCK ? reinterpret_cast<HANDLE>(uintptr_t(1)) : nullptr;
  }
  // The lock is held (the descriptor stays open) until the process ends.
  InstanceState& s = state();
  {
    std::lock_guard<std::mutex> g(s.lock);
    s.holder = true;
    if (!s.server) {
      // A socket left by an instance that ended is gone at once, so nobody waits on it.
      unlink(socketPath(folder).c_str());
      s.server = new Server(socketPath(folder));
    }
  }
  AttachInstanceServer();
  SetLastError(ERROR_SUCCESS);
  return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(fd) + 2);
}

void HoldInstanceLink() {
  uidetail::InstanceState& s = uidetail::state();
  std::lock_guard<std::mutex> g(s.lock);
  s.held = true;
}

void OpenInstanceLink() {
  {
    uidetail::InstanceState& s = uidetail::state();
    std::lock_guard<std::mutex> g(s.lock);
    s.held = false;
  }
  uidetail::AttachInstanceServer();
}

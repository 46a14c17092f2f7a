/*
 * Serves prepared routes over HTTP or TLS on a loopback port chosen by the kernel. The constructor
 * listens, makes the certificate in TLS mode and starts the accept thread, which gives each
 * connection a worker thread. A worker reads request heads, records them and answers from the
 * route table until the client or the answer ends the connection. m_lock guards routes, requests
 * and open gates, while m_stop with m_stopped ends the waits. stop() joins the threads before it
 * closes the listening socket.
 */
#include "LocalHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <stdexcept>

namespace {

// Sockets wait at most this long, so that every loop sees a stop soon.
constexpr int kPollMs = 50;

SSL_CTX* tlsOf(void* context) { return static_cast<SSL_CTX*>(context); }

std::string lower(std::string text) {
  // tolower is undefined for negative values other than EOF, which bytes above 127 become where
  // char is signed.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

const char* reasonOf(int status) {
  switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

// Takes a head as readHead cuts it, with the line end of its last line still there. For "GET /a
// HTTP/1.1" the spaces are at 3 and 6, so the target is the 2 characters from 4. A first line with
// fewer than two spaces is refused.
bool parseRequest(const std::string& head, HttpRequest& request) {
  size_t end = head.find("\r\n");
  const std::string line = head.substr(0, end);
  const size_t first = line.find(' ');
  const size_t second = line.find(' ', first + 1);
  if (first == std::string::npos || second == std::string::npos) return false;
  request.method = line.substr(0, first);
  request.target = line.substr(first + 1, second - first - 1);
  // end stands on the line end before the next header; on the last one end + 2 equals the size and
  // the loop stops.
  while (end != std::string::npos && end + 2 < head.size()) {
    const size_t next = head.find("\r\n", end + 2);
    const std::string header = head.substr(end + 2, next - end - 2);
    const size_t colon = header.find(':');
    if (colon != std::string::npos) {
      size_t value = colon + 1;
      while (value < header.size() && header[value] == ' ') ++value;
      // Names are stored in lower case, so lookups must use that form; values keep their case. A
      // repeated header replaces the earlier one.
      request.headers[lower(header.substr(0, colon))] = header.substr(value);
    }
    end = next;
  }
  return true;
}

}  // namespace

// One accepted socket, with TLS on top when ssl is set. acceptLoop gives the socket timeouts of
// kPollMs, so a blocked call returns with a retry error and the loops below get to look at the
// stop flag again.
struct LocalHttpServer::Connection {
  LocalHttpServer* server = nullptr;
  int fd = -1;
  SSL* ssl = nullptr;
  std::string pending;  // bytes read past the last request

  // SSL_set_fd does not hand over the descriptor, so it is closed here, after the SSL object that
  // uses it.
  ~Connection() {
    if (ssl) SSL_free(ssl);
    if (fd >= 0) ::close(fd);
  }
  bool stopping() const { return server->m_stop.load(); }

  // Some bytes, or 0 when the peer closed, a read failed or the server stops.
  long receive(char* buffer, int size) {
    for (;;) {
      if (stopping()) return 0;
      if (ssl) {
        const int got = SSL_read(ssl, buffer, size);
        if (got > 0) return got;
        const int error = SSL_get_error(ssl, got);
        // A timeout shows up as one of the two WANT errors and leads to another round; other
        // errors end the connection.
        if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) return 0;
      } else {
        const ssize_t got = ::recv(fd, buffer, static_cast<size_t>(size), 0);
        if (got > 0) return got;
        if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return 0;
      }
    }
  }

  bool send(const char* data, size_t size) {
    while (size > 0) {
      if (stopping()) return false;
      // SSL_write takes an int, so one call gets at most 1 MiB. 3,000,000 bytes need at least
      // three rounds, the last of 902,848.
      const int chunk = static_cast<int>(std::min<size_t>(size, 1 << 20));
      long sent = 0;
      if (ssl) {
        sent = SSL_write(ssl, data, chunk);
        if (sent <= 0) {
          const int error = SSL_get_error(ssl, static_cast<int>(sent));
          if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) return false;
          // data and size are unchanged, so the next round repeats the same write, as OpenSSL
          // demands after a WANT error.
          continue;
        }
      } else {
        // MSG_NOSIGNAL turns a hang-up into an error return; SSL_write has no such flag and relies
        // on the constructor ignoring SIGPIPE.
        sent = ::send(fd, data, static_cast<size_t>(chunk), MSG_NOSIGNAL);
        if (sent < 0) {
          if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
          continue;
        }
      }
      data += sent;
      size -= static_cast<size_t>(sent);
    }
    return true;
  }
  bool send(const std::string& text) { return send(text.data(), text.size()); }

  bool handshake() {
    for (;;) {
      if (stopping()) return false;
      const int done = SSL_accept(ssl);
      if (done == 1) return true;
      const int error = SSL_get_error(ssl, done);
      if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) return false;
    }
  }

  // The head of the next request, or false when none comes.
  bool readHead(std::string& head) {
    char buffer[4096];
    for (;;) {
      // Searched before reading, because the last read may already have brought the next request
      // whole.
      const size_t end = pending.find("\r\n\r\n");
      if (end != std::string::npos) {
        // Keeps the line end of the last header for parseRequest and drops the blank line: with
        // the end found at 14, head gets 16 characters and 18 leave pending.
        head = pending.substr(0, end + 2);
        pending.erase(0, end + 4);
        return true;
      }
      // A head still unfinished after 64 KiB ends the connection, which bounds the buffer.
      if (pending.size() > 65536) return false;
      const long got = receive(buffer, sizeof buffer);
      if (got <= 0) return false;
      pending.append(buffer, static_cast<size_t>(got));
    }
  }
};

LocalHttpServer::LocalHttpServer(Mode mode, int lifetimeMs) : m_mode(mode) {
  // No traffic leaves 127.0.0.1: the proxies of the environment are switched off.
  for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
    unsetenv(name);
  setenv("no_proxy", "*", 1);
  setenv("NO_PROXY", "*", 1);
  // A client that hangs up mid-answer must not end the test process.
  signal(SIGPIPE, SIG_IGN);
  m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The port in the zeroed address is 0, so the kernel picks a free one and getsockname reads it
  // back. As listen runs here, clients can connect as soon as the constructor returns, even before
  // the accept thread runs.
  if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(m_listen, 64) != 0 || ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (m_listen >= 0) ::close(m_listen);
    throw std::runtime_error("local HTTP server: cannot listen on 127.0.0.1");
  }
  m_port = ntohs(address.sin_port);
  if (m_mode == Mode::Tls) makeCertificate();
  // Started last: the threads read m_listen and m_tls without a lock, so both must be set by now.
  m_acceptor = std::thread([this, lifetimeMs] { acceptLoop(lifetimeMs); });
}

LocalHttpServer::~LocalHttpServer() {
  // Workers create their SSL objects from m_tls, so they must be joined before the context is
  // freed.
  stop();
  if (m_tls) SSL_CTX_free(tlsOf(m_tls));
}

void LocalHttpServer::stop() {
  {
    // The flag is atomic, yet it is set under the lock: otherwise a waiter that has just tested
    // it, but does not sleep yet, would miss the notification.
    std::lock_guard<std::mutex> guard(m_lock);
    m_stop = true;
  }
  m_stopped.notify_all();
  // The acceptor goes first, as it is the thread that adds to m_workers; after that the list no
  // longer changes. A second call finds nothing left to join or close.
  if (m_acceptor.joinable()) m_acceptor.join();
  for (std::thread& worker : m_workers)
    if (worker.joinable()) worker.join();
  m_workers.clear();
  if (m_listen >= 0) ::close(m_listen);
  m_listen = -1;
}

void LocalHttpServer::route(const std::string& target, HttpRoute route) {
  std::lock_guard<std::mutex> guard(m_lock);
  // Replaces an earlier route for the target; an answer already under way goes on with its own
  // copy.
  m_routes[target] = std::move(route);
}

std::string LocalHttpServer::url(const std::string& target) const {
  return std::string(m_mode == Mode::Tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_port) + target;
}

std::vector<HttpRequest> LocalHttpServer::requests() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_requests;
}

void LocalHttpServer::openGate(const std::string& gate) {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_openGates.insert(gate);
  }
  // Gates share the condition variable with stopping, so all waiters wake and test their own
  // condition again.
  m_stopped.notify_all();
}

// True as soon as the server stops, false after the full time. An opened gate wakes the wait but
// does not shorten it, because the condition is tested again.
bool LocalHttpServer::waitForStop(int ms) {
  std::unique_lock<std::mutex> guard(m_lock);
  return m_stopped.wait_for(guard, std::chrono::milliseconds(ms), [this] { return m_stop.load(); });
}

void LocalHttpServer::acceptLoop(int lifetimeMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(lifetimeMs);
  while (!m_stop) {
    if (std::chrono::steady_clock::now() >= deadline) {
      // Past its lifetime the server stops by itself, stalled answers included.
      {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stop = true;
      }
      m_stopped.notify_all();
      break;
    }
    pollfd listening{m_listen, POLLIN, 0};
    // The short timeout lets the loop look at the stop flag and the deadline even when nobody
    // connects.
    if (::poll(&listening, 1, kPollMs) <= 0) continue;
    const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // 50 ms become 50,000 microseconds. This field must stay below a million, so kPollMs must stay
    // below 1000.
    const timeval wait{0, kPollMs * 1000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    const int on = 1;
    // Without this, small writes such as single trickled bytes could be held back and sent
    // together.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    auto connection = std::make_shared<Connection>();
    connection->server = this;
    connection->fd = fd;
    ++m_connections;
    // The worker shares ownership of the connection, so the socket closes when serve is done. The
    // thread object stays in m_workers until stop() joins it.
    m_workers.emplace_back([this, connection] { serve(connection); });
  }
}

void LocalHttpServer::serve(std::shared_ptr<Connection> connection) {
  if (m_tls) {
    connection->ssl = SSL_new(tlsOf(m_tls));
    SSL_set_fd(connection->ssl, connection->fd);
    if (!connection->handshake()) return;
  }
  std::string head;
  while (connection->readHead(head)) {
    HttpRequest request;
    if (!parseRequest(head, request)) return;
    {
      // Recorded before the answer, so a test can see a request that is still held at a gate, and
      // a client with an answer finds its request listed.
      std::lock_guard<std::mutex> guard(m_lock);
      m_requests.push_back(request);
    }
    // False means the connection cannot carry another request; leaving the function closes it.
    if (!answer(*connection, request)) return;
    auto header = request.headers.find("connection");
    if (header != request.headers.end() && lower(header->second) == "close") return;
  }
}

namespace {

// An HTTP date (IMF-fixdate) in seconds; -1 for another text.
time_t httpDate(const std::string& text) {
  struct tm parts {};
  const char* end = strptime(text.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &parts);
  // The whole text must match, and timegm reads it as UTC whatever the time zone: one minute past
  // the start of 1970 gives 60.
  return end && *end == '\0' ? timegm(&parts) : -1;
}

// An entity tag without its weakness mark.
std::string opaqueTag(const std::string& tag) { return tag.compare(0, 2, "W/") == 0 ? tag.substr(2) : tag; }

// HTTP's own rules for a conditional request: If-None-Match by weak comparison, and
// only without it If-Modified-Since, which holds for a file not newer than the date.
bool notModified(const HttpRoute& route, const HttpRequest& request) {
  if (request.method != "GET" && request.method != "HEAD") return false;
  std::string etag, lastModified;
  // Route headers are compared as written, unlike the lower-case names of the request, so a route
  // must spell both names exactly like this.
  for (const auto& [name, value] : route.headers) {
    if (name == "ETag") etag = value;
    if (name == "Last-Modified") lastModified = value;
  }
  const auto noneMatch = request.headers.find("if-none-match");
  if (noneMatch != request.headers.end())
    return !etag.empty() && (noneMatch->second == "*" || opaqueTag(noneMatch->second) == opaqueTag(etag));
  const auto since = request.headers.find("if-modified-since");
  if (since == request.headers.end() || lastModified.empty()) return false;
  const time_t modified = httpDate(lastModified), asked = httpDate(since->second);
  // Equal dates count as not modified; a date that cannot be read is -1 and leads to the full
  // answer.
  return modified >= 0 && asked >= 0 && modified <= asked;
}

}  // namespace

// Finds the route, waits out its delay and gate, settles the conditional request, then sends head
// and body. Returns true when the connection can take another request. For a body that is not
// chunked, closeAfter wins over trickleMs, and that over stallAfter.
bool LocalHttpServer::answer(Connection& connection, const HttpRequest& request) {
  HttpRoute route = HttpRoute::Status(404);
  {
    std::lock_guard<std::mutex> guard(m_lock);
    auto found = m_routes.find(request.target);
    // The full target is tried first, then the part before the query, so "/a?x=1" falls back to
    // "/a". The route is copied so that the lock is not held while waiting or sending.
    if (found == m_routes.end()) found = m_routes.find(request.target.substr(0, request.target.find('?')));
    if (found != m_routes.end()) route = found->second;
  }
  if (route.delayMs > 0 && waitForStop(route.delayMs)) return false;
  if (!route.gate.empty()) {
    std::unique_lock<std::mutex> guard(m_lock);
    // Tests for the stop as well, or a gate that no test opens would keep stop() waiting for this
    // worker forever.
    m_stopped.wait(guard, [&] { return m_stop.load() || m_openGates.count(route.gate) != 0; });
    if (m_stop) return false;
  }
  if (route.status == 200 && notModified(route, request)) {
    route.status = 304;
    route.body.clear();
    // The settings that cut, stall or slow a body are switched off.
    route.closeAfter = route.stallAfter = -1;
    route.trickleMs = 0;
    route.unsized = false;
  }

  std::string head = "HTTP/1.1 " + std::to_string(route.status) + " " + reasonOf(route.status) + "\r\n";
  // Without a length, the end of the connection marks the end of the body, so the returns below
  // give false for such a route.
  if (route.unsized)
    head += "Connection: close\r\n";
  else if (route.chunked)
    head += "Transfer-Encoding: " + (route.transferCodings.empty() ? "" : route.transferCodings + ", ") + "chunked\r\n";
  else
    head += "Content-Length: " + std::to_string(route.body.size()) + "\r\n";
  for (const auto& [name, value] : route.headers) head += name + ": " + value + "\r\n";
  head += "\r\n";
  if (!connection.send(head)) return false;
  // The head is the same as for GET, so Content-Length still tells the size of the body left out.
  if (request.method == "HEAD") return true;

  if (route.chunked) {
    // Chunks of up to 1000 bytes; cut after closeAfter bytes without the last chunk.
    const size_t end = route.closeAfter >= 0 ? std::min(route.body.size(), static_cast<size_t>(route.closeAfter))
                                             : route.body.size();
    // A body of 2500 bytes goes out as chunks of 3e8, 3e8 and 1f4 bytes in hexadecimal.
    for (size_t at = 0; at < end; at += 1000) {
      const size_t size = std::min<size_t>(1000, end - at);
      char length[16];
      std::snprintf(length, sizeof length, "%zx\r\n", size);
      if (!connection.send(length) || !connection.send(route.body.data() + at, size) || !connection.send("\r\n"))
        return false;
    }
    // After a cut the last chunk is left out, which tells the client that the body is incomplete.
    return route.closeAfter < 0 && connection.send("0\r\n\r\n");
  }
  // Content-Length, where sent, names the full size: with a body of 1000 and closeAfter 300 the
  // client misses 700 bytes. 0 sends the head alone.
  if (route.closeAfter >= 0) {
    connection.send(route.body.data(), std::min(route.body.size(), static_cast<size_t>(route.closeAfter)));
    return false;
  }
  if (route.trickleMs > 0) {
    // The wait follows each byte, so 10 bytes at 50 ms take about half a second.
    for (char byte : route.body)
      if (!connection.send(&byte, 1) || waitForStop(route.trickleMs)) return false;
    return !route.unsized;
  }
  if (route.stallAfter >= 0) {
    connection.send(route.body.data(), std::min(route.body.size(), static_cast<size_t>(route.stallAfter)));
    // Holds the connection open in silence. The second is just the length of one round, as a stop
    // wakes the wait at once.
    while (!waitForStop(1000)) {
    }
    return false;
  }
  return connection.send(route.body) && !route.unsized;
}

// An EC key and a certificate that is its own authority, valid for a day.
void LocalHttpServer::makeCertificate() {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* certificate = X509_new();
  if (!key || !certificate) throw std::runtime_error("local HTTP server: no key");
  // The field counts from zero, so 2 means version 3, which extensions need.
  X509_set_version(certificate, 2);
  // The port gives servers that run side by side different serial numbers, though they share an
  // issuer name.
  ASN1_INTEGER_set(X509_get_serialNumber(certificate), static_cast<long>(m_port) + 1);
  X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
  X509_gmtime_adj(X509_getm_notAfter(certificate), 86400);
  X509_set_pubkey(certificate, key);
  X509_NAME* name = X509_get_subject_name(certificate);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("xLumo test server"),
                             -1, -1, 0);
  X509_set_issuer_name(certificate, name);
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  // The certificate is both subject and issuer here. The key identifier is a hash of its public
  // key, so the key must be set before the extensions are made.
  X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
  const std::pair<int, const char*> extensions[] = {
      {NID_basic_constraints, "critical,CA:TRUE"},
      {NID_key_usage, "critical,digitalSignature,keyCertSign"},
      {NID_subject_key_identifier, "hash"},
      {NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"},
  };
  for (const auto& [nid, value] : extensions) {
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
  }
  // The signature covers the fields and extensions, so it comes after all of them.
  X509_sign(certificate, key, EVP_sha256());

  BIO* pem = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(pem, certificate);
  char* bytes = nullptr;
  const long size = BIO_get_mem_data(pem, &bytes);
  // The bytes belong to the BIO, so they are copied before it is freed.
  m_certificatePem.assign(bytes, static_cast<size_t>(size));
  BIO_free(pem);

  SSL_CTX* tls = SSL_CTX_new(TLS_server_method());
  // Partial writes let SSL_write report what has gone out so far, and send() moves on by that
  // amount; the second mode allows a retry from another buffer address.
  SSL_CTX_set_mode(tls, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  const bool ready = SSL_CTX_use_certificate(tls, certificate) == 1 && SSL_CTX_use_PrivateKey(tls, key) == 1;
  // The context holds its own references to both, so the local ones are given up whether or not it
  // took them.
  X509_free(certificate);
  EVP_PKEY_free(key);
  if (!ready) {
    SSL_CTX_free(tls);
    throw std::runtime_error("local HTTP server: certificate not taken");
  }
  m_tls = tls;
}

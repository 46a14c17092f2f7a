#pragma once
// An HTTP/1.1 server for the download tests and benchmark, inside the calling
// process: it listens on 127.0.0.1 with an ephemeral port, serves a table of
// routes over kept-alive connections, records the requests, and stops with its
// owner or by itself when its lifetime is over. In TLS mode it presents a
// self-signed certificate for 127.0.0.1 and localhost, made in code. Creating one
// clears the proxies of the environment, so that no request leaves the machine.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// A route with an ETag or Last-Modified header answers a conditional request as HTTP's
// rules say, with 304 and no body: If-None-Match that names its ETag (weakly compared),
// or, without If-None-Match, If-Modified-Since of a date not before its Last-Modified.
struct HttpRoute {
  int status = 200;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  int delayMs = 0;        // waited before the answer
  long stallAfter = -1;   // body bytes sent before the server falls silent until it stops
  long closeAfter = -1;   // body bytes sent before the connection is closed (length announced whole)
  bool unsized = false;   // no length announced: the body ends when the connection closes
  bool chunked = false;   // sent in chunks, ended by the last chunk (closeAfter: never sent)
  std::string transferCodings;  // with chunked: the codings named before it ("gzip")
  int trickleMs = 0;      // the body sent one byte at a time, this many ms apart
  std::string gate;       // the answer waits until the server opens the gate of this name

  static HttpRoute Ok(std::string body) {
    HttpRoute r;
    r.body = std::move(body);
    return r;
  }
  static HttpRoute Status(int status) {
    HttpRoute r;
    r.status = status;
    r.body = "status " + std::to_string(status);
    return r;
  }
  static HttpRoute Redirect(const std::string& location, int status = 302) {
    HttpRoute r;
    r.status = status;
    r.headers.emplace_back("Location", location);
    return r;
  }
};

struct HttpRequest {
  std::string method;
  std::string target;
  std::map<std::string, std::string> headers;  // names in lower case
};

class LocalHttpServer {
public:
  enum class Mode { Plain, Tls };
  explicit LocalHttpServer(Mode mode = Mode::Plain, int lifetimeMs = 30000);
  ~LocalHttpServer();
  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;

  // The answer to a request target ("/a/b.dcm" or "/x?y=1"); a target with a query
  // that has no route of its own takes the route of its path. Others get 404.
  void route(const std::string& target, HttpRoute route);
  uint16_t port() const { return m_port; }
  // "http://127.0.0.1:port" (or https) followed by the target.
  std::string url(const std::string& target) const;
  // The certificate in PEM form (TLS mode), to be trusted as its own authority.
  const std::string& certificatePem() const { return m_certificatePem; }
  std::vector<HttpRequest> requests() const;
  // Number of connections accepted so far.
  int connections() const { return m_connections.load(); }
  // Lets the answers that wait at the gate (HttpRoute::gate) go, now and later.
  void openGate(const std::string& gate);
  // Closes every connection, stalled ones included, and stops listening.
  void stop();

private:
  struct Connection;
  void acceptLoop(int lifetimeMs);
  void serve(std::shared_ptr<Connection> connection);
  bool answer(Connection& connection, const HttpRequest& request);
  bool waitForStop(int ms);
  void makeCertificate();

  Mode m_mode;
  int m_listen = -1;
  uint16_t m_port = 0;
  std::string m_certificatePem;
  void* m_tls = nullptr;  // SSL_CTX
  mutable std::mutex m_lock;
  std::condition_variable m_stopped;
  std::atomic<bool> m_stop{false};
  std::atomic<int> m_connections{0};
  std::map<std::string, HttpRoute> m_routes;
  std::set<std::string> m_openGates;
  std::vector<HttpRequest> m_requests;
  std::vector<std::thread> m_workers;
  std::thread m_acceptor;
};

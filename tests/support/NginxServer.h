#pragma once
// A real web server for the download tests: Debian's nginx, started by the test on a
// configuration of its own in a folder of the test (its prefix: configuration, logs,
// pid and temporary folders), on 127.0.0.1 at a free port, in the foreground as one
// process (no master process, so it never changes its user, also when the test runs as
// root), and stopped by its process id. It serves the files of a folder of the test;
// its access log tells each request as "METHOD /target STATUS".
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

class NginxServer {
public:
  // Serves Root; Extra stands in the server block (locations, gzip_static, ...).
  NginxServer(const std::string& Root, const std::string& Prefix, const std::string& Extra = std::string())
      : m_prefix(Prefix) {
    const std::string program = Program();
    if (program.empty()) {
      m_error = "nginx is not installed: scripts/setup.sh installs it (Debian package nginx)";
      return;
    }
    std::filesystem::create_directories(m_prefix + "/tmp");
    // Another process may take the port between the look and nginx's bind: a few tries.
    for (int attempt = 0; attempt < 5 && m_pid <= 0; ++attempt) start(program, Root, Extra);
  }
  ~NginxServer() { stop(); }
  NginxServer(const NginxServer&) = delete;
  NginxServer& operator=(const NginxServer&) = delete;

  // The installed nginx; empty when there is none.
  static std::string Program() {
    for (const char* path : {"/usr/sbin/nginx", "/usr/local/sbin/nginx", "/usr/bin/nginx"})
      if (access(path, X_OK) == 0) return path;
    return std::string();
  }

  bool running() const { return m_pid > 0; }
  // Why it is not running.
  const std::string& error() const { return m_error; }
  uint16_t port() const { return m_port; }
  std::string url(const std::string& target) const { return "http://127.0.0.1:" + std::to_string(m_port) + target; }
  // The requests it answered, in their order: "GET /files/a.dcm 200".
  std::vector<std::string> requests() const {
    std::vector<std::string> lines;
    std::ifstream log(m_prefix + "/access.log");
    for (std::string line; std::getline(log, line);) lines.push_back(line);
    return lines;
  }
  void stop() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGTERM);
    if (!waitFor(5000)) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
    m_pid = -1;
  }

private:
  static uint16_t freePort() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    uint16_t port = 0;
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
      port = ntohs(address.sin_port);
    if (fd >= 0) close(fd);
    return port;
  }

  bool answers() const {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(m_port);
    const bool connected = fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0) close(fd);
    return connected;
  }

  // True when the process ended within Ms.
  bool waitFor(int Ms) {
    for (int waited = 0; waited <= Ms; waited += 10) {
      if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  void start(const std::string& program, const std::string& root, const std::string& extra) {
    m_port = freePort();
    const std::string p = m_prefix;
    std::ofstream(p + "/nginx.conf")
        << "daemon off;\nmaster_process off;\nworker_processes 1;\npid " << p << "/nginx.pid;\n"
        << "error_log " << p << "/error.log warn;\n"
        << "events { worker_connections 256; }\n"
        << "http {\n"
        << "  types { text/plain txt; }\n  default_type application/octet-stream;\n"
        << "  client_body_temp_path " << p << "/tmp/body;\n  proxy_temp_path " << p << "/tmp/proxy;\n"
        << "  fastcgi_temp_path " << p << "/tmp/fastcgi;\n  uwsgi_temp_path " << p << "/tmp/uwsgi;\n"
        << "  scgi_temp_path " << p << "/tmp/scgi;\n"
        << "  log_format xlumo '$request_method $request_uri $status';\n"
        << "  access_log " << p << "/access.log xlumo;\n"
        << "  server {\n    listen 127.0.0.1:" << m_port << ";\n    root " << root << ";\n    " << extra
        << "\n  }\n}\n";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, (p + "/stderr.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The test's own sockets and files stay with the test.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    std::vector<std::string> args = {program, "-p", p + "/", "-c", p + "/nginx.conf", "-e", p + "/error.log"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
      m_error = "nginx could not be started";
      return;
    }
    m_pid = pid;
    for (int waited = 0; waited < 10000; waited += 10) {
      if (answers()) {
        m_error.clear();
        return;
      }
      if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
        m_pid = -1;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    stop();
    std::ifstream log(p + "/error.log");
    m_error = "nginx did not start: " + std::string(std::istreambuf_iterator<char>(log), {});
  }

  std::string m_prefix;
  std::string m_error;
  uint16_t m_port = 0;
  pid_t m_pid = -1;
};

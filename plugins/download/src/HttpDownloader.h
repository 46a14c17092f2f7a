#pragma once
// An HTTP(S) client with one reused handle (its connections stay open between
// files). A download is written to a part file of a fresh name beside the target
// and renamed onto the target only after a complete 2xx transfer; every failure
// removes the part, so an existing target always holds a whole download.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace download {

struct Limits {
  long connectTimeoutMs = 20000;
  // A transfer slower than this many bytes per second for lowSpeedSeconds fails, so
  // that a server that trickles or falls silent never holds the downloads after it.
  long lowSpeedBytesPerSecond = 1024;
  long lowSpeedSeconds = 60;
  long maxRedirects = 10;
};

// One transfer. With a validator the request is conditional; with an empty file as
// well it only asks (HEAD) whether the copy that carries them is still current.
struct Request {
  std::string url;
  std::string file;
  int64_t maxBytes = -1;  // below 0: no limit
  bool refuseWebPages = false;
  std::string ifNoneMatch;
  std::string ifModifiedSince;
  // https only: an http address, or a redirect to one, fails.
  bool httpsOnly = false;
  // Above 0: the whole transfer, connecting included, ends after this many milliseconds.
  long timeoutMs = 0;
  // An image: an answer that does not start as DICOM data is refused within its first
  // 64 KiB (decoded), and one that ends shorter when its bytes are not.
  bool dicomOnly = false;
};

// Gone: the server has no such file (404 or 410).
enum class Outcome { Arrived, Unchanged, Changed, Failed, NoSpace, TimedOut, Gone };

// The content codings every transfer asks for; an answer in one of them (asked for or
// not) is decoded as it arrives, and is whole only when its streams reached their end.
constexpr char kContentCodings[] = "gzip, deflate";

struct Result {
  Outcome outcome = Outcome::Failed;
  // What the final answer said of itself; empty when it had no such header.
  std::string etag;
  std::string lastModified;
  std::string date;
  std::string encoding;  // its content coding (the file is written decoded)
  int64_t length = -1;   // the Content-Length of what it sent; -1 without one
  // Arrived, and its end was proven by its length, its last chunk or its HTTP/2
  // stream's end, not by the connection's close alone.
  bool endProven = false;
  // The body's bytes as decoded, as far as they came (kept or not).
  int64_t decoded = 0;
};

// A plain HEAD of a URL and what its final answer said.
struct Head {
  std::string url;
  Outcome outcome = Outcome::Failed;  // Arrived: a 2xx answer; Failed, Gone or TimedOut
  int64_t length = -1;                // Content-Length; -1 without one
  std::string etag;
  std::string lastModified;
  std::string encoding;
};

class HttpDownloader {
public:
  using StatusSink = std::function<void(const std::string& line)>;
  // Percent of the file and kilobytes per second; true aborts the transfer.
  using ProgressSink = std::function<bool(float percent, float kBytesPerSecond)>;

  HttpDownloader();
  ~HttpDownloader();
  HttpDownloader(const HttpDownloader&) = delete;
  HttpDownloader& operator=(const HttpDownloader&) = delete;

  void setStatusSink(StatusSink sink);
  void setProgressSink(ProgressSink sink);
  void setLimits(const Limits& limits);
  Limits limits() const;
  // Certificates trusted in place of the system's; empty for the system's.
  void setCaFile(const std::string& path);
  // true: no proxy at all; false: the proxies of the environment.
  void setNoProxy(bool noProxy);

  // Blocks until the transfer ends; true when the file is complete and in place.
  // An answer of more than maxBytes bytes (unless maxBytes is negative) is refused
  // while it arrives, and so is a web page (type text/html) with refuseWebPages. One
  // transfer at a time: a second caller waits. Status lines and progress are
  // reported on the calling thread.
  bool fetch(const std::string& url, const std::string& file, int64_t maxBytes = -1, bool refuseWebPages = false);
  // The same with validators: a file the server confirms is Unchanged (nothing is
  // written); a write that finds no space left ends as NoSpace, a host that falls
  // silent (low-speed limit, connect timeout) as TimedOut, a 404 or 410 as Gone.
  Result fetch(const Request& request);
  // Plain HEAD requests, up to `connections` (1 to 8) at a time over connections kept
  // between calls; blocks until all have ended. The progress sink, asked now and then
  // with nothing done, aborts them. The first URL of a host that falls silent ends the
  // requests to that host, the running ones and those not yet asked (TimedOut each),
  // and the host is named in a status line. Runs beside a fetch.
  void heads(std::vector<Head>& heads, int connections);

private:
  void status(const std::string& line) const;

  mutable std::mutex m_lock;
  void* m_curl = nullptr;
  StatusSink m_status;
  ProgressSink m_progress;
  Limits m_limits;
  std::string m_caFile;
  bool m_noProxy = false;
  // The host that answered the last complete transfer; empty after a failure.
  std::string m_lastHost;
  // The HEAD requests: their own handles and the connections kept for them.
  std::mutex m_headsLock;
  void* m_multi = nullptr;
  std::vector<void*> m_headHandles;
};

}  // namespace download

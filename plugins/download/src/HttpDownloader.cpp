#include "HttpDownloader.h"

#include "BodyDecoder.h"
#include "QVDicomStart.h"
#include "QVTempNames.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>

namespace download {
namespace {

using Clock = std::chrono::steady_clock;
// libcurl's clock may end a transfer at its time limit a moment before this one has it.
constexpr long kClockSlackMs = 50;
// Progress reaches the host at most this often (and once more when the file is complete).
constexpr auto kProgressInterval = std::chrono::milliseconds(100);

std::once_flag g_curlReady;

// A URL taken apart by libcurl's own parser, the one the transfer uses.
class ParsedUrl {
public:
  explicit ParsedUrl(const char* text) : m_url(curl_url()) {
    m_ok = m_url && text && curl_url_set(m_url, CURLUPART_URL, text, 0) == CURLUE_OK;
  }
  ~ParsedUrl() { curl_url_cleanup(m_url); }
  ParsedUrl(const ParsedUrl&) = delete;
  ParsedUrl& operator=(const ParsedUrl&) = delete;

  bool ok() const { return m_ok; }
  std::string part(CURLUPart which) const {
    char* value = nullptr;
    if (!m_ok || curl_url_get(m_url, which, &value, 0) != CURLUE_OK || !value) return std::string();
    std::string text(value);
    curl_free(value);
    return text;
  }
  bool webScheme() const {
    const std::string scheme = part(CURLUPART_SCHEME);
    return scheme == "http" || scheme == "https";
  }
  bool credentials() const { return !part(CURLUPART_USER).empty() || !part(CURLUPART_PASSWORD).empty(); }
  // Scheme, host and port (the scheme's own when none is written): the server asked.
  std::string origin() const {
    char* port = nullptr;
    std::string text = part(CURLUPART_SCHEME) + "://" + part(CURLUPART_HOST);
    if (m_ok && curl_url_get(m_url, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK && port) {
      text += ":" + std::string(port);
      curl_free(port);
    }
    return text;
  }

private:
  CURLU* m_url;
  bool m_ok = false;
};

// What the callbacks of one transfer share.
struct Transfer {
  CURL* curl = nullptr;
  FILE* file = nullptr;  // unbuffered: libcurl hands over whole blocks
  const HttpDownloader::StatusSink* status = nullptr;
  const HttpDownloader::ProgressSink* progress = nullptr;
  int64_t maxBytes = -1;  // below 0: no limit
  int64_t received = 0;   // decoded bytes, written or held
  bool bodyStarted = false;
  std::unique_ptr<BodyDecoder> decoder;
  // An image: its first decoded bytes, held until they are judged.
  bool dicomOnly = false;
  bool judged = false;
  std::string start;
  // Why the body was refused (its coding, its end, its first bytes); empty: it was not.
  std::string refused;
  bool tooLarge = false;
  bool refuseWebPages = false;
  bool webPage = false;
  bool writeFailed = false;
  int writeError = 0;  // errno of the failed write
  bool aborted = false;
  // A URL of the chain named a user or password: libcurl's own error texts are not shown.
  bool credentials = false;
  std::string host;  // the host of the last response
  // The validators, date and content coding of the last response.
  std::string etag;
  std::string lastModified;
  std::string date;
  std::string encoding;
  std::string transferCodings;  // its Transfer-Encoding (libcurl ends the chunks)
  bool chunked = false;  // the body came in chunks (its last transfer coding)
  bool reported = false;
  bool completeReported = false;
  Clock::time_point lastReport;
};

void tell(const Transfer& t, const std::string& line) {
  if (t.status && *t.status) (*t.status)(line);
}

// The type of the answer is text/html (parameters and letter case aside).
bool isWebPage(CURL* curl) {
  char* type = nullptr;
  if (curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type) != CURLE_OK || !type) return false;
  std::string text(type);
  text = text.substr(0, text.find(';'));
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text == "text/html";
}

// "1 KiB/s" for whole kibibytes, else bytes.
std::string speedText(long bytesPerSecond) {
  return bytesPerSecond > 0 && bytesPerSecond % 1024 == 0 ? std::to_string(bytesPerSecond / 1024) + " KiB/s"
                                                          : std::to_string(bytesPerSecond) + " bytes/s";
}

// Whole mebibytes as such, else bytes.
std::string sizeText(int64_t bytes) {
  return bytes > 0 && bytes % 1048576 == 0 ? std::to_string(bytes / 1048576) + " MB"
                                           : std::to_string(bytes) + " bytes";
}

// Writes decoded bytes to the part file.
bool writeOut(Transfer& t, const char* data, size_t bytes) {
  if (bytes > 0 && std::fwrite(data, 1, bytes, t.file) != bytes) {
    t.writeFailed = true;
    t.writeError = errno;
    return false;
  }
  return true;
}

// An image's first bytes are judged before they are written.
bool judgeStart(Transfer& t, bool ended) {
  t.judged = true;
  const auto* bytes = reinterpret_cast<const uint8_t*>(t.start.data());
  const bool dicom = ended ? isDicomStart(bytes, t.start.size(), t.start.size()) : mayStartDicom(bytes, t.start.size());
  if (!dicom) {
    t.refused = "not a DICOM file";
    return false;
  }
  const bool written = writeOut(t, t.start.data(), t.start.size());
  std::string().swap(t.start);
  return written;
}

// The decoded body: counted against the limit as it comes, an image's start judged, written.
bool takeDecoded(Transfer& t, const char* data, size_t bytes) {
  // Refused as it arrives: an answer without a length (or a false one) stops here.
  if (t.maxBytes >= 0 && static_cast<uint64_t>(t.received) + bytes > static_cast<uint64_t>(t.maxBytes)) {
    t.tooLarge = true;
    return false;
  }
  t.received += static_cast<int64_t>(bytes);
  if (!t.dicomOnly || t.judged) return writeOut(t, data, bytes);
  const size_t taken = std::min(bytes, kDicomStreamStartBytes - t.start.size());
  t.start.append(data, taken);
  if (t.start.size() < kDicomStreamStartBytes) return true;
  return judgeStart(t, false) && writeOut(t, data + taken, bytes - taken);
}

// The decoder of the body, in the codings its headers name, within the answer's limit.
bool startDecoder(Transfer& t) {
  t.decoder = std::make_unique<BodyDecoder>([&t](const char* out, size_t n) { return takeDecoded(t, out, n); });
  t.decoder->setLimit(t.maxBytes);
  if (t.decoder->setCodings(t.encoding, t.transferCodings)) return true;
  t.refused = t.decoder->error();
  return false;
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t bytes = size * count;
  if (!t->bodyStarted) {
    t->bodyStarted = true;
    // The body of the final answer: a portal's error page is refused before it is written.
    if (t->refuseWebPages && isWebPage(t->curl)) {
      t->webPage = true;
      return 0;
    }
    if (!startDecoder(*t)) return 0;
  }
  if (!t->decoder->add(data, bytes)) {
    // A coding that gives more than the limit is an answer too large.
    if (t->decoder->tooLarge())
      t->tooLarge = true;
    else if (t->refused.empty())
      t->refused = t->decoder->error();
    return 0;
  }
  return bytes;
}

// The body has ended with a complete transfer: its streams must have reached their end,
// and an image's bytes held so far are judged, the file's size now known.
bool finishBody(Transfer& t) {
  if (!t.bodyStarted) {
    // No body at all: a coded one is not even begun.
    t.bodyStarted = true;
    if (!startDecoder(t)) return false;
  }
  if (!t.decoder->finish()) {
    t.refused = t.decoder->error();
    return false;
  }
  return !t.dicomOnly || t.judged || judgeStart(t, true);
}

// The value of a header line "Name: value" when its name is name (lower case), without
// the blanks around it; false for another line.
bool headerValue(const char* data, size_t bytes, const std::string& name, std::string& value) {
  if (bytes <= name.size() || data[name.size()] != ':') return false;
  for (size_t i = 0; i < name.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(data[i])) != name[i]) return false;
  size_t start = name.size() + 1, end = bytes;
  while (start < end && (data[start] == ' ' || data[start] == '\t')) ++start;
  while (end > start && std::isspace(static_cast<unsigned char>(data[end - 1]))) --end;
  value.assign(data + start, end - start);
  return true;
}

// A Content-Encoding line: its codings follow those of an earlier line, in the order applied.
bool addCodings(const char* data, size_t bytes, std::string& codings) {
  std::string value;
  if (!headerValue(data, bytes, "content-encoding", value)) return false;
  codings = codings.empty() ? value : codings + ", " + value;
  return true;
}

// The last of the transfer codings listed is chunked (letter case aside).
bool endsWithChunked(std::string codings) {
  for (char& c : codings) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const size_t comma = codings.rfind(',');
  std::string last = comma == std::string::npos ? codings : codings.substr(comma + 1);
  while (!last.empty() && (last.front() == ' ' || last.front() == '\t')) last.erase(0, 1);
  return last == "chunked";
}

// At each response's status line: the host that answers, named once per host. The
// validators, date and coding are those of the last response (a redirect's are dropped).
size_t onHeader(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t bytes = size * count;
  if (headerValue(data, bytes, "etag", t->etag) || headerValue(data, bytes, "last-modified", t->lastModified) ||
      headerValue(data, bytes, "date", t->date) || addCodings(data, bytes, t->encoding))
    return bytes;
  std::string coding;
  if (headerValue(data, bytes, "transfer-encoding", coding)) {
    t->transferCodings = t->transferCodings.empty() ? coding : t->transferCodings + ", " + coding;
    t->chunked = endsWithChunked(t->transferCodings);
    return bytes;
  }
  if (bytes < 5 || std::memcmp(data, "HTTP/", 5) != 0) return bytes;
  t->etag.clear();
  t->lastModified.clear();
  t->date.clear();
  t->encoding.clear();
  t->transferCodings.clear();
  t->chunked = false;
  char* effective = nullptr;
  if (curl_easy_getinfo(t->curl, CURLINFO_EFFECTIVE_URL, &effective) != CURLE_OK || !effective) return bytes;
  const ParsedUrl url(effective);
  t->credentials = t->credentials || url.credentials();
  const std::string host = url.part(CURLUPART_HOST);
  if (host != t->host) {
    t->host = host;
    tell(*t, "Connected to " + host);
  }
  return bytes;
}

int onProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  if (!t->progress || !*t->progress) return 0;
  const Clock::time_point clock = Clock::now();
  const bool complete = total > 0 && now >= total;
  const bool due = !t->reported || clock - t->lastReport >= kProgressInterval;
  if (!due && !(complete && !t->completeReported)) return 0;
  t->reported = true;
  t->completeReported = complete;
  t->lastReport = clock;
  const double share = total > 0 ? static_cast<double>(now) / static_cast<double>(total) : 0.0;
  const float percent = static_cast<float>(100.0 * share);
  curl_off_t speed = 0;
  curl_easy_getinfo(t->curl, CURLINFO_SPEED_DOWNLOAD_T, &speed);
  try {
    t->aborted = (*t->progress)(percent, static_cast<float>(speed) / 1024.0f);
  } catch (...) {
    t->aborted = false;
  }
  return t->aborted ? 1 : 0;
}

// The transfer got as far as a connection (and its TLS handshake): one made for it,
// or a kept one that its request went out on.
bool connected(CURL* curl) {
  curl_off_t connect = 0;
  long requestBytes = 0;
  return (curl_easy_getinfo(curl, CURLINFO_CONNECT_TIME_T, &connect) == CURLE_OK && connect > 0) ||
         (curl_easy_getinfo(curl, CURLINFO_REQUEST_SIZE, &requestBytes) == CURLE_OK && requestBytes > 0);
}

// A fresh part file of a name of its own beside the target (the folder of a
// relative name is the working folder): it never takes the place of a file that is
// there, a downloaded one or a link. The name goes into Part.
FILE* createPart(const std::string& target, std::string& part) {
  const int fd = QVTempNames::createPart(target, part);
  if (fd < 0) return nullptr;
  FILE* file = ::fdopen(fd, "wb");
  if (!file) {
    ::close(fd);
    ::unlink(part.c_str());
    return nullptr;
  }
  std::setvbuf(file, nullptr, _IONBF, 0);
  return file;
}

bool noSpace(int error) { return error == ENOSPC || error == EDQUOT; }

// "10 s" for whole seconds, else milliseconds.
std::string secondsText(long ms) {
  return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

// The request headers every transfer sends: the content codings it asks for.
curl_slist* requestHeaders() {
  return curl_slist_append(nullptr, (std::string("Accept-Encoding: ") + kContentCodings).c_str());
}

// How a handle connects and what it accepts: the time limits, verified TLS, the proxy
// choice. libcurl decodes no content coding (it takes a cut stream for whole): the
// body comes as sent, and BodyDecoder decodes it.
void setConnection(CURL* curl, const Limits& limits, const std::string& caFile, bool noProxy) {
  curl_easy_setopt(curl, CURLOPT_HTTP_CONTENT_DECODING, 0L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, limits.connectTimeoutMs);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, limits.lowSpeedBytesPerSecond);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, limits.lowSpeedSeconds);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
  // An empty proxy switches every proxy off, those of the environment included.
  if (noProxy) curl_easy_setopt(curl, CURLOPT_PROXY, "");
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
}

// The headers of a HEAD's answers: those of the last answer count (a redirect's are dropped).
struct HeadAnswer {
  std::string etag;
  std::string lastModified;
  std::string encoding;
};

size_t onHeadHeader(char* data, size_t size, size_t count, void* user) {
  auto* answer = static_cast<HeadAnswer*>(user);
  const size_t bytes = size * count;
  if (headerValue(data, bytes, "etag", answer->etag) || headerValue(data, bytes, "last-modified", answer->lastModified) ||
      addCodings(data, bytes, answer->encoding))
    return bytes;
  if (bytes >= 5 && std::memcmp(data, "HTTP/", 5) == 0) *answer = HeadAnswer{};
  return bytes;
}

// Up to this many HEAD requests at a time.
constexpr int kMaxHeadConnections = 8;

// An answer that says the server has no such file.
bool gone(long response) { return response == 404 || response == 410; }

// A validator as it may stand in a request header: printable, on one line.
bool headerSafe(const std::string& value) {
  for (unsigned char c : value)
    if (c < 0x20 || c == 0x7F) return false;
  return !value.empty();
}

}  // namespace

HttpDownloader::HttpDownloader() {
  std::call_once(g_curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  m_curl = curl_easy_init();
}

HttpDownloader::~HttpDownloader() {
  for (void* handle : m_headHandles) curl_easy_cleanup(static_cast<CURL*>(handle));
  if (m_multi) curl_multi_cleanup(static_cast<CURLM*>(m_multi));
  curl_easy_cleanup(static_cast<CURL*>(m_curl));
}

void HttpDownloader::setStatusSink(StatusSink sink) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_status = std::move(sink);
}

void HttpDownloader::setProgressSink(ProgressSink sink) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_progress = std::move(sink);
}

void HttpDownloader::setLimits(const Limits& limits) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_limits = limits;
}

Limits HttpDownloader::limits() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_limits;
}

void HttpDownloader::setCaFile(const std::string& path) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_caFile = path;
}

void HttpDownloader::setNoProxy(bool noProxy) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_noProxy = noProxy;
}

void HttpDownloader::status(const std::string& line) const {
  if (m_status) m_status(line);
}

bool HttpDownloader::fetch(const std::string& url, const std::string& file, int64_t maxBytes, bool refuseWebPages) {
  Request request;
  request.url = url;
  request.file = file;
  request.maxBytes = maxBytes;
  request.refuseWebPages = refuseWebPages;
  return !file.empty() && fetch(request).outcome == Outcome::Arrived;
}

Result HttpDownloader::fetch(const Request& request) {
  std::lock_guard<std::mutex> guard(m_lock);
  Result result;
  // Status lines tell what changed: a steady list from one portal names its host once.
  const std::string previous = m_lastHost;
  m_lastHost.clear();
  CURL* curl = static_cast<CURL*>(m_curl);
  const ParsedUrl parsed(request.url.c_str());
  const std::string host = parsed.part(CURLUPART_HOST);
  if (!curl) {
    status("Error: no HTTP client");
    return result;
  }
  if (!parsed.ok() || !parsed.webScheme()) {
    status("Error: only http and https addresses are downloaded");
    return result;
  }
  if (request.httpsOnly && parsed.part(CURLUPART_SCHEME) != "https") {
    status("Error: only https addresses are downloaded here");
    return result;
  }
  const bool checkOnly = request.file.empty();
  const bool etag = headerSafe(request.ifNoneMatch), date = headerSafe(request.ifModifiedSince);
  if (checkOnly && !etag && !date) {
    // Nothing to confirm: the copy is not taken.
    result.outcome = Outcome::Changed;
    return result;
  }
  if (host != previous) status("Connecting to " + host);
  std::string part;
  Transfer t;
  if (!checkOnly) {
    t.file = createPart(request.file, part);
    if (!t.file) {
      const int error = errno;
      status("Error: cannot write the file (" + std::string(std::strerror(error)) + ")");
      if (noSpace(error)) result.outcome = Outcome::NoSpace;
      return result;
    }
  }
  t.curl = curl;
  t.status = &m_status;
  t.progress = &m_progress;
  t.credentials = parsed.credentials();
  t.host = previous;
  t.maxBytes = request.maxBytes;
  t.refuseWebPages = request.refuseWebPages;

  t.dicomOnly = request.dicomOnly;
  curl_slist* headers = requestHeaders();
  if (etag) headers = curl_slist_append(headers, ("If-None-Match: " + request.ifNoneMatch).c_str());
  if (date) headers = curl_slist_append(headers, ("If-Modified-Since: " + request.ifModifiedSince).c_str());

  char errorText[CURL_ERROR_SIZE] = {};
  // A reset keeps the open connections, so the next file reuses them.
  curl_easy_reset(curl);
  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  const char* const schemes = request.httpsOnly ? "https" : "http,https";
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, schemes);
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, schemes);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, m_limits.maxRedirects);
  curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
  if (request.timeoutMs > 0) curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, request.timeoutMs);
  // An announced length above the limit is refused before the body (0 would mean none).
  if (request.maxBytes > 0 && !checkOnly)
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBytes));
  setConnection(curl, m_limits, m_caFile, m_noProxy);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  if (checkOnly) {
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  } else {
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
  }
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);

  const Clock::time_point begun = Clock::now();
  const CURLcode code = curl_easy_perform(curl);
  const auto spentMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - begun).count();
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
  curl_slist_free_all(headers);
  long response = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response);
  // A complete transfer of a file: its body is whole only when its coded streams ended
  // and an image's first bytes passed.
  const bool bodyWhole =
      checkOnly || code != CURLE_OK || response < 200 || response >= 300 || finishBody(t);
  result.decoded = t.decoder ? static_cast<int64_t>(t.decoder->decoded()) : 0;
  int closeError = 0;
  bool closed = true;
  if (t.file) {
    closed = std::fclose(t.file) == 0;
    closeError = closed ? 0 : errno;
  }
  result.etag = t.etag;
  result.lastModified = t.lastModified;
  result.date = t.date;
  result.encoding = t.encoding;
  curl_off_t announced = -1;
  if (curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK) result.length = announced;
  const bool answered = code == CURLE_OK && bodyWhole && !t.writeFailed && closed;
  const bool conditional = etag || date;
  if (answered && response == 304 && conditional) {
    if (!checkOnly) ::unlink(part.c_str());
    m_lastHost = t.host;
    result.outcome = Outcome::Unchanged;
    return result;
  }
  const bool whole = answered && response >= 200 && response < 300;
  if (whole && checkOnly) {
    m_lastHost = t.host;
    result.outcome = Outcome::Changed;
    return result;
  }
  if (whole && ::rename(part.c_str(), request.file.c_str()) == 0) {
    m_lastHost = t.host;
    result.outcome = Outcome::Arrived;
    long version = CURL_HTTP_VERSION_NONE;
    curl_easy_getinfo(curl, CURLINFO_HTTP_VERSION, &version);
    // libcurl fails a body that ends before its length or its last chunk; a body of
    // HTTP/1 without either ends with the connection, which proves nothing.
    result.endProven =
        announced >= 0 || t.chunked || version == CURL_HTTP_VERSION_2_0 || version == CURL_HTTP_VERSION_3;
    return result;
  }
  if (!checkOnly) ::unlink(part.c_str());

  std::string reason;
  if (t.aborted || code == CURLE_ABORTED_BY_CALLBACK) {
    reason = "cancelled";
  } else if (response >= 400) {
    // An error answer says why, whatever its size.
    reason = "HTTP " + std::to_string(response);
    if (gone(response)) result.outcome = Outcome::Gone;
  } else if (t.webPage) {
    reason = "a web page, not a file";
  } else if (!t.refused.empty()) {
    reason = t.refused;
  } else if (t.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
    reason = "too large: more than " + sizeText(request.maxBytes);
  } else if (noSpace(t.writeError) || noSpace(closeError)) {
    reason = "cannot write the file (" + std::string(std::strerror(t.writeError ? t.writeError : closeError)) + ")";
    result.outcome = Outcome::NoSpace;
  } else if (t.writeFailed || !closed || whole) {
    reason = "cannot write the file";
  } else if (code == CURLE_HTTP_RETURNED_ERROR || code == CURLE_OK) {
    reason = "HTTP " + std::to_string(response);
  } else if (code == CURLE_UNSUPPORTED_PROTOCOL && request.httpsOnly) {
    reason = "redirected away from https";
  } else if (code == CURLE_OPERATION_TIMEDOUT && request.timeoutMs > 0 &&
             spentMs + kClockSlackMs >= request.timeoutMs) {
    reason = "not done within " + secondsText(request.timeoutMs);
  } else if (code == CURLE_OPERATION_TIMEDOUT && connected(curl)) {
    // Connected, and then too slow: the low-speed limit ended it.
    reason = "too slow: less than " + speedText(m_limits.lowSpeedBytesPerSecond) + " for " +
             std::to_string(m_limits.lowSpeedSeconds) + " s";
    result.outcome = Outcome::TimedOut;
  } else if (errorText[0] && !t.credentials) {
    reason = errorText;
  } else {
    reason = curl_easy_strerror(code);
  }
  if (code == CURLE_OPERATION_TIMEDOUT && result.outcome == Outcome::Failed) result.outcome = Outcome::TimedOut;
  status("Error: " + reason + " (" + host + ")");
  return result;
}

void HttpDownloader::heads(std::vector<Head>& heads, int connections) {
  Limits limits;
  std::string caFile;
  bool noProxy = false;
  StatusSink statusSink;
  ProgressSink progressSink;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    limits = m_limits;
    caFile = m_caFile;
    noProxy = m_noProxy;
    statusSink = m_status;
    progressSink = m_progress;
  }
  std::lock_guard<std::mutex> guard(m_headsLock);
  const size_t count = static_cast<size_t>(std::max(1, std::min(connections, kMaxHeadConnections)));
  if (!m_multi) {
    m_multi = curl_multi_init();
    if (!m_multi) return;
    curl_multi_setopt(static_cast<CURLM*>(m_multi), CURLMOPT_MAX_TOTAL_CONNECTIONS, long(kMaxHeadConnections));
    curl_multi_setopt(static_cast<CURLM*>(m_multi), CURLMOPT_MAX_HOST_CONNECTIONS, long(kMaxHeadConnections));
  }
  CURLM* multi = static_cast<CURLM*>(m_multi);
  while (m_headHandles.size() < count) {
    CURL* handle = curl_easy_init();
    if (!handle) break;
    m_headHandles.push_back(handle);
  }
  const size_t slots = std::min(count, m_headHandles.size());
  const std::unique_ptr<curl_slist, void (*)(curl_slist*)> headers(requestHeaders(), curl_slist_free_all);
  std::vector<HeadAnswer> answers(slots);
  std::vector<size_t> asked(slots);
  std::vector<bool> busy(slots, false);
  // The servers (scheme, host, port) of the URLs, and those that fell silent.
  std::vector<std::string> origins(heads.size());
  for (size_t i = 0; i < heads.size(); ++i) origins[i] = ParsedUrl(heads[i].url.c_str()).origin();
  std::set<std::string> silent;
  size_t next = 0, running = 0;
  // A handle asks the next URL; a URL that is no http or https address fails at once,
  // and one of a silent server is not asked.
  const auto start = [&](size_t slot) {
    while (next < heads.size()) {
      Head& head = heads[next];
      const ParsedUrl parsed(head.url.c_str());
      if (!parsed.ok() || !parsed.webScheme() || silent.count(origins[next]) != 0) {
        head.outcome = parsed.ok() && parsed.webScheme() ? Outcome::TimedOut : Outcome::Failed;
        ++next;
        continue;
      }
      CURL* curl = static_cast<CURL*>(m_headHandles[slot]);
      curl_easy_reset(curl);
      answers[slot] = HeadAnswer{};
      asked[slot] = next++;
      curl_easy_setopt(curl, CURLOPT_URL, head.url.c_str());
      curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
      curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
      curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
      curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
      curl_easy_setopt(curl, CURLOPT_MAXREDIRS, limits.maxRedirects);
      curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
      setConnection(curl, limits, caFile, noProxy);
      curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
      curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeadHeader);
      curl_easy_setopt(curl, CURLOPT_HEADERDATA, &answers[slot]);
      curl_easy_setopt(curl, CURLOPT_PRIVATE, reinterpret_cast<char*>(slot));
      curl_multi_add_handle(multi, curl);
      busy[slot] = true;
      ++running;
      return;
    }
  };
  const auto end = [&](size_t slot) {
    curl_multi_remove_handle(multi, static_cast<CURL*>(m_headHandles[slot]));
    busy[slot] = false;
    --running;
  };
  for (size_t slot = 0; slot < slots; ++slot) start(slot);
  bool aborted = false;
  while (running > 0) {
    int active = 0;
    curl_multi_perform(multi, &active);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      CURL* curl = message->easy_handle;
      char* slotText = nullptr;
      curl_easy_getinfo(curl, CURLINFO_PRIVATE, &slotText);
      const size_t slot = reinterpret_cast<size_t>(slotText);
      // Ended already with its silent server.
      if (!busy[slot]) continue;
      Head& head = heads[asked[slot]];
      long response = 0;
      curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response);
      const CURLcode code = message->data.result;
      if (code == CURLE_OK && response >= 200 && response < 300) {
        head.outcome = Outcome::Arrived;
        curl_off_t length = -1;
        if (curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK) head.length = length;
        head.etag = answers[slot].etag;
        head.lastModified = answers[slot].lastModified;
        head.encoding = answers[slot].encoding;
      } else if (code == CURLE_OPERATION_TIMEDOUT) {
        head.outcome = Outcome::TimedOut;
        const std::string& origin = origins[asked[slot]];
        if (silent.empty() && statusSink)
          statusSink("Error: too slow: less than " + speedText(limits.lowSpeedBytesPerSecond) + " for " +
                     std::to_string(limits.lowSpeedSeconds) + " s (" + ParsedUrl(head.url.c_str()).part(CURLUPART_HOST) +
                     ")");
        // Its other URLs would each wait as long again: none of them is asked any more.
        silent.insert(origin);
        for (size_t other = 0; other < slots; ++other) {
          if (other == slot || !busy[other] || origins[asked[other]] != origin) continue;
          heads[asked[other]].outcome = Outcome::TimedOut;
          end(other);
          if (!aborted) start(other);
        }
      } else {
        head.outcome = gone(response) ? Outcome::Gone : Outcome::Failed;
      }
      end(slot);
      if (!aborted) start(slot);
    }
    if (running == 0) break;
    // The shut-down ends them all at once.
    if (!aborted && progressSink && progressSink(0.0f, 0.0f)) {
      aborted = true;
      for (size_t slot = 0; slot < slots; ++slot)
        if (busy[slot]) end(slot);
      break;
    }
    curl_multi_poll(multi, nullptr, 0, 100, nullptr);
  }
}

}  // namespace download

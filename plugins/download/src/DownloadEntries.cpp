// The entries of the download library, bound by name. Nothing thrown inside
// crosses into the host.
#include "DownloadRecords.h"
#include "HttpDownloader.h"

#include <atomic>
#include <vector>

// Wraps one process-wide HTTP client in plain C functions. Request entries turn C arguments into
// the client's own types, run the blocking transfer, and copy outcome and headers back into the
// caller's record. Callbacks travel the other way: the client's sinks look up the registered
// pointers at each report. The entries that reach the client do so inside a try block, and a
// failure there becomes a failure code or, in the setters, has no effect.
#define DL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Atomic because a host may set a callback on one thread while a transfer reports on another.
std::atomic<TDownloadStatusCallBack> g_statusCallBack{nullptr};
std::atomic<TDownloadProcCallBack> g_procCallBack{nullptr};

void toStatusCallBack(const std::string& line) {
  // Loaded once into a local, so the pointer tested is the pointer called even if the setter
  // stores null in between.
  if (TDownloadStatusCallBack callBack = g_statusCallBack.load()) callBack(line.c_str());
}

bool toProcCallBack(float percent, float kBytesPerSecond) {
  TDownloadProcCallBack callBack = g_procCallBack.load();
  // Without a callback nobody can abort, so the transfer goes on.
  if (!callBack) return false;
  // The record lives on this stack frame: its address holds only until the callback returns.
  TDownloadProgress record{};
  record.Percent = percent;
  record.KBytesPerSecond = kBytesPerSecond;
  return callBack(&record) != 0;
}

// The one client of the library: its connections serve every download of the process.
struct Library {
  // The sinks are fixed here and read the globals at each call, so changing a callback never waits
  // for the client's lock, which a fetch holds until it ends.
  Library() {
    client.setStatusSink(toStatusCallBack);
    client.setProgressSink(toProcCallBack);
  }
  download::HttpDownloader client;
};

download::HttpDownloader& downloader() {
  // Built at first use, once even when threads race. A constructor that throws is tried again at
  // the next call, so callers keep this call inside their try.
  static Library library;
  return library.client;
}

}  // namespace

// Mode 0 fetches a file of a URL list: a web page in its place (a portal's error
// page) is refused. Any other mode takes whatever comes.
DL_EXPORT int32_t DownloadFileFromURLLimited(const char* Url, const char* File, int32_t Mode, int64_t MaxBytes) {
  if (!Url || !File || !*File) return -1;
  try {
    return downloader().fetch(Url, File, MaxBytes, Mode == 0) ? 0 : -1;
  } catch (...) {
    return -1;
  }
}

namespace {

int32_t outcomeCode(download::Outcome outcome) {
  switch (outcome) {
    case download::Outcome::Arrived: return DL_ARRIVED;
    case download::Outcome::Unchanged: return DL_UNCHANGED;
    case download::Outcome::Changed: return DL_CHANGED;
    case download::Outcome::NoSpace: return DL_NO_SPACE;
    case download::Outcome::TimedOut: return DL_TIMED_OUT;
    case download::Outcome::Gone: return DL_GONE;
    // Leaves the switch for the return below, which also catches a value outside the enumerators.
    case download::Outcome::Failed: break;
  }
  return DL_FAILED;
}

// A header value that fits its field, else none: a cut validator would never be confirmed.
template <size_t N>
void putValidator(char (&field)[N], const std::string& value) {
  // Strictly less keeps room for the terminator, which copy does not write: in a field of 256, 255
  // characters fit and 256 leave it empty.
  const size_t length = value.size() < N ? value.size() : 0;
  value.copy(field, length);
  field[length] = '\0';
}

// The entries with a request record: the transfer, its outcome and validators.
int32_t fetchRequest(const TDownloadRequest* Request, TDownloadResult* Result, bool httpsOnly, int32_t timeoutMs) {
  if (Result) {
    *Result = TDownloadResult{};
    // Zero would read as an announced length of no bytes.
    Result->Length = -1;
  }
  if (!Request || !Request->Url) {
    // The cleared record holds 0, which is DL_ARRIVED, so each way out must store its outcome.
    if (Result) Result->Outcome = DL_FAILED;
    return DL_FAILED;
  }
  int32_t code = DL_FAILED;
  try {
    download::Request request;
    request.url = Request->Url;
    request.file = Request->File ? Request->File : "";
    request.maxBytes = Request->MaxBytes;
    request.refuseWebPages = Request->Mode == 0;
    request.ifNoneMatch = Request->IfNoneMatch ? Request->IfNoneMatch : "";
    request.ifModifiedSince = Request->IfModifiedSince ? Request->IfModifiedSince : "";
    request.httpsOnly = httpsOnly;
    request.timeoutMs = timeoutMs > 0 ? timeoutMs : 0;
    request.dicomOnly = Request->DicomOnly != 0;
    const download::Result result = downloader().fetch(request);
    code = outcomeCode(result.outcome);
    if (Result) {
      putValidator(Result->ETag, result.etag);
      putValidator(Result->LastModified, result.lastModified);
      putValidator(Result->Date, result.date);
      putValidator(Result->ContentEncoding, result.encoding);
      Result->Length = result.length;
      Result->EndProven = result.endProven ? 1 : 0;
    }
  } catch (...) {
    code = DL_FAILED;
  }
  if (Result) Result->Outcome = code;
  return code;
}

}  // namespace

DL_EXPORT int32_t DownloadFileFromURLEx(const TDownloadRequest* Request, TDownloadResult* Result) {
  return fetchRequest(Request, Result, false, 0);
}

DL_EXPORT int32_t DownloadFileFromURLHttps(const TDownloadRequest* Request, int32_t TimeoutMs,
                                           TDownloadResult* Result) {
  return fetchRequest(Request, Result, true, TimeoutMs);
}

DL_EXPORT int32_t HeadFilesFromURLs(TDownloadHead* Heads, int32_t Count, int32_t Connections) {
  if (!Heads || Count <= 0) return 0;
  int32_t answered = 0;
  try {
    std::vector<download::Head> heads(static_cast<size_t>(Count));
    // Index i stays the same in both arrays, so a null URL keeps its place and fails alone.
    for (int32_t i = 0; i < Count; ++i) heads[static_cast<size_t>(i)].url = Heads[i].Url ? Heads[i].Url : "";
    downloader().heads(heads, Connections);
    for (int32_t i = 0; i < Count; ++i) {
      const download::Head& head = heads[static_cast<size_t>(i)];
      TDownloadHead& out = Heads[i];
      out.Outcome = outcomeCode(head.outcome);
      out.Length = head.length;
      putValidator(out.ETag, head.etag);
      putValidator(out.LastModified, head.lastModified);
      putValidator(out.ContentEncoding, head.encoding);
      answered += head.outcome == download::Outcome::Arrived;
    }
  } catch (...) {
    // An exception fails the whole batch, including URLs that had already been answered.
    for (int32_t i = 0; i < Count; ++i) Heads[i].Outcome = DL_FAILED;
    return 0;
  }
  return answered;
}

DL_EXPORT int32_t DownloadFileFromURL(const char* Url, const char* File, int32_t Mode) {
  return DownloadFileFromURLLimited(Url, File, Mode, -1);
}

DL_EXPORT void SetStatusCallBack(TDownloadStatusCallBack Callback) { g_statusCallBack = Callback; }

DL_EXPORT void SetProcCallBack(TDownloadProcCallBack Callback) { g_procCallBack = Callback; }

DL_EXPORT void SetLowSpeedLimit(int32_t BytesPerSecond, int32_t Seconds) {
  try {
    // Starts from the current limits so that the connect timeout and redirect count survive. With
    // (0, 30) the default speed applies for 30 seconds. The call waits for a running fetch and
    // counts from the next transfer.
    download::Limits limits = downloader().limits();
    const download::Limits defaults;
    limits.lowSpeedBytesPerSecond = BytesPerSecond > 0 ? BytesPerSecond : defaults.lowSpeedBytesPerSecond;
    limits.lowSpeedSeconds = Seconds > 0 ? Seconds : defaults.lowSpeedSeconds;
    downloader().setLimits(limits);
  } catch (...) {
  }
}

DL_EXPORT void SetProxyManual(int32_t Manual) {
  try {
    // The sense turns round here: Manual 0 gives setNoProxy(true).
    downloader().setNoProxy(Manual == 0);
  } catch (...) {
  }
}

DL_EXPORT void SetCaFile(const char* Path) {
  try {
    downloader().setCaFile(Path ? Path : "");
  } catch (...) {
  }
}

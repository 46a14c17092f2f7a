// The entries of the download library, bound by name. Nothing thrown inside
// crosses into the host.
#include "DownloadRecords.h"
#include "HttpDownloader.h"

#include <atomic>

#define DL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::atomic<TDownloadStatusCallBack> g_statusCallBack{nullptr};
std::atomic<TDownloadProcCallBack> g_procCallBack{nullptr};

void toStatusCallBack(const std::string& line) {
  if (TDownloadStatusCallBack callBack = g_statusCallBack.load()) callBack(line.c_str());
}

bool toProcCallBack(float percent, float kBytesPerSecond) {
  TDownloadProcCallBack callBack = g_procCallBack.load();
  if (!callBack) return false;
  TDownloadProgress record{};
  record.Percent = percent;
  record.KBytesPerSecond = kBytesPerSecond;
  return callBack(&record) != 0;
}

// The one client of the library: its connections serve every download of the process.
struct Library {
  Library() {
    client.setStatusSink(toStatusCallBack);
    client.setProgressSink(toProcCallBack);
  }
  download::HttpDownloader client;
};

download::HttpDownloader& downloader() {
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

DL_EXPORT int32_t DownloadFileFromURL(const char* Url, const char* File, int32_t Mode) {
  return DownloadFileFromURLLimited(Url, File, Mode, -1);
}

DL_EXPORT void SetStatusCallBack(TDownloadStatusCallBack Callback) { g_statusCallBack = Callback; }

DL_EXPORT void SetProcCallBack(TDownloadProcCallBack Callback) { g_procCallBack = Callback; }

DL_EXPORT void SetLowSpeedLimit(int32_t BytesPerSecond, int32_t Seconds) {
  try {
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
    downloader().setNoProxy(Manual == 0);
  } catch (...) {
  }
}

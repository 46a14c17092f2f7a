#pragma once
// What the download library and the program that binds it share: the progress
// record and the types of the entries, bound by name. C types only.
#include <cstddef>
#include <cstdint>

extern "C" {

// Handed to the progress callback during a transfer; the program reads the
// percent and the speed, the rest is the library's.
struct TDownloadProgress {
  uint8_t Reserved0[520];
  float Percent;  // of the current file done; 0 while the size is unknown
  uint8_t Reserved1[4];
  float KBytesPerSecond;  // kilobytes (1024 bytes) per second, averaged over the file
};

// Receives one status line.
typedef void (*TDownloadStatusCallBack)(const char* Line);
// Receives the address of a TDownloadProgress; a non-zero return aborts the transfer.
typedef int32_t (*TDownloadProcCallBack)(const void* Record);

// Downloads the URL into the file (blocking); 0 when the file is complete and in place.
// Every download asks for gzip and deflate, and an answer in either (asked for or not)
// is written decoded: the file, and every limit on its size, are its decoded bytes,
// counted as they arrive. A coded answer is complete only when each of its streams
// reached its end with its check held; one cut short, or with bytes behind its end,
// fails, and so does one in a coding the library does not know.
typedef int32_t (*DownloadFileFromURL_t)(const char* Url, const char* File, int32_t Mode);
// The same, refusing an answer of more than MaxBytes bytes while it arrives (the file
// is then not written); a negative MaxBytes sets no limit.
typedef int32_t (*DownloadFileFromURLLimited_t)(const char* Url, const char* File, int32_t Mode, int64_t MaxBytes);
typedef void (*SetStatusCallBack_t)(TDownloadStatusCallBack Callback);
typedef void (*SetProcCallBack_t)(TDownloadProcCallBack Callback);
// What DownloadFileFromURLEx asks: the arguments of DownloadFileFromURLLimited, and
// the validators a server sent with an earlier copy of the file (null or empty when
// there is none). With a validator the request is conditional; with File null or
// empty as well, it only asks whether the copy is still current (nothing is written).
// DicomOnly not 0 asks for an image: an answer whose first 64 KiB (decoded) do not
// start DICOM data is refused there, and so is a shorter one whose bytes do not.
typedef struct TDownloadRequest {
  const char* Url;
  const char* File;
  int32_t Mode;
  int64_t MaxBytes;
  const char* IfNoneMatch;      // an ETag
  const char* IfModifiedSince;  // a Last-Modified date
  int32_t DicomOnly;
} TDownloadRequest;

// Outcomes of DownloadFileFromURLEx.
#define DL_ARRIVED 0     // the file is complete and in place
#define DL_UNCHANGED 1   // the server confirmed the validators; nothing was written
#define DL_CHANGED 2     // a check: the server did not confirm them (another file, or no validators kept)
#define DL_FAILED (-1)
#define DL_NO_SPACE (-2)   // the file could not be written: no space left on its drive
#define DL_TIMED_OUT (-3)  // the host fell silent: the low-speed limit or the connect timeout ended it
#define DL_GONE (-4)       // the server has no such file: it answered 404 or 410

// What DownloadFileFromURLEx tells: the outcome and the validators of the answer
// (empty when it had none, or one that does not fit), its Date, and how it came: the
// content coding it was sent in (empty: none), which the library decoded, and the
// length it announced for what it sent (-1: none). EndProven is 1 when a file arrived
// and its end was proven: its Content-Length was met or its chunked body ended with
// its last chunk (or its HTTP/2 stream ended), and a coded body reached the end of its
// stream with its check held; 0 when the body ended only with the connection's close,
// and for every other outcome.
typedef struct TDownloadResult {
  int32_t Outcome;
  char ETag[256];
  char LastModified[64];
  char Date[64];
  char ContentEncoding[32];
  int64_t Length;
  int32_t EndProven;
} TDownloadResult;

// Returns the outcome, as Result->Outcome when Result is not null.
typedef int32_t (*DownloadFileFromURLEx_t)(const TDownloadRequest* Request, TDownloadResult* Result);
// DownloadFileFromURLEx over https only: an address of another scheme, or a redirect to
// one, fails. TimeoutMs above 0 ends the transfer (connecting included) after that many
// milliseconds, as DL_TIMED_OUT.
typedef int32_t (*DownloadFileFromURLHttps_t)(const TDownloadRequest* Request, int32_t TimeoutMs,
                                              TDownloadResult* Result);

// What HeadFilesFromURLs tells of one URL: the outcome of a plain HEAD (no condition,
// redirects followed within http and https, the content codings of a download asked
// for) and the headers that describe the file under the URL now.
typedef struct TDownloadHead {
  const char* Url;
  int32_t Outcome;      // DL_ARRIVED: a 2xx answer; DL_FAILED; DL_GONE; DL_TIMED_OUT: the host fell silent
  int64_t Length;       // the answer's Content-Length; -1 without one
  char ETag[256];       // empty when the answer had none, or one that does not fit
  char LastModified[64];
  char ContentEncoding[32];  // the content coding a download would come in; empty: none
} TDownloadHead;

// Asks for the headers of Count URLs, up to Connections (1 to 8) at a time over
// connections kept between calls, and blocks until all have ended; the progress
// callback's answer (its record reports nothing) aborts them. The first URL of a host
// that falls silent ends the requests to that host (DL_TIMED_OUT for each). Returns the
// number of 2xx answers.
typedef int32_t (*HeadFilesFromURLs_t)(TDownloadHead* Heads, int32_t Count, int32_t Connections);
// A transfer that stays below BytesPerSecond for Seconds fails (0 or less: the
// library's default, 1024 bytes per second for 60 s).
typedef void (*SetLowSpeedLimit_t)(int32_t BytesPerSecond, int32_t Seconds);
// 0: never use a proxy; anything else: the proxies of the environment.
typedef void (*SetProxyManual_t)(int32_t Manual);
// Certificates (a PEM file) trusted in place of the system's; null or empty: the system's.
typedef void (*SetCaFile_t)(const char* Path);

}  // extern "C"

static_assert(offsetof(TDownloadProgress, Percent) == 520, "percent at byte 520");
static_assert(offsetof(TDownloadProgress, KBytesPerSecond) == 528, "speed at byte 528");

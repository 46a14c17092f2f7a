#pragma once
// Stands in for the Windows print spooler: the printers of the machine (the print
// server's destinations, the default first, then the built-in "PDF-Datei"), their
// state, queue and defaults, and the wait for a change of one printer. A size query
// and its fill are one call that returns owned values; printer and change handles are
// ids in a table, so a stale handle makes a call fail. Any thread may call.
#include "WinTypes.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The printer that writes a PDF file into the user's documents folder.
extern const char* const PdfPrinterName;

enum : DWORD { PRINTER_ENUM_LOCAL = 0x2, PRINTER_ENUM_CONNECTIONS = 0x4 };
enum : DWORD { PRINTER_ACCESS_USE = 0x8 };

// PRINTER_STATUS bits
enum : DWORD {
  PRINTER_STATUS_PAUSED = 0x1, PRINTER_STATUS_ERROR = 0x2, PRINTER_STATUS_PENDING_DELETION = 0x4,
  PRINTER_STATUS_PAPER_JAM = 0x8, PRINTER_STATUS_PAPER_OUT = 0x10, PRINTER_STATUS_MANUAL_FEED = 0x20,
  PRINTER_STATUS_PAPER_PROBLEM = 0x40, PRINTER_STATUS_OFFLINE = 0x80, PRINTER_STATUS_IO_ACTIVE = 0x100,
  PRINTER_STATUS_BUSY = 0x200, PRINTER_STATUS_PRINTING = 0x400, PRINTER_STATUS_OUTPUT_BIN_FULL = 0x800,
  PRINTER_STATUS_NOT_AVAILABLE = 0x1000, PRINTER_STATUS_WAITING = 0x2000, PRINTER_STATUS_PROCESSING = 0x4000,
  PRINTER_STATUS_INITIALIZING = 0x8000, PRINTER_STATUS_WARMING_UP = 0x10000, PRINTER_STATUS_TONER_LOW = 0x20000,
  PRINTER_STATUS_NO_TONER = 0x40000, PRINTER_STATUS_PAGE_PUNT = 0x80000,
  PRINTER_STATUS_USER_INTERVENTION = 0x100000, PRINTER_STATUS_OUT_OF_MEMORY = 0x200000,
  PRINTER_STATUS_DOOR_OPEN = 0x400000, PRINTER_STATUS_SERVER_UNKNOWN = 0x800000,
  PRINTER_STATUS_POWER_SAVE = 0x1000000
};

// JOB_STATUS bits
enum : DWORD {
  JOB_STATUS_PAUSED = 0x1, JOB_STATUS_ERROR = 0x2, JOB_STATUS_DELETING = 0x4, JOB_STATUS_SPOOLING = 0x8,
  JOB_STATUS_PRINTING = 0x10, JOB_STATUS_OFFLINE = 0x20, JOB_STATUS_PAPEROUT = 0x40, JOB_STATUS_PRINTED = 0x80,
  JOB_STATUS_DELETED = 0x100, JOB_STATUS_BLOCKED_DEVQ = 0x200, JOB_STATUS_USER_INTERVENTION = 0x400,
  JOB_STATUS_RESTART = 0x800
};

// DEVMODE fields and values
enum : DWORD { DM_ORIENTATION = 0x1, DM_PAPERSIZE = 0x2, DM_PAPERLENGTH = 0x4, DM_PAPERWIDTH = 0x8, DM_FORMNAME = 0x10000 };
enum : short { DMORIENT_PORTRAIT = 1, DMORIENT_LANDSCAPE = 2 };
enum : short {
  DMPAPER_LETTER = 1, DMPAPER_LEGAL = 5, DMPAPER_A3 = 8, DMPAPER_A4 = 9, DMPAPER_A4SMALL = 10, DMPAPER_A5 = 11,
  DMPAPER_B4 = 12, DMPAPER_B5 = 13, DMPAPER_10X14 = 16, DMPAPER_A6 = 70, DMPAPER_A3_ROTATED = 76,
  DMPAPER_A4_ROTATED = 77, DMPAPER_A5_ROTATED = 78, DMPAPER_B4_JIS_ROTATED = 79, DMPAPER_B5_JIS_ROTATED = 80,
  DMPAPER_A6_ROTATED = 83, DMPAPER_B6_JIS = 88, DMPAPER_B6_JIS_ROTATED = 89, DMPAPER_12X11 = 90
};

// A printer's defaults.
struct DEVMODE {
  std::string dmFormName;  // always empty: the server names media, not forms
  DWORD dmFields = 0;
  short dmOrientation = DMORIENT_PORTRAIT;
  short dmPaperSize = 0;
  short dmPaperLength = 0;  // tenths of a millimetre
  short dmPaperWidth = 0;
};

struct PRINTER_DEFAULTS {
  const char* pDatatype = nullptr;
  const DEVMODE* pDevMode = nullptr;
  DWORD DesiredAccess = 0;
};

struct PRINTER_INFO_2 {
  std::string pPrinterName;
  DWORD Status = 0;
  DWORD cJobs = 0;
  std::shared_ptr<DEVMODE> pDevMode;
};

struct PRINTER_INFO_4 {
  std::string pPrinterName;
};

struct JOB_INFO_2 {
  DWORD JobId = 0;
  DWORD Status = 0;
};

BOOL EnumPrinters(DWORD Flags, std::vector<PRINTER_INFO_4>& Printers);
// Fails for a printer that does not exist (or a server that does not answer).
BOOL OpenPrinter(const std::string& PrinterName, HANDLE* Printer, const PRINTER_DEFAULTS* Defaults);
BOOL ClosePrinter(HANDLE Printer);
// A printer that has vanished since it was opened reports PRINTER_STATUS_PENDING_DELETION.
BOOL GetPrinter(HANDLE Printer, PRINTER_INFO_2& Info);
BOOL GetPrinter(HANDLE Printer, PRINTER_INFO_4& Info);
// Keeps the orientation of Info's DEVMODE (when its dmFields name it) as this
// process's default for the printer; the server's and other users' defaults stay.
BOOL SetPrinter(HANDLE Printer, const PRINTER_INFO_2& Info, DWORD Command);
// The open jobs FirstJob to FirstJob + NoJobs - 1, oldest first.
BOOL EnumJobs(HANDLE Printer, DWORD FirstJob, DWORD NoJobs, std::vector<JOB_INFO_2>& Jobs);

// This process's orientation default for a printer (portrait unless SetPrinter said otherwise).
short PrinterOrientation(const std::string& PrinterName);
// The server's default destination, else "PDF-Datei".
std::string DefaultPrinterName();

// Change notification
constexpr DWORD PRINTER_CHANGE_ALL = 0x7777FFFF;
enum : WORD { PRINTER_NOTIFY_TYPE = 0, JOB_NOTIFY_TYPE = 1 };
enum : WORD { PRINTER_NOTIFY_FIELD_CJOBS = 0x14 };
struct PRINTER_NOTIFY_OPTIONS_TYPE {
  WORD Type = 0;
  DWORD Count = 0;
  const WORD* pFields = nullptr;
};
struct PRINTER_NOTIFY_OPTIONS {
  DWORD Version = 2;
  DWORD Flags = 0;
  DWORD Count = 0;
  const PRINTER_NOTIFY_OPTIONS_TYPE* pTypes = nullptr;
};
inline const HANDLE INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(~uintptr_t(0));
enum : DWORD { WAIT_OBJECT_0 = 0, WAIT_FAILED = 0xFFFFFFFF };

// A signal that ends a printer-change wait from another thread; once set it stays set.
class TPrinterWaitStop {
public:
  void Signal();
  bool Signaled() const;

private:
  friend DWORD WaitForPrinterChange(HANDLE Change, TPrinterWaitStop& Stop);
  mutable std::mutex FLock;
  std::condition_variable FWake;
  bool FSignaled = false;
};

// Takes a snapshot of the printer: whether it exists, its state and reasons, its job
// count, its first job's state and this process's orientation default. The filter and
// options are taken as given: every change of the snapshot counts.
HANDLE FindFirstPrinterChangeNotification(HANDLE Printer, DWORD Filter, DWORD Options,
                                          const PRINTER_NOTIFY_OPTIONS* NotifyOptions);
BOOL FindClosePrinterChangeNotification(HANDLE Change);
// Stands in for the wait on the change notification and a stop event at once: looks at
// the printer every poll interval and returns WAIT_OBJECT_0 when its snapshot differs
// or it is gone, WAIT_OBJECT_0 + 1 as soon as Stop is signalled, WAIT_FAILED for a
// stale handle.
DWORD WaitForPrinterChange(HANDLE Change, TPrinterWaitStop& Stop);

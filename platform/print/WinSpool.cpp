/*
 * Answers spooler-style calls from the print server's backend plus one built-in printer that needs
 * no server. Opening a printer or a change notification puts an entry in one mutex-guarded table;
 * later calls look it up by id and kind and work on a copy, so backend queries run without the
 * table's lock. SetPrinter writes the orientation into the same table, where GetPrinter,
 * PrinterSetup and the snapshots read it. A change wait compares fresh snapshots with the one
 * stored when the notification was opened, until they differ or the stop object is signalled.
 */
#include "WinSpool.h"

#include "PrinterSetup.h"
#include "PrinterStatus.h"

#include <QLocale>

#include <algorithm>
#include <map>
#include <unordered_map>

const char* const PdfPrinterName = "PDF-Datei";

namespace {

bool isPdfPrinter(const std::string& name) { return name == PdfPrinterName; }

// What a change notification compares.
struct Snapshot {
  bool exists = false;
  int state = 0;
  std::vector<std::string> reasons;
  int jobs = 0;
  int firstJob = 0;
  short orientation = DMORIENT_PORTRAIT;
  bool operator==(const Snapshot& o) const {
    return exists == o.exists && state == o.state && reasons == o.reasons && jobs == o.jobs &&
           firstJob == o.firstJob && orientation == o.orientation;
  }
};

// The kind keeps a printer handle from passing as a change handle and the reverse. The snapshot is
// filled for Change entries only; Printer entries leave it at its defaults.
struct HandleEntry {
  enum class Kind { Printer, Change } kind;
  std::string printer;
  Snapshot snapshot;
};

struct HandleTable {
  std::mutex lock;
  std::unordered_map<uintptr_t, HandleEntry> entries;
  // Raised by 4 before each use, so the first id is 0x7004. Ids are not handed out again after a
  // close, so a stale handle finds no entry instead of somebody else's.
  uintptr_t next = 0x7000;
  // Keyed by printer name, not by handle, so a default set through one handle outlives
  // ClosePrinter and holds for the next handle too.
  std::map<std::string, short> orientations;
};

HandleTable& table() {
  // Allocated once and never deleted, so threads or destructors that still run at process exit
  // find a live table.
  static HandleTable* t = new HandleTable;
  return *t;
}

HANDLE addHandle(HandleEntry entry) {
  HandleTable& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  const uintptr_t id = (t.next += 4);
  t.entries.emplace(id, std::move(entry));
  return reinterpret_cast<HANDLE>(id);
}

bool findHandle(HANDLE h, HandleEntry::Kind kind, HandleEntry& out) {
  HandleTable& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  auto it = t.entries.find(reinterpret_cast<uintptr_t>(h));
  if (it == t.entries.end() || it->second.kind != kind) return false;
  // Copied while the lock is held: the caller's entry stays valid even when another thread closes
  // the handle right afterwards.
  out = it->second;
  return true;
}

bool removeHandle(HANDLE h, HandleEntry::Kind kind) {
  HandleTable& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  auto it = t.entries.find(reinterpret_cast<uintptr_t>(h));
  if (it == t.entries.end() || it->second.kind != kind) return false;
  t.entries.erase(it);
  return true;
}

bool printerExists(const std::string& name) {
  if (isPdfPrinter(name)) return true;
  TPrinterState state;
  return !name.empty() && PrinterBackend().State(name, state);
}

Snapshot takeSnapshot(const std::string& name) {
  Snapshot s;
  s.orientation = PrinterOrientation(name);
  if (isPdfPrinter(name)) {
    s.exists = true;
    return s;
  }
  TPrinterState state;
  // A printer that is gone and a server that fails look the same here: exists stays false and only
  // the orientation is filled in.
  if (!PrinterBackend().State(name, state)) return s;
  s.exists = true;
  s.state = state.State;
  s.reasons = state.Reasons;
  s.jobs = state.QueuedJobs;
  // Asks for one job only. When one job ends as another arrives the count stays equal, but the
  // first job's state can still show the change.
  const std::vector<int> jobs = PrinterBackend().JobStates(name, 1);
  s.firstJob = jobs.empty() ? 0 : jobs.front();
  return s;
}

// A4, or Letter where the user's locale is that of the United States.
TPrinterMedia defaultMedia() {
  TPrinterMedia m;
  if (QLocale::system().territory() == QLocale::UnitedStates) {
    m.Name = "na_letter_8.5x11in";
    // Hundredths of a millimetre: 8.5 in is 215.9 mm, hence 21590.
    m.Width = 21590;
    m.Length = 27940;
  } else {
    m.Name = "iso_a4_210x297mm";
    m.Width = 21000;
    m.Length = 29700;
  }
  return m;
}

}  // namespace

namespace printdetail {

bool PrinterSetup(const std::string& PrinterName, TPrinterSetup& Setup) {
  // The defaults go in before the server is asked, so Setup is usable even when the result is
  // false.
  Setup = TPrinterSetup();
  Setup.Orientation = PrinterOrientation(PrinterName);
  Setup.Media = defaultMedia();
  if (isPdfPrinter(PrinterName)) return true;
  TPrinterState state;
  if (PrinterName.empty() || !PrinterBackend().State(PrinterName, state)) return false;
  if (state.ResolutionX > 0 && state.ResolutionY > 0) {
    Setup.DpiX = state.ResolutionX;
    Setup.DpiY = state.ResolutionY;
  }
  TPrinterMedia media;
  if (PrinterBackend().Media(PrinterName, media) && media.Width > 0 && media.Length > 0) Setup.Media = media;
  return true;
}

}  // namespace printdetail

BOOL EnumPrinters(DWORD, std::vector<PRINTER_INFO_4>& Printers) {
  Printers.clear();
  std::vector<IPrinterBackend::Destination> dests = PrinterBackend().Destinations();
  // Moves the default to the front and keeps the server's order among the others, which a plain
  // partition would not promise.
  std::stable_partition(dests.begin(), dests.end(), [](const auto& d) { return d.IsDefault; });
  for (const auto& d : dests)
    // A queue of the built-in printer's name would be unreachable behind it.
    if (!isPdfPrinter(d.Name)) Printers.push_back(PRINTER_INFO_4{d.Name});
  Printers.push_back(PRINTER_INFO_4{PdfPrinterName});
  return TRUE;
}

BOOL OpenPrinter(const std::string& PrinterName, HANDLE* Printer, const PRINTER_DEFAULTS*) {
  if (!Printer) return FALSE;
  *Printer = nullptr;
  if (!printerExists(PrinterName)) return FALSE;
  *Printer = addHandle(HandleEntry{HandleEntry::Kind::Printer, PrinterName, {}});
  return TRUE;
}

BOOL ClosePrinter(HANDLE Printer) { return removeHandle(Printer, HandleEntry::Kind::Printer); }

BOOL GetPrinter(HANDLE Printer, PRINTER_INFO_2& Info) {
  HandleEntry e;
  if (!findHandle(Printer, HandleEntry::Kind::Printer, e)) return FALSE;
  Info = PRINTER_INFO_2();
  Info.pPrinterName = e.printer;
  if (!isPdfPrinter(e.printer)) {
    TPrinterState state;
    if (PrinterBackend().State(e.printer, state)) {
      Info.Status = PrinterStatusBits(state);
      // A negative count would turn into a huge number as a DWORD.
      Info.cJobs = DWORD(std::max(0, state.QueuedJobs));
    } else {
      Info.Status = PRINTER_STATUS_PENDING_DELETION;
    }
  }
  printdetail::TPrinterSetup setup;
  // The result is ignored on purpose: for a vanished printer the setup still holds the default
  // sheet and this process's orientation.
  printdetail::PrinterSetup(e.printer, setup);
  auto dm = std::make_shared<DEVMODE>();
  dm->dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH;
  dm->dmOrientation = setup.Orientation;
  dm->dmPaperSize = PaperSizeCode(setup.Media.Name);
  // Hundredths to tenths of a millimetre, so A4's 21000 becomes 2100. The cap keeps long roll
  // paper from overflowing the short.
  dm->dmPaperWidth = short(std::min(setup.Media.Width / 10, 32767));
  dm->dmPaperLength = short(std::min(setup.Media.Length / 10, 32767));
  Info.pDevMode = dm;
  return TRUE;
}

BOOL GetPrinter(HANDLE Printer, PRINTER_INFO_4& Info) {
  HandleEntry e;
  if (!findHandle(Printer, HandleEntry::Kind::Printer, e)) return FALSE;
  Info.pPrinterName = e.printer;
  return TRUE;
}

BOOL SetPrinter(HANDLE Printer, const PRINTER_INFO_2& Info, DWORD) {
  HandleEntry e;
  if (!findHandle(Printer, HandleEntry::Kind::Printer, e)) return FALSE;
  const DEVMODE* dm = Info.pDevMode.get();
  // Other fields of Info are ignored, and an orientation outside the two known values is not
  // stored; the call still returns TRUE.
  if (dm && (dm->dmFields & DM_ORIENTATION) &&
      (dm->dmOrientation == DMORIENT_PORTRAIT || dm->dmOrientation == DMORIENT_LANDSCAPE)) {
    HandleTable& t = table();
    std::lock_guard<std::mutex> g(t.lock);
    t.orientations[e.printer] = dm->dmOrientation;
  }
  return TRUE;
}

BOOL EnumJobs(HANDLE Printer, DWORD FirstJob, DWORD NoJobs, std::vector<JOB_INFO_2>& Jobs) {
  Jobs.clear();
  HandleEntry e;
  if (!findHandle(Printer, HandleEntry::Kind::Printer, e)) return FALSE;
  if (isPdfPrinter(e.printer) || NoJobs == 0) return TRUE;
  // Added in 64 bits because the sum of two DWORDs could wrap. The backend lists from the oldest
  // job, so FirstJob 2 and NoJobs 3 ask for 5 states and return those at 2, 3 and 4 with JobIds 3,
  // 4 and 5: an id is a position in the queue, not the server's number. At most 1000 states are
  // asked for.
  const long long limit = std::min<long long>(1000, (long long)FirstJob + NoJobs);
  const std::vector<int> states = PrinterBackend().JobStates(e.printer, int(limit));
  for (size_t i = FirstJob; i < states.size(); ++i) Jobs.push_back(JOB_INFO_2{DWORD(i + 1), JobStatusBits(states[i])});
  return TRUE;
}

short PrinterOrientation(const std::string& PrinterName) {
  HandleTable& t = table();
  // Takes the table's lock itself, so a caller that already holds it would deadlock.
  std::lock_guard<std::mutex> g(t.lock);
  auto it = t.orientations.find(PrinterName);
  return it == t.orientations.end() ? short(DMORIENT_PORTRAIT) : it->second;
}

std::string DefaultPrinterName() {
  for (const auto& d : PrinterBackend().Destinations())
    if (d.IsDefault && !isPdfPrinter(d.Name)) return d.Name;
  return PdfPrinterName;
}

void TPrinterWaitStop::Signal() {
  {
    std::lock_guard<std::mutex> g(FLock);
    // Set under the lock, so a waiter cannot test the flag, miss the wake-up and then sleep a
    // whole interval.
    FSignaled = true;
  }
  FWake.notify_all();
}

bool TPrinterWaitStop::Signaled() const {
  std::lock_guard<std::mutex> g(FLock);
  return FSignaled;
}

HANDLE FindFirstPrinterChangeNotification(HANDLE Printer, DWORD, DWORD, const PRINTER_NOTIFY_OPTIONS*) {
  HandleEntry e;
  if (!findHandle(Printer, HandleEntry::Kind::Printer, e)) return INVALID_HANDLE_VALUE;
  return addHandle(HandleEntry{HandleEntry::Kind::Change, e.printer, takeSnapshot(e.printer)});
}

BOOL FindClosePrinterChangeNotification(HANDLE Change) { return removeHandle(Change, HandleEntry::Kind::Change); }

DWORD WaitForPrinterChange(HANDLE Change, TPrinterWaitStop& Stop) {
  HandleEntry e;
  if (!findHandle(Change, HandleEntry::Kind::Change, e)) return WAIT_FAILED;
  for (;;) {
    {
      std::unique_lock<std::mutex> g(Stop.FLock);
      // The timed wait doubles as the pause between polls, and a stop signalled beforehand returns
      // at once without a query. The lock is released before the printer is queried, so a slow
      // server does not hold up Signal.
      if (Stop.FWake.wait_for(g, PrinterPollInterval(), [&] { return Stop.FSignaled; })) return WAIT_OBJECT_0 + 1;
    }
    const Snapshot now = takeSnapshot(e.printer);
    // The stored snapshot is not renewed: after a change, another wait on the same handle compares
    // with the old state again. To wait for the next change, open a new notification.
    if (!now.exists || !(now == e.snapshot)) return WAIT_OBJECT_0;
  }
}

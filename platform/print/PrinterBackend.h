#pragma once
// What the spooler functions ask of the print server, one request each. The CUPS
// backend answers by default; tests put their own in its place.
#include <chrono>
#include <string>
#include <vector>

// A printer as the server reports it at one moment.
struct TPrinterState {
  int State = 3;                     // IPP printer-state: 3 idle, 4 processing, 5 stopped
  std::vector<std::string> Reasons;  // printer-state-reasons, "none" dropped
  int QueuedJobs = 0;                // queued-job-count
  int ResolutionX = 0;               // printer-resolution-default in dpi; 0 when none
  int ResolutionY = 0;
};

// The default medium, in hundredths of a millimetre.
struct TPrinterMedia {
  std::string Name;  // PWG self-describing name, e.g. "iso_a4_210x297mm"
  int Width = 0, Length = 0;
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

class IPrinterBackend {
public:
  struct Destination {
    std::string Name;
    bool IsDefault = false;
  };
  virtual ~IPrinterBackend() = default;
  // The server's printers in its order; empty when it does not answer.
  virtual std::vector<Destination> Destinations() = 0;
  // False when the printer does not exist or the server does not answer.
  virtual bool State(const std::string& Printer, TPrinterState& State) = 0;
  // False when the printer names no default medium.
  virtual bool Media(const std::string& Printer, TPrinterMedia& Media) = 0;
  // IPP job-state of the printer's open jobs, oldest first, at most Limit.
  virtual std::vector<int> JobStates(const std::string& Printer, int Limit) = 0;
  // Sends a PDF file as one job; false with a reason text when it is refused.
  virtual bool SubmitPdf(const std::string& Printer, const std::string& FileName, const std::string& Title,
                         std::string& Error) = 0;
};

// Installs a backend (null: CUPS) and returns the one before; a test installs its own
// before the first printer call and removes it once no thread waits on a printer.
IPrinterBackend* SetPrinterBackend(IPrinterBackend* Backend);
IPrinterBackend& PrinterBackend();

// How often a printer-change wait looks at its printer (2 s unless a test shortens it).
void SetPrinterPollInterval(std::chrono::milliseconds Interval);
std::chrono::milliseconds PrinterPollInterval();

// The CUPS backend: one connection with a 5 s time-out per request, on any thread.
IPrinterBackend& CupsPrinterBackend();

/*
 * Holds the installed printer backend and the poll interval, both atomic so that threads can read
 * them without a lock; an empty backend slot means CUPS answers.
 */
#include "PrinterBackend.h"

#include <atomic>

namespace {

std::atomic<IPrinterBackend*> installed{nullptr};
std::atomic<long long> pollMs{2000};

}  // namespace

IPrinterBackend* SetPrinterBackend(IPrinterBackend* Backend) { return installed.exchange(Backend); }

IPrinterBackend& PrinterBackend() {
  IPrinterBackend* b = installed.load();
  return b ? *b : CupsPrinterBackend();
}

void SetPrinterPollInterval(std::chrono::milliseconds Interval) { pollMs = Interval.count(); }

std::chrono::milliseconds PrinterPollInterval() { return std::chrono::milliseconds(pollMs.load()); }

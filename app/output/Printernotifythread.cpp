#include "Printernotifythread.h"

TPrinterNotifythread::TPrinterNotifythread(bool CreateSuspended) : TThread(CreateSuspended) {}

TPrinterNotifythread::~TPrinterNotifythread() {
  Stop();
  WaitFor();
  if (FPrinterHandle) ClosePrinter(FPrinterHandle);
  FPrinterHandle = nullptr;
}

void TPrinterNotifythread::Stop() {
  FEnding = true;
  Terminate();
  FWaitStop.Signal();
}

void TPrinterNotifythread::CallOnChange() {
  if (FEnding) return;
  if (FOnChange) FOnChange();
}

void TPrinterNotifythread::Execute() {
  if (!OpenPrinter(FPrinterName, &FPrinterHandle, nullptr)) return;
  static const WORD fields[] = {PRINTER_NOTIFY_FIELD_CJOBS};
  PRINTER_NOTIFY_OPTIONS_TYPE type;
  type.Type = PRINTER_NOTIFY_TYPE;
  type.Count = 1;
  type.pFields = fields;
  PRINTER_NOTIFY_OPTIONS options;
  options.Version = 2;
  options.Count = 1;
  options.pTypes = &type;
  const HANDLE change = FindFirstPrinterChangeNotification(FPrinterHandle, PRINTER_CHANGE_ALL, 0, &options);
  if (change == INVALID_HANDLE_VALUE) {
    ClosePrinter(FPrinterHandle);
    FPrinterHandle = nullptr;
    return;
  }
  const DWORD woken = WaitForPrinterChange(change, FWaitStop);
  FindClosePrinterChangeNotification(change);
  ClosePrinter(FPrinterHandle);
  FPrinterHandle = nullptr;
  if (woken != WAIT_OBJECT_0 || FEnding || Terminated()) return;
  Synchronize([this] { CallOnChange(); });
}

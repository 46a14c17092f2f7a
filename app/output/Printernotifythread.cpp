/*
 * Waits for one change of a printer and reports it once. Arm opens the printer and a change
 * handle, Execute waits for that handle or the stop signal, and a change leads through Synchronize
 * to CallOnChange on the main thread. Both handles are closed before the callback.
 */
#include "Printernotifythread.h"

TPrinterNotifythread::TPrinterNotifythread(bool CreateSuspended) : TThread(CreateSuspended) {}

TPrinterNotifythread::~TPrinterNotifythread() {
  Stop();
  WaitFor();
  release();
}

void TPrinterNotifythread::Stop() {
  // Set before the wait is woken, so Execute finds it when it decides whether to call back.
  FEnding = true;
  Terminate();
  FWaitStop.Signal();
}

void TPrinterNotifythread::CallOnChange() {
  // Stop may come after Execute queued this call.
  if (FEnding) return;
  if (FOnChange) FOnChange();
}

bool TPrinterNotifythread::Arm() {
  if (FChange != INVALID_HANDLE_VALUE) return true;
  if (!FPrinterHandle && !OpenPrinter(FPrinterName, &FPrinterHandle, nullptr)) return false;
  static const WORD fields[] = {PRINTER_NOTIFY_FIELD_CJOBS};
  PRINTER_NOTIFY_OPTIONS_TYPE type;
  type.Type = PRINTER_NOTIFY_TYPE;
  type.Count = 1;
  type.pFields = fields;
  PRINTER_NOTIFY_OPTIONS options;
  options.Version = 2;
  options.Count = 1;
  options.pTypes = &type;
  FChange = FindFirstPrinterChangeNotification(FPrinterHandle, PRINTER_CHANGE_ALL, 0, &options);
  if (FChange != INVALID_HANDLE_VALUE) return true;
  release();
  return false;
}

void TPrinterNotifythread::release() {
  if (FChange != INVALID_HANDLE_VALUE) FindClosePrinterChangeNotification(FChange);
  FChange = INVALID_HANDLE_VALUE;
  if (FPrinterHandle) ClosePrinter(FPrinterHandle);
  FPrinterHandle = nullptr;
}

void TPrinterNotifythread::Execute() {
  if (!Arm()) return;
  const DWORD woken = WaitForPrinterChange(FChange, FWaitStop);
  release();
  if (woken != WAIT_OBJECT_0 || FEnding || Terminated()) return;
  Synchronize([this] { CallOnChange(); });
}

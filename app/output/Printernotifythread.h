#pragma once
// A one-shot thread that waits until the spooler reports a change of one printer and
// then runs a function on the main thread, once. Its owner keeps it until it has
// finished (or deletes it, which stops it and waits for its end).
#include "TThread.h"
#include "WinSpool.h"

#include <atomic>
#include <string>

class TPrinterNotifythread : public TThread {
public:
  using TChangeCallback = void (*)();

  explicit TPrinterNotifythread(bool CreateSuspended);
  // Stop, then wait for the thread's end.
  ~TPrinterNotifythread() override;

  void SetOnChange(TChangeCallback Callback) { FOnChange = Callback; }
  void SetPrinterName(const std::string& Name) { FPrinterName = Name; }
  // Main thread, before Start: takes the printer's state that later changes are measured
  // against, so that a change made after this call and before the thread first looks is
  // still reported. False when the printer cannot be watched. Start arms by itself when
  // this was not called.
  bool Arm();
  // Main thread: the watcher ends without calling back. Wakes the wait and returns at
  // once, for the watcher may be waiting in its synchronised call for this very thread.
  void Stop();
  // The synchronised call: runs the callback unless the watcher is ending.
  void CallOnChange();
  bool Ending() const { return FEnding; }

protected:
  void Execute() override;

private:
  void release();
  TChangeCallback FOnChange = nullptr;
  std::string FPrinterName;
  HANDLE FPrinterHandle = nullptr;
  HANDLE FChange = INVALID_HANDLE_VALUE;
  std::atomic<bool> FEnding{false};
  TPrinterWaitStop FWaitStop;
};

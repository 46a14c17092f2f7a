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
  // Main thread: the watcher ends without calling back. Wakes the wait and returns at
  // once, for the watcher may be waiting in its synchronised call for this very thread.
  void Stop();
  // The synchronised call: runs the callback unless the watcher is ending.
  void CallOnChange();
  bool Ending() const { return FEnding; }

protected:
  void Execute() override;

private:
  TChangeCallback FOnChange = nullptr;
  std::string FPrinterName;
  HANDLE FPrinterHandle = nullptr;
  std::atomic<bool> FEnding{false};
  TPrinterWaitStop FWaitStop;
};

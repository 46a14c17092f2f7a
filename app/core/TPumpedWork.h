#pragma once
// Work that reads files off the main thread while the window goes on: the work runs on
// a worker thread and the calling thread waits for it, running its pump every few
// milliseconds (which processes the window's messages). The call returns only once the
// work has ended, so what the work fills is the caller's when it returns.
#include <atomic>
#include <functional>

// Runs Work on a worker thread while Pump runs here every few milliseconds; a false from
// Pump sets the stop flag that Work watches (it ends after the file in hand). Without a
// Pump, Work runs here. An exception of Work ends it and is dropped. Returns whether
// Pump ran.
bool RunPumped(const std::function<void(const std::atomic<bool>& Stop)>& Work, const std::function<bool()>& Pump);

// The pump of the folder scan: processes pending messages; false once the program
// closes (AbortFlag is set).
bool PumpScanMessages();

#pragma once
// Process-wide flags and values of the core; read and written on the main thread only.
#include <string>

// Set by the shut-down and never cleared: long loops stop, late commands are ignored.
extern bool AbortFlag;
// True while the PATH queue is being drained.
extern bool PathQueueBusy;
// Set each time the PATH queue has been drained; the start-up waits for it.
extern bool ListLoaded;
// Set while a series is opened from a browser tree or by a drop.
extern bool SeriesBusy;
// The viewer was started by a portal link.
extern bool PortalMode;
// The folder that the next folder scan reads.
extern std::string StartPath;

#pragma once
// Process-wide flags and values of the core; read and written on the main thread only.
#include <cstdint>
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
// The viewer was started by a portal link with a URL to download (TEXT).
extern bool TextMode;
// Set by the DBUG switch; nothing reads it.
extern int32_t DebugSwitch;
// File name of the rendering library: "CalyxorV.so", or "Calyxor0.so" with CALY:1.
extern std::string RenderLibName;
// Set at the end of every completed folder scan.
extern bool ScanDone;
// Re-arrange a monitor's viewports even when its layout code is unchanged.
extern bool ForceLayout;
// The viewports fill their monitors, without room for the panel and the toolbar.
extern bool MaximisedView;
// The exit status of a start that ended for a missing library or for no usable
// monitor: 1; else 0.
extern int StartupExitStatus;
// The direction of the last arrow key or wheel turn of a viewport: 1 down, right or
// away from the user (earlier rows), 2 up, left or towards the user. Linked viewports
// step this way.
extern int32_t ScrollDirection;
// The download folder in which the last index file read found a listed file already
// present; empty when it found none.
extern std::string PresentPortalFolder;

#pragma once

// The DICOM toolkit writes its warnings and errors to the terminal unless told
// otherwise. Every program routes them into the diagnostic trace (QVTrace.h) as
// it starts, so that they are written nowhere while the trace is off. Calling
// this again restores the routing after the toolkit's log was set up anew.
void routeToolkitLogToTrace();

#pragma once
// The server's words for a printer, its jobs and its paper in the numbers of the
// Windows spooler.
#include "PrinterBackend.h"
#include "WinTypes.h"

#include <string>

// PRINTER_STATUS bits of a printer's state and reasons.
DWORD PrinterStatusBits(const TPrinterState& State);
// JOB_STATUS bits of an IPP job-state.
DWORD JobStatusBits(int JobState);
// The DMPAPER code of a PWG media name; 0 when there is none.
short PaperSizeCode(const std::string& PwgName);

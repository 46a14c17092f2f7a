#pragma once
// Stands in for GDI printing: a printer's device context and the document drawn on it.
// The context knows its page before StartDoc (HORZRES and VERTRES the printable area,
// PHYSICAL* the sheet and the offsets; origin at the printable corner). StartDoc opens
// a PDF on a temporary 0600 file, drawn through the context like any other; EndDoc
// hands it to the printer as one job, or, for "PDF-Datei", names it
// "<document name> YYYY-MM-DD HH-MM-SS.pdf" in the user's documents folder. AbortDoc, a
// failed call, a 0 from the abort procedure or DeleteDC without EndDoc leave no file
// and no job. Main thread only.
#include "Gdi.h"
#include "WinSpool.h"

#include <string>

struct DOCINFO {
  int cbSize = 20;
  const char* lpszDocName = nullptr;
  const char* lpszOutput = nullptr;  // an output file is not offered: must be null
  const char* lpszDatatype = nullptr;
  DWORD fwType = 0;
};

constexpr int SP_ERROR = -1;
// Asked by StartPage, EndPage and EndDoc; 0 gives the document up.
using ABORTPROC = BOOL (*)(HDC dc, int error);

// A printer's context with the printer's defaults (landscape swaps the sheet) or, when
// DevMode names one, that orientation; null for a printer that does not exist.
HDC CreateDC(const char* Driver, const char* Device, const char* Port, const DEVMODE* DevMode);
int SetAbortProc(HDC dc, ABORTPROC Proc);
// A positive job number, or SP_ERROR.
int StartDoc(HDC dc, const DOCINFO* Info);
int StartPage(HDC dc);
int EndPage(HDC dc);
// Positive once the job was accepted or the file named; SP_ERROR with a reason
// (GetPrintErrorText) otherwise.
int EndDoc(HDC dc);
int AbortDoc(HDC dc);

// Why the last failed call of this thread failed, in the user's words.
std::string GetPrintErrorText();
// The file that the last EndDoc on the context wrote for "PDF-Datei"; empty for
// other printers and while no document has ended well since StartDoc.
std::string GetDocumentFile(HDC dc);

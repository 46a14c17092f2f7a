/*
 * Translates printer states, state reasons, job states and PWG paper names into the Windows
 * spooler's bits and codes. The functions are plain lookups that keep no state between calls, and
 * what they do not recognise adds nothing, except an unknown reason marked as an error.
 */
#include "PrinterStatus.h"

#include "WinSpool.h"

namespace {

bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A reason without its severity suffix.
std::string reasonWord(const std::string& reason) {
  // At most one suffix goes: "media-empty-warning" becomes "media-empty" and so sets the same bit
  // as the error would.
  for (const char* suffix : {"-error", "-warning", "-report"})
    if (endsWith(reason, suffix)) return reason.substr(0, reason.size() - std::string(suffix).size());
  return reason;
}

struct ReasonBit {
  const char* word;
  DWORD bit;
};

// Words are compared whole, and several may share a bit.
const ReasonBit ReasonBits[] = {
    {"paused", PRINTER_STATUS_PAUSED},
    {"media-jam", PRINTER_STATUS_PAPER_JAM},
    {"media-empty", PRINTER_STATUS_PAPER_OUT},
    {"media-needed", PRINTER_STATUS_PAPER_OUT},
    {"offline", PRINTER_STATUS_OFFLINE},
    {"output-area-full", PRINTER_STATUS_OUTPUT_BIN_FULL},
    {"toner-low", PRINTER_STATUS_TONER_LOW},
    {"marker-supply-low", PRINTER_STATUS_TONER_LOW},
    {"toner-empty", PRINTER_STATUS_NO_TONER},
    {"marker-supply-empty", PRINTER_STATUS_NO_TONER},
    {"door-open", PRINTER_STATUS_DOOR_OPEN},
    {"cover-open", PRINTER_STATUS_DOOR_OPEN},
    {"spool-area-full", PRINTER_STATUS_OUT_OF_MEMORY},
};

}  // namespace

DWORD PrinterStatusBits(const TPrinterState& State) {
  DWORD bits = 0;
  // A stopped printer counts as paused; an idle one adds no bit of its own.
  if (State.State == 5) bits |= PRINTER_STATUS_PAUSED;
  if (State.State == 4) bits |= PRINTER_STATUS_PRINTING;
  for (const std::string& reason : State.Reasons) {
    const std::string word = reasonWord(reason);
    bool known = false;
    for (const ReasonBit& r : ReasonBits)
      if (word == r.word) {
        bits |= r.bit;
        known = true;
      }
    // Looks at the full reason, since word has lost its suffix. An unknown warning or report is
    // dropped.
    if (!known && endsWith(reason, "-error")) bits |= PRINTER_STATUS_ERROR;
  }
  return bits;
}

DWORD JobStatusBits(int JobState) {
  switch (JobState) {
    case 4: return JOB_STATUS_PAUSED;      // held
    case 5: return JOB_STATUS_PRINTING;    // processing
    case 6: return JOB_STATUS_ERROR;       // stopped
    default: return 0;                     // pending
  }
}

// Matches the name up to the underscore before the dimensions, so "iso_a4_210x297mm" gives
// DMPAPER_A4. The result is 0 for a paper not in the table.
short PaperSizeCode(const std::string& PwgName) {
  struct Paper {
    const char* prefix;
    short code;
  };
  static const Paper papers[] = {
      {"iso_a4_", DMPAPER_A4},   {"na_letter_", DMPAPER_LETTER}, {"na_legal_", DMPAPER_LEGAL},
      {"iso_a3_", DMPAPER_A3},   {"iso_a5_", DMPAPER_A5},        {"jis_b4_", DMPAPER_B4},
      {"jis_b5_", DMPAPER_B5},   {"iso_a6_", DMPAPER_A6},        {"jis_b6_", DMPAPER_B6_JIS},
      {"na_10x14_", DMPAPER_10X14}};
  for (const Paper& p : papers)
    if (PwgName.compare(0, std::string(p.prefix).size(), p.prefix) == 0) return p.code;
  return 0;
}

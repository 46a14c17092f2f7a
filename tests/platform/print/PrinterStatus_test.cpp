/*
 * Checks the functions that turn IPP printer and job states and PWG paper names into the numeric
 * codes of the Windows printing API. The printer states run as a table, one named test for each
 * row; the job states and paper names are plain lists of expected pairs. Values that have no
 * counterpart must come out as 0.
 */
#include "PrinterStatus.h"
#include "WinSpool.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct StateCase {
  const char* name;
  int state;
  std::vector<std::string> reasons;
  DWORD bits;
};
// gtest calls this to describe a row in its output, so a failure shows the row's name.
void PrintTo(const StateCase& c, std::ostream* os) { *os << c.name; }

class PrinterStatusBitsTable : public testing::TestWithParam<StateCase> {};

TEST_P(PrinterStatusBitsTable, MapsStateAndReasons) {
  const StateCase& c = GetParam();
  TPrinterState s;
  s.State = c.state;
  s.Reasons = c.reasons;
  EXPECT_EQ(PrinterStatusBits(s), c.bits);
}

// States are the IPP numbers: 3 idle, 4 processing, 5 stopped. Bits of state and reasons are
// combined by OR, so stopped and paused together stay 0x1, and the last row gives 0x400 + 0x10 +
// 0x80 = 0x490. A known reason counts whether it ends in report, warning or error, while an
// unlisted one such as the fuser's gives 0x2 as an error and nothing as a warning.
INSTANTIATE_TEST_SUITE_P(
    Ipp, PrinterStatusBitsTable,
    testing::Values(StateCase{"idle", 3, {}, 0}, StateCase{"stopped", 5, {}, 0x1},
                    StateCase{"disabled_queue", 5, {"paused"}, 0x1}, StateCase{"paused_reason_alone", 3, {"paused"}, 0x1},
                    StateCase{"processing", 4, {}, 0x400}, StateCase{"jam", 3, {"media-jam-error"}, 0x8},
                    StateCase{"media_empty", 3, {"media-empty-error"}, 0x10},
                    StateCase{"media_needed_warning", 3, {"media-needed-warning"}, 0x10},
                    StateCase{"offline", 3, {"offline-report"}, 0x80},
                    StateCase{"output_full", 3, {"output-area-full-warning"}, 0x800},
                    StateCase{"toner_low", 3, {"toner-low-report"}, 0x20000},
                    StateCase{"marker_low", 3, {"marker-supply-low-warning"}, 0x20000},
                    StateCase{"toner_empty_is_no_general_error", 3, {"toner-empty-error"}, 0x40000},
                    StateCase{"marker_empty", 3, {"marker-supply-empty-error"}, 0x40000},
                    StateCase{"door", 3, {"door-open-error"}, 0x400000}, StateCase{"cover", 3, {"cover-open"}, 0x400000},
                    StateCase{"spool_full", 3, {"spool-area-full"}, 0x200000},
                    StateCase{"other_error", 3, {"fuser-over-temp-error"}, 0x2},
                    StateCase{"other_warning_ignored", 3, {"fuser-over-temp-warning"}, 0},
                    StateCase{"paper_out_and_offline_while_printing", 4, {"media-empty-error", "offline-report"}, 0x490}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(JobStatusBits, OpenJobStates) {
  EXPECT_EQ(JobStatusBits(3), 0u);                   // pending
  EXPECT_EQ(JobStatusBits(4), JOB_STATUS_PAUSED);    // held
  EXPECT_EQ(JobStatusBits(5), JOB_STATUS_PRINTING);  // processing
  EXPECT_EQ(JobStatusBits(6), JOB_STATUS_ERROR);     // stopped
}

TEST(PaperSizeCode, PwgNames) {
  // The codes are the DMPAPER numbers. ISO B5 differs in size from JIS B5, so it gives 0 and not
  // 13, and a name without its dimensions is not recognised.
  const std::pair<const char*, short> cases[] = {
      {"iso_a4_210x297mm", 9}, {"na_letter_8.5x11in", 1}, {"na_legal_8.5x14in", 5}, {"iso_a3_297x420mm", 8},
      {"iso_a5_148x210mm", 11}, {"jis_b4_257x364mm", 12}, {"jis_b5_182x257mm", 13}, {"iso_a6_105x148mm", 70},
      {"jis_b6_128x182mm", 88}, {"na_10x14_10x14in", 16}, {"iso_b5_176x250mm", 0}, {"iso_a4", 0}, {"", 0}};
  for (const auto& c : cases) EXPECT_EQ(PaperSizeCode(c.first), c.second) << c.first;
}

}  // namespace

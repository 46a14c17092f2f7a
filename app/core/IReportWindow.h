#pragma once
// The report window as the viewer's toolbar reaches it: the output's report window
// implements it and sits in ReportFormTable; the viewer never includes an output header.
#include <string>

class IReportWindow {
public:
  virtual ~IReportWindow() = default;
  // The first line of the shown text; false when the window shows no text at all.
  virtual bool FirstReportLine(std::string& /*Line*/) const { return false; }
  // Prints the shown text as a job of that title on the current printer; raises
  // Exception with the reason when it cannot. Returns the file written for the
  // printer "PDF-Datei", else empty.
  virtual std::string PrintReport(const std::string& /*Title*/) { return std::string(); }
};

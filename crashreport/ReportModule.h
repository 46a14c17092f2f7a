#pragma once
// A module that adds one section to crash reports: its start registers the section and
// its exit removes it, each only once however often they run (a run-once counter).
#include "CrashReporter.h"

#include <atomic>
#include <cstdint>
#include <string>

class TReportModule {
public:
  TReportModule(const char* Name, const char* Description, TReportSectionFunction Report)
      : FName(Name), FDescription(Description), FReport(Report) {}
  void Start() {
    if (FCounter.fetch_sub(1) == 0) RegisterReportSection(FName, FDescription, FReport, true);
  }
  void Exit() {
    if (FCounter.fetch_add(1) == -1) UnregisterReportSection(FName);
  }

private:
  std::string FName, FDescription;
  TReportSectionFunction FReport;
  std::atomic<int32_t> FCounter{0};
};

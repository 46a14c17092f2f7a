#pragma once
// Stands in for the crash reporter: when a signal, std::terminate or an exception that
// ends a TThread is not handled, a report thread writes bugreport.txt with a header
// (product, version, time, what happened, the thread, the call stack) and the report
// sections in the order the settings name them. Exceptions that the application object
// shows are handled and give no report. There is no mail.
#include <string>
#include <vector>

// A section's text, produced while the report is written (on the report thread).
using TReportSectionFunction = std::string (*)();

// Appends a section to the list; the settings decide whether and where it is written.
void RegisterReportSection(const std::string& Name, const std::string& Description,
                           TReportSectionFunction Report, bool Flag);
// Removes the first section of that name; nothing when there is none.
void UnregisterReportSection(const std::string& Name);

struct TReportSection {
  std::string Name;
  std::string Description;
  TReportSectionFunction Report = nullptr;
  bool Flag = false;
};
// A copy of the list, in registration order.
std::vector<TReportSection> ReportSections();

struct TCrashReporterSettings {
  std::string Product = "xLumo";
  std::string Version;
  // The sections of a report and their order; the first three are the reporter's own.
  std::string Sections = "modules|processes|hardware|active control|locale info|memory info|system settings";
};

// Installs the hooks (signals on an alternate stack, std::terminate, TThread start and
// failure) and starts the report thread. Once per process; later calls change nothing.
void InstallCrashReporter(const TCrashReporterSettings& Settings);

// $XDG_STATE_HOME/xlumo/bugreport.txt (~/.local/state when unset).
std::string CrashReportPath();

// What a report says happened.
struct TCrashInfo {
  std::string What;    // "signal 11 (SIGSEGV) at address 0x0", "std::terminate: ..."
  std::string Thread;  // "12345 \"name\" (main thread)"
  std::vector<void*> Stack;
  std::string Time;  // local date and time
};

// The report's text: the header, then the sections of the settings' list in its order,
// each as its name and ":" on a line of its own, its text and an empty line. With
// headerOnly only the header.
std::string BuildCrashReport(const TCrashReporterSettings& Settings, const TCrashInfo& Info, bool HeaderOnly);

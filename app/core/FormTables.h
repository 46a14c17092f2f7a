#pragma once
// The process-wide tables of the per-monitor windows and of the tool windows. Every
// entry is null until its window exists; the main window's shut-down empties them.
#include <array>
#include <cstddef>

class TForm;

// Index m: monitor m of MonitorList (0 to 9).
extern std::array<TForm*, 10> HostFormTable;
// Entry m * 4 + k: viewport k of monitor m.
extern std::array<TForm*, 40> ViewportTable;
extern std::array<TForm*, 10> PanelFormTable;
extern std::array<TForm*, 10> ReportFormTable;
extern std::array<TForm*, 10> PortalViewerTable;
extern std::array<TForm*, 10> D3DFormTable;
// Entries 0 to 9: the toolbar of each monitor; 10 to 23: the tool windows.
extern std::array<TForm*, 24> ControlTable;
// Tool windows of ControlTable used by more than one unit.
constexpr size_t kPrintDialogSlot = 17;
constexpr size_t kPrintStatusSlot = 18;
constexpr size_t kSeriesViewportSlot = 23;

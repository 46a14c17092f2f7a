// The toolbar's window commands: the tool windows, the editors, the report window and
// the portal viewer of its monitor, report printing and the lookup table.
#include "Paneltopform_r.h"

#include "FormTables.h"

namespace {

TForm* monitorEntry(const std::array<TForm*, 10>& table, int32_t monitor) {
  return monitor >= 0 && monitor < static_cast<int32_t>(table.size()) ? table[static_cast<size_t>(monitor)] : nullptr;
}

constexpr size_t kReportSelectionSlot = 10;

}  // namespace

void TNEWTOPFORM_R::HideReportWindow(int32_t Monitor) {
  TForm* report = monitorEntry(ReportFormTable, Monitor);
  if (report && report->Visible()) report->Hide();
  if (TForm* selection = ControlTable[kReportSelectionSlot]) selection->Close();
}

void TNEWTOPFORM_R::HidePortalViewer(int32_t Monitor) {
  TForm* portal = monitorEntry(PortalViewerTable, Monitor);
  if (portal && portal->Visible()) portal->Hide();
}

/*
 * Places whatever takes over a monitor's viewer area beside the browser panel and below the
 * toolbar, and hides or brings back the four viewports that share it.
 */
#include "ViewerArea.h"

#include "CoreFlags.h"
#include "FormTables.h"
#include "TNEWDATAFORM.h"

void PlaceOverViewerArea(TForm* Window, const TMonitorRecord& Record) {
  Window->SetBounds(ViewerAreaLeft(&Record), kToolbarHeight, Record.Width - kBrowserPanelWidth,
                    Record.Height - kToolbarHeight);
}

TRect ViewerArea3D(const TMonitorRecord& Record, bool Reduced) {
  const int32_t width = Record.Width - kBrowserPanelWidth;
  int32_t height = Record.Height - kToolbarHeight;
  if (Reduced && Record.Menu != 1) height -= width / 4 + 2;
  return Bounds(ViewerAreaLeft(&Record), kToolbarHeight, width, height);
}

void HideMonitorViewports(int32_t Monitor) {
  if (Monitor < 0 || Monitor >= MaxMonitors) return;
  // Each monitor owns four consecutive table entries, so monitor 2 has 8 to 11; empty entries are
  // skipped.
  for (size_t k = 0; k < 4; ++k)
    if (TForm* viewport = ViewportTable[static_cast<size_t>(Monitor) * 4 + k]) viewport->Hide();
}

void RestoreMonitorViewports(int32_t Monitor) {
  if (Monitor < 0 || Monitor >= MaxMonitors) return;
  const TForm* host = HostFormTable[static_cast<size_t>(Monitor)];
  if (!NEWDATAFORM || !host) return;
  // Set before the call, so that SetMonitorLayout already sees it.
  ForceLayout = true;
  NEWDATAFORM->SetMonitorLayout(Monitor, static_cast<int32_t>(host->Tag));
}

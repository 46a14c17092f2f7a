// The viewer area of a monitor: what its four viewports share, beside the browser
// panel and below the toolbar. The viewports, the report window, the portal viewer
// or the 3D view hold it, one at a time.
#pragma once

#include "MonitorList.h"
#include "WinTypes.h"

#include <cstdint>

class TForm;

constexpr int32_t kBrowserPanelWidth = 270;
constexpr int32_t kToolbarHeight = 80;

// Left of the viewer area in the monitor's host window: right of a panel on the left.
inline int32_t ViewerAreaLeft(const TMonitorRecord* Record) {
  return Record && Record->Menu == 1 ? kBrowserPanelWidth : 0;
}

// The report window or the portal viewer over the viewer area, in host coordinates.
void PlaceOverViewerArea(TForm* Window, const TMonitorRecord& Record);
// Where the 3D view stands there: reduced (opened from a palette window), with the
// panel on the right, a quarter of the width plus 2 less high.
TRect ViewerArea3D(const TMonitorRecord& Record, bool Reduced);

// Hides the four viewports of the monitor.
void HideMonitorViewports(int32_t Monitor);
// The viewports come back in the layout the monitor's host window keeps, even an
// unchanged one.
void RestoreMonitorViewports(int32_t Monitor);

#pragma once
// The toolbar of a monitor as the core sees it; the viewer's toolbar implements it.
#include <cstdint>

class IToolbar {
public:
  virtual ~IToolbar() = default;
  // Shows that button page (1 to 7) of the toolbar.
  virtual void ShowMenuPage(int32_t Page) { (void)Page; }
  // Closes that monitor's 3D view when it is visible, so no series it was given
  // outlives it.
  virtual void Close3DView(int32_t Monitor) { (void)Monitor; }
  // Gives that monitor's viewer area back to its viewports when its report window shows
  // there, as the report button does; true when it showed.
  virtual bool CloseReportWindow(int32_t Monitor) {
    (void)Monitor;
    return false;
  }
  // Shows that monitor's report window over its viewer area, as the report button does:
  // it shows the reports of the series loaded now.
  virtual void ShowReportWindow(int32_t Monitor) { (void)Monitor; }
  // After its monitor's host window changed: the compact or full form for the
  // monitor's size, and the window that holds the viewer area in place of the
  // viewports (report, portal viewer, 3D view) fitted to the host again.
  virtual void FitToHost() {}
};

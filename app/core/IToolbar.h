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
};

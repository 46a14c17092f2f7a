#pragma once
// A window control that paints itself through its Canvas.
#include "TWinControl.h"

class TCustomControl : public TWinControl {
public:
  explicit TCustomControl(TComponent* AOwner) : TWinControl(AOwner) {}
  // The canvas over the client area; drawing outside a paint reaches the screen later.
  TCanvas* Canvas() { return WindowCanvas(); }

protected:
  virtual void Paint() {}
  void PaintWindow(HDC) override { Paint(); }
};

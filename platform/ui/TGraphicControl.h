#pragma once
// A control without a window of its own: its parent paints it (in z-order, above the
// parent's own painting) and finds it by hit-testing.
#include "TControl.h"

#include <memory>

class TCanvas;

class TGraphicControl : public TControl {
public:
  explicit TGraphicControl(TComponent* AOwner);
  ~TGraphicControl() override;

  // A canvas on the parent's back buffer with the origin at this control and the
  // clipping at its bounds. Drawing outside a paint reaches the screen later.
  TCanvas* Canvas();

protected:
  virtual void Paint();
  void Dispatch(TMessage& Message) override;

private:
  std::unique_ptr<TCanvas> FCanvas;
};

#pragma once
// A rectangle outline on the screen that lets all input through: the rubber band that
// follows the pointer while a window or panel is dragged. Only the outline shows
// (the window is shaped), so no compositor is needed.
#include "TWinControl.h"

class TOutlineWindow : public TWinControl {
public:
  explicit TOutlineWindow(TComponent* AOwner);
  // Shows the outline around a screen rectangle (or moves it there).
  void ShowAt(const TRect& ScreenRect);
  int LineWidth() const { return FLineWidth; }
  void SetLineWidth(int Value);

protected:
  bool IsPopupWindow() const override { return true; }
  void PaintWindow(HDC DC) override;
  void BoundsChanged(bool Resized) override;

private:
  void UpdateShape();
  int FLineWidth = 1;
};

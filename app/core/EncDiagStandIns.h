#pragma once
// Plain stand-ins for the gradient panel and colour button of the
// password dialog, until the owner-painted controls offer them. Each has the properties
// and events the dialog uses, and a simple look.
#include "TCustomControl.h"

namespace standin {

// A panel filled from Color at the left to EndColor at the right.
class TwBlendPaint : public TCustomControl {
public:
  explicit TwBlendPaint(TComponent* AOwner);

  TColor EndColor() const { return FEndColor; }
  void SetEndColor(TColor Value);

protected:
  void Paint() override;

private:
  TColor FEndColor = clWhite;
};

// A push button in the colour Color; a click or the space bar fires OnClick.
class TwColorBtn : public TCustomControl {
public:
  explicit TwColorBtn(TComponent* AOwner);

protected:
  void Paint() override;
  void KeyPress(char32_t& Key) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
};

}  // namespace standin

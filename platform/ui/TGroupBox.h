#pragma once
// A group box: an etched frame with the caption in its top edge.
#include "TCustomControl.h"

class TGroupBox : public TCustomControl {
public:
  explicit TGroupBox(TComponent* AOwner);

protected:
  void Paint() override;
  // Children align below the caption, inside the frame.
  void AlignControls(TControl* AControl, TRect& Rect) override;
  void WndProc(TMessage& Message) override;

private:
  int captionHeight();
};

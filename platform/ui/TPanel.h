#pragma once
// A panel: a container with raised or lowered bevels, a border and a centred caption.
#include "StdCtrlTypes.h"
#include "TCustomControl.h"
#include "TForm.h"

class TPanel : public TCustomControl {
public:
  explicit TPanel(TComponent* AOwner);

  TBevelCut BevelOuter() const { return FBevelOuter; }
  void SetBevelOuter(TBevelCut Value);
  TBevelCut BevelInner() const { return FBevelInner; }
  void SetBevelInner(TBevelCut Value);
  int BevelWidth() const { return FBevelWidth; }
  void SetBevelWidth(int Value);
  int BorderWidth() const { return FBorderWidth; }
  void SetBorderWidth(int Value);
  // bsSingle: a sunken 2-pixel edge around the client area.
  TFormBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TFormBorderStyle Value);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value);

protected:
  void Paint() override;
  void WndProc(TMessage& Message) override;
  // Children align inside the border and the bevels.
  void AlignControls(TControl* AControl, TRect& Rect) override;

private:
  TBevelCut FBevelOuter = bvRaised;
  TBevelCut FBevelInner = bvNone;
  int FBevelWidth = 1;
  int FBorderWidth = 0;
  TFormBorderStyle FBorderStyle = bsNone;
  TAlignment FAlignment = taCenter;
};

// The colours of a bevel: top-left and bottom-right.
void BevelColors(TBevelCut Bevel, TColor& Top, TColor& Bottom);

#pragma once
// A button window that its subclass draws, as the window system's owner-drawn
// "BUTTON": it keeps a check state (BM_SETCHECK, BM_GETCHECK) and tells itself of
// clicks with CN_COMMAND: BN_CLICKED after a left press released inside it or after
// the space bar, BN_DOUBLECLICKED on a double click. It paints nothing itself.
#include "TWinControl.h"

class TButtonControl : public TWinControl {
public:
  explicit TButtonControl(TComponent* AOwner);

protected:
  void WndProc(TMessage& Message) override;

private:
  void Notify(UINT Code);
  WPARAM FCheck = BST_UNCHECKED;
  bool FPressed = false;
  bool FSpaceDown = false;
};

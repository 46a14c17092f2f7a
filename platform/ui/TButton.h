#pragma once
// A push button. Enter clicks the focused button, or the Default one while the focus is
// on another kind of control; Escape clicks the Cancel button. A click hands ModalResult
// to the form.
#include "StdCtrlTypes.h"
#include "TCustomControl.h"

class TButton : public TCustomControl {
public:
  explicit TButton(TComponent* AOwner);

  bool Default() const { return FDefault; }
  void SetDefault(bool Value);
  bool Cancel() const { return FCancel; }
  void SetCancel(bool Value) { FCancel = Value; }
  int ModalResult() const { return FModalResult; }
  void SetModalResult(int Value) { FModalResult = Value; }
  void Click() override;

protected:
  void Paint() override;
  void WndProc(TMessage& Message) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void KeyDown(WORD& Key, TShiftState Shift) override;
  void KeyUp(WORD& Key, TShiftState Shift) override;
  // The face inside the frame: caption (and glyph, for subclasses).
  virtual void PaintContent(const TRect& Client, bool Pressed);
  bool Active() const { return FActive; }

private:
  void setPressed(bool Value);
  bool FDefault = false;
  bool FCancel = false;
  int FModalResult = 0;
  bool FActive = false;
  bool FPressed = false;
  bool FTracking = false;
  bool FSpaceDown = false;
};

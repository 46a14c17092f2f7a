#pragma once
// The window that shows a hint. The application makes one of HintWindowClass and asks
// it to measure (CalcHintRect), to show (ActivateHint) and whether a message ends the
// hint (IsHintMsg); a subclass replaces any of them and Paint.
#include "TCustomControl.h"

class THintWindow : public TCustomControl {
public:
  explicit THintWindow(TComponent* AOwner);
  // Shows the hint with its top-left at the rectangle's, kept on the screen, without
  // taking the activation.
  virtual void ActivateHint(const TRect& Rect, const std::string& AHint);
  // The size the hint needs: wrapped at MaxWidth, plus the margins.
  virtual TRect CalcHintRect(int MaxWidth, const std::string& AHint, void* AData);
  // True when the message ends the hint: keys, mouse buttons and activation do.
  virtual bool IsHintMsg(const TMessage& Msg);
  // Hides the window.
  void ReleaseHandle();

protected:
  void Paint() override;
  bool IsPopupWindow() const override { return true; }
};

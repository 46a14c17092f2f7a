#pragma once
// A control with a window of its own: a window handle and a QWidget under it.
#include "TControl.h"

#include <vector>

class QEvent;
class QWidget;

class TWinControl : public TControl {
public:
  explicit TWinControl(TComponent* AOwner);
  ~TWinControl() override;

  // The window handle, made on first use.
  HWND Handle();
  bool HandleAllocated() const { return FHandle != nullptr; }
  void HandleNeeded() { Handle(); }
  // The control of a live handle of this process, or null (main thread only).
  static TWinControl* FindControl(HWND Handle);

  void SetParent(TWinControl* AParent) override;
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

  // Child controls in z-order, the bottom-most first.
  int ControlCount() const { return static_cast<int>(FControls.size()); }
  TControl* Controls(int Index) const;

  // The window procedure inside the catch-all that keeps exceptions out of the event
  // loop: what escapes goes to Application->HandleException.
  void MainWndProc(TMessage& Message);

  QWidget* Widget() const;
  // Qt's events for the control's widget; true when the event was taken.
  virtual bool QtEvent(QEvent* Event);

protected:
  // Makes the window handle; overrides call the inherited one.
  virtual void CreateWnd();
  // Whether FindWindow sees this window.
  virtual bool IsTopLevelWindow() const { return false; }
  void VisibleChanged() override;
  void TextChanged() override;
  void BoundsChanged(bool Resized) override;
  // Shows or hides the widget after Visible or the bounds changed.
  virtual void UpdateWidgetVisibility();
  // Moves the widget to the stored bounds.
  virtual void ApplyBounds();
  void InsertControl(TControl* AControl);
  void RemoveControl(TControl* AControl);

private:
  QWidget* FWidget;
  HWND FHandle = nullptr;
  std::vector<TControl*> FControls;
  TRect FApplied;
  friend class TControl;
};

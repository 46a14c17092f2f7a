#pragma once
// A control: placed on a parent window control (Parent), owned by a component (Owner).
#include "Messages.h"
#include "TComponent.h"
#include "WinTypes.h"

#include <string>

class TWinControl;

class TControl : public TComponent {
public:
  explicit TControl(TComponent* AOwner);
  ~TControl() override;

  TWinControl* Parent() const { return FParent; }
  virtual void SetParent(TWinControl* AParent);

  int Left() const { return FLeft; }
  int Top() const { return FTop; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  void SetLeft(int Value) { SetBounds(Value, FTop, FWidth, FHeight); }
  void SetTop(int Value) { SetBounds(FLeft, Value, FWidth, FHeight); }
  void SetWidth(int Value) { SetBounds(FLeft, FTop, Value, FHeight); }
  void SetHeight(int Value) { SetBounds(FLeft, FTop, FWidth, Value); }
  virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
  TRect BoundsRect() const { return Bounds(FLeft, FTop, FWidth, FHeight); }
  virtual int ClientWidth() const { return FWidth; }
  virtual int ClientHeight() const { return FHeight; }
  TRect ClientRect() const { return TRect(0, 0, ClientWidth(), ClientHeight()); }

  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);
  virtual void Show() { SetVisible(true); }
  virtual void Hide() { SetVisible(false); }
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& Value);
  const std::string& Text() const { return FCaption; }
  void SetText(const std::string& Value) { SetCaption(Value); }

  // Runs the control's window procedure with the message and returns its result.
  LRESULT Perform(UINT Msg, WPARAM WParam = 0, LPARAM LParam = 0);
  // The window procedure; overrides pass what they do not handle to the inherited one.
  virtual void WndProc(TMessage& Message);

  std::string Hint;
  bool ShowHint = false;
  TNotifyEvent OnClick;
  TNotifyEvent OnResize;

protected:
  // Hands a message to its handler; what no handler takes goes to DefaultHandler.
  virtual void Dispatch(TMessage& Message);
  virtual void DefaultHandler(TMessage& Message);
  // Called after Visible, Enabled, Caption or the bounds changed.
  virtual void VisibleChanged();
  virtual void EnabledChanged();
  virtual void TextChanged();
  virtual void BoundsChanged(bool Resized);
  virtual void Resize();
  // Lets the parent keep its list of child controls.
  void AssignParent(TWinControl* AParent) { FParent = AParent; }
  // Stores bounds that the window system reports, without moving anything.
  void StoreBounds(int ALeft, int ATop, int AWidth, int AHeight);
  bool FVisible = true;

private:
  TWinControl* FParent = nullptr;
  int FLeft = 0;
  int FTop = 0;
  int FWidth = 0;
  int FHeight = 0;
  bool FEnabled = true;
  std::string FCaption;
  friend class TWinControl;
};

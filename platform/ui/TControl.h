#pragma once
// A control: placed on a parent window control (Parent), owned by a component (Owner).
// Its window procedure takes the messages of the window system and of the class
// library (WM_, CM_ and CN_ numbers); overrides of WndProc handle the ones they
// name and pass the others to the inherited WndProc, which does the standard thing.
#include "Colors.h"
#include "Controls.h"
#include "Messages.h"
#include "TComponent.h"
#include "TScreen.h"
#include "WinTypes.h"

#include <string>

class TFont;
class TPopupMenu;
class TWinControl;

class TControl : public TComponent {
public:
  explicit TControl(TComponent* AOwner);
  ~TControl() override;

  TWinControl* Parent() const { return FParent; }
  virtual void SetParent(TWinControl* AParent);

  // Bounds in the parent's client coordinates (a form without parent: the screen).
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
  void SetBoundsRect(const TRect& R) { SetBounds(R.left, R.top, R.Width(), R.Height()); }
  virtual int ClientWidth() const { return FWidth; }
  virtual int ClientHeight() const { return FHeight; }
  void SetClientWidth(int Value) { SetWidth(FWidth - ClientWidth() + Value); }
  void SetClientHeight(int Value) { SetHeight(FHeight - ClientHeight() + Value); }
  TRect ClientRect() const { return TRect(0, 0, ClientWidth(), ClientHeight()); }
  // The screen position of the client area's top-left corner.
  virtual TPoint ClientOrigin() const;
  TPoint ClientToScreen(const TPoint& Point) const;
  TPoint ScreenToClient(const TPoint& Point) const;

  TAlign Align() const { return FAlign; }
  void SetAlign(TAlign Value);
  TAnchors Anchors() const { return FAnchors; }
  void SetAnchors(TAnchors Value);

  bool Visible() const { return FVisible; }
  void SetVisible(bool Value);
  virtual void Show() { SetVisible(true); }
  virtual void Hide() { SetVisible(false); }
  // Visible, and every parent too.
  bool Showing() const;
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& Value);
  const std::string& Text() const { return FCaption; }
  void SetText(const std::string& Value) { SetCaption(Value); }
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor Value);
  // The background colour; setting it ends ParentColor.
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  bool ParentColor() const { return FParentColor; }
  void SetParentColor(bool Value);
  // The font; changing it ends ParentFont.
  TFont* Font() const { return FFont; }
  bool ParentFont() const { return FParentFont; }
  void SetParentFont(bool Value);

  // Placement among the siblings (z-order).
  void BringToFront();
  void SendToBack();
  // Asks for a repaint; Repaint paints at once and puts the result on the screen.
  virtual void Invalidate();
  void Repaint();
  void Refresh() { Repaint(); }
  virtual void Update();

  // All mouse input goes to this control (with coordinates relative to it) while set.
  bool MouseCapture() const;
  void SetMouseCapture(bool Value);

  // Runs the control's window procedure with the message and returns its result.
  LRESULT Perform(UINT Msg, WPARAM WParam = 0, LPARAM LParam = 0);
  // The window procedure; overrides pass what they do not handle to the inherited one.
  virtual void WndProc(TMessage& Message);

  unsigned ControlStyle;
  unsigned ControlState = 0;
  std::string Hint;
  bool ShowHint = false;
  bool ParentShowHint = true;
  TPopupMenu* PopupMenu = nullptr;
  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TNotifyEvent OnResize;
  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TMouseMoveEvent OnMouseMove;

protected:
  // Hands a message to its standard handling; what it does not know goes to
  // DefaultHandler.
  virtual void Dispatch(TMessage& Message);
  virtual void DefaultHandler(TMessage& Message);
  virtual void Click();
  virtual void DblClick();
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void MouseMove(TShiftState Shift, int X, int Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
  // Called after Visible, Enabled, Caption, Cursor or the bounds changed.
  virtual void VisibleChanged();
  virtual void EnabledChanged();
  virtual void TextChanged();
  virtual void CursorChanged();
  virtual void BoundsChanged(bool Resized);
  virtual void Resize();
  // Lets the parent keep its list of child controls.
  void AssignParent(TWinControl* AParent) { FParent = AParent; }
  // Stores bounds that the window system reports, without moving anything.
  void StoreBounds(int ALeft, int ATop, int AWidth, int AHeight);
  bool FVisible = true;

private:
  void MouseButtonMessage(TMessage& Message, TMouseButton Button, bool Down, bool Double);
  TWinControl* FParent = nullptr;
  int FLeft = 0;
  int FTop = 0;
  int FWidth = 0;
  int FHeight = 0;
  void FontChanged();
  TAlign FAlign = alNone;
  TColor FColor = clWindow;
  bool FParentColor = true;
  TFont* FFont;
  bool FParentFont = true;
  bool FTakingParentFont = false;
  TAnchors FAnchors = akLeft | akTop;
  bool FEnabled = true;
  TCursor FCursor = crDefault;
  std::string FCaption;
  friend class TWinControl;
};

// A pop-up menu: opened by a right-button release over a control that names it.
class TPopupMenu : public TComponent {
public:
  explicit TPopupMenu(TComponent* AOwner) : TComponent(AOwner) {}
  // Opens the menu at a screen position; OnPopup runs first.
  virtual void Popup(int X, int Y);
  TNotifyEvent OnPopup;
  // The control whose right-button release opened the menu.
  TControl* PopupComponent = nullptr;
};

// The screen position of the pointer, and moving it.
BOOL GetCursorPos(POINT* lpPoint);
BOOL SetCursorPos(int X, int Y);
// Finds the control under the pointer again and shows its cursor at once, without
// moving the pointer (what setting the pointer to where it is does on Windows).
void RefreshPointerCursor();
// The control with capture, and the Windows calls over it.
TControl* GetCaptureControl();
void SetCaptureControl(TControl* Control);
HWND GetCapture();
HWND SetCapture(HWND hWnd);
BOOL ReleaseCapture();
// The control under a screen position (disabled ones only when asked), or null.
TControl* FindDragTarget(const TPoint& Pos, bool AllowDisabled);
TControl* FindControlAt(const TPoint& Pos, bool AllowDisabled);

// Shows or hides the screen cursor; a flag, not a counter. Returns 0 when shown, -1 when hidden.
int ShowCursor(BOOL bShow);
// The state of a key or mouse button as the window system has it now: bit 15 held,
// bit 0 pressed since the last query.
int16_t GetAsyncKeyState(int vKey);
int16_t GetKeyState(int nVirtKey);
// The text that the key being handled types, as UTF-8: one printable character, or
// empty. Stands in for translating the key with the keyboard state (GetKeyboardState,
// MapVirtualKey, ToAscii).
std::string TypedKeyText();
// Replaces the window system's mouse-button state (bits MK_LBUTTON, MK_RBUTTON,
// MK_MBUTTON) with the given source; tests press and release buttons with it.
// An empty function restores the window system.
void SetMouseButtonSource(std::function<unsigned()> Source);

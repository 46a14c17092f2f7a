#pragma once
// A control with a window of its own: a window handle and a QWidget under it. It
// holds child controls, takes the keyboard focus and routes the input of its widget.
#include "GdiTypes.h"
#include "TControl.h"

#include <memory>
#include <vector>

class DeviceContext;
class QEvent;
class QImage;
class QWidget;
class TCanvas;

// What CreateParams fills before the window is made.
struct TCreateParams {
  std::string Caption;
  DWORD Style = 0;
  DWORD ExStyle = 0;
  DWORD WindowClassStyle = 0;
  int X = 0, Y = 0, Width = 0, Height = 0;
  HWND WndParent = nullptr;
  std::string WinClassName;
};

enum : DWORD {
  WS_POPUP = 0x80000000,
  WS_CHILD = 0x40000000,
  WS_VISIBLE = 0x10000000,
  WS_DISABLED = 0x08000000,
  WS_CLIPSIBLINGS = 0x04000000,
  WS_CLIPCHILDREN = 0x02000000,
  WS_BORDER = 0x00800000,
  WS_TABSTOP = 0x00010000,
  WS_EX_TOPMOST = 0x00000008,
  WS_EX_TRANSPARENT = 0x00000020,
  WS_EX_TOOLWINDOW = 0x00000080,
  WS_EX_LAYERED = 0x00080000,
  CS_DBLCLKS = 0x0008,
  CS_HREDRAW = 0x0002,
  CS_VREDRAW = 0x0001,
  CS_SAVEBITS = 0x0800,
  CS_DROPSHADOW = 0x00020000,
};
enum : int { GWL_STYLE = -16, GWL_EXSTYLE = -20 };
// The kind of button in the low four bits of a button's window style.
enum : DWORD { BS_PUSHBUTTON = 0x0, BS_DEFPUSHBUTTON = 0x1, BS_OWNERDRAW = 0xB, BS_TYPEMASK = 0xF };

class TWinControl : public TControl {
public:
  explicit TWinControl(TComponent* AOwner);
  ~TWinControl() override;

  // The window handle, made on first use and when the control is first shown.
  HWND Handle();
  bool HandleAllocated() const { return FHandle != nullptr; }
  void HandleNeeded() { Handle(); }
  // The control of a live handle of this process, or null (main thread only).
  static TWinControl* FindControl(HWND Handle);
  // Runs CreateParams and CreateWnd again; the window and its handle stay.
  void RecreateWnd();
  DWORD WindowStyle() const { return FStyle; }
  DWORD WindowExStyle() const { return FExStyle; }
  void SetWindowStyle(DWORD Style) { FStyle = Style; }
  void SetWindowExStyle(DWORD ExStyle) { FExStyle = ExStyle; }

  void SetParent(TWinControl* AParent) override;
  int ClientWidth() const override;
  int ClientHeight() const override;
  TPoint ClientOrigin() const override;
  // The band around the client area that WM_NCCALCSIZE reserved.
  TRect NonClientMargins() const { return FMargins; }

  // Child controls in z-order, the bottom-most first.
  int ControlCount() const { return static_cast<int>(FControls.size()); }
  TControl* Controls(int Index) const;
  bool ContainsControl(const TControl* Control) const;
  // The top-most child at a client position: visible, and enabled unless AllowDisabled,
  // windowed ones only when AllowWinControls. Children that answer CM_HITTEST with 0
  // let the point through.
  TControl* ControlAtPos(const TPoint& Pos, bool AllowDisabled, bool AllowWinControls = false) const;

  bool TabStop() const { return FTabStop; }
  void SetTabStop(bool Value);
  // Index among the parent's focusable children; setting it moves the control there.
  int TabOrder() const;
  void SetTabOrder(int Value);
  // Visible and enabled, and so is every parent.
  virtual bool CanFocus() const;
  bool Focused() const;
  // Gives the control the keyboard focus (activating its form); throws when it
  // cannot take it.
  virtual void SetFocus();
  // The next control in tab order after CurControl (wrapping), or null.
  TWinControl* FindNextControl(TWinControl* CurControl, bool GoForward, bool CheckTabStop,
                               bool CheckParent) const;
  void SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop);
  // Every windowed descendant in tab order.
  void GetTabOrderList(std::vector<TWinControl*>& List) const;

  // Sends the message to every child control until one answers with a result.
  void Broadcast(TMessage& Message);

  // The window procedure inside the catch-all that keeps exceptions out of the event
  // loop: what escapes goes to Application->HandleException.
  void MainWndProc(TMessage& Message);

  QWidget* Widget() const;
  // Qt's events for the control's widget; true when the event was taken.
  virtual bool QtEvent(QEvent* Event);

  // Painting. The control paints into a back buffer of its own size; the screen shows
  // the buffer. Invalidate asks for a paint (WM_NCPAINT, WM_ERASEBKGND, WM_PAINT, then
  // the graphic children); drawing on the canvas outside a paint reaches the screen
  // once control is back in the event loop; Update paints what is pending at once.
  void Invalidate() override;
  void Update() override;
  // The back buffer, made at the control's size when first needed.
  QImage* BackBuffer();
  // Puts the back buffer on the screen when control is back in the event loop.
  void FlushLater();
  // Called by the widget's paint event.
  void PaintEvent();
  // A device context that draws into the back buffer: the client area (origin and
  // clipping) or the whole window with its non-client band.
  DeviceContext* NewDeviceContext(bool wholeWindow);
  void ReleaseDeviceContext(DeviceContext* DC);

  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;
  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;
  TKeyPressEvent OnKeyPress;

protected:
  // Makes the window handle (and runs CreateParams); overrides call the inherited one.
  virtual void CreateWnd();
  virtual void CreateParams(TCreateParams& Params);
  // Whether FindWindow sees this window.
  virtual bool IsTopLevelWindow() const { return false; }
  // A window of its own without parent that is shown (hint windows, outlines).
  virtual bool IsPopupWindow() const { return false; }
  void Dispatch(TMessage& Message) override;
  void VisibleChanged() override;
  void EnabledChanged() override;
  void TextChanged() override;
  void BoundsChanged(bool Resized) override;
  // Paints the client area (the canvas classes paint here); DC is the client's.
  virtual void PaintWindow(HDC DC);
  // Paints the graphic children in z-order, each clipped to its bounds.
  void PaintControls();
  // The canvas over the client area of the back buffer; drawing outside a paint is
  // flushed to the screen later.
  TCanvas* WindowCanvas();
  virtual void KeyDown(WORD& Key, TShiftState Shift);
  virtual void KeyUp(WORD& Key, TShiftState Shift);
  virtual void KeyPress(char32_t& Key);
  virtual void DoEnter();
  virtual void DoExit();
  // Places the children with Align and Anchors inside the client area.
  virtual void AlignControls(TControl* AControl, TRect& Rect);
  void Realign();
  // Shows or hides the widget after Visible or the bounds changed.
  virtual void UpdateWidgetVisibility();
  // Moves the widget to the stored bounds.
  virtual void PlaceWidget();
  void InsertControl(TControl* AControl);
  void RemoveControl(TControl* AControl);
  // The widget's position inside its parent widget (the parent's margins added).
  TRect WidgetRect() const;
  // A control that hands its widget over from a subclass (a Qt editor, say).
  TWinControl(TComponent* AOwner, QWidget* Widget);
  // Paints what is pending into the back buffer (non-client band, background, client
  // and graphic children), without putting it on the screen.
  void PaintBufferNow();

private:
  void InitWidget();
  void AnchorChildren(int OldWidth, int OldHeight);
  void MoveInZOrder(TControl* Control, bool ToFront);
  void UpdateMargins();
  QWidget* FWidget;
  bool FOwnWidget = true;
  HWND FHandle = nullptr;
  bool FCreatingWnd = false;
  DWORD FStyle = 0;
  DWORD FExStyle = 0;
  std::vector<TControl*> FControls;
  std::vector<TWinControl*> FTabList;
  bool FTabStop = false;
  bool FAligning = false;
  TRect FApplied;
  TRect FMargins;
  int FLastClientWidth = 0;
  int FLastClientHeight = 0;
  std::unique_ptr<QImage> FBuffer;
  std::unique_ptr<TCanvas> FCanvas;
  std::vector<DeviceContext*> FDeviceContexts;
  bool FNeedsPaint = true;
  bool FPainting = false;
  void BindCanvas();
  void BindDeviceContext(DeviceContext* DC, bool wholeWindow);
  friend class TControl;
  friend class TForm;
  friend class TGraphicControl;
};

// The form that holds the control (the outermost one), or null.
class TForm;
TForm* GetParentForm(const TControl* Control);
// The nearest form that holds the control (a form placed into another one counts).
TForm* GetNearestForm(const TControl* Control);

LONG GetWindowLong(HWND hWnd, int nIndex);
LONG SetWindowLong(HWND hWnd, int nIndex, LONG dwNewLong);
HWND GetFocus();
HWND SetFocus(HWND hWnd);
HWND GetActiveWindow();
HWND GetForegroundWindow();
BOOL SetForegroundWindow(HWND hWnd);
BOOL IsWindowVisible(HWND hWnd);
BOOL IsWindowEnabled(HWND hWnd);
BOOL EnableWindow(HWND hWnd, BOOL bEnable);
enum : int { SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOWMINIMIZED = 2, SW_SHOWMAXIMIZED = 3, SW_SHOWNOACTIVATE = 4,
             SW_SHOW = 5, SW_MINIMIZE = 6, SW_SHOWNA = 8, SW_RESTORE = 9 };
BOOL ShowWindow(HWND hWnd, int nCmdShow);
BOOL GetWindowRect(HWND hWnd, RECT* lpRect);
BOOL GetClientRect(HWND hWnd, RECT* lpRect);
BOOL InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase);
BOOL UpdateWindow(HWND hWnd);
// Device contexts of a window: the client area (GetDC) or the whole window with its
// non-client band (GetWindowDC). What is drawn reaches the screen after ReleaseDC.
// GetDC(nullptr) gives a context for measuring text that draws nowhere.
HDC GetDC(HWND hWnd);
HDC GetWindowDC(HWND hWnd);
int ReleaseDC(HWND hWnd, HDC hDC);
struct PAINTSTRUCT {
  HDC hdc = nullptr;
  BOOL fErase = FALSE;
  RECT rcPaint;
};
HDC BeginPaint(HWND hWnd, PAINTSTRUCT* lpPaint);
// Gives the window a region (the window takes it over and deletes the handle, as the
// system would own it), which clips its painting and hit-testing. Null removes it.
int SetWindowRgn(HWND hWnd, HRGN hRgn, BOOL bRedraw);
// Copies the window's region into hRgn; RGN_ERROR when it has none.
int GetWindowRgn(HWND hWnd, HRGN hRgn);
BOOL EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint);

// The few system metrics that the controls ask for.
enum : int {
  SM_CXSCREEN = 0,
  SM_CYSCREEN = 1,
  SM_CXVSCROLL = 2,
  SM_CYHSCROLL = 3,
  SM_CYCAPTION = 4,
  SM_CXBORDER = 5,
  SM_CYBORDER = 6,
  SM_CXDLGFRAME = 7,
  SM_CYDLGFRAME = 8,
  SM_CYVTHUMB = 9,
  SM_CXHTHUMB = 10,
  SM_CXICON = 11,
  SM_CYICON = 12,
  SM_CXCURSOR = 13,
  SM_CYCURSOR = 14,
  SM_CYMENU = 15,
  SM_CXHSCROLL = 21,
  SM_SWAPBUTTON = 23,
  SM_CXFRAME = 32,
  SM_CYFRAME = 33,
  SM_CXDOUBLECLK = 36,
  SM_CYDOUBLECLK = 37,
  SM_CXEDGE = 45,
  SM_CYEDGE = 46,
  SM_CXDRAG = 68,
  SM_CYDRAG = 69,
  SM_XVIRTUALSCREEN = 76,
  SM_YVIRTUALSCREEN = 77,
  SM_CXVIRTUALSCREEN = 78,
  SM_CYVIRTUALSCREEN = 79,
  SM_CMONITORS = 80,
};
int GetSystemMetrics(int nIndex);

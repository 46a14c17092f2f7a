/*
 * Keeps a control's place, look and state, and turns window messages into virtual methods and
 * events. Setters store the value, then typically call a hook and Perform a CM_ message; Perform
 * runs WndProc at once, which hands the message to Dispatch. Button messages go from there through
 * MouseButtonMessage to Click, DblClick, MouseDown and MouseUp. Colour and font are copied from
 * the parent while ParentColor and ParentFont hold. Invalidate and Update go up to the parent,
 * which does the painting.
 */
#include "TControl.h"

#include "InputState.h"
#include "QVUtf8.h"
#include "TFont.h"
#include "TWinControl.h"

#include <QWidget>

std::string KeyCharToUtf8(char32_t Key) {
  std::string out;
  appendUtf8(out, Key);
  return out;
}

TControl::TControl(TComponent* AOwner)
    : TComponent(AOwner), ControlStyle(csCaptureMouse | csClickEvents | csSetCaption | csDoubleClicks),
      FFont(new TFont) {
  FFont->OnChange = [this] { FontChanged(); };
}

TControl::~TControl() {
  uidetail::ForgetControl(this);
  if (FParent) FParent->RemoveControl(this);
  delete FFont;
}

void TControl::SetColor(TColor Value) {
  // Cleared before the comparison: setting the colour the control already has still detaches it
  // from its parent's.
  FParentColor = false;
  if (Value == FColor) return;
  FColor = Value;
  Perform(CM_COLORCHANGED);
}

void TControl::SetParentColor(bool Value) {
  FParentColor = Value;
  if (Value && FParent && FParent->Color() != FColor) {
    FColor = FParent->Color();
    Perform(CM_COLORCHANGED);
  }
}

void TControl::SetParentFont(bool Value) {
  FParentFont = Value;
  if (Value && FParent) {
    // Assign reports the change through FontChanged, which would take it for a font set by the
    // program and end ParentFont; the flag prevents that.
    FTakingParentFont = true;
    FFont->Assign(*FParent->Font());
    FTakingParentFont = false;
  }
}

void TControl::FontChanged() {
  if (!FTakingParentFont) FParentFont = false;
  Perform(CM_FONTCHANGED);
}

void TControl::SetParent(TWinControl* AParent) {
  if (AParent == FParent) return;
  if (FParent) FParent->RemoveControl(this);
  if (AParent) AParent->InsertControl(this);
  // Done after the insertion, because both setters read the colour and font from FParent. Without
  // a parent they only record the flag, and it takes effect here.
  if (AParent) {
    if (FParentColor) SetParentColor(true);
    if (FParentFont) SetParentFont(true);
  }
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  if (AWidth < 0) AWidth = 0;
  if (AHeight < 0) AHeight = 0;
  const bool resized = AWidth != FWidth || AHeight != FHeight;
  if (!resized && ALeft == FLeft && ATop == FTop) return;
  // Invalidated with the old bounds here and with the new ones at the end, so that both the place
  // left and the place taken are repainted.
  if (!FParent || FVisible) Invalidate();
  FLeft = ALeft;
  FTop = ATop;
  FWidth = AWidth;
  FHeight = AHeight;
  BoundsChanged(resized);
  // Realign may set this control's bounds again; the early return for unchanged bounds ends that
  // exchange once the layout has settled.
  if (FParent && FAlign != alNone) FParent->Realign();
  Invalidate();
}

// Unlike SetBounds this calls neither BoundsChanged nor Realign nor Invalidate; only a change of
// size is passed on, to Resize.
void TControl::StoreBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  const bool resized = AWidth != FWidth || AHeight != FHeight;
  FLeft = ALeft;
  FTop = ATop;
  FWidth = AWidth;
  FHeight = AHeight;
  if (resized) Resize();
}

TPoint TControl::ClientOrigin() const {
  if (!FParent) return TPoint(FLeft, FTop);
  // Adds up the offsets through the parents: with the parent's client area at (100, 50) on the
  // screen and this control at (10, 20), the result is (110, 70).
  const TPoint p = FParent->ClientOrigin();
  return TPoint(p.x + FLeft, p.y + FTop);
}

TPoint TControl::ClientToScreen(const TPoint& Point) const {
  const TPoint o = ClientOrigin();
  return TPoint(Point.x + o.x, Point.y + o.y);
}

TPoint TControl::ScreenToClient(const TPoint& Point) const {
  const TPoint o = ClientOrigin();
  return TPoint(Point.x - o.x, Point.y - o.y);
}

void TControl::SetAlign(TAlign Value) {
  if (Value == FAlign) return;
  FAlign = Value;
  if (FParent) FParent->Realign();
}

void TControl::SetAnchors(TAnchors Value) { FAnchors = Value; }

bool TControl::Showing() const {
  if (!FVisible) return false;
  return FParent ? FParent->Showing() : true;
}

void TControl::SetVisible(bool Value) {
  if (Value == FVisible) return;
  // Invalidate does nothing for a hidden control, so it must run before FVisible is cleared, and
  // when showing only after it is set.
  if (!Value) Invalidate();
  FVisible = Value;
  VisibleChanged();
  Perform(CM_VISIBLECHANGED, Value ? 1 : 0, 0);
  if (FParent && FAlign != alNone) FParent->Realign();
  if (Value) Invalidate();
  if (!Value) uidetail::ControlHidden(this);
}

void TControl::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  FEnabled = Value;
  EnabledChanged();
  Perform(CM_ENABLEDCHANGED);
  if (!Value) uidetail::ControlHidden(this);
}

void TControl::SetCaption(const std::string& Value) {
  if (Value == FCaption) return;
  FCaption = Value;
  TextChanged();
  Perform(CM_TEXTCHANGED);
}

void TControl::SetCursor(TCursor Value) {
  if (Value == FCursor) return;
  FCursor = Value;
  CursorChanged();
  Perform(CM_CURSORCHANGED);
}

void TControl::BringToFront() {
  if (FParent) FParent->MoveInZOrder(this, true);
}

void TControl::SendToBack() {
  if (FParent) FParent->MoveInZOrder(this, false);
}

void TControl::Invalidate() {
  // A graphic control is painted by its parent.
  if (FParent && FVisible) FParent->Invalidate();
}

void TControl::Repaint() {
  Invalidate();
  Update();
}

void TControl::Update() {
  if (FParent) FParent->Update();
}

bool TControl::MouseCapture() const { return GetCaptureControl() == this; }

void TControl::SetMouseCapture(bool Value) {
  if (Value == MouseCapture()) return;
  SetCaptureControl(Value ? this : nullptr);
}

LRESULT TControl::Perform(UINT Msg, WPARAM WParam, LPARAM LParam) {
  TMessage m;
  m.Msg = Msg;
  m.WParam = WParam;
  m.LParam = LParam;
  WndProc(m);
  return m.Result;
}

void TControl::WndProc(TMessage& Message) { Dispatch(Message); }

void TControl::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_LBUTTONDOWN: return MouseButtonMessage(Message, mbLeft, true, false);
    case WM_LBUTTONDBLCLK: return MouseButtonMessage(Message, mbLeft, true, true);
    case WM_LBUTTONUP: return MouseButtonMessage(Message, mbLeft, false, false);
    case WM_RBUTTONDOWN: return MouseButtonMessage(Message, mbRight, true, false);
    case WM_RBUTTONDBLCLK: return MouseButtonMessage(Message, mbRight, true, true);
    case WM_RBUTTONUP: return MouseButtonMessage(Message, mbRight, false, false);
    case WM_MBUTTONDOWN: return MouseButtonMessage(Message, mbMiddle, true, false);
    case WM_MBUTTONDBLCLK: return MouseButtonMessage(Message, mbMiddle, true, true);
    case WM_MBUTTONUP: return MouseButtonMessage(Message, mbMiddle, false, false);
    case WM_MOUSEMOVE:
      MouseMove(uidetail::ShiftFromKeys(Message.WParam), GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam));
      return;
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE: {
      // The control itself gets LParam 0; its parents learn which child it was.
      const bool enter = Message.Msg == CM_MOUSEENTER;
      if (Message.LParam == 0) {
        const TNotifyEvent& handler = enter ? OnMouseEnter : OnMouseLeave;
        if (handler) handler(this);
      }
      // A child's pointer, once in LParam, is kept all the way up, so a grandparent learns of the
      // innermost control and not of the parent in between. The parents' own OnMouseEnter and
      // OnMouseLeave stay silent.
      if (FParent)
        FParent->Perform(Message.Msg, 0, Message.LParam ? Message.LParam : reinterpret_cast<LPARAM>(this));
      return;
    }
    case CM_HITTEST:
      Message.Result = HTCLIENT;
      return;
    case CM_PARENTCOLORCHANGED:
      if (FParentColor) SetParentColor(true);
      return;
    case CM_PARENTFONTCHANGED:
      if (FParentFont) SetParentFont(true);
      return;
    case CM_COLORCHANGED:
    case CM_FONTCHANGED:
    case CM_ENABLEDCHANGED:
    case CM_TEXTCHANGED:
    case CM_SYSCOLORCHANGE:
      Invalidate();
      return;
    case WM_CANCELMODE:
    case CM_CANCELMODE:
      if (MouseCapture()) SetMouseCapture(false);
      return;
    default:
      DefaultHandler(Message);
  }
}

void TControl::MouseButtonMessage(TMessage& Message, TMouseButton Button, bool Down, bool Double) {
  TShiftState shift = uidetail::ShiftFromKeys(Message.WParam);
  const int x = GET_X_LPARAM(Message.LParam);
  const int y = GET_Y_LPARAM(Message.LParam);
  if (Down) {
    if (Button == mbLeft) {
      if (ControlStyle & csCaptureMouse) SetMouseCapture(true);
      if (ControlStyle & csClickEvents) {
        // A double click does not set csClicked, so the release after it fires no Click. The whole
        // sequence gives Click at the first release, DblClick at the second press, and just
        // MouseUp at the end.
        if (Double)
          DblClick();
        else
          ControlState |= csClicked;
      }
    }
    // Added after DblClick has run; OnMouseDown can tell the second press by it.
    if (Double) shift |= ssDouble;
    MouseDown(Button, shift, x, y);
    return;
  }
  if (Button == mbLeft) {
    // Capture and csClicked both end before Click, so its handler starts with the press finished.
    if (ControlStyle & csCaptureMouse) SetMouseCapture(false);
    if (ControlState & csClicked) {
      ControlState &= ~static_cast<unsigned>(csClicked);
      // Capture brings the release here even from outside, and then the click is dropped: in a
      // client area 80 wide, a release at x = 85 runs MouseUp without Click.
      if (ClientRect().Contains(TPoint(x, y))) Click();
    }
  }
  MouseUp(Button, shift, x, y);
  if (Button == mbRight && PopupMenu) {
    const TPoint p = ClientToScreen(TPoint(x, y));
    // Set before Popup, so that an OnPopup handler can see which control was clicked. The position
    // is converted because Popup takes screen coordinates.
    PopupMenu->PopupComponent = this;
    PopupMenu->Popup(p.x, p.y);
  }
}

void TControl::DefaultHandler(TMessage&) {}

void TControl::Click() {
  if (OnClick) OnClick(this);
}

void TControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, int X, int Y) {
  if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}

void TControl::VisibleChanged() {}
void TControl::EnabledChanged() {}
void TControl::TextChanged() {}
void TControl::CursorChanged() { uidetail::RefreshPointer(); }

// Overrides hear of plain moves too, with Resized false; OnResize fires for a change of size
// alone.
void TControl::BoundsChanged(bool Resized) {
  if (Resized) Resize();
}

void TControl::Resize() {
  if (OnResize) OnResize(this);
}

// The position is not used here: this base version just fires OnPopup.
void TPopupMenu::Popup(int, int) {
  if (OnPopup) OnPopup(this);
}

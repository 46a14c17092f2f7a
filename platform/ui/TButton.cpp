/*
 * Draws a push button and turns mouse, space bar and dialog keys into its pressed look and its
 * clicks. The space bar and the dialog messages call Click directly, while a mouse release only
 * resets the look and goes on to the base class. FActive is worked out from focus messages and
 * decides on the black frame and on the dialog key. Paint draws from the outside in and hands what
 * is left to PaintContent.
 */
#include "TButton.h"

#include "Gdi.h"
#include "TCanvas.h"
#include "TFont.h"
#include "TForm.h"

TButton::TButton(TComponent* AOwner) : TCustomControl(AOwner) {
  ControlStyle = csSetCaption | csDoubleClicks | csCaptureMouse | csClickEvents | csOpaque;
  SetBounds(0, 0, 75, 25);
  SetTabStop(true);
  SetColor(clBtnFace);
}

void TButton::SetDefault(bool Value) {
  FDefault = Value;
  // Replays a focus change with the form's present active control, so FActive and the frame follow
  // the new flag at once.
  if (TForm* form = GetParentForm(this))
    Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(form->ActiveControl()));
}

void TButton::Click() {
  // Set before the base class's Click, so code run from there finds the result in place and may
  // still change it.
  if (TForm* form = GetParentForm(this)) form->SetModalResult(FModalResult);
  TCustomControl::Click();
}

void TButton::setPressed(bool Value) {
  if (Value == FPressed) return;
  FPressed = Value;
  Repaint();
}

void TButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button == mbLeft && Enabled()) {
    if (CanFocus() && !Focused()) SetFocus();
    FTracking = true;
    setPressed(true);
  }
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TButton::MouseMove(TShiftState Shift, int X, int Y) {
  // Dragging off the button shows it up and dragging back shows it down again; FTracking stays set
  // meanwhile.
  if (FTracking) setPressed(ClientRect().Contains(TPoint(X, Y)));
  TCustomControl::MouseMove(Shift, X, Y);
}

void TButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button == mbLeft && FTracking) {
    FTracking = false;
    setPressed(false);
  }
  TCustomControl::MouseUp(Button, Shift, X, Y);
}

void TButton::KeyDown(WORD& Key, TShiftState Shift) {
  if (Key == VK_SPACE) {
    // A held key repeats this; setPressed ignores the repeats, and the click waits for KeyUp.
    FSpaceDown = true;
    setPressed(true);
    Key = 0;
    return;
  }
  TCustomControl::KeyDown(Key, Shift);
}

void TButton::KeyUp(WORD& Key, TShiftState Shift) {
  // A release counts only if the press came here too; losing the focus in between clears
  // FSpaceDown.
  if (Key == VK_SPACE && FSpaceDown) {
    FSpaceDown = false;
    setPressed(false);
    Key = 0;
    Click();
    return;
  }
  TCustomControl::KeyUp(Key, Shift);
}

void TButton::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case CM_DIALOGKEY:
      if (IsButtonDialogKey(Message.WParam, FActive, FCancel) && CanFocus()) {
        Click();
        Message.Result = 1;
        return;
      }
      break;
    case CM_DIALOGCHAR:
      if (IsAccel(static_cast<char32_t>(Message.WParam), Caption()) && CanFocus()) {
        Click();
        Message.Result = 1;
        return;
      }
      break;
    case CM_FOCUSCHANGED: {
      auto* focused = reinterpret_cast<TControl*>(Message.LParam);
      // A focused button takes the active state from the Default one; with the focus on another
      // kind of control, or on none, FDefault decides.
      bool active = dynamic_cast<TButton*>(focused) ? focused == this : FDefault;
      if (active != FActive) {
        FActive = active;
        Invalidate();
      }
      break;
    }
    case WM_KILLFOCUS:
      FSpaceDown = false;
      FTracking = false;
      if (FPressed) setPressed(false);
      break;
    case WM_SETFOCUS:
    case CM_TEXTCHANGED:
    case CM_ENABLEDCHANGED:
      Invalidate();
      break;
    default:
      break;
  }
  TCustomControl::WndProc(Message);
}

void TButton::PaintContent(const TRect& Client, bool Pressed) {
  TCanvas* c = Canvas();
  TRect r = Client;
  if (Pressed) OffsetRect(&r, 1, 1);
  c->Brush->SetStyle(bsClear);
  const UINT flags = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
  if (!Enabled()) {
    TRect shifted = r;
    OffsetRect(&shifted, 1, 1);
    c->Font->SetColor(clBtnHighlight);
    DrawText(c->Handle(), Caption().c_str(), -1, &shifted, flags);
    c->Font->SetColor(clBtnShadow);
  }
  DrawText(c->Handle(), Caption().c_str(), -1, &r, flags);
}

void TButton::Paint() {
  TCanvas* c = Canvas();
  c->Font->Assign(*Font());
  RECT r{0, 0, Width(), Height()};
  c->Brush->SetColor(Color());
  c->FillRect(TRect(r));
  // The button Enter would press has a black frame around its bevel.
  if (FActive && Enabled()) {
    c->Brush->SetColor(clBlack);
    c->FrameRect(TRect(r));
    // Each frame takes one pixel per side: an active, pressed 75 x 25 button leaves 71 x 21 for
    // PaintContent.
    InflateRect(&r, -1, -1);
  }
  if (FPressed) {
    c->Brush->SetColor(clBtnShadow);
    c->FrameRect(TRect(r));
    InflateRect(&r, -1, -1);
  } else {
    DrawEdge(c->Handle(), &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
  }
  PaintContent(TRect(r), FPressed);
  if (Focused() && Enabled()) {
    TRect f(r);
    InflateRect(&f, -2, -2);
    // PaintContent sets the brush clear; giving it a colour makes it solid again.
    c->Brush->SetColor(Color());
    c->DrawFocusRect(f);
  }
}

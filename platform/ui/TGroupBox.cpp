/*
 * Draws a captioned frame, lays child controls out inside it and answers the caption's
 * accelerator; layout and painting share one line height, measured in the control's current font.
 */
#include "TGroupBox.h"

#include "Gdi.h"
#include "StdCtrlTypes.h"
#include "TCanvas.h"
#include "TForm.h"

TGroupBox::TGroupBox(TComponent* AOwner) : TCustomControl(AOwner) {
  ControlStyle = csAcceptsControls | csCaptureMouse | csClickEvents | csSetCaption | csDoubleClicks;
  SetBounds(0, 0, 185, 105);
}

int TGroupBox::captionHeight() {
  TCanvas* c = Canvas();
  c->Font->Assign(*Font());
  return c->TextHeight("0");
}

void TGroupBox::AlignControls(TControl* AControl, TRect& Rect) {
  Rect.top += captionHeight();
  InflateRect(&Rect, -2, -2);
  TCustomControl::AlignControls(AControl, Rect);
}

void TGroupBox::WndProc(TMessage& Message) {
  if (Message.Msg == CM_DIALOGCHAR) {
    // The accelerator of the caption moves the focus to the first control inside.
    if (IsAccel(static_cast<char32_t>(Message.WParam), Caption()) && CanFocus()) {
      SelectNext(this, true, true);
      Message.Result = 1;
      return;
    }
  }
  TCustomControl::WndProc(Message);
}

void TGroupBox::Paint() {
  TCanvas* c = Canvas();
  const int h = captionHeight();
  // The top edge runs through the middle of the caption line. The shadow frame, drawn second and
  // one pixel up and left, gives the etched look.
  TRect r(1, h / 2, Width(), Height());
  c->Brush->SetColor(clBtnHighlight);
  c->FrameRect(r);
  OffsetRect(&r, -1, -1);
  c->Brush->SetColor(clBtnShadow);
  c->FrameRect(r);
  if (Caption().empty()) return;
  RECT t{8, 0, 0, h};
  HDC dc = c->Handle();
  DrawText(dc, Caption().c_str(), -1, &t, DT_SINGLELINE | DT_CALCRECT);
  c->Brush->SetColor(Color());
  dc = c->Handle();
  DrawText(dc, Caption().c_str(), -1, &t, DT_SINGLELINE);
}

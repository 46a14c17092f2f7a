/*
 * Draws a container panel from the outside in: outer bevel, border in the panel's own colour,
 * inner bevel, then the fill and the caption. AlignControls insets the children by the same widths
 * that Paint uses, so a change to one needs the same change in the other. The sunken edge of
 * bsSingle lies outside the client area and is handled in WndProc.
 */
#include "TPanel.h"

#include "DeviceContext.h"
#include "Gdi.h"
#include "TCanvas.h"

void BevelColors(TBevelCut Bevel, TColor& Top, TColor& Bottom) {
  // Anything but bvLowered gets the raised colours, bvNone included, so Paint tests for bvNone
  // before it asks.
  Top = Bevel == bvLowered ? clBtnShadow : clBtnHighlight;
  Bottom = Bevel == bvLowered ? clBtnHighlight : clBtnShadow;
}

TPanel::TPanel(TComponent* AOwner) : TCustomControl(AOwner) {
  ControlStyle = csAcceptsControls | csCaptureMouse | csClickEvents | csSetCaption | csOpaque |
                 csDoubleClicks;
  SetBounds(0, 0, 185, 41);
  SetColor(clBtnFace);
}

void TPanel::SetBevelOuter(TBevelCut Value) {
  if (Value == FBevelOuter) return;
  FBevelOuter = Value;
  Realign();
  Invalidate();
}

void TPanel::SetBevelInner(TBevelCut Value) {
  if (Value == FBevelInner) return;
  FBevelInner = Value;
  Realign();
  Invalidate();
}

void TPanel::SetBevelWidth(int Value) {
  if (Value < 1 || Value == FBevelWidth) return;
  FBevelWidth = Value;
  Realign();
  Invalidate();
}

void TPanel::SetBorderWidth(int Value) {
  if (Value < 0 || Value == FBorderWidth) return;
  FBorderWidth = Value;
  Realign();
  Invalidate();
}

void TPanel::SetBorderStyle(TFormBorderStyle Value) {
  if (Value == FBorderStyle) return;
  FBorderStyle = Value;
  // The edge belongs to the non-client area, so the client area itself changes size; a repaint
  // alone would not be enough.
  RecreateWnd();
  SetBounds(Left(), Top(), Width(), Height());
  Invalidate();
}

void TPanel::SetAlignment(TAlignment Value) {
  if (Value == FAlignment) return;
  FAlignment = Value;
  Invalidate();
}

void TPanel::WndProc(TMessage& Message) {
  if (FBorderStyle == bsSingle) {
    if (Message.Msg == WM_NCCALCSIZE) {
      RECT* r = reinterpret_cast<RECT*>(Message.LParam);
      // LParam points to a RECT or to a structure that begins with one, so the cast serves both
      // forms of the message. The 2 pixels make room for the sunken edge drawn at WM_NCPAINT.
      if (r) InflateRect(r, -2, -2);
      return;
    }
    if (Message.Msg == WM_NCPAINT) {
      DeviceContext* dc = NewDeviceContext(true);
      RECT r{0, 0, Width(), Height()};
      DrawEdge(dc->Handle(), &r, EDGE_SUNKEN, BF_RECT);
      ReleaseDeviceContext(dc);
      return;
    }
  }
  TCustomControl::WndProc(Message);
}

void TPanel::AlignControls(TControl* AControl, TRect& Rect) {
  // With a border of 3, a bevel width of 2 and both bevels shown, the inset is 3 + 2 + 2 = 7 on
  // each side.
  int inset = FBorderWidth + (FBevelOuter != bvNone ? FBevelWidth : 0) +
              (FBevelInner != bvNone ? FBevelWidth : 0);
  InflateRect(&Rect, -inset, -inset);
  TCustomControl::AlignControls(AControl, Rect);
}

void TPanel::Paint() {
  TCanvas* c = Canvas();
  TRect r = ClientRect();
  TColor top, bottom;
  if (FBevelOuter != bvNone) {
    BevelColors(FBevelOuter, top, bottom);
    Frame3D(c, r, top, bottom, FBevelWidth);
  }
  Frame3D(c, r, Color(), Color(), FBorderWidth);
  if (FBevelInner != bvNone) {
    BevelColors(FBevelInner, top, bottom);
    Frame3D(c, r, top, bottom, FBevelWidth);
  }
  c->Brush->SetColor(Color());
  c->FillRect(r);
  if (Caption().empty()) return;
  c->Brush->SetStyle(bsClear);
  c->Font->Assign(*Font());
  const int h = c->TextHeight("W");
  // Centres one line: for r from 1 to 40 and a text height of 13, top becomes 14 and bottom 27.
  r.top = (r.bottom + r.top - h) / 2;
  r.bottom = r.top + h;
  DrawText(c->Handle(), Caption().c_str(), -1, &r,
           DT_EXPANDTABS | DT_VCENTER | DT_SINGLELINE | AlignmentFlags(FAlignment));
}

/*
 * Measures and paints a caption through one routine, DoDrawText, so that both use the same font
 * and prefix handling. Changes to the caption, the font or a setting that affects the size go
 * through AdjustBounds, which resizes only while AutoSize is on. Transparency is kept as the
 * csOpaque bit of ControlStyle, not in a field of its own.
 */
#include "TLabel.h"

#include "DeviceContext.h"
#include "Gdi.h"
#include "TCanvas.h"
#include "TFont.h"
#include "TWinControl.h"

TLabel::TLabel(TComponent* AOwner) : TGraphicControl(AOwner) {
  ControlStyle = ControlStyle | csOpaque;
  SetBounds(0, 0, 65, 17);
}

void TLabel::SetAutoSize(bool Value) {
  if (Value == FAutoSize) return;
  FAutoSize = Value;
  AdjustBounds();
}

void TLabel::SetAlignment(TAlignment Value) {
  if (Value == FAlignment) return;
  FAlignment = Value;
  Invalidate();
}

void TLabel::SetLayout(TTextLayout Value) {
  if (Value == FLayout) return;
  FLayout = Value;
  Invalidate();
}

void TLabel::SetWordWrap(bool Value) {
  if (Value == FWordWrap) return;
  FWordWrap = Value;
  // AdjustBounds returns at once with AutoSize off, so the repaint is asked for separately.
  AdjustBounds();
  Invalidate();
}

void TLabel::SetTransparent(bool Value) {
  if (Value == Transparent()) return;
  if (Value)
    ControlStyle &= ~static_cast<unsigned>(csOpaque);
  else
    ControlStyle |= csOpaque;
  Invalidate();
}

void TLabel::SetShowAccelChar(bool Value) {
  if (Value == FShowAccelChar) return;
  FShowAccelChar = Value;
  AdjustBounds();
  Invalidate();
}

void TLabel::TextChanged() {
  AdjustBounds();
  TGraphicControl::TextChanged();
}

void TLabel::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case CM_FONTCHANGED:
      AdjustBounds();
      break;
    case CM_DIALOGCHAR:
      // The key is taken only if FocusControl can receive the focus; the base class then does not
      // see the message.
      if (FocusControl && Enabled() && FShowAccelChar &&
          IsAccel(static_cast<char32_t>(Message.WParam), Caption()) && FocusControl->CanFocus()) {
        FocusControl->SetFocus();
        Message.Result = 1;
        return;
      }
      break;
    default:
      break;
  }
  TGraphicControl::WndProc(Message);
}

void TLabel::DoDrawText(TRect& Rect, UINT Flags) {
  std::string text = Caption();
  // An empty caption still measures one line.
  if ((Flags & DT_CALCRECT) && (text.empty() || (FShowAccelChar && text == "&"))) text += " ";
  if (!FShowAccelChar) Flags |= DT_NOPREFIX;
  TCanvas* c = Canvas();
  c->Font->Assign(*Font());
  if (!Enabled() && !(Flags & DT_CALCRECT)) {
    // Disabled text is drawn twice: a highlight copy one pixel right and down, then a shadow copy
    // over it at the original place.
    OffsetRect(&Rect, 1, 1);
    c->Font->SetColor(clBtnHighlight);
    DrawText(c->Handle(), text.c_str(), -1, &Rect, Flags);
    OffsetRect(&Rect, -1, -1);
    c->Font->SetColor(clBtnShadow);
  }
  DrawText(c->Handle(), text.c_str(), -1, &Rect, Flags);
}

void TLabel::Paint() {
  TCanvas* c = Canvas();
  if (!Transparent()) {
    c->Brush->SetColor(Color());
    c->Brush->SetStyle(bsSolid);
    c->FillRect(ClientRect());
  }
  c->Brush->SetStyle(bsClear);
  TRect r = ClientRect();
  UINT flags = DT_EXPANDTABS | (FWordWrap ? UINT(DT_WORDBREAK) : 0u) | AlignmentFlags(FAlignment);
  if (FLayout != tlTop) {
    // DT_CALCRECT overwrites its rectangle, so a copy is measured. In a label 40 high, text 16
    // high moves down 24 for tlBottom and otherwise 12.
    TRect calc = r;
    DoDrawText(calc, flags | DT_CALCRECT);
    OffsetRect(&r, 0, FLayout == tlBottom ? Height() - calc.bottom : (Height() - calc.bottom) / 2);
  }
  DoDrawText(r, flags);
}

void TLabel::AdjustBounds() {
  if (!FAutoSize) return;
  TRect r = ClientRect();
  // Measuring needs no target: the canvas of an unplaced label draws nowhere.
  DoDrawText(r, DT_EXPANDTABS | DT_CALCRECT | (WrapsWhenSized() ? UINT(DT_WORDBREAK) : 0u));
  int x = Left();
  // Left 100, width 65 and text 40 wide give 125, so the right edge stays at 165.
  if (FAlignment == taRightJustify) x += Width() - r.right;
  SetBounds(x, Top(), r.right, r.bottom);
}

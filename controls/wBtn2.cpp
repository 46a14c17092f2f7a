/*
 * Paints check boxes and radio buttons by hand and keeps their state in step with their windows. A
 * paint message reaches DrawControl, which takes an off-screen image from StartImage, paints the
 * glyph's fill, mark and frame on it, adds the caption with DrawCaption and hands it to Present,
 * so the screen changes in one copy. Clicks, accelerators and focus arrive in WndProc and lead to
 * SetChecked or SetState, which store the new value before they tell the window and raise Click.
 * The fields hold the truth: a newly created window is given its check from them.
 */
#include "wBtn2.h"

#include "Gdi.h"
#include "TBitmap.h"
#include "TCanvas.h"
#include "TFont.h"
#include "wEdit.h"

#include <memory>

namespace {

// The glyph masks, one string per row from the top; a digit is one pixel, 0 untouched.
using Mask12 = const char* const[12];

// The 3D ring of the radio button.
Mask12 kRadioRing = {"000011110000", "001133331100", "013300003340", "013000000240",
                     "130000000024", "130000000024", "130000000024", "130000000024",
                     "013000000240", "012200002240", "004422224400", "000044440000"};
// 1: the thin outline; 1 and 2: the thick outline and the edge of the disc.
Mask12 kRadioOutline = {"000011110000", "001122221100", "012200002210", "012000000210",
                        "120000000021", "120000000021", "120000000021", "120000000021",
                        "012000000210", "012200002210", "001122221100", "000011110000"};

// A square mark, with Offset applied to x and y alike. Entries of Rows from Size on are null, so a
// loop must stop at Size. The disc has Offset 2 and Size 8: it covers pixels 2 to 9 of the
// 12-pixel box and leaves 2 free on either side.
struct Mark {
  int Offset;  // from the glyph box's top-left corner
  int Size;
  const char* Rows[8];
};
// Radio marks by TwkBtnGlyphType: dot, disc, cross.
const Mark kRadioMarks[] = {
    {4, 4, {"0110", "1111", "1111", "0110"}},
    {2, 8, {"00111100", "01111110", "11111111", "11111111", "11111111", "11111111", "01111110", "00111100"}},
    {3, 6, {"100001", "010010", "001100", "001100", "010010", "100001"}},
};
// Check marks by TwkBtnGlyphType: tick, cross, slash.
const Mark kCheckMarks[] = {
    {3, 7, {"0000001", "0000011", "1000111", "1101110", "1111100", "0111000", "0010000"}},
    {3, 7, {"1100011", "0110110", "0011100", "0001000", "0011100", "0110110", "1100011"}},
    {3, 7, {"0000011", "0000110", "0001100", "0011000", "0110000", "1100000", "1000000"}},
};

// Sets the pixels of the mask whose digit has a colour (0: none).
template <class Colors>
void PaintMask(TCanvas* C, int Left, int Top, const char* const* Rows, int Size, Colors ColorOf) {
  // Size bounds both the rows and the characters read from a row, so a mask must be square and no
  // row may be shorter than Size.
  for (int y = 0; y < Size; ++y)
    for (int x = 0; x < Size; ++x) {
      // clNone means "leave the pixel alone" here, so a control colour of clNone makes its part of
      // the glyph vanish rather than paint.
      const TColor color = ColorOf(Rows[y][x]);
      if (color != clNone) C->SetPixel(Left + x, Top + y, color);
    }
}

void PaintMark(TCanvas* C, const TRect& Box, const Mark& M, TColor Color) {
  PaintMask(C, Box.left + M.Offset, Box.top + M.Offset, M.Rows, M.Size,
            [&](char d) { return d == '1' ? Color : clNone; });
}

// The brush stays solid and in this colour afterwards. Later steps build on that: the radio
// button's Ellipse sets just the colour, and BrushCopy in the check box takes the fill from it.
void FillRectIn(TCanvas* C, const TRect& R, TColor Color) {
  C->Brush->SetStyle(bsSolid);
  C->Brush->SetColor(Color);
  C->FillRect(R);
}

}  // namespace

// --- base --------------------------------------------------------------------------

TwkFlatCustomBtn::TwkFlatCustomBtn(TComponent* AOwner) : TButtonControl(AOwner) {
  SetBounds(0, 0, 97, 20);
  SetColor(clBtnFace);
}

void TwkFlatCustomBtn::SetHorzAlign(wbHorzAlign Value) {
  FHorzAlign = Value;
  Invalidate();
}

void TwkFlatCustomBtn::SetMultipleLines(bool Value) {
  FMultipleLines = Value;
  Invalidate();
}

void TwkFlatCustomBtn::SetWordWrap(bool Value) {
  FWordWrap = Value;
  Invalidate();
}

void TwkFlatCustomBtn::CreateParams(TCreateParams& Params) {
  TButtonControl::CreateParams(Params);
  // Assigns the style instead of adding to it, so the style bits set by the base class are
  // dropped. BS_OWNERDRAW makes Windows ask the parent for the drawing, and that request comes
  // back to the control as CN_DRAWITEM.
  Params.Style = WS_CHILD | WS_CLIPSIBLINGS | WS_TABSTOP | BS_OWNERDRAW;
}

std::unique_ptr<TBitmap> TwkFlatCustomBtn::StartImage(int Size, int Inset, int TextSpace, TRect& Box,
                                                       TRect& Text) const {
  const int W = Width(), H = Height();
  auto image = std::make_unique<TBitmap>();
  image->SetPixelFormat(pf24bit);
  // A control without width or height still gets a bitmap of 1 by 1, so the drawing code has a
  // canvas to work on.
  image->SetSize(W > 0 ? W : 1, H > 0 ? H : 1);
  FillRectIn(image->Canvas(), TRect(0, 0, W, H), Color());
  // The shift for the glyph box, to which Inset is added. A radio button 20 high with Size 12 gets
  // (20 - 12) / 2 = 4 and, with Inset 1, a box from 5 to 17.
  const int down = FHorzAlign == wbha_Center ? (H - Size) / 2 : FHorzAlign == wbha_Top ? 0 : H - Size;
  const bool right = FAlignment == taRightJustify;
  Box = TRect(Inset, Inset, Inset + Size, Inset + Size);
  // 13 is Inset + Size for both callers (1 + 12 and 0 + 13), so a box on the right ends exactly at
  // W. A caller with another sum would need this number changed.
  OffsetRect(&Box, right ? W - 13 : 0, down);
  Text = right ? TRect(0, 0, W - TextSpace, H) : TRect(TextSpace, 0, W, H);
  // DrawCaption grows the rectangle by the same 2 again for the focus frame, so the two amounts
  // belong together.
  InflateRect(&Text, -2, -2);
  return image;
}

bool TwkFlatCustomBtn::Active() const { return FMouseInControl || Focused(); }

void TwkFlatCustomBtn::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_ERASEBKGND:
      // Claims the background as erased. DrawControl covers the whole surface anyway, and erasing
      // first would flicker.
      Message.Result = 1;
      return;
    case WM_PAINT:
    case CN_DRAWITEM:
      DrawControl();
      return;
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE:
      // A non-zero LParam names a child control whose notice is passed up to its parent. The
      // control's own notices alone change the hover state.
      if (Message.LParam == 0) {
        // Hovering counts just for a control that can take the focus, while leaving clears the
        // flag in any case.
        FMouseInControl = Message.Msg == CM_MOUSEENTER && CanFocus();
        // The normal frame looks the same whether or not the control is active, so it needs no
        // repaint.
        if (FFrameStyle != wkbtNormal) Invalidate();
      }
      break;  // OnMouseEnter and OnMouseLeave follow
    case CM_ENABLEDCHANGED:
    case CM_FONTCHANGED:
    case CM_COLORCHANGED:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // The base class goes first, so the repaint is asked for after it has taken in the new
      // state.
      TButtonControl::WndProc(Message);
      Invalidate();
      return;
    case WM_NCHITTEST:
      // What cannot take the focus lets the mouse through to its parent.
      if (!CanFocus()) {
        Message.Result = HTTRANSPARENT;
        return;
      }
      break;
    default:
      break;
  }
  TButtonControl::WndProc(Message);
}

void TwkFlatCustomBtn::DrawCaption(TCanvas* C, TRect Text) {
  C->Font->Assign(*Font());
  // Replaces the whole style set: with dlfBold, an italic or underlined font loses those styles in
  // the caption, focused or not.
  if (FDefaultLook == dlfBold) C->Font->SetStyle(Focused() ? TFontStyles() << fsBold : TFontStyles());
  C->Brush->SetStyle(bsClear);
  // DT_VCENTER and DT_BOTTOM work only together with DT_SINGLELINE; with MultipleLines the text
  // starts at the top.
  UINT flags = FHorzAlign == wbha_Center ? DT_VCENTER : FHorzAlign == wbha_Bottom ? DT_BOTTOM : DT_TOP;
  if (!FMultipleLines) flags |= DT_SINGLELINE;
  if (FWordWrap) flags |= DT_WORDBREAK;
  if (FAlignment == taRightJustify) flags |= DT_RIGHT;
  if (FAlignment == taCenter) flags |= DT_CENTER;
  const std::string& caption = Caption();
  if (Enabled()) {
    DrawText(C->Handle(), caption.c_str(), -1, &Text, flags);
  } else {
    // A disabled caption looks engraved: a white copy one pixel down and right, then the grey text
    // over it. In the other order the white would cover the grey.
    TRect shifted = Text;
    OffsetRect(&shifted, 1, 1);
    C->Font->SetColor(clWhite);
    DrawText(C->Handle(), caption.c_str(), -1, &shifted, flags);
    C->Font->SetColor(0x808080);
    DrawText(C->Handle(), caption.c_str(), -1, &Text, flags);
  }
  C->Brush->SetColor(FGlyphBkColor);
  C->Pen->SetColor(Font()->Color());
  // Undoes the shrinking done by StartImage. For a left-aligned radio button 97 wide, the text
  // runs from 18 to 95 and the focus frame from 16 to 97.
  InflateRect(&Text, 2, 2);
  if (FAlignment == taRightJustify) OffsetRect(&Text, 1, 0);
  if (FFocusFrame && Focused()) C->DrawFocusRect(Text);
}

void TwkFlatCustomBtn::Present(TBitmap* Image) {
  Canvas()->Draw(0, 0, Image);
  // Comes after the image is on the control, so a handler can draw on top of it through Canvas.
  if (OnPaint) OnPaint(this);
}

// --- radio button ------------------------------------------------------------------

TwkFlatCustomRadioButton::TwkFlatCustomRadioButton(TComponent* AOwner) : TwkFlatCustomBtn(AOwner) {
  ControlStyle = csSetCaption | csDoubleClicks;
  SetAlignment(taLeftJustify);
}

// A new window knows nothing of the check, so it is sent again from FChecked each time the window
// is created.
void TwkFlatCustomRadioButton::CreateWnd() {
  TwkFlatCustomBtn::CreateWnd();
  Perform(BM_SETCHECK, FChecked ? BST_CHECKED : BST_UNCHECKED);
}

// Stores the value before it visits the group. The others are called with false and return ahead
// of the loop, so the calls don't cascade. If A is checked and B is clicked, B is set, A is
// cleared without a Click, and then B raises Click, when the group is consistent again. Setting
// the present value does nothing at all.
void TwkFlatCustomRadioButton::SetChecked(bool Value) {
  if (Value == FChecked) return;
  FChecked = Value;
  SetTabStop(Value);
  if (HandleAllocated()) Perform(BM_SETCHECK, Value ? BST_CHECKED : BST_UNCHECKED);
  Invalidate();
  if (!Value) return;
  if (TWinControl* parent = Parent())
    for (int i = 0; i < parent->ControlCount(); ++i) {
      auto* other = dynamic_cast<TwkFlatCustomRadioButton*>(parent->Controls(i));
      if (other && other != this && other->GroupIndex() == GroupIndex()) other->SetChecked(false);
    }
  Click();
}

void TwkFlatCustomRadioButton::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_SETFOCUS:
      // Moving the focus onto a radio button selects it.
      SetChecked(true);
      break;
    case CN_COMMAND:
      if (HIWORD(Message.WParam) == BN_CLICKED) SetChecked(true);
      if (HIWORD(Message.WParam) == BN_DOUBLECLICKED) DblClick();
      // Returns without the base class, so the notification has no effect beyond the two lines
      // above.
      return;
    case CM_DIALOGCHAR:
      if (IsAccel(static_cast<char32_t>(Message.WParam), Caption()) && CanFocus()) {
        // No SetChecked is needed: the focus brings WM_SETFOCUS, which checks the button.
        SetFocus();
        Message.Result = 1;
        return;
      }
      break;
    default:
      break;
  }
  TwkFlatCustomBtn::WndProc(Message);
}

void TwkFlatCustomRadioButton::DrawControl() {
  TRect box, text;
  const auto image = StartImage(12, 1, 16, box, text);
  TCanvas* c = image->Canvas();
  c->Pen->SetColor(Color());
  const TColor fill = Enabled() ? GlyphBkColor() : Color();
  c->Brush->SetColor(fill);
  c->Ellipse(box);
  // Ellipse draws its rim with the pen in the control's colour, so the rim pixels are filled in
  // here to make the disc complete.
  PaintMask(c, box.left, box.top, kRadioOutline, 12, [&](char d) { return d == '1' || d == '2' ? fill : clNone; });
  if (FChecked) PaintMark(c, box, kRadioMarks[GlyphType()], GlyphColor());

  const bool active = Active();
  // The digits stand for the sides of the ring: 1 is the outer and 3 the inner upper left, 4 the
  // outer and 2 the inner lower right. Dark colours for 1 and 3 look sunken, light ones raised.
  const auto ring = [&](TColor One, TColor Two, TColor Three, TColor Four) {
    PaintMask(c, box.left, box.top, kRadioRing, 12, [&](char d) {
      return d == '1' ? One : d == '2' ? Two : d == '3' ? Three : d == '4' ? Four : clNone;
    });
  };
  const auto outline = [&](bool Thick) {
    PaintMask(c, box.left, box.top, kRadioOutline, 12,
              [&](char d) { return d == '1' || (Thick && d == '2') ? FrameColor() : clNone; });
  };
  switch (FrameStyle()) {
    case wkbtNormal: ring(0x808080, 0xE0E0E0, clBlack, clWhite); break;
    case wkbtFlat: if (active) ring(0x808080, 0xE0E0E0, clBlack, clWhite); break;
    case wkbtFlatFocusFrame: if (active) outline(false); break;
    case wkbtAlwaysFlatFocusFrame: outline(false); break;
    case wkbtFlatThickFrame: if (active) outline(true); break;
    case wkbtAlwaysFlatThickFrame: outline(true); break;
    case wkbtFlatRaised: if (active) ring(clWhite, 0x808080, 0xE0E0E0, clBlack); break;
    case wkbtAlwaysFlatRaised: ring(clWhite, 0x808080, 0xE0E0E0, clBlack); break;
    case wkbtFlatShadow:
    case wkbtAlwaysFlatShadow:
      if (FrameStyle() == wkbtAlwaysFlatShadow || active) {
        c->Pen->SetColor(ShadowColor());
        c->Pen->SetWidth(1);
        // The arcs run counterclockwise from the bottom to the top, through the right side. They
        // share the upper left corner while the right and then the bottom edge move out by a
        // pixel, which thickens the shadow at the lower right.
        const int L = box.left, T = box.top, R = box.right, B = box.bottom, h = (R - L) / 2;
        // The x of the start and end points is h, not L + h.
        c->Arc(L, T - 1, R + 1, B + 1, h - 2, B, h + 3, T);
        c->Arc(L, T - 1, R + 2, B + 1, h - 2, B, h + 4, T);
        c->Arc(L, T - 1, R + 2, B + 2, h - 3, B, h + 4, T);
      }
      break;
    case wkbtAlwaysFlat: break;
  }
  // Comes after the glyph because it leaves the brush clear and changes the font of the canvas.
  DrawCaption(c, text);
  Present(image.get());
}

// --- check box ---------------------------------------------------------------------

TwkFlatCustomCheckBox::TwkFlatCustomCheckBox(TComponent* AOwner) : TwkFlatCustomBtn(AOwner) {
  ControlStyle = csSetCaption | csDoubleClicks;
  SetAlignment(taLeftJustify);
  SetTabStop(true);
}

void TwkFlatCustomCheckBox::CreateParams(TCreateParams& Params) {
  TwkFlatCustomBtn::CreateParams(Params);
  // The window class no longer repaints on a size change; WndProc does it on WM_SIZE.
  Params.WindowClassStyle &= ~static_cast<DWORD>(CS_HREDRAW | CS_VREDRAW);
}

void TwkFlatCustomCheckBox::CreateWnd() {
  TwkFlatCustomBtn::CreateWnd();
  // Sends the enum value as it is, so the order of TCheckBoxState has to match the BST_ constants.
  Perform(BM_SETCHECK, static_cast<WPARAM>(FState));
}

// Contains no Invalidate because Click, overridden below, does it. An equal value raises no
// OnClick.
void TwkFlatCustomCheckBox::SetState(TCheckBoxState Value) {
  if (Value == FState) return;
  FState = Value;
  if (HandleAllocated()) Perform(BM_SETCHECK, static_cast<WPARAM>(Value));
  Click();
}

void TwkFlatCustomCheckBox::Click() {
  TwkFlatCustomBtn::Click();
  // Repaints after the handler has run, so the picture shows a state the handler may have set
  // itself.
  Invalidate();
}

void TwkFlatCustomCheckBox::Toggle() {
  if (!CanFocus()) return;
  switch (FState) {
    case cbUnchecked: SetState(FAllowGrayed ? cbGrayed : cbChecked); break;
    case cbChecked: SetState(cbUnchecked); break;
    case cbGrayed: SetState(cbChecked); break;
  }
}

void TwkFlatCustomCheckBox::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case CN_COMMAND:
      if (HIWORD(Message.WParam) == BN_CLICKED) Toggle();
      return;
    case CM_DIALOGCHAR:
      if (IsAccel(static_cast<char32_t>(Message.WParam), Caption()) && CanFocus()) {
        SetFocus();
        // Unlike the radio button, gaining the focus changes nothing here, so the toggle is
        // explicit. The test covers a focus that did not arrive or was moved on at once.
        if (Focused()) Toggle();
        Message.Result = 1;
        return;
      }
      break;
    case WM_SIZE:
      TwkFlatCustomBtn::WndProc(Message);
      Invalidate();
      return;
    default:
      break;
  }
  TwkFlatCustomBtn::WndProc(Message);
}

void TwkFlatCustomCheckBox::DrawControl() {
  TRect box, text;
  const auto image = StartImage(13, 0, 17, box, text);
  TCanvas* c = image->Canvas();
  FillRectIn(c, box, Enabled() ? GlyphBkColor() : Color());
  if (FState == cbChecked) PaintMark(c, box, kCheckMarks[GlyphType()], Enabled() ? GlyphColor() : 0x808080);
  if (FState == cbGrayed) {
    // A grey dot pattern on the box's fill.
    TRect inner = box;
    InflateRect(&inner, -2, -2);
    // White pixels of the pattern are replaced by the brush colour, which is still the box's fill
    // from FillRectIn above.
    c->BrushCopy(inner, RasterFontGlyph(), TRect(0, 0, 10, 10), clWhite);
  }

  const bool active = Active();
  const int L = box.left, T = box.top, R = box.right, B = box.bottom;
  // BF_ADJUST shrinks r after each edge, so the second one lies inside the first. For a box from 0
  // to 13, r becomes 1 to 12 and then ends at 11 on the right and bottom. The sunken form closes
  // the inner upper left with a black line.
  const auto bevel = [&](bool Sunken) {
    c->Pen->SetColor(clBlack);
    if (!Sunken) {
      c->Brush->SetStyle(bsSolid);
      c->Brush->SetColor(clBtnFace);
    }
    RECT r = box;
    DrawEdge(c->Handle(), &r, Sunken ? BDR_SUNKENOUTER : BDR_RAISEDOUTER, BF_RECT | BF_ADJUST);
    DrawEdge(c->Handle(), &r, Sunken ? BDR_SUNKENINNER : BDR_RAISEDINNER, BF_RIGHT | BF_BOTTOM | BF_ADJUST);
    if (Sunken) c->Polyline({TPoint(r.left, r.bottom - 1), TPoint(r.left, r.top), TPoint(r.right, r.top)});
  };
  const auto shadow = [&](bool Shown) {
    c->Pen->SetColor(clBlack);
    // These bands are painted even when no shadow is shown, so the inactive flat shadow style
    // still has an edge in NonShadowColor.
    for (const TRect& r : {TRect(L, B - 3, L + 3, B), TRect(R - 3, T, R, T + 3), TRect(R - 3, T, R, B),
                           TRect(L, B - 3, R, B)})
      FillRectIn(c, r, NonShadowColor());
    if (!Shown) return;
    // The strips start 2 pixels in from the corner, which sets the shadow off to the lower right.
    FillRectIn(c, TRect(L + 2, B - 2, R, B), ShadowColor());
    FillRectIn(c, TRect(R - 2, T + 2, R, B), ShadowColor());
  };
  const auto outline = [&](bool Thick) {
    c->Pen->SetColor(FrameColor());
    // Right and bottom are exclusive, hence the - 1. In a box from 0 to 13 the first frame runs at
    // 0 and 12, the second at 1 and 11.
    for (int i = 0; i < (Thick ? 2 : 1); ++i)
      c->Polyline({TPoint(L + i, T + i), TPoint(L + i, B - 1 - i), TPoint(R - 1 - i, B - 1 - i),
                   TPoint(R - 1 - i, T + i), TPoint(L + i, T + i)});
  };
  switch (FrameStyle()) {
    case wkbtNormal: bevel(true); break;
    case wkbtFlat: if (active) bevel(true); break;
    case wkbtFlatFocusFrame: if (active) outline(false); break;
    case wkbtAlwaysFlatFocusFrame: outline(false); break;
    case wkbtFlatThickFrame: if (active) outline(true); break;
    case wkbtAlwaysFlatThickFrame: outline(true); break;
    case wkbtFlatRaised: if (active) bevel(false); break;
    case wkbtAlwaysFlatRaised: bevel(false); break;
    case wkbtFlatShadow: shadow(active); break;
    case wkbtAlwaysFlatShadow: shadow(true); break;
    case wkbtAlwaysFlat: break;
  }
  DrawCaption(c, text);
  Present(image.get());
}

/*
 * Runs and paints colour push buttons whose face is composed in an off-screen bitmap and then
 * copied to the control in one step. Mouse, key and focus messages set the shared flags FHover,
 * FDown and FTracking, and the paint code reads them to choose the bevel, the caption offset and
 * the glyph image. A template base holds the mouse tracking, hover logic and caption drawing for a
 * windowed and a windowless button. The windowed one adds keyboard, focus and dialog handling, the
 * windowless one transparency. The glyph button cuts its state images before painting, so glyph
 * settings that affect them go through PrepareGlyphs.
 */
#include "wAnimate.h"

#include "Gdi.h"
#include "TBitmap.h"
#include "TCanvas.h"
#include "InputState.h"
#include "TForm.h"

#include <algorithm>

namespace {

constexpr TColor DisabledTextColor = clGray;

// An off-screen bitmap of the control's size for composing the face.
std::unique_ptr<TBitmap> faceBitmap(int W, int H) {
  // Both Paint methods return early for a width or height of zero or less, so W and H are positive
  // here.
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(pf24bit);
  b->SetSize(W, H);
  return b;
}

// The right and bottom edges of R are exclusive, so TRect(0, 0, W, H) covers exactly W by H
// pixels. The brush stays solid and in this colour afterwards.
void fill(TCanvas* Canvas, const TRect& R, TColor Color) {
  Canvas->Brush->SetStyle(bsSolid);
  Canvas->Brush->SetColor(Color);
  Canvas->FillRect(R);
}

// Columns [x, x + w) of the source, as a new bitmap of the source's height.
void cutImage(TBitmap& Target, const TBitmap& Source, int X, int W) {
  Target.SetPixelFormat(pf24bit);
  Target.SetSize(W, Source.Height());
  BitBlt(Target.Canvas()->Handle(), 0, 0, W, Source.Height(), Source.Canvas()->Handle(), X, 0, SRCCOPY);
}

}  // namespace

void DrawTransparentBitmap(TCanvas* Canvas, TBitmap* Bitmap, int X, int Y, TColor Transparent) {
  if (!Canvas || !Bitmap || Bitmap->Empty()) return;
  const int w = Bitmap->Width(), h = Bitmap->Height();
  // ColorToRGB turns a system colour such as clBtnFace into the real RGB value that TransparentBlt
  // compares pixels with. Equal source and target sizes mean no stretching.
  TransparentBlt(Canvas->Handle(), X, Y, w, h, Bitmap->Canvas()->Handle(), 0, 0, w, h, ColorToRGB(Transparent));
}

// --- shared by both kinds -------------------------------------------------------------

template <class Base>
TColorButtonBase<Base>::TColorButtonBase(TComponent* AOwner) : Base(AOwner) {
  // Base is a template parameter, so its members need this-> to be found. A virtual call made here
  // does not reach overrides in derived classes, such as the SetBounds of TwNWColorBtn, because
  // those parts are not constructed yet.
  this->SetBounds(0, 0, 89, 33);
  this->SetColor(clWindow);
}

template <class Base>
void TColorButtonBase<Base>::SetHorzAlign(wbHorzAlign Value) {
  FHorzAlign = Value;
  this->Repaint();
}

template <class Base>
void TColorButtonBase<Base>::SetMultipleLines(bool Value) {
  FMultipleLines = Value;
  this->Repaint();
}

template <class Base>
void TColorButtonBase<Base>::SetWordWrap(bool Value) {
  FWordWrap = Value;
  this->Repaint();
}

template <class Base>
void TColorButtonBase<Base>::SetAlignment(TAlignment Value) {
  if (Value == FAlignment) return;
  FAlignment = Value;
  this->Repaint();
}

template <class Base>
void TColorButtonBase<Base>::SetHighLightColor(TColor Value) {
  if (Value == FHighLightColor) return;
  FHighLightColor = Value;
  this->Repaint();
}

template <class Base>
void TColorButtonBase<Base>::SetShadowColor(TColor Value) {
  if (Value == FShadowColor) return;
  FShadowColor = Value;
  this->Repaint();
}

template <class Base>
void TColorButtonBase<Base>::SetFlat(bool Value) {
  if (Value == FFlat) return;
  FFlat = Value;
  // Must follow the assignment, since UpdateHover tests FFlat. When a windowed button leaves the
  // flat mode, UpdateHover returns at once and FHover may stay stale; BevelShown does not look at
  // it then.
  UpdateHover();
  this->Repaint();
}

// FHover is first set to the opposite of the wanted state, because WndProc accepts an enter
// message only while the flag is false and a leave message only while it is true. With the cursor
// over the button, FHover becomes false, CM_MOUSEENTER is sent, and its handler sets the flag to
// true and repaints.
template <class Base>
void TColorButtonBase<Base>::UpdateHover() {
  if (!this->Enabled() || (!FFlat && !FHoverAlways)) return;
  POINT p{};
  GetCursorPos(&p);
  const bool over = FindDragTarget(TPoint(p.x, p.y), true) == this;
  FHover = !over;
  this->Perform(over ? CM_MOUSEENTER : CM_MOUSELEAVE);
}

template <class Base>
void TColorButtonBase<Base>::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  Base::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft || !this->Enabled()) return;
  // Client coordinates run from 0 to size - 1: in a client area 89 wide, X = 88 is inside and X =
  // 89 is not.
  if (X < 0 || Y < 0 || X >= this->ClientWidth() || Y >= this->ClientHeight()) return;
  if (!FDown) {
    // Runs before the flags are set because TwColorBtn takes the focus here, and its
    // CM_FOCUSCHANGED handler can clear FDown and FTracking.
    Pressing();
    FDown = true;
    this->Repaint();
  }
  // Also set when the space bar already holds the button down; the key release then leaves the
  // click to the mouse.
  FTracking = true;
}

template <class Base>
void TColorButtonBase<Base>::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  Base::MouseUp(Button, Shift, X, Y);
  if (!FTracking) return;
  FDown = false;
  // Has to be cleared before UpdateHover, since the CM_MOUSELEAVE handler ignores the message
  // while tracking and the hover look would stay after a release outside.
  FTracking = false;
  this->Repaint();
  UpdateHover();
}

template <class Base>
void TColorButtonBase<Base>::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    // While the mouse button is held, the face follows the cursor: dragging out clears FDown but
    // keeps FTracking, so dragging back in presses it again. The coordinates are read as signed
    // values because a captured mouse can report negative ones.
    case WM_MOUSEMOVE: {
      if (!FHover) UpdateHover();
      if (!FTracking) break;
      const int x = GET_X_LPARAM(Message.LParam), y = GET_Y_LPARAM(Message.LParam);
      const bool inside = x >= 0 && y >= 0 && x < this->ClientWidth() && y < this->ClientHeight();
      if (inside != FDown) {
        FDown = inside;
        this->Repaint();
      }
      this->MouseMove(uidetail::ShiftFromKeys(Message.WParam), x, y);
      return;
    }
    case WM_RBUTTONUP:
      if (FFlat && this->PopupMenu) {
        // The hover look is dropped before the base class handles the right click, then worked out
        // again from wherever the cursor is by that time.
        FHover = false;
        this->Repaint();
        Base::WndProc(Message);
        UpdateHover();
        return;
      }
      break;
    case CM_MOUSEENTER:
      if (Message.LParam == 0 && (FFlat || FHoverAlways) && !FHover && this->Enabled()) {
        FHover = true;
        this->Repaint();
      }
      break;
    // Ignored during tracking, so a flat button dragged off keeps its hover state until MouseUp
    // recomputes it.
    case CM_MOUSELEAVE:
      if (Message.LParam == 0 && (FFlat || FHoverAlways) && FHover && !FTracking) {
        FHover = false;
        this->Repaint();
      }
      break;
    case CM_TEXTCHANGED:
    case CM_FONTCHANGED:
    case CM_SYSCOLORCHANGE:
      Base::WndProc(Message);
      this->Repaint();
      return;
    case CM_ENABLEDCHANGED:
      Base::WndProc(Message);
      // For a disabled button this returns at once and FHover keeps its value. BevelShown and
      // PaintGlyph test Enabled() before the flag, so no hover look appears; enabling the button
      // recomputes it.
      UpdateHover();
      this->Repaint();
      return;
    default: break;
  }
  Base::WndProc(Message);
}

// FTracking is tested besides FDown so that the bevel stays while a press is dragged outside, when
// FDown is already false.
template <class Base>
bool TColorButtonBase<Base>::BevelShown() const {
  return !FFlat || (FHover && this->Enabled()) || FTracking || FDown;
}

// For an 89 by 33 button and d = 0, W1 is 88 and H1 is 32. The shadow colour takes the outer left
// and top lines and the inner right and bottom ones at 87 and 31; the other two calls draw the
// inner left and top lines at 1 and the outer right and bottom ones at 88 and 32. FDown swaps
// black and highlight, which makes the face look sunken. The order matters at the corners, where
// later lines paint over earlier ones.
template <class Base>
void TColorButtonBase<Base>::PaintBevel(TCanvas* c, int d) const {
  const int W1 = this->Width() - 1, H1 = this->Height() - 1;
  c->Pen->SetWidth(1);
  c->Pen->SetColor(FShadowColor);
  c->Polyline({TPoint(d, H1 - d), TPoint(d, d), TPoint(W1 - d, d)});
  c->Polyline({TPoint(W1 - 1 - d, d + 1), TPoint(W1 - 1 - d, H1 - 1 - d), TPoint(d, H1 - 1 - d)});
  c->Pen->SetColor(FDown ? clBlack : FHighLightColor);
  c->Polyline({TPoint(d + 1, H1 - d), TPoint(d + 1, d + 1), TPoint(W1 - d, d + 1)});
  c->Pen->SetColor(FDown ? FHighLightColor : clBlack);
  c->Polyline({TPoint(W1 - d, d), TPoint(W1 - d, H1 - d), TPoint(d, H1 - d)});
}

template <class Base>
UINT TColorButtonBase<Base>::CaptionFlags() const {
  // DrawText honours DT_VCENTER and DT_BOTTOM only together with DT_SINGLELINE, so this choice
  // takes effect while MultipleLines is off.
  UINT flags = FHorzAlign == wbha_Top ? DT_TOP : FHorzAlign == wbha_Bottom ? DT_BOTTOM : DT_VCENTER;
  if (!FMultipleLines) flags |= DT_SINGLELINE;
  if (FWordWrap) flags |= DT_WORDBREAK;
  return flags | AlignmentFlags(FAlignment);
}

// Must run before PaintCaption, which draws with the font colour left here. For an enabled button
// it changes nothing, so the caption keeps the control's own font colour.
template <class Base>
void TColorButtonBase<Base>::PaintDisabledShadow(TCanvas* c, const TRect& R, UINT Flags) const {
  if (this->Enabled()) return;
  TRect shifted = R;
  OffsetRect(&shifted, 1, 1);
  c->Brush->SetStyle(bsClear);
  c->Font->SetColor(clWhite);
  DrawText(c->Handle(), this->Caption().c_str(), -1, &shifted, Flags);
  c->Font->SetColor(DisabledTextColor);
}

template <class Base>
void TColorButtonBase<Base>::PaintCaption(TCanvas* c, TRect R, UINT Flags) const {
  // The clear brush keeps DrawText from painting a background box over the face or the glyph.
  c->Brush->SetStyle(bsClear);
  DrawText(c->Handle(), this->Caption().c_str(), -1, &R, Flags);
}

// The member definitions live in this file and the header declares these instantiations extern, so
// a further base class needs its own line here to link.
template class TColorButtonBase<TCustomControl>;
template class TColorButtonBase<TGraphicControl>;

// --- TwColorBtn ----------------------------------------------------------------------

TwColorBtn::TwColorBtn(TComponent* AOwner) : TColorButtonBase<TCustomControl>(AOwner) {
  ControlStyle = csCaptureMouse | csClickEvents | csSetCaption | csOpaque | csDoubleClicks;
  SetTabStop(true);
}

void TwColorBtn::SetShowFocus(bool Value) {
  FShowFocus = Value;
  Repaint();
}

void TwColorBtn::SetDefaultLook(TwkDefLook Value) {
  if (Value == FDefaultLook) return;
  FDefaultLook = Value;
  Repaint();
}

void TwColorBtn::SetDefault(bool Value) {
  FDefault = Value;
  // Without a window the stored flag is enough: CreateParams and CreateWnd read it when the window
  // is made.
  if (!HandleAllocated()) return;
  // Every button of the form recomputes which one Enter would press.
  if (TForm* form = GetParentForm(this))
    form->Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(form->ActiveControl()));
}

// The message is sent only if the type bits differ. It arrives in this class's own WndProc, which
// changes the window style.
void TwColorBtn::SetButtonStyle(bool ADefault) {
  const DWORD style = ADefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
  if (HandleAllocated() && (WindowStyle() & BS_TYPEMASK) != style) Perform(BM_SETSTYLE, style, 1);
}

void TwColorBtn::CreateParams(TCreateParams& Params) {
  TColorButtonBase<TCustomControl>::CreateParams(Params);
  Params.Style = (Params.Style & ~DWORD(BS_TYPEMASK)) | (FDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
}

void TwColorBtn::CreateWnd() {
  TColorButtonBase<TCustomControl>::CreateWnd();
  // Starting value until the first CM_FOCUSCHANGED decides it from the focused control.
  FActive = FDefault;
}

void TwColorBtn::TakeFocus() {
  if (CanFocus()) SetFocus();
}

void TwColorBtn::Pressing() { TakeFocus(); }

// The press state is cleared and the face repainted before the base class's Click runs.
// ModalResult reaches the form before that too, so code run by the click can still replace it.
void TwColorBtn::Click() {
  FHover = false;
  UpdateHover();
  FDown = false;
  FTracking = false;
  Repaint();
  if (TForm* form = GetParentForm(this)) form->SetModalResult(ModalResult);
  TColorButtonBase<TCustomControl>::Click();
}

void TwColorBtn::Paint() {
  const int W = Width(), H = Height(), W1 = W - 1, H1 = H - 1;
  if (W <= 0 || H <= 0) return;
  const bool framed = FDefaultLook == dlFrame && Marked();
  // The black frame takes the outermost pixels, so the bevel and the focus rectangle move in by
  // one.
  const int d = framed ? 1 : 0;
  std::unique_ptr<TBitmap> face = faceBitmap(W, H);
  TCanvas* c = face->Canvas();
  fill(c, TRect(0, 0, W, H), Color());
  if (BevelShown()) PaintBevel(c, d);
  if (framed) {
    c->Pen->SetColor(clBlack);
    c->Polyline({TPoint(0, 0), TPoint(W1, 0), TPoint(W1, H1), TPoint(0, H1), TPoint(0, 0)});
  }
  // A margin of 5 pixels on each side: 89 by 33 gives (5, 5, 84, 28), with right and bottom
  // exclusive.
  TRect r(5, 5, W1 - 4, H1 - 4);
  c->Font->Assign(*Font());
  // Changes the face canvas's font after Assign, not the control's own. The style set is replaced,
  // so with dlBold it is either bold alone or empty.
  if (FDefaultLook == dlBold) c->Font->SetStyle(Marked() ? TFontStyles() << fsBold : TFontStyles());
  if (Enabled() && FDown) OffsetRect(&r, 1, 1);
  const UINT flags = CaptionFlags();
  PaintDisabledShadow(c, r, flags);
  PaintCaption(c, r, flags);
  if (Focused() && Enabled() && FShowFocus) {
    TRect f(0, 0, W, H);
    InflateRect(&f, -(3 + d), -(3 + d));
    c->DrawFocusRect(f);
  }
  Canvas()->Draw(0, 0, face.get());
  // Runs after the face has been copied, so drawing done by the handler on the control's canvas
  // stays on top.
  if (OnPaint) OnPaint(this);
}

void TwColorBtn::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_ERASEBKGND:
      // Reports the background as erased. Paint covers the whole client area, so erasing it first
      // would only add flicker.
      Message.Result = 1;
      return;
    case BM_SETSTYLE:
      // No native button stands behind it: only the style bits change.
      SetWindowStyle((WindowStyle() & ~DWORD(BS_TYPEMASK)) | (DWORD(Message.WParam) & BS_TYPEMASK));
      return;
    case WM_KEYDOWN:
      // The space bar presses the button; it goes no further.
      if (Message.WParam != VK_SPACE) break;
      // Holding the key repeats WM_KEYDOWN; the test lets just the first one act. FTracking =
      // false marks the press as the keyboard's, which WM_KEYUP checks before it clicks.
      if (!FDown) {
        TakeFocus();
        UpdateHover();
        FTracking = false;
        FDown = true;
        Repaint();
      }
      return;
    case WM_KEYUP:
      if (Message.WParam != VK_SPACE) break;
      if (FDown && !FTracking) {
        Click();
        FDown = false;
        UpdateHover();
        Repaint();
      }
      return;
    case CN_KEYDOWN:
      if (Message.WParam == VK_RETURN && Focused() && CanFocus()) {
        Message.Result = 1;
        Click();
        return;
      }
      break;
    case CM_DIALOGKEY:
      // FActive is passed rather than FDefault, so a Default button gives up Enter while another
      // TwColorBtn has the focus.
      if (IsButtonDialogKey(Message.WParam, FActive, Cancel) && CanFocus()) {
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
    case CN_COMMAND:
      if (HIWORD(Message.WParam) == BN_CLICKED) {
        Click();
        return;
      }
      break;
    case CM_FOCUSCHANGED: {
      auto* focused = reinterpret_cast<TControl*>(Message.LParam);
      // With a default button A and a plain button B, focus on B makes B active and A not; focus
      // on an edit field makes A active again. A null focused control fails the cast and falls
      // back to FDefault.
      FActive = dynamic_cast<TwColorBtn*>(focused) ? focused == this : FDefault;
      SetButtonStyle(FActive);
      // A press does not outlive the focus, so a later key release or mouse move cannot act on it.
      if (!Focused()) {
        FDown = false;
        FTracking = false;
      }
      UpdateHover();
      TColorButtonBase<TCustomControl>::WndProc(Message);
      Repaint();
      return;
    }
    case CM_MOUSEENTER:
      // After taking the focus, the message still goes on to the base class, which sets the hover
      // flag.
      if (AutoFocus && Message.LParam == 0 && !Focused() && CanFocus()) SetFocus();
      break;
    default: break;
  }
  TColorButtonBase<TCustomControl>::WndProc(Message);
}

// --- TwNWColorBtn --------------------------------------------------------------------

TwNWColorBtn::TwNWColorBtn(TComponent* AOwner) : TColorButtonBase<TGraphicControl>(AOwner) {
  ControlStyle = csCaptureMouse | csClickEvents | csSetCaption | csOpaque;
  FHoverAlways = true;
}

void TwNWColorBtn::SetLeftOffSet(int Value) {
  if (Value == FLeftOffSet) return;
  FLeftOffSet = Value;
  Repaint();
}

void TwNWColorBtn::SetTopOffSet(int Value) {
  if (Value == FTopOffSet) return;
  FTopOffSet = Value;
  Repaint();
}

void TwNWColorBtn::SetFrame(bool Value) {
  if (Value == FFrame) return;
  FFrame = Value;
  UpdateHover();
  Repaint();
}

void TwNWColorBtn::SetMovement(bool Value) {
  if (Value == FMovement) return;
  FMovement = Value;
  UpdateHover();
  Repaint();
}

void TwNWColorBtn::SetTransparent(bool Value) {
  if (Value == FTransparent) return;
  FTransparent = Value;
  // csOpaque declares that the control covers its whole area. In transparent mode Paint copies the
  // pixels beneath, so the flag has to go.
  if (Value)
    ControlStyle &= ~unsigned(csOpaque);
  else
    ControlStyle |= csOpaque;
  FHover = false;
  UpdateHover();
  Repaint();
}

void TwNWColorBtn::SetGlassValue(uint8_t Value) {
  FGlassValue = Value;
  Repaint();
}

void TwNWColorBtn::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  TColorButtonBase<TGraphicControl>::SetBounds(ALeft, ATop, AWidth, AHeight);
  Repaint();
}

TColor TwNWColorBtn::GrayOf(TColor Color) {
  const COLORREF c = ColorToRGB(Color);
  // Adding 1 before dividing rounds to the nearest value: a sum of 254 gives 85, a sum of 253
  // gives 84. The largest sum, 765, gives 255 and still fits a BYTE.
  const BYTE g = static_cast<BYTE>((GetRValue(c) + GetGValue(c) + GetBValue(c) + 1) / 3);
  return static_cast<TColor>(PALETTERGB(g, g, g));
}

void TwNWColorBtn::Click() {
  UpdateHover();
  FDown = false;
  FTracking = false;
  Repaint();
  TColorButtonBase<TGraphicControl>::Click();
}

// The layers go down in a fixed order: background, bevel, white copy of a disabled caption, glyph,
// caption. The glyph therefore covers the white copy, and the caption lies over the glyph.
void TwNWColorBtn::Paint() {
  const int W = Width(), H = Height();
  if (W <= 0 || H <= 0) return;
  std::unique_ptr<TBitmap> face = faceBitmap(W, H);
  TCanvas* c = face->Canvas();
  if (FTransparent) {
    // What lies beneath: the parent has painted itself before its graphic children.
    BitBlt(c->Handle(), 0, 0, W, H, Canvas()->Handle(), 0, 0, SRCCOPY);
    if (FGlassValue > 0) {
      std::unique_ptr<TBitmap> glass = faceBitmap(W, H);
      fill(glass->Canvas(), TRect(0, 0, W, H), GrayOf(static_cast<TColor>(RGB(FGlassValue, FGlassValue, FGlassValue))));
      // SRCPAINT ORs the channels: a glass value of 0x40 over 0x81 gives 0xC1, and 0xFF stays
      // 0xFF.
      c->SetCopyMode(SRCPAINT);
      c->Draw(0, 0, glass.get());
      c->SetCopyMode(SRCCOPY);
    }
  } else {
    fill(c, TRect(0, 0, W, H), Color());
  }
  if (FFrame && BevelShown()) PaintBevel(c, 0);
  TRect r(FLeftOffSet, FTopOffSet, W - FLeftOffSet, H - FTopOffSet);
  if (Moved()) OffsetRect(&r, 1, 1);
  AdjustCaptionRect(r);
  c->Font->Assign(*Font());
  const UINT flags = CaptionFlags();
  PaintDisabledShadow(c, r, flags);
  PaintGlyph(c);
  PaintCaption(c, r, flags);
  Canvas()->Draw(0, 0, face.get());
  if (OnPaint) OnPaint(this);
}

void TwNWColorBtn::WndProc(TMessage& Message) {
  if (Message.Msg == CM_DIALOGCHAR) {
    if (IsAccel(static_cast<char32_t>(Message.WParam), Caption())) {
      Click();
      Message.Result = 1;
      return;
    }
  }
  TColorButtonBase<TGraphicControl>::WndProc(Message);
}

// --- TwNWBitColBtn -------------------------------------------------------------------

TwNWBitColBtn::TwNWBitColBtn(TComponent* AOwner)
    : TwNWColorBtn(AOwner),
      FGlyph(std::make_unique<TBitmap>()),
      FUp(std::make_unique<TBitmap>()),
      FDisabled(std::make_unique<TBitmap>()),
      FDownImage(std::make_unique<TBitmap>()),
      FHoverImage(std::make_unique<TBitmap>()),
      FCurrent(std::make_unique<TBitmap>()) {}

// Defined here because the header only forward-declares TBitmap, and unique_ptr needs the complete
// type to delete it.
TwNWBitColBtn::~TwNWBitColBtn() = default;

void TwNWBitColBtn::SetGlyph(const TBitmap* Value) {
  if (Value)
    FGlyph->Assign(Value);
  else
    FGlyph->SetSize(0, 0);
  PrepareGlyphs();
}

void TwNWBitColBtn::SetNumGlyphs(int Value) {
  // PrepareGlyphs divides by this number, so it must not be 0; a value of 0 becomes 1 and 9
  // becomes 4.
  FNumGlyphs = std::clamp(Value, 1, 4);
  PrepareGlyphs();
}

void TwNWBitColBtn::SetTransparentColor(TColor Value) {
  FTransparentColor = Value;
  // Must be off before PrepareGlyphs runs, or ReadAutoBackColor would replace the colour just set
  // with a pixel of the glyph.
  FAutoBackColor = false;
  PrepareGlyphs();
}

void TwNWBitColBtn::SetBitmapWhere(tBitWhere Value) {
  FBitmapWhere = Value;
  Repaint();
}

void TwNWBitColBtn::SetAutoBackColor(bool Value) {
  FAutoBackColor = Value;
  PrepareGlyphs();
}

void TwNWBitColBtn::SetGlyphMargin(unsigned Value) {
  FGlyphMargin = Value;
  PrepareGlyphs();
}

void TwNWBitColBtn::SetTextOnTop(bool Value) {
  FTextOnTop = Value;
  PrepareGlyphs();
}

void TwNWBitColBtn::Loaded() {
  TwNWColorBtn::Loaded();
  PrepareGlyphs();
}

// Needs FUp to be cut already; with an empty up image the former colour stays. PaintGlyph calls it
// too, so a corner pixel changed through UpImage() counts at the next paint.
void TwNWBitColBtn::ReadAutoBackColor() {
  if (FAutoBackColor && !FUp->Empty()) FTransparentColor = FUp->Canvas()->Pixel(0, FUp->Height() - 1);
}

// Cuts the glyph into equal columns and ignores a remainder. A glyph 64 wide with 4 images gives w
// = 16: up starts at 0, disabled at 16, down at 32, hover at 48. States without an image of their
// own use the up image, except disabled, which is then embossed. A glyph 3 wide with 4 images
// gives w = 0 and is not cut.
void TwNWBitColBtn::PrepareGlyphs() {
  const int w = FGlyph->Width() / FNumGlyphs;
  if (FGlyph->Empty() || w < 1) {
    // No image can be cut: all states show the (empty) glyph.
    for (TBitmap* image : {FUp.get(), FDisabled.get(), FDownImage.get(), FHoverImage.get()}) image->Assign(FGlyph.get());
  } else {
    cutImage(*FUp, *FGlyph, 0, w);
    cutImage(*FDownImage, *FGlyph, FNumGlyphs >= 3 ? 2 * w : 0, w);
    cutImage(*FHoverImage, *FGlyph, FNumGlyphs == 4 ? 3 * w : 0, w);
    if (FNumGlyphs >= 2) {
      cutImage(*FDisabled, *FGlyph, w, w);
    } else {
      // Embossed from the up image: highlight one pixel down and right, shadow on top,
      // wherever the up image is black.
      const int h = FUp->Height();
      TBitmap mask;
      mask.Assign(FUp.get());
      mask.Canvas()->Brush->SetColor(clBlack);
      if (mask.Monochrome()) {
        mask.Canvas()->Font->SetColor(clWhite);
        mask.SetMonochrome(false);
        mask.Canvas()->Brush->SetColor(clWhite);
      }
      mask.SetMonochrome(true);
      FDisabled->SetPixelFormat(pf24bit);
      FDisabled->SetSize(w, h);
      TCanvas* c = FDisabled->Canvas();
      fill(c, TRect(0, 0, w, h), Color());
      for (const auto& pass : {std::make_pair(1, clBtnHighlight), std::make_pair(0, clBtnShadow)}) {
        // The brush is the pattern of the raster operation, which computes ((D xor P) and S) xor
        // D: white mask pixels take the brush colour, black ones leave the target as it is. The
        // text and background colours below make the monochrome mask expand to exactly black and
        // white.
        c->Brush->SetColor(pass.second);
        const HDC dc = c->Handle();
        SetTextColor(dc, RGB(0, 0, 0));
        SetBkColor(dc, RGB(255, 255, 255));
        BitBlt(dc, pass.first, pass.first, w, h, mask.Canvas()->Handle(), 0, 0, ROP_DSPDxax);
      }
    }
  }
  ReadAutoBackColor();
  Repaint();
}

void TwNWBitColBtn::AdjustCaptionRect(TRect& R) {
  if (FTextOnTop) return;
  // Computed in 64 bits so the unsigned margin cannot turn the sum into a wrapped value. With a
  // 16-pixel image and a margin of 5, room is 21, and a caption rectangle from 5 to 84 becomes 26
  // to 84 on the left or 5 to 63 on the right.
  const int64_t room = int64_t(FUp->Width()) + FGlyphMargin;
  if (FBitmapWhere == w_BWRight)
    R.right = static_cast<int>(R.right - room);
  else
    R.left = static_cast<int>(R.left + room);
}

void TwNWBitColBtn::PaintGlyph(TCanvas* c) {
  ReadAutoBackColor();
  // The order decides: a pressed button shows the down image even while it is hovered.
  const TBitmap* image = FDown                              ? FDownImage.get()
                         : !Enabled()                       ? FDisabled.get()
                         : FHover                           ? FHoverImage.get()
                                                            : FUp.get();
  if (image->Empty()) return;
  const int W1 = Width() - 1, H1 = Height() - 1, gw = image->Width(), gh = image->Height();
  // The 64-bit arithmetic lets x go below zero when the button is too narrow: W1 = 10, a 16-pixel
  // image and a margin of 5 give -11, and the image is clipped at the left.
  int64_t x = FBitmapWhere == w_BWRight ? int64_t(W1) - gw - FGlyphMargin : int64_t(FGlyphMargin);
  if (Moved()) ++x;
  int y = (H1 - gh) / 2 + 1;
  if (FDown && Movement()) ++y;
  // DrawTransparentBitmap takes a non-const bitmap, so it gets a copy and the state image stays
  // untouched.
  FCurrent->Assign(image);
  DrawTransparentBitmap(c, FCurrent.get(), static_cast<int>(x), y, FTransparentColor);
}

void TwNWBitColBtn::WndProc(TMessage& Message) {
  TwNWColorBtn::WndProc(Message);
  // The embossed disabled image has the button's Color() as its background, so a new colour means
  // building it again.
  if (Message.Msg == CM_COLORCHANGED) PrepareGlyphs();
}

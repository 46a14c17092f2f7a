/*
 * Draws the flat frames of an edit and a combo box, and fills two owner-drawn combo boxes with
 * colours and font faces. DrawwkEditFrame paints the outer band of a control; the DrawFrame
 * methods call it on a window DC after the base class has handled paint, focus or colour messages.
 * The colour and font lists are rebuilt whenever their window is created, and the selection is
 * then restored from a stored colour or name, not from an index. Each list entry carries its
 * colour or font type in the object slot, which the drawing and selection code reads back.
 */
#include "wEdit.h"

#include "DeviceContext.h"
#include "SysUtils.h"
#include "TBitmap.h"
#include "TCanvas.h"
#include "TFont.h"
#include "TScreen.h"
#include "TStrings.h"
#include "WinApi.h"
#include "wAnimate.h"

#include <QLineEdit>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>

namespace {

// Entry objects hold a number (a colour or a font type), never a pointer.
TObject* AsObject(uint32_t Value) { return reinterpret_cast<TObject*>(static_cast<uintptr_t>(Value)); }
// The reverse of AsObject. Going through an unsigned 32-bit value keeps a colour with its top bit
// set unchanged on the way in and out, without sign extension on 64 bits.
uint32_t ValueOf(TObject* Object) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(Object)); }

// The text-metric height of a font on the screen.
int TextMetricHeight(TFont* Font) {
  const HDC dc = GetDC(nullptr);
  const HGDIOBJ old = SelectObject(dc, Font->Handle());
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  // The DC gets its former font back before release, since it must not be handed back with the
  // control's font selected.
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return tm.tmHeight;
}

void Fill(HDC DC, const TRect& R, TColor Color) {
  // A GDI brush needs a real RGB value, so system colours are resolved first.
  const HBRUSH brush = CreateSolidBrush(ColorToRGB(Color));
  FillRect(DC, &R, brush);
  DeleteObject(brush);
}

void Line(HDC DC, std::initializer_list<POINT> Points) {
  Polyline(DC, Points.begin(), static_cast<int>(Points.size()));
}

}  // namespace

// Paints the 3-pixel band along the edges of R in two steps. First the band is cleared and,
// depending on the style, given a bevel or a shadow; then the line styles draw a frame on it. The
// plain flat variants show their decoration just while Active is true and the cleared band
// otherwise.
void DrawwkEditFrame(HDC DC, TRect R, const TwkEditFrameLook& Look, TColor Color, bool Active) {
  const int L = R.left, T = R.top, Rr = R.right, B = R.bottom;
  const TwkEditType s = Look.Style;
  // Painting goes straight to the window, so whatever the previous state left in the band has to
  // be wiped first.
  const auto clearBand = [&] {
    Fill(DC, TRect(L, T, L + 3, B), Color);
    Fill(DC, TRect(L, T, Rr, T + 3), Color);
    Fill(DC, TRect(Rr - 3, T, Rr, B), Color);
    Fill(DC, TRect(L, B - 3, Rr, B), Color);
  };
  const auto nonShadow = [&] {
    for (const TRect& r : {TRect(L, B - 3, L + 3, B), TRect(Rr - 3, T, Rr, T + 3), TRect(Rr - 3, T, Rr, B),
                           TRect(L, B - 3, Rr, B)})
      Fill(DC, r, Look.NonShadowColor);
  };
  // Two nested edges: BF_ADJUST moves r inwards by the first one, then the second covers the right
  // and bottom. The inner left and top get a button-face line, which the sunken form covers in
  // black and the raised form keeps.
  const auto bevel = [&](bool Sunken) {
    clearBand();
    RECT r = R;
    DrawEdge(DC, &r, Sunken ? BDR_SUNKENOUTER : BDR_RAISEDOUTER, BF_RECT | BF_ADJUST);
    Fill(DC, TRect(r.left, r.top, r.left + 1, r.bottom - 1), clBtnFace);
    Fill(DC, TRect(r.left, r.top, r.right - 1, r.top + 1), clBtnFace);
    DrawEdge(DC, &r, Sunken ? BDR_SUNKENINNER : BDR_RAISEDINNER, BF_RIGHT | BF_BOTTOM | BF_ADJUST);
    if (!Sunken) return;
    // A stock pen is merely selected and put back; it is not deleted.
    const HGDIOBJ old = SelectObject(DC, GetStockObject(BLACK_PEN));
    Line(DC, {{r.left, r.bottom - 1}, {r.left, r.top}, {r.right, r.top}});
    SelectObject(DC, old);
  };

  if (s == wketNormal || (s == wketFlat && Active)) {
    bevel(true);
  } else if ((s == wketFlatRaised && Active) || s == wketAlwaysFlatRaised) {
    bevel(false);
  } else if ((s == wketFlatShadow && Active) || s == wketAlwaysFlatShadow) {
    clearBand();
    nonShadow();
    Fill(DC, TRect(L + 2, B - 2, Rr, B), Look.ShadowColor);
    Fill(DC, TRect(Rr - 2, T + 2, Rr, B), Look.ShadowColor);
  } else if (s == wketFlatShadow) {
    clearBand();
    nonShadow();
  } else {
    clearBand();
  }

  // At most one of these four is true, since they test different styles. Their styles all took the
  // last branch above, so the band is clear when the lines are drawn.
  const bool adv = (s == wketAdvFocusFrame && Active) || s == wketAlwaysAdvFocusFrame;
  const bool advThick = (s == wketAdvThickFrame && Active) || s == wketAlwaysAdvThickFrame;
  const bool focus = (s == wketFlatFocusFrame && Active) || s == wketAlwaysFlatFocusFrame;
  const bool thick = (s == wketFlatThickFrame && Active) || s == wketAlwaysFlatThickFrame;
  if (!adv && !advThick && !focus && !thick) return;
  const HPEN pen = CreatePen(PS_SOLID, 1, ColorToRGB(Look.FrameColor));
  const HGDIOBJ old = SelectObject(DC, pen);
  // End points are not drawn.
  for (int i = 0; i < (advThick ? 2 : adv ? 1 : 0); ++i) {
    // The adv styles draw just the sides named in Where, each as a separate line. With Thick a
    // second line follows one pixel further in.
    if (Look.Where & wkefLeft) Line(DC, {{L + i, T}, {L + i, B}});
    if (Look.Where & wkefRight) Line(DC, {{Rr - 1 - i, T}, {Rr - 1 - i, B}});
    // Ends one pixel short of the bottom line: in a control 100 wide, the top covers x 0 to 98 and
    // the bottom 0 to 99. The right line supplies the corner when it is shown.
    if (Look.Where & wkefTop) Line(DC, {{L, T + i}, {Rr - 1, T + i}});
    if (Look.Where & wkefBottom) Line(DC, {{L, B - 1 - i}, {Rr, B - 1 - i}});
  }
  for (int i = 0; i < (thick ? 2 : focus ? 1 : 0); ++i)
    Line(DC, {{L + i, T + i}, {L + i, B - 1 - i}, {Rr - 1 - i, B - 1 - i}, {Rr - 1 - i, T + i}, {L + i, T + i}});
  // The pen has to leave the DC before it can be deleted.
  SelectObject(DC, old);
  DeleteObject(pen);
}

// --- flat edit ---------------------------------------------------------------------

TwkCustomEdit::TwkCustomEdit(TComponent* AOwner) : TwkFramedControl<TEdit>(AOwner) {
  // The window has no border of its own, because DrawFrame paints it.
  SetBorderStyle(bsNone);
  ControlStyle &= ~static_cast<unsigned>(csFramed);
  SetHeight(21);
  // The text stays out of the frame band.
  LineEdit()->setTextMargins(3, 3, 3, 3);
}

void TwkCustomEdit::SetAlignment(TAlignment Value) {
  if (Value == FAlignment) return;
  FAlignment = Value;
  // Alignment is part of the window style set in CreateParams, so a change takes a new window.
  RecreateWnd();
}

void TwkCustomEdit::CreateParams(TCreateParams& Params) {
  TwkFramedControl<TEdit>::CreateParams(Params);
  // Older Windows honours right and centred text only in a multiline edit, hence ES_MULTILINE.
  // Left needs no flag.
  if (FAlignment == taRightJustify) Params.Style |= ES_MULTILINE | ES_RIGHT;
  if (FAlignment == taCenter) Params.Style |= ES_MULTILINE | ES_CENTER;
}

void TwkCustomEdit::CreateWnd() {
  TwkFramedControl<TEdit>::CreateWnd();
  // The base version is called by name. The class's own SetAlignment would see an equal value and
  // return at once.
  TEdit::SetAlignment(FAlignment);
}

void TwkCustomEdit::KeyPress(char32_t& Key) {
  // Enter is swallowed with a beep, so it can't put a line break into an edit that CreateParams
  // made multiline. The base class doesn't see the key.
  if (Key == 13) {
    Key = 0;
    MessageBeep(0);
    return;
  }
  TwkFramedControl<TEdit>::KeyPress(Key);
}

void TwkCustomEdit::Loaded() {
  TwkFramedControl<TEdit>::Loaded();
  AdjustHeight();
}

// The 8 pixels are the band of 3 above and below plus 2 to spare. A text height of 13 gives 21,
// the height set by the constructor.
void TwkCustomEdit::AdjustHeight() { SetHeight(TextMetricHeight(Font()) + 8); }

void TwkCustomEdit::DrawFrame() {
  if (!HandleAllocated()) return;
  // The band lies outside the client area, so a DC for the whole window is needed; one from GetDC
  // would clip it away.
  const HDC dc = GetWindowDC(Handle());
  if (!dc) return;
  DrawwkEditFrame(dc, TRect(0, 0, Width(), Height()), FLook, Color(), FrameActive());
  ReleaseDC(Handle(), dc);
}

void TwkCustomEdit::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_NCCALCSIZE:
      // The band of the frame; the default handling does not run.
      if (auto* r = reinterpret_cast<RECT*>(Message.LParam)) InflateRect(r, -3, -3);
      return;
    case WM_NCPAINT:
      DrawFrame();
      return;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case CM_COLORCHANGED:
      // The base class handles the change first, and the frame is then drawn for the new state.
      TwkFramedControl<TEdit>::WndProc(Message);
      DrawFrame();
      return;
    case CM_FONTCHANGED:
      TwkFramedControl<TEdit>::WndProc(Message);
      AdjustHeight();
      return;
    default:
      TwkFramedControl<TEdit>::WndProc(Message);
  }
}

// --- flat combo box ----------------------------------------------------------------

TwkCustomComboBox::TwkCustomComboBox(TComponent* AOwner) : TwkFramedControl<TComboBox>(AOwner) {
  SetHeight(21);
  ControlStyle &= ~static_cast<unsigned>(csFramed);
  // The drop-down arrow is a button of our own over the box's right end.
  FDropButton = new TwNWBitColBtn(this);
  FDropButton->SetParent(this);
  const int width = GetSystemMetrics(SM_CXVSCROLL);
  // The button keeps 2 pixels of distance from the top, right and bottom. PlaceButton uses the
  // same numbers, so change them together.
  FDropButton->SetBounds(Width() - width - 2, 2, width, Height() - 4);
  FDropButton->SetColor(clBtnFace);
  FDropButton->SetCaption("");
  TBitmap arrow;
  arrow.SetHandle(LoadBitmap(nullptr, MAKEINTRESOURCE(OBM_COMBO)));
  FDropButton->SetGlyph(&arrow);
  FDropButton->SetAutoBackColor(true);
  // The margin that centres the arrow: a button 17 wide with an arrow of 9 gets 4. The clamp
  // matters because a negative number would turn huge when cast to unsigned.
  FDropButton->SetGlyphMargin(static_cast<unsigned>(std::max(0, (width - arrow.Width()) / 2)));
  FDropButton->OnClick = [this](TObject*) { SetDroppedDown(true); };
}

// PlaceButton and DrawFrame test the pointer for null, so it is cleared as the button is freed.
TwkCustomComboBox::~TwkCustomComboBox() { FreeAndNil(FDropButton); }

void TwkCustomComboBox::SetStyle(TComboBoxStyle Value) {
  TComboBox::SetStyle(Value);
  AdjustHeight();
  DrawFrame();
}

// Ignores case, and the first match wins. Without a match the text is emptied and the index
// becomes -1, which callers use to detect an unknown name.
void TwkCustomComboBox::SelectByName(const std::string& Name) {
  int found = -1;
  for (int i = 0; i < Items()->Count() && found < 0; ++i)
    if (AnsiSameText(Items()->Get(i), Name)) found = i;
  SetText(found >= 0 ? Name : std::string());
  SetItemIndex(found);
}

void TwkCustomComboBox::SetButtonFlat(bool Value) {
  if (Value == FButtonFlat) return;
  // The value is only stored here; DrawFrame passes it to the button.
  FButtonFlat = Value;
  DrawFrame();
}

// The button itself holds these properties, so the current value is read from it and no second
// copy can drift. An equal value costs no redraw.
template <class T, class Setter>
void TwkCustomComboBox::ChangeButton(T Current, T Value, Setter Set) {
  if (Value == Current) return;
  (FDropButton->*Set)(Value);
  DrawFrame();
}

bool TwkCustomComboBox::ButtonFrame() const { return FDropButton->Frame(); }
void TwkCustomComboBox::SetButtonFrame(bool Value) { ChangeButton(ButtonFrame(), Value, &TwNWBitColBtn::SetFrame); }
TColor TwkCustomComboBox::ButtonColor() const { return FDropButton->Color(); }
void TwkCustomComboBox::SetButtonColor(TColor Value) { ChangeButton(ButtonColor(), Value, &TwNWBitColBtn::SetColor); }
TColor TwkCustomComboBox::ButtonShadowColor() const { return FDropButton->ShadowColor(); }
void TwkCustomComboBox::SetButtonShadowColor(TColor Value) {
  ChangeButton(ButtonShadowColor(), Value, &TwNWBitColBtn::SetShadowColor);
}
TColor TwkCustomComboBox::ButtonHighLightColor() const { return FDropButton->HighLightColor(); }
void TwkCustomComboBox::SetButtonHighLightColor(TColor Value) {
  ChangeButton(ButtonHighLightColor(), Value, &TwNWBitColBtn::SetHighLightColor);
}

void TwkCustomComboBox::PlaceButton() {
  // Sizing can happen before the button exists, as the constructor sets the height first.
  if (!FDropButton) return;
  const int width = FDropButton->Width(), height = Height() - 4;
  // A simple box has no list to drop: the button goes out of sight above it.
  FDropButton->SetBounds(Width() - width - 2, Style() == csSimple ? -2 * height : 2, width, height);
}

void TwkCustomComboBox::AdjustHeight() {
  // Owner-drawn styles take their height from the item height instead, which the colour and font
  // boxes set themselves.
  if (Style() != csOwnerDrawFixed && Style() != csOwnerDrawVariable) SetHeight(TextMetricHeight(Font()) + 8);
  PlaceButton();
}

void TwkCustomComboBox::Loaded() {
  TwkFramedControl<TComboBox>::Loaded();
  AdjustHeight();
  PlaceButton();
  DrawFrame();
}

void TwkCustomComboBox::CreateWnd() {
  TwkFramedControl<TComboBox>::CreateWnd();
  // A picture painted before the window existed has no frame: the first paint draws it.
  Invalidate();
}

// The order matters: the button learns its flat state, the frame fills the band, and then the
// button is painted over the part of the band it touches.
void TwkCustomComboBox::DrawFrame() {
  if (!HandleAllocated()) return;
  try {
    if (FDropButton) FDropButton->SetFlat(FButtonFlat);
    const HDC dc = GetWindowDC(Handle());
    if (dc) {
      DrawwkEditFrame(dc, TRect(0, 0, Width(), Height()), FLook, Color(), FrameActive());
      ReleaseDC(Handle(), dc);
    }
    // The button at once, over the band.
    if (FDropButton && FDropButton->Visible()) FDropButton->Perform(WM_PAINT, 0, 0);
  } catch (...) {
    // A frame that cannot be drawn is left out.
  }
}

void TwkCustomComboBox::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_SIZE:
      TwkFramedControl<TComboBox>::WndProc(Message);
      PlaceButton();
      DrawFrame();
      return;
    case CM_FONTCHANGED:
      TwkFramedControl<TComboBox>::WndProc(Message);
      AdjustHeight();
      return;
    case WM_NCPAINT:
      DrawFrame();
      return;
    case WM_PAINT:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case CM_COLORCHANGED:
      // Unlike the edit, this box doesn't take the band out of its client area, so the base class
      // may paint over the frame. It is drawn anew after every paint.
      TwkFramedControl<TComboBox>::WndProc(Message);
      DrawFrame();
      return;
    default:
      TwkFramedControl<TComboBox>::WndProc(Message);
  }
}

// --- colour table ------------------------------------------------------------------

namespace {

// A CSS colour #RRGGBB as a TColor $BBGGRR.
constexpr TColor Css(uint32_t Rgb) {
  // Swaps the outer bytes and keeps the middle one: Css(0xFF8C00) is 0x008CFF.
  return static_cast<TColor>(((Rgb & 0xFF) << 16) | (Rgb & 0xFF00) | ((Rgb >> 16) & 0xFF));
}

// The groups stand in the order in which FillColorList walks them, by count alone. A new record
// has to go into its own group and raise that group's count, or the later groups shift. The
// standard colours are written as $BBGGRR directly, the extra ones through Css.
const TwkNamedColor kColorTable[] = {
    // standard
    {"Black", 0x000000}, {"Maroon", 0x000080}, {"Green", 0x008000}, {"Olive", 0x008080},
    {"Navy", 0x800000}, {"Purple", 0x800080}, {"Teal", 0x808000}, {"Gray", 0x808080},
    {"Silver", 0xC0C0C0}, {"Red", 0x0000FF}, {"Lime", 0x00FF00}, {"Yellow", 0x00FFFF},
    {"Blue", 0xFF0000}, {"Fuchsia", 0xFF00FF}, {"Aqua", 0xFFFF00}, {"White", 0xFFFFFF},
    // extra
    {"Aliceblue", Css(0xF0F8FF)}, {"Anitquewhite", Css(0xFAEBD7)}, {"Aquamarine", Css(0x7FFFD4)},
    {"Azure", Css(0xF0FFFF)}, {"Beige", Css(0xF5F5DC)}, {"Bisque", Css(0xFFE4C4)},
    {"Blancedalmomd", Css(0xFFEBCD)}, {"Blueviolet", Css(0x8A2BE2)}, {"Brown", Css(0xA52A2A)},
    {"Burlywood", Css(0xDEB887)}, {"Cadetblue", Css(0x5F9EA0)}, {"Chartreuse", Css(0x7FFF00)},
    {"Chocolate", Css(0xD2691E)}, {"Coral", Css(0xFF7F50)}, {"Cornflowerblue", Css(0x6495ED)},
    {"Cornsilk", Css(0xFFF8DC)}, {"Crimson", Css(0xDC143C)}, {"Darkblue", Css(0x00008B)},
    {"Darkcyan", Css(0x008B8B)}, {"Darkgoldenrod", Css(0xB8860B)}, {"Darkgray", Css(0xA9A9A9)},
    {"Darkgreen", Css(0x006400)}, {"Darkkhaki", Css(0xBDB76B)}, {"Darkmagenta", Css(0x8B008B)},
    {"Darkolivegreen", Css(0x556B2F)}, {"Darkorange", Css(0xFF8C00)}, {"Darkorchid", Css(0x9932CC)},
    {"Darkred", Css(0x8B0000)}, {"Darksalmon", Css(0xE9967A)}, {"Darkseagreen", Css(0x8FBC8F)},
    {"Darkslateblue", Css(0x483D8B)}, {"Darkslategray", Css(0x2F4F4F)}, {"Darkturquoise", Css(0x00CED1)},
    {"Darkviolet", Css(0x9400D3)}, {"Deeppink", Css(0xFF1493)}, {"Deepskyblue", Css(0x00BFFF)},
    {"Dimgray", Css(0x696969)}, {"Dodgerblue", Css(0x1E90FF)}, {"Firebrick", Css(0xB22222)},
    {"Floralwhite", Css(0xFFFAF0)}, {"Forestgreen", Css(0x228B22)}, {"Gainsboro", Css(0xDCDCDC)},
    {"Ghostwhite", Css(0xF8F8FF)}, {"Gold", Css(0xFFD700)}, {"Goldenrod", Css(0xDAA520)},
    {"Greenyellow", Css(0xADFF2F)}, {"Honeydew", Css(0xF0FFF0)}, {"Hotpink", Css(0xFF69B4)},
    {"Indianred", Css(0xCD5C5C)}, {"Indigo", Css(0x4B0082)}, {"Ivory", Css(0xFFFFF0)},
    {"Khaki", Css(0xF0E68C)}, {"Lavender", Css(0xE6E6FA)}, {"Lavenderblush", Css(0xFFF0F5)},
    {"Lawngreen", Css(0x7CFC00)}, {"Lemonciffon", Css(0xFFFACD)}, {"Lightblue", Css(0xADD8E6)},
    {"Lightcoral", Css(0xF08080)}, {"Lightcyan", Css(0xE0FFFF)}, {"Lightgoldenrodyellow", Css(0xFAFAD2)},
    {"Lightgreen", Css(0x90EE90)}, {"Lightgray", Css(0xD3D3D3)}, {"Lightpink", Css(0xFFB6C1)},
    {"Lightsalmon", Css(0xFFA07A)}, {"Lightseagreen", Css(0x20B2AA)}, {"Lightskyblue", Css(0x87CEFA)},
    {"Lightslategray", Css(0x778899)}, {"Lightsteelblue", Css(0xB0C4DE)}, {"Lightyellow", Css(0xFFFFE0)},
    {"Limegreen", Css(0x32CD32)}, {"Linen", Css(0xFAF0E6)}, {"Mediumaquamarine", Css(0x66CDAA)},
    {"Mediumblue", Css(0x0000CD)}, {"Mediumorchid", Css(0xBA55D3)}, {"Mediumpurple", Css(0x9370DB)},
    {"Mediumseagreen", Css(0x3CB371)}, {"Mediumslateblue", Css(0x7B68EE)},
    {"Mediumspringgreen", Css(0x00FA9A)}, {"Mediumturquoise", Css(0x48D1CC)},
    {"Mediumvioletred", Css(0xC71585)}, {"Midnightblue", Css(0x191970)}, {"Mintcream", Css(0xF5FFFA)},
    {"Mistyrose", Css(0xFFE4E1)}, {"Moccasin", Css(0xFFE4B5)}, {"Navajowhite", Css(0xFFDEAD)},
    {"Oldlace", Css(0xFDF5E6)}, {"Olivedrab", Css(0x6B8E23)}, {"Orange", Css(0xFFA500)},
    {"Orangered", Css(0xFF4500)}, {"Orchid", Css(0xDA70D6)}, {"Palegoldenrod", Css(0xEEE8AA)},
    {"Palegreen", Css(0x98FB98)}, {"Paleturquoise", Css(0xAFEEEE)}, {"Palevioletred", Css(0xDB7093)},
    {"Papayawhip", Css(0xFFEFD5)}, {"Peachpuff", Css(0xFFDAB9)}, {"Peru", Css(0xCD853F)},
    {"Pink", Css(0xFFC0CB)}, {"Plum", Css(0xDDA0DD)}, {"Powderblue", Css(0xB0E0E6)},
    {"Rosybrown", Css(0xBC8F8F)}, {"Royalblue", Css(0x4169E1)}, {"Saddlebrown", Css(0x8B4513)},
    {"Salmon", Css(0xFA8072)}, {"Sandybrown", Css(0xF4A460)}, {"Seagreen", Css(0x2E8B57)},
    {"Seashell", Css(0xFFF5EE)}, {"Sienna", Css(0xA0522D)}, {"Skyblue", Css(0x87CEEB)},
    {"Slateblue", Css(0x6A5ACD)}, {"Slategray", Css(0x708090)}, {"Snow", Css(0xFFFAFA)},
    {"Springgreen", Css(0x00FF7F)}, {"Steelblue", Css(0x4682B4)}, {"Tan", Css(0xD2B48C)},
    {"Thistle", Css(0xD8BFD8)}, {"Tomato", Css(0xFF6347)}, {"Turquoise", Css(0x40E0D0)},
    {"Violet", Css(0xEE82EE)}, {"Wheat", Css(0xF5DEB3)}, {"Whitesmoke", Css(0xF5F5F5)},
    {"Yellowgreen", Css(0x9ACD32)},
    // the company's own
    {"FerrandelSoft", 0xFF99FF},
    // system colours
    {"clScrollBar", clScrollBar}, {"clBackground", clBackground}, {"clActiveCaption", clActiveCaption},
    {"clInactiveCaption", clInactiveCaption}, {"clMenu", clMenu}, {"clWindow", clWindow},
    {"clWindowFrame", clWindowFrame}, {"clMenuText", clMenuText}, {"clWindowText", clWindowText},
    {"clCaptionText", clCaptionText}, {"clActiveBorder", clActiveBorder}, {"clInactiveBorder", clInactiveBorder},
    {"clAppWorkSpace", clAppWorkSpace}, {"clHighlight", clHighlight}, {"clHighlightText", clHighlightText},
    {"clBtnFace", clBtnFace}, {"clBtnShadow", clBtnShadow}, {"clGrayText", clGrayText},
    {"clBtnText", clBtnText}, {"clInactiveCaptionText", clInactiveCaptionText},
    {"clBtnHighlight", clBtnHighlight}, {"cl3DDkShadow", cl3DDkShadow}, {"cl3DLight", cl3DLight},
    {"clInfoText", clInfoText}, {"clInfoBk", clInfoBk},
};
// Checks just the sum of the counts; a record put into the wrong group passes.
static_assert(sizeof(kColorTable) / sizeof(kColorTable[0]) ==
                  wkStdColorCount + wkExtraColorCount + wkFerrandelColorCount + wkSysColorCount,
              "the colour table has 164 records");

}  // namespace

const TwkNamedColor* wkColorTable() { return kColorTable; }
int wkColorTableCount() { return static_cast<int>(sizeof(kColorTable) / sizeof(kColorTable[0])); }

// --- colour combo box --------------------------------------------------------------

TwkColorComboBox::TwkColorComboBox(TComponent* AOwner) : TwkCustomComboBox(AOwner) {
  FLook.Style = wketNormal;
  SetButtonFlat(false);
  ListReady();
}

// Runs from the constructor and again for every new window. The style and item height are set
// once, while the list is refilled and the colour looked up again. A colour that is found raises
// OnChange, so recreating the window does so too.
void TwkColorComboBox::ListReady() {
  if (Style() != csOwnerDrawFixed) {
    SetStyle(csOwnerDrawFixed);
    SetItemHeight(CalcItemHeight());
  }
  FillColorList();
  SetColorValue(FColorValue);
}

void TwkColorComboBox::CreateWnd() {
  TwkCustomComboBox::CreateWnd();
  ListReady();
}

void TwkColorComboBox::Loaded() {
  // The list was first filled in the constructor, before OnUserColor or other options could be
  // set, so it is built again here.
  TwkCustomComboBox::Loaded();
  FillColorList();
  SetColorValue(FColorValue);
}

int TwkColorComboBox::CalcItemHeight() {
  const int h = TextMetricHeight(Font());
  // A text height of 13 gives 16; a height below 6 falls back to 9.
  return h < 6 ? 9 : h + 3;
}

// The new window runs CreateWnd, which refills the list and selects the colour again.
void TwkColorComboBox::RebuildWindow() {
  if (HandleAllocated()) RecreateWnd();
}

void TwkColorComboBox::SetColorOptions(TkwColorMode Value) {
  if (Value == FColorOptions) return;
  FColorOptions = Value;
  FillColorList();
  // If the colour is no longer listed, nothing is selected and the stored value becomes 0.
  SetColorValue(FColorValue);
  Invalidate();
}

void TwkColorComboBox::FillColorList() {
  Items()->Clear();
  // At least one source and one way of showing it must be set. The defaults are written back into
  // FColorOptions, so a reader of the options sees the completed set.
  if (!(FColorOptions & (wkmStdColors | wkmExtraColors | wkmFerrandelColor | wkmSysColors | wkmOtherColors)))
    FColorOptions |= wkmStdColors;
  if (!(FColorOptions & (wkmColors | wkmNames))) FColorOptions |= wkmColors;
  struct Group {
    TwkColorM Bit;
    int Count;
  };
  const Group groups[] = {{wkmStdColors, wkStdColorCount},
                          {wkmExtraColors, wkExtraColorCount},
                          {wkmFerrandelColor, wkFerrandelColorCount},
                          {wkmSysColors, wkSysColorCount}};
  int first = 0;
  for (const Group& g : groups) {
    if (FColorOptions & g.Bit)
      for (int i = first; i < first + g.Count; ++i)
        Items()->AddObject(kColorTable[i].Name, AsObject(static_cast<uint32_t>(kColorTable[i].Color)));
    // Moves on even past a group that is switched off, since first has to follow the table and not
    // the list.
    first += g.Count;
  }
  // User colours come last, asked for one at a time. The handler gets a running number and may
  // change name and colour. The loop ends only when it sets add to false, and the entry of that
  // round is not added.
  if (!OnUserColor || !(FColorOptions & wkmOtherColors)) return;
  std::string name = "-User-";
  TColor color = 0;
  bool add = true;
  for (int n = 0;; ++n) {
    OnUserColor(this, n, name, color, add);
    if (!add) break;
    Items()->AddObject(name, AsObject(static_cast<uint32_t>(color)));
    // Name and colour are reset for the next round, so a handler that leaves them alone doesn't
    // repeat the previous entry.
    name = "-User-";
    color = 0;
  }
}

// Returns 0 when nothing is selected, which is also the value of black; ItemIndex tells the two
// apart.
TColor TwkColorComboBox::ColorValue() const {
  if (Items()->Count() == 0 || ItemIndex() < 0) return 0;
  return FColorValue;
}

// Value has to be passed by copy: callers hand in FColorValue, which is set to 0 before the
// search. The first entry with the colour wins. Without a match the selection stays empty and
// OnChange is not raised.
void TwkColorComboBox::SetColorValue(TColor Value) {
  SetItemIndex(-1);
  FColorValue = 0;
  for (int i = 0; i < Items()->Count(); ++i) {
    // Compares the stored numbers without resolving system colours, so clWindow and White stay
    // different entries even where they look the same.
    if (static_cast<TColor>(ValueOf(Items()->Objects(i))) != Value) continue;
    FColorValue = Value;
    SetItemIndex(i);
    if (OnChange) OnChange(this);
    return;
  }
}

std::string TwkColorComboBox::ColorName() const {
  return ItemIndex() >= 0 ? Items()->Get(ItemIndex()) : std::string();
}

void TwkColorComboBox::SetColorName(const std::string& Value) {
  SelectByName(Value);
  if (ItemIndex() < 0) {
    // An unknown name falls back to 0, which selects a black entry if the list has one and
    // otherwise leaves nothing selected.
    SetColorValue(0);
    return;
  }
  // Reads the colour from the entry found by name. Going through SetColorValue could jump to an
  // earlier entry with the same colour.
  FColorValue = static_cast<TColor>(ValueOf(Items()->Objects(ItemIndex())));
  if (OnChange) OnChange(this);
}

void TwkColorComboBox::Click() {
  if (ItemIndex() >= 0) {
    const auto color = static_cast<TColor>(ValueOf(Items()->Objects(ItemIndex())));
    // Picking the same colour again raises no OnChange, but Click below still runs.
    if (color != FColorValue) {
      FColorValue = color;
      if (OnChange) OnChange(this);
    }
  }
  TwkCustomComboBox::Click();
}

void TwkColorComboBox::DrawItem(int Index, TRect Rect, TOwnerDrawState) {
  TCanvas* c = Canvas();
  const bool colors = FColorOptions & wkmColors;
  const bool names = FColorOptions & wkmNames;
  const auto color = static_cast<TColor>(ValueOf(Items()->Objects(Index)));
  TRect swatch(Rect.left + 1, Rect.top + 1, 0, Rect.bottom - 1);
  // With names, the swatch is twice as wide as the item is high: at a height of 16 it takes 32
  // pixels and the name starts at 36. Without names it fills the row.
  swatch.right = colors && names ? swatch.left + 2 * ItemHeight() : Rect.right - 2;
  // Kept because the swatch changes the brush, and the name is to stand on the background the item
  // came with.
  const TColor back = c->Brush->Color();
  c->FillRect(Rect);
  if (colors) {
    c->Pen->SetColor(Font()->Color());
    c->Rectangle(swatch);
    c->Brush->SetColor(color);
    // Leaves the one-pixel outline of the rectangle standing around the colour.
    InflateRect(&swatch, -1, -1);
    c->FillRect(swatch);
  }
  if (!names) return;
  if (colors) {
    Rect.left += 2 * ItemHeight() + 4;
  } else {
    // Without a swatch, the name itself is written in its colour.
    c->Font->SetColor(color);
    Rect.left += 4;
  }
  c->Brush->SetColor(back);
  const std::string name = Items()->Get(Index);
  DrawText(c->Handle(), name.c_str(), -1, &Rect, DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
}

void TwkColorComboBox::WndProc(TMessage& Message) {
  if (Message.Msg == CM_FONTCHANGED) {
    TwkCustomComboBox::WndProc(Message);
    // AdjustHeight in the base class skips owner-drawn boxes, so the item height is set here. The
    // window is then rebuilt, as Windows asks for the item height of a fixed owner-drawn box at
    // creation.
    SetItemHeight(CalcItemHeight());
    RebuildWindow();
    return;
  }
  TwkCustomComboBox::WndProc(Message);
}

// --- font combo box ----------------------------------------------------------------

TwkFontComboBox::TwkFontComboBox(TComponent* AOwner) : TwkCustomComboBox(AOwner) {
  FLook.Style = wketNormal;
  SetButtonFlat(false);
  SetSorted(true);
  ListReady(std::string());
}

// Refilling clears the selection, so the caller passes in the name to select afterwards.
void TwkFontComboBox::ListReady(const std::string& Name) {
  if (Style() != csOwnerDrawFixed) {
    SetStyle(csOwnerDrawFixed);
    SetItemHeight(CalcItemHeight());
  }
  FillFontList();
  SetFontName(Name);
}

void TwkFontComboBox::CreateWnd() {
  // Read before the base class creates the window, since the list and its selection are rebuilt
  // after that.
  const std::string name = FontName();
  TwkCustomComboBox::CreateWnd();
  ListReady(name);
}

int TwkFontComboBox::CalcItemHeight() {
  const int h = TextMetricHeight(Font());
  // A row is never lower than the 12-pixel glyph: a text height of 13 gives 16, one of 6 gives 9
  // and so 12.
  return std::max(h < 6 ? 9 : h + 3, TrueTypeGlyph()->Height());
}

void TwkFontComboBox::SetFontName(const std::string& Value) {
  SelectByName(Value);
  // Raised even when the name was not found or was already selected; FRefilling is what can
  // silence it.
  DoChange();
}

void TwkFontComboBox::SetDevice(TwkFontDevice Value) {
  if (Value == FDevice) return;
  // An empty device set falls back to the screen.
  FDevice = Value ? Value : TwkFontDevice(wkfdScreen);
  ResetFonts();
}

void TwkFontComboBox::SetFontOptions(TwkFontTypes Value) {
  if (Value == FFontOptions) return;
  FFontOptions = Value;
  ResetFonts();
}

// Rebuilds the list and keeps the face if it is still there. OnChange is held back meanwhile, so a
// face that survives causes no event and one that is gone causes a single one.
void TwkFontComboBox::ResetFonts() {
  const std::string name = FontName();
  {
    FRefilling = true;
    // Clears the flag on leaving the block, also when an exception passes through; otherwise
    // OnChange would stay silent for good. The block has to end before the DoChange below.
    struct Done {
      bool& flag;
      ~Done() { flag = false; }
    } done{FRefilling};
    FillFontList();
    SetFontName(name);
  }
  if (FontName() != name) DoChange();  // the face is no longer listed
}

void TwkFontComboBox::DoChange() {
  if (!FRefilling && OnChange) OnChange(this);
}

void TwkFontComboBox::Click() {
  TwkCustomComboBox::Click();
  DoChange();
}

// The enumeration has no object of its own, so the box travels in Data as a pointer. Returning 0
// would stop the listing.
int TwkFontComboBox::EnumFontsProc(const LOGFONT* Font, const TEXTMETRIC*, DWORD FontType, intptr_t Data) {
  reinterpret_cast<TwkFontComboBox*>(Data)->AddFont(*Font, FontType);
  return 1;
}

// Both devices may be set; AddFont then drops the faces the second one repeats.
void TwkFontComboBox::FillFontList() {
  Items()->Clear();
  const auto data = reinterpret_cast<intptr_t>(this);
  // A device that cannot list its fonts adds none; the others stay.
  if (FDevice & wkfdScreen) {
    try {
      const HDC dc = GetDC(nullptr);
      EnumFontFamilies(dc, nullptr, EnumFontsProc, data);
      ReleaseDC(nullptr, dc);
    } catch (...) {
    }
  }
  if (FDevice & wkfdPrinter) {
    try {
      // Printing draws with the screen's faces: a printer context lists none of its own.
      DeviceContext printer(DeviceContext::Kind::Printer);
      EnumFontFamilies(printer.Handle(), nullptr, EnumFontsProc, data);
    } catch (...) {
    }
  }
}

void TwkFontComboBox::AddFont(const LOGFONT& Font, DWORD FontType) {
  // A face name may fill the array without a terminating zero, so the length is capped at its
  // size.
  const std::string name(Font.lfFaceName, strnlen(Font.lfFaceName, LF_FACESIZE));
  // The first listing of a name decides its font type, and with it the glyph DrawItem shows.
  if (Items()->IndexOf(name) >= 0 || !AcceptFont(Font, FontType)) return;
  Items()->AddObject(name, AsObject(FontType));
}

// Every option that is set can reject the font, so options combine as "and". With none set, any
// font passes; Windows-only and symbol-only together accept nothing.
bool TwkFontComboBox::AcceptFont(const LOGFONT& Font, DWORD FontType) const {
  const BYTE charset = Font.lfCharSet, family = Font.lfPitchAndFamily;
  const auto has = [&](TwkFontType t) { return (FFontOptions & t) != 0; };
  if (has(wkftWindowsOnly) && charset != ANSI_CHARSET) return false;
  if (has(wkftSymbolOnly) && charset != SYMBOL_CHARSET) return false;
  if (has(wkftDecorativeOnly) && (family & 0x50) != 0x50) return false;
  if (has(wkftModernOnly) && (family & 0x30) != 0x30) return false;
  if (has(wkftRomanOnly) && (family & 0x10) != 0x10) return false;
  if (has(wkftScriptOnly) && (family & 0x40) != 0x40) return false;
  if (has(wkftSwissOnly) && (family & 0x20) != 0x20) return false;
  if (has(wkftTrueTypeOnly) && !(FontType & TRUETYPE_FONTTYPE)) return false;
  if (has(wkftFixedOnly) && !(family & FIXED_PITCH)) return false;
  if (has(wkftOEMOnly) && charset != OEM_CHARSET) return false;
  if (has(wkftNoOEM) && charset == OEM_CHARSET) return false;
  if (has(wkftScaleableOnly) && (FontType & RASTER_FONTTYPE)) return false;
  return true;
}

void TwkFontComboBox::DrawItem(int Index, TRect Rect, TOwnerDrawState) {
  TCanvas* c = Canvas();
  c->FillRect(Rect);
  const DWORD type = ValueOf(Items()->Objects(Index));
  // TrueType is tested first and decides when several bits are set. A font with none of the three
  // bits gets no glyph.
  TBitmap* glyph = (type & TRUETYPE_FONTTYPE)  ? TrueTypeGlyph()
                   : (type & DEVICE_FONTTYPE)  ? DeviceFontGlyph()
                   : (type & RASTER_FONTTYPE)  ? RasterFontGlyph()
                                               : nullptr;
  if (glyph) {
    const int w = glyph->Width(), h = glyph->Height();
    // Centres the 12-pixel glyph: in a row from 0 to 16 it starts at 2.
    const int y = (Rect.top + Rect.bottom - 12) / 2;
    // The glyph's bottom left pixel names its background colour, which is replaced by the brush
    // colour so that a selected row shows through. A glyph must therefore have background in that
    // corner.
    c->BrushCopy(TRect(Rect.left + 2, y, Rect.left + 2 + w, y + h), glyph, TRect(0, 0, w, h),
                 glyph->Canvas()->Pixel(0, h - 1));
  }
  // The same indent applies without a glyph, so the names line up.
  Rect.left += 12 + 6;
  const std::string name = Items()->Get(Index);
  DrawText(c->Handle(), name.c_str(), -1, &Rect, DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
}

void TwkFontComboBox::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_FONTCHANGE:
      TwkCustomComboBox::WndProc(Message);
      // Windows sends this message when fonts are installed or removed, so the list is read again.
      ResetFonts();
      return;
    case CM_FONTCHANGED:
      TwkCustomComboBox::WndProc(Message);
      SetItemHeight(CalcItemHeight());
      // CreateWnd saves the face name and selects it again in the new window.
      if (HandleAllocated()) RecreateWnd();
      return;
    default:
      TwkCustomComboBox::WndProc(Message);
  }
}

// --- font-kind glyphs --------------------------------------------------------------

namespace {

struct GlyphInk {
  char Key;
  TColor Color;
};

// Every row needs 12 characters. A character without an ink becomes white, and if a key occurs
// twice the later ink wins.
std::unique_ptr<TBitmap> MakeGlyph(const char* const (&Rows)[12], std::initializer_list<GlyphInk> Inks) {
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetPixelFormat(pf24bit);
  bitmap->SetSize(12, 12);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) {
      TColor color = clWhite;
      for (const GlyphInk& ink : Inks)
        if (ink.Key == Rows[y][x]) color = ink.Color;
      bitmap->Canvas()->SetPixel(x, y, color);
    }
  return bitmap;
}

}  // namespace

// Built on the first call and then shared. The bitmap belongs to the static pointer, so callers
// must neither free it nor draw on it.
TBitmap* TrueTypeGlyph() {
  static const char* const rows[12] = {"111111119999", "119119119999", "199119919999", "199122222222",
                                       "999122922922", "999129922992", "999129922992", "999119922999",
                                       "911111122999", "999999922999", "999999922999", "999992222229"};
  static const std::unique_ptr<TBitmap> glyph =
      MakeGlyph(rows, {{'1', 0x808000}, {'2', 0x800080}, {'9', 0x008000}});
  return glyph.get();
}

TBitmap* DeviceFontGlyph() {
  static const char* const rows[12] = {"992222222299", "9921    1299", "992 2222 299", "9921    1299",
                                       "992 2222 299", "9921    1299", "992 2222 299", "9921    1299",
                                       "922222222229", "233333333312", "211111114112", "922222222229"};
  // Blanks have no ink and turn white, while 9 is the background that DrawItem picks up from the
  // lower left corner.
  static const std::unique_ptr<TBitmap> glyph = MakeGlyph(
      rows, {{'1', 0x808080}, {'2', 0x000000}, {'3', 0xC0C0C0}, {'4', 0x0000FF}, {'9', 0x008000}});
  return glyph.get();
}

// Grey dots on every second pixel of every second row. The check box also uses it as its grayed
// pattern and treats clWhite as transparent, so the ground has to stay white.
TBitmap* RasterFontGlyph() {
  static const char* const rows[12] = {" 1 1 1 1 1 1", "            ", " 1 1 1 1 1 1", "            ",
                                       " 1 1 1 1 1 1", "            ", " 1 1 1 1 1 1", "            ",
                                       " 1 1 1 1 1 1", "            ", " 1 1 1 1 1 1", "            "};
  static const std::unique_ptr<TBitmap> glyph = MakeGlyph(rows, {{'1', 0x808080}});
  return glyph.get();
}

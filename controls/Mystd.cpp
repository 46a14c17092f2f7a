/*
 * Shows styled hints, lets the user drag a panel and stick it to an edge of its parent, and draws
 * labels for long or shaded text. The hint component and the hint windows meet in the one style
 * object that wHintStyle returns: the component writes it and installs the window class, the
 * windows read it when they are shown and painted. During a drag only an outline moves; the panel
 * itself is placed on release, then kept within limits and stuck. Both labels prepare text and
 * font through the same helper before they draw or measure.
 */
#include "Mystd.h"

#include "Gdi.h"
#include "TApplication.h"
#include "TCanvas.h"
#include "TFont.h"
#include "TForm.h"
#include "TOutlineWindow.h"
#include "TScreen.h"

#include <algorithm>
#include <climits>

// --- hint style --------------------------------------------------------------------

TwHintStyle::TwHintStyle() : Font(std::make_unique<TFont>()) { Reset(); }

TwHintStyle::~TwHintStyle() = default;

// Runs for the first use of the style and again for each new TwHint, so creating a second
// component drops the settings and handlers made through the first.
void TwHintStyle::Reset() {
  HintPosition = hpLeftAbove;
  PartOfScreen = 2;
  MoveBeforeOff = 5;
  MultiLine = true;
  Use3D = true;
  OnHintPaint = nullptr;
  OnHintShow = nullptr;
  ShadowColor = clBtnShadow;
  HighLightColor = clBtnHighlight;
  Font->SetName("MS Sans Serif");
  Font->SetColor(clWindowText);
  Font->SetHeight(-11);
  Font->SetPitch(fpDefault);
  Font->SetStyle(TFontStyles());
}

// One object for the whole process: a change made through one TwHint applies to all hint windows.
TwHintStyle& wHintStyle() {
  // Lives until the process ends: hint windows may ask for it as late as that.
  static TwHintStyle* style = new TwHintStyle;
  return *style;
}

// --- hint window -------------------------------------------------------------------

namespace {

// The monitor that holds the point, else the nearest one.
TRect MonitorOf(const TPoint& P) {
  // Stands when no monitor is listed.
  TRect best = Rect(0, 0, Screen->Width(), Screen->Height());
  long bestDistance = LONG_MAX;
  for (int i = 0; i < Screen->MonitorCount(); ++i) {
    const TRect r = Screen->Monitors(i).BoundsRect;
    // The right and bottom edges are exclusive, hence the + 1: on a monitor from 0 to 1920, x =
    // 1919 is inside and x = 1920 is 1 away. A point inside has distance 0, and on a tie the first
    // monitor wins.
    const long dx = P.x < r.left ? r.left - P.x : P.x >= r.right ? P.x - r.right + 1 : 0;
    const long dy = P.y < r.top ? r.top - P.y : P.y >= r.bottom ? P.y - r.bottom + 1 : 0;
    const long distance = dx * dx + dy * dy;
    if (distance < bestDistance) {
      bestDistance = distance;
      best = r;
    }
  }
  return best;
}

}  // namespace

TwHintWindow::TwHintWindow(TComponent* AOwner) : THintWindow(AOwner) {}

void TwHintWindow::CreateParams(TCreateParams& Params) {
  THintWindow::CreateParams(Params);
  // A popup without a border, since Paint draws the frame itself. Being disabled, the window takes
  // no mouse or keyboard input from what lies beneath.
  Params.Style = WS_POPUP | WS_DISABLED;
  Params.WindowClassStyle |= CS_SAVEBITS;
}

// Measures the text first, then places the window by the style and pushes it back into the
// monitor. Rect gives only the anchor point, and only for hpNormal; the other positions start from
// the cursor.
void TwHintWindow::ActivateHint(const TRect& Rect, const std::string& AHint) {
  const TwHintStyle& style = wHintStyle();
  bool show = true;
  // The handler can refuse the hint by clearing show, so it is asked before the window is changed.
  if (style.OnHintShow) style.OnHintShow(this, show);
  if (!show) return;
  Canvas()->Font->Assign(*style.Font);
  FMoveCount = 0;

  TPoint anchor(Rect.left, Rect.top);
  if (style.HintPosition != hpNormal) {
    POINT cursor{};
    GetCursorPos(&cursor);
    anchor = TPoint(cursor.x, cursor.y);
  }
  const TRect monitor = MonitorOf(anchor);
  // Room for the frame on each side; Paint must inset the text by the same 6 or 4 pixels, or it
  // would wrap differently from what was measured here.
  const int margin = style.Use3D ? 6 : 4;
  // The widest the hint may get: on a monitor 1920 wide with PartOfScreen 2 that is 960, which
  // leaves 948 for the text after the margins. DT_CALCRECT then replaces the rectangle with the
  // size needed.
  RECT r{0, 0, monitor.Width() / std::max<int>(1, style.PartOfScreen), 0};
  InflateRect(&r, -margin, -margin);
  DrawText(Canvas()->Handle(), AHint.c_str(), -1, &r,
           DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS | (style.MultiLine ? UINT(DT_WORDBREAK) : 0u));
  // Paint draws the caption, so the text has to be stored there.
  SetCaption(AHint);
  InflateRect(&r, margin, margin);
  const int w = r.right - r.left, h = r.bottom - r.top;

  int x = anchor.x, y = anchor.y;
  // For a 100x20 hint at cursor (500, 300), hpLeftAbove gives (396, 276), 4 pixels clear of the
  // cursor. The positions below drop by 24 so that the pointer does not cover the text.
  switch (style.HintPosition) {
    case hpLeftAbove: x -= w + 4; y -= h + 4; break;
    case hpLeftUnder: x -= w + 4; y += 24; break;
    case hpRightAbove: x += 4; y -= h + 4; break;
    case hpRightUnder: x += 4; y += 24; break;
    case hpNormal: break;
  }
  // 8 pixels inside the monitor of the anchor point.
  if (y + h + 8 > monitor.bottom) y = monitor.bottom - h - 8;
  if (x + w + 8 > monitor.right) x = monitor.right - w - 8;
  // The left and top limits come last and win, so a hint too large for the monitor still shows its
  // beginning.
  x = std::max<int>(x, monitor.left + 8);
  y = std::max<int>(y, monitor.top + 8);
  SetBounds(x, y, w, h);
  SetVisible(true);
  Invalidate();
}

bool TwHintWindow::IsHintMsg(const TMessage& Msg) {
  // Only mouse moves are counted, so small movements leave the hint up: with MoveBeforeOff at 5
  // the sixth move is the first to be reported.
  if (Msg.Msg == WM_MOUSEMOVE && ++FMoveCount > wHintStyle().MoveBeforeOff) {
    FMoveCount = 0;
    return true;
  }
  return THintWindow::IsHintMsg(Msg);
}

void TwHintWindow::Paint() {
  const TwHintStyle& style = wHintStyle();
  TCanvas* c = Canvas();
  const TRect client = ClientRect();
  const int L = client.left, T = client.top, R = client.right, B = client.bottom;
  c->Font->Assign(*style.Font);
  // A clear brush makes Rectangle draw only the frame and keeps the text from filling its
  // background.
  c->Brush->SetStyle(bsClear);
  c->Pen->SetColor(clBlack);
  if (style.Use3D) {
    c->Polyline({TPoint(R - 1, T), TPoint(R - 1, B - 1), TPoint(L, B - 1)});
    c->Pen->SetColor(style.ShadowColor);
    c->Polyline({TPoint(L, B - 1), TPoint(L, T), TPoint(R - 1, T)});
    c->Polyline({TPoint(R - 2, T + 1), TPoint(R - 2, B - 2), TPoint(L, B - 2)});
    c->Pen->SetColor(style.HighLightColor);
    c->Polyline({TPoint(L + 1, B - 3), TPoint(L + 1, T + 1), TPoint(R - 2, T + 1)});
  } else {
    c->Rectangle(L, T, R, B);
  }
  TRect text = client;
  InflateRect(&text, style.Use3D ? -6 : -4, style.Use3D ? -6 : -4);
  DrawText(c->Handle(), Caption().c_str(), -1, &text,
           DT_NOPREFIX | DT_EXPANDTABS | (style.MultiLine ? UINT(DT_WORDBREAK) : 0u));
  // Solid again before the handler draws on the same canvas.
  c->Brush->SetStyle(bsSolid);
  if (style.OnHintPaint) style.OnHintPaint(this);
}

// --- hint component ----------------------------------------------------------------

TwHint::TwHint(TComponent* AOwner) : TComponent(AOwner) { wHintStyle().Reset(); }

TwHint::~TwHint() {
  // The style outlives the forms: their handlers must not run any more.
  wHintStyle().OnHintPaint = nullptr;
  wHintStyle().OnHintShow = nullptr;
}

// Waits until the properties have been read, so that the window class is installed with the style
// already set.
void TwHint::Loaded() {
  TComponent::Loaded();
  InstallHintWindow();
}

void TwHint::InstallHintWindow() {
  if (Application->ShowHint()) {
    // Switching hints off frees the hint window; on again makes one of the new class.
    Application->SetShowHint(false);
    Application->SetHintWindowClass<TwHintWindow>();
    Application->SetShowHint(true);
  } else {
    Application->SetHintWindowClass<TwHintWindow>();
  }
}

// Accepts 1 to 10, the share of the monitor's width as a divisor; other values are ignored and the
// old one stays.
void TwHint::SetPartOfScreen(int Value) {
  if (Value < 1 || Value > 10) return;  // 0 would divide by zero
  Change(wHintStyle().PartOfScreen, static_cast<TwHintDiv>(Value));
}

void TwHint::SetMoveBeforeOff(int Value) {
  // Values outside 2 to 20 leave the setting as it was.
  if (Value < 2 || Value > 20) return;
  Change(wHintStyle().MoveBeforeOff, static_cast<TwMoveDist>(Value));
}

void TwHint::SetOnHintPaint(TNotifyEvent Value) {
  wHintStyle().OnHintPaint = std::move(Value);
  InstallHintWindow();
}

void TwHint::SetOnHintShow(THintShowEvent Value) {
  wHintStyle().OnHintShow = std::move(Value);
  InstallHintWindow();
}

// Copies the attributes into the style's own font, so Value stays with the caller and may be freed
// afterwards. Null and the style's own font change nothing.
void TwHint::SetFont(TFont* Value) {
  TFont* font = wHintStyle().Font.get();
  if (!Value || Value == font) return;
  font->SetName(Value->Name());
  font->SetColor(Value->Color());
  font->SetHeight(Value->Height());
  font->SetPitch(Value->Pitch());
  font->SetStyle(Value->Style());
  InstallHintWindow();
}

// --- movable panel -----------------------------------------------------------------

TwMovePanel::TwMovePanel(TComponent* AOwner) : TPanel(AOwner) { BringToFront(); }

TwMovePanel::~TwMovePanel() = default;

// Sticks even when the value is the same, so setting it again brings a panel back to its edge.
void TwMovePanel::SetStickWhere(TwStickType Value) {
  FStickWhere = Value;
  Stick();
}

void TwMovePanel::SetStickOldStyle(bool Value) {
  if (Value == FStickOldStyle) return;
  FStickOldStyle = Value;
  Stick();
}

void TwMovePanel::Loaded() {
  TPanel::Loaded();
  Stick();
}

// X and Y are relative to the panel, which stays put during the drag, so their distance from the
// press point is the whole movement: Left 100, pressed at 10 and now at 35, gives 125. The
// parent's origin then turns this into the screen coordinates that the outline uses.
TRect TwMovePanel::DragRect(int X, int Y) const {
  const TRect r(Left() + X - FPress.x, Top() + Y - FPress.y, Left() + Width() + X - FPress.x,
                Top() + Height() + Y - FPress.y);
  const TPoint origin = Parent() ? Parent()->ClientToScreen(TPoint(0, 0)) : TPoint(0, 0);
  return TRect(r.left + origin.x, r.top + origin.y, r.right + origin.x, r.bottom + origin.y);
}

void TwMovePanel::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TPanel::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  // Keeps the moves and the release coming when the mouse leaves the panel.
  SetMouseCapture(true);
  // Must be set before DragRect, which measures from FPress.
  FPress = FLast = TPoint(X, Y);
  FDragRect = DragRect(X, Y);
  FDragging = true;
  // The outline stands for the focus rectangle on the screen.
  if (!FOutline) FOutline = new TOutlineWindow(this);
  FOutline->SetLineWidth(1);
  FOutline->ShowAt(FDragRect);
}

void TwMovePanel::MouseMove(TShiftState Shift, int X, int Y) {
  TPanel::MouseMove(Shift, X, Y);
  if (!FDragging) return;
  FLast = TPoint(X, Y);
  FDragRect = DragRect(X, Y);
  FOutline->ShowAt(FDragRect);
}

// Ends the drag without moving the panel; MouseUp does the placing, a lost capture does not.
void TwMovePanel::EndDrag() {
  FDragging = false;
  if (FOutline) FOutline->Hide();
}

void TwMovePanel::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TPanel::MouseUp(Button, Shift, X, Y);
  // Only the left button's release ends the drag.
  if (Button != mbLeft || !FDragging) return;
  // Comes before the capture is let go, so that the message about it finds no drag running.
  EndDrag();
  SetMouseCapture(false);
  // A plain click skips the move, but ApplyBounds and Stick still run, and with them
  // OnBeforeUpdate.
  if (X != FPress.x || Y != FPress.y) {
    const bool visible = Visible();
    Hide();
    SetBounds(Left() + X - FPress.x, Top() + Y - FPress.y, Width(), Height());
    SetVisible(visible);
  }
  ApplyBounds();
  Stick();
}

void TwMovePanel::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_LBUTTONUP: {
      // The release lets the capture go before MouseUp: that is no loss of the capture.
      FReleasing = true;
      // Clears the flag on every way out, also by an exception. If it stayed set, a later loss of
      // the capture would no longer end a drag.
      struct Done {
        bool& flag;
        ~Done() { flag = false; }
      } done{FReleasing};
      TPanel::WndProc(Message);
      return;
    }
    case WM_CAPTURECHANGED:
    case CM_CANCELMODE:
      // The drag ends where it is; the panel stays.
      if (FDragging && !FReleasing) EndDrag();
      break;
    default:
      break;
  }
  TPanel::WndProc(Message);
}

// Offers the current bounds to OnBeforeUpdate, applies the four numbers, and then enforces the
// limits on the result, so the handler's values are limited as well.
void TwMovePanel::ApplyBounds() {
  int x = Left(), y = Top(), w = Width(), h = Height();
  // Shown again on every path, also when OnBeforeUpdate throws.
  struct Restore {
    TwMovePanel* panel;
    bool visible;
    ~Restore() { panel->SetVisible(visible); }
  } restore{this, Visible()};
  Hide();
  if (OnBeforeUpdate) OnBeforeUpdate(this, x, y, w, h);
  SetHeight(h);
  SetWidth(w);
  SetTop(y);
  SetLeft(x);
  if (Top() < 0) SetTop(0);
  if (Left() < 0) SetLeft(0);
  TWinControl* parent = Parent();
  // Only inside a parent that is not a form is the far side limited too: a panel 100 wide at 350
  // in a parent 400 wide goes to 400 - 100 - 1 = 299.
  if (parent && !dynamic_cast<TForm*>(parent)) {
    if (Left() + Width() > parent->Width()) SetLeft(parent->Width() - Width() - 1);
    if (Top() + Height() > parent->Height()) SetTop(parent->Height() - Height() - 1);
  }
}

// The new style leaves the placing to Align; the old style only sets the position, once per call.
// Both raise the panel above its siblings first.
void TwMovePanel::Stick() {
  BringToFront();
  TWinControl* parent = Parent();
  if (!FStickOldStyle) {
    switch (FStickWhere) {
      case stNone: SetAlign(alNone); break;
      case stleft: SetAlign(alLeft); break;
      case stTop: SetAlign(alTop); break;
      case stRight: SetAlign(alRight); break;
      case stBottom: SetAlign(alBottom); break;
      case stBoth:
        SetAlign(alTop);
        SetLeft(0);
        break;
    }
    return;
  }
  // Alignment has to be off, or it would override the positions set below.
  SetAlign(alNone);
  switch (FStickWhere) {
    case stNone: break;
    case stleft: SetLeft(0); break;
    case stTop: SetTop(0); break;
    // Without a parent there is no size to stick to: the panel stays.
    case stRight:
      if (parent) SetLeft(parent->ClientWidth() - Width());
      break;
    case stBottom:
      if (parent) SetTop(parent->ClientHeight() - Height());
      break;
    case stBoth:
      SetTop(0);
      SetLeft(0);
      break;
  }
}

// --- labels ------------------------------------------------------------------------

namespace {

// Characters of a UTF-8 text: every byte that does not continue a character.
size_t CharacterCount(const std::string& Text) {
  // Continuation bytes have the form 10xxxxxx. An e with an acute accent is C3 A9: C3 counts, A9 &
  // C0 is 80 and does not, so the result is 1.
  return static_cast<size_t>(
      std::count_if(Text.begin(), Text.end(), [](char b) { return (static_cast<unsigned char>(b) & 0xC0) != 0x80; }));
}

}  // namespace

// A caption of more than 255 characters wraps even with WordWrap off; the limit counts characters,
// not bytes.
bool TwBigLabel::WrapsWhenSized() const { return WordWrap() || CharacterCount(Caption()) > 255; }

std::string TwBigLabel::PrepareText(UINT& Flags) {
  std::string text = Caption();
  // Only when measuring: an empty caption, or a lone & that would be taken as a prefix, would
  // otherwise give the label no height.
  if ((Flags & DT_CALCRECT) && (text.empty() || (ShowAccelChar() && text == "&"))) text = " ";
  // Assigned on each call because drawing changes the colour of the canvas font, for example to
  // grey for a disabled label.
  Canvas()->Font->Assign(*Font());
  if (!ShowAccelChar()) Flags |= DT_NOPREFIX;
  return text;
}

void TwBigLabel::DoDrawText(TRect& Rect, UINT Flags) {
  const std::string text = PrepareText(Flags);
  TCanvas* c = Canvas();
  if (!Enabled()) c->Font->SetColor(clGrayText);
  DrawText(c->Handle(), text.c_str(), -1, &Rect, Flags);
}

Tw3DLabel::Tw3DLabel(TComponent* AOwner) : TwBigLabel(AOwner) {}

// Draws the offset copies first and the text itself last, so that it lies on top. Without FUse3D
// only the text is drawn.
void Tw3DLabel::DoDrawText(TRect& Rect, UINT Flags) {
  const std::string text = PrepareText(Flags);
  TCanvas* c = Canvas();
  const TColor own = Enabled() ? Font()->Color() : clGrayText;
  // The copies move and measure their own rectangle, so the size returned in Rect comes from the
  // plain text alone.
  TRect copy = Rect;
  const auto copyIn = [&](TColor Color) {
    c->Font->SetColor(Color);
    if (FUse3D) DrawText(c->Handle(), text.c_str(), -1, &copy, Flags);
  };
  if (FUseDropShadow) {
    OffsetRect(&copy, FDropShadowSize, FDropShadowSize);
    copyIn(FShadowColor);
  } else {
    // One copy lies at (-1, -1), the other at (-1 + 2, -1 + 2) = (1, 1). A raised text has the
    // highlight at the upper left and the shadow at the lower right; a sunken one has them
    // swapped.
    OffsetRect(&copy, -1, -1);
    copyIn(FRaised ? FHighlightColor : FShadowColor);
    OffsetRect(&copy, 2, 2);
    copyIn(FRaised ? FShadowColor : FHighlightColor);
  }
  c->Font->SetColor(own);
  DrawText(c->Handle(), text.c_str(), -1, &Rect, Flags);
}

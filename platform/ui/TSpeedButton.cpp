/*
 * Implements a button that has no window of its own and can latch down as part of a group. FDown
 * is the lasting latch, while FState is the look that Paint draws and changes during a mouse
 * press. MouseDown starts a press, MouseMove follows the pointer in and out, and MouseUp settles
 * the latch and then clicks. Latching goes through SetDown, and UpdateExclusive then releases the
 * other buttons of the group.
 */
#include "TSpeedButton.h"

#include "Gdi.h"
#include "TBitmap.h"
#include "TButtonGlyph.h"
#include "TCanvas.h"
#include "TFont.h"
#include "TWinControl.h"

namespace {
// The checkered face of a button that is down in a group.
TBitmap* downPattern() {
  // Built on the first call and then shared by the buttons until the process ends.
  static TBitmap* pattern = [] {
    auto* bm = new TBitmap;
    bm->SetSize(8, 8);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) bm->Canvas()->SetPixel(x, y, (x + y) % 2 ? clBtnFace : clBtnHighlight);
    return bm;
  }();
  return pattern;
}
}  // namespace

TSpeedButton::TSpeedButton(TComponent* AOwner)
    : TGraphicControl(AOwner), FGlyph(std::make_unique<TButtonGlyph>()) {
  ControlStyle = csCaptureMouse | csDoubleClicks;
  SetBounds(0, 0, 23, 22);
  SetColor(clBtnFace);
}

// Defined here because the header only declares TButtonGlyph, and unique_ptr needs the complete
// type to delete it.
TSpeedButton::~TSpeedButton() = default;

TBitmap* TSpeedButton::Glyph() const { return FGlyph->Glyph(); }

void TSpeedButton::SetGlyph(const TBitmap* Value) {
  FGlyph->SetGlyph(Value);
  Invalidate();
}

int TSpeedButton::NumGlyphs() const { return FGlyph->NumGlyphs(); }

void TSpeedButton::SetNumGlyphs(int Value) {
  FGlyph->SetNumGlyphs(Value);
  Invalidate();
}

void TSpeedButton::SetFlat(bool Value) {
  if (Value == FFlat) return;
  FFlat = Value;
  Invalidate();
}

void TSpeedButton::SetGroupIndex(int Value) {
  if (Value == FGroupIndex) return;
  FGroupIndex = Value;
  UpdateExclusive();
}

void TSpeedButton::SetAllowAllUp(bool Value) {
  if (Value == FAllowAllUp) return;
  FAllowAllUp = Value;
  UpdateExclusive();
}

void TSpeedButton::SetDown(bool Value) {
  // Without a group there is no latch, so a request to go down becomes a request to go up.
  if (FGroupIndex == 0) Value = false;
  if (Value == FDown) return;
  // A latched button refuses to go up by itself unless AllowAllUp is set; otherwise it is released
  // when another button of the group goes down.
  if (FDown && !FAllowAllUp) return;
  FDown = Value;
  if (Value) {
    FState = bsExclusive;
    Invalidate();
    UpdateExclusive();
  } else {
    FState = bsUp;
    Repaint();
  }
}

void TSpeedButton::SetLayout(TButtonLayout Value) {
  if (Value == FLayout) return;
  FLayout = Value;
  Invalidate();
}

void TSpeedButton::SetMargin(int Value) {
  if (Value == FMargin || Value < -1) return;
  FMargin = Value;
  Invalidate();
}

void TSpeedButton::SetSpacing(int Value) {
  if (Value == FSpacing) return;
  FSpacing = Value;
  Invalidate();
}

void TSpeedButton::SetTransparent(bool Value) {
  if (Value == FTransparent) return;
  FTransparent = Value;
  Invalidate();
}

// The other buttons of the group on the same parent go up; they share AllowAllUp.
void TSpeedButton::UpdateExclusive() {
  if (FGroupIndex == 0 || !Parent()) return;
  for (int i = 0; i < Parent()->ControlCount(); ++i) {
    auto* other = dynamic_cast<TSpeedButton*>(Parent()->Controls(i));
    if (!other || other == this || other->FGroupIndex != FGroupIndex) continue;
    // Writes the fields directly, since SetDown(false) on the other button would be refused while
    // AllowAllUp is off.
    if (FDown && other->FDown) {
      other->FDown = false;
      other->FState = bsUp;
      other->Invalidate();
    }
    other->FAllowAllUp = FAllowAllUp;
  }
}

// Runs just the inherited click; the latch is toggled in MouseUp, so an accelerator key leaves
// Down as it is.
void TSpeedButton::Click() { TGraphicControl::Click(); }

void TSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft || !Enabled()) return;
  if (!FDown) {
    FState = bsDown;
    Repaint();
  }
  // Set for a latched button too, so that its release can toggle it.
  FDragging = true;
}

void TSpeedButton::MouseMove(TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseMove(Shift, X, Y);
  if (!FDragging) return;
  // An unlatched button pops up when the pointer is dragged outside and sinks again when it
  // returns; a latched one keeps its look.
  TButtonState next = bsUp;
  if (!FDown)
    next = ClientRect().Contains(TPoint(X, Y)) ? bsDown : bsUp;
  else
    next = bsExclusive;
  if (next != FState) {
    FState = next;
    Invalidate();
  }
}

void TSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseUp(Button, Shift, X, Y);
  if (!FDragging || Button != mbLeft) return;
  FDragging = false;
  const bool doClick = ClientRect().Contains(TPoint(X, Y));
  if (FGroupIndex == 0) {
    FState = bsUp;
    Invalidate();
  } else if (doClick) {
    // With AllowAllUp off, SetDown refuses to release a latched button, which then stays down but
    // is still clicked below.
    SetDown(!FDown);
    if (FDown) Repaint();
  } else {
    if (FDown) FState = bsExclusive;
    Repaint();
  }
  // Comes last, so that a click handler sees the Down value this release produced.
  if (doClick) Click();
}

void TSpeedButton::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_LBUTTONDBLCLK:
      TGraphicControl::WndProc(Message);
      if (FDown) DblClick();
      return;
    case CM_MOUSEENTER:
      // Hovering matters just for a flat button, as Paint uses FMouseInControl only when FFlat is
      // set.
      if (Message.LParam == 0 && FFlat && !FMouseInControl && Enabled()) {
        FMouseInControl = true;
        Invalidate();
      }
      break;
    case CM_MOUSELEAVE:
      if (Message.LParam == 0 && FFlat && FMouseInControl && Enabled() && !FDragging) {
        FMouseInControl = false;
        Invalidate();
      }
      break;
    case CM_ENABLEDCHANGED:
      FState = Enabled() ? (FDown ? bsExclusive : bsUp) : bsDisabled;
      break;
    case CM_DIALOGCHAR:
      if (IsAccel(static_cast<char32_t>(Message.WParam), Caption()) && Enabled() && Visible() &&
          Parent() && Parent()->Showing()) {
        Click();
        Message.Result = 1;
        return;
      }
      break;
    default:
      break;
  }
  TGraphicControl::WndProc(Message);
}

void TSpeedButton::Paint() {
  TCanvas* c = TGraphicControl::Canvas();
  // Brings FState in line with Enabled before drawing, and a button enabled again gets its latched
  // or raised look back.
  if (!Enabled())
    FState = bsDisabled;
  else if (FState == bsDisabled)
    FState = FDown && FGroupIndex != 0 ? bsExclusive : bsUp;
  c->Font->Assign(*Font());
  RECT r{0, 0, Width(), Height()};
  const bool down = FState == bsDown || FState == bsExclusive;
  if (!FFlat) {
    // BF_ADJUST shrinks r to the inside of the edge; the flat branch has no such flag and shrinks
    // r by one pixel itself.
    DrawEdge(c->Handle(), &r, down ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_ADJUST);
  } else {
    if (down || (FMouseInControl && FState != bsDisabled)) {
      DrawEdge(c->Handle(), &r, down ? BDR_SUNKENOUTER : BDR_RAISEDINNER,
               BF_RECT | (FTransparent ? 0u : UINT(BF_MIDDLE)));
    } else if (!FTransparent) {
      c->Brush->SetColor(Color());
      c->FillRect(TRect(r));
    }
    InflateRect(&r, -1, -1);
  }
  TPoint offset(0, 0);
  if (down) {
    // The checkered face marks a latched button, not one that is merely pressed; a flat one loses
    // it while the pointer is over it.
    if (FState == bsExclusive && (!FFlat || !FMouseInControl)) {
      c->Brush->SetBitmap(downPattern());
      c->FillRect(TRect(r));
      c->Brush->SetBitmap(nullptr);
    }
    // Moves glyph and caption one pixel right and down, so that the face seems to sink.
    offset = TPoint(1, 1);
  }
  FGlyph->Draw(c, TRect(r), offset, Caption(), FLayout, FMargin, FSpacing, FState, Color());
}

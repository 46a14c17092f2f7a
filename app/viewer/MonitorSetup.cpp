/*
 * Draws a small picture of one monitor from coloured panels and changes its settings on mouse
 * clicks. The presses on the inner panels all arrive in TileMouseDown, which moves the menu,
 * toggles the cover or posts a split request to the owning window. The menu side is kept in
 * FMenuSide, while the enabled state is simply whether DisabledCover is visible. A change of size
 * needs a call to DrawTile, which computes the panel positions.
 */
#include "MonitorSetup.h"

#include "MonitorSetupForm.h"
#include "QVLanguage.h"
#include "TFont.h"
#include "ThemeColors.h"
#include "WinApi.h"

namespace {

constexpr TColor CoverColor = 0x00C1844D;

}  // namespace

TQRBMonitor::TQRBMonitor(TComponent* AOwner) : TPanel(AOwner) {
  SetBevelOuter(bvRaised);
  SetBevelInner(bvRaised);
  MenuBar = MakeInnerPanel(ThemeColorLight);
  for (TPanel*& viewport : Viewports) viewport = MakeInnerPanel(clBlack);
  MenuLine = MakeInnerPanel(clBtnFace);
  VerticalLine = MakeInnerPanel(clBtnFace);
  HorizontalLine = MakeInnerPanel(clBtnFace);
  DisabledCover = MakeInnerPanel(CoverColor);
  DisabledCover->SetBevelInner(bvRaised);
  DisabledCover->SetBevelOuter(bvLowered);
  DisabledCover->SetParentFont(false);
  DisabledCover->Font()->SetColor(clWhite);
  DisabledCover->Font()->SetStyle(TFontStyles() << fsBold);
  DisabledCover->SetCaption(LanguageText(36, "DISABLED"));
  DisabledCover->Hide();
}

TPanel* TQRBMonitor::MakeInnerPanel(TColor Color) {
  auto* panel = new TPanel(this);
  panel->SetParent(this);
  panel->SetBevelOuter(bvNone);
  panel->SetBevelInner(bvNone);
  panel->SetCaption("");
  panel->SetColor(Color);
  panel->Tag = 1;
  // The inner panels cover the tile and receive the presses, so they pass them on to it.
  panel->OnMouseDown = [this](TObject*, TMouseButton Button, TShiftState, int, int) { TileMouseDown(Button); };
  return panel;
}

void TQRBMonitor::SetMenuSide(int32_t Side) {
  if (Side == 1 || Side == 2) FMenuSide = Side;
  DrawTile();
}

void TQRBMonitor::DrawTile() {
  const int W = Width();
  const int H = Height();
  const int m = W / 5;
  // With W = 100, H = 62 and the menu on the left, m is 20, viewW 38, lastW 40, topH 29 and half
  // 30. The columns then start at 20 and 58.
  const int viewW = (W - m - 4) / 2;  // the left column
  const int lastW = (W - m) / 2;      // the right column
  const int topH = (H - 4) / 2;
  const int half = (H - 2) / 2;
  // Where the viewports start: right of the menu, or at the left edge.
  const int x0 = FMenuSide == 1 ? m : 1;
  if (FMenuSide == 1) {
    MenuBar->SetBounds(1, 1, m, H - 3);
    MenuLine->SetBounds(m, 1, 1, H - 2);
    HorizontalLine->SetBounds(m, half, W - m - 2, 1);
  } else {
    MenuBar->SetBounds(W - m - 4, 1, m + 2, H - 3);
    MenuLine->SetBounds(W - m - 5, 1, 1, H - 2);
    HorizontalLine->SetBounds(1, half, W - m - 6, 1);
  }
  Viewports[0]->SetBounds(x0, 1, viewW, topH);
  Viewports[1]->SetBounds(x0 + viewW, 1, lastW, topH);
  Viewports[2]->SetBounds(x0, half, viewW, half);
  Viewports[3]->SetBounds(x0 + viewW, half, lastW, half);
  VerticalLine->SetBounds(viewW + x0, 1, 1, H - 2);
  // The cover spans the whole tile, so it hides the picture beneath it when shown.
  DisabledCover->SetBounds(0, 0, W, H);
  SetBevelInner(bvLowered);
}

void TQRBMonitor::TileMouseDown(TMouseButton Button) {
  switch (Button) {
    case mbLeft:
      // A tile that is switched off ignores left clicks and keeps its menu side.
      if (TileEnabled()) SetMenuSide(FMenuSide == 1 ? 2 : 1);
      break;
    case mbRight:
      if (!TileEnabled()) {
        DisabledCover->Hide();
      } else {
        DisabledCover->Show();
        // The cover has to lie above its sibling panels to be seen.
        DisabledCover->BringToFront();
      }
      break;
    case mbMiddle:
      // The split rebuilds every tile, this one too: it runs once the press is handled.
      if (TileEnabled() && OwnerForm) PostMessage(OwnerForm->Handle(), WM_SPLITMONITOR, static_cast<WPARAM>(Tag), 0);
      break;
  }
}

/*
 * Shapes a frameless top-level widget into a hollow rectangle and paints it in black and white
 * dashes. ShowAt sets the bounds; a change of size arrives in BoundsChanged, which cuts the mask
 * again, and SetLineWidth does the same for a new width. The mask and the painting both rely on
 * FLineWidth, so they must stay in step.
 */
#include "TOutlineWindow.h"

#include "Gdi.h"

#include <QRegion>
#include <QWidget>

TOutlineWindow::TOutlineWindow(TComponent* AOwner) : TWinControl(AOwner) {
  FVisible = false;
  ControlStyle |= csOpaque;
  Widget()->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus);
  Widget()->setAttribute(Qt::WA_TransparentForMouseEvents);
  Widget()->setAttribute(Qt::WA_ShowWithoutActivating);
}

void TOutlineWindow::ShowAt(const TRect& ScreenRect) {
  SetBoundsRect(ScreenRect);
  SetVisible(true);
}

void TOutlineWindow::SetLineWidth(int Value) {
  FLineWidth = Value < 1 ? 1 : Value;
  UpdateShape();
  Invalidate();
}

void TOutlineWindow::BoundsChanged(bool Resized) {
  TWinControl::BoundsChanged(Resized);
  if (Resized) UpdateShape();
}

void TOutlineWindow::UpdateShape() {
  const QRegion outer(0, 0, Width(), Height());
  const int w = FLineWidth;
  const QRegion inner(w, w, Width() - 2 * w, Height() - 2 * w);
  // A window too small for a hole stays solid: at line width 3 a height of 6 gets no hole, while
  // 10 by 10 gets one of 4 by 4.
  Widget()->setMask(Width() > 2 * w && Height() > 2 * w ? outer.subtracted(inner) : outer);
}

void TOutlineWindow::PaintWindow(HDC DC) {
  // Black and white dashes: visible on any background, like a focus rectangle.
  const HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  const HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  const RECT all{0, 0, Width(), Height()};
  FillRect(DC, &all, white);
  // Each step of 8 paints 4 black pixels and leaves 4 white; width plus height is enough for
  // either side, and the excess falls outside the window.
  for (int i = 0; i < Width() + Height(); i += 8) {
    const RECT top{i, 0, i + 4, FLineWidth};
    const RECT bottom{i, Height() - FLineWidth, i + 4, Height()};
    const RECT left{0, i, FLineWidth, i + 4};
    const RECT right{Width() - FLineWidth, i, Width(), i + 4};
    for (const RECT& r : {top, bottom, left, right}) FillRect(DC, &r, black);
  }
}

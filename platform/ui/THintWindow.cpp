/*
 * Measures, places and paints a pop-up text window that takes neither focus nor mouse input.
 * ActivateHint keeps the text as the caption, which Paint then draws. Measuring and drawing both
 * wrap at words and show ampersands literally.
 */
#include "THintWindow.h"

#include "Gdi.h"
#include "TCanvas.h"
#include "TFont.h"
#include "TScreen.h"

#include <QWidget>

#include <algorithm>

THintWindow::THintWindow(TComponent* AOwner) : TCustomControl(AOwner) {
  FVisible = false;
  SetColor(clInfoBk);
  Font()->SetColor(clInfoText);
  Widget()->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
  Widget()->setAttribute(Qt::WA_ShowWithoutActivating);
  Widget()->setAttribute(Qt::WA_TransparentForMouseEvents);
}

TRect THintWindow::CalcHintRect(int MaxWidth, const std::string& AHint, void*) {
  RECT r{0, 0, MaxWidth, 0};
  DrawText(Canvas()->Handle(), AHint.c_str(), -1, &r, DT_CALCRECT | DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
  // Paint starts 2 pixels in, so text 100 wide gives a width of 106 with 4 spare on the right.
  r.right += 6;
  r.bottom += 2;
  return r;
}

void THintWindow::ActivateHint(const TRect& Rect, const std::string& AHint) {
  SetCaption(AHint);
  TRect r = Rect;
  r.bottom += 4;
  // Kept on the screen that holds the desktop.
  const TRect desk = Screen->DesktopRect();
  if (r.right > desk.right) {
    // Shifting keeps the width: 1900 to 2000 on a desktop ending at 1920 becomes 1820 to 1920.
    r.left -= r.right - desk.right;
    r.right = desk.right;
  }
  if (r.bottom > desk.bottom) {
    r.top -= r.bottom - desk.bottom;
    r.bottom = desk.bottom;
  }
  // Left and top are corrected last, so a hint larger than the desktop still shows its beginning.
  if (r.left < desk.left) {
    r.right += desk.left - r.left;
    r.left = desk.left;
  }
  if (r.top < desk.top) {
    r.bottom += desk.top - r.top;
    r.top = desk.top;
  }
  SetBoundsRect(r);
  SetVisible(true);
  Invalidate();
}

bool THintWindow::IsHintMsg(const TMessage& Msg) {
  const UINT m = Msg.Msg;
  // The strict lower bound leaves out WM_MOUSEMOVE: moving the pointer does not count.
  return (m >= WM_KEYDOWN && m <= WM_SYSCHAR) || m == CM_ACTIVATE || m == CM_DEACTIVATE || m == WM_COMMAND ||
         (m > WM_MOUSEMOVE && m <= WM_MOUSEWHEEL);
}

void THintWindow::ReleaseHandle() { SetVisible(false); }

void THintWindow::Paint() {
  RECT r = ClientRect();
  r.left += 2;
  r.top += 2;
  Canvas()->Font->SetColor(clInfoText);
  Canvas()->Brush->SetStyle(bsClear);
  DrawText(Canvas()->Handle(), Caption().c_str(), -1, &r, DT_LEFT | DT_NOPREFIX | DT_WORDBREAK);
  Canvas()->Brush->SetStyle(bsSolid);
}

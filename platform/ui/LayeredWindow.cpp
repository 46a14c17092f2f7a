// Window translucency through the window's opacity.
#include "MainThread.h"
#include "TWinControl.h"
#include "WinApi.h"

#include <QWidget>

BOOL SetLayeredWindowAttributes(HWND hwnd, DWORD, BYTE bAlpha, DWORD dwFlags) {
  BOOL ok = FALSE;
  uidetail::RunOnMain([&] {
    TWinControl* control = TWinControl::FindControl(hwnd);
    if (!control) return;
    if (dwFlags & LWA_ALPHA) control->Widget()->window()->setWindowOpacity(bAlpha / 255.0);
    ok = TRUE;
  });
  return ok;
}

// Window translucency through the window's opacity.
#include "LayeredWindow.h"

#include "MainThread.h"
#include "TForm.h"
#include "WinApi.h"
#include "X11Server.h"

#include <QGuiApplication>
#include <QWidget>

namespace uidetail {

// Without a Qt application there is no window system to ask, so the answer is false.
bool TranslucencyAvailable() {
  if (!QGuiApplication::instance()) return false;
  return !OnX11() || X11CompositorRunning();
}

}  // namespace uidetail

// The work runs in the main thread, and ok may be captured by reference because RunOnMain waits. A
// refused call leaves it FALSE.
BOOL SetLayeredWindowAttributes(HWND hwnd, DWORD, BYTE bAlpha, DWORD dwFlags) {
  BOOL ok = FALSE;
  uidetail::RunOnMain([&] {
    TWinControl* control = TWinControl::FindControl(hwnd);
    if (!control || !uidetail::TranslucencyAvailable()) return;
    if (dwFlags & LWA_ALPHA) {
      if (auto* form = dynamic_cast<TForm*>(control)) {
        form->SetAlphaBlendValue(bAlpha);
        form->SetAlphaBlend(true);
      } else {
        // Opacity belongs to the top-level window; 255 becomes 1.0 and 51 becomes 0.2.
        control->Widget()->window()->setWindowOpacity(bAlpha / 255.0);
      }
    }
    ok = TRUE;
  });
  return ok;
}

// Device contexts of windows: GetDC, GetWindowDC, ReleaseDC, BeginPaint and EndPaint.
#include "DeviceContext.h"
#include "TWinControl.h"

#include <QImage>

#include <map>
#include <memory>

namespace {

// Owns a context from GetDC or GetWindowDC until ReleaseDC erases the entry.
struct Entry {
  std::unique_ptr<DeviceContext> dc;
  HWND window = nullptr;  // null: the measuring context
};

// Main thread only, like the windows themselves.
std::map<HDC, Entry>& contexts() {
  // Never deleted, so the table is still there while other static objects are destroyed at exit.
  static auto* m = new std::map<HDC, Entry>;
  return *m;
}

HDC windowContext(HWND hWnd, bool wholeWindow) {
  if (!hWnd) {
    // Measures text like a screen context; what it draws goes nowhere.
    static QImage* nowhere = new QImage(1, 1, QImage::Format_RGB32);
    auto dc = std::make_unique<DeviceContext>(DeviceContext::Kind::Display);
    dc->BindImage(nowhere, DeviceContext::Kind::Display);
    const HDC h = dc->Handle();
    contexts()[h] = Entry{std::move(dc), nullptr};
    return h;
  }
  TWinControl* control = TWinControl::FindControl(hWnd);
  if (!control) return nullptr;
  DeviceContext* dc = control->NewDeviceContext(wholeWindow);
  const HDC h = dc->Handle();
  // Takes ownership of the raw pointer that NewDeviceContext returned; the control is told through
  // ReleaseDeviceContext before it is deleted.
  contexts()[h] = Entry{std::unique_ptr<DeviceContext>(dc), hWnd};
  return h;
}

}  // namespace

HDC GetDC(HWND hWnd) { return windowContext(hWnd, false); }

HDC GetWindowDC(HWND hWnd) { return windowContext(hWnd, true); }

int ReleaseDC(HWND, HDC hDC) {
  auto it = contexts().find(hDC);
  // A handle that was already released is no longer in the table and gives 0.
  if (it == contexts().end()) return 0;
  // Uses the window stored with the context, not the one passed in. If that window has gone, only
  // the entry is erased.
  if (TWinControl* control = TWinControl::FindControl(it->second.window))
    control->ReleaseDeviceContext(it->second.dc.get());
  contexts().erase(it);
  return 1;
}

HDC BeginPaint(HWND hWnd, PAINTSTRUCT* lpPaint) {
  const HDC dc = GetDC(hWnd);
  if (lpPaint) {
    lpPaint->hdc = dc;
    // Reports no pending erase and the whole client area, not just the invalid part.
    lpPaint->fErase = FALSE;
    if (TWinControl* c = TWinControl::FindControl(hWnd)) lpPaint->rcPaint = c->ClientRect();
  }
  return dc;
}

BOOL EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint) {
  if (!lpPaint) return FALSE;
  return ReleaseDC(hWnd, lpPaint->hdc) ? TRUE : FALSE;
}

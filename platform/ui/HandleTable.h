#pragma once
// The process's window handles: ids in a table, so that a stale handle is detected
// and never dereferenced. Lookups by id and by class and caption are safe from any
// thread; the control behind an id is only handed out on the main thread.
// Internal to platform/ui.
#include "WinTypes.h"

#include <string>

class TWinControl;

namespace uidetail {

HWND RegisterWindow(TWinControl* control, const std::string& className, const std::string& caption,
                    bool topLevel);
void UnregisterWindow(HWND h);
void SetWindowCaption(HWND h, const std::string& caption);
void SetWindowTopLevel(HWND h, bool topLevel);
bool IsLiveWindow(HWND h);
// The control of a live handle, or null (main thread only).
TWinControl* ControlOf(HWND h);
// First top-level window, in creation order, whose class matches without regard to
// case and whose caption matches exactly; null arguments match every window.
HWND FindLocalWindow(const char* className, const char* caption);

}  // namespace uidetail

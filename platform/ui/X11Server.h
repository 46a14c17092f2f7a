#pragma once
// What this layer asks the X server directly. Internal to platform/ui.
namespace uidetail {

// Whether the application runs on Qt's X11 platform.
bool OnX11();
// The pointer buttons held down as the X server has them (MK_ bits); false off X11
// or when the server gives no answer.
bool X11PointerButtons(unsigned& mk);
// Whether a compositing manager runs: one owns the selection _NET_WM_CM_S0. False off
// X11 or when the server gives no answer.
bool X11CompositorRunning();
// Qt drops the window manager's close (WM_DELETE_WINDOW) of a window that a modal window
// blocks; this passes it on as a posted WM_CLOSE, so that a close asked for while a
// message box is open is not lost. Nothing off X11.
void WatchBlockedWindowCloses();

}  // namespace uidetail

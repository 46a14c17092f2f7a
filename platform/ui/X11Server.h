#pragma once
// What this layer asks the X server directly. Internal to platform/ui.
#include <cstdint>
#include <functional>
#include <vector>

class QWindow;
class TWinControl;

namespace uidetail {

// Whether the application runs on Qt's X11 platform.
bool OnX11();
// The pointer buttons held down as the X server has them (MK_ bits); false off X11
// or when the server gives no answer.
bool X11PointerButtons(unsigned& mk);
// The Qt key of the symbol that a key (an X key code) types without Shift or AltGr in
// the keyboard group of the event's state, as the X server's keyboard map has it:
// "ß" for the key that types "?" with Shift on a German layout. 0 off X11, for key
// code 0, or when the map gives that key no symbol Qt names.
int X11UnshiftedKey(uint32_t KeyCode, uint32_t State);
// Whether a compositing manager runs: one owns the selection _NET_WM_CM_S0. False off
// X11 or when the server gives no answer.
bool X11CompositorRunning();
// Names the owner of a mapped top-level window (WM_TRANSIENT_FOR; none for nullptr).
// Nothing off X11.
void X11SetTransientFor(QWindow* Window, QWindow* Owner);
// The window manager's close (WM_DELETE_WINDOW) of a form's window reaches the form as a
// posted WM_CLOSE. Qt drops it for a window that it counts as blocked by a modal one,
// also for a moment after the modal window has gone, so a close asked for while a box is
// open, or while the start-up shows its dialogs, would be lost. Nothing off X11.
void WatchWindowCloses();
// The window manager's stacking order of the windows it manages, bottom first
// (_NET_CLIENT_LIST_STACKING); empty off X11 or without a window manager.
std::vector<unsigned long> X11StackingOrder();
// Calls Handler with the form whose top-level window a mouse button was pressed in, or
// that got the focus: Qt reports neither for a window that a modal one blocks, although
// the window manager raised it. One handler; nothing off X11.
void WatchWindowPresses(std::function<void(TWinControl* Form)> Handler);

}  // namespace uidetail

#pragma once
// Mouse, keyboard, focus and activation state kept by this layer the way Windows keeps
// it within its thread. Internal to platform/ui; main thread only.
#include "Controls.h"
#include "WinTypes.h"

#include <functional>

class QKeyEvent;
class QMouseEvent;
class QWheelEvent;
class TControl;
class TForm;
class TWinControl;

namespace uidetail {

// The shift state of mouse-message key flags (MK_...), with Alt of the input
// event being handled (MessageModifiers).
TShiftState ShiftFromKeys(uintptr_t keys);
// The modifier keys and mouse buttons held now.
TShiftState CurrentShift();
// Shift, Ctrl and Alt as the key or mouse event being handled carried them, as
// Windows keeps the key state of the message being processed; the keys held
// now when no event is being handled.
TShiftState MessageModifiers();
// The mouse buttons held now (MK_ bits), as the window system (or a test) has them.
unsigned MouseButtonsDown();
void SetButtonSource(std::function<unsigned()> source);
// Whether a key is held, from the key events seen.
bool KeyDown(WORD vk);
bool CursorHidden();
void SetCursorHidden(bool hidden);

// A control goes away: no state may point at it any more.
void ForgetControl(TControl* control);
// A control was hidden or disabled: it loses capture, focus and the pointer.
void ControlHidden(TControl* control);
// The pointer's control (enter and leave, cursor shape) is found again.
void RefreshPointer();

// Input from the widget of a window control.
bool RouteMouse(TWinControl* host, QMouseEvent* e);
bool RouteWheel(TWinControl* host, QWheelEvent* e);
bool RouteKey(TWinControl* host, QKeyEvent* e);
void PointerLeftWindow(TWinControl* host);

// Activation and focus.
TForm* ActiveForm();
TWinControl* FocusedControl();
// Activates the form: the one active before gets WM_KILLFOCUS (its focused control)
// and OnDeactivate; this one OnActivate and the focus.
void ActivateForm(TForm* form, bool fromWindowSystem);
// The form was hidden or is being freed: it loses activation, and the form active
// before it (when still shown) gets it back.
void FormGone(TForm* form, bool destroying);
// Moves the focus to a control of the active form (or activates its form first).
void FocusControl(TWinControl* control);
// Finishes a focus change inside a form: exits, enters and the announcement.
void SetFocusedControl(TForm* form, TWinControl* control);

}  // namespace uidetail

#pragma once
// The link to the running instance of this user: the instance lock and the socket
// that stands for the instance window. Internal to platform/ui.
#include "WinTypes.h"

namespace uidetail {

// Whether the handle stands for the instance window of another process.
bool IsInstanceHandle(HWND h);
// The instance window of the running instance when it has one, else null.
HWND FindInstanceWindow(const char* className, const char* caption);
// Sends a WM_COPYDATA record to the instance window and waits for its answer.
LRESULT SendToInstance(HWND h, UINT msg, WPARAM wParam, LPARAM lParam);

// The server of the instance lock's holder: served once the application exists,
// stopped when the message loop has ended.
void AttachInstanceServer();
void StopInstanceServer();

}  // namespace uidetail

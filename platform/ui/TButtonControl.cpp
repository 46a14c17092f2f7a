/*
 * Tracks presses of the mouse and space bar and reports them as CN_COMMAND messages that the
 * control performs on itself. Check messages are answered here, and the other messages also reach
 * TWinControl.
 */
#include "TButtonControl.h"

TButtonControl::TButtonControl(TComponent* AOwner) : TWinControl(AOwner) {}

void TButtonControl::Notify(UINT Code) {
  Perform(CN_COMMAND, MAKEWPARAM(0, static_cast<int>(Code)), reinterpret_cast<LPARAM>(Handle()));
}

void TButtonControl::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case BM_SETCHECK:
      FCheck = Message.WParam;
      Message.Result = 0;
      return;
    case BM_GETCHECK:
      Message.Result = static_cast<LRESULT>(FCheck);
      return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // A double click counts as a press as well, as the window system's button does.
      if (Message.Msg == WM_LBUTTONDBLCLK) Notify(BN_DOUBLECLICKED);
      if (CanFocus() && !Focused()) SetFocus();
      SetMouseCapture(true);
      FPressed = true;
      break;
    case WM_LBUTTONUP: {
      // Worked out before the capture is released, because the release can bring
      // WM_CAPTURECHANGED, which clears FPressed.
      const bool click =
          FPressed && ClientRect().Contains(TPoint(GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)));
      FPressed = false;
      SetMouseCapture(false);
      if (click) Notify(BN_CLICKED);
      break;
    }
    case WM_CAPTURECHANGED:
      FPressed = false;
      break;
    case WM_KEYDOWN:
      if (Message.WParam == VK_SPACE) FSpaceDown = true;
      break;
    case WM_KEYUP:
      if (Message.WParam == VK_SPACE && FSpaceDown) {
        FSpaceDown = false;
        // The base class handles the key release before the click is told; the return keeps it
        // from getting the message twice.
        TWinControl::WndProc(Message);
        Notify(BN_CLICKED);
        return;
      }
      break;
    case WM_KILLFOCUS:
      FSpaceDown = false;
      break;
    default:
      break;
  }
  TWinControl::WndProc(Message);
}

#pragma once
// Message boxes: modal, with the buttons and icons of the Windows flags. The
// backend is replaceable, so that tests answer message boxes without a display.
#include "WinTypes.h"

#include <functional>
#include <string>
#include <vector>

class TForm;

enum : UINT {
  MB_OK = 0x0,
  MB_OKCANCEL = 0x1,
  MB_ABORTRETRYIGNORE = 0x2,
  MB_YESNOCANCEL = 0x3,
  MB_YESNO = 0x4,
  MB_RETRYCANCEL = 0x5,
  MB_ICONHAND = 0x10,
  MB_ICONERROR = MB_ICONHAND,
  MB_ICONSTOP = MB_ICONHAND,
  MB_ICONQUESTION = 0x20,
  MB_ICONEXCLAMATION = 0x30,
  MB_ICONWARNING = MB_ICONEXCLAMATION,
  MB_ICONASTERISK = 0x40,
  MB_ICONINFORMATION = MB_ICONASTERISK,
  MB_DEFBUTTON1 = 0x0,
  MB_DEFBUTTON2 = 0x100,
  MB_DEFBUTTON3 = 0x200,
  MB_APPLMODAL = 0x0,
  MB_SYSTEMMODAL = 0x1000,
  MB_TASKMODAL = 0x2000,
  MB_SETFOREGROUND = 0x10000,
  MB_TOPMOST = 0x40000,
};

enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

class IMessageBoxBackend {
public:
  virtual ~IMessageBoxBackend() = default;
  // Shows the box and returns the button chosen (IDOK ...).
  virtual int Show(HWND owner, const std::string& text, const std::string& caption, UINT type) = 0;
};

// Installs a backend (null: the Qt message box) and returns the one before.
IMessageBoxBackend* SetMessageBoxBackend(IMessageBoxBackend* backend);
// While Held returns true no box opens: its caption and text go to stderr, and it is
// answered as a close of its window would answer it (Cancel where it has one, else
// its only button). Null: every box opens.
void SetMessageBoxesHeld(std::function<bool()> Held);

// Modal on the main thread; from another thread the call waits for the main thread
// (0 once the message loop has ended). Without an application the text goes to
// stderr and the result is 0.
int MessageBox(HWND hWnd, const std::string& text, const std::string& caption, UINT uType);

// A message box open now: its window with the frame, in desktop coordinates, and the
// window it belongs to (null when none, or when that one is gone).
struct TOpenMessageBox {
  int Id;
  TRect BoundsRect;
  TForm* Owner;
};
// The shown message boxes, the oldest first (main thread only).
std::vector<TOpenMessageBox> OpenMessageBoxes();
// Moves the box's window, frame included, to that top left corner; the open boxes stay
// in front, the latest with the keys.
void MoveMessageBox(int Id, int Left, int Top);

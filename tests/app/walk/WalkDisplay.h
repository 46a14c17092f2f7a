#pragma once
// The walk's hands and eyes on the X display: a program's windows as the window manager
// lists them, input as a person gives it (through the XTEST extension), the window
// manager's close and activation, and the ping by which a window manager learns that a
// program still answers.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

struct xcb_connection_t;

struct TWalkWindow {
  uint32_t Id = 0;
  int X = 0, Y = 0, Width = 0, Height = 0;  // in root coordinates
  bool Shown = false;                       // mapped and viewable
  bool Managed = false;                     // in the window manager's list
  std::string Title;

  bool Contains(int Px, int Py) const { return Px >= X && Py >= Y && Px < X + Width && Py < Y + Height; }
};

class TWalkDisplay {
public:
  TWalkDisplay() = default;
  ~TWalkDisplay();
  TWalkDisplay(const TWalkDisplay&) = delete;
  TWalkDisplay& operator=(const TWalkDisplay&) = delete;

  // Connects to $DISPLAY; an empty text when it worked, else why not.
  std::string Open();

  // The top-level windows of the process, bottom to top: those the window manager
  // manages, then the unmanaged ones (pop-ups) that are shown.
  std::vector<TWalkWindow> Windows(pid_t Pid);
  uint32_t ActiveWindow();

  void Move(int X, int Y);
  void Button(int Button, bool Down);
  void Click(int X, int Y, int Button, int Count = 1);
  // Turns of the wheel, away from the user (Up) or towards the user.
  void Wheel(int X, int Y, bool Up, int Notches);
  // A key by its keysym, with Control, Shift and Alt held as asked.
  void Key(uint32_t Keysym, bool Control = false, bool Shift = false, bool Alt = false);

  // The window manager's close of the window, as its close button or a taskbar asks.
  void CloseByManager(uint32_t Window);
  // The window manager's activation (a taskbar's click): restores a minimised window.
  void ActivateByManager(uint32_t Window);

  // Asks the window whether its program answers, as a window manager does: true when
  // the answer came within TimeoutMs.
  bool Ping(uint32_t Window, int TimeoutMs);

private:
  uint32_t atom(const char* Name);
  uint32_t keycodeOf(uint32_t Keysym);
  void sendMessage(uint32_t Destination, uint32_t Mask, uint32_t Window, uint32_t Type, uint32_t D0, uint32_t D1,
                   uint32_t D2);
  void sendToRoot(uint32_t Window, uint32_t Type, uint32_t D0, uint32_t D1, uint32_t D2);
  bool windowOf(uint32_t Window, pid_t Pid, bool Managed, TWalkWindow& Out);
  void flush();

  xcb_connection_t* FConnection = nullptr;
  uint32_t FRoot = 0;
  uint32_t FPingSerial = 0x5A110000;
  uint8_t FMinKeycode = 0;
  int FKeysymsPerKeycode = 0;
  std::vector<uint32_t> FKeysyms;
};

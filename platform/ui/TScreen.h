#pragma once
// The screen: monitors in desktop coordinates, the screen cursor and the forms.
#include "TComponent.h"
#include "WinTypes.h"

#include <functional>
#include <map>
#include <vector>

class TForm;
class TWinControl;

using TCursor = int;
enum : TCursor {
  crDefault = 0,
  crNone = -1,
  crArrow = -2,
  crCross = -3,
  crIBeam = -4,
  crSizeNESW = -6,
  crSizeNS = -7,
  crSizeNWSE = -8,
  crSizeWE = -9,
  crUpArrow = -10,
  crHourGlass = -11,
  crDrag = -12,
  crNoDrop = -13,
  crHSplit = -14,
  crVSplit = -15,
  crMultiDrag = -16,
  crSQLWait = -17,
  crNo = -18,
  crAppStart = -19,
  crHelp = -20,
  crHandPoint = -21,
  crSizeAll = -22,
};

struct TMonitor {
  int MonitorNum = 0;
  bool Primary = false;
  TRect BoundsRect;
  TRect WorkareaRect;
  int Left() const { return BoundsRect.left; }
  int Top() const { return BoundsRect.top; }
  int Width() const { return BoundsRect.Width(); }
  int Height() const { return BoundsRect.Height(); }
};

class TScreen : public TComponent {
public:
  TScreen();

  // Size of the primary monitor.
  int Width() const;
  int Height() const;
  // The monitors, the primary first and the others by position (left, then top).
  int MonitorCount() const;
  TMonitor Monitors(int Index) const;
  // The rectangle that holds every monitor.
  TRect DesktopRect() const;
  int PixelsPerInch() const;

  // Stands in for the display-change message: Changed runs from the event loop, once
  // for a burst of changes, after a screen was added or removed or changed its
  // geometry or its work area. A later call replaces it; an empty one stops it.
  void WatchMonitors(std::function<void()> Changed);

  // The screen cursor, shown over every window while it is not crDefault.
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor Value);
  // The cursor behind a number: one the program registered (LoadCursor), else the
  // standard shape of the crXxx numbers; null for an unknown number.
  HCURSOR Cursors(TCursor Index) const;
  void SetCursors(TCursor Index, HCURSOR Handle);

  // The active form and the control that has the keyboard focus, or null.
  TForm* ActiveForm() const;
  TWinControl* ActiveControl() const;

  // The forms that exist, in creation order.
  int FormCount() const { return static_cast<int>(FForms.size()); }
  TForm* Forms(int Index) const;

private:
  void AddForm(TForm* Form);
  void RemoveForm(TForm* Form);
  std::vector<TMonitor> monitors() const;
  TCursor FCursor = crDefault;
  std::function<void()> FMonitorsChanged;
  bool FMonitorsChangePending = false;
  std::map<TCursor, HCURSOR> FCursors;
  std::vector<TForm*> FForms;
  friend class TForm;
};

// The one screen object; it lives until the process ends.
extern TScreen* Screen;

// Cursors: the standard ones by IDC_ number, and our own images by name from the
// cursor folder (the "cursors" folder of the program folder), XPM files whose
// header gives the hot spot.
#define MAKEINTRESOURCE(i) (reinterpret_cast<const char*>(static_cast<uintptr_t>(static_cast<WORD>(i))))
enum : WORD {
  IDC_ARROW = 32512,
  IDC_IBEAM = 32513,
  IDC_WAIT = 32514,
  IDC_CROSS = 32515,
  IDC_UPARROW = 32516,
  IDC_SIZENWSE = 32642,
  IDC_SIZENESW = 32643,
  IDC_SIZEWE = 32644,
  IDC_SIZENS = 32645,
  IDC_SIZEALL = 32646,
  IDC_NO = 32648,
  IDC_HAND = 32649,
  IDC_APPSTARTING = 32650,
  IDC_HELP = 32651,
};
HCURSOR LoadCursor(HINSTANCE hInstance, const char* lpCursorName);
HCURSOR LoadCursorFromFile(const std::string& FileName);
BOOL DestroyCursor(HCURSOR hCursor);
void SetCursorFolder(const std::string& Folder);

#pragma once
// The screen: monitors in desktop coordinates, the screen cursor and the forms.
#include "TComponent.h"
#include "WinTypes.h"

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

  // The screen cursor, shown over every window while it is not crDefault.
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor Value);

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
  std::vector<TForm*> FForms;
  friend class TForm;
};

// The one screen object; it lives until the process ends.
extern TScreen* Screen;

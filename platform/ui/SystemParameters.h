#pragma once
// Stands in for SystemParametersInfoA: the desktop settings a report lists. Answers
// come from a record that the main thread keeps (filled at start and when screens or
// the application font change), so any thread may ask; an action Linux has no
// meaning for fails as on a system that lacks it.
#include "Gdi.h"
#include "WinTypes.h"

#include <vector>

enum : UINT {
  SPI_GETBEEP = 0x01, SPI_GETMOUSE = 0x03, SPI_GETBORDER = 0x05, SPI_GETKEYBOARDSPEED = 0x0A,
  SPI_ICONHORIZONTALSPACING = 0x0D, SPI_GETSCREENSAVETIMEOUT = 0x0E, SPI_GETSCREENSAVEACTIVE = 0x10,
  SPI_GETKEYBOARDDELAY = 0x16, SPI_ICONVERTICALSPACING = 0x18, SPI_GETICONTITLEWRAP = 0x19,
  SPI_GETMENUDROPALIGNMENT = 0x1B, SPI_GETICONTITLELOGFONT = 0x1F, SPI_GETDRAGFULLWINDOWS = 0x26,
  SPI_GETICONMETRICS = 0x2D, SPI_GETWORKAREA = 0x30, SPI_GETFILTERKEYS = 0x32, SPI_GETTOGGLEKEYS = 0x34,
  SPI_GETMOUSEKEYS = 0x36, SPI_GETSHOWSOUNDS = 0x38, SPI_GETSTICKYKEYS = 0x3A,
  SPI_GETACCESSTIMEOUT = 0x3C, SPI_GETSERIALKEYS = 0x3E, SPI_GETSOUNDSENTRY = 0x40,
  SPI_GETHIGHCONTRAST = 0x42, SPI_GETKEYBOARDPREF = 0x44, SPI_GETSCREENREADER = 0x46,
  SPI_GETANIMATION = 0x48, SPI_GETFONTSMOOTHING = 0x4A, SPI_GETWHEELSCROLLLINES = 0x68
};

// Flags of the accessibility structures that the report names.
enum : DWORD {
  SKF_STICKYKEYSON = 0x1, SKF_AVAILABLE = 0x2, SKF_HOTKEYACTIVE = 0x4, SKF_CONFIRMHOTKEY = 0x8,
  SKF_HOTKEYSOUND = 0x10, SKF_INDICATOR = 0x20, SKF_AUDIBLEFEEDBACK = 0x40, SKF_TRISTATE = 0x80,
  SKF_TWOKEYSOFF = 0x100, SKF_LALTLATCHED = 0x10000000, SKF_LCTLLATCHED = 0x04000000,
  SKF_LSHIFTLATCHED = 0x01000000, SKF_RALTLATCHED = 0x20000000, SKF_RCTLLATCHED = 0x08000000,
  SKF_RSHIFTLATCHED = 0x02000000, SKF_LWINLATCHED = 0x40000000, SKF_RWINLATCHED = 0x80000000,
  SKF_LALTLOCKED = 0x00100000, SKF_LCTLLOCKED = 0x00040000, SKF_LSHIFTLOCKED = 0x00010000,
  SKF_RALTLOCKED = 0x00200000, SKF_RCTLLOCKED = 0x00080000, SKF_RSHIFTLOCKED = 0x00020000,
  SKF_LWINLOCKED = 0x00400000, SKF_RWINLOCKED = 0x00800000
};
enum : DWORD {
  FKF_FILTERKEYSON = 0x1, FKF_AVAILABLE = 0x2, FKF_HOTKEYACTIVE = 0x4, FKF_CONFIRMHOTKEY = 0x8,
  FKF_HOTKEYSOUND = 0x10, FKF_INDICATOR = 0x20, FKF_CLICKON = 0x40
};
enum : DWORD {
  HCF_HIGHCONTRASTON = 0x1, HCF_AVAILABLE = 0x2, HCF_HOTKEYACTIVE = 0x4, HCF_CONFIRMHOTKEY = 0x8,
  HCF_HOTKEYSOUND = 0x10, HCF_INDICATOR = 0x20, HCF_HOTKEYAVAILABLE = 0x40
};
enum : DWORD {
  MKF_MOUSEKEYSON = 0x1, MKF_AVAILABLE = 0x2, MKF_HOTKEYACTIVE = 0x4, MKF_CONFIRMHOTKEY = 0x8,
  MKF_HOTKEYSOUND = 0x10, MKF_INDICATOR = 0x20, MKF_MODIFIERS = 0x40, MKF_REPLACENUMBERS = 0x80,
  MKF_LEFTBUTTONSEL = 0x10000000, MKF_RIGHTBUTTONSEL = 0x20000000, MKF_LEFTBUTTONDOWN = 0x01000000,
  MKF_RIGHTBUTTONDOWN = 0x02000000, MKF_MOUSEMODE = 0x80000000
};
enum : DWORD { SERKF_SERIALKEYSON = 0x1, SERKF_AVAILABLE = 0x2, SERKF_INDICATOR = 0x4 };
enum : DWORD { SSF_SOUNDSENTRYON = 0x1, SSF_AVAILABLE = 0x2, SSF_INDICATOR = 0x4 };
enum : DWORD {
  TKF_TOGGLEKEYSON = 0x1, TKF_AVAILABLE = 0x2, TKF_HOTKEYACTIVE = 0x4, TKF_CONFIRMHOTKEY = 0x8,
  TKF_HOTKEYSOUND = 0x10, TKF_INDICATOR = 0x20
};
enum : DWORD { ATF_TIMEOUTON = 0x1, ATF_ONOFFFEEDBACK = 0x2 };

struct ACCESSTIMEOUT {
  UINT cbSize;
  DWORD dwFlags;
  DWORD iTimeOutMSec;
};
struct FILTERKEYS {
  UINT cbSize;
  DWORD dwFlags;
  DWORD iWaitMSec, iDelayMSec, iRepeatMSec, iBounceMSec;
};
struct HIGHCONTRASTA {
  UINT cbSize;
  DWORD dwFlags;
  char* lpszDefaultScheme;
};
struct MOUSEKEYS {
  UINT cbSize;
  DWORD dwFlags;
  DWORD iMaxSpeed, iTimeToMaxSpeed, iCtrlSpeed, dwReserved1, dwReserved2;
};
struct SERIALKEYSA {
  UINT cbSize;
  DWORD dwFlags;
  char* lpszActivePort;
  char* lpszPort;
  UINT iBaudRate, iPortState, iActive;
};
struct SOUNDSENTRYA {
  UINT cbSize;
  DWORD dwFlags;
  DWORD iFSTextEffect, iFSTextEffectMSec, iFSTextEffectColorBits, iFSGrafEffect, iFSGrafEffectMSec,
      iFSGrafEffectColor, iWindowsEffect, iWindowsEffectMSec;
  char* lpszWindowsEffectDLL;
  DWORD iWindowsEffectOrdinal;
};
struct STICKYKEYS {
  UINT cbSize;
  DWORD dwFlags;
};
struct TOGGLEKEYS {
  UINT cbSize;
  DWORD dwFlags;
};
struct ICONMETRICSA {
  UINT cbSize;
  int iHorzSpacing, iVertSpacing, iTitleWrap;
  LOGFONT lfFont;
};
struct ANIMATIONINFO {
  UINT cbSize;
  int iMinAnimate;
};

BOOL SystemParametersInfoA(UINT uiAction, UINT uiParam, void* pvParam, UINT fWinIni);

// What the answers are made of.
struct TSystemParametersRecord {
  bool Filled = false;
  RECT WorkArea;  // the primary screen's available area
  UINT WheelScrollLines = 3;
  LOGFONT Font{};  // the application font
  bool FontSmoothing = true;
  bool MenuDropRight = false;  // right-to-left layout
  bool ScreenReader = false;
  std::vector<RECT> Screens;  // every screen, the primary first
};

// A copy of the record (any thread).
TSystemParametersRecord SystemParametersRecord();

// Answers SystemParametersInfoA in place of the record (tests script the answers);
// null restores the record.
class ISystemParametersBackend {
public:
  virtual ~ISystemParametersBackend() = default;
  virtual BOOL Get(UINT uiAction, UINT uiParam, void* pvParam) = 0;
};
ISystemParametersBackend* SetSystemParametersBackend(ISystemParametersBackend* backend);

namespace uidetail {
// Fills the record from the screens and the application font and keeps it current
// (main thread, once the Qt application exists).
void WatchSystemParameters();
}  // namespace uidetail

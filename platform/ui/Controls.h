#pragma once
// Types of the control classes: mouse buttons, shift states, alignment, control
// styles and the event signatures.
#include "TObject.h"
#include "WinTypes.h"

#include <functional>

enum TMouseButton { mbLeft, mbRight, mbMiddle };

using TShiftState = unsigned;
enum : TShiftState {
  ssShift = 0x01,
  ssAlt = 0x02,
  ssCtrl = 0x04,
  ssLeft = 0x08,
  ssRight = 0x10,
  ssMiddle = 0x20,
  ssDouble = 0x40,
};

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

using TAnchors = unsigned;
enum : TAnchors { akLeft = 0x1, akTop = 0x2, akRight = 0x4, akBottom = 0x8 };

// ControlStyle: what a control does by itself.
enum : unsigned {
  csAcceptsControls = 0x0001,
  csCaptureMouse = 0x0002,
  csClickEvents = 0x0008,
  csFramed = 0x0010,
  csSetCaption = 0x0020,
  csOpaque = 0x0040,
  csDoubleClicks = 0x0080,
  csFixedWidth = 0x0100,
  csFixedHeight = 0x0200,
  csNoStdEvents = 0x0800,
};

// ControlState: what a control is doing.
enum : unsigned {
  csLButtonDown = 0x01,
  csClicked = 0x02,
  csFocusing = 0x04,
  csAlignmentNeeded = 0x08,
};

using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TKeyEvent = std::function<void(TObject* Sender, WORD& Key, TShiftState Shift)>;
// The character typed, as a Unicode code point; 0 cancels it.
using TKeyPressEvent = std::function<void(TObject* Sender, char32_t& Key)>;
using TMouseWheelEvent =
    std::function<void(TObject* Sender, TShiftState Shift, int WheelDelta, TPoint MousePos, bool& Handled)>;

// The UTF-8 text of a typed character.
std::string KeyCharToUtf8(char32_t Key);

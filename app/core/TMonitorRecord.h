#pragma once
// One monitor in use: its area in virtual-screen pixels and how the viewer uses it.
#include "WinTypes.h"

#include <cstdint>

struct TMonitorRecord {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;   // Left + Width
  int32_t Bottom = 0;  // Top + Height
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t MonitorID = 0;  // position in MonitorList, from 0
  bool Used = false;      // the monitor takes part in the viewer
  int32_t Menu = 0;       // side of the browser panel: 1 left, else right
  // The area the settings or the setup gave, while Left to Bottom hold it fitted to
  // the screens of this run; empty until it is first fitted.
  TRect Saved{0, 0, 0, 0};
};

#pragma once
// The window a conversion renders a frame with, and what it reports back.
#include "FrameSource.h"

#include <cstdint>

namespace render {

enum class WindowSource {
  File,   // the file's first window, else the pixel range; reported in the record
  Given,  // the record's window; 0/0 means the pixel range
};

struct WindowRequest {
  WindowSource source = WindowSource::File;
  int32_t centre = 0, width = 0;  // the record's window
  bool pet = false;               // a 16-bit PET image: the loader applies its own default
};

struct WindowChoice {
  double centre = 0, width = 0;             // the window the frame is rendered with
  int32_t shownCentre = 0, shownWidth = 0;  // kept in the bitmap
  bool reported = false;                    // the record takes the window below
  int32_t reportedCentre = 0, reportedWidth = 0;
};

// Asks the frame for its file window or its pixel range only when the rule
// needs them (the pixel range may cost a pass over the pixels).
WindowChoice chooseWindow(const WindowRequest& request, FrameSource& frame);

}  // namespace render

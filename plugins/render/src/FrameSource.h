#pragma once
// One frame ready to be windowed into a display bitmap. Two engines stand
// behind it: PlainGreyFrame reads plain grey frames straight from the bytes,
// ToolkitFrame decodes any other frame with DCMTK.
#include "RenderRecords.h"

#include <cstdint>

namespace render {

class FrameSource {
public:
  virtual ~FrameSource() = default;

  virtual int32_t columns() const = 0;
  virtual int32_t rows() const = 0;
  // Grey frames are windowed into 8 bits with a palette; colour frames are shown as they are.
  virtual bool grey() const = 0;
  // The pixel data ended early; the missing part shows black.
  virtual bool incomplete() const { return false; }

  // The file's first window; false when it has none of width 1 or more.
  virtual bool fileWindow(double& centre, double& width) = 0;
  // The window that spans the frame's values after the modality transformation.
  virtual void minMaxWindow(double& centre, double& width) = 0;
  // Writes the frame's 8-bit pixels into the bitmap's rows, bottom row first
  // (colour as blue, green, red); grey frames with the window. The bitmap has
  // the frame's size and depth.
  virtual bool render(double centre, double width, TDisplayBitmap& bitmap) = 0;
};

}  // namespace render

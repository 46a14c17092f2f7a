#pragma once
// Conversion of frames into display bitmaps with a window.
#include "RenderRecords.h"

namespace render {

enum class WindowSource {
  File,   // the file's first window, else the pixel range; reported in the record
  Given,  // the record's window; 0/0 means the pixel range
};

int16_t convertFrame(TDatasetHandle* handle, TDisplayBitmap* bitmap, TConvertParams* convert,
                     TWindowParams* window, WindowSource source);

}  // namespace render

#pragma once
// Conversion of frames into display bitmaps with a window.
#include "RenderRecords.h"
#include "WindowChoice.h"

namespace render {

int16_t convertFrame(TDatasetHandle* handle, TDisplayBitmap* bitmap, TConvertParams* convert,
                     TWindowParams* window, WindowSource source);

}  // namespace render

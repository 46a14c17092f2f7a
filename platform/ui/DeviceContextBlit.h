#pragma once
// The one blit engine of the device contexts: copies, stretches, raster operations,
// colour keys and alpha, onto images and onto painters. Internal to the drawing layer.
#include "BlitSource.h"
#include "DeviceContext.h"

namespace uidetail {

struct BlitJob {
  enum Mode { Rop, Key, Alpha } mode = Rop;
  uint8_t code = 0xCC;
  COLORREF key = 0;
  BLENDFUNCTION blend{};
};

// Onto an image target; false when the target has no pixels.
bool runBlit(DeviceContext::Impl& d, const BlitGeometry& g, const Source& src, const BlitJob& job);
// Onto a painter (printer, PDF): the source rectangle as an image at its own
// resolution, which the painter stretches.
bool painterBlit(DeviceContext::Impl& d, const BlitGeometry& g, const Source& src,
                 const BlitJob& job);

}  // namespace uidetail

#pragma once
// What releasing series tells the rest of the program. The defaults do
// nothing, so the store runs without a browser or a 3D view.
#include <cstdint>

struct TBrowserKey;

class IStoreSink {
public:
  virtual ~IStoreSink() = default;
  // The browser items with this key lose their tick, unless another used slot
  // still carries the key. Called with the key of every released series.
  virtual void UnmarkBrowserItem(const TBrowserKey& key) { (void)key; }
  // Every monitor's visible 3D view is switched off (through its toolbar's
  // toggle for the current mode) before all series are released.
  virtual void Switch3DViewsOff() {}
  // The images of the slot were released, or moved down after one was removed.
  virtual void ImagesReleased(int32_t slot) { (void)slot; }
};

#pragma once
// A viewport as image loading sees it. The defaults do nothing, so loading runs
// without a window; the viewport window overrides what it shows.
#include <cstdint>

class ILoadViewport {
public:
  virtual ~ILoadViewport() = default;
  // The slot the viewport shows; 199 when it shows nothing.
  virtual int32_t SeriesSlot() const { return 199; }
  virtual void SetSeriesSlot(int32_t slot) { (void)slot; }
  // Whether the viewport draws its series' scout into the image.
  virtual void SetScoutInImage(bool on) { (void)on; }
  // The viewport draws scout lines even while it shows the active scout's slot.
  virtual bool ForceScoutLines() const { return false; }
  // The viewport shows this image now: the rendering library keeps its parse.
  virtual bool ShowsImage(int32_t slot, int32_t image) const {
    (void)slot;
    (void)image;
    return false;
  }
  virtual void UpdateScrollBar() {}
  virtual void RedrawViewport() {}
  // A repaint for the scout lines of another image: the viewport may leave out
  // an image whose scout reference lies in another study.
  virtual void RedrawScoutLines() { RedrawViewport(); }
  virtual void DrawLoadProgress() {}
};

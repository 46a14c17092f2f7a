#pragma once
// A viewport window as the core sees it. The viewer's viewport implements it;
// the core never includes a viewer header, so what it calls of a viewport is a
// member here.
#include "ILoadViewport.h"

#include <cstdint>

class IViewport : public ILoadViewport {
public:
  ~IViewport() override = default;

  // Interaction: the tool of every viewport (this one's panels show its
  // cursor), whether any mouse drag runs here (magnifier, pan, window, scout
  // window, drag zoom or edge drag), and the shared annotation state back to
  // rest.
  virtual void SetTool(int32_t Tool) { (void)Tool; }
  virtual bool AnyDragRunning() const { return false; }
  virtual void ResetAnnotationState() {}
  // The next paint may smooth the image (a full redraw) or paints it directly.
  virtual void SetFullRedraw(bool on) { (void)on; }
};

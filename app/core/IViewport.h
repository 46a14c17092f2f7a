#pragma once
// A viewport window as the core sees it. The viewer's viewport implements it;
// the core never includes a viewer header, so what it calls of a viewport is a
// member here.
#include "ILoadViewport.h"

class IViewport : public ILoadViewport {
public:
  ~IViewport() override = default;
  // The next paint may smooth the image (a full redraw) or paints it directly.
  virtual void SetFullRedraw(bool on) { (void)on; }
};

#pragma once
// A bitmap file or operation the drawing layer cannot carry out.
#include "SysUtils.h"

class EInvalidGraphic : public Exception {
public:
  using Exception::Exception;
};

#pragma once
// The browser panel of a monitor whose menu stands on the right: the left panel's
// twin with the gradient reversed, its own button columns and the download window
// opening to its left.
#include "Panelform.h"

class TNEWPANELFORM_R : public TNEWPANELFORM {
public:
  explicit TNEWPANELFORM_R(TComponent* AOwner);
};

/*
 * Supplies the positions and colours of the right-hand panel; building, drawing and event handling
 * come from TNEWPANELFORM.
 */
#include "Panelform_r.h"

#include "ThemeColors.h"

namespace {

const TNEWPANELFORM::TDesign kRightDesign{true, ThemeColorLight, ThemeColorDark, 72, 146, 304, 352, 448,
                                          {15, 76, 136, 196}, {15, 76, 136, 196}, 388, 484, 540};

}  // namespace

TNEWPANELFORM_R::TNEWPANELFORM_R(TComponent* AOwner) : TNEWPANELFORM(AOwner, kRightDesign) {}

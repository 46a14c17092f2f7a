// A press on an image panel that is no annotation gesture.
#include "Dicom.h"

void TFORM_MAIN::MouseDownButtonsAndZoom(TObject*, TMouseButton, TShiftState, int32_t, int32_t) {}

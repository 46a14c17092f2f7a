// Operations of the viewport that belong to parts of the viewer still to come.
// Each does nothing until its part replaces it here.
#include "Dicom.h"

// Keys of the viewport.
void TFORM_MAIN::FormKeyDown(TObject*, WORD&, TShiftState) {}

// The layers over a rendered image.
void TFORM_MAIN::DrawAnnotationLayer(TRenderPass&) {}

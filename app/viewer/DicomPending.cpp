// Operations of the viewport that belong to parts of the viewer still to come.
// Each does nothing until its part replaces it here.
#include "Dicom.h"

// The layers over a rendered image.
void TFORM_MAIN::DrawScoutLineLayer(TRenderPass&) {}
void TFORM_MAIN::DrawButtonLayer(TRenderPass&) {}
void TFORM_MAIN::DrawScaleLayer(TRenderPass&) {}
void TFORM_MAIN::DrawScoutInsetLayer(TRenderPass&) {}
void TFORM_MAIN::DrawFrameLayer(TRenderPass&) {}
void TFORM_MAIN::DrawTextLayer(TRenderPass&) {}
void TFORM_MAIN::DrawOrientationLayer(TRenderPass&) {}
void TFORM_MAIN::DrawHistogramLayer(TRenderPass&) {}
void TFORM_MAIN::DrawPanelPaletteLayer(TRenderPass&) {}
void TFORM_MAIN::DrawPaletteBarLayer(TRenderPass&) {}
void TFORM_MAIN::DrawWindowDragLayer(TRenderPass&) {}

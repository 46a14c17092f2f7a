// Operations of the main window that belong to parts of the core still to come. Each
// does nothing until its part replaces it here.
#include "TNEWDATAFORM.h"

// Drop marks and drops of dragged series and images on the viewports.
void TNEWDATAFORM::HandleDragMessage(int, int, int) {}
bool TNEWDATAFORM::HitTestViewport(TForm*, int, int) { return false; }
void TNEWDATAFORM::DropSeries(int32_t, int32_t, IViewport*, int32_t, int32_t, int32_t) {}

// The picture of a series row that is dragged out of a browser tree.
void TNEWDATAFORM::DrawSeriesThumbnail(TPicture*, TElTreeItem*, TElTree*) {}

// Linked stepping, the palette dialog and the tool reset of the Escape key.
void TNEWDATAFORM::SyncLinkedViewports(int32_t, double) {}
void TNEWDATAFORM::HostFormKeyDown(TObject*, WORD&, TShiftState) {}
void TNEWDATAFORM::ResetAllTools() {}
void TNEWDATAFORM::RefreshImageInViewports(int32_t, int32_t, int32_t) {}

// Window application and edge enhancement.
void TNEWDATAFORM::NotifyFrameChanged(int32_t, int32_t, int32_t, int32_t) {}
void TNEWDATAFORM::ApplyWindowToImage(int32_t, int32_t, int32_t, int32_t) {}
void TNEWDATAFORM::ApplyWindowToSeries(int32_t, int32_t) {}
void TNEWDATAFORM::ResetWindowOfSeries() {}
void TNEWDATAFORM::ShowImageWindow() {}
void TNEWDATAFORM::ReconvertAllImages() {}
void TNEWDATAFORM::ReapplyImageTransforms(int32_t, int32_t, bool) {}
void TNEWDATAFORM::ScrollToImage(IViewport*, int32_t) {}
void TNEWDATAFORM::EdgePanelMouseMove(TObject*, TShiftState, int, int) {}
void TNEWDATAFORM::HideBrowserPanels(TObject*) {}


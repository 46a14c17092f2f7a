// Operations of the main window that belong to parts of the core still to come. Each
// does nothing until its part replaces it here.
#include "TNEWDATAFORM.h"

// Drop marks and drops of dragged series and images on the viewports.
void TNEWDATAFORM::HandleDragMessage(int, int, int) {}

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


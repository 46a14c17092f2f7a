// Operations of the main window that belong to parts of the core still to come. Each
// does nothing until its part replaces it here.
#include "TNEWDATAFORM.h"

// Drop marks and drops of dragged series and images on the viewports.
void TNEWDATAFORM::HandleDragMessage(int, int, int) {}

// Listing and scanning a downloaded portal folder.
void TNEWDATAFORM::AddDownloadedFolder(const std::string&) {}

// The folder scan of StartPath.
void TNEWDATAFORM::ScanContentFolder() {}

// The portal download of an index file and of the files it lists.
void TNEWDATAFORM::StartPortalDownload(const std::string&) {}
void TNEWDATAFORM::QueuePortalDownloads(const std::string&) {}
void TNEWDATAFORM::DeleteDownloadedFolder(const std::string&, bool) {}

// Opening a study or series of a browser tree in the viewports.
void TNEWDATAFORM::OpenBrowserItem(TElTreeItem*, TForm*) {}

// The arrangement of a monitor's viewports, and the image grid of the active viewport.
void TNEWDATAFORM::SetMonitorLayout(int32_t, int32_t) {}
void TNEWDATAFORM::SetImageGrid(int32_t) {}

// The picture of a series row that is dragged out of a browser tree.
void TNEWDATAFORM::DrawSeriesThumbnail(TPicture*, TElTreeItem*, TElTree*) {}

// Viewport coordination.
void TNEWDATAFORM::ClearViewportSelection() {}
IViewport* TNEWDATAFORM::GetCurrentViewport() { return nullptr; }
void TNEWDATAFORM::SyncLinkedViewports(int32_t, double) {}

// Window application and edge enhancement.
void TNEWDATAFORM::NotifyFrameChanged(int32_t, int32_t, int32_t, int32_t) {}
void TNEWDATAFORM::ApplyWindowToImage(int32_t, int32_t, int32_t, int32_t) {}

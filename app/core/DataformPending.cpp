// Operations of the main window that belong to parts of the core still to come. Each
// does nothing until its part replaces it here.
#include "TNEWDATAFORM.h"

// Listing and scanning a downloaded portal folder.
void TNEWDATAFORM::AddDownloadedFolder(const std::string&) {}

// The portal download of an index file and of the files it lists.
void TNEWDATAFORM::StartPortalDownload(const std::string&) {}
void TNEWDATAFORM::QueuePortalDownloads(const std::string&) {}
void TNEWDATAFORM::DeleteDownloadedFolder(const std::string&, bool) {}


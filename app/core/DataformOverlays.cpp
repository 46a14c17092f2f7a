// The overlay layouts of the main window's store.
#include "TNEWDATAFORM.h"

#include "Folders.h"

void TNEWDATAFORM::LoadOverlayLayouts() { ReadOverlayLayouts(GetOverlayIniPath(), Store.OverlayLayouts); }

std::string TNEWDATAFORM::GetOverlayIniPath() { return GetUserFolder() + "/overlay.ini"; }

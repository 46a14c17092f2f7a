// The index-row and thumbnail members of the main window.
#include "TBrowserThumbnail.h"
#include "TNEWDATAFORM.h"

void TNEWDATAFORM::AttachIndexStore(TImageStore& Store) {
  FThumbnails = std::make_shared<TBrowserThumbnail>(Store, RenderLib);
  FIndexRows.Attach(&Store, &RenderLib, FThumbnails.get());
}

int32_t TNEWDATAFORM::CreateThumbnail(const std::string& Path, bool IsScout) {
  return FThumbnails ? FThumbnails->CreateThumbnail(Path, IsScout) : kThumbnailNotWritten;
}

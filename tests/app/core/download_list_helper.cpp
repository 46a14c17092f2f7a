// The download thread as the portal mode runs it, in a process of its own, for the
// tests that kill it in the middle of a list: BASE is the download base folder, LIST
// the list file to fetch. It runs until it is killed; the folders it hands over are
// not scanned.
#include "CoreFlags.h"
#include "DownloadBase.h"
#include "Settings.h"
#include "TApplication.h"
#include "TDcmDownLoadThread.h"
#include "TNEWDATAFORM.h"

#include <cstdio>
#include <cstdlib>

namespace {

class HelperDataform : public TNEWDATAFORM {
public:
  using TNEWDATAFORM::TNEWDATAFORM;
  void AddDownloadedFolder(const std::string&) override {}
  void UnloadLibraries() override {}
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: download_list_helper BASE LIST\n");
    return 2;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  Application->Initialize();
  BaseDir = argv[1];
  PortalMode = true;
  auto* form = new HelperDataform(nullptr);
  form->Handle();
  NEWDATAFORM = form;
  if (!form->RenderLib.LoadRenderLibrary(XLUMO_BIN_DIR "/", "CalyxorV.so") ||
      !form->RenderLib.LoadDownloadLibrary(XLUMO_BIN_DIR "/")) {
    std::fprintf(stderr, "the libraries are not in %s\n", XLUMO_BIN_DIR);
    return 3;
  }
  form->RenderLib.BindEntries();
  SweepDownloadBase(BaseDir);
  auto* thread = new TDcmDownLoadThread;
  thread->Setup(true, BaseDir);
  thread->AddList(argv[2]);
  thread->Wake();
  for (;;) Application->HandleMessage();
}

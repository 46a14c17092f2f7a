// Another viewer of the same download base folder, in a process of its own:
//   download_list_helper BASE LIST
//       the download thread as the portal mode runs it fetches LIST, a list file, until
//       the process is killed; the folders it hands over are not scanned;
//   download_list_helper prune BASE FOLDER
//       a viewer with MaxDownloads=1 that starts with the folders of dirs.txt, is handed
//       FOLDER (a new download folder of its own) and ends: its prune deletes what no
//       other viewer holds. Nothing is scanned.
//   download_list_helper viewer BASE
//       a viewer's store of BASE that takes a command a line from stdin and answers
//       each with a line on stdout: "show F", "download F" (HoldFolder: held, busy or
//       failed), "claim F" (ClaimFolder: claimed or refused), "release F" (released);
//       it ends at the end of its input.
#include "CoreFlags.h"
#include "Settings.h"
#include "SysUtils.h"
#include "TApplication.h"
#include "TDcmDownLoadThread.h"
#include "TDownloadStore.h"
#include "TNEWDATAFORM.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

namespace {

class HelperDataform : public TNEWDATAFORM {
public:
  using TNEWDATAFORM::TNEWDATAFORM;
  void AddDownloadedFolder(const std::string& Folder) override {
    if (prunes) TNEWDATAFORM::AddDownloadedFolder(Folder);
  }
  int ScanContentFolder() override { return 0; }
  void UnloadLibraries() override {}
  bool prunes = false;
};

int prune(HelperDataform& form, const std::string& folder) {
  form.prunes = true;
  MaxDownloads = 1;
  for (const std::string& saved : TDownloadStore::Of(BaseDir).SavedFolders()) form.WebPortalLoadList.Add(saved);
  form.ListSavedDownloadFolders();
  form.RecordDownloadFolder(folder);
  form.AddDownloadedFolder(folder);
  return 0;
}

const char* lockText(TDownloadStore::TLock lock) {
  switch (lock) {
    case TDownloadStore::TLock::Held: return "held";
    case TDownloadStore::TLock::Busy: return "busy";
    case TDownloadStore::TLock::Failed: break;
  }
  return "failed";
}

int viewer(const std::string& base) {
  TDownloadStore& store = TDownloadStore::Of(base);
  std::string line;
  while (std::getline(std::cin, line)) {
    const size_t blank = line.find(' ');
    const std::string command = line.substr(0, blank), folder = blank == std::string::npos ? "" : line.substr(blank + 1);
    if (command == "show" || command == "download")
      std::cout << lockText(store.HoldFolder(folder, command == "download")) << std::endl;
    else if (command == "claim")
      std::cout << (store.ClaimFolder(folder) ? "claimed" : "refused") << std::endl;
    else if (command == "release") {
      store.ReleaseFolder(folder);
      std::cout << "released" << std::endl;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "viewer") == 0) return viewer(argv[2]);
  const bool pruning = argc == 4 && std::strcmp(argv[1], "prune") == 0;
  if (argc != 3 && !pruning) {
    std::fprintf(stderr, "usage: download_list_helper BASE LIST | download_list_helper prune BASE FOLDER\n");
    return 2;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  Application->Initialize();
  BaseDir = argv[pruning ? 2 : 1];
  PortalMode = true;
  auto* form = new HelperDataform(nullptr);
  form->Handle();
  NEWDATAFORM = form;
  if (pruning) return prune(*form, argv[3]);
  if (!form->RenderLib.LoadRenderLibrary(XLUMO_BIN_DIR "/", "CalyxorV.so") ||
      !form->RenderLib.LoadDownloadLibrary(XLUMO_BIN_DIR "/")) {
    std::fprintf(stderr, "the libraries are not in %s\n", XLUMO_BIN_DIR);
    return 3;
  }
  form->RenderLib.BindEntries();
  TDownloadStore::Of(BaseDir).Sweep();
  auto* thread = new TDcmDownLoadThread;
  thread->Setup(true, BaseDir);
  thread->AddList(argv[2]);
  thread->Wake();
  for (;;) Application->HandleMessage();
}

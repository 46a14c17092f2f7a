// The online update as the main window starts it: with this installation's folders
// and settings, through the download thread.
#include "CoreFlags.h"
#include "Folders.h"
#include "Settings.h"
#include "TDcmDownLoadThread.h"
#include "TNEWDATAFORM.h"
#include "TOnlineUpdate.h"

namespace {

// The first download creates the thread, which is woken after it (unless the close
// came meanwhile).
void downloadFile(const std::string& Url, const std::string& LocalFile, uint64_t MaxBytes) {
  if (AbortFlag) return;
  bool created = false;
  TDcmDownLoadThread* thread = PortalDownloadThread(created);
  thread->DownloadFile(Url, LocalFile, MaxBytes);
  if (created && !AbortFlag) thread->Wake();
}

}  // namespace

int32_t TNEWDATAFORM::CheckForUpdate() {
  TUpdateSetup setup;
  setup.ProgramFolder = GetProgramFolder();
  setup.BaseDir = BaseDir;
  setup.UpServer = UpServer;
  setup.UpdateKey = UpdateKey;
  return TOnlineUpdate(setup, downloadFile).CheckForUpdate();
}

std::string TNEWDATAFORM::GetProgramFolder() { return GetExeFolder(); }

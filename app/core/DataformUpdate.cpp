// The online update as the main window starts it: with this installation's folders
// and settings, through the download thread.
#include "CoreFlags.h"
#include "Folders.h"
#include "Settings.h"
#include "TDcmDownLoadThread.h"
#include "TNEWDATAFORM.h"
#include "QVLanguage.h"
#include "TOnlineUpdate.h"
#include "TSettingsFile.h"

namespace {

// The first download creates the thread, which is woken after it (unless the close
// came meanwhile).
std::string downloadFile(const std::string& Url, const std::string& LocalFile, uint64_t MaxBytes, uint32_t WaitMs) {
  if (AbortFlag) return "cancelled";
  bool created = false;
  TDcmDownLoadThread* thread = PortalDownloadThread(created);
  const std::string reason = thread->DownloadFile(Url, LocalFile, MaxBytes, WaitMs);
  if (created && !AbortFlag) thread->Wake();
  return reason;
}

TUpdateSetup updateSetup(uint32_t NoticeWaitMs) {
  TUpdateSetup setup;
  setup.ProgramFolder = TNEWDATAFORM::GetProgramFolder();
  setup.BaseDir = BaseDir;
  setup.UpServer = UpServer;
  setup.UpdateKey = UpdateKey;
  setup.NoticeWaitMs = NoticeWaitMs;
  return setup;
}

int32_t checkForUpdate(uint32_t NoticeWaitMs) { return TOnlineUpdate(updateSetup(NoticeWaitMs), downloadFile).CheckForUpdate(); }

}  // namespace

int32_t TNEWDATAFORM::CheckForUpdate() { return checkForUpdate(0); }

// A silent portal holds the start for the wait at most, and says so once.
int32_t TNEWDATAFORM::CheckForUpdateAtStart() { return checkForUpdate(TOnlineUpdate::StartWaitMs); }

std::string TNEWDATAFORM::UpdateNotSetUpText() const {
  const TSettingsFile files;
  const std::string from = files.FileName() + ", wo dort leer, aus " + files.DefaultFileName();
  const std::string missing = TOnlineUpdate(updateSetup(0), downloadFile).NotSetUpText(from);
  return missing.empty() ? LanguageText(263) : LanguageText(263) + "\n\n" + missing;
}

std::string TNEWDATAFORM::GetProgramFolder() { return GetExeFolder(); }

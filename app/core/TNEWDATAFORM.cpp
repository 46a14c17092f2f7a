#include "TNEWDATAFORM.h"

#include "CommandText.h"
#include "CoreFlags.h"
#include "Folders.h"
#include "FormTables.h"
#include "MessageBox.h"
#include "MonitorList.h"
#include "QVLanguage.h"
#include "Mystd.h"
#include "Settings.h"
#include "SingleInstance.h"
#include "SysUtils.h"
#include "TApplication.h"
#include "TDOWNPANELFORM.h"
#include "TDcmDownLoadThread.h"
#include "TFont.h"
#include "TTimer.h"
#include "ThemeColors.h"
#include "WinApi.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

TNEWDATAFORM* NEWDATAFORM = nullptr;

namespace {

// The percentage of a progress text (written in the user's notation, as the senders
// format it), truncated towards zero; false when the text is no number.
bool percentOfText(const std::string& text, int32_t& percent) {
  double value = 0;
  try {
    value = StrToFloat(text);
  } catch (const EConvertError&) {
    return false;
  }
  if (!std::isfinite(value) || value <= -2147483649.0 || value >= 2147483648.0) return false;
  percent = static_cast<int32_t>(value);
  return true;
}

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// The path without a trailing separator, and the position of its last separator.
std::string::size_type lastSeparator(const std::string& path, std::string& trimmed) {
  trimmed = path;
  if (!trimmed.empty() && isSeparator(trimmed.back())) trimmed.pop_back();
  return trimmed.find_last_of("\\/");
}

// The label of the download panel that a command sets.
struct TLabelCommand {
  const char* command;
  TLabel* TDOWNPANELFORM::*label;
};
const TLabelCommand kLabelCommands[] = {
    {"queu", &TDOWNPANELFORM::DOWNLOAD_QUEUE}, {"f1o2", &TDOWNPANELFORM::DOWNLOAD_OF},
    {"trem", &TDOWNPANELFORM::DOWNLOAD_REMAIN}, {"cspe", &TDOWNPANELFORM::DOWN_SPEED},
    {"dsta", &TDOWNPANELFORM::DOWNLOAD_STATUS},
};

// A hidden download panel takes the values it is given and paints them when it is
// shown, not once for each of them.
class THiddenPanelPaint {
public:
  explicit THiddenPanelPaint(TForm* Panel) : FPanel(Panel && !Panel->Visible() ? Panel->Handle() : nullptr) {
    if (FPanel) SendMessage(FPanel, WM_SETREDRAW, 0, 0);
  }
  ~THiddenPanelPaint() {
    if (FPanel) SendMessage(FPanel, WM_SETREDRAW, 1, 0);
  }
  THiddenPanelPaint(const THiddenPanelPaint&) = delete;
  THiddenPanelPaint& operator=(const THiddenPanelPaint&) = delete;

private:
  HWND FPanel;
};

void setGauge(TwGauge* gauge, const std::string& payload) {
  int32_t percent = 0;
  if (!percentOfText(payload, percent)) return;
  gauge->SetPercent(percent);
  gauge->SetCaption(payload + "%%");
}

// Shut-down steps: one failing window never stops the others.
template <class T>
void closeFreeClear(T*& entry) {
  if (!entry) return;
  T* form = entry;
  SafeCall(form, [&] { form->Close(); });
  entry = nullptr;
  SafeCall(nullptr, [&] { delete form; });
}

template <class T>
void freeClear(T*& entry) {
  T* form = entry;
  entry = nullptr;
  if (form) SafeCall(nullptr, [&] { delete form; });
}

}  // namespace

TNEWDATAFORM::TNEWDATAFORM(TComponent* AOwner) : TForm(AOwner), Loader(Store, RenderLib, GetExeFolder()) {
  wHint1 = new TwHint(this);
  wHint1->Name = "wHint1";
  wHint1->SetHighLightColor(clOlive);
  wHint1->SetShadowColor(clMaroon);
  wHint1->SetHintPosition(hpNormal);
  wHint1->SetMoveBeforeOff(20);
  TFont hintFont;
  hintFont.SetName("MS Sans Serif");
  hintFont.SetHeight(-11);
  hintFont.SetColor(clWhite);
  wHint1->SetFont(&hintFont);
  SetBorderStyle(bsNone);
  OnShow = [this](TObject* Sender) { FormShow(Sender); };
  OnClose = [this](TObject* Sender, TCloseAction& Action) { FormClose(Sender, Action); };
  // The start screen binds the window calls.
  RenderLib.ClearPlatformEntries();
  wHint1->SetHighLightColor(ThemeColorDark);
  wHint1->SetShadowColor(ThemeColorLight);
  SetCaption("xLumo");
  // Once the program is asked to end, nobody is left to answer a box: a handler that
  // finishes meanwhile (a print job, a load) says its word on stderr instead.
  SetMessageBoxesHeld([] { return AbortFlag; });
  HelpOpener.OnFailed = [](const std::string& Page) {
    MessageBox(nullptr, LanguageText(264, "Die Hilfe kann nicht geöffnet werden:") + "\n" + Page, "xLumo - Err",
               MB_OK | MB_ICONERROR);
  };
}

TNEWDATAFORM::~TNEWDATAFORM() {
  SetMessageBoxesHeld(nullptr);
  if (NEWDATAFORM == this) NEWDATAFORM = nullptr;
}

void TNEWDATAFORM::FormShow(TObject*) { SetBounds(0, 0, 0, 0); }

void TNEWDATAFORM::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_DATAFORM_SERIESDRAG:
    case WM_DATAFORM_SERIESDROP:
    case WM_DATAFORM_IMAGEDRAG:
    case WM_DATAFORM_IMAGEDROP:
      // The viewports go at shut-down; a late drag position has nothing to mark. The
      // code is the message number less WM_USER (3344, 3346, 3355, 3356).
      if (!AbortFlag)
        HandleDragMessage(GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam),
                          static_cast<int>(Message.Msg - WM_USER));
      break;
    case WM_DATAFORM_COMMAND: {
      char* block = reinterpret_cast<char*>(Message.LParam);
      const std::string text = block ? block : "";
      std::free(block);
      if (!HandleCommand(text, false, HandOverStartTime())) return;
      break;
    }
    case WM_COPYDATA:
      // Copy data comes only from a second start, through the instance link. Its text is
      // taken (TRUE) unless the close has begun: then it is refused before it is
      // acknowledged, and the start tries again until this instance has ended. A taken
      // text is carried out after the answer, so the start ends at once, whatever the
      // command then opens or asks (a box, the password, a long scan).
      if (AbortFlag) {
        Message.Result = FALSE;
        return;
      }
      FHandedOver.push_back(
          {CopyDataText(reinterpret_cast<const COPYDATASTRUCT*>(Message.LParam)), HandOverStartTime()});
      PostMessage(Handle(), WM_DATAFORM_HANDOVER, 0, 0);
      TForm::WndProc(Message);
      Message.Result = TRUE;
      return;
    case WM_DATAFORM_HANDOVER:
      CarryOutHandedOver();
      return;
    default:
      break;
  }
  TForm::WndProc(Message);
}

bool TNEWDATAFORM::HandleCommand(const std::string& Text, bool FromOutside, uint64_t Started) {
  if (AbortFlag) return true;
  const TCommandText command = ParseCommandText(Text);
  if (command.Command.empty()) return true;
  // A second start may only open a folder (its own archive folder as well) or start a
  // portal download.
  if (FromOutside && command.Command != "path" && command.Command != "run1" && command.Command != "text") return true;
  if (!FromOutside && command.Command == "run1") return true;

  const std::string& payload = command.Payload;
  if (command.Command == "path" || command.Command == "run1") {
    const TPathOrigin origin = !FromOutside                 ? TPathOrigin::Download
                               : command.Command == "path" ? TPathOrigin::NamedFolder
                                                           : TPathOrigin::ArchiveFolder;
    FPathQueue.push_back({payload, origin, ++FTaken});
    // A running drain takes the new entry; a running scan drains when it is done.
    if (PathQueueBusy || FScanning) return false;
    DrainPathQueue();
    return true;
  }
  for (const TLabelCommand& label : kLabelCommands) {
    if (command.Command != label.command) continue;
    if (DownloadPanel) {
      const THiddenPanelPaint held(DownloadPanel);
      (DownloadPanel->*label.label)->SetCaption(payload);
    }
    return true;
  }
  if (command.Command == "fdon") {
    if (DownloadPanel) {
      const THiddenPanelPaint held(DownloadPanel);
      setGauge(DownloadPanel->GAU_FILE, payload);
    }
  } else if (command.Command == "prem") {
    if (DownloadPanel) {
      {
        const THiddenPanelPaint held(DownloadPanel);
        setGauge(DownloadPanel->GAU_COMPL, payload);
      }
      SetPanelGauges(payload);
    }
  } else if (command.Command == "text") {
    Application->Restore();
    Application->BringToFront();
    QueuePortalLink(payload, {}, Started);
  } else if (command.Command == "mess") {
    // The thread opens a list's folder before it says what is missing: the box waits
    // until the folder is listed, so the study shows behind it with what came.
    FHeldMessages.push_back(payload);
    ShowHeldMessages();
  } else if (command.Command == "webf") {
    // A link's list waits until the start's saved folders are open: a study that one
    // of them holds opens from its browser item, and new folders come after them.
    if (!FSavedFoldersToOpen.empty())
      FListsAfterSavedFolders.push_back(FileNameOfPath(payload));
    else
      QueuePortalDownloads(FileNameOfPath(payload));
  } else if (command.Panel == "down_show") {
    ShowDownloadPanel();
  } else if (command.Panel == "down_hide") {
    HideDownloadPanel();
  }
  return true;
}

void TNEWDATAFORM::CarryOutHandedOver() {
  // One at a time, in the order the starts sent them, as when each start waited.
  if (FHandOverBusy) return;
  const TDraining draining(FHandOverBusy);
  while (!AbortFlag && !FHandedOver.empty()) {
    const THandedOver handedOver = FHandedOver.front();
    FHandedOver.pop_front();
    SafeCall(this, [&] { HandleCommand(handedOver.Text, true, handedOver.Started); });
  }
}

void TNEWDATAFORM::DrainPathQueue() {
  {
    PathQueueBusy = true;
    struct Drained {
      ~Drained() {
        PathQueueBusy = false;
        ListLoaded = true;
      }
    } drained;
    while (!AbortFlag && !FPathQueue.empty()) {
      Application->ProcessMessages();
      // The shut-down may have begun meanwhile: then no further entry is opened.
      if (AbortFlag || FPathQueue.empty()) break;
      const TQueuedPath entry = FPathQueue.front();
      FPathQueue.pop_front();
      SafeCall(this, [&] { OpenQueuedPath(entry); });
      if (entry.Origin == TPathOrigin::Download) SavedFolderOpened(entry.Folder);
    }
  }
  ShowHeldMessages();
}

void TNEWDATAFORM::ShowHeldMessages() {
  // A box open already shows the next ones after it.
  if (FHeldMessagesBusy) return;
  const TDraining showing(FHeldMessagesBusy);
  while (!AbortFlag && !PathQueueBusy && !FScanning && !FHeldMessages.empty()) {
    const std::string text = FHeldMessages.front();
    FHeldMessages.pop_front();
    Application->MessageBox(text, "xLumo - Err", MB_OK | MB_ICONERROR);
  }
}

void TNEWDATAFORM::SavedFolderOpened(const std::string& Folder) {
  const auto saved = FSavedFoldersToOpen.find(Folder);
  if (saved == FSavedFoldersToOpen.end()) return;
  FSavedFoldersToOpen.erase(saved);
  // Every saved folder is listed: what a link opens from now on is opened (OpenTreeItem).
  if (FSavedFoldersToOpen.empty()) ListLoaded = true;
  // Cut off by the close, a list stays claimed, and is kept for the next start.
  while (FSavedFoldersToOpen.empty() && !AbortFlag && !FListsAfterSavedFolders.empty()) {
    const std::string name = FListsAfterSavedFolders.front();
    FListsAfterSavedFolders.pop_front();
    SafeCall(this, [&] { QueuePortalDownloads(name); });
  }
}

void TNEWDATAFORM::OpenQueuedPath(const TQueuedPath& Entry) {
  switch (Entry.Origin) {
    case TPathOrigin::Download:
      AddDownloadedFolder(Entry.Folder);
      break;
    case TPathOrigin::NamedFolder: {
      // A folder asked for opens its study, also from within another folder's scan.
      const TFlagFor scanFront(FScanTakesFront, true);
      const TFlagFor ofDownload(FScanOfDownload, false);
      ScanNamedFolder(Entry.Folder);
      break;
    }
    case TPathOrigin::ArchiveFolder: {
      const TFlagFor scanFront(FScanTakesFront, true);
      const TFlagFor ofDownload(FScanOfDownload, false);
      StartPath = Entry.Folder;
      ScanContentFolder();
      break;
    }
  }
}

void TNEWDATAFORM::OpenStartFolder(const std::string& Folder, bool Named) {
  const TQueuedPath entry{Folder, Named ? TPathOrigin::NamedFolder : TPathOrigin::ArchiveFolder, ++FTaken};
  if (FPathQueue.empty() && !PathQueueBusy && !FScanning) return OpenQueuedPath(entry);
  FPathQueue.push_back(entry);
}

void TNEWDATAFORM::ShowDownloadPanel() {
  if (DownloadPanel) return;
  DownloadPanel = new TDOWNPANELFORM(this);
  DownloadPanel->SetFormStyle(fsStayOnTop);
  // Its window now exists, unmapped; the panel is shown when the user asks for it. A
  // window mapped and withdrawn here, then mapped again by the same click on the gauge,
  // could be left withdrawn by the window manager, and the click showed nothing.
  DownloadPanel->HandleNeeded();
}

void TNEWDATAFORM::HideDownloadPanel() {
  if (!DownloadPanel) return;
  TDOWNPANELFORM* panel = DownloadPanel;
  DownloadPanel = nullptr;
  panel->Close();
  // Freed from the message loop: a handler of the panel (its "X", its button, a move
  // by its title) may have let this command run and still be on the stack.
  panel->Release();
}

void TNEWDATAFORM::SetPanelGauges(const std::string& Text) {
  int32_t percent = 0;
  if (!percentOfText(Text, percent)) return;
  SetBrowserPanelGauges(percent, Text + "%%");
}

std::string TNEWDATAFORM::FileNameOfPath(const std::string& Path) {
  std::string trimmed;
  const auto pos = lastSeparator(Path, trimmed);
  return pos == std::string::npos ? "0" : trimmed.substr(pos + 1);
}

std::string TNEWDATAFORM::FolderOfPath(const std::string& Path) {
  std::string trimmed;
  const auto pos = lastSeparator(Path, trimmed);
  return pos == std::string::npos ? "0" : trimmed.substr(0, pos);
}

void TNEWDATAFORM::FormClose(TObject*, TCloseAction& Action) {
  if (FClosing) return;
  AbortFlag = true;
  if (Application->InNestedLoop()) {
    // A handler below waits in a message loop (a load between two images, a scan, a
    // message box, a dialog): it must return before its windows are freed. The abort
    // flag ends loads and scans; the close runs again once no loop is nested.
    Action = caNone;
    if (!FCloseRetry) {
      FCloseRetry = new TTimer(this);
      FCloseRetry->SetInterval(50);
      FCloseRetry->OnTimer = [this](TObject*) {
        if (Application->InNestedLoop()) return;
        FCloseRetry->SetEnabled(false);
        Close();
      };
    }
    FCloseRetry->SetEnabled(true);
    return;
  }
  FClosing = true;
  ShutDownPortal();

  for (int entry : {11, 15, 12, 10, 13, 14, 21, 22, 23, 16, 17, 18, 19, 20})
    closeFreeClear(ControlTable[static_cast<size_t>(entry)]);
  FPathQueue.clear();
  FHandedOver.clear();

  for (size_t m = 0; m < static_cast<size_t>(MonitorsInUse()); ++m) {
    closeFreeClear(D3DFormTable[m]);
    closeFreeClear(ReportFormTable[m]);
    // The host window owns the portal viewer and frees it.
    if (TForm* viewer = PortalViewerTable[m]) {
      PortalViewerTable[m] = nullptr;
      SafeCall(viewer, [&] { viewer->Close(); });
    }
    for (size_t k = 0; k < 4; ++k) closeFreeClear(ViewportTable[m * 4 + k]);
    freeClear(PanelFormTable[m]);
    freeClear(ControlTable[m]);
    closeFreeClear(HostFormTable[m]);
    MonitorList[m + 1].reset();
  }

  UnloadLibraries();
}

void TNEWDATAFORM::UnloadLibraries() {
  // The rendering library releases its parses of the files before it goes.
  Store.ClearStore();
  RenderLib.Unload();
  RenderLib.WireStore(Store);
}

bool PostDataformClose() { return NEWDATAFORM && PostMessage(NEWDATAFORM->Handle(), WM_CLOSE, 0, 0); }

bool PostDataformCommand(const std::string& Text) {
  auto* block = static_cast<char*>(std::malloc(Text.size() + 1));
  if (!block) return false;
  std::memcpy(block, Text.c_str(), Text.size() + 1);
  const HWND window = FindWindow("TNEWDATAFORM", "xLumo");
  if (window && PostMessage(window, WM_DATAFORM_COMMAND, 0, reinterpret_cast<LPARAM>(block))) return true;
  std::free(block);
  return false;
}

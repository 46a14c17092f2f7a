#include "Dicom2.h"

#include "Blend.h"
#include "CommandText.h"
#include "CoreFlags.h"
#include "Folders.h"
#include "FormConstructors.h"
#include "FormTables.h"
#include "IToolWindows.h"
#include "MessageBox.h"
#include "MonitorList.h"
#include "Mystd.h"
#include "PendingForms.h"
#include "QVConfigRepository.h"
#include "QVLanguage.h"
#include "Settings.h"
#include "SingleInstance.h"
#include "SysUtils.h"
#include "TApplication.h"
#include "TFont.h"
#include "TLabel.h"
#include "TMemo.h"
#include "TDownloadStore.h"
#include "TNEWDATAFORM.h"
#include "TQVPath.h"
#include "TScreen.h"
#include "TSettingsFile.h"
#include "TTimer.h"
#include "TWindowPresetLabels.h"
#include "wAnimate.h"
#include "ThemeColors.h"
#include "WinApi.h"

#include <QPlainTextEdit>
#include <dcmtk/dcmdata/dcdict.h>

#include <cstdio>
#include <memory>
#include <unistd.h>

TStartScreen* StartScreen = nullptr;

namespace {

const char kErrTitle[] = "xLumo - Err";

// The one language table of the process; it lives until the process ends.
std::unique_ptr<QVLanguage>& languageTable() {
  static auto* table = new std::unique_ptr<QVLanguage>;
  return *table;
}

TwNWBlendPaint* newGradient(TStartScreen* form, const char* name, int left, int width, TColor color,
                            TColor endColor) {
  auto* gradient = new TwNWBlendPaint(form);
  gradient->Name = name;
  gradient->SetParent(form);
  gradient->SetBounds(left, 0, width, 291);
  gradient->SetFillType(gHorz);
  gradient->SetColor(color);
  gradient->SetEndColor(endColor);
  return gradient;
}

TLabel* newLabel(TStartScreen* form, const char* name, int left, int top, int height, const std::string& text) {
  auto* label = new TLabel(form);
  label->Name = name;
  label->SetParent(form);
  label->SetTransparent(true);
  label->Font()->SetName("Arial");
  label->Font()->SetHeight(height);
  label->Font()->SetColor(clWhite);
  label->SetCaption(text);
  label->SetLeft(left);
  label->SetTop(top);
  return label;
}

}  // namespace

// ---- the version text ----------------------------------------------------------

TVersionInfo::TVersionInfo() {
  const std::string program = Application->ExeName();
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSize(program.c_str(), &handle);
  if (size == 0) return;
  std::vector<char> buffer(size);
  if (!GetFileVersionInfo(program.c_str(), handle, size, buffer.data())) return;
  void* value = nullptr;
  UINT length = 0;
  if (!VerQueryValue(buffer.data(), "\\VarFileInfo\\Translation", &value, &length) || length < 4) return;
  const auto* translation = static_cast<const WORD*>(value);
  const uint32_t code = static_cast<uint32_t>(translation[0]) << 16 | translation[1];
  char query[64];
  std::snprintf(query, sizeof query, "\\StringFileInfo\\%08x\\FileVersion", code);
  if (VerQueryValue(buffer.data(), query, &value, &length) && value) FVersion = static_cast<const char*>(value);
}

bool TVersionInfo::GetFileVersion(std::string& Text) const {
  if (FVersion.empty()) return false;
  Text = FVersion;
  return true;
}

// ---- the window ----------------------------------------------------------------

TStartScreen::TStartScreen(TComponent* AOwner) : TForm(AOwner) {
  Name = "StartScreen";
  SetBorderStyle(bsNone);
  SetFormStyle(fsStayOnTop);
  SetColor(ThemeColorDark);
  SetClientWidth(387);
  SetClientHeight(291);
  OnActivate = [this](TObject* Sender) { FormActivate(Sender); };

  // Two gradients side by side, dark at the outer edges and light where they meet.
  wNWBlendPaint1 = newGradient(this, "wNWBlendPaint1", 0, 194, ThemeColorDark, ThemeColorLight);
  wNWBlendPaint2 = newGradient(this, "wNWBlendPaint2", 194, 193, ThemeColorLight, ThemeColorDark);

  // The labels stand on the form, painted over the gradients.
  MakerName = newLabel(this, "MakerName", 24, 60, -48, "xLumo");
  SetTitleControl(MakerName);
  MakerName->Font()->SetStyle(TFontStyles() << fsBold);
  MakerLine = newLabel(this, "MakerLine", 28, 122, -16, "DICOM Viewer");
  PartnerName = newLabel(this, "PartnerName", 194 + 24, 60, -16, "");
  Version = newLabel(this, "Version", 194 + 120, 8, -11, "");
  APP_STATUS = new Tw3DLabel(this);
  APP_STATUS->Name = "APP_STATUS";
  APP_STATUS->SetParent(this);
  APP_STATUS->Font()->SetName("MS Sans Serif");
  APP_STATUS->Font()->SetHeight(-16);
  APP_STATUS->Font()->SetColor(clBackground);
  APP_STATUS->SetHighlightColor(clHighlight);
  APP_STATUS->SetRaised(false);
  APP_STATUS->SetCaption("Please wait while Loading ...");
  APP_STATUS->SetLeft(28);
  APP_STATUS->SetTop(150);
  CPU = newLabel(this, "CPU", 194 + 120, 150, -11, "");

  ElMemo1 = new TMemo(this);
  ElMemo1->Name = "ElMemo1";
  ElMemo1->SetParent(this);
  ElMemo1->SetBounds(24, 190, 339, 77);
  ElMemo1->TextEdit()->setFrameShape(QFrame::NoFrame);
  ElMemo1->SetReadOnly(true);
  ElMemo1->SetColor(ThemeColorLight);
  ElMemo1->Font()->SetColor(clWhite);
  ElMemo1->Font()->SetName("Arial");
  ElMemo1->Font()->SetHeight(-12);
  ElMemo1->SetTabStop(false);

  ExitButton = new TwColorBtn(this);
  ExitButton->Name = "ExitButton";
  ExitButton->SetParent(this);
  ExitButton->SetBounds(300, 255, 75, 25);
  ExitButton->SetColor(ThemeColorButton);
  ExitButton->OnClick = [this](TObject* Sender) { ExitButtonClick(Sender); };

  StartTimer = new TTimer(this);
  StartTimer->Name = "StartTimer";
  StartTimer->SetEnabled(false);
  StartTimer->SetInterval(200);
  StartTimer->OnTimer = [this](TObject* Sender) { StartTimerTimer(Sender); };
  CPUTimer = new TTimer(this);
  CPUTimer->Name = "CPUTimer";
  CPUTimer->SetEnabled(false);
  CPUTimer->SetInterval(500);

  // The maker's set shows, the partner's stays hidden; the status, the CPU label and
  // the exit button are never seen.
  MakerName->SetVisible(true);
  MakerLine->SetVisible(true);
  PartnerName->SetVisible(false);
  APP_STATUS->SetVisible(false);
  CPU->SetVisible(false);
  ExitButton->SetVisible(false);
  ElMemo1->Lines()->SetText(
      "xLumo zeigt medizinische Bilder im DICOM-Format: von Patienten-CDs, aus Ordnern und aus "
      "dem Webportal.");
  FStarted = false;

  CentreOnScreen();

  languageTable() = std::make_unique<QVLanguage>("Deutsch");
  CurrentLanguage = languageTable().get();
  ExitButton->SetCaption(LanguageText(5));

  if (NEWDATAFORM) NEWDATAFORM->RenderLib.BindPlatformEntries();
  std::string version;
  if (!TVersionInfo().GetFileVersion(version)) version.clear();
  Version->SetCaption(version);
  if (NEWDATAFORM) NEWDATAFORM->SetFormAlpha(Handle(), 10);

  ProvideIniFiles();
  const std::string program = GetExeFolder();
  try {
    QVSingletonHolder<QVConfigRepository>::Instance().registerDirectory(TQVPath(program.c_str()));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "xLumo: %s\n", e.what());
  }
  // The rendering library reads with the same global dictionary.
  for (const char* name : {"dicom.dic", "private.dic", "xlumo.dic"}) {
    DcmDataDictionary& dictionary = dcmDataDict.wrlock();
    dictionary.loadDictionary((program + name).c_str(), OFTrue);
    dcmDataDict.wrunlock();
  }

  for (int i = 1; i <= ParamCount(); ++i) Arguments.push_back(ParamStr(i));
  Show();
}

void TStartScreen::CentreOnScreen() {
  SetLeft(Screen->Width() / 2 - Width() / 2);
  SetTop(Screen->Height() / 2 - Height() / 2);
}

void TStartScreen::FormActivate(TObject*) {
  if (FStarted) return;
  Application->ProcessMessages();
  for (int alpha = 60;; alpha += 60) {
    if (NEWDATAFORM) NEWDATAFORM->SetFormAlpha(Handle(), alpha > 255 ? 255 : alpha);
    Sleep(100);
    if (alpha >= 255) break;
  }
  StartTimer->SetEnabled(true);
  FStarted = true;
}

void TStartScreen::StartTimerTimer(TObject*) {
  StartTimer->SetEnabled(false);
  Application->ProcessMessages();
  if (StartTimer->Tag == 1) return;
  StartTimer->Tag = 1;
  try {
    RunStartup();
  } catch (const Exception& e) {
    if (!AbortFlag) ShowMessage(e.what(), 0);
  }
  // A start that failed on its way still takes the arguments of a second start.
  if (!Application->Terminated()) OpenInstanceLink();
  // A stay-on-top window left on the screen would cover the viewer for good.
  Screen->SetCursor(crDefault);
  Hide();
  Finished = true;
}

void TStartScreen::ExitButtonClick(TObject*) { Close(); }

void TStartScreen::SetStatus(const std::string& Text) { APP_STATUS->SetCaption(Text); }

void TStartScreen::ShowMessage(const std::string& Text, unsigned Icon) {
  // The stay-on-top start screen would cover the message.
  Hide();
  MessageBox(nullptr, Text, kErrTitle, MB_OK | Icon);
}

void TStartScreen::StopStartup(const std::string& Text, unsigned Icon) {
  ShowMessage(Text, Icon);
  Sleep(1000);
  StartupExitStatus = 1;
  Application->Terminate();
}

// ---- settings and store ----------------------------------------------------------

void TStartScreen::ProvideIniFiles() { TSettingsFile().ProvideIniFiles(); }

void TStartScreen::LoadSettings() {
  auto* window = dynamic_cast<IPresetWindow*>(ControlTable[11]);
  TWindowPresetLabels presets;
  TSettingsFile().LoadSettings(window ? &presets : nullptr);
  if (window) window->ShowPresets(presets);
}

void TStartScreen::SaveMonitorSettings() { TSettingsFile().SaveMonitorSettings(); }

void TStartScreen::ClearStore() {
  if (NEWDATAFORM) NEWDATAFORM->Store.ClearStore();
}

void TStartScreen::AllocStore() {
  if (!NEWDATAFORM) return;
  TNEWDATAFORM& form = *NEWDATAFORM;
  form.Store.EdgeDivisorSetting = EdgeDivisor;
  form.Store.EdgeMatrixBaseSetting = EdgeMatrixBase;
  form.Store.SetSink(&form);
  form.Store.AllocStore();
  form.RenderLib.WireStore(form.Store);
  form.AttachIndexStore(form.Store);
  form.Loader.SetSink(&form);
  form.Loader.Settings.ScoutAllLines = ScoutAllLines;
  form.Loader.Settings.ScoutImageInImage = ScoutImageInImage;
}

// ---- the sequence ------------------------------------------------------------------

void TStartScreen::RunMonitorSetup() {
  if (!FormConstructors[static_cast<size_t>(TFormKind::MonitorSetup)]) return;
  TFormArgs args;
  args.ResultTable = &MonitorList[1];
  args.ResultMaximum = MaxMonitors;
  args.ResultCount = &MonitorCount;
  // A dialog of the start screen, above it.
  std::unique_ptr<TForm> setup(CreateTableForm(TFormKind::MonitorSetup, this, args));
  setup->ShowModal();
  setup->Close();
  setup.reset();
}

void TStartScreen::RunStartup() {
  // A screen unplugged or made smaller from here on: the start screen follows it, and
  // the hosts once they are made.
  Screen->WatchMonitors([] {
    if (NEWDATAFORM && !AbortFlag) NEWDATAFORM->FitHostsToScreens();
  });
  ControlTable[11] = CreateTableForm(TFormKind::WindowPresets, this);
  LoadSettings();
  // The files of an instance that ended without its close, unless another instance
  // uses the download folder.
  if (!BaseDir.empty()) TDownloadStore::Of(BaseDir).Sweep();

  SetStatus("Lade Dll's  ...");
  Screen->SetCursor(crAppStart);
  Application->ProcessMessages();
  for (const std::string& argument : Arguments) {
    if (argument.empty()) break;
    if (UpperCase(argument.substr(0, 4)) != "CALY") continue;
    const std::string value = argument.size() > 5 ? argument.substr(5) : std::string();
    if (value == "0") RenderLibName = "CalyxorV.so";
    if (value == "1") RenderLibName = "Calyxor0.so";
  }

  TNEWDATAFORM& form = *NEWDATAFORM;
  const std::string program = GetExeFolder();
  const bool rendering = form.RenderLib.LoadRenderLibrary(program, RenderLibName);
  const bool download = form.RenderLib.LoadDownloadLibrary(program);
  if (!rendering) {
    StopStartup(RenderLibName + LanguageText(220), MB_ICONERROR);
    return;
  }
  if (!download) {
    StopStartup(LanguageText(221), MB_ICONERROR);
    return;
  }
  form.RenderLib.BindEntries();

  const std::pair<size_t, TFormKind> tools[] = {
      {13, TFormKind::Cine},    {14, TFormKind::Smoothing},   {12, TFormKind::Magnifier},
      {15, TFormKind::PortalSettings}, {16, TFormKind::Compare}, {17, TFormKind::Print},
      {18, TFormKind::PrintStatus}, {19, TFormKind::UserPalette}};
  for (const auto& [entry, kind] : tools) ControlTable[entry] = CreateTableForm(kind, this);
  ControlTable[20] = new TColorSet(this);

  if (!MonitorList[1]) {
    SetStatus("Suche Monitore ...");
    RunMonitorSetup();
    // A close (the session's end) cancelled the setup: the start goes no further and
    // keeps no half-made choice.
    if (AbortFlag) return;
    SaveMonitorSettings();
  }

  SetStatus("Erstelle Layout ...");
  Application->ProcessMessages();
  form.RenderLib.hTaskbarWnd = nullptr;
  RemoveUnusedMonitors();
  if (MonitorCount < 1) {
    ShowMessage(LanguageText(222), MB_ICONINFORMATION);
    RunMonitorSetup();
    SaveMonitorSettings();
    RemoveUnusedMonitors();
    if (MonitorCount < 1) {
      StartupExitStatus = 1;
      Application->Terminate();
      return;
    }
  }

  ClearStore();
  AllocStore();
  CreateLayout();
  form.LoadOverlayLayouts();
  BringToFront();

  form.RenderLib.P_ReadLUT(1, "crtlutL.dat");
  form.RenderLib.P_SetDefaultColors(0x00FF0000, static_cast<uint32_t>(colAktiveScanline),
                                    static_cast<uint32_t>(colScanline));
  for (int32_t m = 0; m < MonitorCount; ++m) form.RenderLib.P_SetLUTIndex(Lut == 0 ? 1 : 0);

  SetStatus("Lade Datei Liste ...");
  Application->ProcessMessages();
  form.SetImageGrid(1);
  // From here on a second start's arguments are handled as they come.
  OpenInstanceLink();
  ParseCommandLine();
  if (UpAppStart && PortalMode) form.CheckForUpdateAtStart();

  Screen->SetCursor(crDefault);
  Hide();
  Close();
}

// ---- the command line ----------------------------------------------------------------

void TStartScreen::ParseCommandLine() {
  TNEWDATAFORM& form = *NEWDATAFORM;
  const std::string first = Arguments.empty() ? std::string() : Arguments.front();
  // A folder that a PATH link or switch names; a missing one is reported.
  bool named = false;
  if (!first.empty() && LowerCase(first.substr(0, 6)) == "qorbo:") {
    PortalMode = true;
    for (const std::string& folder : TDownloadStore::Of(BaseDir).SavedFolders()) form.WebPortalLoadList.Add(folder);
    // Listed before any folder of this run can be.
    form.ListSavedDownloadFolders();
    const TCommandText link = ParseCommandText(first);
    if (HandOverPaths()) {
      // A link's list is asked for at once; the saved folders open meanwhile, and the
      // list is read once they have (TNEWDATAFORM::ExpectSavedFolder). A folder to
      // open waits for them here.
      while (link.Command != "text" && !ListLoaded && !AbortFlag) {
        Application->ProcessMessages();
        Sleep(100);
      }
    } else {
      ListLoaded = true;
    }
    if (link.Command == "path") {
      StartPath = link.Payload;
      named = !StartPath.empty();
    } else if (link.Command == "run1") {
      StartPath.clear();
    } else if (link.Command == "text") {
      StartPath = link.Payload;
      TextMode = true;
    } else {
      ShowMessage(LanguageText(223), MB_ICONERROR);
    }
  } else {
    for (const std::string& argument : Arguments) {
      if (argument.empty()) break;
      const std::string key = UpperCase(argument.substr(0, 4));
      const std::string value = argument.size() > 5 ? argument.substr(5) : std::string();
      if (key == "DBUG") DebugSwitch = value == "1" ? 1 : 0;
      if (key == "PATH") {
        StartPath = value.empty() ? std::string("Bad") : value;
        named = !value.empty();
      }
    }
    // No saved folders to wait for: a folder handed over later opens its study, the
    // first one as every later one.
    ListLoaded = true;
  }

  // What the last close kept comes before the command of this start, as it came before;
  // the folders it opens meanwhile leave this start's own command as it is.
  const std::string own = StartPath;
  form.RunKeptCommands();
  StartPath = own;

  if (StartPath.empty() && !TextMode) StartPath = GetArchivePath();
  if (TextMode) {
    Screen->SetCursor(crDefault);
    // During the close the link is kept for the next start. This start counts as begun
    // when its process did, as each second start does.
    form.QueuePortalLink(StartPath, {}, ProcessStartTime(getpid()));
  } else {
    form.OpenStartFolder(StartPath, named);
  }
}

bool TStartScreen::HandOverPaths() {
  const TStringList& folders = NEWDATAFORM->WebPortalLoadList;
  bool posted = false;
  // A post that fails would leave the wait for the drained queue without end.
  for (int i = 0; i < folders.Count(); ++i)
    if (PostDataformCommand(std::string(CommandPrefix) + "PATH:" + folders[i])) {
      NEWDATAFORM->ExpectSavedFolder(folders[i]);
      posted = true;
    }
  return posted;
}

std::string TStartScreen::GetArchivePath() {
  const std::string drive = MountPointOf(GetExeFolder());
  return (drive == "/" ? std::string() : drive) + "/ARCHIVE";
}

#pragma once
// A main window that records what its commands and drag messages lead to, and helpers
// for the tests that drive it.
#include "BrowserKey.h"
#include "CoreTestFiles.h"
#include "DownloadRecords.h"
#include "CoreFlags.h"
#include "IViewport.h"
#include "MonitorList.h"
#include "MessageBox.h"
#include "SysUtils.h"
#include "TApplication.h"
#include "TDOWNPANELFORM.h"
#include "TElTree.h"
#include "TNEWDATAFORM.h"
#include "TRenderLibTable.h"
#include "UiTestHelpers.h"
#include "WinApi.h"

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

// A browser panel as the core finds it: its tree and its gauge by name.
class TestPanel : public TForm {
public:
  TestPanel() : TForm(nullptr), tree(new TElTree(this)), gauge(new TwGauge(this)) {
    tree->Name = "ElTree1";
    tree->SetParent(this);
    tree->SetBounds(0, 0, 264, 400);
    tree->OnItemDeletion = [](TObject*, TElTreeItem* item) { FreeItemKey(item); };
    gauge->Name = "GAU_COMPL";
  }
  TElTree* tree;
  TwGauge* gauge;
};

// A viewport as the core sees it, recording what the core asks of it.
class TestViewport : public TForm, public IViewport {
public:
  TestViewport() : TForm(nullptr) {}
  int32_t SeriesSlot() const override { return slot; }
  void SetSeriesSlot(int32_t Slot) override { slot = Slot; }
  bool IsActive() const override { return active; }
  void SetActive(bool On) override { active = On; }
  int32_t ImageGrid() const override { return grid; }
  void ArrangeImagePanels(int32_t Code) override { grid = Code; }
  void SetPlacement(const std::array<int32_t, 4>& Placement) override { placement = Placement; }
  void FormShow(TObject*) override { shownAt = placement; }
  TColor ImageBackColor() const override { return back; }
  void SetImageBackColor(TColor Color) override { back = Color; }
  void RedrawViewport() override { ++redraws; }
  bool AnyDragRunning() const override { return dragging; }
  void PAN_TEMP_1_MouseMove(TObject*, TShiftState, int32_t X, int32_t Y) override {
    moves.push_back(std::to_string(X) + "," + std::to_string(Y));
    dragging = false;
  }
  // The grid, scroll bar, marks and paints that window application and drops use.
  // The scroll position is stored as given: the core keeps it within 0..Max.
  int32_t GridRows() const override { return rows; }
  int32_t GridColumns() const override { return columns; }
  int32_t PanelOfImage(int32_t Image) const override {
    const int32_t k = Image - position * columns;
    return k >= 1 && k <= rows * columns ? k : -1;
  }
  void DrawImageInPanel(int32_t Panel, int32_t Image, int32_t) override {
    drawn.push_back(std::to_string(Panel) + ":" + std::to_string(Image));
  }
  void UpdateWindowLevelTexts(int32_t Slot, int32_t Image, int32_t Centre, int32_t Width) override {
    texts.push_back(std::to_string(Slot) + "/" + std::to_string(Image) + " " + std::to_string(Centre) + " " +
                    std::to_string(Width));
  }
  int32_t ScrollPosition() const override { return position; }
  void SetScrollPosition(int32_t Position) override { position = Position; }
  int32_t ScrollMax() const override { return scrollMax; }
  void UpdateScrollBar() override { ++scrollUpdates; }
  void SetSyncGuard(bool On) override { syncGuard = On; }
  bool DropMarked() const override { return marked; }
  void SetDropMarked(bool On) override { marked = On; }
  void DrawPanelFrames() override { ++frameDraws; }
  const TControl* FirstImagePanel() const override { return firstPanel; }
  bool FromTemplate() const override { return fromTemplate; }
  void SetTool(int32_t Tool) override { tool = Tool; }
  void ResetAnnotationState() override { ++annotationResets; }
  void SetFullRedraw(bool On) override { fullRedraw = On; }
  void SetForceScoutLines(bool On) override { forceScout = On; }
  void FocusKeyList() override {
    ++focused;
    if (onFocus) onFocus();
  }
  std::function<void()> onFocus;  // what the window system does meanwhile
  int32_t slot = 199, grid = 1, redraws = 0, focused = 0;
  int32_t rows = 1, columns = 1, position = 0, scrollMax = 0, scrollUpdates = 0, frameDraws = 0;
  int32_t tool = -1, annotationResets = 0;
  bool syncGuard = false, marked = false, fromTemplate = false, fullRedraw = false, forceScout = false;
  TControl* firstPanel = nullptr;
  std::vector<std::string> drawn, texts;
  bool active = false, dragging = false;
  TColor back = clGray;
  std::array<int32_t, 4> placement{}, shownAt{};
  std::vector<std::string> moves;
};

class RecordingDataform : public TNEWDATAFORM {
public:
  using TNEWDATAFORM::TNEWDATAFORM;

  void WndProc(TMessage& Message) override {
    if (Message.Msg == WM_COPYDATA) {
      const auto* record = reinterpret_cast<const COPYDATASTRUCT*>(Message.LParam);
      records.push_back(std::to_string(record->cbData) + " " + std::to_string(record->dwData));
    }
    TNEWDATAFORM::WndProc(Message);
  }
  void HandleDragMessage(int X, int Y, int Code) override {
    calls.push_back("drag " + std::to_string(X) + " " + std::to_string(Y) + " " + std::to_string(Code));
  }
  void AddDownloadedFolder(const std::string& Folder) override {
    calls.push_back("add " + Folder + (ListLoaded ? " (loaded)" : ""));
    if (onFolder) onFolder(Folder);
  }
  int ScanContentFolder() override {
    calls.push_back("scan " + StartPath);
    if (onFolder) onFolder(StartPath);
    return 0;
  }
  void StartPortalDownload(const std::string& Url) override { calls.push_back("text " + Url); }
  void QueuePortalDownloads(const std::string& Name) override { calls.push_back("webf " + Name); }
  void DeleteDownloadedFolder(const std::string& Folder, bool WithIndexRows) override {
    calls.push_back("delete " + Folder + (WithIndexRows ? " with rows" : ""));
  }
  void SetBrowserPanelGauges(int32_t Percent, const std::string& Caption) override {
    calls.push_back("panels " + std::to_string(Percent) + " " + Caption);
  }
  void UnloadLibraries() override { calls.push_back("unload"); }
  void OpenBrowserItem(TElTreeItem* Item, TForm* Viewport) override;
  void SetMonitorLayout(int32_t Monitor, int32_t Code) override {
    calls.push_back("layout " + std::to_string(Monitor) + " " + std::to_string(Code));
  }

  std::vector<std::string> calls;
  std::vector<std::string> records;  // "cbData dwData" of each copy-data record
  std::function<void(const std::string&)> onFolder;
  std::function<void(TElTreeItem*)> onOpen;
};

// Records the key of the item and whether a series was marked busy meanwhile.
inline void RecordingDataform::OpenBrowserItem(TElTreeItem* Item, TForm* Viewport) {
  calls.push_back(std::string("open ") + (SeriesBusy ? "busy " : "") + (Viewport ? "in viewport " : "") +
                  ItemKeyText(Item));
  if (onOpen) onOpen(Item);
}

// The real rendering library from the program folder bound to the main window's
// store and loading, as the start-up does; false when it does not load.
inline bool AttachRenderLibrary(TNEWDATAFORM& Form) {
  if (!Form.RenderLib.LoadRenderLibrary(XLUMO_BIN_DIR "/", "CalyxorV.so")) return false;
  Form.RenderLib.BindEntries();
  if (Form.Store.AllocStore() != kStoreOk) return false;
  Form.RenderLib.WireStore(Form.Store);
  Form.Loader.SetSink(&Form);
  return true;
}

// The flags of the core as at the start of the process, the application on Qt's
// offscreen platform, numbers in the C notation.
inline void ResetCore() {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  Application->Initialize();
  AbortFlag = false;
  PathQueueBusy = false;
  SeriesBusy = false;
  ListLoaded = false;
  PortalMode = false;
  TextMode = false;
  ScanDone = false;
  ForceLayout = false;
  MaximisedView = false;
  StartupExitStatus = 0;
  RenderLibName = "CalyxorV.so";
  StartPath.clear();
  FormatSettings = TFormatSettings();
}

// A first member of a fixture whose other members are forms: the application exists
// before they are made.
struct CoreReset {
  CoreReset() { ResetCore(); }
};

// The download library loaded from the program folder for the whole process, as the
// start-up loads it; a download thread then finds it by its bare name. False when it
// cannot be loaded.
inline HMODULE DownloadLibraryOnce() {
  static TRenderLibTable* table = [] {
    auto* t = new TRenderLibTable;
    t->LoadDownloadLibrary(XLUMO_BIN_DIR);
    return t;
  }();
  return table->hDownloadDll;
}
inline bool LoadDownloadLibraryOnce() { return DownloadLibraryOnce() != nullptr; }

// While it lives, the download library of the process trusts the certificates (PEM;
// a local https server's own) in place of the system's.
class TrustedCertificates {
public:
  explicit TrustedCertificates(const std::string& Pem) {
    WriteTextFile(m_folder / "trusted.pem", Pem);
    set((m_folder / "trusted.pem").c_str());
  }
  ~TrustedCertificates() { set(nullptr); }
  TrustedCertificates(const TrustedCertificates&) = delete;
  TrustedCertificates& operator=(const TrustedCertificates&) = delete;

private:
  static void set(const char* Path) {
    if (const auto setCaFile = reinterpret_cast<SetCaFile_t>(GetProcAddress(DownloadLibraryOnce(), "SetCaFile")))
      setCaFile(Path);
  }
  CoreTempFolder m_folder;
};

// The main window reading and loading files with the real rendering library of the
// program folder, its store allocated and wired. False when the library does not load.
inline bool UseRenderLibrary(TNEWDATAFORM& Form) {
  if (!Form.RenderLib.LoadRenderLibrary(XLUMO_BIN_DIR "/", "CalyxorV.so")) return false;
  Form.RenderLib.BindEntries();
  Form.Store.AllocStore();
  Form.RenderLib.WireStore(Form.Store);
  Form.Store.SetSink(&Form);
  Form.AttachIndexStore(Form.Store);
  Form.Loader.SetSink(&Form);
  return true;
}

// One monitor of 1920 x 1080 with its browser panel on the left.
inline void UseOneMonitor() {
  FreeMonitorList();
  MonitorList[1] = std::make_unique<TMonitorRecord>();
  MonitorList[1]->Width = 1920;
  MonitorList[1]->Height = 1080;
  MonitorList[1]->Used = true;
  MonitorList[1]->Menu = 1;
  MonitorCount = 1;
}

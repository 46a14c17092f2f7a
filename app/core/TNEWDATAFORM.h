#pragma once
// The invisible main window: the process's message target for command texts, the
// hand-over of a second start and the drag positions; home of the index rows; its
// close handler is the shut-down of the viewer.
#include "IViewport.h"
#include "TForm.h"
#include "TImageLoader.h"
#include "TImageStore.h"
#include "TIndexRow.h"
#include "TIndexRowReader.h"
#include "TRenderLibTable.h"
#include "TStringList.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

class TBrowserThumbnail;
class TBrowserRow;
class TDOWNPANELFORM;
class TElTree;
class TElTreeItem;
class TPicture;
class TwHint;

// Private messages of the main window.
enum : UINT {
  // Long parameter: a heap copy (malloc) of a command text; the receiver frees it.
  WM_DATAFORM_COMMAND = 0x1102,
  // Long parameter: top-left screen position of the drag window, x | y << 16, signed.
  WM_DATAFORM_SERIESDRAG = 0x1110,
  WM_DATAFORM_SERIESDROP = 0x1112,
  WM_DATAFORM_IMAGEDRAG = 0x111B,
  WM_DATAFORM_IMAGEDROP = 0x111C,
};

// The codes that HandleDragMessage receives.
enum : int {
  DragCodeSeriesMoved = 3344,
  DragCodeSeriesDropped = 3346,
  DragCodeImageMoved = 3355,
  DragCodeImageDropped = 3356,
};

class TNEWDATAFORM : public TForm {
public:
  explicit TNEWDATAFORM(TComponent* AOwner);
  ~TNEWDATAFORM() override;

  // A second start finds this window by its class and caption, so the class stays
  // "TNEWDATAFORM" for every derived form as well.
  std::string ClassName() const override { return "TNEWDATAFORM"; }
  void WndProc(TMessage& Message) override;

  void FormShow(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
  // Total progress on the browser panel of every monitor: the percent of the text,
  // truncated, and the text followed by "%%" as the caption.
  void SetPanelGauges(const std::string& Text);

  // The text after the last '\' or '/' and the text before it, a trailing separator
  // dropped first; "0" when there is no separator.
  static std::string FileNameOfPath(const std::string& Path);
  static std::string FolderOfPath(const std::string& Path);

  // Index rows: the readers fill lvTempList (images) and lvBDTList (reports);
  // the file scan reads with the store's scratch image and RenderLib, and
  // writes thumbnails. Until the store is attached it makes no rows.
  void AttachIndexStore(TImageStore& Store);
  int AddFileToList(const std::string& Path, uint64_t& Size) { return FIndexRows.AddFileToList(Path, Size); }
  int ReadContentXml(const std::string& Folder, bool Flag) { return FIndexRows.ReadContentXml(Folder, Flag); }
  int ReadContentInv(const std::string& Folder, bool NoReports) {
    return FIndexRows.ReadContentInv(Folder, NoReports);
  }
  int32_t CreateThumbnail(const std::string& Path, bool IsScout);
  static int CompareIndexRows(const TIndexRow& A, const TIndexRow& B) {
    return TIndexRowReader::CompareIndexRows(A, B);
  }
  static std::string PadLeft(const std::string& Text, const std::string& Pad, int Width) {
    return TIndexRowReader::PadLeft(Text, Pad, Width);
  }
  static int32_t SeriesNumberFromUid(const std::string& Uid) { return TIndexRowReader::SeriesNumberFromUid(Uid); }
  static void FillGivenName(const std::string& WholeName, std::string& GivenName) {
    TIndexRowReader::FillGivenName(WholeName, GivenName);
  }
  static int32_t CountInvSeparators(const std::string& Line) { return TIndexRowReader::CountInvSeparators(Line); }

  // The browser trees of the monitors' panels, built from index rows. Each adds the
  // row to the tree of every monitor and returns the study item it made on the last
  // one, or null; Tree (or the first monitor's tree when null) is the one searched.
  TElTreeItem* BuildBrowserTree(TElTree* Tree, const TIndexRow& Row);
  bool HasPatientItem(TElTree* Tree, const TBrowserRow& Values);
  bool HasStudyItem(TElTree* Tree, const TBrowserRow& Values);
  // True when the row needs no new item: it joined a series item (whose count went up
  // with Update set), or it is a presentation state or structured report.
  bool UpdateSeriesItem(TElTree* Tree, const TIndexRow& Row, bool Update, const TBrowserRow& Values);
  void AddSeriesItem(TElTree* Tree, const TIndexRow& Row, TBrowserRow& Values);
  TElTreeItem* AddStudyItem(TElTree* Tree, const TIndexRow& Row, TBrowserRow& Values);
  TElTreeItem* AddPatientItem(TElTree* Tree, const TIndexRow& Row, TBrowserRow& Values);
  // The browser trees of monitors 0 to MonitorCount - 1 that have a panel.
  std::vector<TElTree*> BrowserTrees() const;
  // The date of a study date text, without its "§" part.
  static std::string StudyDateText(const std::string& Text);
  // Key readers: image count (field 9, leading digits, 0 without), series number,
  // description and modality.
  static int32_t GetKeyImageCount(const std::string& Key);
  static std::string GetKeySeriesNumber(const std::string& Key);
  static std::string GetKeySeriesDescription(const std::string& Key);
  static std::string GetKeyModality(const std::string& Key);
  static bool IsStudyKey(const std::string& Key);
  static bool IsSeriesKey(const std::string& Key);
  // lvSelectedList := the rows of lvAllList of the key's series, in their order.
  void SelectSeriesImages(const std::string& Key);
  void SetAllMonitorLayouts(int32_t Code);
  // Open the newest study of a later scan, or the one study of the first scan.
  void OpenTreeItem(TElTreeItem* Item);
  void OpenFirstStudy();

  // Window helpers: a form's translucency (when the layered-window call is bound), and
  // a control's screen position as the sum of its and its parents' Left (Top).
  void SetFormAlpha(HWND Window, int Alpha);
  static int GetScreenLeft(const TControl* Control);
  static int GetScreenTop(const TControl* Control);

  // What the browser, the panels and the drags lead to in the other parts of the core.
  virtual void OpenBrowserItem(TElTreeItem* Item, TForm* Viewport);
  virtual void SetMonitorLayout(int32_t Monitor, int32_t Code);
  virtual void SetImageGrid(int32_t Code);
  virtual void DrawSeriesThumbnail(TPicture* Picture, TElTreeItem* Item, TElTree* Tree);

  // Creates the download panel, hidden, when there is none; owned by this window.
  void ShowDownloadPanel();

  // What the commands and drag messages lead to in the other parts of the core.
  virtual void HandleDragMessage(int X, int Y, int Code);
  virtual void AddDownloadedFolder(const std::string& Folder);
  virtual void ScanContentFolder();
  virtual void StartPortalDownload(const std::string& Url);
  virtual void QueuePortalDownloads(const std::string& Name);
  virtual void DeleteDownloadedFolder(const std::string& Folder, bool WithIndexRows);

  // Viewport coordination, window application and the compare tool, as the
  // viewports call them.
  virtual void ClearViewportSelection();
  // The active viewport, or null.
  virtual IViewport* GetCurrentViewport();
  virtual void SyncLinkedViewports(int32_t Slot, double SliceLocation);
  // The compare tool: blend again after one of its viewports painted, and the
  // scroll position of one compare viewport given to the other.
  virtual void ReapplyBlendSlider();
  virtual void SyncBlendScroll(IViewport* Viewport);
  // The palette window shows the palette fields of a visible viewport.
  virtual void ShowViewportPalette(TForm* Viewport);
  // The frames of an image changed for edge enhancement (Flag 1: after a re-conversion).
  virtual void NotifyFrameChanged(int32_t Slot, int32_t Image, int32_t Frame, int32_t Flag);
  // Converts every frame of the image again with the window.
  virtual void ApplyWindowToImage(int32_t Slot, int32_t Image, int32_t Centre, int32_t Width);

  // Number of folders waiting in the PATH queue.
  int PathQueueCount() const { return static_cast<int>(FPathQueue.size()); }

  TDOWNPANELFORM* DownloadPanel = nullptr;
  // The tree item of the series being dragged from a browser panel.
  TElTreeItem* DragItem = nullptr;
  // Every hint of the program is shown in its look.
  TwHint* wHint1 = nullptr;
  // Download folders known in this run, oldest first; saved portal folders at start-up.
  TStringList WebPortalDirList;
  TStringList WebPortalLoadList;
  // The hidden tables of index rows.
  TIndexRowTable lvTempList;
  TIndexRowTable lvAllList;
  TIndexRowTable lvSelectedList;
  TIndexRowTable lvBDTList;
  // The outside libraries and their bound entries.
  TRenderLibTable RenderLib;
  // The image and series store, and the loading of images into it.
  TImageStore Store;
  TImageLoader Loader;

protected:
  // Shows the total progress on the browser panels of the monitors.
  virtual void SetBrowserPanelGauges(int32_t Percent, const std::string& Caption);
  // Releases the store, then unloads the rendering and download libraries and the
  // window calls; the last step of the shut-down, once no thread calls them any more.
  virtual void UnloadLibraries();

private:
  struct TQueuedPath {
    std::string Folder;
    bool FromOutside;  // came with a second start: opened, never enrolled for deletion
  };
  // Acts on a command text; false when the message must not be passed on.
  bool HandleCommand(const std::string& Text, bool FromOutside);
  void DrainPathQueue();
  void OpenQueuedPath(const TQueuedPath& Entry);
  void HideDownloadPanel();
  std::deque<TQueuedPath> FPathQueue;
  bool FClosing = false;
  TIndexRowReader FIndexRows{lvTempList, lvBDTList};
  std::shared_ptr<TBrowserThumbnail> FThumbnails;  // shared: the type stays incomplete here
};

// The one main window.
extern TNEWDATAFORM* NEWDATAFORM;

// Posts a command text to the main window as the process's own senders do, from any
// thread: a heap copy that the window frees. False when there is no main window or the
// post fails; the copy is freed then.
bool PostDataformCommand(const std::string& Text);

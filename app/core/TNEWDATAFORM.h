#pragma once
// The invisible main window: the process's message target for command texts, the
// hand-over of a second start and the drag positions; home of the index rows; its
// close handler is the shut-down of the viewer.
#include "ILoadSink.h"
#include "IStoreSink.h"
#include "IViewport.h"
#include "OverlayLayoutFile.h"
#include "PrintTemplateFile.h"
#include "TBrowserPatients.h"
#include "TForm.h"
#include "THelpOpener.h"
#include "TImageLoader.h"
#include "TImageStore.h"
#include "TIndexRow.h"
#include "TIndexRowReader.h"
#include "TRenderLibTable.h"
#include "TStringList.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class TBrowserThumbnail;
class TBitmap;
class TBrowserRow;
class TDOWNPANELFORM;
class TElTree;
class TElTreeItem;
class TImage;
class TwHint;
struct TPendingList;

// Private messages of the main window.
enum : UINT {
  // Long parameter: a heap copy (malloc) of a command text; the receiver frees it.
  WM_DATAFORM_COMMAND = 0x1102,
  // No parameters: the next text a second start handed over is carried out now.
  WM_DATAFORM_HANDOVER = 0x1104,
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

// The main window is also what loading asks for viewports and what releasing
// series tells.
class TTimer;

class TNEWDATAFORM : public TForm, public ILoadSink, public IStoreSink {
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
  // The folder's content.inv (before its content.xml) read into rows; -1 without one,
  // kRowsNoImage (no rows) for a content.xml that lists no image.
  int ReadContentIndex(const std::string& Folder, bool NoReports);
  // Writes the folder's content.xml, unless it would list no image; 0.
  int BuildContentXml(const std::string& Folder);
  // Replaces a wrapped file by the file it wraps (TDicomUnwrapper's results).
  int UnwrapDicomFile(const std::string& Path);
  // The folders a drive scan read, as full paths.
  TStringList ContentListBox;
  // The root of the drive that holds a folder that does not exist (the mount point);
  // tests put a folder of their own here.
  std::function<std::string(const std::string& Folder)> DriveRootOf;
  // Called when a scan's rows stand in the browser trees, before the scan's closing
  // pause and the opening of a study; benchmarks time the scan up to here.
  std::function<void()> OnScanTreeBuilt;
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
  // A row without its patient item takes one (TakeBrowserPatient).
  TElTreeItem* BuildBrowserTree(TElTree* Tree, const TIndexRow& Row);
  // The patient item of the row (TBrowserPatients), which the row keeps from then on; 0
  // for a row that gets no item (a presentation state, a structured report).
  int32_t TakeBrowserPatient(TIndexRow& Row);
  // The same for the rows of a scan, in an order that lets every row find the item of its
  // study; the patient items then show their captions anew.
  void TakeBrowserPatients(TIndexRowTable& Rows);
  // The patient items of the tree read name and birth date, and, where two would read the
  // same, each its Patient ID as well.
  void ShowPatientCaptions(TElTree* Tree);
  // The patient item that would take the row; 0 when none would.
  int32_t FindBrowserPatient(const TIndexRow& Row) const;
  bool HasPatientItem(TElTree* Tree, const TBrowserRow& Values);
  bool HasStudyItem(TElTree* Tree, const TBrowserRow& Values);
  // The study item of the row's study in Tree (the last monitor's tree when null, as
  // BuildBrowserTree returns), or null.
  TElTreeItem* FindStudyItem(TElTree* Tree, const TBrowserRow& Values);
  // True when the row needs no new item: it joined a series item (whose count went up
  // with Update set), or it is a presentation state or structured report.
  bool UpdateSeriesItem(TElTree* Tree, const TIndexRow& Row, bool Update, const TBrowserRow& Values);
  void AddSeriesItem(TElTree* Tree, const TIndexRow& Row, TBrowserRow& Values);
  TElTreeItem* AddStudyItem(TElTree* Tree, const TIndexRow& Row, TBrowserRow& Values);
  TElTreeItem* AddPatientItem(TElTree* Tree, const TIndexRow& Row, TBrowserRow& Values);
  // The picture of a new series item: the thumbnail beside its image, else the one
  // the scan drew for a folder that takes no thumbnail, else the error image's.
  const TBitmap* SeriesPicture(TBrowserRow& Values);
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
  // lvSelectedList := the rows of lvAllList of the key's series and patient item, in
  // their order; a row whose file is gone takes a copy's file that is there.
  void SelectSeriesImages(const TBrowserKey& Key);
  void SetAllMonitorLayouts(int32_t Code);
  // Open the study that a later scan brings to the front, or the one study of the first
  // scan. While a series loads, the study waits for it: the load gives way after its
  // current image (AbortRequested), and the study asked for last opens then; a box says
  // why when it cannot.
  void OpenTreeItem(TElTreeItem* Item);
  // The first scan opens the only study of the listed rows (OnlyStudyRow).
  void OpenFirstStudy();
  // A row of the only study of the rows: those that get an item are of one patient item
  // and one study. Null where they hold no study or more than one.
  const TIndexRow* OnlyStudyRow(const TIndexRowTable& Rows) const;
  // The key of the study that waits for a load to end; empty when none waits.
  const std::string& FrontWaiting() const { return FFrontWaiting.Text; }

  // Window helpers: a form's translucency (when the layered-window call is bound), and
  // a control's screen position as the sum of its and its parents' Left (Top).
  void SetFormAlpha(HWND Window, int Alpha);
  // Writes the rows of the window-preset window (ControlTable 11) into [CWSettings]
  // of the user's qorbo.ini; true without such a window. False, with the reason in
  // Error when given, when the file cannot be written.
  bool SaveWindowPresets(std::string* Error = nullptr);
  static int GetScreenLeft(const TControl* Control);
  static int GetScreenTop(const TControl* Control);

  // ---- opening browser items ----
  // A study replaces every loaded series and fills the empty viewports; a series
  // goes into the viewport (else the active one). Opening ends where the program
  // closes meanwhile or the viewport's window goes.
  virtual void OpenBrowserItem(TElTreeItem* Item, TForm* Viewport);
  // The first visible monitor viewport that shows nothing, or null.
  IViewport* FindEmptyViewport();
  // The key's scout field is "1".
  static bool IsScoutKey(const std::string& Key);
  // The first scout series of the item's study, or null.
  TElTreeItem* FindScoutItem(TElTreeItem* Item);
  // Fills image 1's ScoutImages of the series (best first) and its ScoutImage.
  void SelectScoutImage(int32_t SeriesSlot, int32_t ScoutSlot);
  // Whether the scout image shows the body from another side than the series'
  // image; a failed query counts as another side.
  bool OrientationDiffers(int32_t SeriesSlot, int32_t SeriesImage, int32_t ScoutImage, int32_t ScoutSlot);
  // Browser marks: a tick on the items of the key in every tree; the items of a key
  // highlighted; the tick taken away unless another used slot holds the key.
  void MarkBrowserItemLoaded(TElTreeItem* Item);
  void UnmarkBrowserItem(const TBrowserKey& Key) override;
  // Every visible 3D view is closed through its monitor's toolbar, whatever its mode,
  // so that no view keeps the series that are about to be released.
  void Switch3DViewsOff() override;
  // The drag picture of a series item, painted into the image control: the item's
  // thumbnail, "Serie #", the description and the image count on the panel colour.
  virtual void DrawSeriesThumbnail(TImage* Image, TElTreeItem* Item, TElTree* Tree);

  // ---- viewport coordination ----
  // Makes the viewport the active one; null clears the marks only.
  void SelectViewport(ILoadViewport* Viewport) override;
  // The viewports of the monitors, the compare tool's two and those of the print
  // page while the print dialog exists.
  std::vector<ILoadViewport*> Viewports() override;
  bool AbortRequested() const override;
  bool ViewportExists(ILoadViewport* Viewport) override;
  // The file is read for a row of its own once no scan runs and no series opens.
  void FileHoldsOther(const std::string& Path) override;
  // No viewport is active afterwards.
  virtual void ClearViewportSelection();
  // The active viewport, or null.
  virtual IViewport* GetCurrentViewport();
  // The image grid of the active viewport (nothing without a visible one), of one
  // viewport, and of every viewport of every monitor (not repainted).
  virtual void SetImageGrid(int32_t Code);
  void SetViewportImageGrid(TForm* Viewport, int32_t Code);
  void SetAllImageGrids(int32_t Code);
  // Arranges the viewports of a monitor: layout 0 one, 1 two side by side, 2 two
  // stacked, 3 four, 100 four small squares for the 3D view (not stored).
  virtual void SetMonitorLayout(int32_t Monitor, int32_t Code);
  // After the screens changed: each host window takes its saved area as far as today's
  // screens show it, also after the window manager moved it, with its toolbar, panel,
  // viewports and the view in their place, and the toolbar's compact or full form. A
  // host whose screen is gone takes its saved size, as far as it fits, on the nearest
  // screen until its screen comes back. The program's other windows, message boxes
  // included, go with their host and stay within it. Once the changes have settled the
  // hosts are checked, and fitted again until each stands where the fit put it. Before
  // HostsBuilt a change only centres the start screen on the screen again.
  void FitHostsToScreens();
  // The hosts of the start are made: they are fitted and checked as after a change.
  void HostsBuilt();
  // The indicator of the code on the monitor's panel, and of the grid code on every
  // panel; codes without an indicator change nothing.
  void ShowLayoutButtons(int32_t Monitor, int32_t Code);
  void ShowImageGridButtons(int32_t Code);
  // Opens xLumo.html of the program folder through the desktop's handler: 33 when
  // it started, 2 when the file is missing, 31 when no handler starts. A page that
  // cannot be opened is reported in a box.
  int ShowHelp();
  THelpOpener HelpOpener;
  // Column and row (from 1) of the 1-based index in a grid of Columns columns.
  static void GridPosition(int32_t Columns, int32_t Index, int32_t& Column, int32_t& Row);
  // A size designed at 96 dpi at the screen's resolution, truncated.
  static void ScaleToDpi(TForm* Form, int32_t& Value);
  // The compare tool re-blends after one of its sources was painted.
  virtual void ReapplyBlendSlider();
  // The palette dialog shows the palette values of the viewport.
  virtual void ShowViewportPalette(TForm* Viewport);
  // OnKeyDown of every monitor's host window.
  virtual void HostFormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
  // OnActivate of every monitor's host window, however it became active (a click, the
  // window manager, a taskbar, a restore): the active viewport keeps the keys when it
  // lies on that window, else the one last selected there becomes the active viewport.
  virtual void HostFormActivate(TObject* Sender);
  // After a window with viewports of its own (the print page, the compare tool) went
  // that was opened from the window Opener: the keys stay with Opener. The viewport
  // that takes them is the one of Opener's monitor that its activation gives them to;
  // when none shows there (or Opener is no monitor's window), the active viewport is
  // one that shows, the one last selected on a monitor when the active one went with
  // the window, and it takes the keys only from an Opener that is no monitor's. Its
  // visible image is the active one again.
  void ReturnToShownViewport(const TForm* Opener);
  // Makes the viewport the active one, with the keys unless told not to; its image
  // marked active stays so when one of its panels shows it, else the first image it
  // shows becomes active. That image is the scout reference.
  void SelectShownImage(IViewport* Viewport, bool Keys = true);
  // The items of the key become the current ones of every browser tree.
  void HighlightBrowserItem(const TBrowserKey& Key);
  // The viewports on the print dialog's page, first to last.
  std::vector<IViewport*> PrintPageViewports() const;

  // Creates the download panel, hidden, when there is none; owned by this window.
  void ShowDownloadPanel();

  // What the commands and drag messages lead to in the other parts of the core.
  virtual void HandleDragMessage(int X, int Y, int Code);
  // The form is a visible viewport and the screen point lies strictly inside its
  // first image panel's screen position extended by the form's size.
  bool HitTestViewport(TForm* Form, int X, int Y);
  // Copies Count images of SrcSlot from SrcImage on into DstSlot from DstImage on,
  // reloading each from its file; Viewport (may be null) shows them.
  void DropSeries(int32_t SrcSlot, int32_t SrcImage, IViewport* Viewport, int32_t Count, int32_t DstImage,
                  int32_t DstSlot);
  virtual void AddDownloadedFolder(const std::string& Folder);
  // The folder scan of StartPath: 0 when it completed, -1 when the folder cannot be
  // listed or the password was given up (the rest of the folder is listed all the same).
  virtual int ScanContentFolder();
  // The scan of a folder that a PATH link or switch names: a folder that does not
  // exist is reported ("Der Ordner existiert nicht: " and the folder) and scanned not
  // at all (-1); else StartPath is set to it and scanned.
  int ScanNamedFolder(const std::string& Folder);
  virtual void StartPortalDownload(const std::string& Url);
  virtual void QueuePortalDownloads(const std::string& Name);
  // Takes a portal link (the TEXT command): its index is fetched once the links before
  // it are done, so that their lists are downloaded in the order the links came. Lines,
  // when given, are its index as it had arrived before a close. Started is when the
  // start that brought it began (HandOverStartTime, ProcessStartTime); 0 (a link kept
  // by a close) is before every start of this run. Its study comes in front only while
  // no later-started link has been taken. Taken while the program closes, it is kept
  // for the next start.
  void QueuePortalLink(const std::string& Url, const std::vector<std::string>& Lines = {}, uint64_t Started = 0);
  // Carries out the commands that a close kept in the queue file of BaseDir, in their
  // order and as a second start's (folders, archive folders and links only); the file
  // is emptied, so only one start takes them.
  void RunKeptCommands();
  virtual void DeleteDownloadedFolder(const std::string& Folder, bool WithIndexRows);

  // ---- web-portal mode ----
  // Drops the lines of the index file that are no URLs or whose files lie in a known
  // download folder, fetched from the same URL (the topmost such folder goes into
  // PresentPortalFolder), or that an unfinished folder being finished will fetch, empties it
  // when only reports remain, writes it back and returns the number of lines left.
  // An index file above MaxListSizeMB or MaxPortalListLines, a web page, or one
  // without a URL line is refused with the list's failure message and its reason, and
  // queues nothing.
  int ReadUrlList(const std::string& ListFile);
  // Lists a download folder as it is made, in WebPortalDirList and dirs.txt.
  void RecordDownloadFolder(const std::string& Folder);
  // The link's list is carried out far enough that a next start finishes it by the
  // records of its folders (or it needed nothing fetched): the command that kept the
  // link over a close leaves the queue file.
  void LinkCarriedOut(const std::string& Link);
  // A download folder in which no file arrived: gone from WebPortalDirList and
  // dirs.txt, and deleted.
  void ForgetDownloadFolder(const std::string& Folder);
  // Queues a folder that an earlier run left unfinished (its record says so) for the
  // download thread, which fetches its missing files and then hands it over again;
  // true when queued. Each folder once per run, only in portal mode, never one the
  // thread made in this run, and only one that no other instance holds: it is held
  // exclusively until its study is shown.
  bool FinishDownloadFolder(const std::string& Folder);
  // A box that says why the download folder could not be locked, once per run.
  void TellStoreFailure();
  // A download folder that another instance downloads into is listed and scanned as
  // soon as that instance has finished it (looked at twice a second).
  void AwaitFolder(const std::string& Folder);
  // After a folder's scan: a box that says how many of its files are missing, when its
  // record says some are and no box of the list's own has said so.
  void TellMissingImages(const std::string& Folder);
  // Lists the folders of dirs.txt (WebPortalLoadList) at start-up, before any folder of
  // this run, so that WebPortalDirList stays in order of download, oldest first.
  void ListSavedDownloadFolders();
  // Opens the study of the first index row of a folder already present.
  void OpenPortalStudy(const std::string& Folder);
  // The file at the path was deleted: the first row of lvAllList of that file (compared
  // case-blind) takes the file of a copy that is there, or is deleted.
  void RemoveIndexRowOfFile(const std::string& Path);
  // Deletes the series items without rows, then the study and patient items left
  // without children, of the tree (null: the first monitor's).
  void PruneBrowserTree(TElTree* Tree);
  int CountSeriesRows(const TBrowserKey& Key);
  // The canonical path of a folder that may be listed, pruned and deleted as a download
  // folder: a real directory right below the canonical BaseDir with a name the
  // download thread makes. Empty for every other folder.
  static std::string EligibleDownloadFolder(const std::string& Folder);

  // Window application, as the viewports call it.
  // The window goes to every image of the active viewport's series, or of every
  // linked series when SyncCW is set; (0, 0) is ignored.
  virtual void ApplyWindowToSeries(int32_t Width, int32_t Centre);
  // Each image of the active viewport's series back to the window of its file.
  virtual void ResetWindowOfSeries();
  // The window preset dialog shows the file's window of the active series' image 1.
  virtual void ShowImageWindow();
  // Called after the lookup table was switched; nothing is converted again.
  virtual void ReconvertAllImages();
  // Replays the image's recorded flips and rotations on its frames; with
  // SwapDimensions the image's columns and rows follow each quarter turn.
  virtual void ReapplyImageTransforms(int32_t Slot, int32_t Image, bool SwapDimensions);
  // The viewport's scroll position that shows the image.
  virtual void ScrollToImage(IViewport* Viewport, int32_t Image);
  // Handlers of the browser panels' auto-hide mode, which stays off.
  void EdgePanelMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void HideBrowserPanels(TObject* Sender);
  // Steps the other linked viewports with this slot's location (-1: one step).
  virtual void SyncLinkedViewports(int32_t Slot, double SliceLocation);
  // The frames of an image changed for edge enhancement (Flag 1: after a re-conversion).
  virtual void NotifyFrameChanged(int32_t Slot, int32_t Image, int32_t Frame, int32_t Flag);
  // Converts every frame of the image again with the window.
  virtual void ApplyWindowToImage(int32_t Slot, int32_t Image, int32_t Centre, int32_t Width);
  // After a conversion of one frame (or of all, Frame -1): the image's flips and
  // rotations replayed where the library made the frames anew, else its inversion.
  void ReplayAfterConversion(int32_t Slot, int32_t Image, int32_t Frame = -1);
  // A conversion of this kind makes the frames anew, without the image's flips and turns.
  static bool ConversionDropsTransforms(const TConvertParams& Convert);
  // Ends the drags of every other visible viewport (all of them without an
  // origin) by a mouse move at (-333, -333).
  virtual void PropagateMouseMove(IViewport* Origin);
  // Tool 0 on every viewport and the annotation state at rest.
  virtual void ResetAllTools();
  // Re-renders the image in every viewport that shows its slot.
  virtual void RefreshImageInViewports(int32_t Slot, int32_t Image, int32_t FullRedraw);
  // Repaints every visible viewport whose series is linked.
  virtual void RepaintLinkedViewports();
  // The other compare viewport follows this one's scroll position.
  virtual void SyncBlendScroll(IViewport* Viewport);

  // The overlay layouts: overlay.ini of the user folder read into the store's
  // table, which every image's overlay texts come from.
  virtual void LoadOverlayLayouts();
  static std::string GetOverlayIniPath();
  static bool IsOverlayDescKey(const std::string& Key) { return ::IsOverlayDescKey(Key); }
  static int OverlayItemIndex(const std::string& Key) { return ::OverlayItemIndex(Key); }
  static std::string OverlayItemField(const std::string& Value, int I) { return ::OverlayItemField(Value, I); }

  // The online update check: -5 no notice, -10 nothing to update, -15 the update is
  // off, -20 the files could not be checked or staged; 0 when the user was asked.
  virtual int32_t CheckForUpdate();
  // The same for the start: the notice is given up after TOnlineUpdate::StartWaitMs.
  int32_t CheckForUpdateAtStart();
  // What the user is told when the check is off: language text 263, then what is
  // missing and where it is read from.
  std::string UpdateNotSetUpText() const;
  // The folder of the executable, with a trailing '/'.
  static std::string GetProgramFolder();

  // The print templates: vorlagen.ini of the user folder read into the store's
  // table, from which the print dialog and the template editor take them.
  void LoadPrintTemplates();
  static std::string GetTemplateIniPath();
  static int TemplateAreaIndex(const std::string& Key) { return ::TemplateAreaIndex(Key); }
  static int TemplateKeyKind(const std::string& Key) { return ::TemplateKeyKind(Key); }

  // The start's own folder, after the folders queued before it: scanned now, or queued
  // behind them. Named: a folder of a PATH link or switch (a missing one is reported).
  void OpenStartFolder(const std::string& Folder, bool Named);
  // Number of folders waiting in the PATH queue.
  int PathQueueCount() const { return static_cast<int>(FPathQueue.size()); }
  // A saved download folder that the start has handed over: the list of a link waits
  // until every such folder has been opened.
  void ExpectSavedFolder(const std::string& Folder) { FSavedFoldersToOpen.insert(Folder); }

  TDOWNPANELFORM* DownloadPanel = nullptr;
  // The tree item of the series being dragged from a browser panel.
  TElTreeItem* DragItem = nullptr;
  // An image dragged out of a viewport: the viewport it came from, and the window
  // that shows it (its Tag is the image number).
  TForm* DragOriginViewport = nullptr;
  TForm* DragImageWindow = nullptr;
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
  // The password dialog, centred on the first monitor; false when it was cancelled.
  // Asked by the scan and by the load of a series.
  bool AskPassword() override;
  // Shows the total progress on the browser panels of the monitors.
  virtual void SetBrowserPanelGauges(int32_t Percent, const std::string& Caption);
  // Releases the store, then unloads the rendering and download libraries and the
  // window calls; the last step of the shut-down, once no thread calls them any more.
  virtual void UnloadLibraries();
  // The web portal's part of the shut-down: the download thread stops; the folders,
  // archive folders and links that a second start handed over (or the command line
  // gave) and that are not carried out go into the queue file for the next start, so
  // do the lists the thread had not begun; a list it cut off stays in its folder (in
  // dirs.txt) for the next start to finish. With MaxDownloads 0 in portal mode the
  // download folders go (but those that another instance holds), the one of a list
  // cut off too, whose list is then kept in the queue file; the folders of this
  // instance are released.
  void ShutDownPortal();

private:
  // Where a queued folder came from: a download folder of this program (listed in
  // dirs.txt and pruned), or a second start's folder or archive folder (opened, never
  // enrolled for deletion; a named folder that is missing is reported, a missing
  // archive folder stands for its drive).
  enum class TPathOrigin { Download, NamedFolder, ArchiveFolder };
  struct TQueuedPath {
    std::string Folder;
    TPathOrigin Origin;
    uint64_t Sequence = 0;  // the order in which commands were taken
  };
  struct TQueuedLink {
    std::string Url;
    std::vector<std::string> Lines;
    uint64_t Sequence = 0;
    uint64_t Started = 0;  // when the start that brought it began
  };
  // Acts on a command text, brought by a start that began at Started; false when the
  // message must not be passed on.
  bool HandleCommand(const std::string& Text, bool FromOutside, uint64_t Started);
  // The texts of second starts, taken and acknowledged, in order of arrival, with when
  // each start began; each is carried out by a WM_DATAFORM_HANDOVER of its own, once the
  // start has its answer.
  struct THandedOver {
    std::string Text;
    uint64_t Started;
  };
  std::deque<THandedOver> FHandedOver;
  bool FHandOverBusy = false;
  void CarryOutHandedOver();
  // Sets the flag of a drain for its lifetime: what comes meanwhile is taken by it.
  struct TDraining {
    explicit TDraining(bool& Busy) : FBusy(Busy) { FBusy = true; }
    ~TDraining() { FBusy = false; }
    TDraining(const TDraining&) = delete;
    TDraining& operator=(const TDraining&) = delete;
    bool& FBusy;
  };
  // For the opening of a study: the report windows that show give the viewer area back
  // to the viewports, and show again afterwards, with the reports of the study opened.
  class TReportWindowsAside {
  public:
    TReportWindowsAside();
    ~TReportWindowsAside();
    TReportWindowsAside(const TReportWindowsAside&) = delete;
    TReportWindowsAside& operator=(const TReportWindowsAside&) = delete;

  private:
    std::vector<int32_t> FMonitors;
  };
  // A value set for a scope; it has its value of before again afterwards.
  template <typename T>
  struct TValueFor {
    TValueFor(T& Value, T New) : FValue(Value), FBefore(Value) { FValue = std::move(New); }
    ~TValueFor() { FValue = FBefore; }
    TValueFor(const TValueFor&) = delete;
    TValueFor& operator=(const TValueFor&) = delete;
    T& FValue;
    const T FBefore;
  };
  using TFlagFor = TValueFor<bool>;
  void DrainPathQueue();
  void OpenQueuedPath(const TQueuedPath& Entry);
  // The download thread's boxes, one after the other, once no folder opens.
  void ShowHeldMessages();
  void DrainLinkQueue();
  // A link whose index came from the queue file: its list goes to the thread.
  void StartKeptList(const TQueuedLink& Link);
  // Writes the commands taken but not carried out (second starts' texts answered as
  // well), with the lists the thread had not begun, into the queue file; a list the thread cut off only when FoldersGo (the
  // close deletes its folder, which would else be finished by the next start).
  void KeepAcceptedCommands(const std::vector<TPendingList>& Lists, bool FoldersGo);
  // Lists the folders in dirs.txt (merged with the lines of other instances) and keeps
  // the number of download folders within MaxDownloads, the oldest before Folder first.
  void PruneDownloadFolders(const std::string& Folder);
  void HideDownloadPanel();
  // The steps of the folder scan.
  int ScanFolder(const std::string& Folder);
  bool HasContentIndex(const std::string& Folder);
  // The folder's index, read when it lists an image; false when it has none. Unlisted
  // receives the files of the folder that the viewer's own index does not list.
  bool ReadFolderIndex(const std::string& Folder, std::vector<std::string>& Unlisted);
  // What a file pass found: the files it could not read (wrappers that could not be
  // unwrapped among them), the encrypted files left locked when the password was given
  // up, whether it listed wrapped files from memory, and whether the content key opened
  // an encrypted file of it.
  struct TFilePass {
    int Unread = 0;
    int Locked = 0;
    bool Unwrapped = false;
    std::vector<std::string> Reports;  // the report files of the folder, not read
    bool KeyOpened = false;
  };
  // Every file of the folder, or only the files (full paths) of Only. -1 when the folder
  // cannot be listed.
  int ReadFolderFiles(const std::string& Folder, TFilePass& Pass, const std::vector<std::string>* Only = nullptr);
  // Unwraps a wrapper and lists what it holds (Keyed: its payload is encrypted). False
  // when the content key did not open it while the key has opened no file of the pass:
  // a question of the password, and nothing is counted. Any other failure (damaged data,
  // or not opened by a key that opened other files) counts as unread.
  bool ReadWrappedFile(const std::string& Path, bool Keyed, TFilePass& Pass);
  // Asks for the password for the files that the content key did not open, and tries
  // them again, while it opens none of the pass (at most PasswordTries times; a cancel
  // leaves one more try with the key as it is). When it is given up, the files left
  // locked are counted in Pass.Locked; they give no row.
  void OpenLockedFiles(std::vector<std::string> Locked, TFilePass& Pass);
  // Lists a wrapped file from the file it wraps, unwrapped in memory in the store's
  // scratch image; nothing is written (TDicomUnwrapper's results).
  int AddUnwrappedFile(const std::string& Path);
  // Tells the user how many files of the folder could not be read, when any.
  void ReportUnreadFiles(const std::string& Folder, int Count);
  void ReadDrive(const std::string& Folder);
  int CompleteScan();
  // Lists the files of FOtherFiles as what they hold.
  void ListOtherFiles();
  // Clears the Active mark of the images of every series but the one in KeptSlot.
  void ClearActiveImages(int32_t KeptSlot);
  // The monitor viewport last selected on each monitor (its place in ViewportTable,
  // -1 none), and of all monitors.
  std::array<int32_t, 10> FLastSelectedOfMonitor{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  int32_t FLastSelectedShown = -1;
  // The viewport that the activation of the monitor's window gives the keys to: the
  // active viewport when it shows there, else the one last selected there when it
  // shows; null when none.
  IViewport* KeysViewportOf(int32_t Monitor);
  // SelectViewport; the viewport takes the keys only with Keys.
  void MakeViewportActive(IViewport* Selected, bool Keys);
  // One host window's place before and after the screens changed; Placed is where the
  // program put it last (Before may be where the window manager or the user put it).
  struct THostMove {
    int32_t Monitor;
    TForm* Host;
    TRect Before, Placed, After;
  };
  bool FFittingHosts = false;
  bool FFitHostsAgain = false;
  enum class THostsState { Building, Built };
  THostsState FHostsState = THostsState::Building;
  TTimer* FHostsCheck = nullptr;
  int32_t FHostChecks = 0, FHostsInPlace = 0, FHostsInsist = 0;
  std::vector<TRect> FHostsFoundAt;  // where the last check found the hosts
  void FitHosts();
  void FitHostsOnce();
  void CheckHostsFit();
  // Whether every host stands where today's screens put it; At gets where they stand.
  bool HostsWhereFitted(std::vector<TRect>& At) const;
  // Each shown top-level window but the hosts moves with the host that owns it (else
  // the one it overlapped most), as far as needed to lie within it.
  void KeepWindowsInHosts(const std::vector<THostMove>& Moves);
  // The rows of lvSelectedList loaded into the slot (at most Limit when above 0).
  void LoadSelectedSeries(IViewport* Viewport, int32_t Slot, int32_t Limit);
  void LoadScouts(TElTreeItem* Item, int32_t Slot);
  // Window application: the viewports of the monitors; the window set and every
  // frame converted again, then the replay rule; P_ChangeCW on each frame until one
  // fails (the frames converted); the frames inverted; the flips and rotations of
  // the history replayed on frames that carry none.
  std::vector<IViewport*> MonitorViewports() const;
  void ApplyWindow(int32_t Slot, int32_t Image, int32_t Centre, int32_t Width);
  int32_t ConvertFrames(int32_t Slot, int32_t Image);
  void InvertFrames(int32_t Slot, int32_t Image, int32_t Frame = -1);
  void ReplayTransforms(int32_t Slot, int32_t Image, bool SwapDimensions, int32_t Frame = -1);
  // Drops: the two compare viewports; the mark on the viewport under the point and
  // off every other; the marks of every viewport off; the drop of a series and of
  // an image; the one Active image of a slot; the dragged image when the slot holds
  // it, else 1; the exchange of two viewports' series; the copy of the dragged
  // image's series into a template viewport; the end of an image drag.
  std::vector<IViewport*> CompareViewports() const;
  void MarkDropTarget(int X, int Y);
  void ClearDropMarks();
  void DropDraggedSeries();
  void DropDraggedImage();
  void MakeImageActive(int32_t Slot, int32_t Image);
  int32_t DraggedImageIn(int32_t Slot);
  void ExchangeSeries(IViewport* Target, IViewport* Source, bool ClearSelection);
  void CopyIntoTemplate(IViewport* Target, IViewport* Source);
  void EndImageDrag(bool ClearBusy);
  std::deque<TQueuedPath> FPathQueue;
  // The saved folders still to open, and the WEBF names of the links whose index came
  // meanwhile, in order.
  std::multiset<std::string> FSavedFoldersToOpen;
  std::deque<std::string> FListsAfterSavedFolders;
  void SavedFolderOpened(const std::string& Folder);
  // Links taken and not yet fetched, oldest first; the first stays while its index comes.
  std::deque<TQueuedLink> FLinkQueue;
  bool FLinkQueueBusy = false;
  // The number of the last command taken; the links handed to the download thread with
  // theirs, so that what a close keeps stays in order.
  uint64_t FTaken = 0;
  std::map<std::string, uint64_t> FLinkSequence;
  // The links of the kept commands taken at the start, with the commands' texts, until
  // each is carried out (LinkCarriedOut).
  std::map<std::string, std::string> FKeptLinks;
  // The list file of the link whose index arrived last, until its WEBF has been handled.
  std::string FArrivedList;
  // The box of the list ReadUrlList read last, when no list goes to the thread to say it.
  std::string FListNotice;
  // The link whose study is in front: of the links taken, the one whose start began
  // last (the last taken among equals), whatever a start or a list brings afterwards.
  // A download folder that another link's list or no list hands over is listed without
  // taking the front (FScanTakesFront off for its scan). Empty while no link holds the
  // front: every folder then opens its study.
  std::string FFrontLink;
  // When the start of the latest-started link taken began.
  uint64_t FLatestStart = 0;
  // Whether the study of the link may come in front: it is the front link, or none is.
  bool HoldsFront(const std::string& Link) const;
  // Keeps the folders of the link from every prune while it is on its way or in front.
  void ProtectLinkFolders(const std::string& Link, const std::vector<std::string>& Folders);
  bool FScanTakesFront = true;
  // The running scan lists a link's download folder: its newest study comes to the
  // front. Any other folder brings only the one study of its rows, as the first start.
  bool FScanOfDownload = false;
  // The front link when the running scan's front was decided: when its folder arrived
  // (FFrontDecidedFor, set until its scan begins) or else when the scan began. A link
  // taken later holds the front, and the scan's end opens nothing in front of it.
  std::string FScanLink;
  std::optional<std::string> FFrontDecidedFor;
  // Whether the download folder that a PATH of the thread names takes the front.
  bool TakesFront(const std::string& Folder);
  bool FClosing = false;
  // Runs the close again once no handler waits in a message loop below it.
  TTimer* FCloseRetry = nullptr;
  TTimer* FAwaitTimer = nullptr;
  bool FScanning = false;  // a folder scan runs; PATH commands wait in the queue
  // Files that loading found to hold another patient or image than their rows.
  std::vector<std::string> FOtherFiles;
  // Runs ListOtherFiles once no scan runs and no series opens.
  TTimer* FOtherFilesTimer = nullptr;
  // The study OpenTreeItem was asked for while a series loaded, and what opens it once
  // no scan runs and no series opens.
  TBrowserKey FFrontWaiting;
  TTimer* FFrontTimer = nullptr;
  void OpenWaitingStudy();
  // Boxes that came while folders opened: a box about a list follows its folder's listing.
  std::deque<std::string> FHeldMessages;
  bool FHeldMessagesBusy = false;
  TIndexRowReader FIndexRows{lvTempList, lvBDTList};
  // Who the patient item of a row is.
  TBrowserPatients FPatients;
  std::shared_ptr<TBrowserThumbnail> FThumbnails;  // shared: the type stays incomplete here
};

// The one main window.
extern TNEWDATAFORM* NEWDATAFORM;

namespace dataform {
// The image and series store of the main window.
inline TImageStore& store() { return NEWDATAFORM->Store; }
}  // namespace dataform

// Posts a command text to the main window as the process's own senders do, from any
// thread: a heap copy that the window frees. False when there is no main window or the
// post fails; the copy is freed then.
bool PostDataformCommand(const std::string& Text);
// Posts WM_CLOSE to the main window: every way of closing the program ends in its close
// handler, which runs after the handler that asks for it has returned. False when there
// is no main window.
bool PostDataformClose();

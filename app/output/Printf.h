#pragma once
// The print dialog: the page image with its viewports on the left, two tabs (the
// whole series of one viewport, or a page after a template), the printer choice with
// the printer's status, resolution and paper on the right. Its printer group lists
// the machine's printers, shows the chosen printer's state and keeps a watcher on it,
// whose callback chooses the printer again when the printer changes.
#include "Gdi.h"
#include "IPrintPage.h"
#include "TForm.h"
#include "TGroupBox.h"
#include "TLabel.h"
#include "TPanel.h"
#include "TStringList.h"
#include "WinSpool.h"
#include "wEdit.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TFORM_MAIN;
class TPageControl;
class TPrinterNotifythread;
class TTabSheet;
class TwBlendPaint;
class TwColorBtn;
class TwkCheckBox;
class TwkRadioButton;

// The bitmap of one printed image as ReadDIBits hands it over.
struct TDIBRecord {
  std::vector<uint8_t> PixelBlock;   // empty when none was made
  std::vector<uint8_t> HeaderBlock;  // 1068 bytes: the header and room for 256 colours
  HBITMAP Bitmap = nullptr;
  BITMAPINFO* Header = nullptr;
  uint8_t* Pixels = nullptr;  // null when there are none
};

struct TPrintCell {
  int32_t Width = 0;
  int32_t Height = 0;
  float Factor = 1;
};

class TPrintForm : public TForm, public IPrintPage {
public:
  explicit TPrintForm(TComponent* AOwner);
  // Stops the printer watcher, frees PrinterNames, deletes PrinterDC.
  ~TPrintForm() override;

  // ---- the dialog and the series page ----
  void FormShow(TObject* Sender);
  // First time only: the setting, the series page viewport, layout "4 x 5", printers.
  void FormActivate(TObject* Sender);
  void wBlendPaint1MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void Label1Click(TObject* Sender);
  // Hidden (closed): the page's viewports go from the screen, and with them the active
  // image when it lay on the page; a viewport that shows takes it back.
  void FormHide(TObject* Sender);
  // Portrait and landscape of the series page.
  void wkRadioButton2Click(TObject* Sender);
  void wkRadioButton1Click(TObject* Sender);
  void wkComboBox1Change(TObject* Sender);
  // "Seite löschen" of the series page.
  void wColorBtn5Click(TObject* Sender);
  void cbScoutPrintClick(TObject* Sender);
  void ElPageControl1Change(TObject* Sender);
  void SetRoundedRegion();
  void LoadInsertScouts();
  void SaveInsertScouts();
  // The series page viewport (ControlTable 23), or null before the first activation.
  static TFORM_MAIN* SeriesViewport();

  // ---- the template page ----
  void wkComboBox2Change(TObject* Sender);
  void wkComboBox3Change(TObject* Sender);
  void rbVorPorClick(TObject* Sender);
  void rbVorLanClick(TObject* Sender);
  // "Seite löschen" of the template page: the viewports stay, empty.
  void wColorBtn3Click(TObject* Sender);
  // "Vorlagen Editor": a further template editor.
  void wColorBtn2Click(TObject* Sender);
  // Builds the page of own template Index; nothing for an index below 0.
  void ApplyTemplate(int Index);
  // Destroys the template viewports and releases the series they showed.
  void ClearPrintViewports();
  // Fills List with the partners of viewport N named by the pairs "a¦b;" of Text.
  static void ReadScoutLinks(std::array<int32_t, 128>& List, const std::string& Text, int N);
  // The number before (Which 1) or after (2) the last "¦" of a pair.
  static int ScoutLinkPart(const std::string& Pair, int Which);
  // Every child of VP_Back that is a viewport other than the series page viewport.
  std::vector<TFORM_MAIN*> TemplateViewports() const;

  // ---- the print job ----
  // "Drucken": shows the status window and runs the job of the active tab.
  void wColorBtn4Click(TObject* Sender);
  // The whole series of the series page, page after page, its scouts first when asked.
  void PrintSeries();
  // The template page on one sheet.
  void PrintTemplatePage();
  // Image Image of the viewport's slot into its cell; a new page when the page is full.
  void PrintImage(TFORM_MAIN* Viewport, int32_t Image, bool ScoutPhase);
  // The bitmap selected into MemoryDC, copied into the record's header and pixel blocks.
  void ReadDIBits(HDC MemoryDC, HBITMAP Bitmap, TDIBRecord& Record);
  // A cell of Width x Height printer pixels as the bitmap that is rendered: the larger
  // side at most 3000 pixels, Factor the reduction (1: none).
  static TPrintCell ReduceCell(int32_t Width, int32_t Height);

  // ---- what the core and the viewer call ----
  std::vector<IViewport*> PageViewports() override;
  bool PageVisible() const override { return Visible(); }
  void UpdatePageCount() override;
  void ResetSeriesPage() override;
  void SetTemplateNames(const std::vector<std::string>& Names) override;

  // ---- the printer group ----
  // Builds PrinterNames and the items of PrinterList.
  void FillPrinterList();
  // Makes printer Index the chosen one: status labels, PrinterDC, watcher. Nothing
  // for an index outside the list.
  void SelectPrinter(int Index);
  void PrinterListChange(TObject* Sender);
  // The context of printer Index with its current defaults; 0 on failure.
  HDC CreatePrinterDC(int Index);
  // Writes the orientation of the page image into this process's defaults of printer Index.
  void SetPrinterOrientation(int Index);
  DWORD FirstJobStatus(HANDLE Printer);
  static std::string PrinterStatusText(DWORD Status);
  static std::string JobStatusText(DWORD Status);
  static std::string PaperFormatText(const DEVMODE& DevMode);

  TPanel* BACKGROUND;
  TwBlendPaint* wBlendPaint1;
  TLabel* labCaption;
  TLabel* Label1;
  TPanel* Panel1;
  TPanel* VP_Back;
  TPageControl* ElPageControl1;
  TTabSheet* ElTabSheet1;
  TTabSheet* ElTabSheet2;
  TGroupBox* PapierAusrichtung;
  TwkRadioButton* wkRadioButton2;
  TwkRadioButton* wkRadioButton1;
  TGroupBox* GroupBox1;
  TwkComboBox* wkComboBox1;
  TwColorBtn* wColorBtn5;
  TwkCheckBox* cbScoutPrint;
  TGroupBox* GroupBox2;
  TLabel* Label3;
  TwkComboBox* wkComboBox2;
  TLabel* Label5;
  TwkRadioButton* rbVorPor;
  TwkRadioButton* rbVorLan;
  TwkComboBox* wkComboBox3;
  TwColorBtn* wColorBtn3;
  TwColorBtn* wColorBtn2;
  TPanel* SplitPanel;
  TGroupBox* GroupBox3;
  TwkComboBox* PrinterList;
  TLabel* Label8;
  TLabel* Jobcount;
  TLabel* Label6;
  TLabel* PrintStatus;
  TGroupBox* DruckUeber;
  TLabel* Label4;
  TLabel* lblSITECOUNT;
  TLabel* Label2;
  TLabel* lblRes;
  TLabel* Label7;
  TLabel* lblFormat;
  TwColorBtn* wColorBtn4;

  bool FShownOnce = false;
  bool FActivatedOnce = false;
  bool FJobRunning = false;
  bool FBuildingPage = false;

  // The image count of a series slot (0 for none or the empty marker), and the slot of
  // its scouts: the empty marker for a series in slot 198, whose scouts would lie on it.
  static int32_t SlotImageCount(int32_t Slot);
  static int32_t ScoutSlotOf(int32_t Slot);

private:
  // The page image in portrait (71, 4, 352 x 492) or landscape (4, 71, 492 x 352).
  void PlacePage(bool Portrait);
  // Shows a viewport on the page at its placement (its first show only sizes it).
  static void ShowOnPage(TFORM_MAIN* Viewport);
  // A template viewport at the placement, empty, with a one-image grid or Layout.
  TFORM_MAIN* MakeTemplateViewport(int32_t Id, int32_t Left, int32_t Top, int32_t Width, int32_t Height,
                                   int32_t Layout);
  // Frees the series in Slot and its scouts unless another viewport than Except
  // shows it.
  static void ReleaseSeries(int32_t Slot, const TFORM_MAIN* Except);
  // The tab whose page the page image shows.
  int FPageTab = 0;
  // The job: its start (false when nothing is to be printed), the closing page and
  // document, and a failed call of the document that is not a cancel.
  bool StartJob(bool TemplateJob);
  void FinishJob();
  void FailJob();
  // Runs the job's images; what escapes them fails the job instead of leaving it
  // running with the dialog disabled.
  void PrintGuarded(const std::function<void()>& Images);
  // The viewport is (still) on the page, compared by address only; and it still shows
  // Slot with at least Image images.
  bool OnPage(const TFORM_MAIN* Viewport) const;
  bool StillShows(const TFORM_MAIN* Viewport, int32_t Slot, int32_t Image) const;
  // Renders one image into a bitmap of the cell and stretches it onto the page; false
  // when the image failed (the message is shown).
  bool DrawImage(TFORM_MAIN* Viewport, int32_t Image, const TPrintCell& Cell, int X, int Y);
  // The program is asked to end: true (and the job stops) where the next image would
  // begin a new page of Cells images, or before the first image.
  bool CutAtPageEnd(int32_t Cells);
  bool FJobFailed = false;
  std::string FJobError;
  std::string FJobFile;  // what the last job's document became, for "PDF-Datei"
  // A job cut by the program's end: its pages, and the whole pages printed.
  bool FJobCut = false;
  int32_t FJobPages = 0;
  int32_t FJobPagesDone = 0;
};

// The printers in the order of the spooler; entry i belongs to item i of PrinterList.
extern TStringList* PrinterNames;
// The chosen printer's context, 0 when none.
extern HDC PrinterDC;
// The watcher of the chosen printer.
extern TPrinterNotifythread* PrinterWatcher;

// The job's counters: images handed to PrintImage, pages started.
extern int PrintedImageCount;
extern int PrintedPageCount;

// The abort procedure of the job: whether the print dialog's job still runs.
BOOL PrintAbortProc(HDC DC, int Error);

// The watcher's callback (main thread): chooses the dialog's printer again, unless a
// print job runs.
void PrinterChangedCallback();

// The print dialog's job: the series page or the template page rendered image by
// image into bitmaps of the printer's resolution (at most 3000 pixels a side) and
// stretched into their cells on the printer's pages.
#include "Printf.h"

#include "CoreFlags.h"
#include "Dicom.h"
#include "Druckstatus.h"
#include "FormTables.h"
#include "MessageBox.h"
#include "PrintDocument.h"
#include "QVLanguage.h"
#include "TApplication.h"
#include "TNEWDATAFORM.h"
#include "TPageControl.h"
#include "TScreen.h"
#include "TWinControl.h"
#include "TImageRecord.h"
#include "wBtn2.h"
#include "wGauge.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <filesystem>

// Number of the image being printed, counted from 1: PrintImage raises it before drawing, so a
// skipped image counts too. Cell positions, page changes and the cut at a page end are derived
// from it.
int PrintedImageCount = 0;
// Pages opened so far in the running job: StartJob sets 1 with the first page, FinishJob puts it
// back to 0.
int PrintedPageCount = 0;

namespace {

constexpr int32_t kMaxBitmapSide = 3000;
constexpr size_t kHeaderBlockSize = 1068;
constexpr const char* kErrorCaption = "xLumo - Err";

using dataform::store;

// Null when the slot holds no status window. Callers ask again instead of keeping the pointer
// across the job, as the job pumps messages.
TPrintStat* statusWindow() { return dynamic_cast<TPrintStat*>(ControlTable[kPrintStatusSlot]); }

// The viewport's fields that the job changes, back on every way out.
class TViewportRestore {
public:
  // Two guards nest: PrintSeries holds one over the whole job and DrawImage one per image. The
  // inner one puts back the slot current for that image, which is the scout slot during the scout
  // phase.
  explicit TViewportRestore(TFORM_MAIN* v) : FView(v), FSlot(v->FSeriesSlot), FScale(v->FShowScale) {}
  ~TViewportRestore() {
    FView->FSeriesSlot = FSlot;
    FView->FShowScale = FScale;
    // Cleared rather than restored: unlike the slot and the scale, its earlier value is not saved.
    FView->FPrinting = 0;
  }
  TViewportRestore(const TViewportRestore&) = delete;
  TViewportRestore& operator=(const TViewportRestore&) = delete;

private:
  TFORM_MAIN* FView;
  int32_t FSlot;
  uint8_t FScale;
};

// Every form but the status window takes no input while the job runs: nothing can
// take away the viewports, the printer context or the counters the job uses.
class TFormsDisabled {
public:
  TFormsDisabled() {
    if (!Screen) return;
    for (int i = 0; i < Screen->FormCount(); ++i) {
      TForm* form = Screen->Forms(i);
      // Forms that were disabled before the job are not collected, so the destructor does not
      // enable them by mistake.
      if (!form || dynamic_cast<TPrintStat*>(form) || !form->Enabled()) continue;
      form->SetEnabled(false);
      FForms.push_back(form);
    }
  }
  ~TFormsDisabled() {
    if (!Screen) return;
    // Only forms that still exist: one may have gone meanwhile.
    for (int i = 0; i < Screen->FormCount(); ++i) {
      TForm* form = Screen->Forms(i);
      // The remembered pointers are only compared, and the call goes to the form the screen lists
      // now, so a form destroyed during the job is not dereferenced.
      if (std::find(FForms.begin(), FForms.end(), form) != FForms.end()) form->SetEnabled(true);
    }
  }
  TFormsDisabled(const TFormsDisabled&) = delete;
  TFormsDisabled& operator=(const TFormsDisabled&) = delete;

private:
  std::vector<TForm*> FForms;
};

std::string lastErrorText(int error) {
  return error ? std::string(std::strerror(error)) : std::string("unbekannter Fehler");
}

// The file of a document that holds only the first pages of its print gets a name that
// says so; the name it had when renaming fails or another file has the new name.
std::string markIncomplete(const std::string& File) {
  const std::filesystem::path path(File);
  const std::filesystem::path marked =
      path.parent_path() / (path.stem().string() + " (unvollständig)" + path.extension().string());
  // RENAME_NOREPLACE makes the test for an existing file and the renaming one step, so another
  // document is not overwritten.
  if (renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, marked.c_str(), RENAME_NOREPLACE) != 0) return File;
  return marked.string();
}

std::string oneLine(std::string Text) {
  std::replace(Text.begin(), Text.end(), '\n', ' ');
  return Text;
}

}  // namespace

// GDI goes on printing while this returns TRUE. Clearing FJobRunning is therefore enough to
// cancel, and a dialog that is gone cancels as well.
BOOL PrintAbortProc(HDC, int) {
  auto* dialog = dynamic_cast<TPrintForm*>(ControlTable[kPrintDialogSlot]);
  return dialog && dialog->FJobRunning ? TRUE : FALSE;
}

void TPrintForm::wColorBtn4Click(TObject*) {
  // The job pumps messages, so a second click could arrive while it runs; it must not start
  // another job on the same counters and printer context.
  if (FJobRunning) return;
  TPrintStat* status = statusWindow();
  if (status) {
    status->Show();
    status->SetBounds(Left() + (Width() - status->Width()) / 2, Top() + (Height() - status->Height()) / 2,
                      status->Width(), status->Height());
    status->GAU_COMPL->SetValue(0);
    status->GAU_COMPL->SetCaption("0 %%");
    Application->ProcessMessages();
    status->BringToFront();
  }
  if (!PrinterDC) {
    MessageBox(Handle(), LanguageText(228, "Es ist kein Drucker verfügbar."), kErrorCaption,
               MB_OK | MB_ICONINFORMATION);
  } else {
    // The guard's scope ends with this branch, so the forms take input again before the status
    // window closes and the final box appears.
    TFormsDisabled disabled;
    if (ElPageControl1->ActivePageIndex() == 0) PrintSeries();
    else PrintTemplatePage();
  }
  if ((status = statusWindow())) status->Close();
  // A document that became a file says where it went, once the job is over; while the
  // program ends, on stderr, as nobody is left to answer a box.
  std::string file = FJobFile;
  // Taken out of the field, so that a later click that starts no document does not report this
  // file again.
  FJobFile.clear();
  std::string report;
  // Three outcomes have a text: cut before a full page, cut after some pages, and complete with a
  // file. A complete job sent to a printer and a job that was cancelled without a file stay
  // silent.
  if (FJobCut && FJobPagesDone == 0) {
    report = "Der Druck wurde beim Beenden abgebrochen, bevor eine Seite gedruckt war.";
  } else if (FJobCut) {
    if (!file.empty()) file = markIncomplete(file);
    report = "Der Druck wurde beim Beenden nach Seite " + std::to_string(FJobPagesDone) + " von " +
             std::to_string(FJobPages) + " abgebrochen; " +
             (file.empty() ? std::string("die Seiten bis dahin gingen an den Drucker.")
                           : "die Seiten bis dahin stehen in der PDF-Datei:\n" + file);
  } else if (!file.empty()) {
    report = PdfSavedText(file);
  }
  FJobCut = false;
  if (report.empty()) return;
  if (AbortFlag) std::fprintf(stderr, "xLumo: %s\n", oneLine(report).c_str());
  else MessageBox(Handle(), report, "xLumo - Info", MB_OK | MB_ICONINFORMATION);
}

// Asked before each image. With 4 cells a close seen after image 6 lets images 7 and 8 print, then
// cuts with 2 pages done. At count 0 it cuts at once with 0 pages, which FinishJob discards. Cells
// must be at least 1, as it is a divisor.
bool TPrintForm::CutAtPageEnd(int32_t Cells) {
  if (!AbortFlag || PrintedImageCount % Cells != 0) return false;
  FJobCut = true;
  FJobPagesDone = PrintedImageCount / Cells;
  return true;
}

// On true the document and its first page are open. On false FJobRunning is already off, and the
// caller still has to call FinishJob, which shows the error.
bool TPrintForm::StartJob(bool TemplateJob) {
  DOCINFO info;
  info.lpszDocName = "xLumo - PaperPrint";
  FJobRunning = true;
  FJobFailed = false;
  FJobCut = false;
  FJobPagesDone = 0;
  FJobError.clear();
  FJobFile.clear();
  PrintedImageCount = 0;
  SetPrinterOrientation(PrinterList->ItemIndex());
  SelectPrinter(PrinterList->ItemIndex());
  if (!PrinterDC) {
    // The state is set by hand because FailJob would call AbortDoc, and there is no printer
    // context to give up.
    FJobRunning = false;
    FJobFailed = true;
    FJobError = GetPrintErrorText();
    return false;
  }
  // A missing abort procedure does not stop the job; it is reported for the template page and
  // passed over for the series.
  if (SetAbortProc(PrinterDC, PrintAbortProc) <= 0 && TemplateJob)
    MessageBox(Handle(), "CallBack AbortProc", kErrorCaption, MB_OK | MB_ICONINFORMATION);
  if (StartDoc(PrinterDC, &info) <= 0) {
    FailJob();
    return false;
  }
  if (StartPage(PrinterDC) <= 0) {
    FailJob();
    return false;
  }
  PrintedPageCount = 1;
  return true;
}

void TPrintForm::FailJob() {
  // A cancel has given the document up already and stays silent.
  if (!FJobRunning) return;
  FJobRunning = false;
  FJobFailed = true;
  // The text is fetched before AbortDoc, so that it belongs to the call that failed.
  FJobError = GetPrintErrorText();
  AbortDoc(PrinterDC);
}

// Both kinds of job end here, whatever happened before. FJobRunning still set means the document
// is to be completed; cleared means that it was cancelled, cut before its first page or failed.
void TPrintForm::FinishJob() {
  // Cut before its first image: there is nothing to keep.
  if (FJobCut && FJobPagesDone == 0) FJobRunning = false;
  if (FJobRunning) {
    const int ended = EndPage(PrinterDC);
    PrintedPageCount = 0;
    // EndDoc is called only after a successful EndPage. FJobRunning must still be set here, or
    // FailJob would return without recording the error.
    if (ended <= 0 || EndDoc(PrinterDC) <= 0) FailJob();
  } else {
    PrintedPageCount = 0;
    // Cancelled after the last image: nothing of the document is spooled.
    if (!FJobFailed && PrinterDC) AbortDoc(PrinterDC);
  }
  FJobRunning = false;
  if (FJobFailed) {
    FJobCut = false;  // the failure is the job's word
    MessageBox(Handle(), "Der Druck ist fehlgeschlagen.\n" + FJobError, kErrorCaption, MB_OK | MB_ICONERROR);
  } else if (PrinterDC) {
    // An empty name means that the document did not become a file; wColorBtn4Click words its
    // message by that.
    FJobFile = GetDocumentFile(PrinterDC);
  }
  FJobFailed = false;
}

// Prints the viewports of the template onto one page, each at its own place, with as many images
// as its grid has cells.
void TPrintForm::PrintTemplatePage() {
  if (!StartJob(true)) {
    FinishJob();
    return;
  }
  PrintGuarded([this] {
    RECT page{0, 0, GetDeviceCaps(PrinterDC, HORZRES), GetDeviceCaps(PrinterDC, VERTRES)};
    const HBRUSH black = CreateSolidBrush(0x000000);
    // The page is black before the first image, so gaps between viewports and empty cells come out
    // black.
    FillRect(PrinterDC, &page, black);
    DeleteObject(black);
    for (TFORM_MAIN* v : TemplateViewports()) {
      // A viewport that went during a message pump is not touched.
      if (!FJobRunning || !OnPage(v)) break;
      // Kept from before the message pumps: StillShows compares with this slot, so a viewport that
      // has been given another series ends the job.
      const int32_t slot = v->FSeriesSlot;
      if (slot == kEmptySlot) continue;
      // A grid of 3 by 3 with 20 images prints the first 9; with 5 images it prints 5.
      const int32_t n = std::min(SlotImageCount(slot), v->GridRows() * v->GridColumns());
      for (int32_t j = 1; FJobRunning && j <= n; ++j) {
        // The first image needs no check, as no PrintImage has pumped messages yet. Clearing the
        // flag makes FinishJob drop the document without an error box.
        if (PrintedImageCount > 0 && !StillShows(v, slot, j)) FJobRunning = false;
        else PrintImage(v, j, false);
      }
    }
  });
  FinishJob();
}

// Prints the scouts, if wanted, and then the series in one run. The image count goes on from one
// to the other, so the series starts in the cell after the last scout.
void TPrintForm::PrintSeries() {
  TFORM_MAIN* v = SeriesViewport();
  if (!v || !StartJob(false)) {
    FinishJob();
    return;
  }
  const int32_t s = v->FSeriesSlot;
  // A close of the program ends the job where a page ends.
  const int32_t cells = std::max(1, v->GridRows() * v->GridColumns());
  const bool withScouts = cbScoutPrint->Checked() && s != kEmptySlot && ScoutSlotOf(s) != kEmptySlot;
  // Rounded up to whole pages: 3 scouts and 20 images in 9 cells give (23 + 8) / 9 = 3 pages.
  FJobPages = (SlotImageCount(s) + (withScouts ? SlotImageCount(ScoutSlotOf(s)) : 0) + cells - 1) / cells;
  PrintGuarded([&] {
    TViewportRestore restore(v);
    const int32_t scouts = ScoutSlotOf(s);
    if (withScouts) {
      const int32_t n = SlotImageCount(scouts);
      // The viewport has to hold the scout slot here, because PrintImage and StillShows work on
      // the slot the viewport shows.
      v->FSeriesSlot = scouts;
      // The scouts show the scan line of image 1 of the series, which stays the
      // viewer's active image after the job.
      for (int32_t slot = 0; slot < kStoreSlots; ++slot)
        for (int32_t k = 1; k <= SlotImageCount(slot); ++k)
          if (TImageRecord* r = store().ImageRecords(slot, k)) r->Active = 0;
      if (TImageRecord* first = store().ImageRecords(s, 1)) first->Active = 1;
      store().ScoutRefSlot = s;
      store().ScoutRefImage = 1;
      for (int32_t k = 1; k <= n && FJobRunning && !CutAtPageEnd(cells); ++k) {
        if (PrintedImageCount > 0 && !StillShows(v, scouts, k)) FJobRunning = false;
        else PrintImage(v, k, true);
      }
      // Needed before the next loop, whose StillShows expects the series; the guard restores the
      // slot only when the whole run ends.
      v->FSeriesSlot = s;
    }
    const int32_t n = SlotImageCount(s);
    // The cut is tested only when another image is due. A close during the last image therefore
    // leaves a complete document and no cut.
    for (int32_t l = 1; l <= n && FJobRunning && !FJobCut && !CutAtPageEnd(cells); ++l) {
      if (PrintedImageCount > 0 && !StillShows(v, s, l)) FJobRunning = false;
      else PrintImage(v, l, false);
    }
  });
  FinishJob();
}

void TPrintForm::PrintGuarded(const std::function<void()>& Images) {
  try {
    Images();
  } catch (...) {
    // Gives up the document, then the general text replaces the printer's. If the job was
    // cancelled before, FailJob does nothing and the text is not shown.
    FailJob();
    FJobError = "Unerwarteter Fehler.";
  }
}

// Compares pointers without reading through Viewport, so it may be asked about a viewport that has
// been destroyed.
bool TPrintForm::OnPage(const TFORM_MAIN* Viewport) const {
  for (int i = 0; i < VP_Back->ControlCount(); ++i)
    if (VP_Back->Controls(i) == Viewport) return true;
  return false;
}

bool TPrintForm::StillShows(const TFORM_MAIN* Viewport, int32_t Slot, int32_t Image) const {
  // OnPage has to come first: the slot is read only from a viewport known to exist.
  return OnPage(Viewport) && Viewport->FSeriesSlot == Slot && SlotImageCount(Slot) >= Image;
}

// Divides both sides by one factor, which keeps the proportions. 6000 by 4500 has ratios 2 and
// 1.5, so the factor is 2 and the bitmap 3000 by 2250. A cell within the limit keeps factor 1.
TPrintCell TPrintForm::ReduceCell(int32_t Width, int32_t Height) {
  TPrintCell cell{Width, Height, 1};
  const float rw = static_cast<float>(Width / double(kMaxBitmapSide));
  const float rh = static_cast<float>(Height / double(kMaxBitmapSide));
  if (rw > 1 && rw >= rh) cell.Factor = rw;
  else if (rh > 1 && rh > rw) cell.Factor = rh;
  cell.Width = static_cast<int32_t>(Width / double(cell.Factor));
  cell.Height = static_cast<int32_t>(Height / double(cell.Factor));
  return cell;
}

void TPrintForm::PrintImage(TFORM_MAIN* Viewport, int32_t Image, bool ScoutPhase) {
  TFORM_MAIN* v = Viewport;
  // Raised before anything can fail, so the numbers below include this image.
  ++PrintedImageCount;
  const bool templatePage = ElPageControl1->ActivePageIndex() == 1;
  const int32_t offset = store().GetScoutSlotOffset();
  int32_t total = 0;
  if (templatePage) {
    for (TFORM_MAIN* t : TemplateViewports())
      if (t->FSeriesSlot != kEmptySlot)
        total += std::min(SlotImageCount(t->FSeriesSlot), t->GridRows() * t->GridColumns());
  } else if (ScoutPhase) {
    // In the scout phase the viewport holds the scout slot, and subtracting the offset leads back
    // to the series; both phases thus show the same total on the gauge.
    total = SlotImageCount(v->FSeriesSlot) + SlotImageCount(v->FSeriesSlot - offset);
  } else {
    total = SlotImageCount(v->FSeriesSlot);
    if (cbScoutPrint->Checked()) total += SlotImageCount(ScoutSlotOf(v->FSeriesSlot));
  }
  // On the template page the cells equal the total, so the page change below does not occur there.
  const int32_t cells = std::max(1, templatePage ? total : v->GridRows() * v->GridColumns());

  // With 9 cells and one page open, image 9 still fits (9 < 9 is false), while image 10 closes the
  // page and opens the second.
  if (cells * PrintedPageCount < PrintedImageCount) {
    if (EndPage(PrinterDC) <= 0 || StartPage(PrinterDC) <= 0) {
      FailJob();
      return;
    }
    ++PrintedPageCount;
  }
  int32_t pos = PrintedImageCount;
  // Position on the current page from 1 to cells: with 9 cells image 18 gets 9 instead of the
  // remainder 0, and image 20 gets 2.
  if (PrintedImageCount > cells) pos = PrintedImageCount % cells == 0 ? cells : PrintedImageCount % cells;
  if (!FJobRunning) {
    AbortDoc(PrinterDC);
    return;
  }

  RECT clip{};
  GetClipBox(PrinterDC, &clip);
  // Printer pixels per screen pixel of the viewport area. A viewport 800 wide with 2 columns at sx
  // 5 gives cells 2000 wide.
  const double sx = double(clip.right - clip.left) / VP_Back->Width();
  const double sy = double(clip.bottom - clip.top) / VP_Back->Height();
  const TPrintCell cell = ReduceCell(static_cast<int32_t>(v->Width() * sx / v->GridColumns()),
                                     static_cast<int32_t>(v->Height() * sy / v->GridRows()));
  int32_t col = 0, row = 0;
  // The template counts within its own viewport, the series within the page. Column and row start
  // at 1, hence the subtraction below.
  TNEWDATAFORM::GridPosition(v->GridColumns(), templatePage ? Image : pos, col, row);
  const double f = cell.Factor;
  const double pageWidth = clip.right - clip.left, pageHeight = clip.bottom - clip.top;
  double x = cell.Width * f * (col - 1), y = cell.Height * f * (row - 1);
  if (templatePage) {
    x += v->Left() * sx;
    y += v->Top() * sy;
  } else {
    // The series grid in the middle of the printable area: a margin on every side.
    x += std::max(0.0, (pageWidth - cell.Width * f * v->GridColumns()) / 2);
    y += std::max(0.0, (pageHeight - cell.Height * f * v->GridRows()) / 2);
  }
  // No cell reaches past the printable area.
  x = std::max(0.0, std::min(x, pageWidth - cell.Width * f));
  y = std::max(0.0, std::min(y, pageHeight - cell.Height * f));
  // A skipped image has been counted already, so its cell stays empty and the following images
  // keep their places.
  if (!DrawImage(v, Image, cell, static_cast<int>(x), static_cast<int>(y))) return;

  if (TPrintStat* status = statusWindow()) {
    status->GAU_COMPL->SetMin(0);
    status->GAU_COMPL->SetMax(total);
    status->GAU_COMPL->SetValue(PrintedImageCount);
    status->GAU_COMPL->SetCaption(std::to_string(status->GAU_COMPL->Percent()) + "%%");
  }
  // Lets the status window repaint and a cancel come through. Viewports may change here, which is
  // why the callers test them before the next image.
  Application->ProcessMessages();
}

// Renders into a 24 bit memory bitmap, reads its pixels back and stretches them onto the page.
// False means that the image was skipped and the user told.
bool TPrintForm::DrawImage(TFORM_MAIN* v, int32_t Image, const TPrintCell& Cell, int X, int Y) {
  const HDC screen = GetDC(nullptr);
  const HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO header{};
  header.bmiHeader.biSize = 40;
  header.bmiHeader.biWidth = Cell.Width;
  header.bmiHeader.biHeight = Cell.Height;
  header.bmiHeader.biPlanes = 1;
  header.bmiHeader.biBitCount = 24;
  header.bmiHeader.biCompression = BI_RGB;
  const HBITMAP bitmap = CreateDIBSection(screen, &header, DIB_RGB_COLORS, nullptr, nullptr, 0);
  ReleaseDC(nullptr, screen);
  const HGDIOBJ old = bitmap ? SelectObject(memory, bitmap) : nullptr;
  const auto release = [&] {
    // The bitmap is deselected before it is deleted, as GDI does not delete a bitmap that is
    // selected in a context.
    if (old) SelectObject(memory, old);
    DeleteDC(memory);
    if (bitmap) DeleteObject(bitmap);
  };
  RECT box{};
  GetClipBox(memory, &box);
  // The clip box of a memory context has the size of its selected bitmap; another size shows that
  // the bitmap was not selected.
  if (!bitmap || box.right - box.left != Cell.Width || box.bottom - box.top != Cell.Height) {
    release();
    MessageBox(Handle(), LanguageText(229, "Das Bild konnte nicht für den Druck aufbereitet werden.") + "\n" +
                             LanguageText(230, "Das Bild wird übersprungen."),
               kErrorCaption, MB_OK);
    return false;
  }

  std::string failure;
  {
    // The block ends before the failure box below, so the viewport has its own state back before
    // the box can handle messages.
    TViewportRestore restore(v);
    v->FShowScale = 1;  // printed images always carry the scale
    v->FPrinting = 1;
    // The resolution shrinks with the bitmap: 600 dpi at factor 2 is recorded as 300.
    if (TImageRecord* record = store().ImageRecords(v->FSeriesSlot, Image))
      record->PrintDpi = static_cast<int32_t>(GetDeviceCaps(PrinterDC, LOGPIXELSX) / double(Cell.Factor));
    try {
      v->RenderViewport(memory, Image, 0, kRenderPrint);
    } catch (const std::exception& e) {
      failure = e.what();
    } catch (...) {
      failure = "Unbekannter Fehler.";
    }
  }
  // A failed rendering would print as a black cell: the image is skipped instead.
  if (!failure.empty()) {
    release();
    MessageBox(Handle(), failure + "\n" + LanguageText(230, "Das Bild wird übersprungen."), kErrorCaption, MB_OK);
    return false;
  }

  TDIBRecord record;
  ReadDIBits(memory, bitmap, record);
  if (record.Pixels) {
    const double f = Cell.Factor;
    // Multiplying by the factor undoes ReduceCell: a bitmap of 3000 by 2250 at factor 2 covers
    // 6000 by 4500 printer pixels.
    StretchDIBits(PrinterDC, X, Y, static_cast<int>(Cell.Width * f), static_cast<int>(Cell.Height * f), 0, 0,
                  record.Header->bmiHeader.biWidth, record.Header->bmiHeader.biHeight, record.Pixels, record.Header,
                  DIB_RGB_COLORS, SRCCOPY);
  }
  release();
  return record.Pixels != nullptr;
}

// Calls GetDIBits twice, first for the size and then for the pixels. Pixels is set only at the
// end, so DrawImage can take null as failure.
void TPrintForm::ReadDIBits(HDC MemoryDC, HBITMAP Bitmap, TDIBRecord& Record) {
  Record.Bitmap = Bitmap;
  RECT box{};
  GetClipBox(MemoryDC, &box);
  Record.HeaderBlock.assign(kHeaderBlockSize, 0);
  // Header points into HeaderBlock, which therefore must not be resized while the record is in
  // use.
  Record.Header = reinterpret_cast<BITMAPINFO*>(Record.HeaderBlock.data());
  BITMAPINFOHEADER& h = Record.Header->bmiHeader;
  h.biSize = 40;
  h.biWidth = box.right - box.left;
  h.biHeight = box.bottom - box.top;
  h.biPlanes = 1;
  h.biBitCount = 24;
  h.biCompression = BI_RGB;
  const auto report = [this](int error) {
    MessageBox(Handle(), "Konvertierungs Fehler", "Druck Fehler - GetDiBits", MB_OK);
    MessageBox(Handle(), "GetLastError sagt: " + lastErrorText(error), "Druck Fehler - GetDiBits", MB_OK);
  };
  // Cleared so that an older error is not reported as this one; a failure that leaves it 0 reads
  // "unbekannter Fehler".
  errno = 0;
  if (!GetDIBits(MemoryDC, Bitmap, 0, static_cast<UINT>(h.biHeight), nullptr, Record.Header, DIB_RGB_COLORS) ||
      h.biSizeImage == 0) {
    report(errno);
    return;
  }
  // The buffer can be large: 3000 by 3000 pixels at 3 bytes are 27,000,000 bytes. Running out of
  // memory skips this image instead of failing the whole job.
  try {
    Record.PixelBlock.assign(h.biSizeImage, 0);
  } catch (const std::bad_alloc&) {
    report(ENOMEM);
    return;
  }
  errno = 0;
  if (!GetDIBits(MemoryDC, Bitmap, 0, static_cast<UINT>(h.biHeight), Record.PixelBlock.data(), Record.Header,
                 DIB_RGB_COLORS)) {
    Record.PixelBlock.clear();
    report(errno);
    return;
  }
  Record.Pixels = Record.PixelBlock.data();
}

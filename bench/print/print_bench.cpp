// The print dialog's job on CT images of 512 x 512 (a sample medium), on Qt's
// offscreen platform:
// - the series page 4 x 5 with 20 images on "PDF-Datei" at 300 dpi, A4: ms per page
//   and per image, the PDF's size, the peak resident memory it adds; against
//   QPdfWriter at 300 dpi (lossless) drawing the same 20 cell bitmaps, rendered
//   beforehand, on one page: the floor of PDF encoding. Goal: at most 1.5 x.
// - 300 images (15 pages): ms per page against one-page jobs of 20 images from the
//   series' start, middle and end (goal: at most 1.2 x), and the peak memory it adds
//   (goal: at most 64 MiB).
// - layout 1 x 1 at 1200 dpi (a printer of the bench's own print server): the
//   larger side of the bitmap in the PDF (goal: at most 3000) and the memory added.
// A quick run (XLUMO_BENCH_QUICK=1): one round, 60 images (3 pages).
#include "BenchProcess.h"
#include "Dicom.h"
#include "FakePrinterBackend.h"
#include "FormTables.h"
#include "MessageBox.h"
#include "OverlayLayoutFile.h"
#include "Printf.h"
#include "TApplication.h"
#include "TBitmap.h"
#include "TCanvas.h"
#include "TNEWDATAFORM.h"
#include "TPageControl.h"

#include <QImage>
#include <QPainter>
#include <QPdfWriter>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace bench;
namespace fs = std::filesystem;

const int kSlices = orQuick(300, 60);
const int kPages = kSlices / 20;
const int kRounds = orQuick(3, 1);

// Counts the boxes that tell of a failure; the note that names a saved PDF is none.
struct CountingBoxes : IMessageBoxBackend {
  int Show(HWND, const std::string& text, const std::string&, UINT type) override {
    if ((type & 0xF0) == MB_ICONINFORMATION) return IDOK;
    std::fprintf(stderr, "print_bench: message box: %s\n", text.c_str());
    ++shown;
    return IDOK;
  }
  int shown = 0;
};

struct NoViewports : ILoadSink {
  std::vector<ILoadViewport*> Viewports() override { return {}; }
  void ProcessMessages() override {}
};

std::string documents() { return std::string(std::getenv("HOME")) + "/Documents"; }

// The one PDF of the documents folder: its size, then it goes.
long long takePdf() {
  long long size = -1;
  if (fs::is_directory(documents()))
    for (const auto& e : fs::directory_iterator(documents())) {
      size = static_cast<long long>(fs::file_size(e.path()));
      fs::remove(e.path());
    }
  return size;
}

struct JobFigures {
  double ms = 0;
  double cpuMs = 0;  // processor time of every thread: what a loaded machine changes least
  long peakKb = 0;  // added to the resident memory before the job
  long long pdfBytes = 0;
};

JobFigures printJob(TPrintForm* dialog, int rounds) {
  JobFigures f;
  f.ms = f.cpuMs = 1e300;
  for (int round = 0; round < rounds; ++round) {
    resetPeak();
    const long before = statusKb("VmRSS");
    const double cpu = ownCpuMs();
    const auto start = Clock::now();
    dialog->wColorBtn4Click(nullptr);
    f.ms = std::min(f.ms, ms(Clock::now() - start));
    f.cpuMs = std::min(f.cpuMs, ownCpuMs() - cpu);
    f.peakKb = std::max(f.peakKb, statusKb("VmHWM") - before);
    f.pdfBytes = takePdf();
  }
  return f;
}

// The peer: the same cell bitmaps on one A4 page of QPdfWriter at 300 dpi, lossless.
JobFigures peer(const std::vector<QImage>& cells, int columns, int cw, int ch, const std::string& file) {
  JobFigures best;
  best.ms = best.cpuMs = 1e300;
  for (int round = 0; round < kRounds; ++round) {
    const double cpu = ownCpuMs();
    const auto start = Clock::now();
    {
      QPdfWriter writer(QString::fromStdString(file));
      writer.setResolution(300);
      writer.setPageSize(QPageSize(QPageSize::A4));
      writer.setPageMargins(QMarginsF());
      QPainter painter(&writer);
      painter.setRenderHint(QPainter::LosslessImageRendering, true);
      for (size_t k = 0; k < cells.size(); ++k) {
        const int col = static_cast<int>(k) % columns, row = static_cast<int>(k) / columns;
        painter.drawImage(QRect(col * cw, row * ch, cw, ch), cells[k]);
      }
    }
    best.ms = std::min(best.ms, ms(Clock::now() - start));
    best.cpuMs = std::min(best.cpuMs, ownCpuMs() - cpu);
  }
  fs::remove(file);
  return best;
}

// The larger side of the largest image in a PDF, by pdfimages; -1 when unknown.
int largestImageSide(const std::string& pdf, const std::string& folder) {
  const std::string list = folder + "/images.txt";
  const std::string command = "pdfimages -list '" + pdf + "' > '" + list + "'";
  if (run({"sh", "-c", command}) != 0) return -1;
  std::ifstream in(list);
  std::string line;
  int largest = -1;
  std::getline(in, line);
  std::getline(in, line);
  while (std::getline(in, line)) {
    int page = 0, num = 0, width = 0, height = 0;
    char type[32];
    if (std::sscanf(line.c_str(), "%d %d %31s %d %d", &page, &num, type, &width, &height) == 5)
      largest = std::max({largest, width, height});
  }
  return largest;
}

}  // namespace

int main() {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  char folderTemplate[] = "/tmp/xlumo_print_bench_XXXXXX";
  if (!mkdtemp(folderTemplate)) return 1;
  const std::string folder = folderTemplate;
  for (const char* sub : {"home", "config", "runtime"}) fs::create_directories(folder + "/" + sub);
  fs::permissions(folder + "/runtime", fs::perms::owner_all);
  setenv("HOME", (folder + "/home").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (folder + "/runtime").c_str(), 1);
  setenv("CUPS_SERVER", (folder + "/no-print-server.sock").c_str(), 1);
  const std::string medium = folder + "/medium";
  if (run({XLUMO_SAMPLE_MEDIUM_TOOL, medium, std::to_string(kSlices)}) != 0) {
    std::fprintf(stderr, "print_bench: make-sample-medium failed\n");
    return 1;
  }
  const std::vector<std::string> files = sampleCtFiles(medium);
  if (files.size() < static_cast<size_t>(kSlices)) {
    std::fprintf(stderr, "print_bench: %zu CT images\n", files.size());
    return 1;
  }

  Application->Initialize();
  CountingBoxes boxes;
  SetMessageBoxBackend(&boxes);
  FakePrinterBackend server;
  FakePrinterBackend::Printer fine;
  fine.State.State = 3;
  fine.State.ResolutionX = fine.State.ResolutionY = 1200;
  server.Add("Fein 1200", fine);

  auto* form = new TNEWDATAFORM(nullptr);
  NEWDATAFORM = form;
  NoViewports sink;
  if (form->Store.AllocStore() != kStoreOk || !form->RenderLib.LoadRenderLibrary(XLUMO_BIN_DIR, "CalyxorV.dll") ||
      form->RenderLib.BindEntries() < 17) {
    std::fprintf(stderr, "print_bench: the rendering library does not load\n");
    return 1;
  }
  form->RenderLib.WireStore(form->Store);
  form->Loader.SetSink(&sink);
  ReadOverlayLayouts(XLUMO_BIN_DIR "/overlay.ini", form->Store.OverlayLayouts);
  const auto load = [&](int32_t slot, size_t count, size_t first = 0) {
    std::vector<TLoadRow> rows;
    for (size_t k = first; k < first + count; ++k) rows.push_back({files[k], false});
    form->Loader.LoadSeries(nullptr, slot, 0, rows);
    return form->Store.SeriesRecords(slot)->ImageCount == static_cast<int32_t>(count);
  };
  // Pages of the series' middle and end, as one-page jobs: later slices hold more
  // detail and make larger pages than the first ones.
  const size_t middle = static_cast<size_t>(kSlices / 2 - 10), end = static_cast<size_t>(kSlices - 20);
  if (!load(0, 20) || !load(2, static_cast<size_t>(kSlices)) || !load(4, 1) || !load(6, 20, middle) ||
      !load(8, 20, end)) {
    std::fprintf(stderr, "print_bench: the series do not load\n");
    return 1;
  }

  auto* dialog = new TPrintForm(nullptr);
  ControlTable[17] = dialog;
  dialog->Show();
  dialog->FormShow(dialog);
  dialog->FormActivate(dialog);
  auto* page = dynamic_cast<TFORM_MAIN*>(ControlTable[23]);
  const int pdf = dialog->PrinterList->Items()->IndexOf(PdfPrinterName);
  dialog->PrinterList->SetItemIndex(pdf);
  dialog->SelectPrinter(pdf);

  // One page: 20 images in the 4 x 5 grid.
  page->FSeriesSlot = 0;
  const JobFigures one = printJob(dialog, kRounds);
  // The peer draws the job's own cells: 300 dpi A4 (2480 x 3508), cells of the 4 x 5 grid.
  const int cw = static_cast<int>(344 * (2480.0 / 352) / 4), ch = static_cast<int>(484 * (3508.0 / 492) / 5);
  std::vector<QImage> cells;
  page->FPrinting = page->FShowScale = 1;
  for (int32_t k = 1; k <= 20; ++k) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(cw, ch);
    form->Store.ImageRecords(0, k)->PrintDpi = 300;
    page->RenderViewport(bitmap.Canvas()->Handle(), k, 0, kRenderPrint);
    cells.push_back(bitmap.Image().convertToFormat(QImage::Format_RGB888));
  }
  page->FPrinting = page->FShowScale = 0;
  const JobFigures base = peer(cells, 4, cw, ch, folder + "/peer.pdf");
  cells.clear();

  // The whole series (300 images, 15 pages), against one page each of its start, middle and end.
  double onePage = one.ms, onePageCpu = one.cpuMs;
  for (int32_t slot : {6, 8}) {
    page->FSeriesSlot = slot;
    const JobFigures f = printJob(dialog, kRounds);
    onePage += f.ms;
    onePageCpu += f.cpuMs;
  }
  onePage /= 3;
  onePageCpu /= 3;
  page->FSeriesSlot = 2;
  const JobFigures many = printJob(dialog, orQuick(2, 1));
  const double perPage = many.ms / kPages;

  // One image on a 1200-dpi printer.
  dialog->FillPrinterList();
  const int fineIndex = dialog->PrinterList->Items()->IndexOf("Fein 1200");
  dialog->PrinterList->SetItemIndex(fineIndex);
  dialog->SelectPrinter(fineIndex);
  page->FSeriesSlot = 4;
  dialog->wkComboBox1->SetItemIndex(0);
  dialog->wkComboBox1Change(nullptr);
  resetPeak();
  const long before = statusKb("VmRSS");
  dialog->wColorBtn4Click(nullptr);
  const long fineKb = statusKb("VmHWM") - before;
  int side = -1;
  const std::vector<FakePrinterBackend::Submission> sent = server.Submissions();
  if (!sent.empty()) {
    const std::string file = folder + "/fine.pdf";
    std::ofstream(file, std::ios::binary) << sent.back().Bytes;
    side = largestImageSide(file, folder);
  }

  std::printf("print_bench: series page 4 x 5, 20 CT images of 512 x 512, PDF-Datei at 300 dpi, A4\n");
  std::printf("  job:                 %8.1f ms per page, %6.1f ms per image, PDF %lld bytes, peak +%ld KiB\n",
              one.ms, one.ms / 20, one.pdfBytes, one.peakKb);
  std::printf("  QPdfWriter peer:     %8.1f ms (the same 20 cells on one page, lossless)\n", base.ms);
  std::printf("  ratio job / peer:    %8.2f   (goal <= 1.5)\n", one.ms / base.ms);
  std::printf("  processor time:      job %.1f ms, peer %.1f ms, ratio %.2f\n", one.cpuMs, base.cpuMs,
              one.cpuMs / base.cpuMs);
  std::printf("  %d images, %d pages: %8.1f ms per page, PDF %lld bytes per page, peak +%ld KiB (goal <= 65536)\n",
              kSlices, kPages, perPage, many.pdfBytes / kPages, many.peakKb);
  std::printf("  one page of its start, middle, end: %.1f ms on average; ratio %.2f (goal <= 1.2)\n", onePage,
              perPage / onePage);
  std::printf("  processor time:      %.1f ms per page of %d, %.1f ms per one-page job; ratio %.2f\n",
              many.cpuMs / kPages, kPages, onePageCpu, many.cpuMs / kPages / onePageCpu);
  std::printf("  1 x 1 at 1200 dpi:   bitmap %d px on its larger side (goal <= 3000), peak +%ld KiB (goal <= 65536)\n",
              side, fineKb);
  const int status = boxes.shown == 0 ? 0 : 1;
  delete dialog;
  form->Loader.SetSink(nullptr);
  NEWDATAFORM = nullptr;
  delete form;
  SetMessageBoxBackend(nullptr);
  fs::remove_all(folder);
  return status;
}

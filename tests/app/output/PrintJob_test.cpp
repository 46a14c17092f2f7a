// The print job on the built-in PDF printer, checked page by page as pixels of the
// rasterised PDF: cells and page breaks, scouts first, cancel, failures, the
// reduction of large cells, and the status window.
#include "PrintTestSupport.h"

#include "CoreFlags.h"
#include "Druckstatus.h"
#include "FakePrinterBackend.h"
#include "OverlayLayoutFile.h"
#include "PrintDocument.h"
#include "RunProgram.h"
#include "StderrCapture.h"
#include "TImageRecord.h"
#include "TScrollBar.h"
#include "TempFolder.h"
#include "UiTestHelpers.h"
#include "wGauge.h"

#include <QTimer>

#include <cmath>
#include <ostream>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;

std::string DocumentsFolder() { return std::string(std::getenv("HOME")) + "/Documents"; }

std::vector<std::string> PrintedFiles() {
  std::vector<std::string> files;
  if (!fs::is_directory(DocumentsFolder())) return files;
  for (const auto& entry : fs::directory_iterator(DocumentsFolder())) files.push_back(entry.path().string());
  return files;
}

// The pages of the one PDF in the documents folder at 30 dpi (a tenth of the
// printer's 300 dpi) or another resolution; none when there is not exactly one file.
std::vector<QImage> PrintedPages(int Dpi = 30) {
  const std::vector<std::string> files = PrintedFiles();
  std::vector<QImage> pages;
  if (files.size() != 1 || files[0].find("xLumo - PaperPrint") == std::string::npos) return pages;
  TempFolder out;
  if (RunProgram({"pdftoppm", "-r", std::to_string(Dpi), "-png", files[0], out.file("page")}) != 0) return pages;
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(out.path())) names.push_back(entry.path().string());
  // page-1.png .. page-N.png, or with leading zeros: by length, then by name.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
  });
  for (const std::string& name : names) pages.push_back(QImage(QString::fromStdString(name)));
  return pages;
}

// A4 at 300 dpi is 2480 x 3508 printer pixels; the series page viewport (344 x 484 of
// the 352 x 492 page image) gives cells of 1211 x 1725 in a 2 x 2 grid, in the middle
// of the printable area: at 30 dpi about 121 x 172.5 from (2.9, 2.8).
int CellGrey(const QImage& Page, int Column, int Row, double Width = 121.1, double Height = 172.5,
             double Left = 2.9, double Top = 2.8) {
  return CentreGrey(Page, int(Left + Width * (Column - 1)), int(Top + Height * (Row - 1)), int(Width), int(Height));
}

class PrintJobTest : public PrintDialogTest {
protected:
  void SetUp() override {
    PrintDialogTest::SetUp();
    status = new TPrintStat(nullptr);
    ControlTable[18] = status;
    fs::remove_all(DocumentsFolder());
  }
  void TearDown() override {
    form->frameHook = nullptr;
    delete status;
    EXPECT_EQ(ControlTable[18], nullptr);
    PrintDialogTest::TearDown();
  }
  // The series page with layout 2 x 2 and nine images in slot 0.
  void NineOnTwoByTwo() {
    LoadSeries(0, ConstantCts(9));
    SeriesPage()->FSeriesSlot = 0;
    ChooseLayout("2 x 2");
  }
  // The images the job renders, in order, seen through a frame notice of each render.
  void WatchPrintedImages(int32_t Slot, const std::function<void(int32_t)>& Also = nullptr) {
    for (int32_t s : {Slot, Slot + 1})
      if (TSeriesRecord* series = form->Store.SeriesRecords(s)) {
        series->EdgeEnhance = 1;
        for (int32_t k = 1; k <= series->ImageCount; ++k) form->Store.ImageRecords(s, k)->RenderDone = 0;
      }
    form->frameHook = [this, Also](int32_t Slot, int32_t Image) {
      for (TFORM_MAIN* v : dialog->TemplateViewports())
        if (v->FPrinting) printed.push_back(Slot * 100 + Image);
      if (SeriesPage()->FPrinting) printed.push_back(Slot * 100 + Image);
      if (Also) Also(Image);
    };
  }
  void Print() { dialog->wColorBtn4Click(dialog->wColorBtn4); }

  TPrintStat* status = nullptr;
  std::vector<int32_t> printed;  // slot * 100 + image
  // The box that names the written file is answered; a test that reads the boxes
  // puts its own in front.
  ScriptedMessageBoxes answered;
};

TEST_F(PrintJobTest, SeriesPageBreaksIntoPagesOfItsGrid) {
  if (!ProgramInstalled("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
  NineOnTwoByTwo();
  ScriptedMessageBoxes boxes;
  Print();
  // The end of the job names the file.
  ASSERT_EQ(PrintedFiles().size(), 1u);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "Die PDF-Datei wurde gespeichert:\n" + PrintedFiles()[0]);
  EXPECT_EQ(boxes.boxes[0].caption, "xLumo - Info");
  EXPECT_EQ(boxes.boxes[0].type, UINT(MB_OK | MB_ICONINFORMATION));
  const std::vector<QImage> pages = PrintedPages();
  ASSERT_EQ(pages.size(), 3u);
  for (int p = 0; p < 3; ++p)
    for (int cell = 1; cell <= 4; ++cell) {
      const int n = p * 4 + cell;
      const int grey = CellGrey(pages[p], (cell - 1) % 2 + 1, (cell - 1) / 2 + 1);
      if (n <= 9) EXPECT_NEAR(grey, ExpectedGrey(n), 3) << "image " << n;
      else EXPECT_EQ(grey, 255) << "page 3, cell " << cell << " stays white";
    }
  EXPECT_EQ(status->GAU_COMPL->Max(), 9);
  EXPECT_EQ(status->GAU_COMPL->Percent(), 100);
  EXPECT_FALSE(status->Visible());
  EXPECT_FALSE(dialog->FJobRunning);
  EXPECT_EQ(PrintedPageCount, 0);
  // The job's changes to the viewport are undone.
  EXPECT_EQ(SeriesPage()->FShowScale + SeriesPage()->FPrinting, 0);
  EXPECT_EQ(SeriesPage()->FSeriesSlot, 0);
  EXPECT_EQ(form->Store.ImageRecords(0, 9)->PrintDpi, 300);
}

// The series grid leaves the same margin on every side of the sheet, whose
// built-in PDF printer prints up to the edge.
TEST_F(PrintJobTest, SeriesCellsLeaveAMarginOnEverySide) {
  if (!ProgramInstalled("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
  NineOnTwoByTwo();
  Print();
  const std::vector<QImage> pages = PrintedPages(60);
  ASSERT_EQ(pages.size(), 3u);
  const QImage& page = pages[0];
  const auto ink = [&](int x, int y) { return qGray(page.pixel(x, y)) < 250; };
  int left = 0, right = page.width() - 1, top = 0, bottom = page.height() - 1;
  const int midX = page.width() / 4, midY = page.height() / 4;
  while (left < page.width() && !ink(left, midY)) ++left;
  while (right > 0 && !ink(right, midY)) --right;
  while (top < page.height() && !ink(midX, top)) ++top;
  while (bottom > 0 && !ink(midX, bottom)) --bottom;
  // 4 page-image pixels of 352 across 210 mm: about 2.4 mm, 5.7 pixels at 60 dpi.
  const int margins[] = {left, page.width() - 1 - right, top, page.height() - 1 - bottom};
  for (const int m : margins) {
    EXPECT_GE(m, 4);
    EXPECT_LE(m, 8);
  }
  EXPECT_NEAR(margins[0], margins[1], 1.5);
  EXPECT_NEAR(margins[2], margins[3], 1.5);
}

// The texts of a printed cell stay inside it, short of its edge by the screen's margin
// at the printer's resolution: a name too long for its cell is cut before the next
// cell, whose own texts start after the same margin; they ran together before.
TEST_F(PrintJobTest, CellTextsStopShortOfTheNeighbouringCell) {
  if (!ProgramInstalled("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
  ReadOverlayLayouts(XLUMO_DATA_DIR "/overlay.ini", form->Store.OverlayLayouts);
  std::vector<dicomfiles::Image> images = ConstantCts(2);
  for (dicomfiles::Image& image : images) image.patientName = "Müller-Lüdenscheidt^Jürgen-Maximilian Alexander";
  LoadSeries(0, images);
  SeriesPage()->FSeriesSlot = 0;
  ChooseLayout("4 x 5");
  ScriptedMessageBoxes boxes;
  Print();
  const std::vector<QImage> pages = PrintedPages(150);
  ASSERT_EQ(pages.size(), 1u);
  const QImage& page = pages[0];
  const auto bright = [&](int x, int y) { return qGray(page.pixel(x, y)) > 160; };
  // The cells' top, and their border: between the last column of image 1 (grey 25) and
  // the first of image 2 (grey 51) along the middle of the first row of cells (a cell
  // is about 300 x 345 pixels at 150 dpi).
  int top = 0;
  while (top < page.height() / 2 && qGray(page.pixel(20, top)) > 250) ++top;
  const int middle = top + 172;
  const auto grey = [&](int x, int value) { return std::abs(qRed(page.pixel(x, middle)) - value) <= 8; };
  int first51 = 20;
  while (first51 < page.width() / 2 && !grey(first51, 51)) ++first51;
  int last25 = first51 - 1;
  while (last25 > 20 && !grey(last25, 25)) --last25;
  ASSERT_LT(first51, page.width() / 2);
  const int border = (last25 + first51 + 1) / 2;
  EXPECT_NEAR(border, 14 + 302, 4);  // after the grid's margin of 14 pixels
  // The name and ID lines at the top: the last ink of cell 1 and the first of cell 2.
  int lastInk = -1, firstInk = page.width();
  for (int y = top; y < top + 30; ++y)
    for (int x = border - 40; x < border + 40; ++x)
      if (bright(x, y)) {
        if (x < border) lastInk = std::max(lastInk, x);
        else firstInk = std::min(firstInk, x);
      }
  // Cut short of the border by the margin (4.5 pixels here), not shortened.
  EXPECT_GE(border - lastInk, 3);
  EXPECT_LE(border - lastInk, 8);
  EXPECT_GE(firstInk - border, 3);
  EXPECT_GE(firstInk - lastInk - 1, 7);  // more than a millimetre between the two cells' texts
}

TEST_F(PrintJobTest, ScoutsComeFirstAndMakeTheGaugeLonger) {
  if (!ProgramInstalled("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
  NineOnTwoByTwo();
  LoadSeries(1, {ConstantCt(8, "0\\1\\0\\0\\0\\-1"), ConstantCt(9, "0\\1\\0\\0\\0\\-1")});
  dialog->cbScoutPrint->SetChecked(true);
  Print();
  const std::vector<QImage> pages = PrintedPages();
  ASSERT_EQ(pages.size(), 3u);
  const int first[] = {8, 9, 1, 2};  // scout 1, scout 2, image 1, image 2
  for (int cell = 1; cell <= 4; ++cell)
    EXPECT_NEAR(CellGrey(pages[0], (cell - 1) % 2 + 1, (cell - 1) / 2 + 1), ExpectedGrey(first[cell - 1]), 3) << cell;
  EXPECT_NEAR(CellGrey(pages[1], 1, 1), ExpectedGrey(3), 3);
  EXPECT_NEAR(CellGrey(pages[2], 1, 2), ExpectedGrey(9), 3);
  EXPECT_EQ(CellGrey(pages[2], 2, 2), 255);
  EXPECT_EQ(status->GAU_COMPL->Max(), 11);
  EXPECT_EQ(SeriesPage()->FSeriesSlot, 0);
  // Image 1 of the series is the viewer's active image afterwards.
  EXPECT_EQ(form->Store.ImageRecords(0, 1)->Active, 1);
  EXPECT_EQ(form->Store.ScoutRefSlot, 0);
  EXPECT_EQ(form->Store.ScoutRefImage, 1);
}

// Scouts of a series in slot 198 would lie in 199, the empty marker: not printed.
TEST_F(PrintJobTest, ScoutsOfSlot198AreNotPrinted) {
  LoadSeries(198, ConstantCts(2));
  LoadSeries(199, Scouts());
  SeriesPage()->FSeriesSlot = 198;
  ChooseLayout("2 x 2");
  dialog->cbScoutPrint->SetChecked(true);
  WatchPrintedImages(198);
  Print();
  EXPECT_EQ(printed, (std::vector<int32_t>{19801, 19802}));
  EXPECT_EQ(status->GAU_COMPL->Max(), 2);
}

TEST_F(PrintJobTest, CancelDuringImage3LeavesNoDocument) {
  NineOnTwoByTwo();
  WatchPrintedImages(0, [this](int32_t Image) {
    // Every form but the status window is disabled while the job runs.
    EXPECT_FALSE(dialog->Enabled());
    EXPECT_TRUE(status->Enabled());
    if (Image == 3) status->wColorBtn4Click(status->wColorBtn4);
  });
  ScriptedMessageBoxes boxes;
  Print();
  EXPECT_EQ(printed, (std::vector<int32_t>{1, 2, 3}));
  EXPECT_TRUE(PrintedFiles().empty());
  EXPECT_TRUE(boxes.boxes.empty());  // a cancel is silent
  EXPECT_TRUE(dialog->Enabled());
  EXPECT_FALSE(dialog->FJobRunning);
}

// Fault: a close of the program during a print let the job run to its end and then
// waited on the box that named the file. A close during image K (0: before the job)
// ends the job where its page ends: the whole pages stay, as a PDF named as the first
// pages of the print unless they are all of it, and the file is named on stderr.
TEST_F(PrintJobTest, ACloseEndsTheJobWhereItsPageEndsAndNamesTheFileOnStderr) {
  NineOnTwoByTwo();
  for (int32_t k = 0; k <= 9; ++k) {
    SCOPED_TRACE("close during image " + std::to_string(k));
    fs::remove_all(DocumentsFolder());
    printed.clear();
    WatchPrintedImages(0, [k](int32_t Image) {
      if (Image == k) AbortFlag = true;
    });
    AbortFlag = k == 0;
    ScriptedMessageBoxes boxes;
    StderrCapture errors;
    Print();
    AbortFlag = false;
    const std::string said = errors.text();
    const int32_t pages = (k + 3) / 4;
    const int32_t last = std::min(9, pages * 4);
    std::vector<int32_t> expected;
    for (int32_t i = 1; i <= last; ++i) expected.push_back(i);
    EXPECT_EQ(printed, expected);
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_FALSE(dialog->FJobRunning);
    EXPECT_TRUE(dialog->Enabled());
    const std::vector<std::string> files = PrintedFiles();
    if (k == 0) {
      EXPECT_TRUE(files.empty());
      EXPECT_NE(said.find("xLumo: Der Druck wurde beim Beenden abgebrochen, bevor eine Seite gedruckt war."),
                std::string::npos)
          << said;
      continue;
    }
    ASSERT_EQ(files.size(), 1u);
    const bool whole = last == 9;
    EXPECT_EQ(files[0].find(" (unvollständig).pdf") != std::string::npos, !whole) << files[0];
    const std::string named = whole ? "xLumo: Die PDF-Datei wurde gespeichert: " + files[0] + "\n"
                                    : "xLumo: Der Druck wurde beim Beenden nach Seite " + std::to_string(pages) +
                                          " von 3 abgebrochen; die Seiten bis dahin stehen in der PDF-Datei: " +
                                          files[0] + "\n";
    EXPECT_NE(said.find(named), std::string::npos) << said;
    if (ProgramInstalled("pdftoppm")) {
      EXPECT_EQ(PrintedPages().size(), size_t(pages));
    }
  }
}

// Whatever takes the printed series away during a message pump stops the job as a
// cancel: nothing is spooled, no later image is read.
TEST_F(PrintJobTest, ASeriesTakenAwayMidJobStopsItAsACancel) {
  NineOnTwoByTwo();
  WatchPrintedImages(0, [this](int32_t Image) {
    // In the pump after image 2, not inside its rendering.
    if (Image == 2) QTimer::singleShot(0, [this] { form->Store.FreeSeries(0); });
  });
  ScriptedMessageBoxes boxes;
  Print();
  EXPECT_EQ(printed, (std::vector<int32_t>{1, 2}));
  EXPECT_TRUE(PrintedFiles().empty());
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_EQ(SeriesPage()->FSeriesSlot, 0);
}

TEST_F(PrintJobTest, EmptyPagesAreWhiteOnTheSeriesTabAndBlackOnTheTemplateTab) {
  if (!ProgramInstalled("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
  Print();
  std::vector<QImage> pages = PrintedPages();
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(CentreGrey(pages[0], 0, 0, pages[0].width(), pages[0].height()), 255);

  fs::remove_all(DocumentsFolder());
  ChooseTab(1);
  ChooseSymmetric("Vorlage  2 x 2");
  Print();
  pages = PrintedPages();
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(CentreGrey(pages[0], 0, 0, pages[0].width(), pages[0].height()), 0);
}

// A template viewport prints the images its grid shows from image 1, at its place; an
// empty one before it prints nothing and stops nothing.
TEST_F(PrintJobTest, TemplateViewportPrintsTheImagesOfItsGrid) {
  if (!ProgramInstalled("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
  LoadSeries(0, ConstantCts(9));
  ChooseTab(1);
  ChooseSymmetric("Vorlage  1 x 2");
  TFORM_MAIN* v = dialog->TemplateViewports().at(1);
  v->FSeriesSlot = 0;
  v->ArrangeImagePanels(5);
  v->ScrollBar1->SetPosition(2);  // scrolled: printing starts at image 1 all the same
  WatchPrintedImages(0);
  Print();
  EXPECT_EQ(printed, (std::vector<int32_t>{1, 2, 3, 4}));
  const std::vector<QImage> pages = PrintedPages();
  ASSERT_EQ(pages.size(), 1u);
  // The viewport (2, 246) with 348 x 244 of the page image: cells of 1225 x 869 from
  // (14, 1754) of the page; above it the empty viewport's part stays black.
  for (int n = 1; n <= 4; ++n)
    EXPECT_NEAR(CellGrey(pages[0], (n - 1) % 2 + 1, (n - 1) / 2 + 1, 122.5, 86.9, 1.4, 175.4), ExpectedGrey(n), 3)
        << n;
  EXPECT_EQ(CentreGrey(pages[0], 0, 0, pages[0].width(), 170), 0);
}

struct FailureCase {
  const char* name;
  bool refuse;  // the printer refuses the job; else the documents folder is a file
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class PrintJobFailure : public PrintJobTest, public testing::WithParamInterface<FailureCase> {
protected:
  // Made before the dialog and gone after it: the dialog's watchers ask it.
  FakePrinterBackend server;
};

// A failed document is reported and leaves nothing behind; the Part ended it silently.
TEST_P(PrintJobFailure, IsReportedWithTheReason) {
  FakePrinterBackend::Printer laser;
  laser.State.State = 3;
  server.Add("laser", laser);
  dialog->FillPrinterList();
  const int index = dialog->PrinterList->Items()->IndexOf(GetParam().refuse ? "laser" : "PDF-Datei");
  dialog->PrinterList->SetItemIndex(index);
  dialog->SelectPrinter(index);
  if (GetParam().refuse) server.RefuseJobs("Drucker angehalten");
  else std::ofstream(DocumentsFolder()) << "a file where the folder belongs";
  NineOnTwoByTwo();
  ScriptedMessageBoxes boxes;
  Print();
  ASSERT_EQ(boxes.boxes.size(), 1u);
  const std::string& text = boxes.boxes[0].text;
  EXPECT_EQ(text.substr(0, text.find('\n') + 1), "Der Druck ist fehlgeschlagen.\n");
  EXPECT_NE(text.find(GetParam().refuse ? "Drucker angehalten" : "Documents"), std::string::npos) << text;
  EXPECT_EQ(boxes.boxes[0].caption, "xLumo - Err");
  EXPECT_EQ(boxes.boxes[0].type, UINT(MB_OK | MB_ICONERROR));
  EXPECT_TRUE(server.Submissions().empty());
  EXPECT_FALSE(dialog->FJobRunning);
}

INSTANTIATE_TEST_SUITE_P(Table, PrintJobFailure,
                         testing::Values(FailureCase{"printer_stopped", true}, FailureCase{"folder_gone", false}),
                         [](const auto& i) { return std::string(i.param.name); });

// A renderer that throws would have printed a black cell: the image is skipped with
// a message, and the job goes on.
TEST_F(PrintJobTest, AFailedRenderingSkipsTheImage) {
  if (!ProgramInstalled("pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
  NineOnTwoByTwo();
  WatchPrintedImages(0, [](int32_t Image) {
    if (Image == 2) throw std::runtime_error("Bild 2 kaputt");
  });
  ScriptedMessageBoxes boxes;
  Print();
  ASSERT_EQ(boxes.boxes.size(), 2u);  // the skipped image, then the file
  EXPECT_EQ(boxes.boxes[0].text, "Bild 2 kaputt\nDas Bild wird übersprungen.");
  EXPECT_EQ(boxes.boxes[0].caption, "xLumo - Err");
  EXPECT_EQ(boxes.boxes[0].type, UINT(MB_OK));
  const std::vector<QImage> pages = PrintedPages();
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_NEAR(CellGrey(pages[0], 1, 1), ExpectedGrey(1), 3);
  EXPECT_EQ(CellGrey(pages[0], 2, 1), 255);  // the cell stays empty
  EXPECT_NEAR(CellGrey(pages[0], 1, 2), ExpectedGrey(3), 3);
  // The viewport's fields are back after the exception.
  EXPECT_EQ(SeriesPage()->FShowScale + SeriesPage()->FPrinting, 0);
}

// A message box that throws once: the first box fails, as an out-of-memory would.
struct ThrowingOnceBoxes : ScriptedMessageBoxes {
  int Show(HWND h, const std::string& text, const std::string& caption, UINT type) override {
    ScriptedMessageBoxes::Show(h, text, caption, type);
    if (boxes.size() == 1) throw std::runtime_error("Kein Speicher");
    return answer;
  }
};

// What escapes an image ends the job of either tab as a failure: nothing is spooled,
// the dialog takes input again and the status window goes.
TEST_F(PrintJobTest, AnExceptionOutsideTheRendererFailsTheJob) {
  for (int tab : {0, 1}) {
    SCOPED_TRACE(tab);
    fs::remove_all(DocumentsFolder());
    printed.clear();
    NineOnTwoByTwo();
    if (tab == 1) {
      ChooseTab(1);
      ChooseSymmetric("Vorlage  1 x 2");
      TFORM_MAIN* v = dialog->TemplateViewports().at(1);
      v->FSeriesSlot = 0;
      v->ArrangeImagePanels(5);  // 2 x 2
    }
    // The renderer's exception is caught; the box that reports it throws.
    WatchPrintedImages(0, [](int32_t Image) {
      if (Image == 2) throw std::runtime_error("Bild 2 kaputt");
    });
    ThrowingOnceBoxes boxes;
    Print();
    EXPECT_EQ(printed, (std::vector<int32_t>{1, 2}));
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[1].text, "Der Druck ist fehlgeschlagen.\nUnerwarteter Fehler.");
    EXPECT_FALSE(dialog->FJobRunning);
    EXPECT_TRUE(dialog->Enabled());
    EXPECT_FALSE(status->Visible());
    EXPECT_TRUE(PrintedFiles().empty());
  }
}

TEST_F(PrintJobTest, WithoutAPrinterContextNothingIsPrinted) {
  DeleteDC(PrinterDC);
  PrinterDC = nullptr;
  ScriptedMessageBoxes boxes;
  Print();
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "Es ist kein Drucker verfügbar.");
  EXPECT_EQ(boxes.boxes[0].type, UINT(MB_OK | MB_ICONINFORMATION));
  EXPECT_TRUE(PrintedFiles().empty());
}

TEST_F(PrintJobTest, AFailedReadBackNamesTheError) {
  ScriptedMessageBoxes boxes;
  TDIBRecord record;
  const HDC memory = CreateCompatibleDC(nullptr);
  dialog->ReadDIBits(memory, nullptr, record);
  DeleteDC(memory);
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(boxes.boxes[0].text, "Konvertierungs Fehler");
  EXPECT_EQ(boxes.boxes[0].caption, "Druck Fehler - GetDiBits");
  EXPECT_EQ(boxes.boxes[1].text.rfind("GetLastError sagt: ", 0), 0u);
  EXPECT_GT(boxes.boxes[1].text.size(), std::string("GetLastError sagt: ").size());
  EXPECT_EQ(record.Pixels, nullptr);
  EXPECT_EQ(record.HeaderBlock.size(), 1068u);
}

struct ReductionCase {
  const char* name;
  int32_t width, height;
  int32_t bitmapWidth, bitmapHeight, dpi, drawnWidth, drawnHeight;
};
void PrintTo(const ReductionCase& c, std::ostream* os) { *os << c.name; }

class Reduction : public testing::TestWithParam<ReductionCase> {};

// At 600 dpi: the bitmap, its print resolution and the size drawn on paper.
TEST_P(Reduction, LimitsTheLargerSideTo3000) {
  const ReductionCase& c = GetParam();
  const TPrintCell cell = TPrintForm::ReduceCell(c.width, c.height);
  EXPECT_EQ(cell.Width, c.bitmapWidth);
  EXPECT_EQ(cell.Height, c.bitmapHeight);
  EXPECT_EQ(static_cast<int32_t>(600 / double(cell.Factor)), c.dpi);
  EXPECT_EQ(static_cast<int32_t>(cell.Width * double(cell.Factor)), c.drawnWidth);
  EXPECT_EQ(static_cast<int32_t>(cell.Height * double(cell.Factor)), c.drawnHeight);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Reduction,
    testing::Values(ReductionCase{"wide_6000x3000", 6000, 3000, 3000, 1500, 300, 6000, 3000},
                    ReductionCase{"square_6000", 6000, 6000, 3000, 3000, 300, 6000, 6000},
                    ReductionCase{"small_2999x1000", 2999, 1000, 2999, 1000, 600, 2999, 1000},
                    ReductionCase{"square_3000", 3000, 3000, 3000, 3000, 600, 3000, 3000},
                    ReductionCase{"single_precision_3600x2400", 3600, 2400, 2999, 1999, 499, 3598, 2398},
                    ReductionCase{"tall_2000x4500", 2000, 4500, 1333, 3000, 400, 1999, 4500}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(PrintJobTest, StatusWindowShowsTheJobsPercentage) {
  status->Show();
  status->GAU_COMPL->SetMax(4);
  status->GAU_COMPL->SetValue(1);
  status->GAU_COMPL->SetCaption("25%%");
  Application->ProcessMessages();
  const QImage shot = status->Widget()->grab().toImage();
  ASSERT_EQ(shot.size(), QSize(370, 136));
  // The gauge at (16, 65), 337 x 17: white bar over its first quarter.
  const int y = 65 + 8;
  EXPECT_EQ(shot.pixel(16 + 337 / 8, y) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_NE(shot.pixel(16 + 337 * 3 / 4, y) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(status->GAU_COMPL->CaptionText(), "25%");
  // "Abbrechen" stops the dialog's job; "X" only closes the window.
  dialog->FJobRunning = true;
  status->Label1Click(nullptr);
  EXPECT_FALSE(status->Visible());
  EXPECT_TRUE(dialog->FJobRunning);
  status->wColorBtn4Click(nullptr);
  EXPECT_FALSE(dialog->FJobRunning);
}

}  // namespace

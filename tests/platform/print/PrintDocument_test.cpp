/*
 * Prints small documents through the GDI-style calls and looks at what is left afterwards: a PDF
 * in the documents folder for PdfPrinterName, a job at the fake server for a named printer, or
 * nothing when the document is discarded. The usual path is CreateDC, StartDoc, StartPage,
 * drawing, EndPage, EndDoc and DeleteDC, of which the fixture's Begin does the first two. Page
 * content is checked by running poppler's command-line tools on the file, and tests that need them
 * skip where they are not installed. The tests share one documents folder on disk, so the fixture
 * removes it before and after each of them.
 */
#include "RunProgram.h"
#include "FakePrinterBackend.h"
#include "PrintDocument.h"
#include "TCanvas.h"
#include "TempFolder.h"

#include <QDir>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// SetUp and TearDown delete this folder with everything in it, so a file found here during a test
// was made by that test.
std::string documentsFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString();
}

// A folder that does not exist gives an empty list, because the error code keeps the iterator from
// throwing. The names are sorted since directory order is unspecified.
std::vector<std::string> filesIn(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// "<name> YYYY-MM-DD HH-MM-SS.pdf"
bool namedWithTime(const std::string& file, const std::string& name) {
  // A 9 in the pattern stands for any digit, and other characters must match exactly. The length
  // is checked first, so a name with anything added to the time does not pass.
  const std::string pattern = name + " 9999-99-99 99-99-99.pdf";
  if (file.size() != pattern.size()) return false;
  for (size_t i = 0; i < file.size(); ++i)
    if (pattern[i] == '9' ? !std::isdigit(static_cast<unsigned char>(file[i])) : file[i] != pattern[i]) return false;
  return true;
}

// Our temporary documents in the temporary folder.
int leftoverTempFiles() {
  int n = 0;
  for (const std::string& name : filesIn(QDir::tempPath().toStdString()))
    if (name.rfind(".xLumo-", 0) == 0) ++n;
  return n;
}

class PdfPrinter : public testing::Test {
protected:
  void SetUp() override {
    std::error_code ec;
    fs::remove_all(documentsFolder(), ec);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(documentsFolder(), ec);
  }
  // Starts a document of the given name on a fresh context of the printer.
  HDC Begin(const char* printer, const char* name = "xLumo - PaperPrint") {
    // The caller owns the returned context and must call DeleteDC. The checks are EXPECT because
    // gtest's ASSERT macros work only in functions returning void; after a failure the test
    // carries on with the handle.
    HDC dc = CreateDC(nullptr, printer, nullptr, nullptr);
    EXPECT_TRUE(dc);
    DOCINFO info;
    info.lpszDocName = name;
    EXPECT_GT(StartDoc(dc, &info), 0) << GetPrintErrorText();
    return dc;
  }
};

TEST_F(PdfPrinter, TwoPagesGiveOnePdfInTheDocumentsFolderWithTheRectangleInPlace) {
  HDC dc = Begin(PdfPrinterName);
  const int w = GetDeviceCaps(dc, HORZRES), h = GetDeviceCaps(dc, VERTRES);
  // A4 at 300 dpi: 210 mm / 25.4 * 300 is 2480 and 297 mm / 25.4 * 300 is 3508, rounded.
  ASSERT_EQ(w, 2480);
  ASSERT_EQ(h, 3508);
  ASSERT_GT(StartPage(dc), 0);
  TCanvas canvas(DeviceContext::Kind::Printer);
  canvas.BindPainter(DeviceContext::FromHandle(dc)->Painter(), w, h, GetDeviceCaps(dc, LOGPIXELSX));
  canvas.Brush->SetColor(clBlue);
  canvas.Pen->SetColor(clBlue);
  // Runs from one quarter to one half of the page both ways, here 620 to 1240 across and 877 to
  // 1754 down. The samples taken from the rendered page rely on these fractions.
  canvas.Rectangle(w / 4, h / 4, w / 2, h / 2);
  canvas.Unbind();
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(StartPage(dc), 0);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  RECT bottomRight{w / 2, h / 2, w, h};
  FillRect(dc, &bottomRight, red);
  DeleteObject(red);
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0) << GetPrintErrorText();
  EXPECT_TRUE(DeleteDC(dc));

  // The temporary file is gone; the document carries its name and the time.
  const std::vector<std::string> files = filesIn(documentsFolder());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(namedWithTime(files[0], "xLumo - PaperPrint")) << files[0];
  // Only the owner may enter or read the folder, mode 0700; the mask leaves out the set-id and
  // sticky bits.
  EXPECT_EQ(fs::status(documentsFolder()).permissions() & fs::perms::all, fs::perms::owner_all);
  const std::string pdf = documentsFolder() + "/" + files[0];
  // The checks on the file's name, number and folder come before this, so they run without poppler
  // too.
  if (!ProgramInstalled("pdfinfo") || !ProgramInstalled("pdftoppm")) GTEST_SKIP() << "poppler-utils not installed";
  std::string info;
  ASSERT_EQ(RunProgram({"pdfinfo", pdf}, &info), 0);
  EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
  EXPECT_NE(info.find("(A4)"), std::string::npos) << info;

  TempFolder out;
  ASSERT_EQ(RunProgram({"pdftoppm", "-r", "20", "-png", pdf, out / "page"}), 0);
  QImage page1(QString::fromStdString(out / "page-1.png")), page2(QString::fromStdString(out / "page-2.png"));
  ASSERT_FALSE(page1.isNull());
  ASSERT_FALSE(page2.isNull());
  const int pw = page1.width(), ph = page1.height();
  // Samples are fractions of the rendered size, so they hold at any resolution. 3/8 is the middle
  // of the rectangle between 1/4 and 1/2, while 1/8 and 5/8 lie before and behind it.
  EXPECT_EQ(page1.pixelColor(pw * 3 / 8, ph * 3 / 8), QColor(Qt::blue));
  EXPECT_EQ(page1.pixelColor(pw / 8, ph / 8), QColor(Qt::white));
  EXPECT_EQ(page1.pixelColor(pw * 5 / 8, ph * 5 / 8), QColor(Qt::white));
  // 3/4 is the middle of the bottom right quarter. The blue rectangle of the first page must not
  // show up here, nor the red one there.
  EXPECT_EQ(page2.pixelColor(pw * 3 / 4, ph * 3 / 4), QColor(Qt::red));
  EXPECT_EQ(page2.pixelColor(pw / 4, ph / 4), QColor(Qt::white));
}

// A bottom-up 24-bit DIB, its rows padded to four bytes.
struct Dib {
  // The stride rounds the row up to a multiple of four: 41 pixels are 123 bytes, so (123 + 3) / 4
  // * 4 = 124 with one byte of padding. Widths 4 and 8 give 12 and 24 bytes and no padding.
  Dib(int Width, int Height) : width(Width), height(Height), stride((3 * Width + 3) / 4 * 4) {
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = Width;
    info.bmiHeader.biHeight = Height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    bits.assign(size_t(stride) * Height, 0xEE);  // the padding must never show
  }
  void Set(int x, int y, QRgb c) {
    // Callers count y from the top, but the bottom row comes first in memory. With 30 rows of 124
    // bytes, y = 0 starts at 29 * 124 = 3596. The bytes of a pixel are in the order blue, green,
    // red.
    uint8_t* p = bits.data() + size_t(height - 1 - y) * stride + 3 * x;
    p[0] = uint8_t(qBlue(c));
    p[1] = uint8_t(qGreen(c));
    p[2] = uint8_t(qRed(c));
  }
  QRgb At(int x, int y) const {
    const uint8_t* p = bits.data() + size_t(height - 1 - y) * stride + 3 * x;
    return qRgb(p[2], p[1], p[0]);
  }
  int Draw(HDC dc, int x, int y, int w, int h, int xs, int ys, int ws, int hs) const {
    return StretchDIBits(dc, x, y, w, h, xs, ys, ws, hs, bits.data(), &info, DIB_RGB_COLORS, SRCCOPY);
  }
  int width, height, stride;
  // Zeroed here, so the header fields the constructor does not set are 0. A positive biHeight is
  // what marks the rows as bottom-up.
  BITMAPINFO info{};
  std::vector<uint8_t> bits;
};

// Part of a PDF's first page at 300 dpi, and what poppler said about the file.
QImage renderCrop(const std::string& pdf, const TempFolder& out, const std::string& name, std::string& complaints) {
  // At 300 dpi one rendered pixel is one unit of the page, so the crop shows the units 0 to 999
  // across and 0 to 499 down. Anything a test wants compared must be drawn inside it. A failed run
  // gives a null image.
  const int status = RunProgram({"pdftoppm", "-r", "300", "-x", "0", "-y", "0", "-W", "1000", "-H", "500", "-png",
                                 "-singlefile", pdf, out / name},
                                &complaints, true);
  return status == 0 ? QImage(QString::fromStdString(out / (name + ".png"))).convertToFormat(QImage::Format_RGB32)
                     : QImage();
}

TEST_F(PdfPrinter, ImagesComeOutLosslessWhereTheWriterWouldPutThem) {
  if (!ProgramInstalled("pdftoppm") || !ProgramInstalled("pdfimages")) GTEST_SKIP() << "poppler-utils not installed";
  Dib grey(41, 30), colour(41, 30), nearlyGrey(8, 8);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 41; ++x) {
      // The sum reaches 40 * 6 + 29 * 3 = 327, so the mask wraps it to 71. The colour values below
      // stay within a byte, at most 240 and 232.
      const int g = (x * 6 + y * 3) & 0xFF;
      grey.Set(x, y, qRgb(g, g, g));
      colour.Set(x, y, qRgb(x * 6, y * 8, 77));
    }
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) nearlyGrey.Set(x, y, qRgb(90, 90, 90));
  // One step of blue in a single pixel is the smallest difference from grey there can be.
  nearlyGrey.Set(5, 6, qRgb(90, 90, 91));
  // The same calls on a printer's page and on a plain painter of the PDF writer.
  const auto draw = [&](HDC dc) {
    EXPECT_EQ(grey.Draw(dc, 100, 100, 41, 30, 0, 0, 41, 30), 30);
    EXPECT_EQ(colour.Draw(dc, 300, 100, 41, 30, 0, 0, 41, 30), 30);
    EXPECT_EQ(nearlyGrey.Draw(dc, 500, 100, 8, 8, 0, 0, 8, 8), 8);
    // Stretched from part of the source; mirrored; half outside the clip; all outside it.
    colour.Draw(dc, 100, 200, 160, 120, 10, 5, 20, 15);
    // The negative width draws leftwards from 382 to 300, at twice the size both ways. The call
    // above enlarges 20x15 source pixels eight times.
    grey.Draw(dc, 382, 200, -82, 60, 0, 0, 41, 30);
    // The clip spans 600 to 700 across. The image at 680 is 41 wide, so 20 of its columns show,
    // and the one at 800 is not seen at all.
    IntersectClipRect(dc, 600, 100, 700, 400);
    colour.Draw(dc, 680, 100, 41, 30, 0, 0, 41, 30);
    grey.Draw(dc, 800, 300, 41, 30, 0, 0, 41, 30);
  };
  HDC dc = Begin(PdfPrinterName);
  ASSERT_GT(StartPage(dc), 0);
  draw(dc);
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0) << GetPrintErrorText();
  DeleteDC(dc);
  const std::vector<std::string> files = filesIn(documentsFolder());
  ASSERT_EQ(files.size(), 1u);
  const std::string pdf = documentsFolder() + "/" + files[0];

  TempFolder out;
  const std::string reference = out / "reference.pdf";
  {
    // Resolution, paper and zero margins match the printer's page, so the same coordinates land in
    // the same place. The block ends the painter and the writer before the reference is rendered.
    QPdfWriter writer(QString::fromStdString(reference));
    writer.setResolution(300);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    QPainter painter(&writer);
    painter.setRenderHint(QPainter::LosslessImageRendering, true);
    TCanvas canvas(DeviceContext::Kind::Printer);
    canvas.BindPainter(&painter, 2480, 3508, 300);
    draw(canvas.Handle());
    // The canvas must let go of the painter before the painter is destroyed at the end of the
    // block.
    canvas.Unbind();
  }

  std::string complaints, referenceComplaints;
  const QImage page = renderCrop(pdf, out, "page", complaints);
  const QImage expected = renderCrop(reference, out, "reference", referenceComplaints);
  ASSERT_FALSE(page.isNull());
  ASSERT_FALSE(expected.isNull());
  // Poppler can often render a damaged PDF and merely report what it found, so a matching picture
  // alone would not prove the file well formed.
  EXPECT_EQ(complaints, "");
  EXPECT_TRUE(page == expected) << "the page differs from the writer's own drawing";
  // Every pixel as it was, in the images the file holds.
  ASSERT_EQ(RunProgram({"pdfimages", "-png", "-l", "1", pdf, out / "image"}), 0);
  // pdfimages numbers its files with three digits, so the fixed 00 works for n from 0 to 9.
  const auto image = [&](int n) {
    return QImage(QString::fromStdString(out / ("image-00" + std::to_string(n) + ".png")))
        .convertToFormat(QImage::Format_RGB32);
  };
  // The first three images were drawn whole and unmirrored, so their stored pixels can be compared
  // with the source one to one.
  for (const auto& [n, dib] : {std::pair<int, const Dib*>{0, &grey}, {1, &colour}, {2, &nearlyGrey}}) {
    const QImage decoded = image(n);
    ASSERT_EQ(decoded.size(), QSize(dib->width, dib->height)) << n;
    for (int y = 0; y < dib->height; ++y)
      for (int x = 0; x < dib->width; ++x) ASSERT_EQ(decoded.pixel(x, y), dib->At(x, y)) << n << ": " << x << "," << y;
  }

  // Grey images take one byte a pixel; the one off-grey pixel keeps its image in colour.
  std::string list;
  ASSERT_EQ(RunProgram({"pdfimages", "-list", pdf}, &list), 0);
  std::vector<std::string> kinds;
  std::istringstream lines(list);
  std::string line;
  while (std::getline(lines, line)) {
    int pageNo = 0, num = 0, w = 0, h = 0;
    char type[16], color[16];
    // The heading and the dashed line of the list do not start with a number, so they fail to
    // parse and are skipped. The width of 15 leaves room for the terminating null in the 16-byte
    // buffers.
    if (std::sscanf(line.c_str(), "%d %d %15s %d %d %15s", &pageNo, &num, type, &w, &h, color) == 6)
      kinds.push_back(std::to_string(w) + "x" + std::to_string(h) + " " + color);
  }
  // One entry for each of the seven draw calls. The stretched part is stored as its 20x15 source
  // pixels, the mirrored grey image is stored as rgb, and the image wholly outside the clip is
  // still in the file.
  EXPECT_EQ(kinds, (std::vector<std::string>{"41x30 gray", "41x30 rgb", "8x8 rgb", "20x15 rgb", "41x30 rgb",
                                             "41x30 rgb", "41x30 gray"}))
      << list;
}

TEST_F(PdfPrinter, AnImageStaysLosslessWhenThePagesPainterWasToldOtherwise) {
  if (!ProgramInstalled("pdfimages")) GTEST_SKIP() << "poppler-utils not installed";
  Dib grey(4, 4);
  HDC dc = Begin(PdfPrinterName);
  ASSERT_GT(StartPage(dc), 0);
  // Without this hint Qt's PDF engine may store images as JPEG, which the encoding column of the
  // list would show.
  DeviceContext::FromHandle(dc)->Painter()->setRenderHint(QPainter::LosslessImageRendering, false);
  grey.Draw(dc, 100, 100, 4, 4, 0, 0, 4, 4);
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0) << GetPrintErrorText();
  DeleteDC(dc);
  const std::vector<std::string> files = filesIn(documentsFolder());
  ASSERT_EQ(files.size(), 1u);
  std::string list;
  ASSERT_EQ(RunProgram({"pdfimages", "-list", documentsFolder() + "/" + files[0]}, &list), 0);
  EXPECT_NE(list.find(" gray "), std::string::npos) << list;
  EXPECT_EQ(list.find("jpeg"), std::string::npos) << list;
}

TEST_F(PdfPrinter, ADocumentWhoseOnlyImageIsClippedAwayIsStillWritten) {
  Dib grey(4, 4);
  HDC dc = Begin(PdfPrinterName);
  ASSERT_GT(StartPage(dc), 0);
  // The clip ends at 10 and the image starts at 100, so no part of it is visible.
  IntersectClipRect(dc, 0, 0, 10, 10);
  grey.Draw(dc, 100, 100, 4, 4, 0, 0, 4, 4);
  ASSERT_GT(EndPage(dc), 0);
  EXPECT_GT(EndDoc(dc), 0) << GetPrintErrorText();
  DeleteDC(dc);
  EXPECT_EQ(filesIn(documentsFolder()).size(), 1u);
}

TEST_F(PdfPrinter, ASecondDocumentInTheSameSecondGetsANumberInsteadOfReplacingTheFirst) {
  TempFolder keep;
  for (int i = 0; i < 3; ++i) {
    // A slash cannot be part of a file name; the document is expected under a hyphen instead.
    // Empty pages keep the loop quick, so that the times in the names are likely to clash.
    HDC dc = Begin(PdfPrinterName, "Befund/Druck");
    ASSERT_GT(StartPage(dc), 0);
    ASSERT_GT(EndPage(dc), 0);
    ASSERT_GT(EndDoc(dc), 0) << GetPrintErrorText();
    DeleteDC(dc);
  }
  const std::vector<std::string> files = filesIn(documentsFolder());
  ASSERT_EQ(files.size(), 3u);
  // Same second or not: three files, none replaced, none outside the folder.
  for (const std::string& f : files) EXPECT_EQ(f.rfind("Befund-Druck ", 0), 0u) << f;
}

// An abort procedure that asks for the document to be cancelled whenever it is called.
BOOL giveUp(HDC, int) { return FALSE; }

TEST_F(PdfPrinter, DiscardedDocumentsLeaveNoFileAndNoJob) {
  FakePrinterBackend server;
  server.Add("laser");
  // Both kinds of printer go through the same three ways of losing a document. Each way uses a
  // fresh context, which still has to be deleted after the failure.
  for (const char* printer : {PdfPrinterName, "laser"}) {
    // AbortDoc
    HDC dc = Begin(printer);
    ASSERT_GT(StartPage(dc), 0);
    EXPECT_GT(AbortDoc(dc), 0);
    EXPECT_EQ(EndDoc(dc), SP_ERROR);
    DeleteDC(dc);
    // The abort procedure says no at the end of the page.
    dc = Begin(printer);
    ASSERT_GT(StartPage(dc), 0);
    SetAbortProc(dc, giveUp);
    EXPECT_LE(EndPage(dc), 0);
    EXPECT_FALSE(GetPrintErrorText().empty());
    EXPECT_LE(EndDoc(dc), 0);
    DeleteDC(dc);
    // DeleteDC without EndDoc.
    dc = Begin(printer);
    ASSERT_GT(StartPage(dc), 0);
    ASSERT_GT(EndPage(dc), 0);
    EXPECT_TRUE(DeleteDC(dc));
  }
  EXPECT_TRUE(filesIn(documentsFolder()).empty());
  EXPECT_EQ(leftoverTempFiles(), 0);
  EXPECT_TRUE(server.Submissions().empty());
}

TEST_F(PdfPrinter, APrinterGetsThePdfAsOneJobNamedAsTheDocument) {
  FakePrinterBackend server;
  server.Add("laser");
  HDC dc = Begin("laser", "Befund");
  ASSERT_GT(StartPage(dc), 0);
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0) << GetPrintErrorText();
  DeleteDC(dc);
  const auto jobs = server.Submissions();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].Printer, "laser");
  EXPECT_EQ(jobs[0].Title, "Befund");
  EXPECT_EQ(jobs[0].Bytes.rfind("%PDF-", 0), 0u);
  EXPECT_EQ(leftoverTempFiles(), 0);
  EXPECT_TRUE(filesIn(documentsFolder()).empty());

  // A refused job fails with the server's reason and leaves nothing behind.
  server.RefuseJobs("client-error-not-possible");
  dc = Begin("laser", "Befund");
  ASSERT_GT(StartPage(dc), 0);
  ASSERT_GT(EndPage(dc), 0);
  // The job goes to the server when the document ends, so the refusal shows up here while StartDoc
  // and the page calls succeed.
  EXPECT_EQ(EndDoc(dc), SP_ERROR);
  EXPECT_NE(GetPrintErrorText().find("client-error-not-possible"), std::string::npos) << GetPrintErrorText();
  DeleteDC(dc);
  EXPECT_EQ(leftoverTempFiles(), 0);
}

TEST_F(PdfPrinter, CallsOutOfOrderFail) {
  // Begin would already start the document, so the context is made directly to try the calls that
  // need one.
  HDC dc = CreateDC(nullptr, PdfPrinterName, nullptr, nullptr);
  EXPECT_EQ(StartPage(dc), SP_ERROR);
  EXPECT_EQ(EndDoc(dc), SP_ERROR);
  DOCINFO info;
  info.lpszDocName = "x";
  ASSERT_GT(StartDoc(dc, &info), 0);
  EXPECT_EQ(StartDoc(dc, &info), SP_ERROR);
  // The document is open here but no page is. The next StartPage succeeds, which shows that the
  // failed calls did not spoil the document.
  EXPECT_EQ(EndPage(dc), SP_ERROR);
  ASSERT_GT(StartPage(dc), 0);
  EXPECT_EQ(StartPage(dc), SP_ERROR);
  // Page and document are still open, so this discards them; the empty folder at the end depends
  // on it.
  DeleteDC(dc);
  // A memory context is no printer's.
  HDC mem = CreateCompatibleDC(nullptr);
  EXPECT_EQ(StartDoc(mem, &info), SP_ERROR);
  DeleteDC(mem);
  // The handle was deleted on the line above, and a stale handle must give an error too.
  EXPECT_EQ(StartDoc(mem, &info), SP_ERROR);
  EXPECT_TRUE(filesIn(documentsFolder()).empty());
}

TEST_F(PdfPrinter, ADocumentsFolderThatCannotBeMadeFailsTheStart) {
  // A file where the folder should be.
  const std::string docs = documentsFolder();
  // SetUp removed the documents folder, so its path is free for a plain file, but the parent may
  // not exist yet.
  fs::create_directories(fs::path(docs).parent_path());
  { std::ofstream(docs) << "x"; }
  HDC dc = CreateDC(nullptr, PdfPrinterName, nullptr, nullptr);
  DOCINFO info;
  info.lpszDocName = "x";
  EXPECT_EQ(StartDoc(dc, &info), SP_ERROR);
  // The message has to name the folder, so that the user can tell which path is in the way.
  EXPECT_NE(GetPrintErrorText().find(docs), std::string::npos) << GetPrintErrorText();
  DeleteDC(dc);
  fs::remove(docs);
}

}  // namespace

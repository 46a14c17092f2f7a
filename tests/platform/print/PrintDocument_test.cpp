#include "RunProgram.h"
#include "FakePrinterBackend.h"
#include "PrintDocument.h"
#include "TCanvas.h"
#include "TempFolder.h"

#include <QDir>
#include <QImage>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

std::string documentsFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString();
}

std::vector<std::string> filesIn(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// "<name> YYYY-MM-DD HH-MM-SS.pdf"
bool namedWithTime(const std::string& file, const std::string& name) {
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
  ASSERT_EQ(w, 2480);
  ASSERT_EQ(h, 3508);
  ASSERT_GT(StartPage(dc), 0);
  TCanvas canvas(DeviceContext::Kind::Printer);
  canvas.BindPainter(DeviceContext::FromHandle(dc)->Painter(), w, h, GetDeviceCaps(dc, LOGPIXELSX));
  canvas.Brush->SetColor(clBlue);
  canvas.Pen->SetColor(clBlue);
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
  EXPECT_EQ(fs::status(documentsFolder()).permissions() & fs::perms::all, fs::perms::owner_all);
  const std::string pdf = documentsFolder() + "/" + files[0];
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
  EXPECT_EQ(page1.pixelColor(pw * 3 / 8, ph * 3 / 8), QColor(Qt::blue));
  EXPECT_EQ(page1.pixelColor(pw / 8, ph / 8), QColor(Qt::white));
  EXPECT_EQ(page1.pixelColor(pw * 5 / 8, ph * 5 / 8), QColor(Qt::white));
  EXPECT_EQ(page2.pixelColor(pw * 3 / 4, ph * 3 / 4), QColor(Qt::red));
  EXPECT_EQ(page2.pixelColor(pw / 4, ph / 4), QColor(Qt::white));
}

TEST_F(PdfPrinter, ASecondDocumentInTheSameSecondGetsANumberInsteadOfReplacingTheFirst) {
  TempFolder keep;
  for (int i = 0; i < 3; ++i) {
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

BOOL giveUp(HDC, int) { return FALSE; }

TEST_F(PdfPrinter, DiscardedDocumentsLeaveNoFileAndNoJob) {
  FakePrinterBackend server;
  server.Add("laser");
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
  EXPECT_EQ(EndDoc(dc), SP_ERROR);
  EXPECT_NE(GetPrintErrorText().find("client-error-not-possible"), std::string::npos) << GetPrintErrorText();
  DeleteDC(dc);
  EXPECT_EQ(leftoverTempFiles(), 0);
}

TEST_F(PdfPrinter, CallsOutOfOrderFail) {
  HDC dc = CreateDC(nullptr, PdfPrinterName, nullptr, nullptr);
  EXPECT_EQ(StartPage(dc), SP_ERROR);
  EXPECT_EQ(EndDoc(dc), SP_ERROR);
  DOCINFO info;
  info.lpszDocName = "x";
  ASSERT_GT(StartDoc(dc, &info), 0);
  EXPECT_EQ(StartDoc(dc, &info), SP_ERROR);
  EXPECT_EQ(EndPage(dc), SP_ERROR);
  ASSERT_GT(StartPage(dc), 0);
  EXPECT_EQ(StartPage(dc), SP_ERROR);
  DeleteDC(dc);
  // A memory context is no printer's.
  HDC mem = CreateCompatibleDC(nullptr);
  EXPECT_EQ(StartDoc(mem, &info), SP_ERROR);
  DeleteDC(mem);
  EXPECT_EQ(StartDoc(mem, &info), SP_ERROR);
  EXPECT_TRUE(filesIn(documentsFolder()).empty());
}

TEST_F(PdfPrinter, ADocumentsFolderThatCannotBeMadeFailsTheStart) {
  // A file where the folder should be.
  const std::string docs = documentsFolder();
  fs::create_directories(fs::path(docs).parent_path());
  { std::ofstream(docs) << "x"; }
  HDC dc = CreateDC(nullptr, PdfPrinterName, nullptr, nullptr);
  DOCINFO info;
  info.lpszDocName = "x";
  EXPECT_EQ(StartDoc(dc, &info), SP_ERROR);
  EXPECT_NE(GetPrintErrorText().find(docs), std::string::npos) << GetPrintErrorText();
  DeleteDC(dc);
  fs::remove(docs);
}

}  // namespace

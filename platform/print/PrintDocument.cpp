/*
 * Draws a print job into a temporary PDF with Qt, then either submits it to the print backend or
 * renames it in the documents folder. CreateDC works out the page geometry in dots and attaches a
 * PrinterDocument to the new device context; the other calls find that object through the handle
 * and forward to it. A document runs from Start through alternating StartPage and EndPage to End,
 * and a non-null FPainter marks it as running. Discard is the common way out that removes the
 * temporary file, and the reason for a failure stays in lastError, one per thread.
 */
#include "PrintDocument.h"

#include "DeviceContext.h"
#include "PdfImageSpool.h"
#include "PrinterSetup.h"

#include <QFile>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QStandardPaths>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <memory>

namespace {

thread_local std::string lastError;

// Returning the result of this call sets the reason and the error code in one statement. A later
// success does not clear the text.
int fail(const std::string& why) {
  lastError = why;
  return SP_ERROR;
}

// There are 2540 hundredths of a millimetre to the inch: 21000 (210 mm) at 300 dpi gives 2480.3,
// rounded to 2480.
int dots(int hundredthsMm, int dpi) { return int(std::lround(double(hundredthsMm) * dpi / 2540.0)); }


// The folder and every missing parent, the new ones readable by the user alone.
bool makeFolder(const std::string& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  const size_t slash = path.find_last_of('/');
  // Parents come first, because mkdir creates one level only. The recursion ends at an existing
  // folder, at the root or at a relative name without a slash.
  if (slash != std::string::npos && slash > 0 && !makeFolder(path.substr(0, slash))) return false;
  // EEXIST covers a folder that somebody else created between the stat and this call.
  return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

// The name a document gives its file: no folder separator, no control characters.
std::string fileNameOf(const char* docName) {
  std::string name = docName ? docName : "";
  for (char& c : name) {
    if (c == '/') c = '-';
    else if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  }
  // The limit counts bytes and leaves room for the time stamp, a counter and the extension within
  // the usual 255. The cut moves back over UTF-8 continuation bytes: if byte 200 is the second of
  // a two-byte character, the name ends at 199 and loses that character whole.
  if (name.size() > 200) {
    size_t cut = 200;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  while (!name.empty() && (name.front() == '.' || name.front() == ' ')) name.erase(0, 1);
  // A name of nothing but dots, spaces and control characters is empty by now.
  return name.empty() ? std::string("xLumo") : name;
}

std::string timeStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H-%M-%S", &local);
  return text;
}

// Renames without replacing: false with errno EEXIST when the target exists.
bool renameNew(const std::string& from, const std::string& to) {
  // The kernel checks and renames in one step, so no other process can take the target name in
  // between.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  // These two codes mean that the flag or the call is not supported. Any other error is final, and
  // Publish reads it from errno.
  if (errno != EINVAL && errno != ENOSYS) return false;
  // File systems without the flag: a hard link fails on an existing target as well.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  ::unlink(from.c_str());
  return true;
}

// The state of one printer context, which owns this object. It can serve several documents one
// after another, and destroying it in the middle of a document discards that document.
class PrinterDocument : public DeviceContext::Attachment {
public:
  // Sheet: the medium as it lies, turned for landscape.
  PrinterDocument(DeviceContext* dc, std::string printer, const DeviceContext::PageGeometry& page,
                  const TPrinterMedia& sheet)
      : FDc(dc), FPrinter(std::move(printer)), FPage(page), FSheet(sheet) {}
  ~PrinterDocument() override { Discard(); }

  // Null for an unknown handle and for a context that has something else, or nothing, attached.
  static PrinterDocument* Of(HDC dc) {
    DeviceContext* c = DeviceContext::FromHandle(dc);
    return c ? dynamic_cast<PrinterDocument*>(c->Attached()) : nullptr;
  }

  ABORTPROC AbortProc = nullptr;
  std::string Published;  // the file the last document became

  int Start(const DOCINFO& info) {
    if (FPainter) return fail("Ein Druckauftrag läuft bereits.");
    if (info.lpszOutput) return fail("Eine Ausgabedatei wird nicht unterstützt.");
    FDocName = info.lpszDocName ? info.lpszDocName : "";
    Published.clear();
    const bool toFile = FPrinter == PdfPrinterName;
    // A PDF for the user is built in its final folder, because neither rename nor link in
    // renameNew can cross file systems.
    FFolder = toFile ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString()
                     : QStandardPaths::writableLocation(QStandardPaths::TempLocation).toStdString();
    if (FFolder.empty() || !makeFolder(FFolder))
      return fail(SystemErrorText("Ordner " + FFolder, errno ? errno : ENOENT));
    std::string pattern = FFolder + "/.xLumo-XXXXXX.pdf";
    // The 4 is the length of ".pdf", which must stay behind the replaced X's. The descriptor is
    // open for reading and writing, as the spool's AppendTo needs later, although QFile only
    // writes through it.
    const int fd = ::mkstemps(pattern.data(), 4);  // 0600
    if (fd < 0) return fail(SystemErrorText("Datei in " + FFolder, errno));
    FTempFile = pattern;
    FFile = std::make_unique<QFile>();
    // From a successful open on, QFile owns the descriptor and closes it.
    if (!FFile->open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
      ::close(fd);
      Discard();
      return fail("Datei " + FTempFile + " kann nicht geschrieben werden.");
    }
    FWriter = std::make_unique<QPdfWriter>(FFile.get());
    FWriter->setTitle(QString::fromStdString(FDocName));
    FWriter->setCreator(QStringLiteral("xLumo"));
    FWriter->setResolution(FPage.dpiX);
    const QPageSize size(QSizeF(FSheet.Width / 100.0, FSheet.Length / 100.0), QPageSize::Millimeter);
    const QMarginsF margins(FSheet.Left / 100.0, FSheet.Top / 100.0, FSheet.Right / 100.0, FSheet.Bottom / 100.0);
    // Portrait even for landscape: FSheet is already turned, so A4 arrives as 297 x 210 mm, and a
    // landscape layout here would turn it again.
    FWriter->setPageLayout(QPageLayout(size, QPageLayout::Portrait, margins, QPageLayout::Millimeter, QMarginsF()));
    FPainter = std::make_unique<QPainter>();
    if (!FPainter->begin(FWriter.get())) {
      Discard();
      return fail("Das PDF-Dokument kann nicht begonnen werden.");
    }
    FPainter->setRenderHint(QPainter::LosslessImageRendering, true);
    // Device pixels follow the horizontal resolution; the vertical one scales.
    if (FPage.dpiY != FPage.dpiX) FPainter->scale(1.0, double(FPage.dpiX) / FPage.dpiY);
    // The context draws on this painter until Unbind, which has to come before the painter is
    // ended or freed.
    FDc->BindPainter(FPainter.get(), FPage.width, FPage.height, FPage.dpiX, DeviceContext::Kind::Printer);
    // Without a spool, images go through the writer as they are.
    std::string spoolError;
    FSpool = std::make_unique<PdfImageSpool>();
    if (!FSpool->Open(FFolder, spoolError)) FSpool.reset();
    FPages = 0;
    FPageOpen = false;
    // Counts the documents started in this process, over all contexts; it is not the print
    // server's job number.
    static int jobs = 0;
    return ++jobs;
  }

  int StartPage() {
    if (!FPainter || FPageOpen) return fail("Keine Seite kann begonnen werden.");
    if (Aborted()) return SP_ERROR;
    // Beginning the painter has already opened the first page, so only later pages ask the writer
    // for a new one.
    if (FPages > 0 && !FWriter->newPage()) {
      Discard();
      return fail("Eine neue Seite kann nicht begonnen werden.");
    }
    ++FPages;
    FPageOpen = true;
    return 1;
  }

  int EndPage() {
    if (!FPainter || !FPageOpen) return fail("Keine Seite ist begonnen.");
    if (Aborted()) return SP_ERROR;
    // Only the flag changes; the writer finishes the page when the next one starts or the painter
    // ends.
    FPageOpen = false;
    return 1;
  }

  int End() {
    if (!FPainter) return fail("Kein Druckauftrag läuft.");
    if (Aborted()) return SP_ERROR;
    // The order matters: ending the painter completes the PDF, and only then may the spool append
    // its images. The file stays open until fsync has reported any late write error.
    FDc->Unbind();
    const bool drawn = FPainter->end();
    FPainter.reset();
    FWriter.reset();
    std::string spoolError;
    const bool written = drawn && FFile->flush() && FFile->error() == QFile::NoError &&
                         (!FSpool || FSpool->AppendTo(FFile->handle(), spoolError)) && ::fsync(FFile->handle()) == 0;
    FFile.reset();
    FSpool.reset();
    if (!written) {
      Discard();
      return fail("Datei " + FTempFile + " kann nicht geschrieben werden." +
                  (spoolError.empty() ? "" : " " + spoolError));
    }
    if (FPrinter == PdfPrinterName) return Publish();
    std::string error;
    // The temporary file is deleted right after this call, whatever the answer, so a backend must
    // be done with it when it returns.
    const bool sent = PrinterBackend().SubmitPdf(FPrinter, FTempFile, FDocName, error);
    Discard();
    return sent ? 1 : fail("Der Drucker " + FPrinter + " nimmt den Auftrag nicht an: " + error);
  }

  // Nothing submitted, no file left.
  void Discard() {
    // Works at any stage and may be repeated, as each step copes with what is already gone.
    // Painter, writer and file go in this order because each uses the next.
    if (FPainter) {
      FDc->Unbind();
      FPainter->end();
    }
    FPainter.reset();
    FWriter.reset();
    FFile.reset();
    FSpool.reset();
    if (!FTempFile.empty()) ::unlink(FTempFile.c_str());
    FTempFile.clear();
    FPageOpen = false;
  }

  // The document's images are compressed once, by the spool, not by the writer.
  bool DrawRows(QPainter& Painter, const QRectF& Target, const DeviceContext::PixelRows& Rows) override {
    QImage placeholder;
    // False leaves the image to the caller. Add comes last in the test, so nothing is spooled for
    // a painter other than the document's, where no placeholder would reach this PDF.
    if (!FSpool || &Painter != FPainter.get() || !FSpool->Add(Rows, placeholder)) return false;
    // The placeholder must reach the file as it is, to be found again.
    const bool lossless = Painter.testRenderHint(QPainter::LosslessImageRendering);
    Painter.setRenderHint(QPainter::LosslessImageRendering, true);
    Painter.drawImage(Target, placeholder);
    Painter.setRenderHint(QPainter::LosslessImageRendering, lossless);
    return true;
  }

private:
  bool Aborted() {
    // Without a procedure, or with a nonzero answer, the document goes on. Otherwise it is already
    // discarded and the reason set when the caller returns SP_ERROR.
    if (!AbortProc || AbortProc(FDc->Handle(), 0)) return false;
    Discard();
    fail("Der Druck wurde abgebrochen.");
    return true;
  }

  // The finished file under its own name, never over another.
  int Publish() {
    const std::string base = FFolder + "/" + fileNameOf(FDocName.c_str()) + " " + timeStamp();
    // Two documents of the same name within one second collide; the second becomes "... (2).pdf",
    // and so on up to 999.
    for (int n = 1; n < 1000; ++n) {
      const std::string target = n == 1 ? base + ".pdf" : base + " (" + std::to_string(n) + ").pdf";
      if (renameNew(FTempFile, target)) {
        FTempFile.clear();
        Published = target;
        return 1;
      }
      // Another number would not help against any other error, such as a full disk or a missing
      // permission.
      if (errno != EEXIST) break;
    }
    // Saved first, because the calls in Discard can change errno.
    const int error = errno;
    Discard();
    return fail(SystemErrorText("Die PDF-Datei in " + FFolder + " kann nicht angelegt werden", error));
  }

  // Points back to the owning context, so it is not freed here.
  DeviceContext* FDc;
  std::string FPrinter;
  DeviceContext::PageGeometry FPage;
  TPrinterMedia FSheet;
  // FTempFile is set only while there is a temporary file for Discard to remove.
  std::string FDocName, FFolder, FTempFile;
  std::unique_ptr<QFile> FFile;
  std::unique_ptr<QPdfWriter> FWriter;
  std::unique_ptr<QPainter> FPainter;
  std::unique_ptr<PdfImageSpool> FSpool;
  int FPages = 0;
  bool FPageOpen = false;
};

int noDocument() { return fail("Kein Drucker-Gerätekontext."); }

}  // namespace

HDC CreateDC(const char*, const char* Device, const char*, const DEVMODE* DevMode) {
  printdetail::TPrinterSetup setup;
  if (!Device || !printdetail::PrinterSetup(Device, setup)) {
    lastError = std::string("Drucker nicht gefunden: ") + (Device ? Device : "");
    return nullptr;
  }
  // Without the DM_ORIENTATION flag the field is ignored and the printer's default stays.
  if (DevMode && (DevMode->dmFields & DM_ORIENTATION)) setup.Orientation = DevMode->dmOrientation;
  TPrinterMedia sheet = setup.Media;
  if (setup.Orientation == DMORIENT_LANDSCAPE) {
    // Turned a quarter to the left: the portrait sheet's bottom margin is now its left one.
    const TPrinterMedia& m = setup.Media;
    sheet.Width = m.Length;
    sheet.Length = m.Width;
    sheet.Left = m.Bottom;
    sheet.Top = m.Left;
    sheet.Right = m.Top;
    sheet.Bottom = m.Right;
  }
  DeviceContext::PageGeometry page;
  page.dpiX = setup.DpiX;
  page.dpiY = setup.DpiY;
  page.physicalWidth = dots(sheet.Width, page.dpiX);
  page.physicalHeight = dots(sheet.Length, page.dpiY);
  page.offsetX = dots(sheet.Left, page.dpiX);
  page.offsetY = dots(sheet.Top, page.dpiY);
  // The margins are subtracted before rounding: A4 with 5 mm at each side leaves 20000, or 2362
  // dots at 300 dpi. The minimum of 1 keeps the page from being empty when the margins use up the
  // sheet.
  page.width = std::max(1, dots(sheet.Width - sheet.Left - sheet.Right, page.dpiX));
  page.height = std::max(1, dots(sheet.Length - sheet.Top - sheet.Bottom, page.dpiY));
  auto dc = std::make_unique<DeviceContext>(DeviceContext::Kind::Printer);
  dc->SetPage(page);
  // The document keeps the raw pointer, which stays valid when ownership of the context moves on
  // in the next line.
  dc->Attach(std::make_unique<PrinterDocument>(dc.get(), Device, page, sheet));
  return AdoptDeviceContext(std::move(dc));
}

// The procedure belongs to the context, not to one document: it can be set before StartDoc, stays
// for later documents, and null removes it.
int SetAbortProc(HDC dc, ABORTPROC Proc) {
  PrinterDocument* doc = PrinterDocument::Of(dc);
  if (!doc) return noDocument();
  doc->AbortProc = Proc;
  return 1;
}

int StartDoc(HDC dc, const DOCINFO* Info) {
  PrinterDocument* doc = PrinterDocument::Of(dc);
  if (!doc) return noDocument();
  return Info ? doc->Start(*Info) : fail("Keine Dokumentangaben.");
}

int StartPage(HDC dc) {
  PrinterDocument* doc = PrinterDocument::Of(dc);
  return doc ? doc->StartPage() : noDocument();
}

int EndPage(HDC dc) {
  PrinterDocument* doc = PrinterDocument::Of(dc);
  return doc ? doc->EndPage() : noDocument();
}

int EndDoc(HDC dc) {
  PrinterDocument* doc = PrinterDocument::Of(dc);
  return doc ? doc->End() : noDocument();
}

// Succeeds without a running document too, and keeps the name of a file already published.
int AbortDoc(HDC dc) {
  PrinterDocument* doc = PrinterDocument::Of(dc);
  if (!doc) return noDocument();
  doc->Discard();
  return 1;
}

std::string GetPrintErrorText() { return lastError; }

std::string GetDocumentFile(HDC dc) {
  PrinterDocument* doc = PrinterDocument::Of(dc);
  return doc ? doc->Published : std::string();
}

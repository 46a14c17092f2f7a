/*
 * Tests the rich text view from loading to print, mostly through its Lines, its SelAttributes and
 * the QTextEdit beneath it. The fixture puts the view in a form; Load writes a file into a
 * temporary folder and reads it back through Lines, and Shot renders the view so that colours and
 * extents can be measured in pixels. Printing goes to the built-in PDF printer, whose file is then
 * read with outside tools, or to a fake server that can refuse the job. The PDF test empties the
 * documents folder and so depends on the private environment set up by the test main.
 */
#include "TRxRichEdit.h"

#include "RunProgram.h"
#include "FakePrinterBackend.h"
#include "SysUtils.h"
#include "TApplication.h"
#include "TForm.h"
#include "TStrings.h"
#include "TempFolder.h"

#include <QImage>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// A report view in a shown form, as the report window holds it.
class RichEdit : public testing::Test {
protected:
  void SetUp() override {
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(0, 0, 600, 300);
    // The form owns the view, so the raw pointer is valid as long as the form lives and is not
    // deleted here.
    edit = new TRxRichEdit(form.get());
    edit->SetParent(form.get());
    edit->SetBounds(0, 0, 600, 300);
    // A white ground keeps the background out of both colour tests below, which look for red and
    // for dark pixels.
    edit->SetColor(clWhite);
  }
  QImage Shot() {
    // The form has to be shown and its pending events handled before the grab, or the view might
    // not be laid out yet.
    form->Show();
    Application->ProcessMessages();
    return edit->TextEdit()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  }
  std::string Load(const std::string& bytes, const std::string& name = "report.rtf") {
    folder.write(name, bytes);
    edit->Lines()->LoadFromFile(folder / name);
    return folder / name;
  }
  TempFolder folder;
  std::unique_ptr<TForm> form;
  TRxRichEdit* edit = nullptr;
};

// The box of the pixels that pass the test; empty when none does.
QRect boxOf(const QImage& image, const std::function<bool(QColor)>& test) {
  // A default QRect is empty, and uniting it with a pixel gives that pixel, so the first hit sets
  // the box and later ones widen it.
  QRect box;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (test(image.pixelColor(x, y))) box |= QRect(x, y, 1, 1);
  return box;
}
// The limits leave room for smoothed glyph edges. No pixel passes both tests, since this one needs
// more than 180 in the red channel and dark needs less than 110.
bool red(QColor c) { return c.red() > 180 && c.green() < 90 && c.blue() < 90; }
bool dark(QColor c) { return c.red() < 110 && c.green() < 110 && c.blue() < 110; }

TEST_F(RichEdit, ShowsABoldRedWordRedAndWiderThanPlain) {
  Load("{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Liberation Sans;}}{\\colortbl ;\\red255\\green0\\blue0;}"
       "\\f0\\fs40 \\b\\cf1 Befund\\b0\\cf0\\par Befund\\par}");
  const QImage shot = Shot();
  const QRect redBox = boxOf(shot, red);
  ASSERT_FALSE(redBox.isEmpty());
  // Cuts away everything down to the last red row, so the plain word is measured alone.
  // QRect::bottom is the last row inside the box: with a bottom of 40 the copy starts at row 41.
  const QImage below = shot.copy(0, redBox.bottom() + 1, shot.width(), shot.height() - redBox.bottom() - 1);
  const QRect plainBox = boxOf(below, dark);
  ASSERT_FALSE(plainBox.isEmpty());
  EXPECT_GT(redBox.width(), plainBox.width());
  EXPECT_TRUE(boxOf(below, red).isEmpty());
}

TEST_F(RichEdit, ShowsATableRowOnOneLine) {
  Load("{\\rtf1{\\fonttbl{\\f0 Liberation Sans;}}\\f0\\fs24\\trowd\\cellx2000\\cellx4000"
       "\\intbl Links\\cell Rechts\\cell\\row}");
  ASSERT_EQ(edit->Lines()->Count(), 1);
  EXPECT_EQ(edit->Lines()->Strings(0), "Links\tRechts");
  const QRect text = boxOf(Shot(), dark);
  ASSERT_FALSE(text.isEmpty());
  // Two cells set one below the other would take about two line heights; side by side they stay
  // under this bound.
  EXPECT_LT(text.height(), 2 * QFontMetrics(edit->TextEdit()->document()->defaultFont()).height() + 8);
  EXPECT_GT(text.width(), 90);
}

TEST_F(RichEdit, AddAppendsParagraphsInTheSelectionStyle) {
  EXPECT_EQ(edit->Lines()->Count(), 0);
  edit->Lines()->Add("Kopf");
  edit->SelAttributes()->SetStyle(TFontStyles() << fsBold << fsStrikeOut);
  edit->Lines()->Add("fett");
  edit->SelAttributes()->SetStyle(TFontStyles());
  // Add splits at line breaks and keeps the empty piece: A, B, an empty line and C become
  // paragraphs 2 to 5. With Kopf, fett and the final empty one that makes seven.
  edit->Lines()->Add("A\nB\n\nC");
  edit->Lines()->Add("");
  ASSERT_EQ(edit->Lines()->Count(), 7);
  EXPECT_EQ(edit->Lines()->Strings(0), "Kopf");
  EXPECT_EQ(edit->Lines()->Strings(3), "B");
  EXPECT_EQ(edit->Lines()->Strings(4), "");
  EXPECT_EQ(edit->Lines()->Strings(6), "");
  const QTextBlock bold = edit->TextEdit()->document()->findBlockByNumber(1);
  const QTextCharFormat f = bold.begin().fragment().charFormat();
  EXPECT_EQ(f.fontWeight(), QFont::Bold);
  EXPECT_TRUE(f.fontStrikeOut());
  EXPECT_FALSE(f.fontItalic());
  EXPECT_EQ(edit->TextEdit()->document()->findBlockByNumber(2).begin().fragment().charFormat().fontWeight(),
            QFont::Normal);
  edit->Clear();
  // A QTextDocument keeps at least one block even when cleared, so Count cannot simply be its
  // number of blocks.
  EXPECT_EQ(edit->Lines()->Count(), 0);
  EXPECT_TRUE(edit->ReadOnly());
}

TEST_F(RichEdit, LoadsPlainTextInEitherEncoding) {
  // The byte FC is not valid UTF-8 on its own, so this file has to be read in the single-byte
  // encoding. The line break at the end adds no third line.
  Load("M\xFCller\r\nZeile 2\r\n", "a.txt");
  ASSERT_EQ(edit->Lines()->Count(), 2);
  EXPECT_EQ(edit->Lines()->Strings(0), "Müller");
  // The byte order mark marks UTF-8 and must not turn up in the first line. The last line counts
  // although no line break ends it.
  Load("\xEF\xBB\xBFStraße\nEnde", "b.txt");
  ASSERT_EQ(edit->Lines()->Count(), 2);
  EXPECT_EQ(edit->Lines()->Strings(0), "Straße");
  EXPECT_EQ(edit->Lines()->Strings(1), "Ende");
}

TEST_F(RichEdit, AFileThatCannotBeReadRaisesWithItsName) {
  edit->Lines()->Add("bleibt");
  const std::string missing = folder / "fehlt.rtf";
  try {
    edit->Lines()->LoadFromFile(missing);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find(missing), std::string::npos);
  }
  // The failed load must leave the text that was there before.
  EXPECT_EQ(edit->Lines()->Strings(0), "bleibt");
  // A FIFO of a report's name never blocks.
  const std::string fifo = folder / "pipe.rtf";
  // Nobody writes to this pipe, so an ordinary blocking open for reading would hang here.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_THROW(edit->Lines()->LoadFromFile(fifo), EFOpenError);
}

TEST_F(RichEdit, OpensNothingThatADocumentNames) {
  folder.makeFolder("named");
  folder.write("named/passwd", "secret");
  folder.write("named/bild.png", "png");
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  // The watch is set after the two files are written, so their creation leaves no events. It
  // covers just this subfolder, which keeps the report itself, written one level up, out of the
  // count.
  ASSERT_GE(inotify_add_watch(watch, (folder / "named").c_str(), IN_OPEN | IN_ACCESS), 0);
  const std::string named = folder / "named";
  Load("{\\rtf1 A{\\object\\objlink{\\*\\objclass Package}{\\*\\objdata " + named + "/passwd}}"
       "{\\field{\\*\\fldinst HYPERLINK \"file://" + named + "/passwd\"}{\\fldrslt Verweis}}"
       "{\\field{\\*\\fldinst INCLUDEPICTURE \"" + named + "/bild.png\" \\\\d}{\\fldrslt Bild}}\\par}");
  // Rendering is part of the check, since a picture or link might be fetched only when the page is
  // drawn.
  Shot();
  char events[4096];
  // The descriptor does not block, so with no event queued read returns -1 instead of waiting.
  EXPECT_LT(read(watch, events, sizeof events), 0) << "a named file was opened";
  close(watch);
  ASSERT_EQ(edit->Lines()->Count(), 1);
  EXPECT_EQ(edit->Lines()->Strings(0), "AVerweisBild");
}

std::string documentsFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString();
}

TEST_F(RichEdit, PrintsOnThePdfPrinterWithItsText) {
  std::error_code ec;
  // The folder is emptied first so that the one file found later must come from this print.
  fs::remove_all(documentsFolder(), ec);
  Load("{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Sans;}}\\f0\\fs24 Befund f\\'fcr M\\'fcller, Stra\\'dfe 5\\par"
       "\\b \\u8364?\\b0  erhalten\\par}");
  for (int i = 0; i < 120; ++i) edit->Lines()->Add("Zeile " + std::to_string(i));
  const std::string written = edit->Print("Befund");
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(documentsFolder())) files.push_back(e.path().string());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(written, files[0]);
  // Finding the text at position 0 means that the file name starts with the title and a space.
  EXPECT_EQ(fs::path(files[0]).filename().string().rfind("Befund ", 0), 0u);
  if (!ProgramInstalled("pdftotext")) GTEST_SKIP() << "poppler-utils not installed";
  std::string text;
  ASSERT_EQ(RunProgram({"pdftotext", "-enc", "UTF-8", files[0], "-"}, &text), 0);
  EXPECT_NE(text.find("Befund für Müller, Straße 5"), std::string::npos) << text;
  EXPECT_NE(text.find("€ erhalten"), std::string::npos) << text;
  EXPECT_NE(text.find("Zeile 119"), std::string::npos);
  std::string info;
  ASSERT_EQ(RunProgram({"pdfinfo", files[0]}, &info), 0);
  // Two loaded paragraphs and 120 added lines must spill onto a second page, so a count of exactly
  // one is the failure.
  EXPECT_EQ(info.find("Pages:           1\n"), std::string::npos) << "120 lines need more than a page";
  fs::remove_all(documentsFolder(), ec);
}

TEST_F(RichEdit, ARefusedJobRaisesTheServersReason) {
  FakePrinterBackend server;
  FakePrinterBackend::Printer laser;
  // Print is given a title but no printer, so the job goes to the default one.
  laser.IsDefault = true;
  server.Add("laser", laser);
  server.RefuseJobs("server-error-busy");
  edit->Lines()->Add("Befund");
  try {
    edit->Print("Befund");
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message().find("server-error-busy"), std::string::npos) << e.Message();
  }
  server.RefuseJobs("");
  // A job sent to a server queue leaves no file to name, so the result is empty, unlike the path
  // returned for the PDF printer.
  EXPECT_EQ(edit->Print("Befund"), "");
  // Only the accepted job is listed; the refused one left no submission.
  ASSERT_EQ(server.Submissions().size(), 1u);
  EXPECT_EQ(server.Submissions()[0].Title, "Befund");
}

}  // namespace

/*
 * Checks that a spool holding one image refuses a file that is not the PDF writer's finished
 * output with that image's placeholder in it. The table cases turn two PDFs made on the spot, one
 * with the placeholder drawn and one without, into the bytes of a target file. AppendTo must then
 * return false, set an error text and leave the target byte for byte as it was.
 */
#include "PdfImageSpool.h"
#include "TempFolder.h"

#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <functional>

namespace {

// A file the spool does not recognise as the writer's finished PDF with its
// placeholders gets nothing appended.
struct Foreign {
  const char* name;
  std::function<std::string(const std::string& writerPdf, const std::string& emptyPdf)> bytes;
};
void PrintTo(const Foreign& c, std::ostream* os) { *os << c.name; }

class ForeignFile : public testing::TestWithParam<Foreign> {};

// A page of the PDF writer, with the image drawn on it or not.
std::string writerPdf(const TempFolder& folder, const QImage* image) {
  const std::string file = folder / "writer.pdf";
  {
    // The painter is destroyed before the writer, and both before the file is read, so the bytes
    // returned are those of a finished PDF.
    QPdfWriter writer(QString::fromStdString(file));
    QPainter painter(&writer);
    painter.setRenderHint(QPainter::LosslessImageRendering, true);
    if (image) painter.drawImage(QRect(10, 10, 100, 100), *image);
  }
  return folder.read("writer.pdf");
}

TEST_P(ForeignFile, IsLeftAsItIs) {
  TempFolder folder;
  PdfImageSpool spool;
  std::string error;
  ASSERT_TRUE(spool.Open(folder.path(), error)) << error;
  const uint8_t pixels[6] = {1, 2, 3, 4, 5, 6};
  DeviceContext::PixelRows rows;
  rows.First = pixels;
  rows.Step = 6;
  rows.Width = 2;
  rows.Height = 1;
  QImage placeholder;
  ASSERT_TRUE(spool.Add(rows, placeholder));
  // Both calls write the same file name, but each returns its bytes as a string of its own, so the
  // later one may overwrite the earlier.
  const std::string bytes = GetParam().bytes(writerPdf(folder, &placeholder), writerPdf(folder, nullptr));
  folder.write("target.pdf", bytes);

  const int fd = ::open(folder.file("target.pdf").c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  EXPECT_FALSE(spool.AppendTo(fd, error));
  ::close(fd);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(folder.read("target.pdf"), bytes);
}

std::string withTrailerEntry(std::string pdf, const std::string& entry) {
  const size_t trailer = pdf.rfind("trailer\n<<\n");
  // The marker is 11 characters long, so the entry becomes the first in the trailer dictionary. It
  // goes in behind the cross-reference table, which keeps the offsets stored there right.
  if (trailer != std::string::npos) pdf.insert(trailer + 11, entry + "\n");
  return pdf;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ForeignFile,
    testing::Values(
        Foreign{"not_a_pdf", [](const std::string&, const std::string&) { return std::string("%PDF-1.4\nhello\n"); }},
        Foreign{"without_the_placeholder", [](const std::string&, const std::string& empty) { return empty; }},
        Foreign{"updated_before",
                [](const std::string& pdf, const std::string&) { return withTrailerEntry(pdf, "/Prev 9"); }},
        Foreign{"encrypted",
                [](const std::string& pdf, const std::string&) { return withTrailerEntry(pdf, "/Encrypt 3 0 R"); }},
        Foreign{"cross_reference_cut", [](const std::string& pdf, const std::string&) {
                  // Nine characters of the table survive, 15 less the 6 of the marker; the rest of
                  // it and the trailer are dropped up to startxref.
                  const size_t table = pdf.rfind("\nxref\n");
                  return pdf.substr(0, table + 15) + pdf.substr(pdf.rfind("\nstartxref"));
                }}),
    [](const auto& i) { return std::string(i.param.name); });

}  // namespace

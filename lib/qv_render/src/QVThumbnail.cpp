/*
 * Renders the first frame of a DICOM file as a small 24-bit BMP, on request with a group of
 * horizontal lines across it. createThumbnail registers the decoders, loads and scales the image,
 * renders it into its own buffer, draws the lines there and writes headers and pixels. A file that
 * is absent or cannot be loaded throws; an image that cannot be rendered or written gives false.
 */
#include "QVThumbnail.h"
#include "QVException.h"
#include "QVFileWriter.h"
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcrledrg.h>
#include <dcmtk/dcmimage/diregist.h>  // colour images
#include <dcmtk/dcmimgle/dcmimage.h>
#include <dcmtk/dcmjpeg/djdecode.h>
#include <dcmtk/dcmjpls/djdecode.h>
#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

namespace {

const unsigned long kThumbnailSize = 50;
const uint32_t kHeadersSize = 54;

void registerDecoders() {
  static std::once_flag once;
  // The toolkit's codec list is global to the process, so registration runs once even when several
  // threads make thumbnails.
  std::call_once(once, [] {
    DJDecoderRegistration::registerCodecs();
    DJLSDecoderRegistration::registerCodecs();
    DcmRLEDecoderRegistration::registerCodecs();
  });
}

// BMP rows are padded to a multiple of 4 bytes: 50 pixels take 150 bytes and are stored in 152.
size_t rowSize(int width) { return (3 * size_t(width) + 3) / 4 * 4; }

// Low byte first, as BMP requires, whatever the byte order of the machine.
void put16(std::vector<unsigned char>& out, uint16_t v) {
  out.push_back(static_cast<unsigned char>(v));
  out.push_back(static_cast<unsigned char>(v >> 8));
}

void put32(std::vector<unsigned char>& out, uint32_t v) {
  put16(out, static_cast<uint16_t>(v));
  put16(out, static_cast<uint16_t>(v >> 16));
}

// The 14-byte file header and the 40-byte information header of a bottom-up 24-bit BMP.
std::vector<unsigned char> bitmapHeaders(int width, int height, uint32_t pixelBytes) {
  std::vector<unsigned char> out{'B', 'M'};
  put32(out, kHeadersSize + pixelBytes);
  put16(out, 0);
  put16(out, 0);
  put32(out, kHeadersSize);
  put32(out, 40);
  put32(out, static_cast<uint32_t>(width));
  put32(out, static_cast<uint32_t>(height));
  put16(out, 1);
  put16(out, 24);
  for (int i = 0; i < 6; ++i) put32(out, 0);  // compression, size, resolutions, colours
  return out;
}

bool writeFile(const std::string& path, const std::vector<unsigned char>& headers,
               const std::vector<unsigned char>& pixels) {
  return QVFileWriter::replace(path, [&](QVFileSink& file) {
    return file.write(headers.data(), headers.size()) && file.write(pixels.data(), pixels.size());
  });
}

void loadFile(DcmFileFormat& file, const std::string& path) {
  if (!OFStandard::fileExists(path.c_str()))
    throw QVException("File cannot be found[" + path + "]", __FILE__, __LINE__);
  const OFCondition status = file.loadFile(path.c_str());
  if (status.bad()) throw QVException(status.text(), __FILE__, __LINE__);
}

}  // namespace

QVThumbnail::QVThumbnail(const TQVString& dicomPath, const TQVString& bitmapPath,
                         bool pseudoScout)
    : m_dicomPath(dicomPath), m_bitmapPath(bitmapPath), m_pseudoScout(pseudoScout) {}

QVThumbnail::~QVThumbnail() = default;

bool QVThumbnail::createThumbnail() {
  registerDecoders();
  DcmFileFormat file;
  loadFile(file, m_dicomPath);
  DcmDataset* dataset = file.getDataset();

  // A frame count of 0 takes in all frames, though only frame 0 is rendered below.
  DicomImage image(dataset, dataset->getOriginalXfer(), 0UL, 0UL, 0UL);
  if (image.getStatus() != EIS_Normal) return false;
  // The longer side becomes 50 pixels; the toolkit keeps the proportion of the other.
  std::unique_ptr<DicomImage> scaled(image.getWidth() > image.getHeight()
                                         ? image.createScaledImage(kThumbnailSize, 0UL, 0, 0)
                                         : image.createScaledImage(0UL, kThumbnailSize, 0, 0));
  if (!scaled || scaled->getStatus() != EIS_Normal) return false;
  if (scaled->isMonochrome()) scaled->setWindow(0);  // the first stored window, when there is one

  const int width = static_cast<int>(scaled->getWidth());
  const int height = static_cast<int>(scaled->getHeight());
  // Must equal the toolkit's own padded size, since the byte count it returns is compared with
  // this one.
  std::vector<unsigned char> pixels(rowSize(width) * size_t(height));
  void* data = pixels.data();
  // Frame 0, 24 bits, bottom row first, rows padded to 4 bytes: the layout that bitmapHeaders
  // declares. The pointer is passed by reference, so the toolkit can replace it.
  const unsigned long rendered = scaled->createWindowsDIB(data, pixels.size(), 0, 24, 1, 1);
  const bool intoBuffer = data == pixels.data();
  if (!intoBuffer) delete[] static_cast<char*>(data);  // the toolkit allocated its own
  if (!intoBuffer || rendered != pixels.size()) return false;

  if (m_pseudoScout) drawPseudoScouts(pixels.data(), width, height);
  return writeFile(m_bitmapPath, bitmapHeaders(width, height, uint32_t(pixels.size())), pixels);
}

// Rows count from the bottom of the picture, as the buffer is stored. Height 50 gives first 16 and
// distance 3, so lines at rows 16, 19, 22, 25 and 28; height 6 gives only rows 2 and 5.
void QVThumbnail::drawPseudoScouts(unsigned char* buffer, int width, int height) {
  const size_t stride = rowSize(width);
  const int first = height / 3;
  const int distance = std::max(first / 5, 3);
  for (int k = 0; k < 5; ++k) {
    const int row = first + k * distance;
    if (row >= height) break;  // short images: lines above the top row are dropped
    unsigned char* pixel = buffer + size_t(row) * stride;
    // Leaves 5 pixels free at either side: width 50 draws x 5 to 44, and a width of 10 or less
    // draws nothing.
    for (int x = 5; x <= width - 6; ++x) {
      // BMP stores blue, green, red, so this is a light yellow.
      pixel[3 * x] = 0x80;
      pixel[3 * x + 1] = 0xFF;
      pixel[3 * x + 2] = 0xFF;
    }
  }
}

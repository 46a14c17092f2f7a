// Writes the generated data files of the program folder:
//   error.dcm   the image shown in place of one that cannot be converted;
//   crtlutL.dat the display lookup tables (format: see the rendering library);
//   ReportHead_b.bmp, ReportHead_s.bmp and ReportBorder.bmp, the header pictures of
//   wide and narrow report pages and the strip along the page's left side.
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcuid.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

// Width and height of the square error image, in pixels; drawText clips to it as well.
constexpr int kSize = 256;

// A 5 x 7 font for the letters of the message.
const std::map<char, std::vector<const char*>>& glyphs() {
  // Holds only the characters of the two message lines; another one needs a glyph here first, as
  // drawText looks them up with at(), which throws on a missing key.
  static const std::map<char, std::vector<const char*>> g = {
      {'A', {"01110", "10001", "10001", "11111", "10001", "10001", "10001"}},
      {'B', {"11110", "10001", "10001", "11110", "10001", "10001", "11110"}},
      {'C', {"01110", "10001", "10000", "10000", "10000", "10001", "01110"}},
      {'D', {"11110", "10001", "10001", "10001", "10001", "10001", "11110"}},
      {'E', {"11111", "10000", "10000", "11110", "10000", "10000", "11111"}},
      {'F', {"11111", "10000", "10000", "11110", "10000", "10000", "10000"}},
      {'G', {"01110", "10001", "10000", "10111", "10001", "10001", "01111"}},
      {'H', {"10001", "10001", "10001", "11111", "10001", "10001", "10001"}},
      {'I', {"01110", "00100", "00100", "00100", "00100", "00100", "01110"}},
      {'L', {"10000", "10000", "10000", "10000", "10000", "10000", "11111"}},
      {'N', {"10001", "11001", "10101", "10011", "10001", "10001", "10001"}},
      {'R', {"11110", "10001", "10001", "11110", "10100", "10010", "10001"}},
      {'T', {"11111", "00100", "00100", "00100", "00100", "00100", "00100"}},
      {'U', {"01010", "00000", "10001", "10001", "10001", "10001", "01110"}},  // Ü
      {'V', {"10001", "10001", "10001", "10001", "10001", "01010", "00100"}},
      {' ', {"00000", "00000", "00000", "00000", "00000", "00000", "00000"}}};
  return g;
}

// Draws one centred line. A character takes six columns, five for the glyph and one as a gap, and
// the gap after the last is not counted. "BILD NICHT" at scale 3 is 10 * 18 - 3 = 177 pixels wide
// and starts at (256 - 177) / 2 = 39.
void drawText(std::vector<Uint8>& pixels, const std::string& text, int top, int scale) {
  const int width = static_cast<int>(text.size()) * 6 * scale - scale;
  const int left = (kSize - width) / 2;
  for (size_t k = 0; k < text.size(); ++k) {
    const auto& rows = glyphs().at(text[k]);
    for (int r = 0; r < 7; ++r)
      for (int c = 0; c < 5; ++c)
        if (rows[static_cast<size_t>(r)][c] == '1')
          for (int dy = 0; dy < scale; ++dy)
            for (int dx = 0; dx < scale; ++dx) {
              const int x = left + (static_cast<int>(k) * 6 + c) * scale + dx, y = top + r * scale + dy;
              // Parts outside the image are skipped, so a line that is too long loses its ends
              // instead of writing past the buffer.
              if (x >= 0 && x < kSize && y >= 0 && y < kSize) pixels[static_cast<size_t>(y * kSize + x)] = 230;
            }
  }
}

bool writeErrorImage(const std::string& path) {
  std::vector<Uint8> pixels(kSize * kSize, 20);
  // A frame and a cross behind the text.
  for (int i = 0; i < kSize; ++i) {
    for (int t = 0; t < 3; ++t) {
      // Row t and its mirror at the bottom, then column t and its mirror at the right, make a
      // frame three pixels thick.
      pixels[static_cast<size_t>(t * kSize + i)] = pixels[static_cast<size_t>((kSize - 1 - t) * kSize + i)] = 120;
      pixels[static_cast<size_t>(i * kSize + t)] = pixels[static_cast<size_t>(i * kSize + kSize - 1 - t)] = 120;
    }
    pixels[static_cast<size_t>(i * kSize + i)] = pixels[static_cast<size_t>(i * kSize + kSize - 1 - i)] = 70;
  }
  // Drawn last, so the letters cover the cross. At scale 3 a line is 21 pixels high: the first
  // fills rows 96 to 116, the second 132 to 152. The U glyph has the dots of Ü, so the second
  // reads VERFÜGBAR.
  drawText(pixels, "BILD NICHT", 96, 3);
  drawText(pixels, "VERFUGBAR", 132, 3);

  DcmFileFormat file;
  DcmDataset* d = file.getDataset();
  d->putAndInsertString(DCM_SOPClassUID, UID_SecondaryCaptureImageStorage);
  // Fixed UIDs give the image the same identity on each run.
  d->putAndInsertString(DCM_SOPInstanceUID, "1.2.826.0.1.3680043.9.7433.1.1");
  d->putAndInsertString(DCM_StudyInstanceUID, "1.2.826.0.1.3680043.9.7433.1.2");
  d->putAndInsertString(DCM_SeriesInstanceUID, "1.2.826.0.1.3680043.9.7433.1.3");
  d->putAndInsertString(DCM_Modality, "OT");
  d->putAndInsertString(DCM_SeriesDescription, "Bild nicht verfügbar");
  // Declares UTF-8, which the ü in the series description needs. The dataset sorts its elements by
  // tag, so setting this after the description does no harm.
  d->putAndInsertString(DCM_SpecificCharacterSet, "ISO_IR 192");
  d->putAndInsertUint16(DCM_Rows, kSize);
  d->putAndInsertUint16(DCM_Columns, kSize);
  d->putAndInsertUint16(DCM_SamplesPerPixel, 1);
  d->putAndInsertString(DCM_PhotometricInterpretation, "MONOCHROME2");
  d->putAndInsertUint16(DCM_BitsAllocated, 8);
  d->putAndInsertUint16(DCM_BitsStored, 8);
  d->putAndInsertUint16(DCM_HighBit, 7);
  d->putAndInsertUint16(DCM_PixelRepresentation, 0);
  // This window spans the whole 8-bit range, so none of the greys used above is clipped.
  d->putAndInsertString(DCM_WindowCenter, "128");
  d->putAndInsertString(DCM_WindowWidth, "256");
  d->putAndInsertUint8Array(DCM_PixelData, pixels.data(), static_cast<unsigned long>(pixels.size()));
  return file.saveFile(path.c_str(), EXS_LittleEndianExplicit).good();
}

// Table 0 spreads the grey levels evenly in lightness (CIE L*) on a display of
// gamma 2.2; table 1 shows them as they are.
bool writeLookupTables(const std::string& path) {
  // Six header bytes, then 256 bytes for table 0 and 256 for table 1, 518 in all. The order of the
  // two loops is the order of the tables.
  std::vector<char> data = {'X', 'L', 'U', 'T', 1, 2};
  for (int v = 0; v < 256; ++v) {
    const double lightness = 100.0 * v / 255.0;
    // CIE L* is a cube law above 8 and a straight line below; both give about 0.00886 at 8, so the
    // curve has no step. Level 128 has lightness 50.2 and luminance 0.186, which the gamma turns
    // into 119.
    const double luminance = lightness > 8.0 ? std::pow((lightness + 16.0) / 116.0, 3.0) : lightness / 903.3;
    data.push_back(static_cast<char>(static_cast<int>(std::lround(255.0 * std::pow(luminance, 1.0 / 2.2)))));
  }
  for (int v = 0; v < 256; ++v) data.push_back(static_cast<char>(v));
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
  return static_cast<bool>(out);
}

// A 24-bit bottom-up BMP; Pixel(x, y) gives 0xRRGGBB.
template <class F>
bool writeBitmap(const std::string& path, int width, int height, F pixel) {
  // BMP rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and gets (15 + 3)
  // & ~3 = 16.
  const int stride = (width * 3 + 3) & ~3;
  const uint32_t imageSize = uint32_t(stride * height);
  // The 54 bytes are the 14-byte file header and the 40-byte info header. Header fields not set
  // below, such as the compression, rely on the zero fill, as does the row padding.
  std::vector<unsigned char> out(54 + imageSize, 0);
  // Stores the low byte first, as BMP requires, whatever the byte order of the machine.
  const auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + size_t(i)] = static_cast<unsigned char>(v >> (8 * i));
  };
  out[0] = 'B';
  out[1] = 'M';
  put32(2, uint32_t(out.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, uint32_t(width));
  put32(22, uint32_t(height));
  out[26] = 1;
  out[28] = 24;
  put32(34, imageSize);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const uint32_t c = pixel(x, y);
      // A positive height in the header means that the bottom row comes first, so y = 0 goes into
      // the last row. The bytes of a pixel run blue, green, red.
      unsigned char* p = &out[54 + size_t((height - 1 - y) * stride + x * 3)];
      p[0] = static_cast<unsigned char>(c);
      p[1] = static_cast<unsigned char>(c >> 8);
      p[2] = static_cast<unsigned char>(c >> 16);
    }
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
  return static_cast<bool>(file);
}

// Blends each 8-bit channel on its own, from a at t = 0 to b at t = 1. Keep t within that range,
// or a channel can spill into its neighbour. Halfway from 0x1C3737 to 0x397171 is 0x2B5454.
uint32_t mix(uint32_t a, uint32_t b, double t) {
  uint32_t c = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const double va = (a >> shift) & 0xFF, vb = (b >> shift) & 0xFF;
    c |= uint32_t(std::lround(va + (vb - va) * t)) << shift;
  }
  return c;
}

// The report header: the dialog colours running across, a light rule at the bottom.
bool writeReportHeader(const std::string& path, int width, int height) {
  return writeBitmap(path, width, height, [&](int x, int y) -> uint32_t {
    // The rule takes a twentieth of the height, rounded down: 13 rows of 260, 7 of 156.
    if (y >= height - height / 20) return 0xD8D8D8;
    return mix(0x1C3737, 0x397171, double(x) / width);
  });
}

bool writeReportPictures(const std::string& folder) {
  return writeReportHeader(folder + "/ReportHead_b.bmp", 1000, 260) &&
         writeReportHeader(folder + "/ReportHead_s.bmp", 600, 156) &&
         writeBitmap(folder + "/ReportBorder.bmp", 40, 780, [](int x, int) -> uint32_t {
           // Dividing by 39.0, the last column of 40, lets the strip end exactly on the second
           // colour; an integer divisor would give 0 up to that column.
           return mix(0x1C3737, 0x8CC8C8, x / 39.0);
         });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-program-data FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  // Stops at the first file that fails and leaves those already written. The folder must exist, as
  // nothing here creates it.
  if (!writeErrorImage(folder + "/error.dcm") || !writeLookupTables(folder + "/crtlutL.dat") ||
      !writeReportPictures(folder)) {
    std::fprintf(stderr, "make-program-data: cannot write into %s\n", folder.c_str());
    return 1;
  }
  return 0;
}

#pragma once
// Windows BMP files: reading (1, 4, 8, 16, 24 and 32 bits; uncompressed, RLE4, RLE8
// and bit fields) and writing (1, 8, 24 and 32 bits, rows bottom-up). Internal.
#include <QImage>
#include <cstdint>
#include <vector>

class BmpFile {
public:
  // The image (Format_Mono, Format_Indexed8, Format_BGR888 or Format_RGB32) and the
  // file's bits per pixel. Throws EInvalidGraphic for anything that is not a sound BMP.
  static QImage read(const std::vector<uint8_t>& bytes, int* bitsPerPixel);
  static std::vector<uint8_t> write(const QImage& image);
};

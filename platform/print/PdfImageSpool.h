#pragma once
// The images of a PDF document, kept out of the PDF writer. Each one is compressed
// once, as it comes, into an unnamed spool file (grey pixels one byte each, others
// RGB), and the writer's page gets a small placeholder image in its place. Once the
// writer has finished its file, the images are appended to it as an update of the
// document that replaces each placeholder's object with its image.
#include "DeviceContext.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QImage;

// "what: " and the system's text for the error number.
std::string SystemErrorText(const std::string& What, int Error);

class PdfImageSpool {
public:
  PdfImageSpool();
  ~PdfImageSpool();
  PdfImageSpool(const PdfImageSpool&) = delete;
  PdfImageSpool& operator=(const PdfImageSpool&) = delete;

  // The spool file in Folder, gone when the spool is; false with Error.
  bool Open(const std::string& Folder, std::string& Error);
  // Spools the rows; Placeholder is what to draw where they go. False when the spool
  // cannot take them: Failure() tells why.
  bool Add(const DeviceContext::PixelRows& Rows, QImage& Placeholder);
  // Appends the images to the finished PDF open for reading and writing on PdfFd.
  bool AppendTo(int PdfFd, std::string& Error);
  const std::string& Failure() const { return FFailure; }

private:
  struct Image {
    uint32_t Id = 0;
    int Width = 0, Height = 0;
    bool Grey = false;
    bool Interpolate = false;  // as the writer's own image object says
    int32_t Object = 0, Generation = 0;
    int64_t Offset = 0, Length = 0;
  };
  struct Deflater;

  bool Write(const void* Data, size_t Size);

  int FFd = -1;
  int64_t FSize = 0;
  std::vector<Image> FImages;
  std::unique_ptr<Deflater> FDeflater;
  std::vector<uint8_t> FOut;
  std::string FFailure;
};

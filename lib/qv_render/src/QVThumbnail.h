#pragma once
#include "TQVString.h"

// Writes a DICOM image as a 24-bit BMP whose longer side is 50 pixels, optionally marked
// with five horizontal lines (a pseudo scout).
class QVThumbnail {
public:
  QVThumbnail(const TQVString& dicomPath, const TQVString& bitmapPath, bool pseudoScout);
  ~QVThumbnail();

  // Throws QVException when the DICOM file cannot be loaded; an image that cannot be rendered
  // or a bitmap that cannot be written leaves no file behind and answers false.
  bool createThumbnail();
  // Draws the marking lines into a bottom-up 24-bit buffer with rows padded to 4 bytes.
  static void drawPseudoScouts(unsigned char* buffer, int width, int height);

private:
  TQVString m_dicomPath;
  TQVString m_bitmapPath;
  bool m_pseudoScout;
};

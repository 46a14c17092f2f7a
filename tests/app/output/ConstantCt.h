#pragma once
// CT images of one constant grey each, written by DCMTK for the print tests.
#include "DicomFiles.h"

#include <string>

// A 64 x 64 CT image of stored value 100 * N everywhere; the one window (500, 1000)
// gives image N the grey 255 * N / 10, so every image shows its own grey.
inline dicomfiles::Image ConstantCt(int32_t N, const std::string& Orientation = "1\\0\\0\\0\\1\\0") {
  dicomfiles::Image image;
  image.rows = image.columns = 64;
  image.pixels.assign(64 * 64, static_cast<uint16_t>(100 * N));
  image.centre = "500";
  image.width = "1000";
  image.instanceNumber = std::to_string(N);
  image.sopUid = "1.2.826.0.1.3680043.9.7433.9.1." + std::to_string(N) + Orientation.substr(0, 1);
  image.orientation = Orientation;
  image.position = "0\\0\\" + std::to_string(5 * N);
  return image;
}

#pragma once
// A grey frame of the common plain kind, windowed straight from the file's
// bytes: an intact, uncompressed little-endian frame of one sample,
// MONOCHROME1 or MONOCHROME2, 8 or 16 bits allocated, with at most a rescale
// slope and intercept as modality transformation. It renders the same pixels
// and windows as DCMTK's image does, without decoding the frame into one.
#include "FrameSource.h"

#include <cstdint>
#include <vector>

namespace render {

class RenderDataset;

class PlainGreyFrame : public FrameSource {
public:
  // False when the frame is not of the plain kind; DCMTK's image takes it then.
  bool read(RenderDataset& ds, int32_t frame);

  int32_t columns() const override { return m_columns; }
  int32_t rows() const override { return m_rows; }
  bool grey() const override { return true; }
  bool fileWindow(double& centre, double& width) override;
  void minMaxWindow(double& centre, double& width) override;
  bool render(double centre, double width, TDisplayBitmap& bitmap) override;
  // The frame windowed, each level then shown as shown[level], and resampled
  // (linear) to the size of bitmap, an initialised 8-bit bitmap that gets its
  // pixels here; a grey ramp as colours.
  bool renderReduced(double centre, double width, const uint8_t* shown, TDisplayBitmap& bitmap);

  // How stored values are taken from the pixel bytes.
  struct Unpack {
    bool sixteen;
    int shift;
    uint32_t mask;
    uint32_t sign;  // the sign bit of signed values, else 0
  };

private:
  Unpack unpacker() const;
  // The output level of each stored value from first to last; the values
  // beyond take its ends.
  std::vector<uint8_t> windowTable(double centre, double width, int32_t& first, int32_t& last) const;
  int64_t modality(int32_t value) const;

  const uint8_t* m_pixels = nullptr;
  int32_t m_columns = 0, m_rows = 0;
  bool m_sixteen = false;
  int m_shift = 0;
  uint32_t m_mask = 0;
  uint32_t m_sign = 0;  // the sign bit of signed values, else 0
  bool m_inverse = false;
  bool m_rescale = false;
  double m_slope = 1, m_intercept = 0;
  bool m_hasWindow = false;
  double m_centre = 0, m_width = 0;
  int32_t m_lowest = 0, m_highest = 0;  // the stored values possible
  bool m_minMaxKnown = false;
  int32_t m_min = 0, m_max = 0;  // the stored values there are
};

}  // namespace render

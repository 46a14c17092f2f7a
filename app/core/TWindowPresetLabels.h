#pragma once
// The ten window presets as qorbo.ini and the window-preset window hold them: the
// description, width and centre captions of its rows (index 1 to 10) and the
// caption of its "Original:" row.
#include <array>
#include <cstdint>
#include <string>

struct TWindowPresetLabels {
  std::array<std::string, 11> labCW;  // descriptions
  std::array<std::string, 11> labC;   // window widths
  std::array<std::string, 11> labL;   // window centres
  std::string Label103;

  // The leading decimal number of a caption ("-600 HU" gives -600), limited to
  // 32 bits; 0 when the caption does not start with one.
  static int32_t LeadingNumber(const std::string& Caption);
};

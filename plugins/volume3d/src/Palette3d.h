#pragma once
// The colour and opacity tables of the 3D view, by number: 1 is the built-in grey ramp;
// 2 and above are palette files named in d3dsettings.ini ([MPRPalette] MPR_PAL_n_FILE)
// beside the library. A palette file holds lines "value red green blue opacity" (value
// and colours 0 to 255, opacity 0 to 1, '#' starts a comment); values between two lines
// are interpolated, values outside them take the nearest line.
#include <array>
#include <cstdint>
#include <string>

namespace volume3d {

struct TransferEntry {
  uint8_t r = 0, g = 0, b = 0;
  float a = 0;
};
using TransferTable = std::array<TransferEntry, 256>;

TransferTable GreyRamp();
// Palette n from the files of folder; the grey ramp when n is 1 or the palette cannot
// be read (no entry, a name that is not a bare file name, a file without lines).
TransferTable LoadPalette(int32_t n, const std::string& folder);
// False when the text holds no valid line.
bool ParsePalette(const std::string& text, TransferTable& table);
// The value of a key of an INI text: sections and keys without regard to case, the
// first match wins, blanks around the value dropped; empty when absent.
std::string IniValue(const std::string& text, const std::string& section, const std::string& key);
// The folder of the library's file.
std::string LibraryFolder();

}  // namespace volume3d

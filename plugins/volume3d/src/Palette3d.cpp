/*
 * Turns a palette number into 256 colours with opacity. LoadPalette starts from the grey ramp,
 * finds a file name with IniValue, checks it with bareName and gives the file's text to
 * ParsePalette. Failures travel as empty text or false, so the ramp remains whenever a step yields
 * nothing.
 */
#include "Palette3d.h"

#include <dlfcn.h>
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <vector>

namespace volume3d {
namespace {

std::string trim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t\r\n"), e = s.find_last_not_of(" \t\r\n");
  // Text of blanks alone returns here before the end position is used.
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// A file that cannot be opened gives empty text, which the parsers treat as having no entries.
std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The name is appended to the folder, so separators of both kinds are refused to keep the file
// directly inside it.
bool bareName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos &&
         std::none_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// Clamping comes before the cast, which would otherwise wrap: 300 gives 255.
uint8_t clampByte(double v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 255.0))); }

}  // namespace

TransferTable GreyRamp() {
  TransferTable t;
  for (int i = 0; i < 256; ++i) t[size_t(i)] = {uint8_t(i), uint8_t(i), uint8_t(i), float(i) / 255.0f};
  return t;
}

bool ParsePalette(const std::string& text, TransferTable& table) {
  struct Point {
    double value, r, g, b, a;
  };
  std::vector<Point> points;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    line = line.substr(0, line.find('#'));
    std::istringstream fields(line);
    Point p{};
    // A line without five leading numbers is skipped, as are blank and comment lines.
    if (!(fields >> p.value >> p.r >> p.g >> p.b >> p.a)) continue;
    if (!std::isfinite(p.value) || !std::isfinite(p.r + p.g + p.b + p.a)) continue;
    points.push_back(p);
  }
  if (points.empty()) return false;
  // Stable sorting keeps equal values in file order, which allows a sharp step: with two lines at
  // 100, 99 blends toward the first and 100 takes the second.
  std::stable_sort(points.begin(), points.end(), [](const Point& x, const Point& y) { return x.value < y.value; });
  for (int v = 0; v < 256; ++v) {
    size_t i = 0;
    while (i + 1 < points.size() && points[i + 1].value <= v) ++i;
    Point p = points[i];
    // False before the first point and after the last, which then keep that point's colours.
    // Otherwise the next value is greater than v, so the division is never by zero: between 0 and
    // 200, v = 50 gives t = 0.25.
    if (v > p.value && i + 1 < points.size()) {
      const Point& q = points[i + 1];
      const double t = (v - p.value) / (q.value - p.value);
      p = {double(v), p.r + t * (q.r - p.r), p.g + t * (q.g - p.g), p.b + t * (q.b - p.b), p.a + t * (q.a - p.a)};
    }
    table[size_t(v)] = {clampByte(p.r), clampByte(p.g), clampByte(p.b), float(std::clamp(p.a, 0.0, 1.0))};
  }
  return true;
}

std::string IniValue(const std::string& text, const std::string& section, const std::string& key) {
  std::istringstream in(text);
  std::string line;
  bool inSection = false;
  while (std::getline(in, line)) {
    line = trim(line);
    if (line.empty() || line[0] == ';') continue;
    if (line.front() == '[') {
      const size_t close = line.find(']');
      // A heading without its closing bracket matches no section, so the keys below it are
      // ignored.
      inSection = close != std::string::npos && strcasecmp(trim(line.substr(1, close - 1)).c_str(), section.c_str()) == 0;
      continue;
    }
    const size_t eq = line.find('=');
    if (inSection && eq != std::string::npos && strcasecmp(trim(line.substr(0, eq)).c_str(), key.c_str()) == 0)
      return trim(line.substr(eq + 1));
  }
  return "";
}

TransferTable LoadPalette(int32_t n, const std::string& folder) {
  TransferTable table = GreyRamp();
  if (n < 2) return table;
  const std::string ini = fileText(folder + "/d3dsettings.ini");
  // For n = 3 the key is MPR_PAL_3_FILE.
  const std::string name = IniValue(ini, "MPRPalette", "MPR_PAL_" + std::to_string(n) + "_FILE");
  if (!bareName(name)) return table;
  TransferTable loaded;
  if (ParsePalette(fileText(folder + "/" + name), loaded)) table = loaded;
  return table;
}

std::string LibraryFolder() {
  Dl_info info{};
  // Looking up this function's own address names the module that contains it, not the host program
  // that loaded it.
  if (dladdr(reinterpret_cast<void*>(&LibraryFolder), &info) == 0 || !info.dli_fname) return ".";
  const std::string path = info.dli_fname;
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

}  // namespace volume3d

#include "OverlayTexts.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>

TOverlaySeparators OverlaySeparators;

namespace {

bool SameTextAscii(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

std::string Trim(const std::string& s) {
  size_t first = 0, last = s.size();
  while (first < last && static_cast<unsigned char>(s[first]) <= ' ') ++first;
  while (last > first && static_cast<unsigned char>(s[last - 1]) <= ' ') --last;
  return s.substr(first, last - first);
}

// Characters from..from+count-1 (counted from 0) as far as the text has them.
std::string Piece(const std::string& s, size_t from, size_t count) {
  return from < s.size() ? s.substr(from, count) : std::string();
}

std::string FormatDate(const std::string& value) {
  if (value.size() != 8) return value;
  return value.substr(6, 2) + "." + value.substr(4, 2) + "." + value.substr(0, 4);
}

std::string FormatTime(const std::string& value) {
  return Piece(value, 0, 2) + ":" + Piece(value, 2, 2) + ":" + Piece(value, 4, 2);
}

// The value read as a number and taken to single precision, as the texts show
// it; an empty or non-numeric value, or one beyond single precision, counts as 0.
double ParseNumber(const std::string& value) {
  const double number = std::strtod(value.c_str(), nullptr);
  if (!std::isfinite(number) || std::fabs(number) > FLT_MAX) return 0;
  return static_cast<float>(number);
}

}  // namespace

const TOverlayLayout* FindOverlayLayout(const std::array<TOverlayLayout, kOverlayLayoutCount>& layouts,
                                        const std::string& modality, bool forPrint) {
  const std::string name = forPrint ? modality + "_p" : modality;
  for (const TOverlayLayout& layout : layouts) {
    if (layout.Cols == 0 || layout.Rows == 0) break;
    if (SameTextAscii(layout.Name, name)) return &layout;
  }
  return nullptr;
}

std::string FormatOverlayValue(const TOverlayItem& item, const std::string& value, int32_t windowCentre,
                               int32_t windowWidth) {
  std::string text = Trim(value);
  if (!item.Format.empty() || item.Kind != 1) {
    if (item.Format == "DD.MM.YYYY")
      text = FormatDate(text);
    else if (item.Format == "HH:MM:SS")
      text = FormatTime(text);
  } else if (item.Group == 0x0028 && item.Element == 0x1050) {
    text = std::to_string(windowCentre);
  } else if (item.Group == 0x0028 && item.Element == 0x1051) {
    text = std::to_string(windowWidth);
  } else {
    text = FormatOverlayNumber(ParseNumber(text));
  }
  if (!item.Text.empty()) text = item.Text + " " + text;
  return text;
}

std::string FormatOverlayNumber(double value) {
  if (!std::isfinite(value)) value = 0;
  // Tenths, rounded half away from zero.
  const double tenths = std::round(std::fabs(value) * 10.0);
  std::string digits;
  if (tenths < 1e18) {
    digits = std::to_string(static_cast<uint64_t>(tenths));
  } else {
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.0f", tenths);
    digits = buffer;
  }
  if (digits.size() < 2) digits.insert(0, 2 - digits.size(), '0');
  const std::string whole = digits.substr(0, digits.size() - 1);
  std::string grouped;
  for (size_t i = 0; i < whole.size(); ++i) {
    if (i > 0 && (whole.size() - i) % 3 == 0) grouped += OverlaySeparators.Thousand;
    grouped += whole[i];
  }
  const bool negative = value < 0 && tenths != 0;
  return (negative ? "-" : "") + grouped + OverlaySeparators.Decimal + digits.back();
}

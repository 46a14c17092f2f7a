#include "AnnotationEntry.h"

#include "SysUtils.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

const char* const kAnnotationSeparator = "\xC2\xA6";
const char* const kOpenAnnotationText = "_";

namespace {

// The fields that a separator closes, at most count of them, and the text
// after the last of those count separators (empty when the line has fewer).
std::vector<std::string> splitFields(const std::string& line, size_t count, std::string& rest) {
  std::vector<std::string> fields;
  rest.clear();
  const size_t sepLength = std::strlen(kAnnotationSeparator);
  size_t start = 0;
  while (fields.size() < count) {
    const size_t at = line.find(kAnnotationSeparator, start);
    if (at == std::string::npos) return fields;
    fields.push_back(line.substr(start, at - start));
    start = at + sepLength;
  }
  rest = line.substr(start);
  return fields;
}

// Field k, or 0 when no separator closes it.
int32_t integerField(const std::vector<std::string>& fields, size_t k) {
  return k < fields.size() ? ReadEntryInteger(fields[k]) : 0;
}

bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

std::string WriteAnnotationEntry(int32_t tool, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                 const std::string& text) {
  std::string entry = std::to_string(tool);
  for (int32_t value : {x1, y1, x2, y2}) entry += kAnnotationSeparator + std::to_string(value);
  return entry + kAnnotationSeparator + text;
}

std::string MeasureValueText(double value) { return FormatFloat("0.00", value, TFormatSettings{}); }

int32_t ReadEntryInteger(const std::string& field) {
  // One beyond the largest value, so that the smallest negative one still fits.
  constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  size_t i = 0;
  while (i < field.size() && isBlank(field[i])) ++i;
  bool negative = false;
  if (i < field.size() && (field[i] == '-' || field[i] == '+')) negative = field[i++] == '-';
  int64_t value = 0;
  for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i) {
    value = value * 10 + (field[i] - '0');
    if (value > kLimit) value = kLimit;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(value);
}

int32_t ParseAnnotationEntry(const std::string& entry, int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2,
                             std::string& text) {
  const std::vector<std::string> f = splitFields(entry, 5, text);
  x1 = integerField(f, 1);
  y1 = integerField(f, 2);
  x2 = integerField(f, 3);
  y2 = integerField(f, 4);
  return integerField(f, 0);
}

void ParseAngleText(const std::string& text, int32_t& x3, int32_t& y3, int32_t& x4, int32_t& y4, double& angle) {
  std::string rest;
  const std::vector<std::string> f = splitFields(text, 4, rest);
  x3 = integerField(f, 0);
  y3 = integerField(f, 1);
  x4 = integerField(f, 2);
  y4 = integerField(f, 3);
  angle = f.size() == 4 ? ParseMeasureValue(rest) : 0;
}

double ParseMeasureValue(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && isBlank(text[i])) ++i;
  if (i < text.size() && text[i] == '+') ++i;
  double value = 0;
  const auto result = std::from_chars(text.data() + i, text.data() + text.size(), value, std::chars_format::general);
  if (result.ec != std::errc() || !std::isfinite(value)) return 0;
  return value;
}

void ParseDensityText(const std::string& text, int32_t& minimum, int32_t& maximum, int32_t& mean) {
  std::string rest;
  const std::vector<std::string> f = splitFields(text, 2, rest);
  minimum = integerField(f, 0);
  maximum = integerField(f, 1);
  mean = f.size() == 2 ? ReadEntryInteger(rest) : 0;
}

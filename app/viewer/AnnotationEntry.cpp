/*
 * Writes and reads annotations as one line of text: the tool number, four coordinates and a free
 * text, with a separator between them. The text of an angle or density annotation is itself such a
 * list, taken apart by a second parser. The parsers share splitFields and readInteger, and report
 * no errors: a missing or unreadable number becomes 0.
 */
#include "AnnotationEntry.h"

#include "SysUtils.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

const char* const kAnnotationSeparator = "\xC2\xA6";
const char* const kOpenAnnotationText = "_";

namespace {

// The size of the Field array; splitFields does not check against it, so no caller may ask for
// more.
constexpr size_t kMostFields = 5;

// The fields of a line that a separator closes, at most count of them, as
// views into the line, and the text after the last of those count separators
// (empty when the line has fewer).
struct TFields {
  size_t Count = 0;
  std::string_view Field[kMostFields];
  std::string_view Rest;
};

TFields splitFields(std::string_view line, size_t count) {
  TFields f;
  const std::string_view separator = kAnnotationSeparator;
  size_t start = 0;
  while (f.Count < count) {
    const size_t at = line.find(separator, start);
    // An unclosed last piece is dropped, not kept as a field or as Rest. "7¦1¦2" split for five
    // fields holds just 7 and 1, so the 2 is lost and y1 reads as 0.
    if (at == std::string_view::npos) return f;
    f.Field[f.Count++] = line.substr(start, at - start);
    start = at + separator.size();
  }
  f.Rest = line.substr(start);
  return f;
}

bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int32_t readInteger(std::string_view field) {
  // One beyond the largest value, so that the smallest negative one still fits.
  constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  size_t i = 0;
  while (i < field.size() && isBlank(field[i])) ++i;
  bool negative = false;
  if (i < field.size() && (field[i] == '-' || field[i] == '+')) negative = field[i++] == '-';
  int64_t value = 0;
  for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i) {
    value = value * 10 + (field[i] - '0');
    // Capping after each digit keeps long digit strings from overflowing the 64-bit value.
    // "99999999999" ends as 2147483647 and, with a minus sign, as -2147483648.
    if (value > kLimit) value = kLimit;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(value);
}

// Field k, or 0 when no separator closes it.
int32_t integerField(const TFields& fields, size_t k) { return k < fields.Count ? readInteger(fields.Field[k]) : 0; }

}  // namespace

std::string WriteAnnotationEntry(int32_t tool, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                 const std::string& text) {
  std::string entry = std::to_string(tool);
  for (int32_t value : {x1, y1, x2, y2}) entry += kAnnotationSeparator + std::to_string(value);
  // The text goes last and unescaped: the parser stops after five separators, so further ones in
  // the text survive.
  return entry + kAnnotationSeparator + text;
}

std::string MeasureValueText(double value) { return FormatFloat("0.00", value, TFormatSettings{}); }

int32_t ReadEntryInteger(const std::string& field) { return readInteger(field); }

int32_t ParseAnnotationEntry(const std::string& entry, int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2,
                             std::string& text) {
  const TFields f = splitFields(entry, 5);
  x1 = integerField(f, 1);
  y1 = integerField(f, 2);
  x2 = integerField(f, 3);
  y2 = integerField(f, 4);
  const int32_t tool = integerField(f, 0);
  text.assign(f.Rest);
  return tool;
}

void ParseAngleText(const std::string& text, int32_t& x3, int32_t& y3, int32_t& x4, int32_t& y4, double& angle) {
  const TFields f = splitFields(text, 4);
  x3 = integerField(f, 0);
  y3 = integerField(f, 1);
  x4 = integerField(f, 2);
  y4 = integerField(f, 3);
  angle = f.Count == 4 ? ParseMeasureValue(std::string(f.Rest)) : 0;
}

double ParseMeasureValue(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && isBlank(text[i])) ++i;
  // std::from_chars accepts neither leading blanks nor a plus sign, so both are skipped by hand.
  if (i < text.size() && text[i] == '+') ++i;
  double value = 0;
  const auto result = std::from_chars(text.data() + i, text.data() + text.size(), value, std::chars_format::general);
  // std::from_chars also reads "inf" and "nan", hence the finite check. Text after the number is
  // ignored: "12.50 mm" gives 12.5.
  if (result.ec != std::errc() || !std::isfinite(value)) return 0;
  return value;
}

void ParseDensityText(const std::string& text, int32_t& minimum, int32_t& maximum, int32_t& mean) {
  const TFields f = splitFields(text, 2);
  minimum = integerField(f, 0);
  maximum = integerField(f, 1);
  // The mean has no closing separator and so comes from Rest: "10¦200¦85" gives 10, 200 and 85.
  mean = f.Count == 2 ? readInteger(f.Rest) : 0;
}

/*
 * Cuts and reads text within fixed limits of bytes or number range.
 */
#include "CoreText.h"

#include <algorithm>
#include <climits>
#include <cstring>

std::string FixedText(const char* text, size_t capacity) { return std::string(text, strnlen(text, capacity)); }

std::string Utf8Prefix(const std::string& text, size_t bytes) {
  if (text.size() <= bytes) return text;
  // Steps back over continuation bytes: "aé" cut at 2 bytes would split the "é", so end drops to 1
  // and "a" remains.
  size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

int32_t LeadingInt32(const std::string& text, bool withSign) {
  size_t i = text.find_first_not_of(" \t");
  if (i == std::string::npos) return 0;
  bool negative = false;
  if (withSign && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int64_t value = 0;
  // Capping at 2147483648 keeps long digit runs from overflowing, yet lets "-2147483648" through;
  // without the minus it is clamped to 2147483647.
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    value = std::min<int64_t>(value * 10 + (text[i] - '0'), int64_t{INT32_MAX} + 1);
  value = negative ? -value : value;
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

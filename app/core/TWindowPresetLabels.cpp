/*
 * Parses an optional sign and the digits after it, stopping at the first other character.
 */
#include "TWindowPresetLabels.h"

#include <algorithm>
#include <limits>

int32_t TWindowPresetLabels::LeadingNumber(const std::string& Caption) {
  constexpr int64_t lowest = std::numeric_limits<int32_t>::min();
  constexpr int64_t highest = std::numeric_limits<int32_t>::max();
  size_t i = 0;
  bool negative = false;
  if (!Caption.empty() && (Caption[0] == '-' || Caption[0] == '+')) negative = Caption[i++] == '-';
  int64_t value = 0;
  // The cap at highest + 1 prevents 64-bit overflow, yet still lets -2147483648 through.
  for (; i < Caption.size() && Caption[i] >= '0' && Caption[i] <= '9'; ++i)
    value = std::min(value * 10 + (Caption[i] - '0'), highest + 1);
  return static_cast<int32_t>(std::clamp(negative ? -value : value, lowest, highest));
}

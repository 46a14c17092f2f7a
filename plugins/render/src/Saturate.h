#pragma once
// Numbers put into the int32 fields of the library's records.
#include <cmath>
#include <cstdint>

namespace render {

// Truncated toward zero and held to the int32 range; 0 for a value that is no number.
inline int32_t saturatedInt32(double value) {
  if (!std::isfinite(value)) return 0;
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(value);
}

}  // namespace render

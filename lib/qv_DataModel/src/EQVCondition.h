#pragma once
#include <cstdint>

// Operators of a simple condition; the comparers use them as compare modes.
enum class EQVCondition : int16_t {
  EQUAL = 0,
  EXISTS = 1,
  EXISTS_WITH_VALUE = 2,
  GREATER = 3,
  GREATER_OR_EQUAL = 4,
  LIKE = 5,
  SMALLER = 6,
  SMALLER_OR_EQUAL = 7,
  NOT_LIKE = 8
};

#pragma once
#include <cstdint>

// How an element's value is compared; one byte on every data element.
enum class EQVDataValueType : uint8_t {
  NONE = 0,
  TEXT = 1,
  SINT16 = 2,
  UINT16 = 3,
  SINT32 = 4,
  UINT32 = 5,
  SINT64 = 6,
  FLOAT32 = 7,
  FLOAT64 = 8,
  DATE = 9,
  TIME = 10,
  DATETIME = 11,
  PERSON_NAME = 12
};

#pragma once
#include <cstdint>

// The kind of a simple condition's compare value; unknown names are 255.
enum class EQVValueType : uint8_t { CONSTANT = 0, CALCULATION = 1, EVENTTYPE = 2 };

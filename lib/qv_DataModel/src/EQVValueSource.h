#pragma once
#include <cstdint>

// The dataset a simple condition reads; unknown names are 255 and read none.
enum class EQVValueSource : uint8_t { DCMFILE = 0, EVTDATASET = 1, CONDITION = 2 };

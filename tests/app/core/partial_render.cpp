// A rendering library that exports only two of the entries, for the binding tests.
#include "RenderRecords.h"

#include <cstring>

#define RL_EXPORT extern "C" __attribute__((visibility("default")))

RL_EXPORT int16_t P_GetDOString(TDatasetHandle*, uint16_t, uint16_t, char* buffer, int32_t size) {
  if (!buffer || size < 8) return RL_ERR_ARGUMENT;
  std::strcpy(buffer, "partial");
  return 7;
}

RL_EXPORT int16_t P_FreeOffisDataset(TDatasetHandle*) { return RL_OK; }

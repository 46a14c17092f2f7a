#pragma once
// Header queries of the rendering library.
#include "RenderRecords.h"

namespace render {

// With RL_HEADER_CHECK_WHOLE in flags: from a parse of its own, and
// RL_WARN_INCOMPLETE for a file that ends early.
int16_t fillHeaderInfo(TDatasetHandle* handle, THeaderInfo* header, int32_t flags);
int16_t getString(TDatasetHandle* handle, uint16_t group, uint16_t element, char* buffer, int32_t size);
int16_t getInt(TDatasetHandle* handle, uint16_t group, uint16_t element, int32_t* value);
int16_t getLookupTable(TDatasetHandle* handle, uint16_t group, uint16_t element, int32_t item, uint16_t* table,
                       int32_t* count, int32_t* bits);

// Entries of the caller's lookup-table area (100,000 bytes).
constexpr int32_t kMaxTableEntries = 50000;

}  // namespace render

// A stand-in for RERAZ.so that records what the viewer calls: the fifteen entries, each
// appending a line to a log, and the records of the last AddSeries copied. Built once
// with every entry and once without SetPalette.
#include "Volume3dRecords.h"

#include <cstring>
#include <string>
#include <vector>

// C linkage keeps the plain names, so the entries can be looked up by name, and default visibility
// exports them even if the build hides symbols.
#define XL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
std::string g_log;
// Copies, so they stay readable after the caller has released its own array.
std::vector<TMPRImageRecord> g_records;
int16_t g_optCount = 0;
void log(const std::string& line) { g_log += line + "\n"; }
}  // namespace

// What the tests read and set.
XL_EXPORT const char* RecordedCalls() { return g_log.c_str(); }
// Empties the log alone; the copied records and the preset image count stay. A pointer fetched
// earlier from RecordedCalls must not be used after this or after another logged call.
XL_EXPORT void ClearRecordedCalls() { g_log.clear(); }
XL_EXPORT int32_t RecordedRecordCount() { return static_cast<int32_t>(g_records.size()); }
// The index must lie between 0 and RecordedRecordCount() - 1. The pointer holds until the next
// AddSeries replaces the records.
XL_EXPORT const TMPRImageRecord* RecordedRecord(int32_t i) { return &g_records[static_cast<size_t>(i)]; }
XL_EXPORT void SetOptImageCount(int16_t n) { g_optCount = n; }

XL_EXPORT int16_t InitD3D(void*, intptr_t, int32_t w, int32_t h, int32_t) {
  log("InitD3D " + std::to_string(w) + "x" + std::to_string(h));
  return 0;
}
XL_EXPORT void NewD3DWindowsize(int32_t w, int32_t h) { log("NewD3DWindowsize " + std::to_string(w) + "x" + std::to_string(h)); }
XL_EXPORT void GetFeatures(void*) { log("GetFeatures"); }
XL_EXPORT void SetPatientData(const void* block) {
  const auto* b = static_cast<const TPatientDataBlock*>(block);
  log(std::string("SetPatientData ") + b->Name + "|" + b->BirthDate + "|" + b->StudyDate);
}
XL_EXPORT int16_t RenderScene() {
  log("RenderScene");
  return 0;
}
// Leaves no line in the log, and neither does ValidateSeries.
XL_EXPORT void SetDisplayProperties() {}
// The size is logged but not used as a stride: the copy steps by TMPRImageRecord as compiled here.
XL_EXPORT void AddSeries(const TMPRImageRecord* records, int32_t size, int32_t count, int32_t slot) {
  log("AddSeries " + std::to_string(size) + " " + std::to_string(count) + " " + std::to_string(slot));
  g_records.assign(records, records + count);
}
XL_EXPORT void RemoveSeries(int32_t slot) { log("RemoveSeries " + std::to_string(slot)); }
// Logs whether an array or null came in and returns 0, while the sagittal entry returns the count
// it was given: 12 gives 12.
XL_EXPORT int16_t ReconstructSeries_COR_from_TRA(TMPRImageRecord* records, int32_t, int32_t count, int32_t slot) {
  log(std::string("ReconstructCor ") + (records ? "array " : "null ") + std::to_string(count) + " " + std::to_string(slot));
  return 0;
}
XL_EXPORT int16_t ReconstructSeries_SAG_from_TRA(TMPRImageRecord* records, int32_t, int32_t count, int32_t slot) {
  log(std::string("ReconstructSag ") + (records ? "array " : "null ") + std::to_string(count) + " " + std::to_string(slot));
  return static_cast<int16_t>(count);
}
XL_EXPORT int32_t GetOrientation(int32_t slot) {
  log("GetOrientation " + std::to_string(slot));
  return 0;
}
XL_EXPORT void SetMode(int32_t mode) { log("SetMode " + std::to_string(mode)); }
// Returns the preset number whatever is asked for, and 0 until a test sets one.
XL_EXPORT int16_t GetOptImageCount(int32_t which) {
  log("GetOptImageCount " + std::to_string(which));
  return g_optCount;
}
#ifndef RERAZ_WITHOUT_SET_PALETTE
// In the build without this entry the symbol is absent, so a lookup by name fails.
XL_EXPORT void SetPalette(int32_t n) { log("SetPalette " + std::to_string(n)); }
#endif
XL_EXPORT int32_t ValidateSeries() { return 0; }

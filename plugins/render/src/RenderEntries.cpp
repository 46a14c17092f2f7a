// The entries of the rendering library, bound by name. Nothing thrown inside
// crosses into the host.
#include "FrameConverter.h"
#include "DisplayLut.h"
#include "HeaderQueries.h"
#include "ImageGeometry.h"
#include "RenderDataset.h"
#include "RenderRecords.h"

#include <new>
#include <type_traits>

// C linkage keeps each name unmangled so a lookup by name finds it, and default visibility exports
// it even when the build hides symbols.
#define RL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Runs the body and passes its status through, turning an exception into an error code. As the
// function is noexcept, anything escaping the handlers would end the process, so a new entry
// belongs inside it too.
template <typename F>
int16_t guarded(F&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    // This handler must stand before the catch-all, which would otherwise report a failed
    // allocation as an internal error.
    return RL_ERR_MEMORY;
  } catch (...) {
    return RL_ERR_INTERNAL;
  }
}

}  // namespace

RL_EXPORT int16_t P_GetDOHeaderInfoEx(TDatasetHandle* dataset, THeaderInfo* header, int32_t flags) {
  // Capturing by reference is enough here and in the entries below, because guarded runs the
  // lambda before the entry's parameters go away.
  return guarded([&] { return render::fillHeaderInfo(dataset, header, flags); });
}

RL_EXPORT int16_t PV_DO2LEAD(TDatasetHandle* dataset, TDisplayBitmap* bitmap, TConvertParams* convert,
                             TWindowParams* window) {
  // With File the window comes from the file, or from the pixel range when the file has none; the
  // record's own numbers do not choose it.
  return guarded([&] { return render::convertFrame(dataset, bitmap, convert, window, render::WindowSource::File); });
}

RL_EXPORT int16_t P_ChangeCW(TDatasetHandle* dataset, TDisplayBitmap* bitmap, TConvertParams* convert,
                             TWindowParams* window) {
  // The same conversion as PV_DO2LEAD, but with Given the record's window is used, and
  // chooseWindow reports none back.
  return guarded([&] { return render::convertFrame(dataset, bitmap, convert, window, render::WindowSource::Given); });
}

RL_EXPORT int16_t P_GetDOString(TDatasetHandle* dataset, uint16_t group, uint16_t element, char* buffer,
                                int32_t size) {
  return guarded([&] { return render::getString(dataset, group, element, buffer, size); });
}

RL_EXPORT int16_t P_GetDOSeq(TDatasetHandle* dataset, uint16_t group, uint16_t element, int32_t item,
                             uint16_t* table, int32_t* count, int32_t* bits) {
  return guarded([&] { return render::getLookupTable(dataset, group, element, item, table, count, bits); });
}

RL_EXPORT int16_t P_GetDOInt(TDatasetHandle* dataset, uint16_t group, uint16_t element, int32_t* value) {
  return guarded([&] { return render::getInt(dataset, group, element, value); });
}

RL_EXPORT int16_t P_FreeOffisDataset(TDatasetHandle* dataset) {
  return guarded([&] {
    render::RenderDataset::release(dataset);
    // The braces give the lambda an int16_t result, which guarded returns. The call has no status
    // of its own to pass on, so only an exception yields another code.
    return int16_t{RL_OK};
  });
}

// The window record is unnamed because it is not read; it stays in the list so that the signature
// matches P_Density_t.
RL_EXPORT int16_t P_Density(TDatasetHandle* dataset, TConvertParams* convert, TWindowParams*,
                            TDensityRecord* density) {
  return guarded([&] { return render::density(dataset, convert, density); });
}

RL_EXPORT int16_t P_IsScout(TDatasetHandle* dataset) {
  return guarded([&] { return render::isScout(dataset); });
}

RL_EXPORT int16_t P_GetPatOrientation(TDatasetHandle* dataset, char* labels, char* text) {
  return guarded([&] { return render::patientOrientation(dataset, labels, text); });
}

// Nine integers before lineWidth and one after it are ignored, yet they must stay: without them
// the later arguments would be taken from the wrong places.
RL_EXPORT int16_t P_AddScanLines(const TScanLineSink* sink, TScoutLineRecord* record, int32_t, int32_t, int32_t,
                                 int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t lineWidth, int32_t,
                                 float scaleX, float scaleY, const int16_t* netTransform) {
  return guarded([&] { return render::addScanLine(sink, record, lineWidth, scaleX, scaleY, netTransform); });
}

RL_EXPORT int16_t P_SetDefaultColors(uint32_t colour0, uint32_t colour1, uint32_t colour2) {
  return guarded([&] { return render::setLineColours(colour0, colour1, colour2); });
}

RL_EXPORT int16_t P_ReadLUT(int32_t kind, const char* fileName) {
  return guarded([&] { return render::readDisplayLuts(kind, fileName); });
}

RL_EXPORT int16_t P_SetLUTIndex(int32_t index) {
  return guarded([&] { return render::selectDisplayLut(index); });
}

// Bound by the program but never called through its table.
RL_EXPORT int16_t InsertScale(void) { return 0; }
RL_EXPORT int16_t P_NormalizeColors(void) { return 0; }
// The handle is not looked at, so the answer is 0 for a null one too.
RL_EXPORT int16_t P_GetDOImVrLittleEndian(TDatasetHandle*) { return 0; }

// C names carry no parameter types, so neither the linker nor a lookup by name notices a changed
// signature. These checks stop the build instead; a new entry needs its own line.
static_assert(std::is_same_v<decltype(&P_GetDOHeaderInfoEx), P_GetDOHeaderInfoEx_t>);
static_assert(std::is_same_v<decltype(&PV_DO2LEAD), PV_DO2LEAD_t>);
static_assert(std::is_same_v<decltype(&P_ChangeCW), P_ChangeCW_t>);
static_assert(std::is_same_v<decltype(&P_GetDOString), P_GetDOString_t>);
static_assert(std::is_same_v<decltype(&P_GetDOSeq), P_GetDOSeq_t>);
static_assert(std::is_same_v<decltype(&P_GetDOInt), P_GetDOInt_t>);
static_assert(std::is_same_v<decltype(&P_FreeOffisDataset), P_FreeOffisDataset_t>);
static_assert(std::is_same_v<decltype(&P_Density), P_Density_t>);
static_assert(std::is_same_v<decltype(&P_IsScout), P_IsScout_t>);
static_assert(std::is_same_v<decltype(&P_GetPatOrientation), P_GetPatOrientation_t>);
// A miscounted unnamed integer among the sixteen parameters would be caught here.
static_assert(std::is_same_v<decltype(&P_AddScanLines), P_AddScanLines_t>);
static_assert(std::is_same_v<decltype(&P_SetDefaultColors), P_SetDefaultColors_t>);
static_assert(std::is_same_v<decltype(&P_ReadLUT), P_ReadLUT_t>);
static_assert(std::is_same_v<decltype(&P_SetLUTIndex), P_SetLUTIndex_t>);
static_assert(std::is_same_v<decltype(&InsertScale), InsertScale_t>);
static_assert(std::is_same_v<decltype(&P_NormalizeColors), P_NormalizeColors_t>);
static_assert(std::is_same_v<decltype(&P_GetDOImVrLittleEndian), P_GetDOImVrLittleEndian_t>);

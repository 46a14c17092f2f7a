#pragma once
// Orientation labels, scout lines and density: the geometry and measurement
// entries of the rendering library.
#include "RenderRecords.h"

namespace render {

int16_t patientOrientation(TDatasetHandle* handle, char* labels, char* text);
int16_t density(TDatasetHandle* handle, const TConvertParams* convert, TDensityRecord* record);
int16_t isScout(TDatasetHandle* handle);
int16_t setLineColours(uint32_t colour0, uint32_t colour1, uint32_t colour2);
int16_t addScanLine(const TScanLineSink* sink, const TScoutLineRecord* record, int32_t lineWidth, float scaleX,
                    float scaleY, const int16_t* netTransform);

}  // namespace render

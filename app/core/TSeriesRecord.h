#pragma once
// What the store keeps about the series in one slot.
#include "BrowserKey.h"

#include <cstdint>
#include <string>

struct TSeriesRecord {
  int32_t ImageCount = 0;          // images 1 .. ImageCount are loaded
  uint8_t SliceSeries = 0;         // image 1 is MR, CT or PT
  uint8_t ScoutSeries = 0;         // the series is a scout series
  uint8_t ScanLinesAllImages = 0;  // copy of the setting when the series opened with its scouts
  std::string BodyPart;            // (0018,0015)
  std::string Description;         // (0008,103E)
  int32_t SeriesNumber = 0;        // (0020,0011)
  std::string SeriesUid;           // (0020,000E), else the series number as text
  int32_t AcquisitionNumber = 0;   // (0020,0012)
  int32_t ScoutImage = -1;         // image of the next slot shown as the scout; -1 = none
  uint8_t ScoutAllLines = 0;       // copy of the setting when the first slice image loaded
  TBrowserKey BrowserKey;          // key of the browser item the series was opened from; of scouts
                                   // only its patient item
  uint8_t Linked = 0;              // takes part in linked stepping, zoom and window
  uint8_t EdgeEnhance = 0;
  int32_t EdgeDivisor = 12;
  int32_t EdgeMatrixBase = 1;
};

// The ranges of the edge-enhancement values: the divisor of the edge filter is never 0.
constexpr int32_t EdgeValueLowest = 1;
constexpr int32_t EdgeDivisorHighest = 32;
constexpr int32_t EdgeMatrixBaseHighest = 64;

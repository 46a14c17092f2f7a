#pragma once
// What the store keeps about one loaded image besides its file, header and
// frame bitmaps: flags, geometry, window, zoom and pan, annotations and its
// two filled overlay layouts.
#include "RenderRecords.h"
#include "TOverlayLayout.h"

#include <cstdint>
#include <string>
#include <vector>

// The patient-orientation labels of an image as the rendering library gives
// them: top, bottom, left and right, 8 bytes each, zero-terminated.
struct TOrientationLabels {
  int16_t Result = -1;   // the library's result; below 0: the image has none
  char Labels[32] = {};
  const char* Label(int k) const { return Labels + 8 * k; }
};

struct TImageRecord {
  uint8_t ErrorImage = 0;       // the error image stands in for a file that cannot be converted
  uint8_t Active = 0;           // the active image of its viewport
  uint8_t Selected = 0;         // takes part in series-wide operations
  uint8_t Inverted = 0;
  uint8_t PatientProtocol = 0;  // series description "patient protocol"
  // Four pairs of an applied mark and a kind recording the flips and rotations;
  // index k holds entry k + 1 of the coding. Entry k = k reads as nothing applied.
  int16_t TransformHistory[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  float PixelSpacing = 0;
  std::string ReferenceUid;     // first referenced SOP instance UID of the file, or ""
  std::string SopInstanceUid;
  std::string FrameOfReferenceUid;
  std::string StudyInstanceUid;
  std::vector<std::string> ReferencedUids;
  std::vector<std::string> ScoutImages;  // on image 1: scout candidates of the next slot, best first
  std::vector<std::string> Annotations;  // one annotation entry per line
  int32_t HeaderValue = 0;
  int32_t ImageNumber = 0;
  float ImagePosition[3] = {0, 0, 0};
  float ImageOrientation[6] = {0, 0, 0, 0, 0, 0};
  float SpacingRow = 0;
  float SpacingColumn = 0;
  int16_t Rows = 0;
  int16_t Columns = 0;
  int32_t PanX = 0;
  int32_t PanY = 0;
  int32_t FileCentre = 0;       // the window the image got at load
  int32_t FileWidth = 0;
  int32_t BitmapColumns = 0;
  int32_t BitmapRows = 0;
  uint8_t Reduced = 0;          // a reduced image: spacings times 4
  int32_t ZoomIncrement = 0;
  int32_t FitPercent = 0;
  uint8_t RenderMark = 0;
  int32_t PrintDpi = 0;         // printer resolution while printing; 0 = 300 dpi
  double SliceLocation = 0;
  int32_t CurrentFrame = 0;
  // The pause between frames that the file's frame rate gives, in milliseconds
  // (0 to 500); -1 when the file gives none (TImageLoader::CineDelayOf).
  int32_t RecordedCineDelay = -1;
  // Frames of the image; TImageStore::SetFrameCount keeps it equal to the
  // frame bitmaps' count once the image is loaded.
  int32_t FrameCount = 0;
  TOverlayLayout ScreenOverlay;
  TOverlayLayout PrintOverlay;
  uint8_t RenderDone = 0;
  uint8_t Converted = 0;
  // The orientation labels, read once per loaded file (TImageLoader::OrientationLabels).
  TOrientationLabels Orientation;
  uint8_t OrientationRead = 0;

  // Position, orientation and spacing as the rendering library takes them.
  TImageGeometry Geometry() const {
    TImageGeometry g{};
    for (int i = 0; i < 3; ++i) g.Position[i] = ImagePosition[i];
    for (int i = 0; i < 6; ++i) g.Orientation[i] = ImageOrientation[i];
    g.SpacingRow = SpacingRow;
    g.SpacingColumn = SpacingColumn;
    return g;
  }
};

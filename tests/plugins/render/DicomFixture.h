#pragma once
// DICOM files written by DCMTK for the rendering library's tests.
#include "RenderRecords.h"

#include <dcmtk/dcmdata/dcfilefo.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// The library's entries, linked into the tests from its static build.
extern "C" {
int16_t P_GetDOHeaderInfoEx(TDatasetHandle*, THeaderInfo*, int32_t);
int16_t PV_DO2LEAD(TDatasetHandle*, TDisplayBitmap*, TConvertParams*, TWindowParams*);
int16_t P_ChangeCW(TDatasetHandle*, TDisplayBitmap*, TConvertParams*, TWindowParams*);
int16_t P_GetDOString(TDatasetHandle*, uint16_t, uint16_t, char*, int32_t);
int16_t P_GetDOInt(TDatasetHandle*, uint16_t, uint16_t, int32_t*);
int16_t P_GetDOSeq(TDatasetHandle*, uint16_t, uint16_t, int32_t, uint16_t*, int32_t*, int32_t*);
int16_t P_FreeOffisDataset(TDatasetHandle*);
int16_t P_Density(TDatasetHandle*, TConvertParams*, TWindowParams*, TDensityRecord*);
int16_t P_IsScout(TDatasetHandle*);
int16_t P_GetPatOrientation(TDatasetHandle*, char*, char*);
int16_t P_AddScanLines(const TScanLineSink*, TScoutLineRecord*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                       int32_t, int32_t, int32_t, int32_t, int32_t, float, float, const int16_t*);
int16_t P_SetDefaultColors(uint32_t, uint32_t, uint32_t);
int16_t P_ReadLUT(int32_t, const char*);
int16_t P_SetLUTIndex(int32_t);
}

namespace fixture {

struct Image {
  std::string modality = "CT";
  uint16_t rows = 4;
  uint16_t columns = 4;
  uint16_t bitsAllocated = 16;
  bool signedPixels = true;
  std::string photometric = "MONOCHROME2";  // or MONOCHROME1, RGB
  int32_t frames = 1;
  // rows x columns x frames (x 3 for RGB), stored values; 32-bit ones as their bit pattern
  std::vector<int32_t> values;
  bool window = false;
  double centre = 0, width = 0;
  double slope = 1, intercept = 0;
};

// A complete file of the image with patient and study data.
DcmFileFormat make(const Image& image);
// The bytes of a file as saved by DCMTK (EWM_dataset: the bare dataset).
std::vector<uint8_t> bytes(DcmFileFormat& file, E_TransferSyntax xfer = EXS_LittleEndianExplicit,
                           E_FileWriteMode mode = EWM_fileformat);
std::vector<uint8_t> bytes(const Image& image);

// A dataset handle over bytes it keeps; the library's parse is released on destruction.
class Handle {
public:
  explicit Handle(std::vector<uint8_t> data);
  ~Handle();
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  TDatasetHandle* get() { return &m_handle; }
  std::vector<uint8_t>& data() { return m_data; }

private:
  std::vector<uint8_t> m_data;
  TDatasetHandle m_handle{};
};

// A display bitmap record freed on destruction.
struct Bitmap {
  TDisplayBitmap bmp{};
  ~Bitmap() { FreeDisplayBitmap(&bmp); }
  uint8_t grey(int32_t x, int32_t y) const { return static_cast<uint8_t>(DisplayBitmapPixel(&bmp, x, y)); }
};

// Every entry on the bytes, as the program calls them for a file: the header, its
// check as a whole file, a text, a number, a lookup table, frame 0 with the file's
// window and with another, a density.
void callEveryEntry(std::vector<uint8_t> data);

// Runs the test of this program named filter again in a process of its own, with
// marker=1 and asanOptions (added to the sanitizer's options) in its environment;
// fails when it ends by a signal, with a status other than 0, or past the deadline.
void runAlone(const std::string& filter, const char* marker, const std::string& asanOptions,
              std::chrono::seconds deadline);

}  // namespace fixture

#pragma once
// Reads the bytes of a dataset handle with DCMTK. What was read of a truncated
// or damaged file is kept, but no element whose value would be longer than the
// bytes (or than what a deflated file inflated to).
#include <cstdint>
#include <memory>

class DcmFileFormat;

namespace render {

struct DatasetReading {
  std::unique_ptr<DcmFileFormat> file;  // null: no DICOM data
  bool truncated = false;               // the reading stopped early
  // Encapsulated pixel data without their sequence delimiter: the bytes may end
  // behind a whole fragment. The reading takes them as they are.
  bool undelimited = false;
  // A reading of the header alone: the pixel data's header was there (its value is
  // left in the bytes, and only its length is checked against them).
  bool pixelHeader = false;
};

// With headerOnly, the pixel data element is not read: its declared length (or the
// fragments of encapsulated data) is checked against the bytes, for the check of a
// whole file.
DatasetReading readDataset(const uint8_t* bytes, uint64_t size, bool headerOnly = false);

}  // namespace render

#pragma once
// Reads the bytes of a dataset handle with DCMTK. What was read of a truncated
// or damaged file is kept.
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
  // No value read can be longer: the bytes, or what a deflated file inflated to.
  uint64_t lengthBound = 0;
};

DatasetReading readDataset(const uint8_t* bytes, uint64_t size);

}  // namespace render

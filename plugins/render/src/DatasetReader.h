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
  // No value read can be longer: the bytes, or what a deflated file inflated to.
  uint64_t lengthBound = 0;
};

DatasetReading readDataset(const uint8_t* bytes, uint64_t size);

}  // namespace render

#include "DatasetReader.h"

#include "MemoryInputStream.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcmetinf.h>
#include <dcmtk/dcmdata/dcvr.h>
#include <dcmtk/dcmdata/dcxfer.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

namespace render {

namespace {

constexpr uint64_t kPreambleSize = 128;
constexpr uint64_t kMetaStart = kPreambleSize + 4;
// Values longer than this stay in the bytes until they are used.
constexpr Uint32 kMaxReadLength = 4096;

uint16_t little16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint16_t big16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
uint32_t little32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

bool hasPreamble(const uint8_t* bytes, uint64_t size) {
  return size >= kMetaStart && std::memcmp(bytes + kPreambleSize, "DICM", 4) == 0;
}

// DICOM data: a file with preamble and "DICM", or a bare dataset that starts
// with a command, meta or identifying group element.
bool looksLikeDicom(const uint8_t* bytes, uint64_t size) {
  if (hasPreamble(bytes, size)) return true;
  if (size < 8) return false;
  for (uint16_t group : {little16(bytes), big16(bytes)})
    if (group == 0x0000 || group == 0x0002 || group == 0x0008) return true;
  return false;
}

// Two upper-case letters that name a VR.
bool isVr(const uint8_t* p) {
  const char name[3] = {static_cast<char>(p[0]), static_cast<char>(p[1]), '\0'};
  return std::isupper(p[0]) && std::isupper(p[1]) && DcmVR(name).isStandard();
}

// Where the dataset starts behind the meta header (explicit VR little endian);
// false when the bytes end before it.
bool datasetStart(const uint8_t* bytes, uint64_t size, uint64_t& start) {
  uint64_t pos = kMetaStart;
  while (pos + 8 <= size && little16(bytes + pos) == 0x0002) {
    const DcmVR vr(std::string(reinterpret_cast<const char*>(bytes + pos + 4), 2).c_str());
    if (vr.usesExtendedLengthEncoding()) {
      if (pos + 12 > size) return false;
      pos += 12 + uint64_t{little32(bytes + pos + 8)};
    } else {
      pos += 8 + uint64_t{little16(bytes + pos + 6)};
    }
  }
  start = pos;
  return pos + 8 <= size;
}

// The meta header names an explicit VR transfer syntax, but the first element
// of the dataset carries no VR: some writers put implicit VR data there.
bool implicitUnderExplicit(DcmFileFormat& file, const uint8_t* bytes, uint64_t size, uint64_t& start) {
  OFString uid;
  if (!hasPreamble(bytes, size) || file.getMetaInfo()->findAndGetOFString(DCM_TransferSyntaxUID, uid).bad())
    return false;
  const DcmXfer xfer(uid.c_str());
  if (xfer.getXfer() == EXS_Unknown || !xfer.isExplicitVR() || xfer.getStreamCompression() != ESC_none) return false;
  return datasetStart(bytes, size, start) && !isVr(bytes + start + 4);
}

// Reads the dataset again, from start, as implicit VR little endian.
bool readImplicit(DcmFileFormat& file, const uint8_t* bytes, uint64_t size, uint64_t start) {
  DcmDataset* data = file.getDataset();
  data->clear();
  MemoryInputStream stream(bytes, size, start);
  data->transferInit();
  const OFCondition status = data->read(stream, EXS_LittleEndianImplicit, EGL_noChange, kMaxReadLength);
  data->transferEnd();
  return status.good() && data->card() > 0;
}

}  // namespace

DatasetReading readDataset(const uint8_t* bytes, uint64_t size) {
  DatasetReading reading;
  if (!looksLikeDicom(bytes, size)) return reading;
  auto file = std::make_unique<DcmFileFormat>();
  MemoryInputStream stream(bytes, size);
  file->transferInit();
  const OFCondition status = file->read(stream, EXS_Unknown, EGL_noChange, kMaxReadLength);
  file->transferEnd();
  reading.truncated = status.bad();
  reading.lengthBound = std::max<uint64_t>(size, static_cast<uint64_t>(stream.tell()));
  uint64_t start = 0;
  if (implicitUnderExplicit(*file, bytes, size, start)) {
    // Never an empty header that passes for a read one.
    if (!readImplicit(*file, bytes, size, start)) return reading;
    reading.truncated = false;
  }
  if (file->getDataset()->card() == 0) return reading;
  reading.file = std::move(file);
  return reading;
}

}  // namespace render

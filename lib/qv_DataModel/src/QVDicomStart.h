#pragma once
// The first bytes of DICOM data. A file is DICOM data when it has "DICM" behind a
// 128-byte preamble, or when it starts straight with a plausible element (a bare
// dataset): an even group up to the pixel data's, in either byte order, with a
// standard VR or an implicit length that fits the file. Anything else is refused
// from its first bytes, so that no parser walks a file of zeros or text element by
// element.
// Header only: the rendering library shares it without linking this library.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

// The bytes a caller reads to decide.
inline constexpr size_t kDicomStartBytes = 4096;

namespace qvdicomstart {

inline constexpr size_t kPreambleSize = 128;
inline constexpr size_t kMetaStart = kPreambleSize + 4;
inline constexpr uint32_t kUndefinedLength = 0xFFFFFFFF;

inline uint16_t little16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint16_t big16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
inline uint32_t little32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
inline uint32_t big32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

// The two letters of a standard VR; longLength is set for the VRs with a 32-bit length.
inline bool standardVr(const uint8_t* p, bool& longLength) {
  static const char* const kShort[] = {"AE", "AS", "AT", "CS", "DA", "DS", "DT", "FD", "FL", "IS",
                                       "LO", "LT", "PN", "SH", "SL", "SS", "ST", "TM", "UI", "UL", "US"};
  static const char* const kLong[] = {"OB", "OD", "OF", "OL", "OV", "OW", "SQ", "SV", "UC", "UN", "UR", "UT", "UV"};
  for (const char* vr : kShort) {
    if (p[0] == vr[0] && p[1] == vr[1]) {
      longLength = false;
      return true;
    }
  }
  for (const char* vr : kLong) {
    if (p[0] == vr[0] && p[1] == vr[1]) {
      longLength = true;
      return true;
    }
  }
  return false;
}

// An element header at p, read in the given byte order: an even group up to the
// pixel data's, and a standard VR or an implicit length that is undefined or fits
// the rest of the file. A group length element (xxxx,0000) holds 4 bytes, which
// refuses a file of zeros.
inline bool plausibleElement(const uint8_t* p, size_t available, uint64_t rest, bool bigEndian) {
  if (available < 8) return false;
  const uint16_t group = bigEndian ? big16(p) : little16(p);
  const uint16_t element = bigEndian ? big16(p + 2) : little16(p + 2);
  if (group % 2 != 0 || group > 0x7FE0) return false;
  bool longLength = false;
  if (standardVr(p + 4, longLength)) {
    if (element != 0) return true;
    const uint16_t length = bigEndian ? big16(p + 6) : little16(p + 6);
    return p[4] == 'U' && p[5] == 'L' && length == 4;
  }
  const uint32_t length = bigEndian ? big32(p + 4) : little32(p + 4);
  if (element == 0) return length == 4;
  return length == kUndefinedLength || length <= rest - 8;
}

}  // namespace qvdicomstart

// Two letters at p that name a standard VR; longLength, when given, is set for
// the VRs with a 32-bit length.
inline bool isStandardVr(const uint8_t* p, bool* longLength = nullptr) {
  bool isLong = false;
  const bool standard = qvdicomstart::standardVr(p, isLong);
  if (longLength) *longLength = isLong;
  return standard;
}

// The length of the header of a pixel data element (7FE0,0010) that ends where
// the count bytes at before end: 12 with an explicit VR of a 32-bit length, 8
// with an implicit VR; 0 when they end with no such header. Told to stop at the
// pixel data, the toolkit stops behind this header.
inline size_t pixelDataHeaderLength(const uint8_t* before, size_t count, bool bigEndian) {
  using namespace qvdicomstart;
  const auto isPixelTag = [&](const uint8_t* p) {
    return (bigEndian ? big16(p) : little16(p)) == 0x7FE0 && (bigEndian ? big16(p + 2) : little16(p + 2)) == 0x0010;
  };
  bool longLength = false;
  if (count >= 12 && isPixelTag(before + count - 12) && standardVr(before + count - 8, longLength) && longLength)
    return 12;
  return count >= 8 && isPixelTag(before + count - 8) ? 8 : 0;
}

// True for a file with "DICM" at offset 128.
inline bool hasDicomPreamble(const uint8_t* bytes, size_t available) {
  return available >= qvdicomstart::kMetaStart &&
         std::memcmp(bytes + qvdicomstart::kPreambleSize, "DICM", 4) == 0;
}

// Where the dataset of a file with preamble starts: behind the meta header
// (group 0002, explicit VR little endian, or implicit where a writer left out the
// VRs). False when the available bytes end before the dataset does start.
// deflated is set when the meta header names the deflated transfer syntax.
inline bool dicomDatasetStart(const uint8_t* bytes, size_t available, uint64_t& start, bool* deflated = nullptr) {
  using namespace qvdicomstart;
  static const char kDeflated[] = "1.2.840.10008.1.2.1.99";
  uint64_t pos = kMetaStart;
  if (deflated) *deflated = false;
  while (pos + 8 <= available && little16(bytes + pos) == 0x0002) {
    bool longLength = false;
    uint64_t value = pos + 8, length = 0;
    if (!standardVr(bytes + pos + 4, longLength)) {
      length = little32(bytes + pos + 4);
    } else if (longLength) {
      if (pos + 12 > available) return false;
      value = pos + 12;
      length = little32(bytes + pos + 8);
    } else {
      length = little16(bytes + pos + 6);
    }
    if (deflated && little16(bytes + pos + 2) == 0x0010 && value + length <= available &&
        length >= sizeof kDeflated - 1 && std::memcmp(bytes + value, kDeflated, sizeof kDeflated - 1) == 0)
      *deflated = true;
    pos = value + length;
  }
  start = pos;
  return pos + 8 <= available;
}

// Whether the first bytes of a file (available of its fileSize bytes) start DICOM
// data: "DICM" behind the preamble (and no zeros behind it), or a plausible first
// element of a bare dataset.
inline bool isDicomStart(const uint8_t* bytes, size_t available, uint64_t fileSize) {
  using namespace qvdicomstart;
  if (available > fileSize) available = static_cast<size_t>(fileSize);
  if (hasDicomPreamble(bytes, available)) {
    // Anything behind "DICM" but zeros: an element (0000,0000) of no length cannot
    // start the data, and a parser would walk such a file element by element.
    if (available < kMetaStart + 8) return true;
    static const uint8_t kZeros[8] = {};
    return std::memcmp(bytes + kMetaStart, kZeros, sizeof kZeros) != 0;
  }
  return plausibleElement(bytes, available, fileSize, false) || plausibleElement(bytes, available, fileSize, true);
}

#pragma once
// The first bytes of DICOM data, and how far a parse of its header may go.
// A file is DICOM data when it has "DICM" behind a 128-byte preamble and a
// plausible first element behind its meta header, or when it starts straight
// with two elements of a dataset (a bare dataset). Anything else is refused from
// its first bytes, so that no parser walks a foreign or damaged file element by
// element. Behind the first bytes, datasetParseEnd finds where the zeros of a
// damaged file begin, so that a parse stops there.
// Header only: the rendering library shares it without linking this library.
#include <cstddef>
#include <cstdint>
#include <cstring>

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

// How the elements of a dataset are written.
struct Encoding {
  bool bigEndian = false;
  bool explicitVr = true;
};

// One element header. Items and delimiters (group FFFE) have no VR; under an
// explicit VR, an element without a standard VR is read as an implicit one.
struct ElementHeader {
  uint16_t group = 0;
  uint16_t element = 0;
  uint32_t length = 0;
  uint32_t size = 0;  // bytes of the header itself
  bool standardVr = false;
  bool unknownVr = false;  // "UN": items of undefined length hold implicit VR little endian
  bool sequenceVr = false;
  uint32_t tag() const { return uint32_t{group} << 16 | element; }
};

// The header at p, of which available bytes are there; false when they end first.
inline bool readHeader(const uint8_t* p, size_t available, Encoding encoding, ElementHeader& header) {
  if (available < 8) return false;
  const bool big = encoding.bigEndian;
  header = ElementHeader();
  header.group = big ? big16(p) : little16(p);
  header.element = big ? big16(p + 2) : little16(p + 2);
  header.size = 8;
  bool longLength = false;
  if (header.group != 0xFFFE && encoding.explicitVr && standardVr(p + 4, longLength)) {
    header.standardVr = true;
    header.unknownVr = p[4] == 'U' && p[5] == 'N';
    header.sequenceVr = p[4] == 'S' && p[5] == 'Q';
    if (!longLength) {
      header.length = big ? big16(p + 6) : little16(p + 6);
      return true;
    }
    if (available < 12) return false;
    header.size = 12;
    header.length = big ? big32(p + 8) : little32(p + 8);
    return true;
  }
  header.length = big ? big32(p + 4) : little32(p + 4);
  return true;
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

// The groups that datasets start with: meta, identifying, patient, acquisition,
// relationship, image.
inline bool datasetStartGroup(uint16_t group) {
  return group == 0x0002 || group == 0x0008 || group == 0x0010 || group == 0x0018 || group == 0x0020 ||
         group == 0x0028;
}

// An element of the encoding at offset of a file of fileSize bytes: a standard VR
// under an explicit VR, else a length that is undefined or fits the file. A group
// length element (xxxx,0000) holds 4 bytes.
inline bool elementOfEncoding(const ElementHeader& header, uint64_t offset, uint64_t fileSize, Encoding encoding) {
  if (header.group == 0xFFFE || (header.element == 0 && header.length != 4)) return false;
  if (encoding.explicitVr) return header.standardVr;
  return header.length == kUndefinedLength || offset + header.size + header.length <= fileSize;
}

// A bare dataset in the encoding: its first element of a group that datasets start
// with, and behind it a second element with a higher tag (or the first item of a
// sequence of undefined length), or the end of a dataset of one element.
inline bool bareDatasetIn(const uint8_t* bytes, size_t available, uint64_t fileSize, Encoding encoding) {
  ElementHeader first, second;
  if (!readHeader(bytes, available, encoding, first) || !datasetStartGroup(first.group) ||
      !elementOfEncoding(first, 0, fileSize, encoding))
    return false;
  if (first.length == kUndefinedLength) {
    if (!readHeader(bytes + first.size, available - first.size, encoding, second)) return false;
    return second.group == 0xFFFE && (second.element == 0xE000 || second.element == 0xE0DD);
  }
  const uint64_t next = uint64_t{first.size} + first.length;
  if (next == fileSize) return next <= available;
  if (next >= available || !readHeader(bytes + next, available - static_cast<size_t>(next), encoding, second))
    return false;
  return second.tag() > first.tag() && elementOfEncoding(second, next, fileSize, encoding);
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

// What the meta header of a file with preamble says of its dataset.
struct DicomMetaFacts {
  uint64_t datasetStart = qvdicomstart::kMetaStart;
  bool deflated = false;
  bool bigEndian = false;
  bool implicitVr = false;
};

// Where the dataset of a file with preamble starts: behind the meta header
// (group 0002, explicit VR little endian, or implicit where a writer left out the
// VRs), and what its transfer syntax says. False when the available bytes end
// before the dataset does start.
inline bool dicomDatasetStart(const uint8_t* bytes, size_t available, DicomMetaFacts& facts) {
  using namespace qvdicomstart;
  const auto named = [](const uint8_t* value, uint64_t length, const char* uid) {
    const size_t n = std::strlen(uid);
    return (length == n || (length == n + 1 && value[n] == '\0')) && std::memcmp(value, uid, n) == 0;
  };
  facts = DicomMetaFacts();
  uint64_t pos = kMetaStart;
  while (pos + 8 <= available && little16(bytes + pos) == 0x0002) {
    ElementHeader header;
    if (!readHeader(bytes + pos, available - static_cast<size_t>(pos), Encoding{}, header)) return false;
    const uint64_t value = pos + header.size;
    if (header.element == 0x0010 && value + header.length <= available) {
      const uint8_t* uid = bytes + value;
      facts.deflated = named(uid, header.length, "1.2.840.10008.1.2.1.99");
      facts.bigEndian = named(uid, header.length, "1.2.840.10008.1.2.2");
      facts.implicitVr = named(uid, header.length, "1.2.840.10008.1.2");
    }
    pos = value + header.length;
  }
  facts.datasetStart = pos;
  return pos + 8 <= available;
}

// What the first bytes of a file say.
struct DicomStart {
  bool dicom = false;
  // The dataset's first element was judged: datasetStart and encoding tell where
  // and how its elements are written. Not so for a deflated dataset, or one that
  // starts beyond the bytes read.
  bool judged = false;
  uint64_t datasetStart = 0;
  qvdicomstart::Encoding encoding;
  // A file with preamble: what its meta header says (as far as the bytes read go).
  bool preamble = false;
  DicomMetaFacts meta;
};

// Reads the first bytes of a file (available of its fileSize bytes): DICOM data
// has "DICM" behind the preamble and a plausible first element behind the meta
// header (a deflated dataset is judged once inflated), or is a bare dataset. A
// file with preamble whose dataset starts beyond the available bytes, or that ends
// with its meta header, counts as DICOM data.
inline DicomStart readDicomStart(const uint8_t* bytes, size_t available, uint64_t fileSize) {
  using namespace qvdicomstart;
  if (available > fileSize) available = static_cast<size_t>(fileSize);
  DicomStart start;
  if (!hasDicomPreamble(bytes, available)) {
    for (const Encoding candidate : {Encoding{false, true}, Encoding{false, false}, Encoding{true, true}}) {
      if (bareDatasetIn(bytes, available, fileSize, candidate)) {
        start.dicom = start.judged = true;
        start.encoding = candidate;
        break;
      }
    }
    return start;
  }
  // Zeros behind "DICM": an element (0000,0000) of no length cannot start the
  // meta header, and a parser would walk such a file element by element.
  static const uint8_t kZeros[8] = {};
  start.preamble = true;
  if (available >= kMetaStart + 8 && std::memcmp(bytes + kMetaStart, kZeros, sizeof kZeros) == 0) return start;
  DicomMetaFacts& facts = start.meta;
  if (!dicomDatasetStart(bytes, available, facts) || facts.deflated) {
    start.dicom = true;
    return start;
  }
  const uint8_t* first = bytes + facts.datasetStart;
  const size_t rest = available - static_cast<size_t>(facts.datasetStart);
  const uint64_t fileRest = fileSize - facts.datasetStart;
  start.dicom = plausibleElement(first, rest, fileRest, facts.bigEndian) ||
                plausibleElement(first, rest, fileRest, !facts.bigEndian);
  start.judged = start.dicom;
  start.datasetStart = facts.datasetStart;
  start.encoding = Encoding{facts.bigEndian, !facts.implicitVr && isStandardVr(first + 4)};
  return start;
}

// Whether the first bytes of a file start DICOM data (see readDicomStart).
inline bool isDicomStart(const uint8_t* bytes, size_t available, uint64_t fileSize) {
  return readDicomStart(bytes, available, fileSize).dicom;
}

// Where a parse of the dataset that starts at start (of a file of size bytes, in
// the encoding) should end: before the first empty element, eight zero bytes where
// a header belongs, which starts the zeros of a damaged or never filled file; else
// at size, also where the headers stop making sense (the toolkit then fails at
// once) or the dataset reaches its pixel data (where the parse stops anyway). Only
// headers are read, by read(position, bytes, count), false when it cannot; values
// and items of known length are stepped over.
template <class Read>
uint64_t datasetParseEnd(Read&& read, uint64_t size, uint64_t start, qvdicomstart::Encoding encoding) {
  using namespace qvdicomstart;
  constexpr uint64_t kOpen = ~uint64_t{0};
  constexpr int kMaxDepth = 32;
  constexpr uint32_t kPixelData = 0x7FE00010;
  struct Level {
    uint64_t end;       // of a sequence or item of known length; kOpen else
    bool sequence;      // holds items, not elements
    Encoding outside;   // the encoding around it
  };
  Level levels[kMaxDepth];
  int depth = 0;
  uint64_t pos = start;
  for (;;) {
    while (depth > 0 && levels[depth - 1].end != kOpen && pos >= levels[depth - 1].end) {
      if (pos > levels[depth - 1].end) return size;
      encoding = levels[--depth].outside;
    }
    if (pos + 8 > size) return size;
    uint8_t bytes[12];
    const size_t count = static_cast<size_t>(size - pos < 12 ? size - pos : 12);
    if (!read(pos, bytes, count)) return size;
    static const uint8_t kZeros[8] = {};
    if (std::memcmp(bytes, kZeros, sizeof kZeros) == 0) return pos;
    ElementHeader header;
    if (!readHeader(bytes, count, encoding, header)) return size;
    const bool delimiter = header.group == 0xFFFE;
    if (depth > 0 && levels[depth - 1].sequence) {
      if (!delimiter) return size;
      pos += 8;
      if (header.element == 0xE0DD) {
        encoding = levels[--depth].outside;
      } else if (header.element != 0xE000) {
        return size;
      } else if (header.length != kUndefinedLength) {
        pos += header.length;
      } else {
        if (depth == kMaxDepth) return size;
        levels[depth++] = Level{kOpen, false, encoding};
      }
      continue;
    }
    if (delimiter) {
      if (header.element != 0xE00D || depth == 0) return size;
      pos += 8;
      encoding = levels[--depth].outside;
      continue;
    }
    if (depth == 0 && header.tag() >= kPixelData) return size;
    if (encoding.explicitVr && !header.standardVr) return size;
    pos += header.size;
    if (header.length == kUndefinedLength || header.sequenceVr) {
      if (depth == kMaxDepth) return size;
      const uint64_t end = header.length == kUndefinedLength ? kOpen : pos + header.length;
      levels[depth++] = Level{end, true, encoding};
      if (header.unknownVr) encoding = Encoding{false, false};
      continue;
    }
    pos += header.length;
  }
}

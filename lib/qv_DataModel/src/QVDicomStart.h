#pragma once
// The first bytes of DICOM data, and how far a parse of its header may go.
// A file is DICOM data when it has "DICM" behind a 128-byte preamble and an
// element behind its meta header, or when it starts straight with two elements
// of a dataset (a bare dataset). Anything else is refused from its first bytes,
// so that no parser walks a foreign or damaged file element by element. Behind
// the first bytes, datasetParseEnd reads the headers as the toolkit does and finds
// where the zeros of a damaged file begin, so that a parse stops there.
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

inline constexpr uint32_t kPixelDataTag = 0x7FE00010;

// What the toolkit makes of an element, by its header.
enum class ValueKind : uint8_t {
  value,      // a value of its length; of undefined length, one the toolkit cannot read
  sequence,   // SQ: items of elements
  unknown,    // UN or a VR still to come: of undefined length, items in implicit VR little endian
  binary,     // OB, OW and the toolkit's own kin: of undefined length, items of fragments
  implicit,   // written without VR: the dictionary decides
  invalid,    // a VR the toolkit makes no element of: its parse ends there
  delimiter,  // an item or a delimiter (FFFE,E000), (FFFE,E00D), (FFFE,E0DD), which carry no VR
};

// The toolkit's reading of the two VR bytes at p of an explicit VR header of the
// given tag: a standard VR; one of its own lower-case VRs; two upper-case letters,
// a VR still to come, with a 32-bit length; anything else with a 16-bit length.
inline ValueKind explicitVrKind(const uint8_t* p, uint32_t tag, bool& longLength) {
  const auto is = [p](const char* vr) { return p[0] == vr[0] && p[1] == vr[1]; };
  if (standardVr(p, longLength)) {
    if (is("SQ")) return ValueKind::sequence;
    if (is("UN")) return ValueKind::unknown;
    return is("OB") || is("OW") ? ValueKind::binary : ValueKind::value;
  }
  longLength = is("ox") || is("px") || is("lt");
  if (longLength) return is("lt") ? ValueKind::value : ValueKind::binary;
  if (is("xs") || is("up")) return ValueKind::value;
  if (is("na") || is("pi")) return ValueKind::invalid;
  const auto upper = [](uint8_t c) { return c >= 'A' && c <= 'Z'; };
  longLength = upper(p[0]) && upper(p[1]);
  // The toolkit takes "OX" of the pixel data for OW.
  if (tag == kPixelDataTag && is("OX")) return ValueKind::binary;
  return ValueKind::unknown;
}

// How the elements of a dataset are written.
struct Encoding {
  bool bigEndian = false;
  bool explicitVr = true;
};

// One element header, read as the toolkit reads it.
struct ElementHeader {
  uint16_t group = 0;
  uint16_t element = 0;
  uint32_t length = 0;
  uint32_t size = 0;  // bytes of the header itself
  bool standardVr = false;
  ValueKind kind = ValueKind::implicit;
  uint32_t tag() const { return uint32_t{group} << 16 | element; }
};

// The header at p, of which available bytes are there; false when they end first.
// Items and delimiters carry no VR; under an explicit VR, two bytes that name no
// standard VR are read as the toolkit reads them (see explicitVrKind).
inline bool readHeader(const uint8_t* p, size_t available, Encoding encoding, ElementHeader& header) {
  if (available < 8) return false;
  const bool big = encoding.bigEndian;
  header = ElementHeader();
  header.group = big ? big16(p) : little16(p);
  header.element = big ? big16(p + 2) : little16(p + 2);
  header.size = 8;
  const bool delimiter =
      header.group == 0xFFFE && (header.element == 0xE000 || header.element == 0xE00D || header.element == 0xE0DD);
  if (delimiter || !encoding.explicitVr) {
    header.kind = delimiter ? ValueKind::delimiter : ValueKind::implicit;
    header.length = big ? big32(p + 4) : little32(p + 4);
    return true;
  }
  bool longLength = false;
  header.standardVr = standardVr(p + 4, longLength);
  header.kind = explicitVrKind(p + 4, header.tag(), longLength);
  if (header.kind == ValueKind::invalid) return true;
  if (!longLength) {
    header.length = big ? big16(p + 6) : little16(p + 6);
    return true;
  }
  if (available < 12) return false;
  header.size = 12;
  header.length = big ? big32(p + 8) : little32(p + 8);
  return true;
}

// The groups that datasets start with: meta, identifying, patient, acquisition,
// relationship, image.
inline bool datasetStartGroup(uint16_t group) {
  return group == 0x0002 || group == 0x0008 || group == 0x0010 || group == 0x0018 || group == 0x0020 ||
         group == 0x0028;
}

// The header, read at offset of a file of fileSize bytes, reads as an element of the
// encoding: no item or delimiter; a standard VR under an explicit VR, else a length
// that is undefined or fits the file. A group length element (xxxx,0000) holds 4
// bytes, which refuses a file of zeros.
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
// with an implicit VR or one of a 16-bit length; 0 when they end with no such
// header. Told to stop at the pixel data, the toolkit stops behind this header.
inline size_t pixelDataHeaderLength(const uint8_t* before, size_t count, bool bigEndian) {
  using namespace qvdicomstart;
  const auto isPixelTag = [&](const uint8_t* p) {
    return (bigEndian ? big16(p) : little16(p)) == 0x7FE0 && (bigEndian ? big16(p + 2) : little16(p + 2)) == 0x0010;
  };
  bool longLength = false;
  if (count >= 12 && isPixelTag(before + count - 12)) {
    explicitVrKind(before + count - 8, kPixelDataTag, longLength);
    if (longLength) return 12;
  }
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
    const Encoding encoding{false, isStandardVr(bytes + pos + 4)};
    if (!readHeader(bytes + pos, available - static_cast<size_t>(pos), encoding, header)) return false;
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
// has "DICM" behind the preamble and an element behind the meta header (a
// deflated dataset is judged once inflated), or is a bare dataset. A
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
  // Its first element may be of any group, a private one included; either byte
  // order is taken, as some writers name the wrong one.
  const uint8_t* first = bytes + facts.datasetStart;
  const size_t rest = available - static_cast<size_t>(facts.datasetStart);
  for (const bool bigEndian : {facts.bigEndian, !facts.bigEndian}) {
    const Encoding encoding{bigEndian, isStandardVr(first + 4)};
    ElementHeader header;
    if (readHeader(first, rest, encoding, header) && elementOfEncoding(header, facts.datasetStart, fileSize, encoding))
      start.dicom = true;
  }
  start.judged = start.dicom;
  start.datasetStart = facts.datasetStart;
  // A first element without a standard VR under an explicit VR: data written without
  // VRs, as some writers make it, which is little endian.
  const bool explicitVr = !facts.implicitVr && isStandardVr(first + 4);
  start.encoding = Encoding{explicitVr && facts.bigEndian, explicitVr};
  return start;
}

// Whether the first bytes of a file start DICOM data (see readDicomStart).
inline bool isDicomStart(const uint8_t* bytes, size_t available, uint64_t fileSize) {
  return readDicomStart(bytes, available, fileSize).dicom;
}

// The bytes of an image download judged before the rest of it is taken.
inline constexpr size_t kDicomStreamStartBytes = 64 * 1024;

// Whether the first bytes of data still arriving (available of them, its size not
// known yet) may start DICOM data: readDicomStart judges them, and nothing that lies
// beyond them counts against the data (an element that reaches past them, a header
// cut by their end), so that no file the whole-file test takes is refused here.
inline bool mayStartDicom(const uint8_t* bytes, size_t available) {
  using namespace qvdicomstart;
  constexpr uint64_t kUnknownSize = ~uint64_t{0};
  // Too few to tell a preamble.
  if (available < kMetaStart + 12) return true;
  const DicomStart start = readDicomStart(bytes, available, kUnknownSize);
  if (start.dicom) return true;
  // The first element of the dataset behind the meta header, cut by the end.
  if (start.preamble) return start.meta.datasetStart + 12 > available;
  // A bare dataset whose second element lies beyond the bytes.
  for (const Encoding candidate : {Encoding{false, true}, Encoding{false, false}, Encoding{true, true}}) {
    ElementHeader first;
    if (!readHeader(bytes, available, candidate, first) || !datasetStartGroup(first.group) ||
        !elementOfEncoding(first, 0, kUnknownSize, candidate))
      continue;
    const uint64_t next = first.length == kUndefinedLength ? first.size : uint64_t{first.size} + first.length;
    if (next + 12 > available) return true;
  }
  return false;
}

// Where a parse of the dataset that starts at start (of a file of size bytes, in
// the encoding) should end, so that the toolkit never walks the zeros of a damaged
// or never filled file: the headers are read as the toolkit reads them, and the
// walk ends before the first eight zero bytes where a header belongs, which the
// toolkit would read as an empty element and the next one after it; or where the
// toolkit's parse ends with an error; or at the depth limit. It ends at size at
// the pixel data (where the parse stops anyway) or where fewer bytes are left than
// a header takes. Only headers are read, by read(position, bytes, count), false
// when it cannot; values and fragments are stepped over. isSequence(group,
// element) tells whether the toolkit reads an element of known length written
// without VR as a sequence.
template <class Read, class IsSequence>
uint64_t datasetParseEnd(Read&& read, uint64_t size, uint64_t start, qvdicomstart::Encoding encoding,
                         IsSequence&& isSequence) {
  using namespace qvdicomstart;
  constexpr uint64_t kOpen = ~uint64_t{0};
  // Sequences and items: 64 nested sequences.
  constexpr int kMaxDepth = 128;
  enum class Holds : uint8_t { elements, items, fragments };
  struct Level {
    uint64_t end;      // of a sequence or item of known length; kOpen else
    Holds holds;
    bool unchecked;    // items of directory records, or an element of them: no length check
    Encoding outside;  // the encoding around it
  };
  Level levels[kMaxDepth];
  int depth = 0;
  uint64_t pos = start;
  const auto enter = [&](uint64_t end, Holds holds, bool unchecked, Encoding inside) {
    if (depth == kMaxDepth) return false;
    levels[depth++] = Level{end, holds, unchecked, encoding};
    encoding = inside;
    return true;
  };
  const auto leave = [&] { encoding = levels[--depth].outside; };
  for (;;) {
    // A sequence or item of known length ends at its end, or behind what overran it.
    while (depth > 0 && levels[depth - 1].end != kOpen && pos >= levels[depth - 1].end) leave();
    if (pos + 8 > size) return size;
    uint8_t bytes[12];
    const size_t count = static_cast<size_t>(size - pos < 12 ? size - pos : 12);
    if (!read(pos, bytes, count)) return pos;
    static const uint8_t kZeros[8] = {};
    if (std::memcmp(bytes, kZeros, sizeof kZeros) == 0) return pos;
    ElementHeader header;
    if (!readHeader(bytes, count, encoding, header)) return size;
    const bool delimiter = header.kind == ValueKind::delimiter;
    const bool undefined = header.length == kUndefinedLength;
    const Level* level = depth > 0 ? &levels[depth - 1] : nullptr;
    if (level && level->holds != Holds::elements) {
      // The items of a sequence, up to its delimiter; the toolkit takes nothing else.
      if (!delimiter || header.element == 0xE00D) return pos;
      if (header.element == 0xE0DD) {
        pos += 8;
        leave();
      } else if (level->holds == Holds::fragments) {
        if (undefined) return pos;
        pos += 8 + uint64_t{header.length};
      } else {
        if (!enter(undefined ? kOpen : pos + 8 + header.length, Holds::elements, level->unchecked, encoding))
          return pos;
        pos += 8;
      }
      continue;
    }
    // The toolkit stops at the pixel data, or at any later tag.
    if (depth == 0 && header.tag() >= kPixelDataTag) return size;
    if (level && level->end != kOpen && !level->unchecked) {
      // An item of known length: the toolkit ends its parse at an element longer
      // than the rest of the item, and at a sequence delimiter beyond its end.
      const uint64_t value = pos + header.size;
      if (value > level->end) {
        if (delimiter && header.element == 0xE0DD) return pos;
      } else if (!undefined && header.length > level->end - value) {
        return pos;
      }
    }
    if (delimiter) {
      // The end of an item; an item or a sequence delimiter ends the toolkit's parse.
      if (header.element != 0xE00D) return pos;
      pos += 8;
      leave();
      continue;
    }
    bool nested = false;
    Holds holds = Holds::items;
    Encoding inside = encoding;
    switch (header.kind) {
      case ValueKind::sequence:
        nested = true;
        break;
      case ValueKind::unknown:
        nested = undefined;
        inside = Encoding{false, false};
        break;
      case ValueKind::binary:
        nested = undefined;
        holds = Holds::fragments;
        break;
      case ValueKind::implicit:
        nested = undefined || isSequence(header.group, header.element);
        if (undefined && header.tag() == kPixelDataTag) holds = Holds::fragments;
        break;
      case ValueKind::value:
        if (undefined) return pos;
        break;
      default:
        return pos;
    }
    const uint64_t value = pos + header.size;
    if (!nested) {
      pos = value + header.length;
      continue;
    }
    if (!enter(undefined ? kOpen : value + header.length, holds, header.tag() == 0x00041220, inside)) return pos;
    pos = value;
  }
}

/*
 * Compares the declared length of a pixel value with the bytes the file really holds.
 * completeTruncatedPixels takes the value's start from the element's stream, or else searches the
 * end of the file for its header. Whole and encapsulated values are simply loaded; a short one
 * gets a new buffer holding the present bytes, swapped where needed, and then the pattern from
 * blackSample.
 */
#include "TruncatedPixels.h"

#include "MemoryInputStream.h"
#include "QVDicomStart.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcelem.h>
#include <dcmtk/dcmdata/dcitem.h>

#include <algorithm>
#include <cstring>

namespace render {

namespace {

using qvdicomstart::big32;
using qvdicomstart::little32;

bool isPixelVr(const uint8_t* p) {
  return (p[0] == 'O' && (p[1] == 'B' || p[1] == 'W')) || (p[0] == 'U' && p[1] == 'N');
}

// Where the value of a pixel data element of length bytes starts that runs
// past the end of the bytes: its header lies among the last length + 12 bytes.
bool truncatedValueStart(const uint8_t* bytes, uint64_t size, uint32_t length, uint64_t& start) {
  // The pixel data tag 7FE0,0010 in either byte order.
  static const uint8_t little[4] = {0xE0, 0x7F, 0x10, 0x00}, big[4] = {0x7F, 0xE0, 0x00, 0x10};
  // With 1000 bytes and a length of 600 the search starts at 388, where the 12-byte header of a
  // value that just fits would stand. The 64-bit sum cannot wrap.
  for (uint64_t p = size > uint64_t{length} + 12 ? size - length - 12 : 0; p + 8 <= size; ++p) {
    const uint8_t* h = bytes + p;
    const bool le = std::memcmp(h, little, 4) == 0, be = std::memcmp(h, big, 4) == 0;
    if (!le && !be) continue;
    uint64_t at = 0;
    // The explicit form has a VR, two zero bytes and then the length. In the implicit form, which
    // is little endian only, the length follows the tag directly.
    if (p + 12 <= size && isPixelVr(h + 4) && h[6] == 0 && h[7] == 0 && (le ? little32(h + 8) : big32(h + 8)) == length)
      at = p + 12;
    else if (le && little32(h + 4) == length)
      at = p + 8;
    // A value that fits is passed over: in the example above, a start at 400 ends exactly at 1000.
    if (at != 0 && at + length > size) {
      start = at;
      return true;
    }
  }
  return false;
}

}  // namespace

uint32_t blackSample(DcmItem& data) {
  Uint16 allocated = 0, stored = 0, high = 0, representation = 0;
  OFString photometric;
  data.findAndGetUint16(DCM_BitsAllocated, allocated);
  data.findAndGetOFString(DCM_PhotometricInterpretation, photometric);
  const bool inverse = photometric == "MONOCHROME1";
  if ((!inverse && photometric != "MONOCHROME2") || allocated < 1 || allocated > 32) return 0;  // colour: zero
  if (data.findAndGetUint16(DCM_BitsStored, stored).bad() || stored < 1 || stored > allocated) stored = allocated;
  if (data.findAndGetUint16(DCM_HighBit, high).bad() || high + 1 < stored || high >= allocated) high = stored - 1;
  data.findAndGetUint16(DCM_PixelRepresentation, representation);
  double slope = 1;
  data.findAndGetFloat64(DCM_RescaleSlope, slope);
  // The least modality value is darkest in MONOCHROME2; a negative slope turns the stored values around.
  const bool least = inverse == (slope < 0);
  // Shifting a 32-bit number by 32 is undefined, so the full mask is a case of its own.
  const uint32_t mask = stored >= 32 ? 0xFFFFFFFFu : (uint32_t{1} << stored) - 1;
  uint32_t value = 0;
  if (representation == 0) value = least ? 0 : mask;
  else value = least ? uint32_t{1} << (stored - 1) : mask >> 1;
  // Moves the value up to its high bit: signed 12-bit 0x800 with high bit 15 shifts by 4 and
  // becomes 0x8000.
  return value << (high + 1 - stored);
}

bool completeTruncatedPixels(DcmItem& data, DcmElement& pixels, bool swapWords, const uint8_t* bytes,
                             uint64_t size) {
  const Uint32 length = pixels.getLengthField();
  if (length == DCM_UndefinedLength) return pixels.loadAllDataIntoMemory().good();
  uint64_t start = 0;
  if (!valueOffset(pixels.getInputStream(), bytes, start) && !truncatedValueStart(bytes, size, length, start)) {
    // Read whole while parsing: nothing is missing.
    return pixels.loadAllDataIntoMemory().good();
  }
  // The start may lie at the very end of the file, which leaves 0 bytes present.
  const uint64_t present = start < size ? std::min<uint64_t>(length, size - start) : 0;
  if (present == length) return pixels.loadAllDataIntoMemory().good();

  const bool words = pixels.getVR() == EVR_OW && length % 2 == 0;
  Uint8* value = nullptr;
  Uint16* wordValue = nullptr;
  if (words ? pixels.createUint16Array(length / 2, wordValue).bad() : pixels.createUint8Array(length, value).bad())
    return false;
  if (words) value = reinterpret_cast<Uint8*>(wordValue);
  std::memcpy(value, bytes + start, present);
  if (words && swapWords)
    for (uint64_t i = 0; i + 1 < present; i += 2) std::swap(value[i], value[i + 1]);

  Uint16 allocated = 8;
  data.findAndGetUint16(DCM_BitsAllocated, allocated);
  const uint32_t black = blackSample(data);
  uint8_t sample[4] = {};
  size_t sampleBytes = 1;
  if (allocated == 16 || allocated == 32) {
    const uint16_t half = static_cast<uint16_t>(black);
    if (allocated == 16) std::memcpy(sample, &half, 2);
    else std::memcpy(sample, &black, 4);
    sampleBytes = allocated / 8;
  } else {
    // At one bit per sample a byte holds eight pixels, so black fills all its bits.
    sample[0] = allocated == 1 ? (black ? 0xFF : 0x00) : static_cast<uint8_t>(black);
  }
  // Starts at the last whole sample: with 301 bytes of 16-bit samples, filling begins at 300 and
  // replaces the half sample.
  for (uint64_t i = present - present % sampleBytes; i < length; ++i) value[i] = sample[i % sampleBytes];
  return true;
}

}  // namespace render

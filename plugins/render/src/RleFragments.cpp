/*
 * Vets an RLE pixel sequence fragment by fragment without decoding it. rleFragmentsSound finds the
 * sequence, header fetches a fragment's first bytes, and soundHeader checks the segment offsets
 * against the fragment's length. The first failure ends the walk with false.
 */
#include "RleFragments.h"

#include "MemoryInputStream.h"
#include "QVDicomStart.h"

#include <dcmtk/dcmdata/dcpixel.h>
#include <dcmtk/dcmdata/dcpixseq.h>
#include <dcmtk/dcmdata/dcpxitem.h>

namespace render {

namespace {

// One count and 15 offsets of 4 bytes each make 64, so the offset loop stays inside the header.
constexpr uint32_t kHeaderBytes = 64;
constexpr uint32_t kMaxSegments = 15;

using qvdicomstart::little32;

// The first bytes of the fragment: straight from the file when its value was
// left there, else from the loaded value.
const uint8_t* header(DcmPixelItem& item, const uint8_t* bytes, uint64_t size) {
  uint64_t offset = 0;
  if (valueOffset(item.getInputStream(), bytes, offset))
    return offset <= size && size - offset >= kHeaderBytes ? bytes + offset : nullptr;
  Uint8* value = nullptr;
  return item.getUint8Array(value).good() ? value : nullptr;
}

bool soundHeader(const uint8_t* h, uint32_t length) {
  const uint32_t segments = little32(h);
  if (segments < 1 || segments > kMaxSegments) return false;
  uint32_t previous = 0;
  for (uint32_t k = 0; k < segments; ++k) {
    const uint32_t offset = little32(h + 4 + 4 * k);
    // In a fragment of 200 bytes, offsets 64 and 120 pass; 64 and 64 do not rise, and 64 and 200
    // reach the end.
    if ((k == 0 ? offset != kHeaderBytes : offset <= previous) || offset >= length) return false;
    previous = offset;
  }
  return true;
}

}  // namespace

bool rleFragmentsSound(DcmElement& pixels, const uint8_t* bytes, uint64_t size) {
  DcmPixelSequence* sequence = nullptr;
  auto* data = dynamic_cast<DcmPixelData*>(&pixels);
  if (!data || data->getEncapsulatedRepresentation(EXS_RLELossless, nullptr, sequence).bad() || !sequence)
    return false;
  // Item 0 is the offset table.
  for (unsigned long i = 1; i < sequence->card(); ++i) {
    DcmPixelItem* item = nullptr;
    if (sequence->getItem(item, i).bad() || !item) return false;
    const Uint32 length = item->getLengthField();
    // The length is tested first, so a fragment too short for a header is never read.
    const uint8_t* h = length >= kHeaderBytes ? header(*item, bytes, size) : nullptr;
    if (!h || !soundHeader(h, length)) return false;
  }
  return true;
}

}  // namespace render

#pragma once
// The size a frame decodes to, checked before DCMTK allocates it: a small file
// whose header claims a huge image is refused, not decoded.
#include <dcmtk/dcmdata/dcxfer.h>

#include <cstdint>

class DcmItem;
class DcmElement;

namespace render {

// Never more pixels per frame of compressed pixel data.
constexpr uint64_t kMaxEncapsulatedPixels = uint64_t{1} << 28;

// True when Rows, Columns, Samples per Pixel (1 or 3) and Bits Allocated (1,
// 8, 16 or 32) describe frames that fit the pixel data: native pixel data holds
// all frames; encapsulated ones have a decoder here, frames of at most
// kMaxEncapsulatedPixels pixels, and fragments long enough for all frames by what
// their coding must spend at the least; and no frame decodes to more than budget
// bytes.
bool frameSizeFits(DcmItem& data, DcmElement& pixels, E_TransferSyntax xfer, int32_t frames, uint64_t budget);

}  // namespace render

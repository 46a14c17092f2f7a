#pragma once
// The size a frame decodes to, checked before DCMTK allocates it: a small file
// whose header claims a huge image is refused, not decoded.
#include <cstdint>

class DcmItem;
class DcmElement;

namespace render {

// Never more pixels per frame of compressed pixel data.
constexpr uint64_t kMaxEncapsulatedPixels = uint64_t{1} << 28;

// True when Rows, Columns, Samples per Pixel (1 or 3) and Bits Allocated (1,
// 8, 16 or 32) describe frames that fit the pixel data: native pixel data holds
// all frames, an encapsulated frame has at most kMaxEncapsulatedPixels pixels;
// and no frame decodes to more than budget bytes.
bool frameSizeFits(DcmItem& data, DcmElement& pixels, int32_t frames, uint64_t budget);

}  // namespace render

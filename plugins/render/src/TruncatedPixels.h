#pragma once
// The pixel data of a truncated file, completed: the bytes the file has, then
// black for the part it lacks, so the picture, the pixel range and densities
// never depend on memory that nothing wrote.
#include <cstdint>

class DcmItem;
class DcmElement;

namespace render {

// The stored value of a sample that shows black for the photometric
// interpretation and rescale slope, as it stands in the bits allocated.
uint32_t blackSample(DcmItem& data);

// Gives the native pixel data value its full length from the file's bytes;
// swapWords: the file's byte order is not the machine's. Encapsulated pixel
// data is only loaded: its decoder deals with what is missing.
bool completeTruncatedPixels(DcmItem& data, DcmElement& pixels, bool swapWords, const uint8_t* bytes,
                             uint64_t size);

}  // namespace render

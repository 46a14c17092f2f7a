#pragma once
// RLE fragments checked before DCMTK decodes them: its decoder reads past a
// fragment whose segment offsets point beyond it.
#include <cstdint>

class DcmElement;

namespace render {

// True when every fragment of the RLE pixel data has a header of 1 to 15
// segments whose offsets rise from 64 and stay inside the fragment.
bool rleFragmentsSound(DcmElement& pixels, const uint8_t* bytes, uint64_t size);

}  // namespace render

#pragma once
// What the toolkit's data dictionary makes of an element written without VR.
// Header only: the rendering library shares it without linking this library.
#include <dcmtk/dcmdata/dctag.h>

#include <cstdint>

// The toolkit reads an element of this tag written without VR as a sequence.
inline bool dictionarySequence(uint16_t group, uint16_t element) {
  return DcmTag(group, element).getEVR() == EVR_SQ;
}

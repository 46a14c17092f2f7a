#include "FrameSize.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcelem.h>
#include <dcmtk/dcmdata/dcitem.h>

namespace render {

bool frameSizeFits(DcmItem& data, DcmElement& pixels, int32_t frames, uint64_t budget) {
  Uint16 rows = 0, columns = 0, samples = 0, allocated = 0;
  if (data.findAndGetUint16(DCM_Rows, rows).bad() || data.findAndGetUint16(DCM_Columns, columns).bad() ||
      data.findAndGetUint16(DCM_SamplesPerPixel, samples).bad() ||
      data.findAndGetUint16(DCM_BitsAllocated, allocated).bad())
    return false;
  if (rows < 1 || columns < 1 || frames < 1 || (samples != 1 && samples != 3) ||
      (allocated != 1 && allocated != 8 && allocated != 16 && allocated != 32))
    return false;
  const uint64_t pixelsPerFrame = uint64_t{rows} * columns;
  const uint64_t frameBits = pixelsPerFrame * samples * allocated;
  if ((frameBits + 7) / 8 > budget) return false;
  const Uint32 length = pixels.getLengthField();
  if (length == DCM_UndefinedLength) return pixelsPerFrame <= kMaxEncapsulatedPixels;
  return static_cast<uint64_t>(frames) <= uint64_t{length} * 8 / frameBits;
}

}  // namespace render

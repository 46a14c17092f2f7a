#include "FrameSize.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcelem.h>
#include <dcmtk/dcmdata/dcitem.h>
#include <dcmtk/dcmdata/dcpixel.h>
#include <dcmtk/dcmdata/dcpixseq.h>
#include <dcmtk/dcmdata/dcpxitem.h>

namespace render {

namespace {

// The bytes of every fragment (the offset table included): a frame's data lie in
// fragments of its own.
uint64_t fragmentBytes(DcmElement& pixels, E_TransferSyntax xfer) {
  auto* data = dynamic_cast<DcmPixelData*>(&pixels);
  DcmPixelSequence* sequence = nullptr;
  if (!data || data->getEncapsulatedRepresentation(xfer, nullptr, sequence).bad() || !sequence) return 0;
  uint64_t bytes = 0;
  for (unsigned long i = 0; i < sequence->card(); ++i) {
    DcmPixelItem* item = nullptr;
    if (sequence->getItem(item, i).good() && item) bytes += item->getLengthField();
  }
  return bytes;
}

// Whether frames of rows x columns pixels of samples samples, frameBytes bytes each
// decoded, can come from compressed bytes in the transfer syntax; false for a syntax
// without a decoder here.
bool compressedFramesFit(E_TransferSyntax xfer, uint64_t rows, uint64_t columns, uint64_t samples,
                         uint64_t frameBytes, uint64_t frames, uint64_t compressed) {
  // What the coding must spend at the least, as the units one compressed byte can
  // give at the most, and the units of one frame.
  uint64_t perByte = 0, perFrame = 0;
  switch (xfer) {
    case EXS_RLELossless:
      // A run of 128 equal bytes takes two.
      perByte = 64;
      perFrame = frameBytes;
      break;
    case EXS_JPEGProcess14:
    case EXS_JPEGProcess14SV1:
      // Huffman coded differences: a bit per sample at the least.
      perByte = 8;
      perFrame = rows * columns * samples;
      break;
    case EXS_JPEGProcess1:
    case EXS_JPEGProcess2_4:
    case EXS_JPEGProcess6_8:
    case EXS_JPEGProcess10_12:
      // Huffman coded blocks, sequential or progressive: a bit per 8 x 8 block of
      // each component at the least, and a block of a component sampled at a
      // quarter covers 32 x 32 pixels.
      perByte = 8 * 32 * 32;
      perFrame = rows * columns * samples;
      break;
    case EXS_JPEGLSLossless:
    case EXS_JPEGLSLossy:
      // A run ends at the end of its line: a bit per line at the least.
      perByte = 8;
      perFrame = rows;
      break;
    default:
      return false;
  }
  return perFrame > 0 && frames <= compressed * perByte / perFrame;
}

}  // namespace

bool frameSizeFits(DcmItem& data, DcmElement& pixels, E_TransferSyntax xfer, int32_t frames, uint64_t budget) {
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
  if (length == DCM_UndefinedLength)
    return pixelsPerFrame <= kMaxEncapsulatedPixels &&
           compressedFramesFit(xfer, rows, columns, samples, (frameBits + 7) / 8, static_cast<uint64_t>(frames),
                               fragmentBytes(pixels, xfer));
  return static_cast<uint64_t>(frames) <= uint64_t{length} * 8 / frameBits;
}

}  // namespace render

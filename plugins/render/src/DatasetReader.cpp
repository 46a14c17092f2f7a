#include "DatasetReader.h"

#include "MemoryInputStream.h"
#include "QVDicomSequenceTag.h"
#include "QVDicomStart.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcmetinf.h>
#include <dcmtk/dcmdata/dcpixel.h>
#include <dcmtk/dcmdata/dcpixseq.h>
#include <dcmtk/dcmdata/dcpxitem.h>
#include <dcmtk/dcmdata/dcstack.h>
#include <dcmtk/dcmdata/dcxfer.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace render {

namespace {

// Values longer than this stay in the bytes until they are used.
constexpr Uint32 kMaxReadLength = 4096;
constexpr uint32_t kUndefinedLength = 0xFFFFFFFF;

using qvdicomstart::little16;
using qvdicomstart::little32;

// Where a pixel data value that starts at value ends in the bytes: behind its
// length, or behind the sequence delimiter of encapsulated data (undefined
// length); at the end of the bytes when they end first. delimited is cleared for
// encapsulated data whose delimiter is not there.
uint64_t pixelDataEnd(const uint8_t* bytes, uint64_t size, uint64_t value, uint32_t length, bool& delimited) {
  delimited = true;
  if (length != kUndefinedLength) return std::min(size, value + length);
  // Items (FFFE,E000) up to the sequence delimiter (FFFE,E0DD), little endian.
  uint64_t end = value;
  while (end + 8 <= size && little16(bytes + end) == 0xFFFE) {
    if (little16(bytes + end + 2) == 0xE0DD) return end + 8;
    end += 8 + uint64_t{little32(bytes + end + 4)};
  }
  delimited = false;
  return size;
}

// Reads the dataset up to the pixel data, then the pixel data element alone from
// the bytes it takes, so that nothing behind it (padding, or the zeros of a
// damaged medium) is walked. A deflated stream is read whole: its positions are
// not positions in the bytes. read receives the length of what the stream gave
// (inflated, for a deflated one).
// What readUpToPixels found of the pixel data, besides the status.
struct PixelFacts {
  bool delimited = true;  // encapsulated data end with their delimiter
  bool header = false;    // the pixel data's header is there
  bool cut = false;       // its declared length runs past the bytes (header only)
};

template <class Object>
OFCondition readUpToPixels(Object& object, DcmDataset& data, const uint8_t* bytes, uint64_t size, uint64_t start,
                           E_TransferSyntax xfer, bool deflated, uint64_t& read, PixelFacts& facts,
                           bool headerOnly = false) {
  MemoryInputStream stream(bytes, size, start);
  object.transferInit();
  OFCondition status =
      object.readUntilTag(stream, xfer, EGL_noChange, kMaxReadLength, deflated ? DCM_UndefinedTagKey : DCM_PixelData);
  object.transferEnd();
  read = static_cast<uint64_t>(stream.tell());
  if (status.bad() || deflated || stream.compressed()) return status;
  // The toolkit stopped behind the header of the pixel data element, if there is one.
  const DcmXfer original(data.getOriginalXfer());
  const qvdicomstart::Encoding encoding{original.isBigEndian(), original.isExplicitVR()};
  const uint64_t value = stream.position();
  const size_t header = pixelDataHeaderLength(bytes, static_cast<size_t>(value), encoding.bigEndian);
  qvdicomstart::ElementHeader pixelHeader;
  if (header == 0 || !qvdicomstart::readHeader(bytes + value - header, header, encoding, pixelHeader)) return status;
  const uint64_t end = pixelDataEnd(bytes, size, value, pixelHeader.length, facts.delimited);
  facts.header = true;
  if (headerOnly) {
    facts.cut = pixelHeader.length != kUndefinedLength && value + pixelHeader.length > size;
    return status;
  }
  DcmDataset pixels;
  MemoryInputStream pixelStream(bytes, end, value - header);
  pixels.transferInit();
  status = pixels.read(pixelStream, data.getOriginalXfer(), EGL_noChange, kMaxReadLength);
  pixels.transferEnd();
  if (DcmElement* element = pixels.remove(DCM_PixelData)) data.insert(element, OFTrue);
  return status;
}

// The meta header names an explicit VR transfer syntax, but the first element
// of the dataset carries no VR: some writers put implicit VR data there.
bool implicitUnderExplicit(DcmFileFormat& file, const uint8_t* bytes, uint64_t size, const DicomMetaFacts& meta) {
  OFString uid;
  if (meta.datasetStart + 8 > size || file.getMetaInfo()->findAndGetOFString(DCM_TransferSyntaxUID, uid).bad())
    return false;
  const DcmXfer xfer(uid.c_str());
  if (xfer.getXfer() == EXS_Unknown || !xfer.isExplicitVR() || xfer.getStreamCompression() != ESC_none) return false;
  return !isStandardVr(bytes + meta.datasetStart + 4);
}

// Reads the dataset again, from start, as implicit VR little endian.
bool readImplicit(DcmFileFormat& file, const uint8_t* bytes, uint64_t size, uint64_t start, PixelFacts& facts,
                  bool headerOnly) {
  DcmDataset* data = file.getDataset();
  data->clear();
  uint64_t read = 0;
  const OFCondition status =
      readUpToPixels(*data, *data, bytes, size, start, EXS_LittleEndianImplicit, false, read, facts, headerOnly);
  return status.good() && data->card() > 0;
}

bool longerThan(const DcmObject& object, uint64_t bound) {
  const Uint32 length = object.getLengthField();
  return length != DCM_UndefinedLength && length > bound;
}

// Encapsulated pixel data with a fragment longer than bound (the walk through a
// dataset passes fragments by).
bool fragmentLongerThan(DcmObject& object, uint64_t bound) {
  auto* pixels = dynamic_cast<DcmPixelData*>(&object);
  E_TransferSyntax xfer = EXS_Unknown;
  const DcmRepresentationParameter* parameter = nullptr;
  if (pixels) pixels->getCurrentRepresentationKey(xfer, parameter);
  DcmPixelSequence* sequence = nullptr;
  if (!pixels || !DcmXfer(xfer).isEncapsulated() ||
      pixels->getEncapsulatedRepresentation(xfer, parameter, sequence).bad() || !sequence)
    return false;
  for (unsigned long i = 0; i < sequence->card(); ++i) {
    DcmPixelItem* item = nullptr;
    if (sequence->getItem(item, i).good() && item && longerThan(*item, bound)) return true;
  }
  return false;
}

// A value longer than the bytes is not there, yet DCMTK allocates its whole length
// when it is first asked for: two gigabytes for one flipped bit of a length field.
// Every element whose value is longer than bound goes, and pixel data with such a
// fragment go whole.
void dropValuesLongerThan(DcmItem& top, uint64_t bound) {
  std::vector<std::pair<DcmItem*, DcmObject*>> gone;
  DcmStack stack;
  while (top.nextObject(stack, OFTrue).good()) {
    DcmObject* object = stack.top();
    if (!(object->isLeaf() && longerThan(*object, bound)) && !fragmentLongerThan(*object, bound)) continue;
    // The stack runs from the object up to an element of top; the nearest item above
    // it holds it.
    std::pair<DcmItem*, DcmObject*> drop{&top, stack.elem(stack.card() - 1)};
    for (unsigned long k = 1; k < stack.card(); ++k) {
      if (auto* item = dynamic_cast<DcmItem*>(stack.elem(k))) {
        drop = {item, stack.elem(k - 1)};
        break;
      }
    }
    gone.push_back(drop);
  }
  for (const auto& [item, element] : gone) delete item->remove(element);
}

}  // namespace

DatasetReading readDataset(const uint8_t* bytes, uint64_t size, bool headerOnly) {
  DatasetReading reading;
  const DicomStart first = readDicomStart(bytes, static_cast<size_t>(size), size);
  if (!first.dicom) return reading;
  const DicomMetaFacts& meta = first.meta;
  // Nothing from the zeros of a damaged file on is given to the toolkit.
  const auto header = [&](uint64_t position, uint8_t* out, size_t count) {
    if (position + count > size) return false;
    std::memcpy(out, bytes + position, count);
    return true;
  };
  const uint64_t end =
      first.judged ? datasetParseEnd(header, size, first.datasetStart, first.encoding, dictionarySequence) : size;
  auto file = std::make_unique<DcmFileFormat>();
  uint64_t read = 0;
  PixelFacts facts;
  const OFCondition status =
      readUpToPixels(*file, *file->getDataset(), bytes, end, 0, EXS_Unknown, meta.deflated, read, facts, headerOnly);
  reading.truncated = status.bad() || facts.cut;
  reading.undelimited = !facts.delimited;
  reading.pixelHeader = facts.header;
  // No value can be longer than the bytes, or than what a deflated file inflated to.
  const uint64_t bound = std::max(size, read);
  if (first.preamble && implicitUnderExplicit(*file, bytes, end, meta)) {
    // Never an empty header that passes for a read one.
    facts = PixelFacts();
    if (!readImplicit(*file, bytes, end, meta.datasetStart, facts, headerOnly)) return reading;
    reading.truncated = facts.cut;
    reading.undelimited = !facts.delimited;
    reading.pixelHeader = facts.header;
  }
  dropValuesLongerThan(*file->getMetaInfo(), bound);
  dropValuesLongerThan(*file->getDataset(), bound);
  if (file->getDataset()->card() == 0) return reading;
  reading.file = std::move(file);
  return reading;
}

}  // namespace render

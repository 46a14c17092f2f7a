#include "RenderDataset.h"

#include "DicomText.h"
#include "MemoryInputStream.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcmetinf.h>
#include <dcmtk/dcmdata/dcpixel.h>
#include <dcmtk/dcmdata/dcrledrg.h>
#include <dcmtk/dcmdata/dcspchrs.h>
#include <dcmtk/dcmdata/dcvrobow.h>
#include <dcmtk/dcmimage/diregist.h>
#include <dcmtk/dcmimgle/dcmimage.h>
#include <dcmtk/dcmjpeg/djdecode.h>
#include <dcmtk/dcmjpls/djdecode.h>

#include <malloc.h>

#include <algorithm>
#include <cstring>
#include <list>
#include <mutex>

namespace render {

namespace {

constexpr uint64_t kPreambleSize = 128;
// Values longer than this stay in the bytes until they are used.
constexpr Uint32 kMaxReadLength = 4096;
constexpr int kLargeBlock = 32 << 20;
constexpr int kHeapSlack = 64 << 20;

void registerDecoders() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Every image allocates and frees a few blocks of its pixel size. Kept in
    // the heap rather than mapped and trimmed anew for each image, they cost a
    // third of the time; the heap keeps at most kHeapSlack bytes free.
    mallopt(M_MMAP_THRESHOLD, kLargeBlock);
    mallopt(M_TRIM_THRESHOLD, kHeapSlack);
    DJDecoderRegistration::registerCodecs();
    DJLSDecoderRegistration::registerCodecs();
    DcmRLEDecoderRegistration::registerCodecs();
  });
}

uint16_t little16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint16_t big16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

// DICOM data: a file with preamble and "DICM", or a bare dataset that starts
// with a command, meta or identifying group element.
bool looksLikeDicom(const uint8_t* bytes, uint64_t size) {
  if (size >= kPreambleSize + 4 && std::memcmp(bytes + kPreambleSize, "DICM", 4) == 0) return true;
  if (size < 8) return false;
  for (uint16_t group : {little16(bytes), big16(bytes)})
    if (group == 0x0000 || group == 0x0002 || group == 0x0008) return true;
  return false;
}

bool carriesText(DcmEVR vr) {
  switch (vr) {
    case EVR_SH: case EVR_LO: case EVR_ST: case EVR_LT: case EVR_UT: case EVR_PN: case EVR_UC:
      return true;
    default:
      return false;
  }
}

bool hasTextForm(DcmEVR vr) {
  switch (vr) {
    case EVR_OB: case EVR_OW: case EVR_OF: case EVR_OD: case EVR_OL: case EVR_OV: case EVR_UN:
    case EVR_SQ: case EVR_pixelSQ: case EVR_pixelItem: case EVR_item: case EVR_na: case EVR_PixelData:
    case EVR_OverlayData: case EVR_UNKNOWN: case EVR_UNKNOWN2B:
      return false;
    default:
      return true;
  }
}

// Reads the bytes with DCMTK; what was read of a truncated or damaged file is
// kept, and truncated tells that the reading stopped early.
std::unique_ptr<DcmFileFormat> readBytes(const uint8_t* bytes, uint64_t size, bool& truncated) {
  truncated = false;
  if (!looksLikeDicom(bytes, size)) return nullptr;
  auto file = std::make_unique<DcmFileFormat>();
  MemoryInputStream stream(bytes, size);
  file->transferInit();
  const OFCondition status = file->read(stream, EXS_Unknown, EGL_noChange, kMaxReadLength);
  file->transferEnd();
  truncated = status.bad();
  if (file->getDataset()->card() == 0) return nullptr;
  return file;
}

// No value of the dataset (pixel data items included) may claim more bytes than
// the file has; DCMTK would allocate such a length before noticing.
bool plausibleLengths(DcmItem* item, uint64_t size) {
  DcmStack stack;
  while (item->nextObject(stack, OFTrue).good()) {
    DcmObject* object = stack.top();
    if (object->getLengthField() != DCM_UndefinedLength && object->getLengthField() > size) return false;
  }
  return true;
}

}  // namespace

// The few datasets that hold their decoded pixel data; the others keep their
// header only and parse their bytes again when a frame is asked for.
class PixelHolders {
public:
  // Never destroyed: parses may be released during the host's exit.
  static PixelHolders& instance() {
    static PixelHolders* holders = new PixelHolders;
    return *holders;
  }
  void touch(RenderDataset* dataset) {
    m_list.remove(dataset);
    m_list.push_front(dataset);
    while (m_list.size() > kCapacity) {
      RenderDataset* last = m_list.back();
      m_list.pop_back();
      last->releasePixels();
    }
  }
  void forget(RenderDataset* dataset) { m_list.remove(dataset); }
  std::mutex& mutex() { return m_mutex; }

private:
  static constexpr size_t kCapacity = 3;
  std::list<RenderDataset*> m_list;
  std::mutex m_mutex;
};

RenderDataset::RenderDataset(const uint8_t* bytes, uint64_t size) : m_bytes(bytes), m_size(size) {}

RenderDataset::~RenderDataset() {
  std::lock_guard<std::mutex> lock(PixelHolders::instance().mutex());
  PixelHolders::instance().forget(this);
}

RenderDataset* RenderDataset::of(TDatasetHandle* handle) {
  if (!handle || !handle->Bytes || handle->Size == 0) return nullptr;
  auto* parse = static_cast<RenderDataset*>(handle->Parse);
  if (parse && parse->m_bytes == handle->Bytes && parse->m_size == handle->Size) return parse->m_file ? parse : nullptr;
  release(handle);
  std::unique_ptr<RenderDataset> made(new RenderDataset(handle->Bytes, handle->Size));
  made->parse();
  handle->Parse = made.release();
  return static_cast<RenderDataset*>(handle->Parse)->m_file ? static_cast<RenderDataset*>(handle->Parse) : nullptr;
}

void RenderDataset::release(TDatasetHandle* handle) {
  if (!handle) return;
  delete static_cast<RenderDataset*>(handle->Parse);
  handle->Parse = nullptr;
}

bool RenderDataset::parse() {
  registerDecoders();
  m_pixelsReleased = false;
  m_file = readBytes(m_bytes, m_size, m_truncated);
  if (!m_file) return false;
  std::lock_guard<std::mutex> lock(PixelHolders::instance().mutex());
  PixelHolders::instance().touch(this);
  return true;
}

void RenderDataset::releasePixels() {
  m_image.reset();
  m_imageFrame = -1;
  if (m_file && m_file->getDataset()->tagExists(DCM_PixelData)) {
    m_file->getDataset()->findAndDeleteElement(DCM_PixelData);
    m_pixelsReleased = true;
  }
}

DcmItem& RenderDataset::dataset() const { return *m_file->getDataset(); }

DcmElement* RenderDataset::find(uint16_t group, uint16_t element) const {
  DcmElement* found = nullptr;
  DcmItem* where = group == 0x0002 ? static_cast<DcmItem*>(m_file->getMetaInfo()) : m_file->getDataset();
  if (where->findAndGetElement(DcmTagKey(group, element), found, OFFalse).bad()) return nullptr;
  return found;
}

bool RenderDataset::text(DcmElement* element, std::string& out) {
  if (!element || !hasTextForm(element->ident())) return false;
  if (element->getLength() > m_size) return false;  // a damaged length
  OFString value;
  if (element->getOFStringArray(value, OFTrue).bad() && element->getLength() != 0) return false;
  std::string raw(value.c_str(), value.length());
  if (!carriesText(element->ident())) {
    out = sanitizeUtf8(raw);
    return true;
  }
  if (!m_charsetChecked) {
    m_charsetChecked = true;
    OFString names;
    m_file->getDataset()->findAndGetOFStringArray(DCM_SpecificCharacterSet, names);
    m_utf8 = names == "ISO_IR 192";
    if (!names.empty() && names != "ISO_IR 100" && !m_utf8 && DcmSpecificCharacterSet::isConversionAvailable()) {
      auto charset = std::make_unique<DcmSpecificCharacterSet>();
      if (charset->selectCharacterSet(names, "ISO_IR 192").good()) m_charset = std::move(charset);
    }
  }
  OFString converted;
  if (m_utf8)
    out = sanitizeUtf8(raw);
  else if (m_charset && m_charset->convertString(raw.c_str(), raw.size(), converted, "\\").good())
    out = sanitizeUtf8(std::string(converted.c_str(), converted.length()));
  else
    out = latin1ToUtf8(raw);  // no character set given: Latin-1
  return true;
}

std::string RenderDataset::text(uint16_t group, uint16_t element) {
  std::string out;
  if (!text(find(group, element), out)) out.clear();
  return trim(out);
}

int32_t RenderDataset::frameCount() const {
  Sint32 frames = 1;
  if (m_file->getDataset()->findAndGetSint32(DCM_NumberOfFrames, frames).bad() || frames < 1) frames = 1;
  return frames;
}

const uint8_t* RenderDataset::pixelBytes(uint64_t& length) const {
  if (m_truncated || m_pixelsReleased) return nullptr;
  DcmElement* pixels = nullptr;
  if (m_file->getDataset()->findAndGetElement(DCM_PixelData, pixels).bad() || !pixels) return nullptr;
  uint64_t offset = 0;
  length = pixels->getLengthField();
  if (length == DCM_UndefinedLength || !valueOffset(pixels->getInputStream(), m_bytes, offset) ||
      length > m_size - offset)
    return nullptr;
  return m_bytes + offset;
}

DicomImage* RenderDataset::frameImage(int32_t frame, bool& incomplete) {
  std::lock_guard<std::mutex> lock(PixelHolders::instance().mutex());
  if (m_image && m_imageFrame == frame) {
    PixelHolders::instance().touch(this);
    incomplete = m_imageIncomplete;
    return m_image.get();
  }
  m_image.reset();
  m_imageFrame = -1;
  if (m_pixelsReleased) {
    // Read the bytes again to get the pixel data back.
    PixelHolders::instance().forget(this);
    bool truncated = false;
    std::unique_ptr<DcmFileFormat> file = readBytes(m_bytes, m_size, truncated);
    if (!file) return nullptr;
    m_file = std::move(file);
    m_charset.reset();
    m_charsetChecked = false;
    m_pixelsReleased = false;
  }
  PixelHolders::instance().touch(this);
  DcmDataset* data = m_file->getDataset();
  DcmElement* pixels = nullptr;
  if (data->findAndGetElement(DCM_PixelData, pixels).bad() || !pixels || !plausibleLengths(data, m_size)) return nullptr;
  // The value of a truncated file's pixel data is read now, as far as the
  // bytes go; left to the image it would fail once and load on the next try.
  if (m_truncated) pixels->loadAllDataIntoMemory();
  // An intact file's frame is read straight from the bytes, not through a
  // loaded copy of the whole pixel data value.
  const unsigned long flags = m_truncated ? 0 : CIF_UsePartialAccessToPixelData;
  auto image = std::make_unique<DicomImage>(data, data->getOriginalXfer(), flags, static_cast<unsigned long>(frame), 1);
  if (image->getStatus() != EIS_Normal || image->getFrameCount() < 1) return nullptr;
  incomplete = m_truncated;
  m_image = std::move(image);
  m_imageFrame = frame;
  m_imageIncomplete = incomplete;
  return m_image.get();
}

}  // namespace render

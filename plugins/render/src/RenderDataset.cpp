#include "RenderDataset.h"

#include "DatasetReader.h"
#include "QVDicomCharset.h"
#include "DicomText.h"
#include "FrameSize.h"
#include "MemoryInputStream.h"
#include "MemoryShare.h"
#include "RleFragments.h"
#include "TruncatedPixels.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcmetinf.h>
#include <dcmtk/dcmdata/dcrledrg.h>
#include <dcmtk/dcmdata/dcxfer.h>
#include <dcmtk/dcmimage/diregist.h>
#include <dcmtk/dcmimgle/dcmimage.h>
#include <dcmtk/dcmjpeg/djdecode.h>
#include <dcmtk/dcmjpls/djdecode.h>

#include <malloc.h>

#include <list>
#include <mutex>

namespace render {

namespace {

constexpr int kLargeBlock = 32 << 20;
constexpr int kHeapSlack = 64 << 20;

void registerDecoders() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Every image allocates and frees a few blocks of its pixel size. Kept in
    // the heap rather than mapped and trimmed anew for each image, they cost a
    // third of the time; the top of the heap keeps at most kHeapSlack bytes
    // free. Free memory below blocks in use stays until the viewer's store
    // trims the heap after freeing a series.
    mallopt(M_MMAP_THRESHOLD, kLargeBlock);
    mallopt(M_TRIM_THRESHOLD, kHeapSlack);
    DJDecoderRegistration::registerCodecs();
    DJLSDecoderRegistration::registerCodecs();
    DcmRLEDecoderRegistration::registerCodecs();
  });
}

// VRs whose text is converted from the file's character set.
bool carriesText(DcmEVR vr) {
  switch (vr) {
    case EVR_SH: case EVR_LO: case EVR_ST: case EVR_LT: case EVR_UT: case EVR_PN: case EVR_UC:
      return true;
    default:
      return false;
  }
}

// VRs whose value is a character string.
bool isStringVr(DcmEVR vr) {
  switch (vr) {
    case EVR_AE: case EVR_AS: case EVR_CS: case EVR_DA: case EVR_DS: case EVR_DT: case EVR_IS: case EVR_TM:
    case EVR_UI: case EVR_UR:
      return true;
    default:
      return carriesText(vr);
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

// The value of an element as a string, and the VR it is read as; false for a
// value without a text form.
bool valueText(DcmElement* element, DcmEVR& vr, std::string& raw) {
  vr = element->ident();
  if (vr == EVR_UN) {
    // Some archives store standard attributes as UN: their bytes are the
    // string of the VR the dictionary gives the tag.
    vr = DcmTag(element->getGTag(), element->getETag()).getEVR();
    Uint8* bytes = nullptr;
    if (!isStringVr(vr) || element->getUint8Array(bytes).bad()) return false;
    raw.assign(reinterpret_cast<const char*>(bytes), bytes ? element->getLength() : 0);
    while (!raw.empty() && (raw.back() == ' ' || raw.back() == '\0')) raw.pop_back();
    return true;
  }
  if (!hasTextForm(vr)) return false;
  OFString value;
  if (element->getOFStringArray(value, OFTrue).bad() && element->getLength() != 0) return false;
  raw.assign(value.c_str(), value.length());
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

std::unique_ptr<RenderDataset> RenderDataset::alone(const uint8_t* bytes, uint64_t size) {
  if (!bytes || size == 0) return nullptr;
  std::unique_ptr<RenderDataset> made(new RenderDataset(bytes, size));
  made->m_headerOnly = true;
  registerDecoders();
  if (!made->readAgain()) return nullptr;
  return made;
}

bool RenderDataset::endsEarly() const {
  if (m_truncated || m_undelimited) return true;
  DcmItem& data = *m_file->getDataset();
  const bool pixels = m_pixelHeader || data.tagExists(DCM_PixelData) || data.tagExists(DCM_FloatPixelData) ||
                      data.tagExists(DCM_DoubleFloatPixelData);
  if (pixels) return false;
  const auto imageClass = [](DcmItem& item, const DcmTagKey& tag) {
    const char* uid = nullptr;
    return item.findAndGetString(tag, uid).good() && uid && dcmIsImageStorageSOPClassUID(uid);
  };
  return data.tagExists(DCM_Rows) || imageClass(data, DCM_SOPClassUID) ||
         imageClass(*m_file->getMetaInfo(), DCM_MediaStorageSOPClassUID);
}

void RenderDataset::release(TDatasetHandle* handle) {
  if (!handle) return;
  delete static_cast<RenderDataset*>(handle->Parse);
  handle->Parse = nullptr;
}

bool RenderDataset::parse() {
  registerDecoders();
  if (!readAgain()) return false;
  std::lock_guard<std::mutex> lock(PixelHolders::instance().mutex());
  PixelHolders::instance().touch(this);
  return true;
}

bool RenderDataset::readAgain() {
  DatasetReading reading = readDataset(m_bytes, m_size, m_headerOnly);
  if (!reading.file) return false;
  m_file = std::move(reading.file);
  m_truncated = reading.truncated;
  m_undelimited = reading.undelimited;
  m_pixelHeader = reading.pixelHeader;
  m_charset.reset();
  m_pixelsReleased = false;
  m_pixelsComplete = false;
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

const QVDicomCharset& RenderDataset::charset() {
  if (!m_charset) {
    std::string declared;
    DcmEVR vr = EVR_UNKNOWN;
    DcmElement* element = find(DCM_SpecificCharacterSet.getGroup(), DCM_SpecificCharacterSet.getElement());
    if (!element || !valueText(element, vr, declared)) declared.clear();
    m_charset = std::make_unique<QVDicomCharset>(declared);
  }
  return *m_charset;
}

bool RenderDataset::text(DcmElement* element, std::string& out) {
  DcmEVR vr = EVR_UNKNOWN;
  std::string raw;
  if (!element || !valueText(element, vr, raw)) return false;
  out = carriesText(vr) ? charset().toUtf8(raw, vr == EVR_PN) : sanitizeUtf8(raw);
  return true;
}

std::string RenderDataset::text(const DcmTagKey& tag) {
  std::string out;
  if (!text(find(tag.getGroup(), tag.getElement()), out)) out.clear();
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

// The pixel data, checked before anything is decoded; a truncated file's
// value is completed with black.
bool RenderDataset::preparePixels() {
  DcmDataset* data = m_file->getDataset();
  DcmElement* pixels = nullptr;
  if (data->findAndGetElement(DCM_PixelData, pixels).bad() || !pixels ||
      !frameSizeFits(*data, *pixels, data->getOriginalXfer(), frameCount(), MachineMemoryShare()))
    return false;
  if (data->getOriginalXfer() == EXS_RLELossless && !rleFragmentsSound(*pixels, m_bytes, m_size)) return false;
  if (m_truncated && !m_pixelsComplete) {
    const bool swapWords = DcmXfer(data->getOriginalXfer()).getByteOrder() != gLocalByteOrder;
    m_pixelsComplete = completeTruncatedPixels(*data, *pixels, swapWords, m_bytes, m_size);
  }
  return true;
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
    if (!readAgain()) return nullptr;
  }
  PixelHolders::instance().touch(this);
  if (!preparePixels()) return nullptr;
  // An intact file's frame is read straight from the bytes, not through a
  // loaded copy of the whole pixel data value.
  DcmDataset* data = m_file->getDataset();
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

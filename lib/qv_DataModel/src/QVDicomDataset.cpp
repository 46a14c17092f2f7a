/*
 * Loads the header of a DICOM file into a DCMTK dataset, turns its texts into UTF-8 and lets
 * callers read, change, save and stream the elements by address. load first examines the start of
 * the file to learn whether it is DICOM and where parsing should end, then parses through a stream
 * cut off at that limit. Access goes through locate, which follows an address step by step, or
 * locateOrCreate, which also makes what is missing on the way. The object owns m_pDataset;
 * elements from getElement borrow from it, so a reload ends their use.
 */
#include "QVDicomDataset.h"
#include "QVDataModelException.h"
#include "QVDicomDataElement.h"
#include "QVDicomDatasetIteratorImpl.h"
#include "QVDicomSequenceTag.h"
#include "QVDicomStart.h"
#include "QVFileWriter.h"
#include "QVDicomCharset.h"
#include "QVSingleton.h"
#include "QVSystemTool_Win32.h"
#include "QVTagAddress.h"
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcistrmb.h>
#include <dcmtk/dcmdata/dcistrmf.h>
#include <dcmtk/dcmdata/dcostrmb.h>
#include <dcmtk/dcmdata/dcsequen.h>
#include <dcmtk/dcmdata/dcstack.h>
#include <dcmtk/dcmdata/dcvrda.h>
#include <dcmtk/dcmdata/dcvrtm.h>
#include <dcmtk/dcmdata/dcxfer.h>
#include <fstream>
#include <istream>
#include <limits>
#include <memory>
#include <ostream>
#include <sstream>

namespace {

// Parsing leaves longer values in the file, to be read on first use. BoundedFileStream::newFactory
// makes that later read possible, and save must load them before it replaces the file.
const Uint32 kMaxReadLength = 4096;

// The bytes of a file, read through a window: its first bytes, and its header
// bytes for the walk over its element headers.
class HeaderBytes {
public:
  // Opened at its end so that tellg gives the size; load seeks before it reads.
  explicit HeaderBytes(const std::string& path) : m_in(path, std::ios::binary | std::ios::ate) {
    if (m_in) m_fileSize = m_in.tellg();
  }
  // Negative when the file cannot be read.
  std::streamoff fileSize() const { return m_fileSize; }
  // The first bytes of the file, at most count; count is set to how many there are.
  const uint8_t* first(size_t& count) {
    load(0);
    count = static_cast<size_t>(std::min<uint64_t>(count, m_size));
    // The pointer leads into the window and holds only until the next load, so readFileStart
    // evaluates these bytes before the walk over the headers begins.
    return m_window;
  }
  bool operator()(uint64_t position, uint8_t* out, size_t count) {
    // A request that leaves the window reloads it from position: with bytes 0 to 16383 loaded, 10
    // bytes at 16380 would end at 16390 and cause a load at 16380. If fewer than count bytes
    // follow there, the answer is false and out stays untouched.
    if (position < m_start || position + count > m_start + m_size) {
      load(position);
      if (count > m_size) return false;
    }
    std::memcpy(out, m_window + (position - m_start), count);
    return true;
  }

private:
  void load(uint64_t position) {
    // A read that ran into the end of the file leaves the stream in a failed state; without
    // clear() the reads after it would fail as well.
    m_in.clear();
    m_in.seekg(static_cast<std::streamoff>(position));
    m_in.read(reinterpret_cast<char*>(m_window), sizeof m_window);
    m_start = position;
    m_size = static_cast<uint64_t>(std::max<std::streamsize>(m_in.gcount(), 0));
  }

  std::ifstream m_in;
  std::streamoff m_fileSize = -1;
  uint8_t m_window[16384];
  uint64_t m_start = 0;
  uint64_t m_size = 0;
};
static_assert(kDicomStartBytes <= 16384, "the first bytes fit the window");

// What the first bytes of a file say, and where a parse of it should end.
struct FileStart {
  // These defaults let the parse go ahead without a limit; readFileStart returns them for a file
  // it cannot read.
  bool dicom = true;
  bool deflated = false;
  uint64_t parseEnd = ~uint64_t{0};
};

// The first bytes of the file. A file that cannot be read is left to the
// toolkit, which tells why.
FileStart readFileStart(const std::string& path) {
  FileStart result;
  HeaderBytes headers(path);
  if (headers.fileSize() < 0) return result;
  const uint64_t size = static_cast<uint64_t>(headers.fileSize());
  size_t read = kDicomStartBytes;
  const uint8_t* bytes = headers.first(read);
  const DicomStart start = readDicomStart(bytes, read, size);
  result.dicom = start.dicom;
  result.deflated = start.meta.deflated;
  // Only a judged start gives an encoding to walk the element headers with; otherwise the limit is
  // the whole file. headers serves the walk as its byte reader.
  result.parseEnd = start.judged ? datasetParseEnd(headers, size, start.datasetStart, start.encoding, dictionarySequence) : size;
  return result;
}

// Gives the bytes of a file up to a limit and then ends, as a file of that
// length would. Values left in the file are loaded from it when used.
class BoundedFileProducer : public DcmProducer {
public:
  // A limit beyond the largest file offset counts as none.
  BoundedFileProducer(const std::string& path, uint64_t limit)
      : m_file(path.c_str()), m_left(std::min<uint64_t>(limit, std::numeric_limits<offile_off_t>::max())) {}
  OFBool good() const override { return m_file.good(); }
  OFCondition status() const override { return m_file.status(); }
  OFBool eos() override { return m_left == 0 || m_file.eos(); }
  offile_off_t avail() override { return std::min<offile_off_t>(m_file.avail(), static_cast<offile_off_t>(m_left)); }
  offile_off_t read(void* buffer, offile_off_t length) override {
    // The allowance drops by what was delivered, not by what was asked: with 100 bytes left, a
    // request for 4096 is cut to 100, and if the file gives 60, 40 remain.
    const offile_off_t done = m_file.read(buffer, std::min<offile_off_t>(length, static_cast<offile_off_t>(m_left)));
    m_left -= static_cast<uint64_t>(std::max<offile_off_t>(done, 0));
    return done;
  }
  offile_off_t skip(offile_off_t length) override {
    // Skipped bytes use up the allowance just as read ones do, so both keep the same end.
    const offile_off_t done = m_file.skip(std::min<offile_off_t>(length, static_cast<offile_off_t>(m_left)));
    m_left -= static_cast<uint64_t>(std::max<offile_off_t>(done, 0));
    return done;
  }
  void putback(offile_off_t count) override {
    m_file.putback(count);
    // Bytes put back will be read again, so they return to the allowance; otherwise the stream
    // would end too early by their number.
    m_left += static_cast<uint64_t>(std::max<offile_off_t>(count, 0));
  }

private:
  DcmFileProducer m_file;
  uint64_t m_left;
};

class BoundedFileStream : public DcmInputStream {
public:
  // The base class gets the address of m_producer before that member is constructed, so it may
  // only store the pointer at this point.
  BoundedFileStream(const std::string& path, uint64_t limit)
      : DcmInputStream(&m_producer), m_producer(path, limit), m_path(path) {}
  DcmInputStreamFactory* newFactory() const override {
    // Under a compression filter, positions are not positions in the file.
    if (currentProducer() != &m_producer) return nullptr;
    // The factory opens the file again by name at the current position, so a value left there can
    // be loaded after this stream is gone. That needs the file to stay in place under the same
    // name.
    return new DcmInputFileStreamFactory(m_path.c_str(), tell());
  }

private:
  BoundedFileProducer m_producer;
  std::string m_path;
};

// The file has the header of a pixel data element just before position.
bool pixelDataHeaderBefore(const std::string& path, uint64_t position, bool bigEndian) {
  // Twelve bytes hold the longest element header: tag 4, VR 2, reserved 2 and length 4. Close to
  // the start of the file fewer are taken.
  uint8_t before[12] = {};
  const uint64_t count = std::min<uint64_t>(position, sizeof before);
  std::ifstream in(path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(position - count));
  in.read(reinterpret_cast<char*>(before), static_cast<std::streamsize>(count));
  return in.gcount() == static_cast<std::streamsize>(count) &&
         pixelDataHeaderLength(before, static_cast<size_t>(count), bigEndian) > 0;
}

// A DcmDataset is a DcmItem too, so the root of the tree passes as an item. Null gives null.
DcmItem* asItem(DcmObject* object) { return dynamic_cast<DcmItem*>(object); }
DcmSequenceOfItems* asSequence(DcmObject* object) {
  // The test of ident() keeps out pixel sequences, which share this base class but hold fragments
  // of pixel data instead of items.
  return object && object->ident() == EVR_SQ ? static_cast<DcmSequenceOfItems*>(object) : nullptr;
}

// The container's own children only: elements of an item, items of a sequence.
DcmObject* searchHere(DcmObject* container, const DcmTagKey& key) {
  DcmStack stack;
  // OFFalse keeps the search out of nested sequences; otherwise the same tag deeper down could
  // stand in for one that is missing here.
  if (container->search(key, stack, ESM_fromHere, OFFalse).bad()) return nullptr;
  return stack.top();
}

// Converts every text of the item and its sequences to UTF-8, one by one, as the
// rendering library reads them.
void convertTexts(DcmItem& item, const QVDicomCharset& charset) {
  // Walked from element to element: a look-up by position walks the list from its start.
  for (DcmObject* object = item.nextInContainer(nullptr); object; object = item.nextInContainer(object)) {
    auto* element = dynamic_cast<DcmElement*>(object);
    if (!element) continue;
    if (DcmSequenceOfItems* sequence = asSequence(element)) {
      // Items hold elements of their own, sequences among them, so the conversion calls itself for
      // each item.
      for (DcmObject* entry = sequence->nextInContainer(nullptr); entry; entry = sequence->nextInContainer(entry))
        if (DcmItem* child = asItem(entry)) convertTexts(*child, charset);
      continue;
    }
    OFString value;
    // Elements outside the reach of the character set, such as UIDs, keep their bytes.
    // getOFStringArray gives all values with their backslashes, so the decoder sees the
    // separators.
    if (!element->isAffectedBySpecificCharacterSet() || element->getOFStringArray(value).bad()) continue;
    const std::string raw(value.c_str(), value.length());
    const std::string text = charset.toUtf8(raw, element->ident() == EVR_PN);
    // A value that is already the same in UTF-8, as plain ASCII usually is, is not written again.
    if (text != raw) element->putOFStringArray(OFString(text.c_str(), text.size()));
  }
}

// Item number of a sequence; items are appended up to it when create is set.
DcmItem* sequenceItem(DcmSequenceOfItems* sequence, int32_t number, bool create) {
  // Negative numbers count from the end: with 3 items, -1 becomes 2, while -4 becomes -1 and names
  // no item.
  if (number < 0) number = static_cast<int32_t>(sequence->card()) + number;
  if (number < 0) return nullptr;
  // To reach number 4 in a sequence of 2 items, three empty items are appended, numbers 2, 3 and
  // 4.
  while (create && sequence->card() <= static_cast<unsigned long>(number))
    if (sequence->append(new DcmItem()).bad()) return nullptr;
  return sequence->getItem(static_cast<unsigned long>(number));
}

std::string insertFailure(const DcmObject* container) {
  std::ostringstream text;
  // Hex output has no leading zeros here: a parent (0008,1140) appears as (8, 1140).
  text << "Failed to insert Item below Sequence [Parent: (" << std::hex << container->getGTag()
       << ", " << container->getETag() << ")";
  return text.str();
}

std::string typedReadFailure(const char* what, const QVTagAddress& address,
                             const OFCondition& status) {
  return std::string(what) + address.toString() + " OFCondition: " + status.text();
}

// The element at the address when its value is not empty.
DcmElement* withValue(DcmObject* object) {
  // Items and the dataset itself are no DcmElement, so an address that ends on one counts as
  // having no value, as does a null object.
  auto* element = dynamic_cast<DcmElement*>(object);
  if (!element || element->getLength(EXS_LittleEndianImplicit, EET_UndefinedLength) == 0)
    return nullptr;
  return element;
}

// The raw string value, trimmed; false for values without one (numbers).
OFCondition rawString(DcmElement* element, TQVString& text) {
  char* raw = nullptr;
  // Success with a null pointer means an empty value. What a bad status means is left to the
  // caller: getString ignores it, getDate and getTime throw.
  const OFCondition status = element->getString(raw);
  text = status.good() && raw ? TQVString(raw) : TQVString();
  text.trim(kQVBlanks);
  return status;
}

}  // namespace

QVDicomDataset::QVDicomDataset(const TQVFilename& name) : BQVDataset(name) { load(name); }

QVDicomDataset::~QVDicomDataset() { releaseDataset(); }

void QVDicomDataset::releaseDataset() {
  delete m_pDataset;
  // load can still throw after this; a pointer left behind would then be deleted a second time.
  m_pDataset = nullptr;
}

void QVDicomDataset::load(const TQVString& fileName) {
  // The old dataset goes before anything is checked, so a load that throws while checking or
  // parsing leaves the object without one. Elements borrowed from the old dataset are invalid from
  // here on.
  releaseDataset();
  m_bPixelData = false;
  // An empty argument loads the file already named in m_strName again. Any other becomes the new
  // name, even if the load then fails.
  if (!fileName.empty()) m_strName = TQVFilename(fileName);
  if (!QVSingletonHolder<QVSystemTool_Win32>::Instance().fileExists(m_strName))
    throw QVException("File cannot be found[" + m_strName + "]", TQVString(), __FILE__, __LINE__);
  const FileStart start = readFileStart(m_strName);
  if (!start.dicom) throw QVException("No DICOM data[" + m_strName + "]");
  const bool deflated = start.deflated;
  // The header only: the toolkit stops behind the header of the pixel data (or of
  // any later element), and before the zeros of a damaged medium, so that it never
  // walks what follows. Positions in a deflated file are not positions in the
  // file: it is read whole.
  DcmFileFormat file;
  BoundedFileStream stream(m_strName, start.parseEnd);
  OFCondition status = stream.status();
  if (status.good()) {
    file.transferInit();
    // EXS_Unknown leaves it to the toolkit to find the transfer syntax. For a deflated file the
    // stop tag is the undefined key, which no real element carries, so the parse runs to the end.
    status = file.readUntilTag(stream, EXS_Unknown, EGL_noChange, kMaxReadLength,
                               deflated ? DCM_UndefinedTagKey : DCM_PixelData);
    file.transferEnd();
  }
  if (status.bad()) throw QVException(status.text());
  // A deflated dataset was read whole and can be asked directly. Otherwise the parse may have
  // stopped behind a header, and the bytes just before that position show whether it belongs to
  // pixel data; they are read in the byte order of the file.
  m_bPixelData = deflated ? file.getDataset()->tagExists(DCM_PixelData)
                          : pixelDataHeaderBefore(m_strName, static_cast<uint64_t>(stream.tell()),
                                                  DcmXfer(file.getDataset()->getOriginalXfer()).isBigEndian());
  // Takes the dataset out of the DcmFileFormat, which would otherwise delete it when this function
  // returns.
  m_pDataset = file.getAndRemoveDataset();
  convertToUtf8();
}

// Texts become UTF-8 once, from the declared character set (Latin-1 when none is
// declared), by the one decoding of the program.
void QVDicomDataset::convertToUtf8() {
  OFString declared;
  m_pDataset->findAndGetOFStringArray(DCM_SpecificCharacterSet, declared);
  const QVDicomCharset charset(std::string(declared.c_str(), declared.length()));
  convertTexts(*m_pDataset, charset);
  // Comes last because the old declaration was needed for the conversion. The texts are UTF-8 now;
  // under the old term, a reader of the saved or streamed dataset would decode them by the wrong
  // set.
  m_pDataset->putAndInsertString(DCM_SpecificCharacterSet, "ISO_IR 192");
}

// Follows the address downwards from the dataset and returns null when a step leads nowhere. Index
// 0 gives the object that a step names, so for a sequence tag the sequence itself; another index
// selects an item, counted from 0. For example, (0008,1140) with index 1 followed by (0008,1155)
// with index 0 enters the second item and gives its UID element.
DcmObject* QVDicomDataset::locate(const QVTagAddress& address) const {
  if (address.isEmpty()) return m_pDataset;
  if (!m_pDataset)
    throw QVDataModelException(
        "Invalid OFFIS dataset. Search for group/element information aborted", __FILE__,
        __LINE__);
  DcmObject* current = m_pDataset;
  for (const QVTagAddressElement& step : address.getSteps()) {
    const DcmTagKey key(step.getGroup(), step.getElement());
    DcmObject* found = searchHere(current, key);
    if (!found) {
      // A step may name the object the walk already stands on: once an index has picked an item, a
      // following item tag finds no such child but matches the item itself.
      if (current->getTag() == key) continue;
      return nullptr;
    }
    if (step.getIndex() == 0) {
      current = found;
    } else if (DcmItem* item = asItem(current)) {
      // An item that does not exist names nothing.
      DcmItem* selected = nullptr;
      if (item->findAndGetSequenceItem(key, selected, step.getIndex()).bad() || !selected)
        return nullptr;
      current = selected;
    } else if (DcmSequenceOfItems* sequence = asSequence(current)) {
      // Reading must not change the dataset, so no items are appended here, unlike in
      // locateOrCreate.
      current = sequenceItem(sequence, step.getIndex(), false);
      if (!current) return nullptr;
    } else {
      return nullptr;
    }
  }
  return current;
}

// Takes the same walk as locate but makes what is missing. Parts made for the first steps stay in
// the dataset when a later step fails. An empty address gives the dataset itself, and without a
// dataset the result is null.
DcmObject* QVDicomDataset::locateOrCreate(const QVTagAddress& address) {
  DcmObject* current = m_pDataset;
  for (const QVTagAddressElement& step : address.getSteps()) {
    if (!current) return nullptr;
    // A new element needs a VR, which a bare tag key does not carry; tagOf looks it up, for the
    // own private groups too.
    const DcmTag tag = QVDicomDataElement::tagOf(step);
    DcmObject* found = searchHere(current, tag);
    if (!found) {
      if (current->getTag() != tag) current = createStep(current, tag);
    } else if (step.getIndex() == 0) {
      current = found;
    } else if (DcmItem* item = asItem(current)) {
      DcmItem* selected = nullptr;
      if (item->findOrCreateSequenceItem(tag, selected, step.getIndex()).bad()) return nullptr;
      current = selected;
    } else if (DcmSequenceOfItems* sequence = asSequence(current)) {
      current = sequenceItem(sequence, step.getIndex(), true);
    } else {
      return nullptr;
    }
  }
  return current;
}

// Makes what a step names below the container: an empty element in an item,
// an item in a sequence (only for the item tag); nothing below a plain element.
DcmObject* QVDicomDataset::createStep(DcmObject* container, const DcmTag& tag) {
  if (DcmItem* item = asItem(container)) {
    // locateOrCreate comes here only after its search found nothing, so the replace flag drops no
    // data.
    if (item->insertEmptyElement(tag, OFTrue).bad())
      throw QVDataModelException(insertFailure(container), __FILE__, __LINE__);
    // insertEmptyElement hands back no pointer, so the new element is fetched by a search.
    return searchHere(item, tag);
  }
  DcmSequenceOfItems* sequence = asSequence(container);
  if (!sequence || tag != DCM_Item) return nullptr;
  auto* newItem = new DcmItem();
  if (sequence->append(newItem).bad()) {
    // An item that append refuses still belongs to this function; an accepted one belongs to the
    // sequence.
    delete newItem;
    throw QVDataModelException(insertFailure(container), __FILE__, __LINE__);
  }
  return newItem;
}

// Inserts a copy, so the caller keeps its own element and later changes to it do not reach the
// dataset. The last step of the address stands for the element itself; the steps before it lead to
// the parent, which is made when missing. The parent must turn out to be an item, and without a
// dataset there is none, which throws.
void QVDicomDataset::insertElement(const IQVDataElement& element) {
  std::unique_ptr<DcmElement> copy;
  if (const auto* dicom = dynamic_cast<const QVDicomDataElement*>(&element)) {
    if (dicom->getDcmElement())
      copy.reset(dynamic_cast<DcmElement*>(dicom->getDcmElement()->clone()));
  } else {
    // An element of another kind gives its address and text.
    QVDicomDataElement converted(element.getTagAddress(), element.getString());
    if (converted.getDcmElement())
      copy.reset(dynamic_cast<DcmElement*>(converted.getDcmElement()->clone()));
  }
  if (!copy) throw QVDataModelException("Copy Offis Element failed.");
  QVTagAddress parentAddress = element.getTagAddress();
  if (!parentAddress.isEmpty()) parentAddress.popBack();
  DcmItem* parent = asItem(locateOrCreate(parentAddress));
  if (!parent)
    throw QVDataModelException("Failed to insert Element - parent is not an item", __FILE__,
                               __LINE__);
  // OFTrue replaces an element that has the same tag. On success the item owns the copy, hence the
  // release() afterwards; released any earlier, the copy would leak when the insert fails.
  if (parent->insert(copy.get(), OFTrue, OFFalse).bad())
    throw QVDataModelException(insertFailure(parent), __FILE__, __LINE__);
  copy.release();
}

void QVDicomDataset::addElement(const IQVDataElement* element) {
  if (!element)
    throw QVDataModelException("Failed to add element to dataset - element is NULL", __FILE__,
                               __LINE__);
  insertElement(*element);
}

// The new element belongs to the caller and is not part of the dataset; addElement puts a copy of
// it there.
IQVDataElement* QVDicomDataset::createElement(const QVTagAddress& address) {
  return new QVDicomDataElement(address, TQVString());
}

IQVDataElement* QVDicomDataset::getElement(const QVTagAddress& address) {
  auto* element = dynamic_cast<DcmElement*>(locate(address));
  // The wrapper belongs to the caller, but the toolkit element in it stays with the dataset, so
  // writing through it changes the dataset. The result is null when the address names nothing, an
  // item or the dataset itself.
  return element ? new QVDicomDataElement(element, false, address) : nullptr;
}

// Unlike getString, this does not trim the text, and it gives the same empty string for a missing
// element, an empty one and one without raw text.
TQVString QVDicomDataset::getValue(const QVTagAddress& address) {
  auto* element = dynamic_cast<DcmElement*>(locate(address));
  char* raw = nullptr;
  if (!element || element->getString(raw).bad() || !raw) return TQVString();
  return TQVString(raw);
}

void QVDicomDataset::removeElement(const QVTagAddress& address) {
  QVTagAddress parentAddress = address;
  DcmObject* container = nullptr;
  QVTagAddressElement last;
  if (!parentAddress.isEmpty()) {
    // A child is removed through its container, so only the steps before the last are located. An
    // empty address leaves container null and ends in the exception below.
    last = parentAddress.popBack();
    container = locate(parentAddress);
  }
  if (DcmItem* item = asItem(container)) {
    // remove only detaches the element and hands it back, or null when there is none, so it must
    // be deleted here. A wrapper that borrows the element is invalid afterwards.
    delete item->remove(DcmTagKey(last.getGroup(), last.getElement()));
  } else if (DcmSequenceOfItems* sequence = asSequence(container)) {
    // Items go by their position, counted from 0; a negative index removes nothing.
    if (last.getIndex() >= 0) delete sequence->remove(static_cast<unsigned long>(last.getIndex()));
  } else {
    throw QVDataModelException(
        "Failed to remove existing Element from Dataset - Parent type does not match", __FILE__,
        __LINE__);
  }
}

void QVDicomDataset::save(const TQVString& fileName) {
  if (fileName.empty()) return;
  if (!m_pDataset) throw QVException("No DICOM dataset to write", __FILE__, __LINE__);
  // Long values may still wait in the loaded file, which the new one may replace.
  OFCondition status = m_pDataset->loadAllDataIntoMemory();
  if (status.bad()) throw QVException(status.text(), __FILE__, __LINE__);
  QVReplaceOptions options;
  options.durable = true;
  options.keepMode = true;
  // Writes to the path that replace supplies. status is captured by reference so that the
  // toolkit's reason is still known after replace returns.
  const auto save = [&](QVFileSink& file) {
    // Group lengths are calculated anew because conversion to UTF-8 and later edits can change the
    // size of the values.
    status = m_pDataset->saveFile(file.path().c_str(), EXS_LittleEndianImplicit,
                                  EET_UndefinedLength, EGL_recalcGL, EPD_noChange);
    return status.good();
  };
  const bool written = QVFileWriter::replace(fileName, save, options);
  // A good status together with a failed replace means that the toolkit's write was not the cause,
  // so errno supplies the message.
  if (!written)
    throw QVException(status.bad() ? status.text() : std::strerror(errno), __FILE__, __LINE__);
  // Only a dataset without a file name takes this one; otherwise a later load with an empty name
  // still reads the earlier file.
  if (m_strName.empty()) m_strName = TQVFilename(fileName);
}

void QVDicomDataset::clear() {
  if (m_pDataset) m_pDataset->clear();
}

void QVDicomDataset::print(std::ostream& out) {
  if (m_pDataset) m_pDataset->print(out);
}

void QVDicomDataset::writeDatasetToStream(std::ostream& out) {
  // A missing or empty dataset is refused before anything is encoded.
  if (!m_pDataset || m_pDataset->calcElementLength(EXS_LittleEndianExplicit, EET_UndefinedLength) == 0)
    throw QVDataModelException("Output stream size is 0", __FILE__, __LINE__);
  std::string bytes;
  char chunk[65536];
  DcmOutputBufferStream stream(chunk, sizeof chunk);
  m_pDataset->transferInit();
  OFCondition status = EC_StreamNotifyClient;
  // write() stops with EC_StreamNotifyClient when the chunk is full and goes on from there at the
  // next call, so the chunk must be emptied in between. A dataset of 150000 bytes needs at least
  // three rounds, since two chunks hold 131072. transferInit before the loop sets the state that
  // these resumed calls depend on.
  while (status == EC_StreamNotifyClient) {
    status = m_pDataset->write(stream, EXS_LittleEndianExplicit, EET_UndefinedLength, nullptr,
                               EGL_recalcGL);
    void* written = nullptr;
    offile_off_t count = 0;
    stream.flushBuffer(written, count);
    bytes.append(static_cast<const char*>(written), static_cast<size_t>(count));
  }
  m_pDataset->transferEnd();
  if (status.bad()) throw QVException(status.text(), __FILE__, __LINE__);
  // Nothing goes out before the whole dataset is encoded, so a failed write() leaves the output
  // stream untouched.
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void QVDicomDataset::readDatasetFromStream(std::istream& in) {
  // The stream must be able to seek, and it is read from its beginning, wherever it stood before.
  // If it cannot tell its size, tellg gives -1 and the check below throws.
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(0, std::ios::beg);
  if (size <= 0) throw QVDataModelException("Input stream size is 0", __FILE__, __LINE__);
  std::string buffer(static_cast<size_t>(size), '\0');
  in.read(buffer.data(), size);
  if (in.gcount() != size) throw QVException("Input stream ended early", __FILE__, __LINE__);
  if (!m_pDataset) m_pDataset = new DcmDataset();
  DcmInputBufferStream stream;
  stream.setBuffer(buffer.data(), static_cast<offile_off_t>(size));
  // Marks the buffer as the complete input; without it the parser would take its end for a pause
  // and wait for more data.
  stream.setEos();
  m_pDataset->transferInit();
  // The toolkit works out the transfer syntax from the bytes. A memory stream cannot be opened
  // again later, so long values are loaded right away and the buffer may go when the function
  // ends.
  const OFCondition status = m_pDataset->read(stream, EXS_Unknown, EGL_noChange, kMaxReadLength);
  m_pDataset->transferEnd();
  if (status.bad()) throw QVException(status.text(), __FILE__, __LINE__);
}

IQVDatasetIterator* QVDicomDataset::createIterator() {
  return new QVDicomDatasetIteratorImpl(this);
}

// The result tells whether the element exists, not whether it has text: an empty element or a
// binary number gives true with an empty value.
bool QVDicomDataset::getString(const QVTagAddress& address, TQVString& value) {
  value.clear();
  auto* element = dynamic_cast<DcmElement*>(locate(address));
  if (!element) return false;
  rawString(element, value);
  return true;
}

// There are three outcomes: false and 0 for a missing or empty element, true and the first value,
// or an exception when a value is present but cannot be read as this type.
bool QVDicomDataset::getSint32(const QVTagAddress& address, int32_t& value) {
  value = 0;
  DcmElement* element = withValue(locate(address));
  if (!element) return false;
  Sint32 number = 0;
  const OFCondition status = element->getSint32(number, 0);
  if (status.bad())
    throw QVDataModelException(
        typedReadFailure("Error retrieving Sint32 from element. ", address, status), __FILE__,
        __LINE__);
  value = number;
  return true;
}

bool QVDicomDataset::getUint16(const QVTagAddress& address, uint16_t& value) {
  // Set before the look-up, so that a caller who ignores the result sees 0 for a missing element.
  value = 0;
  DcmElement* element = withValue(locate(address));
  if (!element) return false;
  Uint16 number = 0;
  const OFCondition status = element->getUint16(number, 0);
  if (status.bad())
    throw QVDataModelException(
        typedReadFailure("Error retrieving Uint16 from element. ", address, status), __FILE__,
        __LINE__);
  value = number;
  return true;
}

bool QVDicomDataset::getDate(const QVTagAddress& address, QVDate& value) {
  value = QVDate();
  DcmElement* element = withValue(locate(address));
  if (!element) return false;
  TQVString text;
  OFCondition status = rawString(element, text);
  // A value of nothing but blanks passes withValue and is empty once trimmed; it gives true and a
  // default date. An element without raw text has a bad status by now and ends in the exception.
  if (status.good() && !text.empty())
    status = DcmDate::getOFDateFromString(OFString(text.c_str()), value, OFTrue);
  if (status.bad())
    throw QVDataModelException(typedReadFailure("Error getting date. ", address, status),
                               __FILE__, __LINE__);
  return true;
}

bool QVDicomDataset::getTime(const QVTagAddress& address, OFTime& value) {
  value = OFTime();
  DcmElement* element = withValue(locate(address));
  if (!element) return false;
  TQVString text;
  OFCondition status = rawString(element, text);
  // Blank text is handled as in getDate, with a default time. OFTrue also accepts the old form
  // with colons, such as 10:30:00.
  if (status.good() && !text.empty())
    status = DcmTime::getOFTimeFromString(OFString(text.c_str()), value, OFTrue);
  if (status.bad())
    throw QVDataModelException(
        std::string("Error converting string into time. OFCondition: ") + status.text(),
        __FILE__, __LINE__);
  return true;
}

// The caller owns the result, which is a separate dataset even when this object has none, so it
// needs no test for null. Changes to it do not reach this object.
DcmDataset* QVDicomDataset::getDcmDatasetCopy() const {
  return m_pDataset ? new DcmDataset(*m_pDataset) : new DcmDataset();
}

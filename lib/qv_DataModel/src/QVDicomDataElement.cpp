/*
 * Gives typed read and write access to one DCMTK element behind the program's data element
 * interface. An element is either built from an address, with its VR looked up and its text
 * stored, or wrapped around an existing toolkit element; m_bOwned decides whether the destructor
 * deletes it. Reads and writes go straight to the wrapped element, so a change to a borrowed one
 * shows in its dataset. A null element is allowed: text then reads as empty, most number reads
 * give 0 and setters change nothing, while date, time and byte array reads throw.
 */
#include "QVDicomDataElement.h"
#include "EQVDataValueType.h"
#include "QVDataModelException.h"
#include "QVTrace.h"
#include <dcmtk/dcmdata/dcitem.h>
#include <dcmtk/dcmdata/dcvrda.h>
#include <dcmtk/dcmdata/dcvrdt.h>
#include <dcmtk/dcmdata/dcvrtm.h>

namespace {

const char* const kPrivateCreator = "BRENTHAVEL";

DcmElement* newElement(const DcmTag& tag) {
  DcmElement* element = nullptr;
  if (DcmItem::newDicomElementWithVR(element, tag).bad()) {
    delete element;
    return nullptr;
  }
  return element;
}

// Start or end part of a DA value or range, parsed and checked.
bool parseDate(const OFString& text, OFDate& date) {
  OFString check;
  // Parsing alone is not enough: the date must also convert back to DICOM text. OFTrue accepts the
  // old form with dots as well, such as 2024.01.31.
  return DcmDate::getOFDateFromString(text, date, OFTrue).good() &&
         DcmDate::getDicomDateFromOFDate(date, check).good();
}

bool rawText(DcmElement* element, OFString& text) {
  auto* string = dynamic_cast<DcmByteString*>(element);
  char* value = nullptr;
  if (!string || string->getString(value).bad()) return false;
  // An element without a value gives an empty text and still succeeds; false is for elements that
  // are no strings and for failed reads.
  text = value ? OFString(value, string->getRealLength()) : OFString();
  return true;
}

// The first value through one of the element's typed getters; 0 when there is none.
template <typename T>
T firstValue(DcmElement* element, OFCondition (DcmElement::*get)(T&, const unsigned long)) {
  T value = 0;
  if (element) (element->*get)(value, 0);
  return value;
}

}  // namespace

// The tag is worked out first and handed to the private constructor, which needs its VR twice: for
// the base class and for the new element. The test for an empty address keeps back() from being
// called on an empty list of steps.
QVDicomDataElement::QVDicomDataElement(const QVTagAddress& address, const TQVString& text)
    : QVDicomDataElement(address, text,
                         address.isEmpty() ? DcmTag() : tagOf(address.getSteps().back())) {}

// An empty address names no tag: the element then wraps nothing.
QVDicomDataElement::QVDicomDataElement(const QVTagAddress& address, const TQVString& text,
                                       const DcmTag& tag)
    : BQVDataElement(address, address.isEmpty() ? 0 : valueTypeOfVR(tag.getEVR())),
      m_bOwned(true),
      m_pElement(address.isEmpty() ? nullptr : newElement(tag)) {
  if (m_pElement) m_pElement->putString(text.c_str());
}

// A null element is accepted: the address stays as given and the type code is 0. With owned set,
// the destructor deletes the element, so the caller must not.
QVDicomDataElement::QVDicomDataElement(DcmElement* element, bool owned,
                                       const QVTagAddress& address)
    : BQVDataElement(address.isEmpty() && element
                         ? QVTagAddress(element->getGTag(), element->getETag(), 0)
                         : address,
                     element ? valueTypeOfVR(element->ident()) : 0),
      m_bOwned(owned),
      m_pElement(element) {}

QVDicomDataElement::QVDicomDataElement(const QVDicomDataElement& other)
    : BQVDataElement(other), m_bOwned(true) {
  // A source that wraps nothing gives a copy that wraps nothing; only a failed clone is an error.
  if (!other.m_pElement) return;
  m_pElement = dynamic_cast<DcmElement*>(other.m_pElement->clone());
  if (!m_pElement) throw QVDataModelException("Copy Offis Element failed.");
}

QVDicomDataElement::~QVDicomDataElement() {
  if (m_bOwned) delete m_pElement;
}

DcmTag QVDicomDataElement::tagOf(const QVTagAddressElement& step) {
  DcmTag tag(step.getGroup(), step.getElement());
  if (isOwnPrivateGroup(step.getGroup())) {
    // A private tag has a meaning only together with its creator, so the creator must be set
    // before the look-up; in the other order the dictionary entry would not be found.
    tag.setPrivateCreator(kPrivateCreator);
    tag.lookupVRinDictionary();
  }
  return tag;
}

// DS and IS are stored as text but count as numbers here, FLOAT64 and SINT32. A VR that is not
// listed, such as OB or SQ, gives NONE.
uint8_t QVDicomDataElement::valueTypeOfVR(int vr) {
  EQVDataValueType type = EQVDataValueType::NONE;
  switch (static_cast<DcmEVR>(vr)) {
    case EVR_AE: case EVR_CS: case EVR_LO: case EVR_LT: case EVR_SH: case EVR_ST: case EVR_UI:
      type = EQVDataValueType::TEXT; break;
    case EVR_SS: type = EQVDataValueType::SINT16; break;
    case EVR_US: type = EQVDataValueType::UINT16; break;
    case EVR_IS: case EVR_SL: type = EQVDataValueType::SINT32; break;
    case EVR_UL: type = EQVDataValueType::UINT32; break;
    case EVR_FL: type = EQVDataValueType::FLOAT32; break;
    case EVR_DS: case EVR_FD: type = EQVDataValueType::FLOAT64; break;
    case EVR_DA: type = EQVDataValueType::DATE; break;
    case EVR_TM: type = EQVDataValueType::TIME; break;
    case EVR_DT: type = EQVDataValueType::DATETIME; break;
    case EVR_PN: type = EQVDataValueType::PERSON_NAME; break;
    default: break;
  }
  return static_cast<uint8_t>(type);
}

// Guards the static casts in getDate, getDateTime and getTime, so it has to run before them. The
// VR must match exactly, and a null element throws too.
void QVDicomDataElement::requireVR(int vr) const {
  if (!m_pElement || m_pElement->ident() != static_cast<DcmEVR>(vr))
    throw QVDataModelException("Attempted date access of non-date DataElement.");
}

TQVString QVDicomDataElement::getString() const {
  if (!m_pElement) return TQVString();
  char* raw = nullptr;
  // String VRs hand out their stored text whole. Binary numbers have none, so the toolkit formats
  // the first value below: a US element holding 512 reads as "512".
  if (m_pElement->getString(raw).good() && raw) return TQVString(raw);
  OFString text;
  if (m_pElement->getOFString(text, 0, OFTrue).good()) return TQVString(text.c_str());
  return TQVString();
}

int16_t QVDicomDataElement::getSint16() const { return firstValue(m_pElement, &DcmElement::getSint16); }

uint16_t QVDicomDataElement::getUint16() const { return firstValue(m_pElement, &DcmElement::getUint16); }

int32_t QVDicomDataElement::getSint32() const { return firstValue(m_pElement, &DcmElement::getSint32); }

uint32_t QVDicomDataElement::getUint32() const { return firstValue(m_pElement, &DcmElement::getUint32); }

// Widened from the 32-bit getter, so the result stays within the range of int32_t.
int64_t QVDicomDataElement::getSint64() const { return getSint32(); }

// Elements without raw text answer 2^36 - 1.
uint64_t QVDicomDataElement::getUint64() const {
  char* raw = nullptr;
  if (!m_pElement || m_pElement->getString(raw).bad() || !raw) return 0xFFFFFFFFFull;
  // Parsed from the text, the counterpart of setUint64, which stores its number as text.
  return TQVString(raw).toUnsignedInt64();
}

float QVDicomDataElement::getFloat32() const { return firstValue(m_pElement, &DcmElement::getFloat32); }

double QVDicomDataElement::getFloat64() const { return firstValue(m_pElement, &DcmElement::getFloat64); }

QVDate QVDicomDataElement::getDate() const {
  requireVR(EVR_DA);
  QVDate date;
  static_cast<DcmDate*>(m_pElement)->getOFDate(date, 0, OFTrue);
  return date;
}

QVDate QVDicomDataElement::getDateStart() const {
  requireVR(EVR_DA);
  OFString text;
  QVDate date;
  if (!rawText(m_pElement, text)) throw QVDataModelException("getDateStart failed.");
  // In 20240101-20240131 the hyphen is at 8, so the first 8 characters are the start. Without a
  // hyphen the single date is both start and end.
  const size_t hyphen = text.find('-');
  if (!parseDate(hyphen == OFString_npos ? text : text.substr(0, hyphen), date))
    throw QVDataModelException("getDateStart failed.");
  return date;
}

// An open range, or one whose end is shorter than a full date, ends today.
QVDate QVDicomDataElement::getDateEnd() const {
  requireVR(EVR_DA);
  OFString text;
  QVDate date;
  if (!rawText(m_pElement, text)) throw QVDataModelException("getDateEnd failed.");
  const size_t hyphen = text.find('-');
  // For 20240101- the hyphen is at 8 and the size is 9, below 16, so the range is open and today
  // is the answer.
  if (hyphen != OFString_npos && text.size() < hyphen + 8) {
    date = OFDate::getCurrentDate();
    return date;
  }
  if (!parseDate(hyphen == OFString_npos ? text : text.substr(hyphen + 1), date))
    throw QVDataModelException("getDateEnd failed.");
  return date;
}

QVDateTime QVDicomDataElement::getDateTime() const {
  requireVR(EVR_DT);
  OFDateTime value;
  static_cast<DcmDateTime*>(m_pElement)->getOFDateTime(value, 0);
  return QVDateTime(value);
}

OFTime QVDicomDataElement::getTime() const {
  requireVR(EVR_TM);
  OFTime value;
  static_cast<DcmTime*>(m_pElement)->getOFTime(value, 0, OFTrue);
  return value;
}

// The pointer leads into the toolkit element's own buffer: the caller must not free it, nor use it
// once the element is changed or deleted.
const uint8_t* QVDicomDataElement::getUint8Array(uint32_t& length) const {
  if (!m_pElement) throw QVDataModelException("Invalid value (NULL)", __FILE__, __LINE__);
  Uint8* bytes = nullptr;
  if (m_pElement->getUint8Array(bytes) != EC_Normal)
    throw QVDataModelException("Error getting Uint8Array value.", __FILE__, __LINE__);
  length = getLength();
  return bytes;
}

uint32_t QVDicomDataElement::getLength() const {
  // The length of a sequence depends on its encoding, so one fixed encoding keeps the answer
  // independent of the file the element came from. isEmpty relies on this, and a null element
  // therefore counts as empty.
  return m_pElement ? m_pElement->getLength(EXS_LittleEndianImplicit, EET_UndefinedLength) : 0;
}

void QVDicomDataElement::setString(const TQVString& value) {
  if (m_pElement) m_pElement->putString(value.c_str());
}

void QVDicomDataElement::setSint16(int16_t value) {
  if (m_pElement) m_pElement->putSint16(value, 0);
}

void QVDicomDataElement::setUint16(uint16_t value) {
  if (m_pElement) m_pElement->putUint16(value, 0);
}

void QVDicomDataElement::setSint32(int32_t value) {
  if (m_pElement) m_pElement->putSint32(value, 0);
}

void QVDicomDataElement::setUint32(uint32_t value) {
  if (m_pElement) m_pElement->putUint32(value, 0);
}

void QVDicomDataElement::setSint64(int64_t value) {
  // Keeps the low 32 bits: 4294967297, which is 2^32 + 1, is stored as 1. The step through
  // uint32_t does the cut in unsigned arithmetic.
  setSint32(static_cast<int32_t>(static_cast<uint32_t>(value)));
}

void QVDicomDataElement::setUint64(uint64_t value) {
  // A failure, a null element included, is traced and not thrown, so the caller does not learn of
  // it.
  if (!m_pElement || m_pElement->putString(TQVString(value).c_str()).bad())
    QV_TRACE("Failed set Uint64 Value for DataElement [" << getTagAddress() << "]");
}

void QVDicomDataElement::setFloat32(float value) {
  if (m_pElement) m_pElement->putFloat32(value, 0);
}

void QVDicomDataElement::setFloat64(double value) {
  if (m_pElement) m_pElement->putFloat64(value, 0);
}

// The class of the element decides: a DA takes the date, a DT takes it with the time 00:00:00, and
// other VRs stay unchanged without an error.
void QVDicomDataElement::setDate(QVDate value) {
  if (auto* date = dynamic_cast<DcmDate*>(m_pElement))
    date->setOFDate(value);
  else if (auto* dateTime = dynamic_cast<DcmDateTime*>(m_pElement))
    dateTime->setOFDateTime(OFDateTime(value, OFTime(0, 0, 0)));
}

// A DA element keeps only the date part; the time of day is dropped.
void QVDicomDataElement::setDateTime(QVDateTime value) {
  if (auto* date = dynamic_cast<DcmDate*>(m_pElement))
    date->setOFDate(value.getDate());
  else if (auto* dateTime = dynamic_cast<DcmDateTime*>(m_pElement))
    dateTime->setOFDateTime(value);
}

void QVDicomDataElement::setTime(OFTime value) {
  // Only a TM element takes the time; a DT element is left as it is.
  if (auto* time = dynamic_cast<DcmTime*>(m_pElement)) time->setOFTime(value);
}

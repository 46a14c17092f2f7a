/*
 * Decides whether one dataset element satisfies an operator and a compare value. Operator, address
 * and compare value come either from configuration names or from a stream, and both ways create
 * the compare value through the same kind switch. A check picks the dataset by value source,
 * fetches the element and leaves the actual comparison to that element.
 */
#include "QVSimpleCondition.h"
#include "IQVDataElement.h"
#include "IQVDataset.h"
#include "QVConfigSimpleCondition.h"
#include "QVConstantValue.h"
#include "QVDataModelException.h"
#include "QVDateCalculation.h"
#include "QVEventTypeValue.h"
#include <istream>
#include <ostream>

namespace {

// The position of a name is its code, which check casts to EQVCondition, so both orders must
// agree; "LIKE" gives 5.
const char* const kOperatorNames[] = {"EQUAL",   "EXISTS",  "EXISTS_WITH_VALUE",
                                      "GREATER", "GREATER_OR_EQUAL", "LIKE",
                                      "SMALLER", "SMALLER_OR_EQUAL", "NOT_LIKE"};
// These positions are also the kinds that newCompareValue switches on, so a new name needs a case
// there.
const char* const kValueTypeNames[] = {"CONSTANT", "CALCULATION", "EVENTTYPE"};
const char* const kValueSourceNames[] = {"DCMFILE", "EVTDATASET", "CONDITION"};

// The array size is deduced from the argument, so the search always fits the table; -1 means not
// found.
template <size_t N> int indexOf(const char* const (&names)[N], const TQVString& name) {
  for (size_t i = 0; i < N; ++i)
    if (name == names[i]) return static_cast<int>(i);
  return -1;
}

// Where an event dataset carries its event type.
QVTagAddress eventTypeAddress() {
  QVTagAddress address(0x9911, 0x1000, 0);
  address.pushBack(0xFFFE, 0xE000, 0);
  address.pushBack(0x9911, 0x1002, 0);
  return address;
}

// A constant read from a stream starts as "unknown", a configured one empty.
IQVCompareValue* newCompareValue(int kind, const char* constantText) {
  // The caller owns the new object. A kind without a case, such as the 255 of an unknown name,
  // gives null.
  switch (kind) {
    case 0: return new QVConstantValue(constantText);
    case 1: return new QVDateCalculation(QVDate());
    case 2: return new QVEventTypeValue(TQVString());
    default: return nullptr;
  }
}

}  // namespace

int16_t parseConditionOperator(const TQVString& name) {
  const int code = indexOf(kOperatorNames, name);
  // 9999 fits into int16_t and lies outside the operator range, so check throws for it once an
  // element has been found.
  return static_cast<int16_t>(code < 0 ? 9999 : code);
}

EQVValueType parseValueType(const TQVString& name) {
  const int code = indexOf(kValueTypeNames, name);
  return static_cast<EQVValueType>(code < 0 ? 255 : code);
}

EQVValueSource parseValueSource(const TQVString& name) {
  const int code = indexOf(kValueSourceNames, name);
  // 255 matches neither source that check knows, so such a condition is false.
  return static_cast<EQVValueSource>(code < 0 ? 255 : code);
}

QVSimpleCondition::QVSimpleCondition() = default;

// Each condition deletes its own compare value, hence the clone. A copy needs setFileDataset
// before a DCMFILE check on it can be true.
QVSimpleCondition::QVSimpleCondition(const QVSimpleCondition& other)
    : BQVCondition(other),
      m_nOperator(other.m_nOperator),
      m_tagAddress(other.m_tagAddress),
      m_pCompareValue(other.m_pCompareValue ? other.m_pCompareValue->clone() : nullptr),
      m_strCalculationValue(other.m_strCalculationValue) {}

QVSimpleCondition::~QVSimpleCondition() = default;

bool QVSimpleCondition::check(IQVDataset* dataset, bool) {
  IQVDataset* source = nullptr;
  if (m_nValueSource == EQVValueSource::DCMFILE) source = m_pFileDataset;
  else if (m_nValueSource == EQVValueSource::EVTDATASET) source = dataset;
  // Reached with null when the value source is neither of the two above, when the event dataset
  // passed in is null, or when no file dataset was set.
  if (!source) return false;
  // The element is deleted here when the check ends, also when it ends by an exception.
  const std::unique_ptr<IQVDataElement> element(source->getElement(m_tagAddress));
  if (!element) return false;
  // The stored code may come from a stream or an unknown name, so it is tested before the cast.
  // This follows the lookup, so a missing element gives false even with a bad operator.
  if (m_nOperator < 0 || m_nOperator > static_cast<int16_t>(EQVCondition::NOT_LIKE))
    throw QVDataModelException("Error performing condition check on dataset. Unknown condition.",
                               __FILE__, __LINE__);
  const auto op = static_cast<EQVCondition>(m_nOperator);
  // Existence needs no compare value, so this must come before the null test below.
  if (op == EQVCondition::EXISTS) return true;
  if (!m_pCompareValue) return false;
  const TQVString& value = m_pCompareValue->getValue();
  const uint8_t type = element->getValueType();
  switch (op) {
    case EQVCondition::GREATER: return element->compareGreater(value, type);
    case EQVCondition::GREATER_OR_EQUAL: return element->compareGreaterOrEqual(value, type);
    case EQVCondition::LIKE: return element->compareLike(value, type);
    case EQVCondition::SMALLER: return element->compareSmaller(value, type);
    case EQVCondition::SMALLER_OR_EQUAL: return element->compareSmallerOrEqual(value, type);
    // Not the full opposite of LIKE: with a missing element or compare value both are false,
    // because those cases returned earlier.
    case EQVCondition::NOT_LIKE: return !element->compareLike(value, type);
    default: return element->compareEqual(value, type);  // EQUAL, EXISTS_WITH_VALUE
  }
}

void QVSimpleCondition::configure(BQVConfigVariable* entry) {
  auto* configured = dynamic_cast<QVConfigSimpleCondition*>(entry);
  if (!configured) return;
  m_nOperator = parseConditionOperator(configured->getConditionEntry().getValue());
  m_nValueType = parseValueType(configured->getValueTypeEntry().getValue());
  m_nValueSource = parseValueSource(configured->getValueSourceEntry().getValue());
  m_tagAddress = configured->getTagAddressEntry().getValue();
  m_strCalculationValue = configured->getCalcValEntry().getValue();
  // An unknown value type creates nothing, so a compare value from an earlier configuration stays
  // and takes the new entry.
  if (IQVCompareValue* value = newCompareValue(static_cast<int>(m_nValueType), ""))
    m_pCompareValue.reset(value);
  if (m_pCompareValue) {
    QVConfigString valueEntry = configured->getValueEntry();
    m_pCompareValue->configure(&valueEntry);
  }
}

// The stored text is turned back into a number and cut to its low byte, so "2" gives type 2. The
// address must match in every step, including indexes and names, which are 0 and empty in the
// expected one.
std::list<IQVEvent::EQVEventType> QVSimpleCondition::getEventTypes() const {
  std::list<IQVEvent::EQVEventType> types;
  if (m_pCompareValue && m_tagAddress == eventTypeAddress())
    types.push_back(
        static_cast<IQVEvent::EQVEventType>(m_pCompareValue->getValue().toLong() & 0xFF));
  return types;
}

void QVSimpleCondition::writeToStream(std::ostream& out) const {
  BQVCondition::writeToStream(out);
  out << m_nOperator << ' ';
  m_tagAddress.writeToStream(out);
  // An empty constant stands in for a missing compare value, so the reader finds a value in either
  // case.
  if (m_pCompareValue) m_pCompareValue->writeToStream(out);
  else QVConstantValue("").writeToStream(out);
}

// A compare-value kind other than 0, 1 and 2 leaves the condition without one.
void QVSimpleCondition::readFromStream(std::istream& in) {
  // The fields must be read in the order in which writeToStream puts them out.
  BQVCondition::readFromStream(in);
  in >> m_nOperator;
  // Takes the one blank written after the operator, so the address starts at its step count.
  in.get();
  m_tagAddress.readFromStream(in);
  // The kind has to be known first, because it decides which class reads the rest.
  const int kind = BQVCompareValue::readType(in);
  m_pCompareValue.reset(newCompareValue(kind, "unknown"));
  // For an unknown kind a temporary constant reads the value and drops it, so the stream still
  // moves on.
  if (m_pCompareValue) m_pCompareValue->readFromStream(in);
  else QVConstantValue("").readFromStream(in);
}

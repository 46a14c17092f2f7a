/*
 * Compares an element's value with a rule value as a given type. The six public methods only
 * choose a mode and hand over to compare, which gets a comparer from QVCompareObjectFactory and
 * applies it to the two texts. The comparer lives for one call.
 */
#include "BQVDataElement.h"
#include "IQVCompareString.h"
#include "QVCompareObjectFactory.h"
#include "QVTrace.h"
#include <memory>

namespace {

const char* modeName(EQVCondition mode) {
  switch (mode) {
    case EQVCondition::EQUAL: return "EQUAL";
    case EQVCondition::GREATER: return "GREATER";
    case EQVCondition::GREATER_OR_EQUAL: return "GREATER_OR_EQUAL";
    case EQVCondition::LIKE: return "LIKE";
    case EQVCondition::SMALLER: return "SMALLER";
    case EQVCondition::SMALLER_OR_EQUAL: return "SMALLER_OR_EQUAL";
    // Modes that the methods below never pass would be traced with an empty name.
    default: return "";
  }
}

}  // namespace

BQVDataElement::BQVDataElement(const QVTagAddress& address, uint8_t valueType)
    : m_tagAddress(address), m_nValueType(valueType) {}

bool BQVDataElement::compare(const TQVString& value, uint8_t valueType, EQVCondition mode) const {
  std::unique_ptr<IQVCompareString> comparer(
      QVCompareObjectFactory::instance().createComparer(valueType));
  // A type code without a comparer, such as 0, gives false in every mode, so a false
  // compareSmaller does not imply a true compareGreaterOrEqual.
  if (!comparer) return false;
  QV_TRACE("Comparing: Mode[" << modeName(mode) << "] Rule[" << value << "] Compare["
                              << getString() << "].");
  // The element's text is the left operand: 12 against the rule 5 as UINT16 is true for GREATER
  // and false for SMALLER.
  return comparer->compare(getString(), value, static_cast<int16_t>(mode));
}

bool BQVDataElement::compareGreater(const TQVString& value, uint8_t valueType) const {
  return compare(value, valueType, EQVCondition::GREATER);
}

bool BQVDataElement::compareEqual(const TQVString& value, uint8_t valueType) const {
  return compare(value, valueType, EQVCondition::EQUAL);
}

bool BQVDataElement::compareSmaller(const TQVString& value, uint8_t valueType) const {
  return compare(value, valueType, EQVCondition::SMALLER);
}

bool BQVDataElement::compareGreaterOrEqual(const TQVString& value, uint8_t valueType) const {
  return compare(value, valueType, EQVCondition::GREATER_OR_EQUAL);
}

bool BQVDataElement::compareSmallerOrEqual(const TQVString& value, uint8_t valueType) const {
  return compare(value, valueType, EQVCondition::SMALLER_OR_EQUAL);
}

bool BQVDataElement::compareLike(const TQVString& value, uint8_t valueType) const {
  return compare(value, valueType, EQVCondition::LIKE);
}

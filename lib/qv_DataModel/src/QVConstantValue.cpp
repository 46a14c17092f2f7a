/*
 * Supplies a compare value from fixed text, given directly or read from a text entry.
 */
#include "QVConstantValue.h"
#include "QVConfigString.h"

QVConstantValue::QVConstantValue(const TQVString& value)
    : BQVCompareValue(EQVValueType::CONSTANT) {
  m_strValue = value;
}

void QVConstantValue::configure(BQVConfigVariable* variable) {
  // A null pointer or an entry of another type fails the cast and leaves the value unchanged.
  if (auto* text = dynamic_cast<QVConfigString*>(variable)) m_strValue = text->getValue();
}

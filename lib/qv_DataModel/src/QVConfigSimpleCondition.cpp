/*
 * Bundles six configuration entries that lie below one element and keeps their addresses in step
 * with it. No value is read here; that happens later, in the copies the getters give out.
 */
#include "QVConfigSimpleCondition.h"

QVConfigSimpleCondition::QVConfigSimpleCondition(const TQVString& configurationName,
                                                 const QVTagAddress& address)
    : BQVConfigVariable(configurationName, address, false, false),
      m_condition(configurationName, below(address, "EQVCondition"), "", false),
      m_valueSource(configurationName, below(address, "ValueSource"), "", false),
      m_valueType(configurationName, below(address, "ValueType"), "", false),
      m_value(configurationName, below(address, "Value"), "", false),
      m_calculation(configurationName, below(address, "ValueType/CalcVal"), "", false),
      m_tagAddress(configurationName, below(address, "TagAddress"), QVTagAddress(), false,
                   false) {}

// A list copies one prototype and moves it by this call, so an entry left behind would still read
// from the prototype's element. CalcVal lies one level deeper, below ValueType.
void QVConfigSimpleCondition::setTagAddress(const QVTagAddress& address) {
  BQVConfigVariable::setTagAddress(address);
  m_condition.setTagAddress(below(address, "EQVCondition"));
  m_valueSource.setTagAddress(below(address, "ValueSource"));
  m_valueType.setTagAddress(below(address, "ValueType"));
  m_value.setTagAddress(below(address, "Value"));
  m_tagAddress.setTagAddress(below(address, "TagAddress"));
  m_calculation.setTagAddress(below(address, "ValueType/CalcVal"));
}

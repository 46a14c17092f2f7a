#pragma once
#include "QVConfigString.h"
#include "QVConfigTagAddress.h"

// The configured form of a simple condition: the children EQVCondition,
// ValueSource, ValueType (with CalcVal), Value and TagAddress of its element.
class QVConfigSimpleCondition : public BQVConfigVariable {
public:
  QVConfigSimpleCondition(const TQVString& configurationName, const QVTagAddress& address);
  QVConfigSimpleCondition(const QVConfigSimpleCondition& other) = default;
  QVConfigSimpleCondition& operator=(const QVConfigSimpleCondition& other) = default;

  void setTagAddress(const QVTagAddress& address) override;

  // Copies, which read their values when asked.
  QVConfigString getConditionEntry() const { return m_condition; }
  QVConfigString getValueSourceEntry() const { return m_valueSource; }
  QVConfigString getValueTypeEntry() const { return m_valueType; }
  QVConfigString getValueEntry() const { return m_value; }
  QVConfigTagAddress getTagAddressEntry() const { return m_tagAddress; }
  QVConfigString getCalcValEntry() const { return m_calculation; }

private:
  QVConfigString m_condition;
  QVConfigString m_valueSource;
  QVConfigString m_valueType;
  QVConfigString m_value;
  QVConfigString m_calculation;
  QVConfigTagAddress m_tagAddress;
};

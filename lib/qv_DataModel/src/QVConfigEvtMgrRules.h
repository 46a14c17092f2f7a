#pragma once
#include "QVConfigCondition.h"
#include "QVConfigList.h"
#include <map>

// A rule set: the Condition elements below a base address of one
// configuration, read when the set is made, handed out by position.
class QVConfigEvtMgrRules : public BQVConfigVariable {
public:
  // A configuration that is not registered gives an empty set.
  QVConfigEvtMgrRules(const TQVString& configurationName, const QVTagAddress& baseAddress);

  // The rule at that position; a position without rule gets a default rule.
  QVConfigCondition& getCondition(int32_t index) { return m_rules[index]; }

private:
  QVConfigList<QVConfigCondition> m_list;
  std::map<int32_t, QVConfigCondition> m_rules;
};

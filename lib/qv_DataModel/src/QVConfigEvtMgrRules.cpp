/*
 * Reads the rules while constructing and copies them into a map keyed from 0 in element order, so
 * three Condition elements become positions 0, 1 and 2.
 */
#include "QVConfigEvtMgrRules.h"

namespace {

QVTagAddress firstRule(const QVTagAddress& base) {
  return base + QVTagAddressElement("Condition", 0);
}

}  // namespace

QVConfigEvtMgrRules::QVConfigEvtMgrRules(const TQVString& configurationName,
                                         const QVTagAddress& baseAddress)
    : BQVConfigVariable(configurationName, baseAddress, false, false),
      m_list(configurationName, firstRule(baseAddress),
             QVConfigCondition(configurationName, firstRule(baseAddress)), false, false) {
  int32_t k = 0;
  for (const QVConfigCondition& rule : m_list.read()) m_rules[k++] = rule;
}

/*
 * Loads one rule in stages: the single-valued children read themselves when asked, while the
 * repeated actions are collected by readActions, which getComposite triggers. getActions itself
 * triggers no reading.
 */
#include "QVConfigCondition.h"
#include "QVConfigList.h"

QVConfigCondition::QVConfigCondition(const TQVString& configurationName,
                                     const QVTagAddress& address)
    : BQVConfigVariable(configurationName, address, false, false),
      m_composite(configurationName, below(address, "Composite")),
      m_description(configurationName, below(address, "Description"), "", false),
      m_hidden(configurationName, below(address, "Hidden"), false, false, false),
      m_active(configurationName, below(address, "Active"), true, false, false) {}

// Leaves out m_actions and m_bActionsRead, so a rule copied from a list prototype and moved to
// another address collects the actions found there.
QVConfigCondition::QVConfigCondition(const QVConfigCondition& other)
    : BQVConfigVariable(other),
      m_composite(other.m_composite),
      m_description(other.m_description),
      m_hidden(other.m_hidden),
      m_active(other.m_active) {}

// The children hold full addresses of their own, so moving the rule has to move the four of them
// along.
void QVConfigCondition::setTagAddress(const QVTagAddress& address) {
  BQVConfigVariable::setTagAddress(address);
  m_description.setTagAddress(below(address, "Description"));
  m_composite.setTagAddress(below(address, "Composite"));
  m_hidden.setTagAddress(below(address, "Hidden"));
  m_active.setTagAddress(below(address, "Active"));
}

QVConfigCompositeCondition& QVConfigCondition::getComposite() {
  readActions();
  return m_composite;
}

void QVConfigCondition::readActions() {
  if (m_bActionsRead) return;
  const QVTagAddress first = below(m_address, "Action");
  QVConfigList<QVConfigString> list(m_strConfigurationName, first,
                                    QVConfigString(m_strConfigurationName, first, "", false), false,
                                    false);
  int32_t k = 0;
  for (const QVConfigString& action : list.read()) m_actions[k++] = action;
  m_bActionsRead = true;
}

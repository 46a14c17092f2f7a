/*
 * Holds one level of a configured condition tree and loads it on demand. The first count or
 * LogicOP request runs readLists, which fills two maps with entries keyed from 0 in element order;
 * getSimple and getComposite only look entries up, so a count has to be asked for first. Nested
 * composites arrive unread and load their own lists when asked in turn.
 */
#include "QVConfigCompositeCondition.h"
#include "QVConfigList.h"
#include "QVConfigSimpleCondition.h"
#include "QVDebugOutput.h"

QVConfigCompositeCondition::QVConfigCompositeCondition() = default;

QVConfigCompositeCondition::QVConfigCompositeCondition(const TQVString& configurationName,
                                                       const QVTagAddress& address)
    : BQVConfigVariable(configurationName, address, false, false),
      m_logicOp(configurationName, below(address, "LogicOP"), "", false) {}

QVConfigCompositeCondition::QVConfigCompositeCondition(const QVConfigCompositeCondition& other)
    : BQVConfigVariable(other), m_logicOp(other.m_logicOp), m_bListsRead(other.m_bListsRead) {
  copyEntries(other);
}

QVConfigCompositeCondition& QVConfigCompositeCondition::operator=(
    const QVConfigCompositeCondition& other) {
  // copyEntries empties this object's maps first, so a self-assignment would lose the entries it
  // is meant to copy.
  if (this == &other) return *this;
  BQVConfigVariable::operator=(other);
  m_logicOp = other.m_logicOp;
  m_bListsRead = other.m_bListsRead;
  copyEntries(other);
  return *this;
}

// Copying a nested composite runs its copy constructor, which calls copyEntries again, so the
// whole tree read so far is duplicated.
void QVConfigCompositeCondition::copyEntries(const QVConfigCompositeCondition& other) {
  m_simples.clear();
  m_composites.clear();
  for (const auto& [key, entry] : other.m_simples)
    m_simples[key] = std::make_unique<QVConfigSimpleCondition>(*entry);
  for (const auto& [key, entry] : other.m_composites)
    m_composites[key] = std::make_unique<QVConfigCompositeCondition>(*entry);
}

QVConfigCompositeCondition::~QVConfigCompositeCondition() {
  for (auto& [key, entry] : m_simples) {
    // An exception leaving a destructor ends the program, and with the try inside the loop one
    // unreadable entry does not keep the others from being written.
    try {
      QVConfigString value = entry->getValueEntry();
      OutputDebugString(value.getValue());
    } catch (...) {
    }
  }
}

void QVConfigCompositeCondition::setTagAddress(const QVTagAddress& address) {
  BQVConfigVariable::setTagAddress(address);
  m_logicOp.setTagAddress(below(address, "LogicOP"));
}

QVConfigString QVConfigCompositeCondition::getLogicOPEntry() {
  readLists();
  return m_logicOp;
}

int32_t QVConfigCompositeCondition::getSimpleCount() {
  readLists();
  return static_cast<int32_t>(m_simples.size());
}

int32_t QVConfigCompositeCondition::getCompositeCount() {
  readLists();
  return static_cast<int32_t>(m_composites.size());
}

QVConfigSimpleCondition* QVConfigCompositeCondition::getSimple(int32_t index) const {
  // find, unlike operator[], adds no null entry for an unknown index, which would raise the count.
  // With two entries, 0 and 1 are found and 2 gives null.
  const auto found = m_simples.find(index);
  return found == m_simples.end() ? nullptr : found->second.get();
}

QVConfigCompositeCondition* QVConfigCompositeCondition::getComposite(int32_t index) const {
  const auto found = m_composites.find(index);
  return found == m_composites.end() ? nullptr : found->second.get();
}

void QVConfigCompositeCondition::readLists() {
  if (m_bListsRead) return;
  const QVTagAddress simpleAddress = below(m_address, "Simple");
  QVConfigList<QVConfigSimpleCondition> simples(
      m_strConfigurationName, simpleAddress,
      QVConfigSimpleCondition(m_strConfigurationName, simpleAddress), false, false);
  int32_t k = 0;
  for (const QVConfigSimpleCondition& entry : simples.read())
    m_simples[k++] = std::make_unique<QVConfigSimpleCondition>(entry);

  const QVTagAddress compositeAddress = below(m_address, "Composite");
  QVConfigList<QVConfigCompositeCondition> composites(
      m_strConfigurationName, compositeAddress,
      QVConfigCompositeCondition(m_strConfigurationName, compositeAddress), false, false);
  k = 0;
  for (const QVConfigCompositeCondition& entry : composites.read())
    m_composites[k++] = std::make_unique<QVConfigCompositeCondition>(entry);
  // Set last, so if a read throws, the next call starts over and refills the same keys from 0.
  m_bListsRead = true;
}

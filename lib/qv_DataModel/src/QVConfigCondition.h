#pragma once
#include "QVConfigBool.h"
#include "QVConfigCompositeCondition.h"
#include "QVConfigString.h"
#include <map>

// One rule: a Condition element with its Composite, Description, Hidden,
// Active and repeated Action children. Reads nothing until asked.
class QVConfigCondition : public BQVConfigVariable {
public:
  QVConfigCondition() = default;
  QVConfigCondition(const TQVString& configurationName, const QVTagAddress& address);
  // The copy reads its actions again.
  QVConfigCondition(const QVConfigCondition& other);
  QVConfigCondition& operator=(const QVConfigCondition& other) = default;

  void setTagAddress(const QVTagAddress& address) override;

  // Reads the actions once, then hands out the composite entry, unread.
  QVConfigCompositeCondition& getComposite();
  void readActions();

  QVConfigString& getDescription() { return m_description; }
  QVConfigBool& getHidden() { return m_hidden; }
  QVConfigBool& getActive() { return m_active; }
  const std::map<int32_t, QVConfigString>& getActions() const { return m_actions; }
  bool areActionsRead() const { return m_bActionsRead; }

private:
  QVConfigCompositeCondition m_composite;
  QVConfigString m_description;
  QVConfigBool m_hidden;
  QVConfigBool m_active;
  std::map<int32_t, QVConfigString> m_actions;
  bool m_bActionsRead = false;
};

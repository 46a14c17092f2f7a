#pragma once
#include "QVConfigString.h"
#include <map>
#include <memory>

class QVConfigSimpleCondition;

// The configured form of a composite condition: LogicOP, repeated Simple and
// repeated nested Composite children of its element. The two lists are read
// once, at the first count or LogicOP request.
class QVConfigCompositeCondition : public BQVConfigVariable {
public:
  QVConfigCompositeCondition();
  QVConfigCompositeCondition(const TQVString& configurationName, const QVTagAddress& address);
  // Copies the entries read as new objects, with the lists-read mark.
  QVConfigCompositeCondition(const QVConfigCompositeCondition& other);
  QVConfigCompositeCondition& operator=(const QVConfigCompositeCondition& other);
  // Writes each simple entry's Value text to the debug output; never throws.
  ~QVConfigCompositeCondition() override;

  // The entries read keep the addresses they were read from.
  void setTagAddress(const QVTagAddress& address) override;

  QVConfigString getLogicOPEntry();
  int32_t getSimpleCount();
  int32_t getCompositeCount();
  // The entry read under that index, or null; reads nothing. The entry stays ours.
  QVConfigSimpleCondition* getSimple(int32_t index) const;
  QVConfigCompositeCondition* getComposite(int32_t index) const;
  void readLists();

private:
  void copyEntries(const QVConfigCompositeCondition& other);

  std::map<int32_t, std::unique_ptr<QVConfigCompositeCondition>> m_composites;
  std::map<int32_t, std::unique_ptr<QVConfigSimpleCondition>> m_simples;
  QVConfigString m_logicOp;
  bool m_bListsRead = false;
};

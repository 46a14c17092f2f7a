#pragma once
#include "BQVCondition.h"
#include <list>
#include <memory>

class IQVLogicalOperation;

// Checks every contained condition, in order and without short-circuit, and
// folds the results with its logical operation (AND, OR or XOR).
class QVCompositeCondition : public BQVCondition {
public:
  QVCompositeCondition();
  // Clones the logical operation and every contained condition.
  QVCompositeCondition(const QVCompositeCondition& other);
  QVCompositeCondition& operator=(const QVCompositeCondition&) = delete;
  ~QVCompositeCondition() override;

  // Throws QVDataModelException when there is no logical operation.
  bool check(IQVDataset* dataset, bool datasetIsDicomFile) override;
  // Appends one condition per Simple entry, then one per nested Composite
  // entry; LogicOP names the operation.
  void configure(BQVConfigVariable* entry) override;
  std::list<IQVEvent::EQVEventType> getEventTypes() const override;
  // Only the texts and the flag are in the stream form.
  IQVCondition* clone() const override { return new QVCompositeCondition(*this); }

  // The DICOM-file dataset of an event dataset, for checks whose dataset is
  // not the file itself; none here. The check deletes what it returns.
  virtual IQVDataset* getFileDataset(IQVDataset* eventDataset);

  size_t getConditionCount() const { return m_conditions.size(); }
  const IQVLogicalOperation* getLogicalOperation() const { return m_pOperation.get(); }

private:
  std::unique_ptr<IQVLogicalOperation> m_pOperation;
  std::list<std::unique_ptr<IQVCondition>> m_conditions;
};

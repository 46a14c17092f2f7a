#pragma once
#include "BQVCondition.h"
#include "EQVCondition.h"
#include "QVTagAddress.h"
#include <memory>

class IQVCompareValue;

// Compares one value of a dataset under an operator with a compare value.
// A missing element, or nothing to read, gives false for every operator.
class QVSimpleCondition : public BQVCondition {
public:
  QVSimpleCondition();
  // Clones the compare value; the copy has no file dataset.
  QVSimpleCondition(const QVSimpleCondition& other);
  QVSimpleCondition& operator=(const QVSimpleCondition&) = delete;
  ~QVSimpleCondition() override;

  bool check(IQVDataset* dataset, bool datasetIsDicomFile) override;
  void configure(BQVConfigVariable* entry) override;
  // One entry at the event-type address (9911,1000)/(FFFE,E000)/(9911,1002), else none.
  std::list<IQVEvent::EQVEventType> getEventTypes() const override;
  void readFromStream(std::istream& in) override;
  void writeToStream(std::ostream& out) const override;
  IQVCondition* clone() const override { return new QVSimpleCondition(*this); }

  // The DICOM-file dataset that value source DCMFILE reads; not owned.
  void setFileDataset(IQVDataset* dataset) { m_pFileDataset = dataset; }

  int16_t getOperator() const { return m_nOperator; }
  const QVTagAddress& getTagAddress() const { return m_tagAddress; }
  const IQVCompareValue* getCompareValue() const { return m_pCompareValue.get(); }
  const TQVString& getCalculationValue() const { return m_strCalculationValue; }

private:
  int16_t m_nOperator = static_cast<int16_t>(EQVCondition::EQUAL);
  QVTagAddress m_tagAddress;
  std::unique_ptr<IQVCompareValue> m_pCompareValue;
  IQVDataset* m_pFileDataset = nullptr;
  TQVString m_strCalculationValue;
};

// Configuration names to codes; the whole text, case-sensitive.
int16_t parseConditionOperator(const TQVString& name);  // unknown: 9999
EQVValueType parseValueType(const TQVString& name);     // unknown: 255
EQVValueSource parseValueSource(const TQVString& name); // unknown: 255

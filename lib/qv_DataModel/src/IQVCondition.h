#pragma once
#include "EQVValueSource.h"
#include "EQVValueType.h"
#include "IQVEvent.h"
#include <iosfwd>
#include <list>

class BQVConfigVariable;
class IQVDataset;
class TQVString;

// Answers true or false for a dataset. Conditions returned by pointer belong
// to the caller; datasets passed in stay the caller's.
class IQVCondition {
public:
  virtual ~IQVCondition() = default;
  virtual const TQVString& getFirstText() const = 0;
  virtual const TQVString& getSecondText() const = 0;
  virtual bool setFlag(bool value) = 0;
  virtual bool getFlag() const = 0;
  // datasetIsDicomFile: the dataset is also the DICOM file of the event.
  virtual bool check(IQVDataset* dataset, bool datasetIsDicomFile) = 0;
  // Builds the condition from its configured entry; an entry of another kind changes nothing.
  virtual void configure(BQVConfigVariable* entry) = 0;
  virtual std::list<IQVEvent::EQVEventType> getEventTypes() const = 0;
  virtual EQVValueType getValueType() const = 0;
  virtual EQVValueSource getValueSource() const = 0;
  virtual void readFromStream(std::istream& in) = 0;
  virtual void writeToStream(std::ostream& out) const = 0;
  virtual IQVCondition* clone() const = 0;
};

#pragma once
#include "IQVCondition.h"
#include "TQVString.h"

// The state every condition carries: value type and source, two free texts
// and a free flag. The stream form is "<first> <second> <flag> " with the
// texts as sized buffers.
class BQVCondition : public virtual IQVCondition {
public:
  BQVCondition() = default;
  BQVCondition(const BQVCondition& other) = default;
  ~BQVCondition() override = default;

  const TQVString& getFirstText() const override { return m_strFirstText; }
  const TQVString& getSecondText() const override { return m_strSecondText; }
  bool setFlag(bool value) override { return m_bFlag = value; }
  bool getFlag() const override { return m_bFlag; }
  EQVValueType getValueType() const override { return m_nValueType; }
  EQVValueSource getValueSource() const override { return m_nValueSource; }
  void readFromStream(std::istream& in) override;
  void writeToStream(std::ostream& out) const override;

protected:
  EQVValueType m_nValueType = EQVValueType::CONSTANT;
  EQVValueSource m_nValueSource = EQVValueSource::EVTDATASET;

private:
  TQVString m_strSecondText;
  TQVString m_strFirstText;
  bool m_bFlag = false;
};

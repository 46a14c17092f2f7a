#pragma once
#include "EQVValueType.h"
#include "IQVCompareValue.h"
#include "TQVString.h"

// The value text and the kind code; the stream form is
// "<kind> <length> <bytes> ".
class BQVCompareValue : public virtual IQVCompareValue {
public:
  explicit BQVCompareValue(EQVValueType kind) : m_nKind(kind) {}
  BQVCompareValue(const BQVCompareValue& other) = default;
  ~BQVCompareValue() override = default;

  const TQVString& getValue() const override { return m_strValue; }
  void readFromStream(std::istream& in) override;
  void writeToStream(std::ostream& out) const override;

  // The kind code that starts a stream form, and the blank after it.
  static uint8_t readType(std::istream& in);

protected:
  TQVString m_strValue;
  EQVValueType m_nKind;
};

/*
 * Stores an element's address and type code and offers the comparisons, while derived classes
 * supply the value itself. The comparisons share one private method that sees the value only as
 * text.
 */
#pragma once
#include "EQVCondition.h"
#include "IQVDataElement.h"
#include "QVTagAddress.h"

// Tag address, value-type code and the typed comparisons shared by every element.
class BQVDataElement : public virtual IQVDataElement {
public:
  BQVDataElement() = default;
  BQVDataElement(const QVTagAddress& address, uint8_t valueType);
  BQVDataElement(const BQVDataElement& other) = default;
  ~BQVDataElement() override = default;

  const QVTagAddress& getTagAddress() const override { return m_tagAddress; }
  uint8_t getValueType() const override { return m_nValueType; }
  // The code argument picks the comparer, not the element's own code.
  bool compareGreater(const TQVString& value, uint8_t valueType) const override;
  bool compareEqual(const TQVString& value, uint8_t valueType) const override;
  bool compareSmaller(const TQVString& value, uint8_t valueType) const override;
  bool compareGreaterOrEqual(const TQVString& value, uint8_t valueType) const override;
  bool compareSmallerOrEqual(const TQVString& value, uint8_t valueType) const override;
  bool compareLike(const TQVString& value, uint8_t valueType) const override;
  void setTagAddress(const QVTagAddress& address) override { m_tagAddress = address; }

private:
  // Reads the value through the virtual getString(), so the derived class decides which text is
  // compared.
  bool compare(const TQVString& value, uint8_t valueType, EQVCondition mode) const;

  QVTagAddress m_tagAddress;
  // 0 is EQVDataValueType::NONE, a code for which the factory has no comparer.
  uint8_t m_nValueType = 0;
};

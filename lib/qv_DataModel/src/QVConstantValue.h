/*
 * Declares a compare value whose text is set at construction or replaced by configure; clone
 * returns a new object.
 */
#pragma once
#include "BQVCompareValue.h"

class QVConstantValue : public BQVCompareValue {
public:
  explicit QVConstantValue(const TQVString& value);
  QVConstantValue(const QVConstantValue& other) = default;

  void configure(BQVConfigVariable* variable) override;
  IQVCompareValue* clone() const override { return new QVConstantValue(*this); }
};

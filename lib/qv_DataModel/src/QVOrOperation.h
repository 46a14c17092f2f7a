#pragma once
#include "BQVLogicalOperation.h"

// True when at least one result is true.
class QVOrOperation : public BQVLogicalOperation {
public:
  QVOrOperation();
  QVOrOperation(const QVOrOperation& other) = default;
  ~QVOrOperation() override = default;

  bool combine(bool first, bool second) const override;
  bool evaluate() override;
  IQVLogicalOperation* clone() const override { return new QVOrOperation(*this); }
};

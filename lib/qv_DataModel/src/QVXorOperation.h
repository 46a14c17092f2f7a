#pragma once
#include "BQVLogicalOperation.h"

// True when exactly one result is true; reports the name "Xor operation".
class QVXorOperation : public BQVLogicalOperation {
public:
  QVXorOperation();
  QVXorOperation(const QVXorOperation& other) = default;
  ~QVXorOperation() override = default;

  bool combine(bool first, bool second) const override;
  bool evaluate() override;
  IQVLogicalOperation* clone() const override { return new QVXorOperation(*this); }
};

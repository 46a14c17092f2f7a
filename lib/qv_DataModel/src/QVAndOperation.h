/*
 * Supplies the AND rule to the fold inherited from BQVLogicalOperation; the results true, true,
 * false evaluate to false.
 */
#pragma once
#include "BQVLogicalOperation.h"

// True when every result is true.
class QVAndOperation : public BQVLogicalOperation {
public:
  QVAndOperation();
  QVAndOperation(const QVAndOperation& other) = default;
  ~QVAndOperation() override = default;

  bool combine(bool first, bool second) const override;
  bool evaluate() override;
  IQVLogicalOperation* clone() const override { return new QVAndOperation(*this); }
};

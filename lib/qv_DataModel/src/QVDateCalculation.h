#pragma once
#include "BQVCompareValue.h"
#include "QVDate.h"

// Starts as today's local date, "YYYY-MM-DD"; a configured text replaces it.
class QVDateCalculation : public BQVCompareValue {
public:
  explicit QVDateCalculation(QVDate date);
  QVDateCalculation(const QVDateCalculation& other) = default;

  void configure(BQVConfigVariable* variable) override;
  IQVCompareValue* clone() const override { return new QVDateCalculation(*this); }

private:
  QVDate m_date;
};

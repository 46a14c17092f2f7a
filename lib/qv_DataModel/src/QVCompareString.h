#pragma once
#include "IQVCompareString.h"

// Converts both texts to T (the first before the second) and compares them.
// Instantiated for TQVString, int32_t, uint32_t, int64_t, double, QVDate,
// OFTime and QVPersonName; made by QVCompareObjectFactory.
template <typename T>
class QVCompareString : public virtual IQVCompareString {
public:
  ~QVCompareString() override = default;
  bool compare(const TQVString& first, const TQVString& second, int16_t mode) const override;
};

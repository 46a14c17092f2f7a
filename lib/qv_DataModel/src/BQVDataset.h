#pragma once
#include "IQVDataset.h"
#include "TQVFilename.h"

// The dataset's name (its file name) and the comparison of two datasets.
class BQVDataset : public virtual IQVDataset {
public:
  explicit BQVDataset(const TQVFilename& name);
  ~BQVDataset() override = default;

  TQVString getName() const override { return m_strName; }
  // Same positions with the same values, walked by the two datasets' iterators
  // after skipping two steps of each; never throws.
  virtual bool compare(IQVDataset* other);

protected:
  TQVFilename m_strName;
};

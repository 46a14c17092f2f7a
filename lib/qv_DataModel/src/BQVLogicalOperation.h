#pragma once
#include "IQVLogicalOperation.h"
#include "TQVString.h"
#include <list>

// The collected results and the name shared by the logical operations.
class BQVLogicalOperation : public virtual IQVLogicalOperation {
public:
  ~BQVLogicalOperation() override = default;

  const TQVString& getName() const override { return m_strName; }
  void addResult(bool result) override { m_results.push_back(result); }
  void reset() override { m_results.clear(); }

protected:
  BQVLogicalOperation() = default;
  explicit BQVLogicalOperation(const char* name) : m_strName(name) {}
  BQVLogicalOperation(const BQVLogicalOperation& other) = default;

  // Combines every collected result from the front, consuming them all;
  // needs at least one result.
  bool foldResults();

  std::list<bool> m_results;

private:
  TQVString m_strName;
};

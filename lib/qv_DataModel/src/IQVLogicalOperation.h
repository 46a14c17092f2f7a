#pragma once

class TQVString;

// Folds the results of the conditions of one composite condition into one:
// reset, then addResult per condition, then evaluate.
class IQVLogicalOperation {
public:
  virtual ~IQVLogicalOperation() = default;
  virtual const TQVString& getName() const = 0;
  virtual bool combine(bool first, bool second) const = 0;
  // Consumes the results it reads; no results gives false.
  virtual bool evaluate() = 0;
  virtual void addResult(bool result) = 0;
  virtual void reset() = 0;
  // A copy, results included, that the caller deletes.
  virtual IQVLogicalOperation* clone() const = 0;
};

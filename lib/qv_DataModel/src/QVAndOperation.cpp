/*
 * Joins results by logical AND; evaluate tests for an empty list first because foldResults calls
 * front() without a check.
 */
#include "QVAndOperation.h"
#include "QVTrace.h"

QVAndOperation::QVAndOperation() : BQVLogicalOperation("AND") {}

bool QVAndOperation::combine(bool first, bool second) const { return first && second; }

bool QVAndOperation::evaluate() {
  if (m_results.empty()) {
    QV_TRACE("No condition-results in QVBoolArray. Cannot perform AND.");
    return false;
  }
  return foldResults();
}

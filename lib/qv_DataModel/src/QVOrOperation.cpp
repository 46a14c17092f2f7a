/*
 * Supplies the OR rule for two results and, when none were collected, answers false before any
 * folding.
 */
#include "QVOrOperation.h"
#include "QVTrace.h"

QVOrOperation::QVOrOperation() : BQVLogicalOperation("OR") {}

bool QVOrOperation::combine(bool first, bool second) const { return first || second; }

bool QVOrOperation::evaluate() {
  if (m_results.empty()) {
    QV_TRACE("No condition-results in QVBoolArray. Cannot perform OR.");
    return false;
  }
  return foldResults();
}

#include "QVXorOperation.h"
#include "QVTrace.h"

QVXorOperation::QVXorOperation() : BQVLogicalOperation("Xor operation") {}

bool QVXorOperation::combine(bool first, bool second) const { return first != second; }

// Stops at the second true result; the results after it stay collected.
bool QVXorOperation::evaluate() {
  if (m_results.empty()) {
    QV_TRACE("No condition-results in QVBoolArray. Cannot perform XOR.");
    return false;
  }
  int trueCount = 0;
  while (!m_results.empty()) {
    const bool result = m_results.front();
    m_results.pop_front();
    if (result && ++trueCount == 2) return false;
  }
  return trueCount == 1;
}

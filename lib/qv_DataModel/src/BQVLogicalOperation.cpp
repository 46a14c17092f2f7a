/*
 * Folds the results from left to right: three give combine(combine(a, b), c).
 */
#include "BQVLogicalOperation.h"

bool BQVLogicalOperation::foldResults() {
  bool value = m_results.front();
  m_results.pop_front();
  while (!m_results.empty()) {
    value = combine(value, m_results.front());
    m_results.pop_front();
  }
  return value;
}

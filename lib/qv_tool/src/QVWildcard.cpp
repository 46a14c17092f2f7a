/*
 * Tries two special mask forms first and leaves the rest to one greedy loop, which needs neither
 * recursion nor extra memory.
 */
#include "QVWildcard.h"

namespace {

// '*' and '?' over ASCII-case-blind bytes, with backtracking to the last '*'.
bool wildcardMatch(const std::string& mask, const std::string& name) {
  std::size_t m = 0, n = 0, star = std::string::npos, resume = 0;
  while (n < name.size()) {
    if (m < mask.size() && mask[m] == '*') {
      star = m++;
      resume = n;
    } else if (m < mask.size() &&
               (mask[m] == '?' || lowerQVAscii(mask[m]) == lowerQVAscii(name[n]))) {
      ++m;
      ++n;
    } else if (star != std::string::npos) {
      // The last '*' takes one more character and matching restarts behind it: "*ab" on "aab"
      // fails at n = 1, resumes there and succeeds.
      m = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

}  // namespace

bool matchesQVWildcard(const std::string& mask, const std::string& name) {
  if (mask == "*.*") return true;
  if (mask.size() > 1 && mask.back() == '.' && mask != "..") {
    return name.find('.') == std::string::npos &&
           wildcardMatch(mask.substr(0, mask.size() - 1), name);
  }
  return wildcardMatch(mask, name);
}

// The readers of the browser keys of the main window.
#include "TNEWDATAFORM.h"

#include <cctype>
#include <cstdint>

namespace {

// The separator of the fields of a browser key, U+00A6 in UTF-8.
const std::string kKeySeparator = "\xC2\xA6";

// Field n of a key: the text before the (n + 1)-th separator; empty when the
// key has fewer separators.
std::string keyField(const std::string& key, int n) {
  std::string::size_type start = 0;
  for (int i = 0; i < n; ++i) {
    const std::string::size_type next = key.find(kKeySeparator, start);
    if (next == std::string::npos) return std::string();
    start = next + kKeySeparator.size();
  }
  const std::string::size_type end = key.find(kKeySeparator, start);
  return end == std::string::npos ? std::string() : key.substr(start, end - start);
}

}  // namespace

int32_t TNEWDATAFORM::GetKeyImageCount(const std::string& Key) {
  const std::string field = keyField(Key, 9);
  int64_t count = 0;
  for (char c : field) {
    if (!std::isdigit(static_cast<unsigned char>(c))) break;
    count = count * 10 + (c - '0');
    if (count > INT32_MAX) return INT32_MAX;
  }
  return static_cast<int32_t>(count);
}

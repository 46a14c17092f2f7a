#pragma once
// The character set of a dataset (Specific Character Set, 0008,0005): turns
// the values of text VRs into UTF-8.
#include <memory>
#include <string>

class DcmSpecificCharacterSet;

namespace render {

class DicomCharset {
public:
  // declared: the value of Specific Character Set, "" when the file has none.
  explicit DicomCharset(const std::string& declared);
  ~DicomCharset();
  DicomCharset(const DicomCharset&) = delete;
  DicomCharset& operator=(const DicomCharset&) = delete;

  // Without a declared set the bytes are Latin-1. A value that no converter
  // reads keeps its bytes as Latin-1 without control characters.
  std::string toUtf8(const std::string& value, bool personName) const;

private:
  std::string m_declared;
  bool m_latin1 = false;
  bool m_utf8 = false;
  std::unique_ptr<DcmSpecificCharacterSet> m_toolkit;
};

}  // namespace render

#pragma once
// The one decoding of DICOM texts: the values of the text VRs of a dataset, in the
// character set it declares (Specific Character Set, 0008,0005), as UTF-8. The data
// model reads its datasets with it, and the rendering library, which compiles it in,
// too: a name gives the same text wherever the program reads it.
#include <memory>
#include <string>

class DcmSpecificCharacterSet;

class QVDicomCharset {
public:
  // declared: the value of Specific Character Set ("" when the file has none); padding
  // and control bytes around it do not count.
  explicit QVDicomCharset(const std::string& declared);
  ~QVDicomCharset();
  QVDicomCharset(const QVDicomCharset&) = delete;
  QVDicomCharset& operator=(const QVDicomCharset&) = delete;

  // Without a declared set the bytes are Latin-1. Bytes that are no UTF-8 in a value
  // declared UTF-8 are Latin-1, as a writer that declares the set wrongly wrote them. A
  // value that no converter reads keeps its bytes as Latin-1 without control characters.
  std::string toUtf8(const std::string& value, bool personName) const;

private:
  std::string m_declared;
  bool m_latin1 = false;
  bool m_utf8 = false;
  std::unique_ptr<DcmSpecificCharacterSet> m_toolkit;
};

// Latin-1 bytes to UTF-8.
std::string latin1ToUtf8(const std::string& text);
// Keeps valid UTF-8 sequences and replaces every other byte with '?'.
std::string sanitizeUtf8(const std::string& text);
// Keeps valid UTF-8 sequences and reads every other byte as Latin-1.
std::string utf8OrLatin1(const std::string& text);

#include "DicomCharset.h"

#include "DicomText.h"
#include "QVIso2022Text.h"

#include <dcmtk/dcmdata/dcspchrs.h>

namespace render {

namespace {

// Escape sequences and the other C0 control bytes never reach a shown text.
std::string withoutControls(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == 0x1B) {
      // ESC, its intermediate bytes (0x20 to 0x2F) and its final byte.
      while (i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x20 &&
             static_cast<unsigned char>(text[i + 1]) <= 0x2F)
        ++i;
      if (i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x30 &&
          static_cast<unsigned char>(text[i + 1]) <= 0x7E)
        ++i;
    } else if (c >= 0x20) {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

DicomCharset::DicomCharset(const std::string& declared) : m_declared(declared) {
  m_utf8 = declared == "ISO_IR 192";
  m_latin1 = declared.empty() || declared == "ISO_IR 100";
  if (m_utf8 || m_latin1 || !DcmSpecificCharacterSet::isConversionAvailable()) return;
  auto toolkit = std::make_unique<DcmSpecificCharacterSet>();
  if (toolkit->selectCharacterSet(declared.c_str(), "ISO_IR 192").good()) m_toolkit = std::move(toolkit);
}

DicomCharset::~DicomCharset() = default;

std::string DicomCharset::toUtf8(const std::string& value, bool personName) const {
  if (m_utf8) return sanitizeUtf8(value);
  if (m_latin1) return latin1ToUtf8(value);
  // Each component and group of a person name starts in the default set.
  OFString converted;
  if (m_toolkit && m_toolkit->convertString(value.c_str(), value.size(), converted, personName ? "\\^=" : "\\").good() &&
      converted.find('\x1B') == OFString_npos)
    return sanitizeUtf8(std::string(converted.c_str(), converted.length()));
  std::string decoded;
  if (iso2022ToUtf8(value, m_declared, personName, decoded)) return sanitizeUtf8(decoded);
  return latin1ToUtf8(withoutControls(value));
}

}  // namespace render

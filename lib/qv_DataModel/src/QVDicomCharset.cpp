/*
 * Turns the text bytes of a DICOM value into UTF-8 according to the declared character set. The
 * constructor settles the route once: UTF-8, Latin-1, or a DCMTK converter for another set. toUtf8
 * then follows that route for each value, falling from the converter to the ISO 2022 reader and
 * last to Latin-1, so a value that neither can read still gives text. sanitizeUtf8 and
 * utf8OrLatin1 share one scanner and differ only in what they do with a byte outside a valid
 * sequence.
 */
#include "QVDicomCharset.h"

#include "QVIso2022Text.h"

#include <dcmtk/dcmdata/dcspchrs.h>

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

// Length of the UTF-8 sequence that starts at text[i], or 0 when it is invalid.
size_t sequenceLength(const std::string& text, size_t i) {
  const auto c = static_cast<unsigned char>(text[i]);
  size_t n = 0;
  uint32_t min = 0;
  if (c < 0x80) return 1;
  if ((c & 0xE0) == 0xC0) n = 2, min = 0x80;
  else if ((c & 0xF0) == 0xE0) n = 3, min = 0x800;
  else if ((c & 0xF8) == 0xF0) n = 4, min = 0x10000;
  else return 0;
  if (i + n > text.size()) return 0;
  // The mask drops the length bits of the lead byte: C3 A9 gives n = 2 and 0xC3 & 0x1F = 3, then
  // (3 << 6) | 0x29 = 0xE9.
  uint32_t code = c & (0x7F >> n);
  for (size_t k = 1; k < n; ++k) {
    const auto d = static_cast<unsigned char>(text[i + k]);
    if ((d & 0xC0) != 0x80) return 0;
    code = (code << 6) | (d & 0x3F);
  }
  // Rejects overlong forms (C0 80 would decode to 0, below the minimum 0x80), surrogates and
  // values past the last code point.
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return n;
}

// Valid UTF-8 sequences as they are; every other byte through Other.
template <class Other>
std::string validUtf8(const std::string& text, Other other) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const size_t n = sequenceLength(text, i);
    if (n == 0) {
      other(out, static_cast<unsigned char>(text[i]));
      // Only one byte is given up, so the scan can pick up again at once: in C3 41 the C3 goes to
      // other and the 41 is kept.
      ++i;
    } else {
      out.append(text, i, n);
      i += n;
    }
  }
  return out;
}

void appendLatin1(std::string& out, unsigned char c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Padding and control bytes around the terms go.
std::string trimmedTerms(const std::string& text) {
  size_t first = 0, end = text.size();
  while (first < end && static_cast<unsigned char>(text[first]) <= ' ') ++first;
  while (end > first && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
  return text.substr(first, end - first);
}

}  // namespace

QVDicomCharset::QVDicomCharset(const std::string& declared) : m_declared(trimmedTerms(declared)) {
  m_utf8 = m_declared == "ISO_IR 192";
  m_latin1 = m_declared.empty() || m_declared == "ISO_IR 100";
  if (m_utf8 || m_latin1 || !DcmSpecificCharacterSet::isConversionAvailable()) return;
  auto toolkit = std::make_unique<DcmSpecificCharacterSet>();
  // A set the toolkit refuses leaves m_toolkit null, and toUtf8 then goes straight to
  // iso2022ToUtf8.
  if (toolkit->selectCharacterSet(m_declared.c_str(), "ISO_IR 192").good()) m_toolkit = std::move(toolkit);
}

// Defined here because the header only forward-declares the toolkit class, and unique_ptr needs
// the complete type to delete it.
QVDicomCharset::~QVDicomCharset() = default;

std::string QVDicomCharset::toUtf8(const std::string& value, bool personName) const {
  if (m_utf8) return utf8OrLatin1(value);
  if (m_latin1) return latin1ToUtf8(value);
  // Each component and group of a person name starts in the default set.
  OFString converted;
  // An escape byte left in the output marks an incomplete conversion; the value then goes to
  // iso2022ToUtf8.
  if (m_toolkit && m_toolkit->convertString(value.c_str(), value.size(), converted, personName ? "\\^=" : "\\").good() &&
      converted.find('\x1B') == OFString_npos)
    return sanitizeUtf8(std::string(converted.c_str(), converted.length()));
  std::string decoded;
  if (iso2022ToUtf8(value, m_declared, personName, decoded)) return sanitizeUtf8(decoded);
  return latin1ToUtf8(withoutControls(value));
}

std::string latin1ToUtf8(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) appendLatin1(out, static_cast<unsigned char>(ch));
  return out;
}

std::string sanitizeUtf8(const std::string& text) {
  return validUtf8(text, [](std::string& out, unsigned char) { out += '?'; });
}

std::string utf8OrLatin1(const std::string& text) { return validUtf8(text, appendLatin1); }

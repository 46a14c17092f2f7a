/*
 * Splits once, during construction, into tokens that are copies of the text's parts, kept in text
 * order. Each byte of the separators cuts on its own, not the sequence as a whole.
 */
#include "QVStringSplitter.h"

QVStringSplitter::QVStringSplitter(const TQVString& text, const TQVString& separators,
                                   bool keepEmpty)
    : m_text(text), m_separators(separators), m_keepEmpty(keepEmpty) {
  split();
}

QVStringSplitter::QVStringSplitter(const char* text, const TQVString& separators, bool keepEmpty)
    : QVStringSplitter(TQVString(text ? text : ""), separators, keepEmpty) {}

QVStringSplitter::~QVStringSplitter() = default;

void QVStringSplitter::split() {
  std::string::size_type pos = 0;
  for (;;) {
    const std::string::size_type sep =
        m_separators.empty() ? std::string::npos : m_text.find_first_of(m_separators, pos);
    const std::string::size_type end = sep == std::string::npos ? m_text.size() : sep;
    // With separator "," the text "a,,b," gives "a", "", "b", "" when empty tokens are kept, else
    // "a", "b". An empty text gives one empty token or none.
    if (end > pos || m_keepEmpty) m_tokens.emplace_back(m_text.substr(pos, end - pos));
    if (sep == std::string::npos) break;
    pos = sep + 1;
  }
}

TQVString QVStringSplitter::getText() const { return m_text; }

TQVString QVStringSplitter::getToken(unsigned index) const {
  return index < m_tokens.size() ? m_tokens[index] : TQVString();
}

const std::vector<TQVString>& QVStringSplitter::getTokens() const { return m_tokens; }

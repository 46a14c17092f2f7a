#pragma once
#include "TQVString.h"
#include <vector>

// Cuts a text into tokens at any of a set of separator bytes.
class QVStringSplitter {
public:
  QVStringSplitter(const TQVString& text, const TQVString& separators, bool keepEmpty);
  QVStringSplitter(const char* text, const TQVString& separators, bool keepEmpty);
  virtual ~QVStringSplitter();

  TQVString getText() const;
  // The token at index, or the empty text when there is none.
  TQVString getToken(unsigned index) const;
  const std::vector<TQVString>& getTokens() const;

protected:
  TQVString m_text;
  TQVString m_separators;
  std::vector<TQVString> m_tokens;
  bool m_keepEmpty;

private:
  void split();
};

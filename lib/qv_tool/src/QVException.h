#pragma once
#include "TQVString.h"

#include <cstdint>
#include <iosfwd>
#include <stdexcept>
#include <string>

// The library's exception: the what text, an optional info text and the
// source file and line of the throw site.
class QVException : public std::runtime_error {
public:
  explicit QVException(const std::string& what);
  QVException(const std::string& what, const char* sourceFile, int line);
  QVException(const std::string& what, const TQVString& info, const char* sourceFile, int line);
  QVException(const QVException& other) = default;
  ~QVException() override = default;

  const TQVString& getSourceFile() const { return m_sourceFile; }
  const TQVString& getInfo() const { return m_info; }
  int32_t getLine() const { return m_line; }

private:
  TQVString m_sourceFile;
  TQVString m_info;
  int32_t m_line = 0;
};

// QVExeption --- reason [what] info [info] in: file LINE line  (no line end)
std::ostream& operator<<(std::ostream& stream, const QVException& exception);

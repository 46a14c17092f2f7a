/*
 * Stores the reason in runtime_error and the throw site in members, which the stream operator
 * joins into one line.
 */
#include "QVException.h"

#include <ostream>

QVException::QVException(const std::string& what) : std::runtime_error(what) {}

// A null sourceFile becomes an empty text, as building a string from null is undefined.
QVException::QVException(const std::string& what, const char* sourceFile, int line)
    : std::runtime_error(what), m_sourceFile(sourceFile ? sourceFile : ""), m_line(line) {}

QVException::QVException(const std::string& what, const TQVString& info, const char* sourceFile, int line)
    : std::runtime_error(what), m_sourceFile(sourceFile ? sourceFile : ""), m_info(info), m_line(line) {}

std::ostream& operator<<(std::ostream& stream, const QVException& exception) {
  return stream << "QVExeption --- reason [" << exception.what() << "] info [" << exception.getInfo()
                << "] in: " << exception.getSourceFile() << " LINE " << exception.getLine();
}

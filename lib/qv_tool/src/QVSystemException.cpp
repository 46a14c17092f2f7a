#include "QVSystemException.h"

#include "QVTrace.h"

#include <cerrno>
#include <cstring>

namespace {

// The system's text for an error number; empty when it has none.
TQVString systemMessage(int errorNumber) {
  char buffer[256] = {};
  const char* text = strerror_r(errorNumber, buffer, sizeof buffer);
  if (!text || std::strncmp(text, "Unknown error", 13) == 0) return TQVString();
  return TQVString(text);
}

}  // namespace

// errno is taken before anything else runs: the delegating constructor's
// argument is evaluated ahead of the base class.
QVSystemException::QVSystemException(const std::string& what, const char* sourceFile, int line)
    : QVSystemException(errno, what, TQVString(), sourceFile, line) {}

QVSystemException::QVSystemException(const std::string& what, const TQVString& info, const char* sourceFile,
                                     int line)
    : QVSystemException(errno, what, info, sourceFile, line) {}

// On Linux the system error code and the runtime error number are both errno.
QVSystemException::QVSystemException(int errorNumber, const std::string& what, const TQVString& info,
                                     const char* sourceFile, int line)
    : QVException(what, info, sourceFile, line),
      m_errorNumber(errorNumber),
      m_systemErrorCode(static_cast<uint32_t>(errorNumber)),
      m_systemMessage(systemMessage(errorNumber)) {
  QV_TRACE("System Exception was generated - reason [" << what << "] Sys Error[" << m_systemMessage << "]");
  errno = errorNumber;
}

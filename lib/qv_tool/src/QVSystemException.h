#pragma once
#include "QVException.h"

// A failed operating-system call: also records errno and the system's text
// for it at the moment of construction, so build it right after the call.
class QVSystemException : public QVException {
public:
  QVSystemException(const std::string& what, const char* sourceFile, int line);
  QVSystemException(const std::string& what, const TQVString& info, const char* sourceFile, int line);
  QVSystemException(const QVSystemException& other) = default;
  ~QVSystemException() override = default;

  int32_t getErrorNumber() const { return m_errorNumber; }
  uint32_t getSystemErrorCode() const { return m_systemErrorCode; }
  const TQVString& getSystemMessage() const { return m_systemMessage; }

private:
  QVSystemException(int errorNumber, const std::string& what, const TQVString& info, const char* sourceFile,
                    int line);

  int32_t m_errorNumber = 0;
  uint32_t m_systemErrorCode = 0;
  TQVString m_systemMessage;
};

#pragma once
#include "QVException.h"

// A broken or failed socket exchange.
class QVNetworkException : public QVException {
public:
  QVNetworkException(const std::string& what, const char* sourceFile, int line);
  QVNetworkException(const QVNetworkException& other) = default;
  ~QVNetworkException() override = default;
};

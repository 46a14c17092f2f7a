/*
 * Adds to QVException only a fixed trace line, whatever what says.
 */
#include "QVNetworkException.h"

#include "QVTrace.h"

QVNetworkException::QVNetworkException(const std::string& what, const char* sourceFile, int line)
    : QVException(what, sourceFile, line) {
  QV_TRACE("NetworkException: Client Disconnected.");
}

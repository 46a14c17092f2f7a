/*
 * Passes the text and throw site on to QVException, which stores them.
 */
#include "QVDataModelException.h"

QVDataModelException::QVDataModelException(const std::string& what) : QVException(what) {}

QVDataModelException::QVDataModelException(const std::string& what, const char* sourceFile, int line)
    : QVException(what, sourceFile, line) {}

#pragma once
#include "QVException.h"

// A failure in the DICOM or XML data model, a configuration or a condition.
class QVDataModelException : public QVException {
public:
  explicit QVDataModelException(const std::string& what);
  QVDataModelException(const std::string& what, const char* sourceFile, int line);
  QVDataModelException(const QVDataModelException& other) = default;
  ~QVDataModelException() override = default;
};

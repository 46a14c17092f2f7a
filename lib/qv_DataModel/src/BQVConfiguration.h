/*
 * Keeps the file name given at construction for derived configurations, which supply the reading
 * and writing by tag address.
 */
#pragma once
#include "IQVConfiguration.h"
#include "TQVFilename.h"

// The configuration's file name.
class BQVConfiguration : public virtual IQVConfiguration {
public:
  explicit BQVConfiguration(const TQVFilename& fileName) : m_strFileName(fileName) {}
  ~BQVConfiguration() override = default;

  const TQVFilename& getFileName() const { return m_strFileName; }

protected:
  TQVFilename m_strFileName;
};

#pragma once
#include "BQVConfiguration.h"
#include <memory>

class IQVCriticalSection;
class QVXMLDataset;

// A configuration held in an XML file, which is loaded on first use (once,
// also when several threads ask at the same time).
class QVXMLConfiguration : public BQVConfiguration {
public:
  explicit QVXMLConfiguration(const TQVFilename& fileName);
  QVXMLConfiguration(const QVXMLConfiguration&) = delete;
  QVXMLConfiguration& operator=(const QVXMLConfiguration&) = delete;
  ~QVXMLConfiguration() override;

  bool read(const QVTagAddress& address, TQVString& text, int32_t& length) override;
  bool write(const QVTagAddress& address, const TQVString& text, int32_t& length) override;
  IQVDataset* getDataset() override;

private:
  // Throws what loading the file throws; the next use then tries again.
  void loadOnce();

  bool m_bLoaded = false;
  std::unique_ptr<QVXMLDataset> m_pDataset;
  std::unique_ptr<IQVCriticalSection> m_pLock;
};

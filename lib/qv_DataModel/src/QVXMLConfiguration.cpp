/*
 * Answers reads and writes of settings from an XML dataset held in memory. Every access goes
 * through loadOnce first, so the dataset pointer is set whenever the code after that call runs.
 */
#include "QVXMLConfiguration.h"
#include "EQVDataValueType.h"
#include "QVDataModelException.h"
#include "QVSingleton.h"
#include "QVSystemFactory_Win32.h"
#include "QVTagAddress.h"
#include "QVTrace.h"
#include "QVXMLDataElement.h"
#include "QVXMLDataset.h"
#include "TQVGuard.h"

QVXMLConfiguration::QVXMLConfiguration(const TQVFilename& fileName)
    : BQVConfiguration(fileName),
      m_pLock(QVSingletonHolder<QVSystemFactory_Win32>::Instance().createCriticalSection()) {}

QVXMLConfiguration::~QVXMLConfiguration() = default;

void QVXMLConfiguration::loadOnce() {
  // The flag is tested under the lock, so a thread that waited here finds the file loaded and
  // returns.
  QVSectionGuard guard(m_pLock.get(), false, true);
  if (m_bLoaded) return;
  // Loading works on a local object, so an exception leaves both member and flag untouched.
  auto dataset = std::make_unique<QVXMLDataset>(m_strFileName);
  dataset->load(TQVString());
  m_pDataset = std::move(dataset);
  m_bLoaded = true;
}

bool QVXMLConfiguration::read(const QVTagAddress& address, TQVString& text, int32_t& length) {
  loadOnce();
  // The element is a temporary owned here; on a miss, text and length keep their old values.
  std::unique_ptr<IQVDataElement> element(m_pDataset->getElement(address));
  if (!element) return false;
  text = element->getString();
  length = static_cast<int32_t>(text.size());
  return true;
}

bool QVXMLConfiguration::write(const QVTagAddress& address, const TQVString& text, int32_t&) {
  loadOnce();
  if (address.isEmpty()) return false;
  const QVXMLDataElement element(address, static_cast<uint8_t>(EQVDataValueType::TEXT), text);
  // Only this exception type becomes false; others, and those from loadOnce, reach the caller.
  try {
    m_pDataset->updateElement(&element);
  } catch (const QVDataModelException& e) {
    QV_TRACE("Failed to update xml value, reason[" << e.what() << "]");
    return false;
  }
  return true;
}

IQVDataset* QVXMLConfiguration::getDataset() {
  loadOnce();
  // The configuration keeps ownership, so the pointer must not outlive it.
  return m_pDataset.get();
}

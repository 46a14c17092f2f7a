/*
 * Ties one value to an element of a named configuration and fetches that configuration again for
 * each access. m_bLoaded tells whether the text in memory counts as current, m_bFound whether the
 * last read or write reached an element.
 */
#include "BQVConfigVariable.h"
#include "IQVConfiguration.h"
#include "QVConfigRepository.h"

BQVConfigVariable::BQVConfigVariable(const TQVString& configurationName,
                                     const QVTagAddress& address, bool autoSave,
                                     bool loadIfExists)
    : m_strConfigurationName(configurationName),
      m_address(address),
      m_bAutoSave(autoSave),
      m_bLoadIfExists(loadIfExists) {}

BQVConfigVariable::BQVConfigVariable() : m_address(0, 0, 0) {}

QVTagAddress BQVConfigVariable::below(const QVTagAddress& address, const char* path) {
  return address + QVTagAddress(std::string(path), 0);
}

IQVConfiguration* BQVConfigVariable::configuration() const {
  return QVSingletonHolder<QVConfigRepository>::Instance().getConfiguration(
      m_strConfigurationName, m_bLoadIfExists);
}

bool BQVConfigVariable::readValue() {
  if (m_bLoaded) return true;
  IQVConfiguration* config = configuration();
  // Without a configuration m_bLoaded stays false, so the next call tries again.
  if (!config) return false;
  m_bFound = config->read(m_address, m_strText, m_nLength);
  m_bLoaded = true;
  return m_bFound;
}

bool BQVConfigVariable::exists() {
  if (m_bLoaded) return true;
  IQVConfiguration* config = configuration();
  if (!config) return false;
  // The scratch text keeps m_strText untouched; only the length is updated.
  TQVString scratch;
  return config->read(m_address, scratch, m_nLength);
}

bool BQVConfigVariable::writeValue() {
  // Set before writing, so that a later readValue keeps this text instead of replacing it with the
  // stored one.
  m_bLoaded = true;
  IQVConfiguration* config = configuration();
  if (!config) return false;
  m_bFound = config->write(m_address, m_strText, m_nLength);
  return m_bFound;
}

/*
 * Finds XML configurations by upper-cased name and ties their lifetime to the XML platform, which
 * is started before the first one can be made. A folder registration fills the table in one go;
 * getConfiguration can add single files later. Both go through store, which settles what happens
 * to a key already taken.
 */
#include "QVConfigRepository.h"
#include "IQVDataset.h"
#include "QVFindFile.h"
#include "QVSystemTool_Win32.h"
#include "QVTrace.h"
#include "QVXMLConfiguration.h"
#include "QVXMLDataset.h"
#include "TQVPath.h"

QVConfigRepository::QVConfigRepository() { QVXMLPlatformInitialize(); }

QVConfigRepository::~QVConfigRepository() {
  // The configurations go first, because XML objects must be released while the platform is still
  // up.
  destroyAll();
  QVXMLPlatformTerminate();
}

// A key that is taken again displaces its configuration, which goes with it
// when the repository owns it.
void QVConfigRepository::store(const TQVString& key, IQVConfiguration* configuration) {
  IQVConfiguration*& slot = m_configurations[key];
  // A new key starts with a null slot, and deleting null does nothing; the comparison keeps a
  // configuration stored again under its own key alive.
  if (m_bOwning && slot != configuration) delete slot;
  slot = configuration;
}

void QVConfigRepository::registerDirectory(const TQVPath& folder) {
  destroyAll();
  QVFindFile search;
  for (bool found = search.findFirst(TQVFilename(folder.getText() + "*.xml")); found;
       found = ++search) {
    const TQVString name = search.getName();
    QV_TRACE("Register Configuration File [" << name << "]");
    TQVString key = name.substr(0, name.rfind(".xml"));
    key.toUpper();
    store(key, new QVXMLConfiguration(TQVFilename(folder.getText() + name)));
  }
}

void QVConfigRepository::destroyAll() {
  if (!m_bOwning) return;
  for (auto& [key, configuration] : m_configurations) {
    if (!configuration) continue;
    QV_TRACE("Destroying Configuration tree [" << key << "]");
    delete configuration;
  }
  m_configurations.clear();
}

IQVConfiguration* QVConfigRepository::getConfiguration(const TQVString& name, bool loadIfExists) {
  TQVString key = name;
  key.toUpper();
  const auto found = m_configurations.find(key);
  if (found != m_configurations.end()) return found->second;
  // The disk is consulted only after a miss in the table; the file is opened under the name as
  // given, and just the key is upper-cased.
  if (!loadIfExists || !QVSingletonHolder<QVSystemTool_Win32>::Instance().fileExists(name))
    return nullptr;
  auto* configuration = new QVXMLConfiguration(TQVFilename(name));
  store(key, configuration);
  return configuration;
}

void QVConfigRepository::saveAll() {
  for (auto& [key, configuration] : m_configurations)
    if (configuration) configuration->getDataset()->save(TQVString());
}

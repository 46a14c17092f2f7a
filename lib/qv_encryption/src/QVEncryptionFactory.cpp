/*
 * Holds one unkeyed prototype per cipher name and hands out clones keyed with a password. The
 * defaults must be registered before a built-in cipher can be created by name.
 */
#include "QVEncryptionFactory.h"
#include "QVBlowfishEncryption.h"
#include "QVException.h"
#include <loki/Singleton.h>

using QVEncryptionFactoryHolder = Loki::SingletonHolder<QVEncryptionFactory>;

QVEncryptionFactory& QVEncryptionFactory::getInstance() {
  return QVEncryptionFactoryHolder::Instance();
}

QVEncryptionFactory::QVEncryptionFactory() = default;
QVEncryptionFactory::~QVEncryptionFactory() = default;

void QVEncryptionFactory::registerEncryption(const TQVString& name,
                                             const IQVEncryption* prototype) {
  if (name.empty() || prototype == nullptr)
    throw QVException("Invalid Arguments", "", __FILE__, __LINE__);
  // A name registered before gets the new prototype; the old one is destroyed.
  EncryptionMap[name] = prototype->clone();
}

std::unique_ptr<IQVEncryption> QVEncryptionFactory::createEncryption(
    const TQVString& name, const TQVString& password) const {
  auto entry = EncryptionMap.find(name);
  if (entry == EncryptionMap.end() || !entry->second)
    throw QVException(TQVString("No such object:") + name, "", __FILE__, __LINE__);
  // Tested after the lookup, so an unknown name throws even when the password is empty.
  if (password.empty()) return nullptr;
  std::unique_ptr<IQVEncryption> encryption = entry->second->clone();
  encryption->setPassword(password);
  return encryption;
}

bool QVEncryptionFactory::registerDefaults() {
  if (m_defaultsRegistered) return true;
  try {
    QVBlowfishEncryption blowfish;
    registerEncryption("Blowfish", &blowfish);
  } catch (...) {
    return false;
  }
  // Set only after success, so a failed registration is tried again at the next call.
  m_defaultsRegistered = true;
  return true;
}

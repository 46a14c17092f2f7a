#pragma once
#include "IQVEncryption.h"
#include <map>
#include <memory>

namespace Loki { template <class T> struct CreateUsingNew; }

// The process-wide registry of ciphers by name (case-sensitive). Created on first use and
// destroyed at exit; a use after that throws std::logic_error "Dead Reference Detected".
class QVEncryptionFactory {
public:
  static QVEncryptionFactory& getInstance();
  virtual ~QVEncryptionFactory();

  // Stores a clone of the prototype under the name; the caller keeps its prototype.
  void registerEncryption(const TQVString& name, const IQVEncryption* prototype);
  // A new object keyed with the password, or none for an empty password.
  std::unique_ptr<IQVEncryption> createEncryption(const TQVString& name,
                                                  const TQVString& password) const;
  // Registers the built-in ciphers once per process; false when that failed.
  bool registerDefaults();

private:
  friend struct Loki::CreateUsingNew<QVEncryptionFactory>;
  QVEncryptionFactory();

  std::map<TQVString, std::unique_ptr<IQVEncryption>> EncryptionMap;
  bool m_defaultsRegistered = false;
};

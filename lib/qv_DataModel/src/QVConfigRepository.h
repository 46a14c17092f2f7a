#pragma once
#include "QVSingleton.h"
#include "TQVString.h"
#include <map>

class IQVConfiguration;
class TQVPath;

// The process-wide table of XML configurations, keyed by upper-cased name.
// Reach it through QVSingletonHolder<QVConfigRepository>::Instance().
// Pointers it hands out stay valid until the next registerDirectory or
// destroyAll of an owning repository.
class QVConfigRepository {
public:
  QVConfigRepository();
  QVConfigRepository(const QVConfigRepository&) = delete;
  QVConfigRepository& operator=(const QVConfigRepository&) = delete;
  virtual ~QVConfigRepository();

  // Replaces the table by the folder's *.xml files, each under its name
  // without ".xml", upper-cased (REGISTERSCOUT.xml as REGISTERSCOUT).
  virtual void registerDirectory(const TQVPath& folder);
  // Deletes every configuration when owning; does nothing otherwise.
  virtual void destroyAll();
  // The configuration of that name (any case), or null. With loadIfExists, an
  // unregistered name that is an existing file's path is added under its
  // upper-cased path.
  virtual IQVConfiguration* getConfiguration(const TQVString& name, bool loadIfExists);
  virtual void setOwning(bool owning) { m_bOwning = owning; }
  // Saves every configuration to its own file; stops at the first failure.
  virtual void saveAll();

private:
  void store(const TQVString& key, IQVConfiguration* configuration);

  std::map<TQVString, IQVConfiguration*> m_configurations;
  bool m_bOwning = true;
};

inline unsigned int GetLongevity(QVConfigRepository*) { return QVLongevity::ConfigRepository; }

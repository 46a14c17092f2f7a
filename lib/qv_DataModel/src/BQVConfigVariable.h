#pragma once
#include "QVTagAddress.h"
#include "TQVString.h"
#include <cstdint>

class IQVConfiguration;

// One value of one configuration: the configuration's name in the repository
// and the address of the element that holds it. The text is read once, on
// first use; with automatic saving a value set is written at once.
class BQVConfigVariable {
public:
  BQVConfigVariable(const TQVString& configurationName, const QVTagAddress& address,
                    bool autoSave, bool loadIfExists);
  // Empty name, the address of one zero step, no saving.
  BQVConfigVariable();
  BQVConfigVariable(const BQVConfigVariable& other) = default;
  BQVConfigVariable& operator=(const BQVConfigVariable& other) = default;
  virtual ~BQVConfigVariable() = default;

  // Composite variables move their parts along.
  virtual void setTagAddress(const QVTagAddress& address) { m_address = address; }

  // Reads the text the first time; true when already read or found.
  bool readValue();
  // Whether the configuration has an element at the address; reads nothing.
  bool exists();
  // Writes the text to an existing element (not to the file).
  bool writeValue();

  const TQVString& getConfigurationName() const { return m_strConfigurationName; }
  const QVTagAddress& getTagAddress() const { return m_address; }
  bool isLoaded() const { return m_bLoaded; }
  bool isFound() const { return m_bFound; }

protected:
  // Looked up by name at every use, so that a variable never holds a
  // configuration that the repository has deleted since.
  IQVConfiguration* configuration() const;
  // The address of a part of a composite variable: path ('/'-separated) below address.
  static QVTagAddress below(const QVTagAddress& address, const char* path);

  TQVString m_strText;
  bool m_bLoaded = false;
  bool m_bFound = false;
  TQVString m_strConfigurationName;
  QVTagAddress m_address;
  int32_t m_nLength = 0;
  bool m_bAutoSave = false;
  bool m_bLoadIfExists = false;
};

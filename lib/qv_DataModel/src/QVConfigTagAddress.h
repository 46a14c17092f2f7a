#pragma once
#include "QVConfigTagAddressElement.h"
#include <map>

// A tag address kept as the list of TagElement children of its element.
class QVConfigTagAddress : public BQVConfigVariable {
public:
  QVConfigTagAddress(const TQVString& configurationName, const QVTagAddress& address,
                     const QVTagAddress& defaultValue, bool autoSave, bool loadIfExists);
  QVConfigTagAddress() = default;
  // Copies the value, not the step entries.
  QVConfigTagAddress(const QVConfigTagAddress& other);
  QVConfigTagAddress& operator=(const QVConfigTagAddress& other) = default;

  // Reads once; without configuration or element the address has no steps.
  const QVTagAddress& getValue();

private:
  void read();

  QVTagAddress m_value;
  std::map<int32_t, QVConfigTagAddressElement> m_entries;
};

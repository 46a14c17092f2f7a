#pragma once
#include "QVConfigHex.h"
#include "QVConfigInt.h"
#include "QVConfigString.h"

// One tag-address step kept as the children Group, Element (hexadecimal),
// Index and Name of its element.
class QVConfigTagAddressElement : public BQVConfigVariable {
public:
  QVConfigTagAddressElement(const TQVString& configurationName, const QVTagAddress& address,
                            const QVTagAddressElement& defaultStep, bool autoSave,
                            bool loadIfExists);
  QVConfigTagAddressElement() = default;
  QVConfigTagAddressElement(const QVConfigTagAddressElement& other) = default;
  QVConfigTagAddressElement& operator=(const QVConfigTagAddressElement& other);

  // Reads the parts once each; a missing part keeps its default.
  const QVTagAddressElement& getValue();
  void setTagAddress(const QVTagAddress& address) override;

private:
  QVTagAddressElement m_value;
  QVConfigHex m_group;
  QVConfigHex m_element;
  QVConfigInt m_index;
  QVConfigString m_name;
};

/*
 * Writes the content key to the settings only when the stored entry is missing or different.
 */
#include "ContentKeyStore.h"

#include "TIniFile.h"
#include "TSettingsFile.h"

void StoreContentKey(const TSettingsFile& Settings, const std::string& Key) {
  const auto ini = Settings.Open();
  // Without the existence check, a missing entry would pass for a stored empty key.
  if (ini->ValueExists("ViewerSettings", "EncryptionKey") &&
      ini->ReadString("ViewerSettings", "EncryptionKey", "") == Key)
    return;
  ini->WriteString("ViewerSettings", "EncryptionKey", Key);
}

void StoreContentKey(const std::string& Key) { StoreContentKey(TSettingsFile(), Key); }

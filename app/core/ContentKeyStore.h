#pragma once
// Keeps the content key that last decrypted a file in the user's qorbo.ini
// (ViewerSettings / EncryptionKey), so that the next start uses it.
#include <string>

class TSettingsFile;

// Writes the key when it differs from the stored one; a key that is already stored
// leaves the file untouched. Throws what TSettingsFile::Open and TIniFile throw.
void StoreContentKey(const TSettingsFile& Settings, const std::string& Key);
// The same for this installation's qorbo.ini.
void StoreContentKey(const std::string& Key);

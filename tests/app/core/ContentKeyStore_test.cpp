#include "ContentKeyStore.h"

#include "CoreTestFiles.h"
#include "TIniFile.h"
#include "TSettingsFile.h"

#include <gtest/gtest.h>

namespace {

TEST(ContentKeyStore, WritesAKeyOnlyWhenItDiffersFromTheStoredOne) {
  CoreTempFolder folder;
  const TSettingsFile settings(folder / "user", folder / "etc", folder / "program");
  const std::string key = "00112233445566778899AABBCCDDEEFF";

  StoreContentKey(settings, key);  // no file yet: it is made, private to the user
  EXPECT_EQ(TIniFile(settings.FileName()).ReadString("ViewerSettings", "EncryptionKey", ""), key);
  EXPECT_EQ(FileMode(settings.FileName()), 0600);

  // The same key again leaves the file as it is, bytes and all.
  WriteTextFile(settings.FileName(), "; kept\n[ViewerSettings]\nEncryptionKey = " + key + "\nLut=1\n");
  StoreContentKey(settings, key);
  EXPECT_EQ(ReadTextFile(settings.FileName()), "; kept\n[ViewerSettings]\nEncryptionKey = " + key + "\nLut=1\n");

  StoreContentKey(settings, "FFEEDDCCBBAA99887766554433221100");
  const TIniFile ini(settings.FileName());
  EXPECT_EQ(ini.ReadString("ViewerSettings", "EncryptionKey", ""), "FFEEDDCCBBAA99887766554433221100");
  EXPECT_EQ(ini.ReadInteger("ViewerSettings", "Lut", 0), 1);
}

}  // namespace

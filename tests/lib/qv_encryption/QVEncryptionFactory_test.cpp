/*
 * Checks the factory that hands out encryption objects by name. The factory is one shared instance
 * for the whole process, so names registered in one test remain for the next, and tests call
 * registerDefaults themselves rather than rely on their order. Created objects are compared by
 * encrypting the same block with a directly keyed Blowfish object, which shows that the password
 * was applied.
 */
#include "QVBlowfishEncryption.h"
#include "QVEncryptionFactory.h"
#include "QVException.h"
#include <gtest/gtest.h>
#include <functional>
#include <string>

namespace {

// An empty result means that no QVException came, so a check with mentions() fails when the
// expected exception is missing. Exceptions of other types are not caught here.
std::string exceptionText(const std::function<void()>& action) {
  try {
    action();
  } catch (const QVException& e) {
    return e.what();
  }
  return "";
}

bool mentions(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(EncryptionFactory, RegisterDefaultsOnceAndCreateKeyedBlowfish) {
  QVEncryptionFactory& factory = QVEncryptionFactory::getInstance();
  EXPECT_EQ(&factory, &QVEncryptionFactory::getInstance());
  EXPECT_TRUE(factory.registerDefaults());
  // Repeating the registration must succeed as well, because tests and callers may each ask for
  // it.
  EXPECT_TRUE(factory.registerDefaults());

  std::unique_ptr<IQVEncryption> made = factory.createEncryption("Blowfish", "key");
  ASSERT_TRUE(made);
  EXPECT_EQ(std::string(made->getName()), "Blowfish");
  QVBlowfishEncryption direct;
  direct.setPassword("key");
  std::string a = "plainblk", b = "plainblk";
  made->encrypt(reinterpret_cast<unsigned char*>(&a[0]), 8);
  direct.encrypt(reinterpret_cast<unsigned char*>(&b[0]), 8);
  EXPECT_EQ(a, b);
}

// The name is looked up before the password is considered: a known name with an empty password
// gives null, but an unknown one throws even then. Names are case-sensitive, so blowfish is
// unknown.
TEST(EncryptionFactory, EmptyPasswordGivesNoObjectUnknownNameThrows) {
  QVEncryptionFactory& factory = QVEncryptionFactory::getInstance();
  factory.registerDefaults();
  EXPECT_EQ(factory.createEncryption("Blowfish", ""), nullptr);
  EXPECT_TRUE(mentions(exceptionText([&] { factory.createEncryption("blowfish", ""); }),
                       "No such object:blowfish"));
  EXPECT_TRUE(mentions(exceptionText([&] { factory.createEncryption("Twofish", "key"); }),
                       "No such object:Twofish"));
}

TEST(EncryptionFactory, RegisterStoresAnUnkeyedCloneAndChecksArguments) {
  QVEncryptionFactory& factory = QVEncryptionFactory::getInstance();
  QVBlowfishEncryption prototype;
  // The prototype gets a key of its own to show that it does not leak into created objects, whose
  // output must match that of an object keyed with the other password alone.
  prototype.setPassword("prototype key");
  factory.registerEncryption("Copy", &prototype);

  std::unique_ptr<IQVEncryption> made = factory.createEncryption("Copy", "other key");
  QVBlowfishEncryption direct;
  direct.setPassword("other key");
  std::string a = "plainblk", b = "plainblk";
  made->encrypt(reinterpret_cast<unsigned char*>(&a[0]), 8);
  direct.encrypt(reinterpret_cast<unsigned char*>(&b[0]), 8);
  EXPECT_EQ(a, b);

  EXPECT_TRUE(mentions(exceptionText([&] { factory.registerEncryption("", &prototype); }),
                       "Invalid Arguments"));
  EXPECT_TRUE(mentions(exceptionText([&] { factory.registerEncryption("X", nullptr); }),
                       "Invalid Arguments"));
}

}  // namespace

/*
 * Tests typed variables that tie a default value to one address in a configuration. The first
 * getValue looks the element up and converts its text, and later calls return the held value. A
 * variable made with saving enabled also writes into the in-memory configuration when it is set,
 * which a second variable at the same address can then observe. Lists and tag addresses are
 * assembled from repeated child elements.
 */
#include "DataModelTestSupport.h"
#include "QVConfigBool.h"
#include "QVConfigHex.h"
#include "QVConfigInt.h"
#include "QVConfigList.h"
#include "QVConfigRepository.h"
#include "QVConfigString.h"
#include "QVConfigTagAddress.h"
#include "QVException.h"
#include "TQVPath.h"
#include "TempFolder.h"
#include <gtest/gtest.h>

namespace {

class ConfigVariable : public testing::Test {
protected:
  void SetUp() override {
    folder.write("Vars.xml",
                 "<Vars><hex>0x10</hex><octal>010</octal><h1>0028</h1><h2>0x0028</h2>"
                 "<text> \n  some text \r\n</text><flag>0</flag><big>99999999999</big>"
                 "<list><Condition>a</Condition><Condition/><Other/><Condition>c</Condition></list>"
                 "<gap><Condition/><Other/><Condition/></gap>"
                 "<addr><TagElement><Group>0x0008</Group><Element>0x0060</Element></TagElement>"
                 "<TagElement><Name>patient</Name></TagElement></addr></Vars>");
    QVSingletonHolder<QVConfigRepository>::Instance().registerDirectory(
        TQVPath(folder.path().c_str()));
  }
  void TearDown() override { QVSingletonHolder<QVConfigRepository>::Instance().destroyAll(); }

  TempFolder folder;
};

TEST_F(ConfigVariable, TypedValuesReadOnce) {
  // The prefix picks the base: 0x10 is 16 and 010 is octal 8. QVConfigHex takes 0028 as
  // hexadecimal with or without a prefix, 2 * 16 + 8 = 40.
  EXPECT_EQ(QVConfigInt("VARS", path("hex"), 5, false, false).getValue(), 16);
  EXPECT_EQ(QVConfigInt("VARS", path("octal"), 5, false, false).getValue(), 8);
  QVConfigInt missing("VARS", path("missing"), 5, false, false);
  EXPECT_EQ(missing.getValue(), 5);
  // Loaded says that the lookup took place, found that it met an element; with the default in use
  // they differ.
  EXPECT_TRUE(missing.isLoaded());
  EXPECT_FALSE(missing.isFound());
  EXPECT_EQ(QVConfigHex("VARS", path("h1"), "0x0000", false, false).getValue(), 40);
  EXPECT_EQ(QVConfigHex("VARS", path("h2"), "0x0000", false, false).getValue(), 40);
  EXPECT_EQ(QVConfigHex("VARS", path("missing"), "0x0000", false, false).getValue(), 0);
  EXPECT_EQ(QVConfigString("VARS", path("text"), "", false).getValue(), "some text");
  EXPECT_EQ(QVConfigString("NOSUCH", path("text"), "default", false).getValue(), "default");

  QVConfigInt big("VARS", path("big"), 3, false, false);
  // 99999999999 exceeds 2147483647, so the first read throws. The attempt still counts as the one
  // read, and the second call returns the default 3.
  EXPECT_THROW(big.getValue(), QVException);
  EXPECT_EQ(big.getValue(), 3);
}

TEST_F(ConfigVariable, AutomaticSavingWritesExistingElements) {
  QVConfigBool flag("VARS", path("flag"), false, true, false);
  flag.setValue(true);
  EXPECT_EQ(QVConfigString("VARS", path("flag"), "", false).getValue(), "1");
  QVConfigBool absent("VARS", path("absent"), false, true, false);
  absent.setValue(true);
  // Setting a value marks the variable as found although no element is created, hence the default
  // from the second variable.
  EXPECT_TRUE(absent.isFound());
  EXPECT_EQ(QVConfigString("VARS", path("absent"), "none", false).getValue(), "none");

  QVConfigInt target("VARS", path("octal"), 0, true, false);
  // The right side has not been read, so its default 77 is assigned and saved, not the 8 held by
  // the configuration.
  target = QVConfigInt("VARS", path("octal"), 77, true, false);
  EXPECT_EQ(QVConfigString("VARS", path("octal"), "", false).getValue(), "77");

  // Without saving, a value set lives only in the variable, and assignment copies it.
  QVConfigBool copy;
  copy = QVConfigBool("VARS", path("missing"), true, false, false);
  EXPECT_TRUE(copy.getValue());
  // Automatic saving reached the configuration in memory; the file on disk still has the old flag.
  EXPECT_EQ(folder.read("Vars.xml").find("<flag>1</flag>"), std::string::npos);
}

TEST_F(ConfigVariable, ListsStopAtTheFirstMissingIndex) {
  const QVConfigString prototype("VARS", path("list/Condition"), "", false);
  QVConfigList<QVConfigString> list("VARS", path("list/Condition"), prototype, false, false);
  auto& entries = list.read();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries.front().getValue(), "a");
  EXPECT_EQ(entries.back().getValue(), "c");
  // The Other element takes no index, so the Condition after it is number 2.
  EXPECT_EQ(entries.back().getTagAddress(), path("list/Condition", 2));

  QVConfigList<QVConfigString> gap("VARS", path("gap/Condition"), prototype, false, false);
  // The prototype carries the list/Condition address, where three elements exist; a size of 2
  // shows that the list walks its own address.
  EXPECT_EQ(gap.read().size(), 2u);
  QVConfigList<QVConfigString> none("NOSUCH", path("gap/Condition"), prototype, false, false);
  EXPECT_TRUE(none.read().empty());
  QVConfigList<QVConfigString> noSteps("VARS", QVTagAddress(), prototype, false, false);
  EXPECT_TRUE(noSteps.read().empty());
}

TEST_F(ConfigVariable, TagAddressesFromTagElements) {
  QVConfigTagAddress address("VARS", path("addr"), QVTagAddress(1, 2, 3), false, false);
  // Group and Element form a numeric step, Name a named one, both with index 0.
  QVTagAddress expected(0x0008, 0x0060, 0);
  expected.pushBack(QVTagAddressElement("patient", 0));
  EXPECT_EQ(address.getValue(), expected);
  // Unlike the string variable, a missing configuration yields an empty address here and not the
  // default.
  EXPECT_TRUE(QVConfigTagAddress("NOSUCH", path("addr"), QVTagAddress(1, 2, 3), false, false)
                  .getValue()
                  .isEmpty());
}

}  // namespace

/*
 * Runs the shared configuration repository against a temporary folder with two .xml files, one
 * .XML file and a text file. The fixture registers the folder before each test, and the tests look
 * configurations up by name or path and work through the returned pointers. The repository is a
 * singleton, so without destroyAll in TearDown its entries would carry over into the next test.
 * Edits stay in memory until saveAll writes them.
 */
#include "DataModelTestSupport.h"
#include "IQVConfiguration.h"
#include "IQVDataset.h"
#include "QVConfigRepository.h"
#include "QVDataModelException.h"
#include "QVTagAddress.h"
#include "QVTrace.h"
#include "TQVPath.h"
#include "TempFolder.h"
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

namespace {

QVConfigRepository& repository() { return QVSingletonHolder<QVConfigRepository>::Instance(); }

class ConfigRepository : public testing::Test {
protected:
  void SetUp() override {
    folder.write("REGISTERSCOUT.xml", "<REGISTERSCOUT><a>1</a><e></e></REGISTERSCOUT>");
    folder.write("Other.xml", "<Other><b>2</b></Other>");
    folder.write("Setup.XML", "<Setup/>");
    folder.write("notes.txt", "not a configuration");
    repository().registerDirectory(TQVPath(folder.path().c_str()));
  }
  void TearDown() override { repository().destroyAll(); }

  TempFolder folder;
};

TEST_F(ConfigRepository, RegistersTheXmlFilesOfAFolder) {
  IQVConfiguration* scout = repository().getConfiguration("registerscout", false);
  ASSERT_NE(scout, nullptr);
  EXPECT_EQ(scout, repository().getConfiguration("REGISTERSCOUT", false));
  EXPECT_NE(repository().getConfiguration("Other", false), nullptr);
  // Names match whatever their letter case, but only a lower-case .xml ending is cut off:
  // Setup.XML is filed as SETUP.XML, so plain Setup finds nothing.
  EXPECT_NE(repository().getConfiguration("SETUP.XML", false), nullptr);
  EXPECT_EQ(repository().getConfiguration("Setup", false), nullptr);
  EXPECT_EQ(repository().getConfiguration("Missing", false), nullptr);
  EXPECT_EQ(repository().getConfiguration("notes", false), nullptr);

  TQVString text;
  int32_t length = -1;
  EXPECT_TRUE(scout->read(path("a"), text, length));
  EXPECT_EQ(text, "1");
  EXPECT_EQ(length, 1);
}

TEST_F(ConfigRepository, LoadsAFileByPathWhenAsked) {
  const std::string file = folder.file("Other.xml");
  // Other.xml is already registered by name, yet its full path is a separate key. It stays unknown
  // until a call with true loads the file; then the upper-cased path returns the same object.
  EXPECT_EQ(repository().getConfiguration(file, false), nullptr);
  IQVConfiguration* byPath = repository().getConfiguration(file, true);
  ASSERT_NE(byPath, nullptr);
  TQVString upper = file;
  upper.toUpper();
  EXPECT_EQ(repository().getConfiguration(upper, false), byPath);
  EXPECT_EQ(repository().getConfiguration(folder.file("none.xml"), true), nullptr);
}

TEST_F(ConfigRepository, ReadAndWriteInMemory) {
  IQVConfiguration* scout = repository().getConfiguration("REGISTERSCOUT", false);
  TQVString text = "unchanged";
  int32_t length = 99;
  // A failed read leaves both outputs alone, so an absent element can be told from an empty one,
  // which gives true and length 0.
  EXPECT_FALSE(scout->read(path("missing"), text, length));
  EXPECT_EQ(text, "unchanged");
  EXPECT_EQ(length, 99);
  EXPECT_TRUE(scout->read(path("e"), text, length));
  EXPECT_EQ(text, "");
  EXPECT_EQ(length, 0);

  // Writing to an absent element reports true but creates nothing, as the next read shows; the
  // empty address is refused.
  EXPECT_TRUE(scout->write(path("missing"), "x", length));
  EXPECT_FALSE(scout->read(path("missing"), text, length));
  EXPECT_FALSE(scout->write(QVTagAddress(), "x", length));
  EXPECT_TRUE(scout->write(path("a"), "changed", length));
  EXPECT_TRUE(scout->read(path("a"), text, length));
  EXPECT_EQ(text, "changed");
  EXPECT_EQ(folder.read("REGISTERSCOUT.xml").find("changed"), std::string::npos);

  // saveAll writes every configuration, also one never used.
  repository().saveAll();
  EXPECT_NE(folder.read("REGISTERSCOUT.xml").find("changed"), std::string::npos);
  EXPECT_NE(folder.read("Other.xml").find("<b>2</b>"), std::string::npos);
}

TEST_F(ConfigRepository, AMissingFileFailsAtEachUse) {
  mkdir(folder.file("dir.xml").c_str(), 0755);
  folder.write("Gone.xml", "<Gone/>");
  repository().registerDirectory(TQVPath(folder.path().c_str()));
  // Deleted after registration, so the lookup still succeeds and the error comes from read and
  // getDataset, each time anew.
  std::remove(folder.file("Gone.xml").c_str());
  IQVConfiguration* gone = repository().getConfiguration("GONE", false);
  IQVConfiguration* dir = repository().getConfiguration("DIR", false);
  ASSERT_NE(gone, nullptr);
  ASSERT_NE(dir, nullptr);
  TQVString text;
  int32_t length;
  const std::string expected = "Invalid XML filename: file does not exist" + folder.file("Gone.xml");
  EXPECT_EQ(thrown([&] { gone->read(path("a"), text, length); }), expected);
  EXPECT_EQ(thrown([&] { gone->getDataset(); }), expected);
  EXPECT_EQ(thrown([&] { dir->read(path("a"), text, length); }),
            "Invalid XML filename: file does not exist" + folder.file("dir.xml"));
}

TEST_F(ConfigRepository, TracesAndOwnership) {
  std::ostringstream trace;
  g_pDebugStream = &trace;
  // Registering the folder again replaces the entries made by SetUp, which is what traces the
  // destruction of OTHER.
  repository().registerDirectory(TQVPath(folder.path().c_str()));
  g_pDebugStream = nullptr;
  EXPECT_NE(trace.str().find("Destroying Configuration tree [OTHER]"), std::string::npos);
  EXPECT_NE(trace.str().find("Register Configuration File [REGISTERSCOUT.xml]"), std::string::npos);

  // Not owning: nothing is deleted or forgotten; the caller deletes what it displaces.
  IQVConfiguration* first = repository().getConfiguration("OTHER", false);
  repository().setOwning(false);
  repository().destroyAll();
  EXPECT_EQ(repository().getConfiguration("OTHER", false), first);
  // Fetched before the next registration, since lookups then return the new objects and the old
  // ones could no longer be reached for delete.
  IQVConfiguration* scout = repository().getConfiguration("REGISTERSCOUT", false);
  IQVConfiguration* setup = repository().getConfiguration("SETUP.XML", false);
  repository().registerDirectory(TQVPath(folder.path().c_str()));
  EXPECT_NE(repository().getConfiguration("OTHER", false), first);
  delete first;
  delete scout;
  delete setup;
  // Restored before TearDown, because destroyAll deletes the replacements only while the
  // repository owns them.
  repository().setOwning(true);
}

}  // namespace

// The download base folder's lock and the start-up sweep of the temporary files that
// an ended instance left there.
#include "DownloadBase.h"

#include "CoreTestFiles.h"
#include "QVTempNames.h"
#include "Settings.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

namespace {

namespace fs = std::filesystem;
using Texts = std::vector<std::string>;

Texts namesIn(const std::string& folder) {
  Texts names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// A base folder as instances leave it: the program's files in it and in a listed
// download folder, beside files of the user's and of other kinds.
class Sweep : public testing::Test {
protected:
  void SetUp() override {
    BaseDir = base.path();
    for (const char* prefix : {QVTempNames::ListPrefix, QVTempNames::AnswerPrefix, QVTempNames::NoticePrefix,
                               QVTempNames::SignaturePrefix}) {
      std::string path;
      const int fd = QVTempNames::createFresh(base.path(), prefix, path);
      ASSERT_GE(fd, 0);
      close(fd);
    }
    base.write(".xlumo-Ab3dE9.part", "part of a list");
    // A list and dirs.txt cut off while they were rewritten.
    base.write("xlumo-list-x0dBxE.tmp64f3e9505386", "http://h/a\r\n");
    base.write("dirs.txt.tmp00000000abcd", "/x\r\n");
    for (const std::string& name : keptInBase) base.write(name, "kept");
    base.makeFolder("xlumo-list-Fold12");
    fs::create_symlink(base.file("notes.txt"), base.file("xlumo-list-Link12"));

    // The download folders: 1a is listed, 1b is not; xyz has no name of one, and 2c is a
    // link to it.
    for (const char* folder : {"1a/thumb", "1b", "xyz"}) base.makeFolder(folder);
    fs::create_directory_symlink(base.file("xyz"), base.file("2c"));
    base.write("dirs.txt", base.file("1a") + "\r\n" + base.file("2c") + "\r\n" + base.file("xyz") + "\r\n");
    for (const char* folder : {"1a", "1b", "xyz"}) {
      base.write(std::string(folder) + "/IM00001", "image");
      base.write(std::string(folder) + "/.xlumo-sources", "record");
      base.write(std::string(folder) + "/.xlumo-Qw3rT9.part", "part of an image");
      base.write(std::string(folder) + "/IM00002.tmp0123456789ab", "image being unwrapped");
    }
    base.write("1a/thumb/IM00001.bmp", "picture");
    base.write("1a/thumb/IM00001.bmp.tmpabcdefabcdef", "picture being written");
    fs::create_symlink(base.file("1a/IM00001"), base.file("1a/.xlumo-Lnk123.part"));
  }
  void TearDown() override { BaseDir = savedBase; }

  const Texts keptInBase = {".xlumo-abcdef.parts", "notes.txt", "notes.txt.tmp0123456789ab", "xlumo-list-ab_12c",
                            "xlumo-list-abc1234"};
  std::string savedBase = BaseDir;
  TempFolder base;
};

TEST_F(Sweep, TakesTheProgramsTemporaryFilesOfTheBaseAndItsListedFolders) {
  ASSERT_TRUE(SweepDownloadBase(base.path()));
  Texts expected = keptInBase;
  for (const char* other : {"1a", "1b", "2c", "dirs.txt", "xyz", "xlumo-list-Fold12", "xlumo-list-Link12",
                            DownloadBaseLockName})
    expected.push_back(other);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(namesIn(base.path()), expected);
  EXPECT_EQ(base.read("notes.txt"), "kept");
  // The listed folder's files of the program go, never through a link.
  EXPECT_EQ(namesIn(base.file("1a")), (Texts{".xlumo-Lnk123.part", ".xlumo-sources", "IM00001", "thumb"}));
  EXPECT_EQ(namesIn(base.file("1a/thumb")), Texts{"IM00001.bmp"});
  // A folder that dirs.txt does not name, or whose name no download folder has, stays as it is.
  for (const char* folder : {"1b", "xyz"})
    EXPECT_EQ(namesIn(base.file(folder)),
              (Texts{".xlumo-Qw3rT9.part", ".xlumo-sources", "IM00001", "IM00002.tmp0123456789ab"}));
}

// Another instance of the same home (another runtime folder, another workstation)
// uses the folder: nothing of it is taken, and this one holds it too from now on.
TEST_F(Sweep, LeavesEverythingWhileAnotherInstanceHoldsTheFolder) {
  const int other = open(base.file(DownloadBaseLockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(other, 0);
  ASSERT_EQ(flock(other, LOCK_SH), 0);
  const Texts before = namesIn(base.path()), inFolder = namesIn(base.file("1a"));
  EXPECT_FALSE(SweepDownloadBase(base.path()));
  EXPECT_EQ(namesIn(base.path()), before);
  EXPECT_EQ(namesIn(base.file("1a")), inFolder);
  // With both gone to a shared hold, no third instance's sweep can take the folder.
  ASSERT_EQ(flock(other, LOCK_UN), 0);
  EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);
  EXPECT_TRUE(HoldDownloadBase(base.path()));
  close(other);
}

TEST(DownloadBaseHold, NeedsAFolderAndNeverFollowsALinkForItsLock) {
  TempFolder base;
  EXPECT_FALSE(HoldDownloadBase(base.file("missing")));
  EXPECT_FALSE(SweepDownloadBase(base.file("missing")));
  base.makeFolder("linked");
  base.write("victim", "keep");
  fs::create_symlink(base.file("victim"), base.file(std::string("linked/") + DownloadBaseLockName));
  EXPECT_FALSE(HoldDownloadBase(base.file("linked")));
  EXPECT_EQ(base.read("victim"), "keep");
  base.makeFolder("plain");
  EXPECT_TRUE(HoldDownloadBase(base.file("plain")));
  EXPECT_TRUE(HoldDownloadBase(base.file("plain/")));
  EXPECT_TRUE(fs::is_regular_file(base.file(std::string("plain/") + DownloadBaseLockName)));
}

}  // namespace

// The download base folder's lock, the start-up sweep of the temporary files that an
// ended instance left there, the files the instances share there and the locks of
// their download folders. Another instance is a lock of a descriptor of its own: flock
// tells descriptors apart as it tells processes apart.
#include "DownloadBase.h"

#include "CoreTestFiles.h"
#include "QVTempNames.h"
#include "Settings.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <thread>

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
    // The locks of ended instances, and a queue cut off while it was written.
    base.write(QVTempNames::lockName("1a"), "");
    base.write(QVTempNames::lockName("dirs.txt"), "");
    base.write("queue.txt.tmp0123456789ab", "qorbo:\\\\TEXT:http://h/l.txt\r\n");
    base.write("1a/thumb/IM00001.bmp.tmpabcdefabcdef", "picture being written");
    fs::create_symlink(base.file("1a/IM00001"), base.file("1a/.xlumo-Lnk123.part"));
  }
  void TearDown() override { BaseDir = savedBase; }

  const Texts keptInBase = {".xlumo-abcdef.parts", ".xlumo-lock-", "notes.txt", "notes.txt.tmp0123456789ab",
                            "queue.txt", "xlumo-list-ab_12c", "xlumo-list-abc1234"};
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

// ---- the shared files -------------------------------------------------------------------

Texts linesOf(const TempFolder& base, const std::string& name) {
  Texts lines;
  EXPECT_TRUE(UpdateBaseFile(base.path(), name, [&](Texts& file) {
    lines = file;
    return false;
  }));
  return lines;
}

// Fault guarded: each instance rewrote dirs.txt from its own list, so a study of the
// other dropped out of it, stayed on disk and was never shown nor pruned again.
TEST(SharedFiles, WritersAtTheSameTimeLoseNoLine) {
  TempFolder base;
  constexpr int kWriters = 4, kLines = 50;
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w)
    writers.emplace_back([&, w] {
      for (int i = 0; i < kLines; ++i)
        UpdateBaseFile(base.path(), "dirs.txt", [&](Texts& lines) {
          lines.push_back(std::to_string(w) + "/" + std::to_string(i));
          return true;
        });
    });
  for (std::thread& writer : writers) writer.join();
  Texts lines = linesOf(base, "dirs.txt");
  ASSERT_EQ(lines.size(), size_t(kWriters * kLines));
  struct stat info {};
  ASSERT_EQ(stat(base.file("dirs.txt").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // Each writer's lines in its order.
  for (int w = 0; w < kWriters; ++w) {
    int next = 0;
    for (const std::string& line : lines)
      if (line.rfind(std::to_string(w) + "/", 0) == 0) {
        EXPECT_EQ(line, std::to_string(w) + "/" + std::to_string(next++));
      }
  }
  // No lines left: no file.
  EXPECT_TRUE(UpdateBaseFile(base.path(), "dirs.txt", [](Texts& l) {
    l.clear();
    return true;
  }));
  EXPECT_FALSE(fs::exists(base.file("dirs.txt")));
}

TEST(SharedFiles, AreNeverReadThroughALinkOrFromAPipeOrBeyondTheirSize) {
  TempFolder base;
  base.write("victim", "/a\r\n");
  fs::create_symlink(base.file("victim"), base.file("dirs.txt"));
  ASSERT_EQ(mkfifo(base.file("queue.txt").c_str(), 0600), 0);
  base.write("big.txt", std::string(100, 'x'));
  bool changed = false;
  const auto change = [&](Texts&) { return changed = true; };
  EXPECT_FALSE(UpdateBaseFile(base.path(), "dirs.txt", change));
  EXPECT_FALSE(UpdateBaseFile(base.path(), "queue.txt", change));
  EXPECT_FALSE(UpdateBaseFile(base.path(), "big.txt", change, 99));
  EXPECT_FALSE(UpdateBaseFile(base.file("missing"), "dirs.txt", change));
  EXPECT_FALSE(changed);
  EXPECT_EQ(base.read("victim"), "/a\r\n");
  EXPECT_TRUE(fs::is_symlink(base.file("dirs.txt")));
}

// ---- the locks of the download folders ----------------------------------------------------

// Another instance's lock of a download folder: the lock file taken as the program takes it.
class OtherInstance {
public:
  OtherInstance(const TempFolder& Base, const std::string& Name)
      : FPath(Base.file(QVTempNames::lockName(Name))),
        FFd(open(FPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {}
  ~OtherInstance() { close(FFd); }
  bool Lock(int How) { return flock(FFd, How | LOCK_NB) == 0; }
  void Unlock() { flock(FFd, LOCK_UN); }

private:
  std::string FPath;
  int FFd;
};

class FolderLocks : public testing::Test {
protected:
  void SetUp() override {
    for (const char* name : {"1a", "1b"}) base.makeFolder(name);
  }
  void TearDown() override { ReleaseDownloadFolders(); }
  std::string folder(const std::string& name) const { return base.file(name); }
  bool lockFileThere(const std::string& name) const { return fs::exists(base.file(QVTempNames::lockName(name))); }
  TempFolder base;
};

// Fault guarded: with MaxDownloads=1 one instance's prune deleted the folder the other
// was downloading into, part file included, and that study was lost.
TEST_F(FolderLocks, AFolderHeldByAnotherInstanceIsNeverClaimed) {
  OtherInstance other(base, "1a");
  ASSERT_TRUE(other.Lock(LOCK_SH));
  // Held here too; the claim fails, and the hold stays.
  EXPECT_TRUE(HoldDownloadFolder(folder("1a")));
  EXPECT_FALSE(ClaimDownloadFolder(folder("1a")));
  other.Unlock();
  EXPECT_FALSE(other.Lock(LOCK_EX));
  // Once the other one has gone, it can be claimed: no other instance gets it meanwhile.
  EXPECT_TRUE(ClaimDownloadFolder(folder("1a")));
  EXPECT_FALSE(other.Lock(LOCK_SH));
  // The lock file goes with the claim.
  ReleaseDownloadFolder(folder("1a"));
  EXPECT_FALSE(lockFileThere("1a"));
}

// Fault guarded: an instance that started while another one downloaded a study showed
// the part that had arrived as the whole study.
TEST_F(FolderLocks, AFolderBeingDownloadedIsNeitherShownNorDeletedElsewhere) {
  ASSERT_TRUE(HoldDownloadFolder(folder("1a"), true));
  OtherInstance other(base, "1a");
  EXPECT_FALSE(other.Lock(LOCK_SH));
  // Nor by this instance, whose download it is.
  EXPECT_FALSE(ClaimDownloadFolder(folder("1a")));
  // The download has ended: it is shown here and may be shown elsewhere.
  EXPECT_TRUE(HoldDownloadFolder(folder("1a")));
  EXPECT_TRUE(other.Lock(LOCK_SH));
  EXPECT_FALSE(HoldDownloadFolder(folder("1a"), true));
}

TEST_F(FolderLocks, AFolderThatAnotherInstanceDownloadsIntoOrDeletesIsNotHeld) {
  OtherInstance other(base, "1b");
  ASSERT_TRUE(other.Lock(LOCK_EX));
  EXPECT_FALSE(HoldDownloadFolder(folder("1b")));
  EXPECT_FALSE(ClaimDownloadFolder(folder("1b")));
  // A folder that is gone is not held either.
  EXPECT_FALSE(HoldDownloadFolder(folder("1c")));
}

TEST_F(FolderLocks, ALockFileStaysWhileAnotherInstanceHoldsTheFolder) {
  ASSERT_TRUE(HoldDownloadFolder(folder("1a")));
  ASSERT_TRUE(HoldDownloadFolder(folder("1b")));
  OtherInstance other(base, "1a");
  ASSERT_TRUE(other.Lock(LOCK_SH));
  ReleaseDownloadFolders();
  EXPECT_TRUE(lockFileThere("1a"));
  EXPECT_FALSE(lockFileThere("1b"));
  // Released: the other instance may delete it.
  EXPECT_TRUE(other.Lock(LOCK_EX));
}

TEST_F(FolderLocks, ALinkInPlaceOfALockFileIsNeverFollowed) {
  base.write("victim", "keep");
  fs::create_symlink(base.file("victim"), base.file(QVTempNames::lockName("1a")));
  EXPECT_FALSE(HoldDownloadFolder(folder("1a")));
  EXPECT_FALSE(ClaimDownloadFolder(folder("1a")));
  EXPECT_EQ(base.read("victim"), "keep");
}

}  // namespace

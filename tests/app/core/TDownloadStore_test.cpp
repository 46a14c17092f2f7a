// The download store: the base folder's lock and the start-up sweep of the temporary
// files that an ended viewer left there, the files the viewers share there (dirs.txt,
// queue.txt), the locks of the download folders, and which kept file a server's
// answer confirms. Another viewer is a store object of its own (its own open file
// description), or a helper process with one.
#include "TDownloadStore.h"

#include "CoreTestFiles.h"
#include "HttpDate.h"
#include "ImmutableFile.h"
#include "QVTempNames.h"
#include "Settings.h"
#include "SmallDrive.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <random>
#include <set>
#include <thread>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Texts = std::vector<std::string>;
using TLock = TDownloadStore::TLock;
using TUsesChange = TDownloadStore::TUsesChange;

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
    base.write("uses.txt.tmpba9876543210", "http://h/l.txt\r\n");
    base.write("1a/thumb/IM00001.bmp.tmpabcdefabcdef", "picture being written");
    fs::create_symlink(base.file("1a/IM00001"), base.file("1a/.xlumo-Lnk123.part"));
  }
  void TearDown() override { BaseDir = savedBase; }

  const Texts keptInBase = {".xlumo-abcdef.parts", ".xlumo-lock-", "notes.txt", "notes.txt.tmp0123456789ab",
                            "queue.txt", "uses.txt", "xlumo-list-ab_12c", "xlumo-list-abc1234"};
  std::string savedBase = BaseDir;
  TempFolder base;
};

TEST_F(Sweep, TakesTheProgramsTemporaryFilesOfTheBaseAndItsListedFolders) {
  TDownloadStore store(base.path());
  ASSERT_TRUE(store.Sweep());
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
  TDownloadStore other(base.path());
  ASSERT_EQ(other.HoldBase(), TDownloadStore::TLock::Held);
  const Texts before = namesIn(base.path()), inFolder = namesIn(base.file("1a"));
  TDownloadStore store(base.path());
  EXPECT_FALSE(store.Sweep());
  EXPECT_EQ(namesIn(base.path()), before);
  EXPECT_EQ(namesIn(base.file("1a")), inFolder);
  // With both at a shared hold, no third instance's sweep can take the folder.
  TDownloadStore third(base.path());
  EXPECT_FALSE(third.Sweep());
  EXPECT_EQ(namesIn(base.file("1a")), inFolder);
}

TEST(DownloadBaseHold, NeedsAFolderAndNeverFollowsALinkForItsLock) {
  TempFolder base;
  EXPECT_NE(TDownloadStore(base.file("missing")).HoldBase(), TLock::Held);
  EXPECT_FALSE(TDownloadStore(base.file("missing")).Sweep());
  base.makeFolder("linked");
  base.write("victim", "keep");
  fs::create_symlink(base.file("victim"), base.file(std::string("linked/") + DownloadBaseLockName));
  TDownloadStore linked(base.file("linked"));
  EXPECT_EQ(linked.HoldBase(), TLock::Failed);
  EXPECT_NE(linked.TakeFailure(), "");
  EXPECT_EQ(base.read("victim"), "keep");
  base.makeFolder("plain");
  TDownloadStore plain(base.file("plain/"));
  EXPECT_EQ(plain.HoldBase(), TLock::Held);
  EXPECT_EQ(plain.HoldBase(), TLock::Held);
  EXPECT_EQ(plain.TakeFailure(), "");
  EXPECT_TRUE(fs::is_regular_file(base.file(std::string("plain/") + DownloadBaseLockName)));
}

// ---- the shared files -------------------------------------------------------------------

// Fault guarded: each instance rewrote dirs.txt from its own list, so a study of the
// other dropped out of it, stayed on disk and was never shown nor pruned again.
TEST(SharedFiles, WritersAtTheSameTimeLoseNoLine) {
  TempFolder base;
  constexpr int kWriters = 4, kLines = 50;
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w)
    writers.emplace_back([&, w] {
      // Each writer a viewer of its own.
      TDownloadStore store(base.path());
      for (int i = 0; i < kLines; ++i)
        store.ChangeDirs([&](Texts& lines) {
          lines.push_back(std::to_string(w) + "/" + std::to_string(i));
          return true;
        });
    });
  for (std::thread& writer : writers) writer.join();
  TDownloadStore store(base.path());
  Texts lines = store.DirsLines();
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
  EXPECT_TRUE(store.ChangeDirs([](Texts& l) {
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
  TDownloadStore store(base.path());
  bool changed = false;
  EXPECT_FALSE(store.ChangeDirs([&](Texts&) { return changed = true; }));
  EXPECT_FALSE(changed);
  EXPECT_TRUE(store.TakeKeptCommands().Foreign);
  EXPECT_EQ(base.read("victim"), "/a\r\n");
  EXPECT_TRUE(fs::is_symlink(base.file("dirs.txt")));
  // A queue larger than any close writes is no queue of the program.
  fs::remove(base.file("queue.txt"));
  base.write("queue.txt", "qorbo:\\\\PATH:/a\r\n");
  fs::resize_file(base.file("queue.txt"), (uint64_t(64) << 20) + 1);
  EXPECT_TRUE(store.TakeKeptCommands().Foreign);
}

// ---- the kept commands ---------------------------------------------------------------------

// Fault guarded: queue.txt was deleted before its commands ran, so a crash lost them;
// it was carried out without an owner check; a broken PATH handed over ten times was
// kept ten times, and 10,000 lines gave 10,000 boxes.
TEST(KeptCommands, StayUntilCarriedOutAreKeptOnceAndAtMostAHundred) {
  TempFolder base;
  TDownloadStore closing(base.path());
  std::vector<TDownloadStore::TKeptCommand> commands;
  for (int i = 0; i < 10; ++i) commands.push_back({"qorbo:\\\\PATH:/gone", {}});
  commands.push_back({"qorbo:\\\\TEXT:http://h/files/a/list.txt", {}});
  commands.push_back({"qorbo:\\\\TEXT:http://h/files/a/list.txt", {"http://h/files/a/IM1"}});
  EXPECT_EQ(closing.KeepCommands(commands), 0u);
  EXPECT_EQ(base.read("queue.txt"),
            "qorbo:\\\\PATH:/gone\r\nqorbo:\\\\TEXT:http://h/files/a/list.txt\r\n\thttp://h/files/a/IM1\r\n");

  TDownloadStore start(base.path()), second(base.path());
  const TDownloadStore::TKeptCommands taken = start.TakeKeptCommands();
  ASSERT_EQ(taken.Commands.size(), 2u);
  EXPECT_EQ(taken.Dropped, 0u);
  // Another viewer started meanwhile takes nothing while they are carried out.
  EXPECT_TRUE(second.TakeKeptCommands().Commands.empty());
  start.DoneKeptCommand(taken.Commands[0]);
  EXPECT_EQ(base.read("queue.txt"), "qorbo:\\\\TEXT:http://h/files/a/list.txt\r\n\thttp://h/files/a/IM1\r\n");
  // A close before the rest is carried out keeps what it still has to do, once.
  EXPECT_EQ(start.KeepCommands({taken.Commands[1]}), 0u);
  EXPECT_EQ(base.read("queue.txt"), "qorbo:\\\\TEXT:http://h/files/a/list.txt\r\n\thttp://h/files/a/IM1\r\n");
  const TDownloadStore::TKeptCommands again = second.TakeKeptCommands();
  ASSERT_EQ(again.Commands.size(), 1u);
  second.DoneKeptCommand(again.Commands[0]);
  EXPECT_FALSE(fs::exists(base.file("queue.txt")));

  // Beyond a hundred commands the rest is dropped and counted.
  std::string many;
  for (int i = 0; i < 10000; ++i) many += "qorbo:\\\\PATH:/f" + std::to_string(i) + "\r\n";
  base.write("queue.txt", many);
  const TDownloadStore::TKeptCommands hundred = start.TakeKeptCommands();
  EXPECT_EQ(hundred.Commands.size(), TDownloadStore::MaxKeptCommands);
  EXPECT_EQ(hundred.Dropped, 9900u);
  EXPECT_EQ(hundred.Commands.front().Text, "qorbo:\\\\PATH:/f0");
  // The dropped ones have left the file; a close finds no room for more.
  const std::string left = base.read("queue.txt");
  EXPECT_EQ(std::count(left.begin(), left.end(), '\n'), 100);
  std::vector<TDownloadStore::TKeptCommand> more;
  for (int i = 0; i < 150; ++i) more.push_back({"qorbo:\\\\PATH:/g" + std::to_string(i), {}});
  EXPECT_EQ(TDownloadStore(base.path()).KeepCommands(more), 150u);
}

// Fault guarded: a queue.txt of another user (or a link in its place) was carried out;
// a link in its place dropped the commands of a close without a word.
TEST(KeptCommands, AQueueThatIsNoFileOfTheUserIsNeitherCarriedOutNorFollowed) {
  TempFolder base;
  base.write("victim", "qorbo:\\\\PATH:/etc\r\n");
  fs::create_symlink(base.file("victim"), base.file("queue.txt"));
  TDownloadStore store(base.path());
  const TDownloadStore::TKeptCommands taken = store.TakeKeptCommands();
  EXPECT_TRUE(taken.Foreign);
  EXPECT_TRUE(taken.Commands.empty());
  // The close keeps its commands in a file of its own in place of the link.
  bool foreign = false;
  EXPECT_EQ(store.KeepCommands({{"qorbo:\\\\PATH:/home", {}}}, &foreign), 0u);
  EXPECT_TRUE(foreign);
  EXPECT_FALSE(fs::is_symlink(base.file("queue.txt")));
  EXPECT_EQ(base.read("queue.txt"), "qorbo:\\\\PATH:/home\r\n");
  EXPECT_EQ(base.read("victim"), "qorbo:\\\\PATH:/etc\r\n");
  if (geteuid() == 0) {
    // Another user's file, as the super-user can make one.
    ASSERT_EQ(chown(base.file("queue.txt").c_str(), 4242, 4242), 0);
    EXPECT_TRUE(TDownloadStore(base.path()).TakeKeptCommands().Foreign);
  }
}

// ---- the locks of the download folders ----------------------------------------------------

class FolderLocks : public testing::Test {
protected:
  void SetUp() override {
    for (const char* name : {"1a", "1b"}) base.makeFolder(name);
  }
  std::string folder(const std::string& name) const { return base.file(name); }
  TempFolder base;
  TDownloadStore store{base.path()}, other{base.path()};
};

// Fault guarded: with MaxDownloads=1 one instance's prune deleted the folder the other
// was downloading into, part file included, and that study was lost.
TEST_F(FolderLocks, AFolderHeldByAnotherInstanceIsNeverClaimed) {
  ASSERT_EQ(other.HoldFolder(folder("1a")), TLock::Held);
  // Held here too; the claim fails, and the hold stays.
  EXPECT_EQ(store.HoldFolder(folder("1a")), TLock::Held);
  EXPECT_FALSE(store.ClaimFolder(folder("1a")));
  other.ReleaseFolder(folder("1a"));
  EXPECT_FALSE(other.ClaimFolder(folder("1a")));
  // Once the other one has gone, it can be claimed: no other instance gets it meanwhile.
  EXPECT_TRUE(store.ClaimFolder(folder("1a")));
  EXPECT_EQ(other.HoldFolder(folder("1a")), TLock::Busy);
  store.ReleaseFolder(folder("1a"));
  EXPECT_EQ(other.HoldFolder(folder("1a")), TLock::Held);
}

// Fault guarded: an instance that started while another one downloaded a study showed
// the part that had arrived as the whole study.
TEST_F(FolderLocks, AFolderBeingDownloadedIsNeitherShownNorDeletedElsewhere) {
  ASSERT_EQ(store.HoldFolder(folder("1a"), true), TLock::Held);
  EXPECT_EQ(other.HoldFolder(folder("1a")), TLock::Busy);
  // Nor by this instance, whose download it is.
  EXPECT_FALSE(store.ClaimFolder(folder("1a")));
  // The download has ended: it is shown here and may be shown elsewhere.
  EXPECT_EQ(store.HoldFolder(folder("1a")), TLock::Held);
  EXPECT_EQ(other.HoldFolder(folder("1a")), TLock::Held);
  EXPECT_EQ(store.HoldFolder(folder("1a"), true), TLock::Busy);
  // The failed change left the hold to show it.
  EXPECT_FALSE(other.ClaimFolder(folder("1a")));
}

TEST_F(FolderLocks, AFolderThatAnotherInstanceDownloadsIntoOrDeletesIsNotHeld) {
  ASSERT_TRUE(other.ClaimFolder(folder("1b")));
  EXPECT_EQ(store.HoldFolder(folder("1b")), TLock::Busy);
  EXPECT_FALSE(store.ClaimFolder(folder("1b")));
  // A folder that is gone is not held either, nor one that is no download folder.
  EXPECT_EQ(store.HoldFolder(folder("1c")), TLock::Busy);
  base.makeFolder("w1");
  EXPECT_EQ(store.HoldFolder(folder("w1")), TLock::Busy);
}

// Fault guarded: each held folder kept a descriptor for the whole run.
TEST_F(FolderLocks, HoldingManyFoldersTakesNoDescriptorEach) {
  const auto descriptors = [] {
    return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
  };
  ASSERT_EQ(store.HoldBase(), TLock::Held);
  const auto before = descriptors();
  for (int i = 0; i < 300; ++i) {
    const std::string name = TDownloadStore::FolderName(1000 + static_cast<uint32_t>(i));
    base.makeFolder(name);
    ASSERT_EQ(store.HoldFolder(folder(name)), TLock::Held) << name;
  }
  EXPECT_LE(descriptors(), before + 2);
  store.ReleaseFolders();
  EXPECT_TRUE(other.ClaimFolder(folder(TDownloadStore::FolderName(1000))));
}

// Fault guarded: a lock that failed for another reason than another viewer (a lock
// file of another account, a folder in its place) hid a downloaded study without a
// word, and dirs.txt was no longer written. Now it is said once; the folder is shown
// and listed, and nothing that another viewer might show is deleted.
TEST_F(FolderLocks, ALockThatFailsIsSaidAndTheFolderStillShown) {
  base.makeFolder(DownloadBaseLockName);
  EXPECT_EQ(store.HoldFolder(folder("1a")), TLock::Failed);
  const std::string failure = store.TakeFailure();
  EXPECT_NE(failure.find(base.file(DownloadBaseLockName)), std::string::npos) << failure;
  EXPECT_EQ(store.TakeFailure(), "");
  EXPECT_TRUE(store.ChangeDirs([&](Texts& lines) {
    lines.push_back(folder("1a"));
    return true;
  }));
  EXPECT_EQ(base.read("dirs.txt"), folder("1a") + "\r\n");
  EXPECT_FALSE(store.ClaimFolder(folder("1b")));
}

// A viewer in a process of its own (download_list_helper viewer): a command a line,
// an answer a line.
class ViewerProcess {
public:
  explicit ViewerProcess(const std::string& Base) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<std::string> args = {XLUMO_BUILD_DIR "/tests/download_list_helper", "viewer", Base};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&FPid, argv[0], &actions, nullptr, argv.data(), environ) != 0) FPid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    FIn = fdopen(in[1], "w");
    FOut = fdopen(out[0], "r");
  }
  ~ViewerProcess() {
    if (FIn) fclose(FIn);
    if (FOut) fclose(FOut);
    int status = 0;
    if (FPid > 0) waitpid(FPid, &status, 0);
  }
  void Send(const std::string& Command) {
    std::fputs((Command + "\n").c_str(), FIn);
    std::fflush(FIn);
  }
  std::string Answer() {
    char line[64] = {};
    if (!std::fgets(line, sizeof line, FOut)) return "no answer";
    std::string text = line;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }

private:
  pid_t FPid = -1;
  FILE* FIn = nullptr;
  FILE* FOut = nullptr;
};

// Fault guarded: a failed change of a shared lock into an exclusive one could drop the
// shared lock (flock), so that another viewer then deleted a folder that this one
// showed. Viewers in processes of their own show one folder and all try to claim it at
// the same moment, in many orders: none gets it, and each keeps showing it.
TEST(FolderLocksOfProcesses, AFailedClaimKeepsTheFolderShownWhateverTheOrder) {
  TempFolder base;
  std::vector<std::unique_ptr<ViewerProcess>> viewers;
  for (int v = 0; v < 3; ++v) viewers.push_back(std::make_unique<ViewerProcess>(base.path()));
  TDownloadStore store(base.path());
  std::mt19937 random(7);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string folder = base.file(TDownloadStore::FolderName(static_cast<uint32_t>(round + 100)));
    fs::create_directory(folder);
    for (auto& viewer : viewers) {
      viewer->Send("show " + folder);
      ASSERT_EQ(viewer->Answer(), "held");
    }
    std::shuffle(viewers.begin(), viewers.end(), random);
    for (auto& viewer : viewers) viewer->Send("claim " + folder);
    for (auto& viewer : viewers) EXPECT_EQ(viewer->Answer(), "refused");
    // Each failed claim left its viewer's hold: nobody can delete the folder.
    EXPECT_FALSE(store.ClaimFolder(folder));
    // The last viewer that still shows it may claim it once the others let go.
    for (size_t v = 0; v + 1 < viewers.size(); ++v) {
      viewers[v]->Send("release " + folder);
      ASSERT_EQ(viewers[v]->Answer(), "released");
      EXPECT_FALSE(store.ClaimFolder(folder));
    }
    viewers.back()->Send("claim " + folder);
    EXPECT_EQ(viewers.back()->Answer(), "claimed");
    viewers.back()->Send("release " + folder);
    ASSERT_EQ(viewers.back()->Answer(), "released");
    if (HasFailure()) break;
  }
}

// ---- which kept file a server's answer confirms -----------------------------------------

struct ConfirmCase {
  const char* name;
  TKeptFile kept;
  THeadAnswer answer;
  bool confirmed;
};
void PrintTo(const ConfirmCase& c, std::ostream* os) { *os << c.name; }

class Confirms : public testing::TestWithParam<ConfirmCase> {};

TEST_P(Confirms, OnlyAnAnswerThatIsProof) {
  EXPECT_EQ(TDownloadStore::Confirms(GetParam().kept, GetParam().answer), GetParam().confirmed);
}

const char kTuesday[] = "Tue, 01 Oct 2024 08:00:00 GMT";
const char kMonday[] = "Mon, 30 Sep 2024 08:00:00 GMT";
// Answers sent after kTuesday: within its second, half a minute on, a minute on.
const char kSameSecond[] = "Tue, 01 Oct 2024 08:00:00 GMT";
const char kHalfAMinute[] = "Tue, 01 Oct 2024 08:00:30 GMT";
const char kAMinute[] = "Tue, 01 Oct 2024 08:01:00 GMT";

// Fault guarded: a kept file recorded with only a Last-Modified date was confirmed by
// If-Modified-Since, which a server answers with 304 for any file not newer: another
// patient's file of an older date at a reused URL was never fetched.
// Fault guarded: a file rewritten within the second of its fetch kept its date (and the
// ETag nginx makes of it): the stale copy was confirmed and shown. A date is proof only
// when the answer that brought the file came a minute or more after it.
// A kept file of the URL "u" as its record tells it, and a server's answer to its HEAD.
TKeptFile kept(const char* etag, const char* modified, int64_t length, const char* sent = "", const char* coding = "") {
  TKeptFile file;
  file.Url = "u";
  file.Folder = "f";
  file.Name = "n";
  file.ETag = etag;
  file.LastModified = modified;
  file.Length = length;
  file.Date = sent;
  file.Encoding = coding;
  return file;
}
THeadAnswer answer(const char* etag, const char* modified, int64_t length, const char* coding = "",
                   bool answered = true) {
  THeadAnswer head;
  head.Answered = answered;
  head.ETag = etag;
  head.LastModified = modified;
  head.Length = length;
  head.Encoding = coding;
  return head;
}

INSTANTIATE_TEST_SUITE_P(
    Table, Confirms,
    testing::Values(
        ConfirmCase{"same_etag", kept("\"e\"", "", 10), answer("\"e\"", "", 99), true},
        ConfirmCase{"other_etag", kept("\"e\"", kTuesday, 10, kAMinute), answer("\"f\"", kTuesday, 10), false},
        ConfirmCase{"etag_gone", kept("\"e\"", "", 10), answer("", kTuesday, 10), false},
        ConfirmCase{"same_date_and_length", kept("", kTuesday, 10, kAMinute), answer("", kTuesday, 10), true},
        ConfirmCase{"older_date", kept("", kTuesday, 10, kAMinute), answer("", kMonday, 10), false},
        ConfirmCase{"other_length", kept("", kTuesday, 10, kAMinute), answer("", kTuesday, 11), false},
        ConfirmCase{"no_length", kept("", kTuesday, 10, kAMinute), answer("", kTuesday, -1), false},
        ConfirmCase{"nothing_kept", kept("", "", 10), answer("", "", 10), false},
        ConfirmCase{"no_answer", kept("\"e\"", "", 10), answer("\"e\"", "", 10, "", false), false},
        ConfirmCase{"date_fetched_in_its_second", kept("", kTuesday, 10, kSameSecond), answer("", kTuesday, 10), false},
        ConfirmCase{"date_fetched_half_a_minute_on", kept("", kTuesday, 10, kHalfAMinute), answer("", kTuesday, 10),
                    false},
        ConfirmCase{"etag_of_a_date_fetched_in_its_second", kept("\"66fbab80-a\"", kTuesday, 10, kSameSecond),
                    answer("\"66fbab80-a\"", kTuesday, 10), false},
        ConfirmCase{"etag_of_a_date_a_minute_on", kept("\"66fbab80-a\"", kTuesday, 10, kAMinute),
                    answer("\"66fbab80-a\"", kTuesday, 10), true},
        // A record of an older version: the date of its answer is not known.
        ConfirmCase{"date_of_an_unknown_answer", kept("", kTuesday, 10), answer("", kTuesday, 10), false},
        ConfirmCase{"etag_and_unreadable_date", kept("\"e\"", "gestern", 10), answer("\"e\"", "gestern", 10), true},
        ConfirmCase{"unreadable_date_alone", kept("", "gestern", 10, kAMinute), answer("", "gestern", 10), false},
        // A file that came in gzip: the length the answer announced, in the same coding.
        ConfirmCase{"same_coding_and_length", kept("", kTuesday, 41, kAMinute, "gzip"),
                    answer("", kTuesday, 41, "gzip"), true},
        ConfirmCase{"coded_then_plain", kept("", kTuesday, 41, kAMinute, "gzip"), answer("", kTuesday, 41), false}),
    [](const auto& i) { return std::string(i.param.name); });

// ---- what leaves a folder --------------------------------------------------------------

// Link A's folder 1a keeps IM1..IM4; link B's folder 1b keeps its own IM9 and uses A's
// IM2. A's new list no longer names some of A's files, and may name a file that has not
// arrived yet. Link C, without a folder of its own, may use A's files too, and the list
// that runs may name some.
struct SettleCase {
  const char* name;
  Texts dropped;     // of IM1..IM4, the names A's new list no longer names
  bool proven;       // its answer provably ended
  int missingAt;     // where the list's new file, not arrived, stands among A's entries; -1: none
  Texts left;        // the files of 1a afterwards
  Texts usedByC = {};  // of IM1..IM4, those uses.txt records for link C
  Texts running = {};  // of IM1..IM4, those the running list names
  bool usesUnreadable = false;  // uses.txt is no file of the user
};
void PrintTo(const SettleCase& c, std::ostream* os) { *os << c.name; }

class Settle : public testing::TestWithParam<SettleCase> {
protected:
  static std::string key(const std::string& name) { return "http://h/files/a/" + name; }
  void SetUp() override {
    for (const char* folder : {"1a", "1b"}) base.makeFolder(folder);
    TDownloadSources a, b;
    a.SetLink("http://h/files/a/list.txt");
    for (int i = 1; i <= 4; ++i) {
      const std::string name = "IM" + std::to_string(i);
      if (GetParam().missingAt == i - 1) a.Plan(key("NEU"), "NEU");
      a.SetArrived(a.Plan(key(name), name), "\"e\"", "");
      base.write("1a/" + name, "image " + name);
    }
    if (GetParam().missingAt == 4) a.Plan(key("NEU"), "NEU");
    a.Finish();
    ASSERT_TRUE(a.Save(base / "1a"));
    b.SetLink("http://h/files/b/list.txt");
    b.SetArrived(b.Plan("http://h/files/b/IM9", "IM9"), "\"e\"", "");
    b.SetUses({key("IM2")});
    b.Finish();
    ASSERT_TRUE(b.Save(base / "1b"));
    base.write("1b/IM9", "image IM9");
    base.write("dirs.txt", base / "1a" + "\r\n" + base / "1b" + "\r\n");
    Texts used;
    for (const std::string& name : GetParam().usedByC) used.push_back(key(name));
    ASSERT_TRUE(TDownloadStore(base.path()).RecordUses("http://h/files/c/list.txt", used, TUsesChange::Replace));
    if (GetParam().usesUnreadable) {
      fs::remove(base / "uses.txt");
      base.makeFolder("uses.txt");
    }
  }
  TempFolder base;
};

// Fault guarded: the files A's new list no longer named were deleted before any file of
// that list had arrived, so a cut or failing list took the whole study with it; and a
// file that link B's study uses went with A's list. Only a run whose files are all in
// lets the marked files go, never one that another link's record names.
// Fault guarded: a link without a folder of its own recorded nothing, and the running
// list's own files were not spared: its kept files were deleted under its study.
TEST_P(Settle, OnlyWhatLeavesOnceEveryFileIsInAndNoOtherLinkUses) {
  const SettleCase& c = GetParam();
  TDownloadStore store(base.path());
  ASSERT_EQ(store.HoldFolder(base / "1a", true), TLock::Held);
  TDownloadSources a;
  ASSERT_TRUE(TDownloadStore::LoadRecord(base / "1a", a));
  a.MarkLeaving([&](const std::string& Key) {
    return std::any_of(c.dropped.begin(), c.dropped.end(), [&](const std::string& n) { return key(n) == Key; });
  }, c.proven);
  // The marks are kept by the record: a start that finishes the folder settles it.
  ASSERT_TRUE(a.Save(base / "1a"));
  ASSERT_TRUE(TDownloadStore::LoadRecord(base / "1a", a));
  std::set<std::string> running;
  for (const std::string& name : c.running) running.insert(key(name));
  const Texts gone = store.Settle(base / "1a", a, running);
  ASSERT_TRUE(a.Save(base / "1a"));
  Texts left;
  for (const std::string& name : namesIn(base / "1a"))
    if (name[0] != '.') left.push_back(name);
  EXPECT_EQ(left, c.left);
  // The record names what is there, and only that.
  TDownloadSources after;
  ASSERT_TRUE(TDownloadStore::LoadRecord(base / "1a", after));
  Texts recorded;
  for (const auto& entry : after.Entries())
    if (entry.Arrived) recorded.push_back(entry.Name);
  std::sort(recorded.begin(), recorded.end());
  EXPECT_EQ(recorded, c.left);
  EXPECT_EQ(gone.size() + left.size(), 4u);
  // B's study keeps its own file and its record whatever A's list did.
  EXPECT_EQ(namesIn(base / "1b"), (Texts{".xlumo-sources", "IM9"}));
  TDownloadSources b;
  ASSERT_TRUE(TDownloadStore::LoadRecord(base / "1b", b));
  EXPECT_EQ(b.Uses(), Texts{key("IM2")});
  EXPECT_EQ(b.Missing(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Settle,
    testing::Values(SettleCase{"all_in", {"IM3", "IM4"}, true, -1, {"IM1", "IM2"}},
                    SettleCase{"nothing_dropped", {}, true, -1, {"IM1", "IM2", "IM3", "IM4"}},
                    SettleCase{"new_file_missing_first", {"IM3", "IM4"}, true, 0, {"IM1", "IM2", "IM3", "IM4"}},
                    SettleCase{"new_file_missing_middle", {"IM3", "IM4"}, true, 2, {"IM1", "IM2", "IM3", "IM4"}},
                    SettleCase{"new_file_missing_last", {"IM3", "IM4"}, true, 4, {"IM1", "IM2", "IM3", "IM4"}},
                    SettleCase{"end_not_proven", {"IM1", "IM3", "IM4"}, false, -1, {"IM1", "IM2", "IM3", "IM4"}},
                    SettleCase{"used_by_another_link", {"IM2", "IM3"}, true, -1, {"IM1", "IM2", "IM4"}},
                    SettleCase{"all_dropped_one_used", {"IM1", "IM2", "IM3", "IM4"}, true, -1, {"IM2"}},
                    SettleCase{"used_by_a_link_without_a_folder", {"IM1", "IM3", "IM4"}, true, -1,
                               {"IM2", "IM3", "IM4"}, {"IM3", "IM4"}},
                    SettleCase{"named_by_the_running_list", {"IM3", "IM4"}, true, -1, {"IM1", "IM2", "IM3"},
                               {}, {"IM3"}},
                    SettleCase{"uses_not_readable", {"IM3", "IM4"}, true, -1, {"IM1", "IM2", "IM3", "IM4"},
                               {}, {}, true}),
    [](const auto& i) { return std::string(i.param.name); });

// A list names again what an earlier one let leave: the mark goes, and nothing leaves; a
// list whose end was not proven neither sets a mark nor keeps one it names.
TEST(LeavingMarks, FollowTheLatestProvenListAndAMissingFileIsNoneToKeep) {
  TDownloadSources sources;
  sources.SetArrived(sources.Plan("http://h/a/IM1", "IM1"), "\"e\"", "");
  sources.SetArrived(sources.Plan("http://h/a/IM2", "IM2"), "\"e\"", "");
  sources.Plan("http://h/a/IM3", "IM3");
  const auto leaving = [&] {
    Texts names;
    for (const auto& entry : sources.Entries())
      names.push_back(entry.Name + (entry.Leaving ? "-" : "+"));
    return names;
  };
  const auto notNamed = [](const Texts& names) {
    return [names](const std::string& Key) {
      return std::none_of(names.begin(), names.end(), [&](const std::string& n) { return Key == "http://h/a/" + n; });
    };
  };
  EXPECT_FALSE(sources.MarkLeaving(notNamed({"IM1", "IM3"}), false));
  EXPECT_EQ(leaving(), (Texts{"IM1+", "IM2+", "IM3+"}));
  // IM3 never arrived: nothing of it is kept.
  EXPECT_TRUE(sources.MarkLeaving(notNamed({"IM1"}), true));
  EXPECT_EQ(leaving(), (Texts{"IM1+", "IM2-"}));
  EXPECT_FALSE(sources.MarkLeaving(notNamed({"IM1"}), false));
  EXPECT_EQ(leaving(), (Texts{"IM1+", "IM2-"}));
  EXPECT_TRUE(sources.MarkLeaving(notNamed({"IM1", "IM2"}), false));
  EXPECT_EQ(leaving(), (Texts{"IM1+", "IM2+"}));
}

// What links use from folders other than their own: one line each, replaced by the
// link's next list, gone with its last use, and gone when no folder of dirs.txt names any
// of its files any more. Another viewer's store reads what this one wrote.
TEST(LinkUses, AreRecordedPerLinkAndLeaveWithTheFilesTheyName) {
  TempFolder base;
  base.makeFolder("1a");
  TDownloadSources a;
  for (const char* name : {"IM1", "IM2"})
    a.SetArrived(a.Plan(std::string("http://h/a/") + name, name), "\"e\"", "");
  ASSERT_TRUE(a.Save(base / "1a"));
  base.write("1a/IM1", "image");
  base.write("dirs.txt", base / "1a" + "\r\n");
  TDownloadStore store(base.path()), other(base.path());
  const std::string b = "http://H/b/list.txt", c = "http://h/c/list.txt";
  ASSERT_TRUE(store.RecordUses(b, {"http://h/a/IM2", "http://h/a/IM1", "http://h/a/IM1"}, TUsesChange::Replace));
  ASSERT_TRUE(store.RecordUses(c, {"http://h/a/IM2"}, TUsesChange::Replace));
  EXPECT_EQ(other.RecordedUses("http://h/b/list.txt"), (Texts{"http://h/a/IM1", "http://h/a/IM2"}));
  EXPECT_EQ(other.RecordedUses(c), Texts{"http://h/a/IM2"});
  // Any list adds what it uses; only the proof that lets a link's own files go replaces.
  ASSERT_TRUE(other.RecordUses(c, {"http://h/a/IM1"}, TUsesChange::Add));
  ASSERT_TRUE(other.RecordUses(c, {}, TUsesChange::Add));
  EXPECT_EQ(store.RecordedUses(c), (Texts{"http://h/a/IM1", "http://h/a/IM2"}));
  // B's next list uses one file; C's none.
  ASSERT_TRUE(other.RecordUses(b, {"http://h/a/IM1"}, TUsesChange::Replace));
  ASSERT_TRUE(other.RecordUses(c, {}, TUsesChange::Replace));
  EXPECT_EQ(store.RecordedUses(b), Texts{"http://h/a/IM1"});
  EXPECT_TRUE(store.RecordedUses(c).empty());
  EXPECT_EQ(base.read("uses.txt"), "http://h/b/list.txt\r\n\thttp://h/a/IM1\r\n");
  // 1a has gone from dirs.txt: B keeps nothing any more, and leaves with the next change.
  base.write("dirs.txt", "");
  ASSERT_TRUE(store.RecordUses(c, {"http://h/x/IM7"}, TUsesChange::Replace));
  EXPECT_TRUE(store.RecordedUses(b).empty());
  EXPECT_EQ(store.RecordedUses(c), Texts{"http://h/x/IM7"});
  // A file of uses.txt that is no file of the user is replaced, never written through.
  fs::remove(base / "uses.txt");
  fs::create_symlink(base / "1a/IM1", base / "uses.txt");
  ASSERT_TRUE(store.RecordUses(b, {"http://h/a/IM1"}, TUsesChange::Replace));
  EXPECT_FALSE(fs::is_symlink(base / "uses.txt"));
  EXPECT_EQ(base.read("1a/IM1"), "image");
}

// A base folder whose download folder 1a keeps IM1..IM4 and whose uses.txt records link
// B's use of IM3 and IM4, as a viewer wrote it.
class UsesRecord : public testing::Test {
protected:
  static std::string key(const std::string& name) { return "http://h/a/" + name; }
  void SetUp() override {
    base.makeFolder("1a");
    TDownloadSources a;
    a.SetLink("http://h/a/list.txt");
    for (int i = 1; i <= 4; ++i) {
      const std::string name = "IM" + std::to_string(i);
      a.SetArrived(a.Plan(key(name), name), "\"e\"", "");
      base.write("1a/" + name, "image " + name);
    }
    a.Finish();
    ASSERT_TRUE(a.Save(base / "1a"));
    base.write("dirs.txt", base / "1a" + "\r\n");
    ASSERT_TRUE(TDownloadStore(base.path()).RecordUses(b, {key("IM3"), key("IM4")}, TUsesChange::Add));
  }
  // A's list no longer names Leaving (IM3 and IM4), and its files are all in: settled
  // by a store of its own, or by With.
  Texts settleA(const Texts& leaving = {"IM3", "IM4"}, TDownloadStore* with = nullptr) {
    std::optional<TDownloadStore> own;
    TDownloadStore& store = with ? *with : own.emplace(base.path());
    EXPECT_EQ(store.HoldFolder(base / "1a", true), TLock::Held);
    TDownloadSources a;
    EXPECT_TRUE(TDownloadStore::LoadRecord(base / "1a", a));
    a.MarkLeaving([&](const std::string& Key) {
      return std::any_of(leaving.begin(), leaving.end(), [&](const std::string& n) { return key(n) == Key; });
    }, true);
    store.Settle(base / "1a", a);
    store.ReleaseFolder(base / "1a");
    Texts left;
    for (const std::string& name : namesIn(base / "1a"))
      if (name[0] != '.') left.push_back(name);
    return left;
  }
  const Texts all{"IM1", "IM2", "IM3", "IM4"};
  TempFolder base;
  const std::string b = "http://h/b/list.txt";
};

struct UnreadableUsesCase {
  const char* name;
  std::function<void(const TempFolder& Base)> spoil;
  std::string fault;  // what the box says is wrong with it
};
void PrintTo(const UnreadableUsesCase& c, std::ostream* os) { *os << c.name; }

class UnreadableUses : public UsesRecord, public testing::WithParamInterface<UnreadableUsesCase> {};

// Fault guarded: a uses.txt beyond its size limit was taken for an empty one and
// rewritten with the running link alone: every other link's record was gone, and a
// later list's end deleted their files. One that cannot be read is never rewritten nor
// taken as empty, and nothing leaves while it is so.
TEST_P(UnreadableUses, IsNeitherRewrittenNorTakenAsEmptyAndNothingLeaves) {
  GetParam().spoil(base);
  struct stat before {};
  const bool file = lstat((base / "uses.txt").c_str(), &before) == 0 && S_ISREG(before.st_mode);
  TDownloadStore store(base.path());
  Texts keys{"x"};
  EXPECT_FALSE(store.RecordedUses(b, keys));
  EXPECT_TRUE(keys.empty());
  EXPECT_FALSE(store.RecordUses("http://h/c/list.txt", {key("IM1")}, TUsesChange::Add));
  EXPECT_FALSE(store.RecordUses(b, {}, TUsesChange::Replace));
  struct stat after {};
  if (file) {
    ASSERT_EQ(lstat((base / "uses.txt").c_str(), &after), 0);
    EXPECT_EQ(after.st_size, before.st_size);
    EXPECT_EQ(after.st_ino, before.st_ino);
  }
  // The box names the file, what is wrong with it and what the user can do, once in a run.
  const std::string said = store.TakeHeldBack();
  EXPECT_NE(said.find(base / "uses.txt" + " " + GetParam().fault + "."), std::string::npos) << said;
  EXPECT_NE(said.find("Abhilfe: die Datei löschen"), std::string::npos) << said;
  EXPECT_EQ(settleA({"IM3", "IM4"}, &store), all);
  EXPECT_EQ(store.TakeHeldBack(), "");
  // A run that only settles says it as well.
  TDownloadStore next(base.path());
  EXPECT_EQ(settleA({"IM3", "IM4"}, &next), all);
  EXPECT_EQ(next.TakeHeldBack(), said);
}

INSTANTIATE_TEST_SUITE_P(
    Table, UnreadableUses,
    testing::Values(UnreadableUsesCase{"beyond_its_limit",
                                       [](const TempFolder& Base) {
                                         // Sparse: no disk is spent on it.
                                         fs::resize_file(Base / "uses.txt", (uint64_t(64) << 20) + 1);
                                       },
                                       "ist größer als 64 MiB"},
                    UnreadableUsesCase{"a_key_before_any_link",
                                       [](const TempFolder& Base) {
                                         Base.write("uses.txt", "\thttp://h/a/IM3\r\nhttp://h/b/list.txt\r\n"
                                                                "\thttp://h/a/IM4\r\n");
                                       },
                                       "ist beschädigt"},
                    UnreadableUsesCase{"a_link_without_keys",
                                       [](const TempFolder& Base) {
                                         Base.write("uses.txt", "http://h/b/list.txt\r\nhttp://h/c/list.txt\r\n"
                                                                "\thttp://h/a/IM4\r\n");
                                       },
                                       "ist beschädigt"},
                    UnreadableUsesCase{"a_folder_in_its_place",
                                       [](const TempFolder& Base) {
                                         fs::remove(Base / "uses.txt");
                                         Base.makeFolder("uses.txt");
                                       },
                                       "ist ein Ordner"},
                    // Fault guarded: a uses.txt cut inside the key of IM4 was read as
                    // whole, and IM4 left.
                    UnreadableUsesCase{"cut_inside_its_last_line",
                                       [](const TempFolder& Base) {
                                         fs::resize_file(Base / "uses.txt", fs::file_size(Base / "uses.txt") - 3);
                                       },
                                       TDownloadSources::CutFault},
                    UnreadableUsesCase{"cut_between_cr_and_lf",
                                       [](const TempFolder& Base) {
                                         fs::resize_file(Base / "uses.txt", fs::file_size(Base / "uses.txt") - 1);
                                       },
                                       TDownloadSources::CutFault}),
    [](const auto& i) { return std::string(i.param.name); });

struct UnreadableRecordCase {
  const char* name;
  std::function<void(const std::string& Record)> spoil;
  std::string fault;
};
void PrintTo(const UnreadableRecordCase& c, std::ostream* os) { *os << c.name; }

class UnreadableRecord : public UsesRecord, public testing::WithParamInterface<UnreadableRecordCase> {};

// Fault guarded: a record of a folder of dirs.txt that could not be read stopped every
// removal without a word, and one cut inside its last line was read as whole: the use
// it named was cut and its file left. Folder 1b's link uses A's IM2; nothing leaves
// while its record cannot be read, and the box says which record and why.
TEST_P(UnreadableRecord, KeepsEveryFileAndTheBoxSaysWhichAndWhy) {
  base.makeFolder("1b");
  TDownloadSources other;
  other.SetLink("http://h/b2/list.txt");
  other.SetUses({key("IM2")});
  other.Finish();
  ASSERT_TRUE(other.Save(base / "1b"));
  base.write("dirs.txt", base / "1a" + "\r\n" + base / "1b" + "\r\n");
  const std::string record = base / "1b" + "/" + TDownloadSources::RecordName;
  GetParam().spoil(record);
  TDownloadStore store(base.path());
  EXPECT_EQ(settleA({"IM2", "IM3"}, &store), all);
  const std::string said = store.TakeHeldBack();
  EXPECT_NE(said.find(record + " " + GetParam().fault + "."), std::string::npos) << said;
  EXPECT_NE(said.find("Abhilfe: den Ordner löschen"), std::string::npos) << said;
  EXPECT_EQ(settleA({"IM2", "IM3"}, &store), all);
  EXPECT_EQ(store.TakeHeldBack(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, UnreadableRecord,
    testing::Values(UnreadableRecordCase{"a_link",
                                         [](const std::string& Record) {
                                           fs::rename(Record, Record + ".real");
                                           fs::create_symlink(Record + ".real", Record);
                                         },
                                         "ist eine Verknüpfung"},
                    UnreadableRecordCase{"beyond_its_limit",
                                         [](const std::string& Record) {
                                           // Sparse: no disk is spent on it.
                                           fs::resize_file(Record, (uint64_t(256) << 20) + 1);
                                         },
                                         "ist größer als 256 MiB"},
                    UnreadableRecordCase{"a_folder_in_its_place",
                                         [](const std::string& Record) {
                                           fs::remove(Record);
                                           fs::create_directory(Record);
                                         },
                                         "ist ein Ordner"},
                    // Its last line is the use of IM2, cut inside the key.
                    UnreadableRecordCase{"cut_inside_its_last_line",
                                         [](const std::string& Record) {
                                           fs::resize_file(Record, fs::file_size(Record) - 2);
                                         },
                                         TDownloadSources::CutFault}),
    [](const auto& i) { return std::string(i.param.name); });

// Fault guarded: a use that uses.txt could not take (a file that cannot be replaced)
// stopped only the run that could not write it, and the next run of another link
// deleted the file. It stays recorded in the viewer until a change writes it.
TEST_F(UsesRecord, AUseNotRecordedKeepsItsFilesUntilItIsWritten) {
  TDownloadStore store(base.path());
  const std::string c = "http://h/c/list.txt";
  {
    const ImmutableFile locked(base / "uses.txt");
    if (!locked.Held()) GTEST_SKIP() << "no immutable files here";
    EXPECT_FALSE(store.RecordUses(c, {key("IM2")}, TUsesChange::Add));
    const std::string said = store.TakeHeldBack();
    EXPECT_NE(said.find(base / "uses.txt" + " ist nicht zu ersetzen ("), std::string::npos) << said;
    EXPECT_NE(said.find("Abhilfe: die Datei und den Download-Ordner"), std::string::npos) << said;
    // A's next run: IM2 stays with B's IM3 and IM4, and only IM1 leaves.
    EXPECT_EQ(settleA({"IM1", "IM2", "IM3"}, &store), (Texts{"IM2", "IM3", "IM4"}));
    // A link that changes nothing of its own still tries to write what is owed.
    EXPECT_FALSE(store.RecordUses("http://h/d/list.txt", {}, TUsesChange::Add));
    EXPECT_EQ(store.TakeHeldBack(), "");
  }
  ASSERT_TRUE(store.RecordUses("http://h/d/list.txt", {}, TUsesChange::Add));
  TDownloadStore other(base.path());
  EXPECT_EQ(other.RecordedUses(c), Texts{key("IM2")});
  EXPECT_EQ(other.RecordedUses(b), (Texts{key("IM3"), key("IM4")}));
}

// A record that cannot be written (the drive is full) is said by the false, and the
// one that is there stays whole.
TEST_F(UsesRecord, ThatCannotBeWrittenStaysWhole) {
  const std::string small = base / "small";
  const SmallDrive drive(small);
  if (!drive.Mounted()) GTEST_SKIP() << drive.Why();
  fs::create_directory(small + "/1a");
  fs::copy(base / "1a", small + "/1a");
  WriteTextFile(small + "/dirs.txt", small + "/1a\r\n");
  TDownloadStore store(small);
  ASSERT_TRUE(store.RecordUses(b, {key("IM3")}, TUsesChange::Add));
  const std::string recorded = ReadTextFile(small + "/uses.txt");
  // The drive is filled to its last byte.
  {
    std::ofstream filler(small + "/filler", std::ios::binary);
    const std::string block(4096, 'x');
    while (filler.write(block.data(), block.size())) {
    }
  }
  {
    std::ofstream filler(small + "/filler2", std::ios::binary);
    while (filler.put('x')) {
    }
  }
  EXPECT_FALSE(store.RecordUses(b, {key("IM4")}, TUsesChange::Add));
  EXPECT_EQ(ReadTextFile(small + "/uses.txt"), recorded);
  EXPECT_EQ(store.RecordedUses(b), Texts{key("IM3")});
}

// Fault guarded: beyond 1000 links the oldest left uses.txt, and their files with the
// next list's end. Only a link none of whose files a folder's record names goes, and
// none while dirs.txt or a record there cannot be read.
TEST_F(UsesRecord, KeepsEveryLinkWhoseFilesAFolderHolds) {
  TDownloadStore store(base.path());
  for (int i = 0; i < 1100; ++i)
    ASSERT_TRUE(store.RecordUses("http://h/l" + std::to_string(i), {key("IM" + std::to_string(1 + i % 4))},
                                 TUsesChange::Add));
  ASSERT_TRUE(store.RecordUses("http://h/gone", {"http://h/x/IM9"}, TUsesChange::Add));
  EXPECT_EQ(store.RecordedUses("http://h/l0"), Texts{key("IM1")});
  EXPECT_EQ(store.RecordedUses(b), (Texts{key("IM3"), key("IM4")}));
  // The record of another folder, 1b, cannot be read: the gone link stays, and with B's
  // uses gone nothing leaves 1a all the same.
  base.makeFolder(std::string("1b/") + TDownloadSources::RecordName);
  base.write("dirs.txt", base / "1a" + "\r\n" + base / "1b" + "\r\n");
  ASSERT_TRUE(store.RecordUses(b, {}, TUsesChange::Replace));
  EXPECT_EQ(store.RecordedUses("http://h/gone"), Texts{"http://h/x/IM9"});
  EXPECT_EQ(settleA(), (Texts{"IM1", "IM2", "IM3", "IM4"}));
  ASSERT_TRUE(store.RecordUses(b, {key("IM3"), key("IM4")}, TUsesChange::Add));
  // So while dirs.txt cannot be read.
  fs::remove_all(base / "1b");
  fs::remove(base / "dirs.txt");
  base.makeFolder("dirs.txt");
  ASSERT_TRUE(store.RecordUses("http://h/new2", {key("IM1")}, TUsesChange::Add));
  EXPECT_EQ(store.RecordedUses("http://h/gone"), Texts{"http://h/x/IM9"});
  TDownloadStore settling(base.path());
  EXPECT_EQ(settleA({"IM3", "IM4"}, &settling), all);
  const std::string said = settling.TakeHeldBack();
  EXPECT_NE(said.find(base / "dirs.txt" + " ist ein Ordner."), std::string::npos) << said;
  // Once they can, the link whose files no folder holds goes, and only it.
  fs::remove(base / "dirs.txt");
  base.write("dirs.txt", base / "1a" + "\r\n");
  ASSERT_TRUE(store.RecordUses("http://h/new3", {key("IM2")}, TUsesChange::Add));
  EXPECT_TRUE(store.RecordedUses("http://h/gone").empty());
  EXPECT_EQ(store.RecordedUses("http://h/l1099"), Texts{key("IM4")});
  EXPECT_EQ(store.RecordedUses(b), (Texts{key("IM3"), key("IM4")}));
}

struct DateCase {
  const char* name;
  const char* text;
  int64_t seconds;  // -1: not a date
};
void PrintTo(const DateCase& c, std::ostream* os) { *os << c.name; }

class HttpDates : public testing::TestWithParam<DateCase> {};

TEST_P(HttpDates, ReadInEachFormOrRefused) {
  const DateCase& c = GetParam();
  int64_t seconds = 0;
  EXPECT_EQ(ReadHttpDate(c.text, seconds), c.seconds >= 0);
  if (c.seconds >= 0) {
    EXPECT_EQ(seconds, c.seconds);
    EXPECT_TRUE(ReadHttpDate(HttpDateText(seconds), seconds));
    EXPECT_EQ(seconds, c.seconds);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, HttpDates,
                         testing::Values(DateCase{"imf_fixdate", "Sun, 06 Nov 1994 08:49:37 GMT", 784111777},
                                         DateCase{"rfc_850", "Sunday, 06-Nov-94 08:49:37 GMT", 784111777},
                                         DateCase{"asctime", "Sun Nov  6 08:49:37 1994", 784111777},
                                         DateCase{"leap_day", "Thu, 29 Feb 2024 23:59:59 GMT", 1709251199},
                                         DateCase{"epoch", "Thu, 01 Jan 1970 00:00:00 GMT", 0},
                                         DateCase{"no_leap_day", "Thu, 29 Feb 2023 00:00:00 GMT", -1},
                                         DateCase{"other_zone", "Sun, 06 Nov 1994 08:49:37 CET", -1},
                                         DateCase{"german_month", "Sun, 06 Okt 1994 08:49:37 GMT", -1},
                                         DateCase{"empty", "", -1}, DateCase{"words", "gestern", -1}),
                         [](const auto& i) { return std::string(i.param.name); });

struct CenturyCase {
  const char* name;
  const char* now;       // the time of reading, as an IMF-fixdate
  const char* twoDigit;  // the year of "Sunday, 06-Nov-YY 08:49:37 GMT"
  int64_t year;          // its four digits
};
void PrintTo(const CenturyCase& c, std::ostream* os) { *os << c.name; }

class TwoDigitYears : public testing::TestWithParam<CenturyCase> {};

// Fault guarded: this year was counted in years of 365 days, so from 18 December on
// the next year was taken for it, and a year at the edge moved a century; near a
// century's end, a year just ahead ("00" in 1999) was taken a century back.
TEST_P(TwoDigitYears, LieWithin50YearsOfThisYear) {
  const CenturyCase& c = GetParam();
  int64_t now = 0, read = 0, expected = 0;
  ASSERT_TRUE(ReadHttpDate(c.now, now));
  ASSERT_TRUE(ReadHttpDate("Sunday, 06-Nov-" + std::string(c.twoDigit) + " 08:49:37 GMT", read, now));
  ASSERT_TRUE(ReadHttpDate("Sun, 06 Nov " + std::to_string(c.year) + " 08:49:37 GMT", expected));
  EXPECT_EQ(read, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TwoDigitYears,
    testing::Values(CenturyCase{"today_edge", "Wed, 16 Dec 2026 12:00:00 GMT", "76", 2076},
                    CenturyCase{"today_beyond", "Wed, 16 Dec 2026 12:00:00 GMT", "77", 1977},
                    CenturyCase{"today_this_year", "Wed, 16 Dec 2026 12:00:00 GMT", "26", 2026},
                    CenturyCase{"dec18_beyond", "Fri, 18 Dec 2026 00:00:00 GMT", "77", 1977},
                    CenturyCase{"dec18_edge", "Fri, 18 Dec 2026 00:00:00 GMT", "76", 2076},
                    CenturyCase{"dec24_beyond", "Thu, 24 Dec 2026 12:00:00 GMT", "77", 1977},
                    CenturyCase{"dec31_last_second", "Thu, 31 Dec 2026 23:59:59 GMT", "77", 1977},
                    CenturyCase{"new_year", "Fri, 01 Jan 2027 00:00:00 GMT", "77", 2077},
                    CenturyCase{"new_year_beyond", "Fri, 01 Jan 2027 00:00:00 GMT", "78", 1978},
                    CenturyCase{"leap_year_end", "Tue, 31 Dec 2024 23:59:59 GMT", "75", 1975},
                    CenturyCase{"leap_year_edge", "Tue, 31 Dec 2024 23:59:59 GMT", "74", 2074},
                    CenturyCase{"century_start", "Sat, 01 Jan 2000 00:00:00 GMT", "51", 1951},
                    CenturyCase{"century_edge", "Sat, 01 Jan 2000 00:00:00 GMT", "50", 2050},
                    CenturyCase{"century_last_day", "Fri, 31 Dec 1999 23:59:59 GMT", "00", 2000},
                    CenturyCase{"century_last_day_ahead", "Fri, 31 Dec 1999 23:59:59 GMT", "49", 2049},
                    CenturyCase{"century_last_day_back", "Fri, 31 Dec 1999 23:59:59 GMT", "50", 1950}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(HttpDateTexts, AreInEnglishWhateverTheLocale) {
  EXPECT_EQ(HttpDateText(784111777), "Sun, 06 Nov 1994 08:49:37 GMT");
  EXPECT_EQ(HttpDateText(0), "Thu, 01 Jan 1970 00:00:00 GMT");
}

}  // namespace

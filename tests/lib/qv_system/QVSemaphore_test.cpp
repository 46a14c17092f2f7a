/*
 * Checks the per-user runtime folder and the named counting semaphores that work inside it. The
 * fixture gives a test its own XDG_RUNTIME_DIR, so holders in other runs or a running program
 * cannot disturb the counts. The semaphore tests compete through separate objects of one name, and
 * the last one through a second process. A count is held from the first successful enter until the
 * object is destroyed or its process dies.
 */
#include "IQVSemaphore.h"
#include "QVRuntimeFolder.h"
#include "QVSemaphore_Win32.h"
#include "QVSystemFactory_Win32.h"
#include "QVTrace.h"
#include "TempFolder.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Points the runtime folder at a fresh folder for the test.
class RuntimeFolderTest : public testing::Test {
protected:
  void SetUp() override { setenv("XDG_RUNTIME_DIR", base.path().c_str(), 1); }
  void TearDown() override { unsetenv("XDG_RUNTIME_DIR"); }
  TempFolder base;
};

using RuntimeFolder = RuntimeFolderTest;
using Semaphore = RuntimeFolderTest;

TEST_F(RuntimeFolder, IsCreatedPrivateUnderXdgRuntimeDir) {
  const TQVString folder = getRuntimeFolder();
  EXPECT_EQ(folder, base / "xlumo");
  struct stat st;
  ASSERT_EQ(lstat(folder.c_str(), &st), 0);
  // The mask takes in the set-id and sticky bits too, so the mode must be exactly owner-only.
  // Because lstat does not follow links, this also looks at the folder itself.
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  EXPECT_EQ(getRuntimeFolder(), folder);  // an existing sound folder is used again
}

TEST_F(RuntimeFolder, RefusesOpenModeLinkOrFile) {
  base.makeFolder("xlumo");
  chmod((base / "xlumo").c_str(), 0755);
  EXPECT_EQ(getRuntimeFolder(), "");

  TempFolder elsewhere;
  // symlink fails on a name that is taken, so the folder has to go first.
  std::filesystem::remove(base / "xlumo");
  // The link's target is itself private, which leaves the link as the only reason for the refusal.
  chmod(elsewhere.path().c_str(), 0700);
  ASSERT_EQ(symlink(elsewhere.path().c_str(), (base / "xlumo").c_str()), 0);
  EXPECT_EQ(getRuntimeFolder(), "");

  std::filesystem::remove(base / "xlumo");
  base.makeFile("xlumo");
  EXPECT_EQ(getRuntimeFolder(), "");
}

TEST(RuntimeFolderFallback, IsPerUserFolderInTmp) {
  unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(getRuntimeFolder(), "/tmp/xlumo-" + std::to_string(geteuid()));
}

TEST_F(Semaphore, CountOneAdmitsOneHolderUntilDestroyed) {
  std::unique_ptr<IQVSemaphore> first(
      QVSingletonHolder<QVSystemFactory_Win32>::Instance().createSemaphore("viewer", 1));
  QVSemaphore_Win32 second("viewer", 1);
  EXPECT_TRUE(first->enter(1));
  EXPECT_TRUE(first->enter(1));  // entered twice: no second count
  EXPECT_FALSE(second.enter(1));
  // A longer wait changes nothing while the holder lives; it just runs out.
  EXPECT_FALSE(second.enter(20));
  first.reset();
  EXPECT_TRUE(second.enter(1));
  EXPECT_TRUE(second.enter(IQVSemaphore::INFINITE_WAIT));
}

TEST_F(Semaphore, CountTwoAdmitsTwoHolders) {
  QVSemaphore_Win32 a("pair", 2), b("pair", 2), c("pair", 2);
  EXPECT_TRUE(a.enter(1));
  EXPECT_TRUE(b.enter(1));
  EXPECT_FALSE(c.enter(1));
}

TEST_F(Semaphore, OddNamesStaySeparateAndInsideTheRuntimeFolder) {
  // The second name is the first with its slashes percent-encoded, so escaping slashes alone would
  // make the two collide. The third is longer than the 255 bytes a file name may usually have.
  QVSemaphore_Win32 a("../x/y", 1), b("..%2Fx%2Fy", 1), c(std::string(300, 'n'), 1);
  EXPECT_TRUE(a.enter(1));
  EXPECT_TRUE(b.enter(1));
  EXPECT_TRUE(c.enter(1));
  for (const auto& entry : std::filesystem::directory_iterator(base.path()))
    EXPECT_EQ(entry.path().filename(), "xlumo");
  EXPECT_FALSE(std::filesystem::exists(base / "x"));
}

TEST_F(Semaphore, EmptyNameIsMadeFromFolderAndProgram) {
  QVSemaphore_Win32 semaphore("", 1);
  EXPECT_TRUE(semaphore.enter(1));
  const TQVString name = semaphore.getName();
  EXPECT_EQ(name, QVSemaphore_Win32::generateName());
  EXPECT_EQ(name.find_first_of("/\\:."), std::string::npos);
  EXPECT_NE(name.find("qv_system_test"), std::string::npos);

  QVSemaphore_Win32 same("", 1);
  EXPECT_FALSE(same.enter(1));
}

TEST_F(Semaphore, NoCountOrNoRuntimeFolderFails) {
  base.makeFile("xlumo");  // a file where the folder belongs
  EXPECT_FALSE(QVSemaphore_Win32("blocked", 1).enter(1));
  std::filesystem::remove(base / "xlumo");
  // The blocking file is gone by now, so only the count of zero can make this fail.
  EXPECT_FALSE(QVSemaphore_Win32("none", 0).enter(1));
}

TEST_F(Semaphore, TracesWhileTheStreamIsSet) {
  std::ostringstream trace;
  g_pDebugStream = &trace;
  QVSemaphore_Win32 a("traced", 1), b("traced", 1);
  a.enter(1);
  a.enter(1);
  b.enter(1);
  // The stream is a local, so the global pointer must be cleared before the test ends.
  g_pDebugStream = nullptr;
  const std::string text = trace.str();
  EXPECT_EQ(text.find("Successfully into semaphore: tracedFILE : "), 0u) << text;
  EXPECT_NE(text.find("\nEntered semaphore twice: tracedFILE : "), std::string::npos) << text;
  EXPECT_NE(text.find("\nCould not enter semaphore: tracedFILE : "), std::string::npos) << text;
}

TEST_F(Semaphore, HolderThatDiesReleasesIt) {
  // The pipe orders the two processes: the parent's read blocks until the child has tried to
  // enter.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    QVSemaphore_Win32 held("crash", 1);
    const char ok = held.enter(1) ? '1' : '0';
    (void)!write(ready[1], &ok, 1);
    // The child must not return into the test runner. SIGKILL runs no destructors, so the release
    // has to come from the system.
    pause();  // killed below, never leaves normally
    _exit(0);
  }
  char ok = 0;
  ASSERT_EQ(read(ready[0], &ok, 1), 1);
  EXPECT_EQ(ok, '1');
  QVSemaphore_Win32 mine("crash", 1);
  EXPECT_FALSE(mine.enter(1));
  kill(child, SIGKILL);
  // Once this returns the holder is gone, and the wait without limit below cannot hang on it.
  waitpid(child, nullptr, 0);
  EXPECT_TRUE(mine.enter(IQVSemaphore::INFINITE_WAIT));
  close(ready[0]);
  close(ready[1]);
}

}  // namespace

/*
 * Checks the file, folder, process and system helpers of the tool against a real file system. The
 * fixture joins the shared tool instance with a fresh folder per test, and results are read back
 * with plain system calls and streams instead of the tool's own methods. Many tests also count the
 * folder's entries at the end, to catch temporary files left behind. The working folder,
 * environment and errno belong to the process or thread, so tests that change the first two
 * restore or unset them, and errno is read right after the call it belongs to.
 */
#include "QVException.h"
#include "QVSystemException.h"
#include "QVSystemTool_Win32.h"
#include "TempFolder.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Gives an empty text for a missing file too, so an empty result does not prove that the file
// exists. Binary mode keeps line ends as they are.
std::string contentOf(const std::string& name) {
  std::ifstream file(name, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Uses lstat, so a link counts as existing even if its target is gone.
bool exists(const std::string& name) {
  struct stat st;
  return lstat(name.c_str(), &st) == 0;
}

class SystemTool : public testing::Test {
protected:
  QVSystemTool_Win32& tool = QVSingletonHolder<QVSystemTool_Win32>::Instance();
  TempFolder dir;
};

TEST_F(SystemTool, IsOneInstance) {
  EXPECT_EQ(&QVSingletonHolder<QVSystemTool_Win32>::Instance(), &tool);
}

TEST_F(SystemTool, FileExistsOnlyForFiles) {
  dir.makeFile("a.txt");
  dir.makeFolder("sub");
  ASSERT_EQ(symlink("missing", (dir / "dangling").c_str()), 0);
  EXPECT_TRUE(tool.fileExists(dir / "a.txt"));
  EXPECT_FALSE(tool.fileExists(dir / "sub"));
  EXPECT_FALSE(tool.fileExists(dir / "b.txt"));
  // The link itself exists, but fileExists judges what it points to.
  EXPECT_FALSE(tool.fileExists(dir / "dangling"));
}

TEST_F(SystemTool, RunProgramWaitsForExitCodeOrReturnsAtOnce) {
  EXPECT_EQ(tool.runProgram("sh -c \"exit 7\"", 99, true), 7u);
  // The shell kills itself with a signal, so the second argument comes back in place of an exit
  // code.
  EXPECT_EQ(tool.runProgram("sh -c \"kill -9 $$\"", 99, true), 99u);  // no exit code
  const std::string marker = dir / "started";
  EXPECT_EQ(tool.runProgram("touch \"" + marker + "\"", 99, false), 0u);
  // The program was started without waiting, so its file may appear later; this allows at least 5
  // seconds, 500 times 10 ms.
  for (int i = 0; i < 500 && !exists(marker); ++i) tool.sleep(10);
  EXPECT_TRUE(exists(marker));
}

TEST_F(SystemTool, RunProgramFailureThrowsWithCommandLine) {
  try {
    tool.runProgram("/nonexistent/program -x", 0, true);
    FAIL();
  } catch (const QVSystemException& e) {
    EXPECT_STREQ(e.what(), "CreateProcess failed");
    EXPECT_EQ(e.getInfo(), "/nonexistent/program -x");
    // The failure to start is reported to the caller with its errno, not as an exit code of the
    // program.
    EXPECT_EQ(e.getErrorNumber(), ENOENT);
  }
  EXPECT_THROW(tool.runProgram("", 0, true), QVSystemException);
}

TEST_F(SystemTool, FolderAndFilePrimitivesReturnZeroOrMinusOneWithErrno) {
  EXPECT_EQ(tool.makeDir(TQVString(dir / "d")), 0);
  EXPECT_EQ(tool.makeDir((dir / "d").c_str()), -1);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(tool.makeDir(TQVString(dir / "x/y")), -1);
  EXPECT_EQ(errno, ENOENT);

  dir.makeFile("a", "A");
  dir.makeFile("b", "B");
  EXPECT_EQ(tool.moveFile(TQVString(dir / "a"), TQVString(dir / "b")), -1);  // never replaces
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(contentOf(dir / "b"), "B");
  EXPECT_EQ(tool.moveFile(TQVString(dir / "a"), TQVString(dir / "d/a")), 0);
  EXPECT_EQ(contentOf(dir / "d/a"), "A");
  // Within one file system a folder moves too, with its content.
  EXPECT_EQ(tool.moveFile((dir / "d").c_str(), (dir / "e").c_str()), 0);

  EXPECT_EQ(tool.removeDir(TQVString(dir / "e")), -1);  // not empty
  EXPECT_EQ(tool.unlinkFile(TQVString(dir / "e/a")), 0);
  EXPECT_EQ(tool.unlinkFile((dir / "e/a").c_str()), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(tool.removeDir((dir / "e").c_str()), 0);
}

TEST_F(SystemTool, MoveFileAcrossFileSystemsMovesFilesOnly) {
  TempFolder other;  // /tmp; the shared-memory folder is another file system where it exists
  char name[] = "/dev/shm/xlumo-test-XXXXXX";
  // mkdtemp writes the chosen name over the X characters, which is why name is a writable array.
  if (!mkdtemp(name)) GTEST_SKIP() << "no /dev/shm";
  const std::string shm = name;
  struct stat a, b;
  stat(shm.c_str(), &a);
  stat(other.path().c_str(), &b);
  if (a.st_dev == b.st_dev) {
    // This folder is not under a TempFolder, so it must be removed by hand before the skip leaves
    // the test.
    std::filesystem::remove_all(shm);
    GTEST_SKIP() << "one file system";
  }
  other.makeFile("f", "data");
  other.makeFile("taken", "old");
  other.makeFolder("folder");
  std::ofstream(shm + "/taken") << "new";
  // A rename cannot cross file systems, so the content has to be copied and the source removed.
  EXPECT_EQ(tool.moveFile(TQVString(other / "f"), TQVString(shm + "/f")), 0);
  EXPECT_EQ(contentOf(shm + "/f"), "data");
  EXPECT_FALSE(exists(other / "f"));
  // The target is taken: both files must stay as they were.
  EXPECT_EQ(tool.moveFile(TQVString(shm + "/taken"), TQVString(other / "taken")), -1);
  EXPECT_EQ(contentOf(other / "taken"), "old");
  EXPECT_TRUE(exists(shm + "/taken"));
  // Folders are not copied across; the caller gets the errno of the plain rename.
  EXPECT_EQ(tool.moveFile(TQVString(other / "folder"), TQVString(shm + "/folder")), -1);
  EXPECT_EQ(errno, EXDEV);
  // Just the moved file and the one named taken.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(shm), {}), 2);  // no temporary left
  std::filesystem::remove_all(shm);
}

TEST_F(SystemTool, UniqueFileNamesCountFromZero) {
  const TQVPath folder((dir.path() + "/").c_str());
  // Both the plain name and the one with _0 are taken, so the first free name is img_1.dcm.
  dir.makeFile("img.dcm");
  dir.makeFile("img_0.dcm");
  TQVString base = "img";
  EXPECT_EQ(tool.getUniqueFileName(folder, base, "dcm"), dir / "img_1.dcm");
  EXPECT_EQ(base, "img");
  // The same name comes back as before, so getUniqueFileName did not create the file. The
  // difference is that this call also writes the chosen name, without the folder, into base.
  EXPECT_EQ(tool.makeUniqueFileName(folder, base, "dcm"), dir / "img_1.dcm");
  EXPECT_EQ(base, "img_1.dcm");

  TQVString fresh = "new";
  // The dot is added even when the extension is empty.
  EXPECT_EQ(tool.makeUniqueFileName(folder, fresh, ""), dir / "new.");
  EXPECT_EQ(fresh, "new.");
}

TEST_F(SystemTool, CopyFileModes) {
  dir.makeFile("src", "new");
  dir.makeFile("old", "old");
  dir.makeFile("_old", "older");
  // Mode 0 refuses a target that exists and leaves it alone.
  EXPECT_FALSE(tool.copyFile(dir / "src", dir / "old", 0));
  EXPECT_EQ(contentOf(dir / "old"), "old");
  EXPECT_TRUE(tool.copyFile(dir / "src", dir / "fresh", 0));
  EXPECT_EQ(contentOf(dir / "fresh"), "new");

  // In mode 2 an existing target is kept and the copy goes to the same name with an underscore in
  // front. A file already there under that name is replaced.
  EXPECT_TRUE(tool.copyFile(dir / "src", dir / "old", 2));  // beside it, as _old
  EXPECT_EQ(contentOf(dir / "old"), "old");
  EXPECT_EQ(contentOf(dir / "_old"), "new");
  // With the target name free, mode 2 uses it unchanged.
  EXPECT_TRUE(tool.copyFile(dir / "src", dir / "other", 2));
  EXPECT_EQ(contentOf(dir / "other"), "new");

  // Mode 1 replaces the target.
  EXPECT_TRUE(tool.copyFile(dir / "src", dir / "old", 1));
  EXPECT_EQ(contentOf(dir / "old"), "new");
  // A mode other than 0, 1 and 2 also succeeds on an existing target.
  EXPECT_TRUE(tool.copyFile(dir / "src", dir / "old", 7));

  EXPECT_FALSE(tool.copyFile(dir / "missing", dir / "x", 1));
  EXPECT_FALSE(tool.copyFile(dir.path(), dir / "x", 1));  // a folder is no file
  EXPECT_FALSE(tool.copyFile(dir / "src", dir / "nofolder/x", 1));
  // The five are src, old, _old, fresh and other; the failed copies added nothing.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 5);  // no temporary left
}

TEST_F(SystemTool, CopyFileModeTwoWithBareNameUsesCurrentFolder) {
  dir.makeFile("src", "new");
  dir.makeFile("t", "old");
  char* previous = getcwd(nullptr, 0);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  // The result is kept and checked later, so that the old working folder is restored first
  // whatever the outcome. The bare name has no folder part to put the underscore behind.
  const bool copied = tool.copyFile("src", "t", 2);
  EXPECT_EQ(chdir(previous), 0);
  free(previous);
  EXPECT_TRUE(copied);
  EXPECT_EQ(contentOf(dir / "_t"), "new");
}

TEST_F(SystemTool, TextFilesRoundTripPastByteFF) {
  // As a signed char the byte FF equals -1, the usual value of EOF, so a careless reading loop
  // would stop there.
  const std::string text = std::string("line\r\nwith \xFF inside\nend");
  dir.makeFile("t.txt", text);
  TQVString read = "stale";
  EXPECT_TRUE(tool.readTextFile(dir / "t.txt", read));
  // Reading turns CR LF into LF and replaces the stale text instead of adding to it.
  EXPECT_EQ(read, "line\nwith \xFF inside\nend");

  EXPECT_TRUE(tool.writeTextFile(dir / "t.txt", "new text\n"));
  EXPECT_EQ(contentOf(dir / "t.txt"), "new text\n");

  read = "kept";
  EXPECT_FALSE(tool.readTextFile(dir / "missing.txt", read));
  EXPECT_FALSE(tool.readTextFile(dir.path(), read));
  // A failed read leaves the caller's text untouched.
  EXPECT_EQ(read, "kept");
  EXPECT_FALSE(tool.writeTextFile(dir / "missing/t.txt", "x"));
  EXPECT_FALSE(tool.writeTextFile(dir.path(), "x"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST_F(SystemTool, SizesAndSpace) {
  dir.makeFile("f", std::string(1234, 'x'));
  EXPECT_EQ(tool.getFileSize(dir / "f"), 1234);
  try {
    tool.getFileSize(dir / "missing");
    // FAIL returns from the test, so it is reached only when the call above threw nothing.
    FAIL();
  } catch (const QVException& e) {
    EXPECT_STREQ(e.what(), "File not found");
  }
  const TQVPath folder(dir.path().c_str());
  EXPECT_GT(tool.getTotalDiskSpace(folder), 0u);
  EXPECT_LE(tool.getFreeDiskSpace(folder), tool.getTotalDiskSpace(folder));
  // A missing folder gives 0 here, unlike getFileSize, which throws.
  EXPECT_EQ(tool.getFreeDiskSpace(TQVPath((dir / "missing").c_str())), 0u);
  EXPECT_EQ(tool.getTotalDiskSpace(TQVPath((dir / "missing").c_str())), 0u);
}

// The numbers of a text such as 5/7/2012, each written without leading zeros.
std::vector<int> numbersOf(const std::string& text, char separator) {
  std::vector<int> numbers;
  std::stringstream stream(text);
  for (std::string part; std::getline(stream, part, separator);) {
    // A lone 0 is allowed, but 05 or an empty part is not. getline drops an empty part at the very
    // end, which the callers catch by checking for three numbers.
    EXPECT_FALSE(part.empty() || (part.size() > 1 && part[0] == '0')) << text;
    EXPECT_EQ(part.find_first_not_of("0123456789"), std::string::npos) << text;
    numbers.push_back(std::atoi(part.c_str()));
  }
  return numbers;
}

TEST_F(SystemTool, DateAndTimeTextsHaveNoLeadingZeros) {
  const std::vector<int> date = numbersOf(tool.getDateText(), '/');
  ASSERT_EQ(date.size(), 3u);
  // The ranges fix the order as day, month, year.
  EXPECT_TRUE(date[0] >= 1 && date[0] <= 31 && date[1] >= 1 && date[1] <= 12 && date[2] >= 2024);
  const std::vector<int> time = numbersOf(tool.getTimeText(), ':');
  ASSERT_EQ(time.size(), 3u);
  // Second 60 is allowed for a leap second.
  EXPECT_TRUE(time[0] <= 23 && time[1] <= 59 && time[2] <= 60);
}

TEST_F(SystemTool, CurrentDirAndLastError) {
  char* cwd = getcwd(nullptr, 0);
  // The tool's text ends in a slash, which getcwd does not add.
  EXPECT_EQ(tool.getCurrentDir().getText(), std::string(cwd) + "/");
  free(cwd);
  errno = ENOENT;
  EXPECT_EQ(tool.getLastErrorText(), "No such file or directory");
}

TEST_F(SystemTool, CreatePathCreatesMissingFolders) {
  dir.makeFolder("a");
  // A backslash separates folders just like a slash, so this makes a/b and then a/b/c.
  tool.createPath(TQVPath((dir / "a/b\\c").c_str()));
  struct stat st;
  ASSERT_EQ(stat((dir / "a/b/c").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  tool.createPath(TQVPath((dir / "a/b/c").c_str()));  // all there: nothing to do
}

TEST_F(SystemTool, CreatePathStopsAtAFileOrAFailure) {
  dir.makeFolder("a");
  dir.makeFile("a/b");
  try {
    tool.createPath(TQVPath((dir / "a/b/c").c_str()));
    FAIL();
  } catch (const QVSystemException& e) {
    EXPECT_STREQ(e.what(), "Failed to create Path - a file with the same name already exists");
    // The info names the part where the work stopped, not the whole path asked for.
    EXPECT_EQ(e.getInfo(), dir / "a/b");
  }
  // A folder that differs only in case is another folder.
  dir.makeFolder("Upper");
  tool.createPath(TQVPath((dir / "upper/x").c_str()));
  EXPECT_TRUE(exists(dir / "upper/x"));

  // The name is taken by a link that leads nowhere, so it can be neither entered nor created. This
  // gives the general message, not the one about a file.
  ASSERT_EQ(symlink("/proc/self/nonexistent", (dir / "broken").c_str()), 0);
  try {
    tool.createPath(TQVPath((dir / "broken/x").c_str()));
    FAIL();
  } catch (const QVSystemException& e) {
    EXPECT_STREQ(e.what(), "Failed to create Path");
    EXPECT_EQ(e.getInfo(), dir / "broken");
  }
}

TEST_F(SystemTool, CreatePathOfRelativePathStartsInCurrentFolder) {
  char* previous = getcwd(nullptr, 0);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  EXPECT_NO_THROW(tool.createPath(TQVPath("r/s")));
  // The working folder belongs to the whole process, so it is put back before the result is
  // checked.
  EXPECT_EQ(chdir(previous), 0);
  free(previous);
  EXPECT_TRUE(exists(dir / "r/s"));
}

TEST_F(SystemTool, DeleteDirectoryRemovesTreeButNeverFollowsLinks) {
  TempFolder outside;
  outside.makeFile("keep.txt", "precious");
  dir.makeFolder("tree/Sub/deeper");
  dir.makeFile("tree/File.DCM");
  dir.makeFile("tree/noext");
  dir.makeFile("tree/Sub/deeper/x");
  // Following this link would delete keep.txt in the other folder; only the link itself may go.
  ASSERT_EQ(symlink(outside.path().c_str(), (dir / "tree/Sub/link").c_str()), 0);
  ASSERT_EQ(symlink((outside / "keep.txt").c_str(), (dir / "tree/filelink").c_str()), 0);

  EXPECT_TRUE(tool.deleteDirectory(dir / "tree/"));
  EXPECT_FALSE(exists(dir / "tree"));
  EXPECT_EQ(contentOf(outside / "keep.txt"), "precious");
}

TEST_F(SystemTool, DeleteDirectoryRefusesRootBareNamesAndLinks) {
  // The list has root in several spellings, among them /tmp/.. which leads back to it, then drive
  // names and names without a parent folder.
  for (const char* name : {"", "/", "//", "/.", "/tmp/..", "C:", "C:\\", "temp", "temp/"})
    EXPECT_FALSE(tool.deleteDirectory(name)) << name;

  TempFolder outside;
  outside.makeFile("keep.txt");
  ASSERT_EQ(symlink(outside.path().c_str(), (dir / "link").c_str()), 0);
  EXPECT_FALSE(tool.deleteDirectory(dir / "link"));
  // With a slash at the end the system resolves the link to its folder, so a plain lstat of this
  // text would not see a link.
  EXPECT_FALSE(tool.deleteDirectory(dir / "link/"));
  EXPECT_TRUE(exists(outside / "keep.txt"));
  EXPECT_TRUE(exists(dir / "link"));
  EXPECT_FALSE(tool.deleteDirectory(dir / "missing"));
}

TEST_F(SystemTool, DeleteFile) {
  dir.makeFile("f");
  EXPECT_TRUE(tool.deleteFile(dir / "f"));
  EXPECT_FALSE(tool.deleteFile(dir / "f"));
  dir.makeFolder("d");
  EXPECT_FALSE(tool.deleteFile(dir / "d"));
}

TEST_F(SystemTool, FileVersionOnlyForOwnProgram) {
  char exe[4096];
  // readlink does not end the text with a zero, so the string below is built from the returned
  // length.
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(n, 0);
  const TQVString own(std::string(exe, static_cast<std::size_t>(n)));
  const QVAppVersion version = tool.getFileVersion(own);
  EXPECT_EQ(version.getFileName(), own);
  EXPECT_FALSE(version.getInfo(QVAppVersion::FileVersion)->empty());
  EXPECT_EQ(*version.getInfo(QVAppVersion::ProductVersion), *version.getInfo(QVAppVersion::FileVersion));
  EXPECT_EQ(*version.getInfo(QVAppVersion::ProductName), "xLumo");
  EXPECT_EQ(*version.getInfo(QVAppVersion::Comments), "");

  // Any other file, readable or missing, gives an empty version record and no exception.
  for (const std::string& other : {std::string("/bin/sh"), dir / "missing"}) {
    const QVAppVersion none = tool.getFileVersion(other);
    EXPECT_EQ(none.getFileName(), "");
    EXPECT_EQ(*none.getInfo(QVAppVersion::FileVersion), "");
  }
}

TEST(AppVersion, InfoByValueAndKeyNames) {
  QVAppVersion version("f");
  version.setInfo(QVAppVersion::SpecialBuild, "s");
  // The value 12 lies outside the known entries: setting it does nothing, and reading it gives
  // null, as does -1.
  version.setInfo(static_cast<QVAppVersion::EQVAppVersionInfo>(12), "ignored");
  EXPECT_EQ(*version.getInfo(QVAppVersion::SpecialBuild), "s");
  EXPECT_EQ(version.getInfo(static_cast<QVAppVersion::EQVAppVersionInfo>(12)), nullptr);
  EXPECT_EQ(version.getInfo(static_cast<QVAppVersion::EQVAppVersionInfo>(-1)), nullptr);
  const QVAppVersion copy(version);
  EXPECT_EQ(*copy.getInfo(QVAppVersion::SpecialBuild), "s");
  EXPECT_EQ(copy.getFileName(), "f");

  EXPECT_EQ(getVersionInfoKeyName(QVAppVersion::Comments), "Comments");
  EXPECT_EQ(getVersionInfoKeyName(QVAppVersion::OriginalFilename), "OriginalFilename");
  EXPECT_EQ(getVersionInfoKeyName(QVAppVersion::SpecialBuild), "SpecialBuild");
  EXPECT_EQ(getVersionInfoKeyName(static_cast<QVAppVersion::EQVAppVersionInfo>(12)), "Unknown");
}

TEST(InstanceSemaphore, SecondCallIsRefusedEvenAfterAFailure) {
  TempFolder runtime;
  setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  {
    // The test uses its own objects and not the shared instance, because an object accepts only
    // one call in its life.
    QVSystemTool_Win32 first, second;
    EXPECT_TRUE(first.enterInstanceSemaphore("single", 1, false));
    // Refused although this object already holds the semaphore; asking again is not treated as
    // success.
    EXPECT_FALSE(first.enterInstanceSemaphore("single", 1, false));
    EXPECT_FALSE(second.enterInstanceSemaphore("single", 1, false));
    // The name is free, but this object's one call was spent on the failed attempt above.
    EXPECT_FALSE(second.enterInstanceSemaphore("other", 1, false));
  }
  QVSystemTool_Win32 third;  // released when the holder went
  EXPECT_TRUE(third.enterInstanceSemaphore("single", 1, true));
  unsetenv("XDG_RUNTIME_DIR");
}

TEST(LocalAddress, IsDottedDecimalOrAResolveFailure) {
  QVSystemTool_Win32 tool;
  try {
    in_addr address;
    // inet_pton returns 1 only for a complete dotted address, so this checks the form and not
    // which address it is.
    EXPECT_EQ(inet_pton(AF_INET, tool.getLocalIPAddress().c_str(), &address), 1);
  } catch (const QVSystemException& e) {
    EXPECT_STREQ(e.what(), "Failed to resolve host to IP address");
  }
}

}  // namespace

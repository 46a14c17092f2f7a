/*
 * Checks that QVFileWriter::replace either puts the complete new content in place or leaves the
 * old state alone, and that readBytes reads whole files. Each table row names what stands at the
 * target, the options, and the expected error, mode and treatment of a link. The test sets up that
 * state, makes the call under an optional file size limit, then inspects the folder. Failures are
 * told by a false result together with errno, so errno is part of what is checked.
 */
#include "QVFileWriter.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <ostream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

enum Option { Durable, KeepMode, Private, NoReplace, FollowLink };

// Lets a table row state its options in one expression; flags not named keep the defaults of
// QVReplaceOptions.
QVReplaceOptions with(std::initializer_list<Option> set) {
  QVReplaceOptions o;
  for (Option x : set) {
    if (x == Durable) o.durable = true;
    if (x == KeepMode) o.keepMode = true;
    if (x == Private) o.privateMode = true;
    if (x == NoReplace) o.noReplace = true;
    if (x == FollowLink) o.followLink = true;
  }
  return o;
}

// What stands at the target's name before the call.
enum class Before { Nothing, File0640, LinkToFile, DanglingLink, Folder };

// The last three fields have defaults, so most rows can stop after throughLink.
struct Case {
  const char* name;
  Before before;
  QVReplaceOptions options;
  int error;        // 0: replaced; else the errno of the failure (-1: any)
  mode_t mode;      // the new file's permission bits; 0: 0666 less the umask
  bool throughLink; // the new content is in the file the link names, the link stays
  size_t limit = 0; // a file size limit (a full disk); 0: none
  bool readOnlyFolder = false;
  bool writerFails = false;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const std::string kOld = "old content";
// Longer than the 1000-byte limit of the full_disk row, so that write must fail.
const std::string kNew = std::string(4000, 'n');

// The umask can be read only by setting it, so it is changed and put straight back. Files created
// by another thread in between would get the 022.
mode_t currentUmask() {
  const mode_t m = umask(022);
  umask(m);
  return m;
}

// stat follows links, so for a link this is the mode of the file it names. A missing file gives 0.
mode_t modeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

class Replace : public testing::TestWithParam<Case> {
protected:
  TempFolder dir;
};

TEST_P(Replace, KeepsItsGuarantees) {
  const Case& c = GetParam();
  std::string folder = dir.path();
  if (c.readOnlyFolder) {
    if (!fs::is_directory("/sys")) GTEST_SKIP() << "no /sys";
    folder = "/sys";  // read-only even for root
  }
  const std::string target = folder + "/target.ini";
  const std::string named = dir.file("named.ini");
  switch (c.before) {
    case Before::Nothing: break;
    case Before::File0640:
      dir.write("target.ini", kOld);
      // 0640 differs from the usual fresh mode 0644, so a kept mode can be told from a new one.
      chmod(target.c_str(), 0640);
      break;
    case Before::LinkToFile:
      dir.write("named.ini", kOld);
      chmod(named.c_str(), 0640);
      fs::create_symlink(named, target);
      break;
    case Before::DanglingLink: fs::create_symlink(dir.file("missing.ini"), target); break;
    case Before::Folder: dir.makeFolder("target.ini"); break;
  }

  struct rlimit saved {};
  getrlimit(RLIMIT_FSIZE, &saved);
  if (c.limit) {
    signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG instead
    struct rlimit small = saved;
    // Just the soft limit is lowered, since a process may raise that again up to the hard limit
    // without privileges.
    small.rlim_cur = c.limit;
    setrlimit(RLIMIT_FSIZE, &small);
  }
  // Cleared so that a nonzero value afterwards comes from the call and not from the setup.
  errno = 0;
  const bool ok = QVFileWriter::replace(
      target, [&](QVFileSink& file) { return !c.writerFails && file.write(kNew); }, c.options);
  // Saved at once, because setrlimit and the file checks below may change errno.
  const int error = errno;
  // Restored before the checks, so that the limit does not affect later writes in this process.
  if (c.limit) setrlimit(RLIMIT_FSIZE, &saved);

  EXPECT_EQ(ok, c.error == 0);
  if (c.error > 0) {
    EXPECT_EQ(error, c.error) << std::strerror(error);
  } else if (c.error < 0) {
    EXPECT_NE(error, 0);
  }
  // The target was in /sys here, so the checks of the temporary folder do not apply.
  if (c.readOnlyFolder) return;

  // Nothing but what was there and the new file: no temporary file is left.
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename();
    EXPECT_TRUE(name == "target.ini" || name == "named.ini") << name;
  }
  const bool link = fs::is_symlink(target);
  if (c.error != 0) {
    // Where no old file existed, kept is set to kOld and the comparison holds by itself; the
    // File0640 and LinkToFile rows are the ones it tests.
    const std::string kept = c.before == Before::File0640 ? dir.read("target.ini")
                             : c.before == Before::LinkToFile ? dir.read("named.ini") : kOld;
    EXPECT_EQ(kept, kOld);
    if (c.before == Before::Nothing) {
      EXPECT_FALSE(fs::exists(target));
    }
    return;
  }
  EXPECT_EQ(link, c.throughLink);
  // This read follows a link that was kept, so it works for both outcomes.
  EXPECT_EQ(dir.read("target.ini"), kNew);
  if (c.before == Before::LinkToFile && !c.throughLink) {
    EXPECT_EQ(dir.read("named.ini"), kOld);  // never written through the link
  }
  // A fresh file with umask 022 gets 0666 less 022, which is 0644.
  EXPECT_EQ(modeOf(target), c.mode ? c.mode : (0666 & ~currentUmask()));
}

// Private wins over KeepMode and gives 0600. KeepMode on a link takes the mode of the named file,
// even when the link itself is replaced. A writer that returns false without an errno of its own
// is reported as EIO.
INSTANTIATE_TEST_SUITE_P(Table, Replace, testing::Values(
    Case{"new_file", Before::Nothing, with({}), 0, 0, false},
    Case{"new_file_durable", Before::Nothing, with({Durable}), 0, 0, false},
    Case{"replaces_with_a_fresh_mode", Before::File0640, with({}), 0, 0, false},
    Case{"keeps_the_old_mode", Before::File0640, with({KeepMode, Durable}), 0, 0640, false},
    Case{"new_file_keeping_nothing", Before::Nothing, with({KeepMode}), 0, 0, false},
    Case{"private_over_the_old_mode", Before::File0640, with({Private, KeepMode}), 0, 0600, false},
    Case{"private_new_file", Before::Nothing, with({Private}), 0, 0600, false},
    Case{"no_replace_creates", Before::Nothing, with({NoReplace, Private}), 0, 0600, false},
    Case{"no_replace_keeps_the_file", Before::File0640, with({NoReplace}), EEXIST, 0, false},
    Case{"no_replace_keeps_a_dangling_link", Before::DanglingLink, with({NoReplace}), EEXIST, 0, false},
    Case{"link_replaced_not_written_through", Before::LinkToFile, with({}), 0, 0, false},
    Case{"link_keeps_the_named_mode", Before::LinkToFile, with({KeepMode}), 0, 0640, false},
    Case{"link_followed", Before::LinkToFile, with({FollowLink, KeepMode, Durable}), 0, 0640, true},
    Case{"follow_fails_on_a_dangling_link", Before::DanglingLink, with({FollowLink}), ENOENT, 0, false},
    Case{"dangling_link_replaced", Before::DanglingLink, with({}), 0, 0, false},
    Case{"folder_in_place", Before::Folder, with({}), EISDIR, 0, false},
    Case{"full_disk", Before::File0640, with({Durable}), EFBIG, 0, false, 1000},
    Case{"writer_fails", Before::File0640, with({}), EIO, 0, false, 0, false, true},
    Case{"read_only_folder", Before::Nothing, with({}), -1, 0, false, 0, true}),
    [](const testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

TEST(ReadBytes, WholeFilesOnly) {
  TempFolder dir;
  // Old content in the string shows that a successful read replaces it, also when the file is
  // empty.
  std::string bytes = "stale";
  EXPECT_FALSE(QVFileWriter::readBytes(dir.file("missing"), bytes));
  EXPECT_FALSE(QVFileWriter::readBytes(dir.path(), bytes));  // a folder
  // Large enough that a reader stopping after one small block would fall short.
  const std::string big(200000, 'b');
  dir.write("big", big);
  ASSERT_TRUE(QVFileWriter::readBytes(dir.file("big"), bytes));
  EXPECT_EQ(bytes, big);
  dir.write("empty", "");
  ASSERT_TRUE(QVFileWriter::readBytes(dir.file("empty"), bytes));
  EXPECT_TRUE(bytes.empty());
  // A named pipe never blocks; asked for regular files only, it fails.
  ASSERT_EQ(mkfifo(dir.file("pipe").c_str(), 0600), 0);
  EXPECT_TRUE(QVFileWriter::readBytes(dir.file("pipe"), bytes));
  EXPECT_FALSE(QVFileWriter::readBytes(dir.file("pipe"), bytes, true));
  EXPECT_TRUE(QVFileWriter::readBytes(dir.file("big"), bytes, true));
}

}  // namespace

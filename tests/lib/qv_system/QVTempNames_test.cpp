/*
 * Checks the names that the QVTempNames makers produce against the predicates that recognise them.
 * The first test lets the makers create real files in a TempFolder and feeds each name back,
 * reusing one path string that the next maker overwrites, so the checks on a name must stand
 * before the next creation. The table test then gives fixed strings to isTempName, with no file
 * behind them, to mark where each accepted form ends.
 */
#include "QVTempNames.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every maker's name is known as what it is, and as nothing else.
TEST(QVTempNames, TheNamesOfEveryMakerAreKnownWhereverTheyStand) {
  TempFolder folder;
  std::string path;
  const auto name = [](const std::string& p) { return std::filesystem::path(p).filename().string(); };

  const int part = QVTempNames::createPart(folder.file("IM00001"), path);
  ASSERT_GE(part, 0);
  close(part);
  // rfind with start position 0 can match only at the beginning, so this is a prefix test: the
  // part file lies in the folder of its target.
  EXPECT_EQ(path.rfind(folder.path() + "/.xlumo-", 0), 0u) << path;
  EXPECT_TRUE(QVTempNames::isPartName(name(path)));
  EXPECT_FALSE(QVTempNames::isWriterTempName(name(path)) || QVTempNames::isFreshName(name(path)));

  // The descriptor comes back open and belongs to the caller, who closes it; the file itself goes
  // with the folder.
  const int written = QVTempNames::createWriterTemp(folder.file("content.xml"), 0640, path);
  ASSERT_GE(written, 0);
  close(written);
  std::string target;
  // The second argument receives the name being written, without its folder.
  EXPECT_TRUE(QVTempNames::isWriterTempName(name(path), &target));
  EXPECT_EQ(target, "content.xml");
  EXPECT_FALSE(QVTempNames::isPartName(name(path)) || QVTempNames::isFreshName(name(path)));
  // The writer's file of a fresh file is the writer's.
  EXPECT_TRUE(QVTempNames::isWriterTempName("xlumo-list-a1B2c3.tmp0123456789ab", &target));
  // Only the suffix of ".tmp" and twelve hex digits is cut off, so a fresh file's own name comes
  // back whole.
  EXPECT_EQ(target, "xlumo-list-a1B2c3");

  for (const char* prefix : {QVTempNames::ListPrefix, QVTempNames::AnswerPrefix, QVTempNames::NoticePrefix,
                             QVTempNames::SignaturePrefix}) {
    const int fresh = QVTempNames::createFresh(folder.path() + "/", prefix, path);
    ASSERT_GE(fresh, 0) << prefix;
    struct stat info {};
    ASSERT_EQ(fstat(fresh, &info), 0);
    // The mask drops the file type bits of st_mode and leaves the permissions: read and write for
    // the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    close(fresh);
    EXPECT_EQ(path.rfind(folder.path() + "/" + prefix, 0), 0u) << path;
    EXPECT_TRUE(QVTempNames::isFreshName(name(path))) << path;
    EXPECT_TRUE(QVTempNames::isTempName(name(path))) << path;
  }

  std::string locked;
  EXPECT_TRUE(QVTempNames::isLockName(QVTempNames::lockName("1a"), &locked));
  EXPECT_EQ(locked, "1a");
}

// The name field becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores.
struct NameCase {
  const char* name;
  const char* file;
  bool temp;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// NameCase; without it a failure would show the struct as raw bytes.
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class TempName : public testing::TestWithParam<NameCase> {};

TEST_P(TempName, IsKnownOnlyInItsExactForm) { EXPECT_EQ(QVTempNames::isTempName(GetParam().file), GetParam().temp); }

// Near misses stand beside the accepted forms: Ab3dE9 has six characters and passes, Ab3dE has
// five and fails; 64f3e9505386 has twelve hex digits and passes in either case, 64f3e950538 has
// eleven and fails.
INSTANTIATE_TEST_SUITE_P(
    Table, TempName,
    testing::Values(NameCase{"part", ".xlumo-Ab3dE9.part", true}, NameCase{"part_five", ".xlumo-Ab3dE.part", false},
                    NameCase{"part_of_a_name", "IM1.xlumo-Ab3dE9.part", false},
                    NameCase{"part_sign", ".xlumo-Ab_dE9.part", false}, NameCase{"own_part_name", "X.part", false},
                    NameCase{"writer", "IM00001.tmp64f3e9505386", true},
                    NameCase{"writer_capitals", "IM00001.tmp64F3E9505386", true},
                    NameCase{"writer_eleven", "IM00001.tmp64f3e950538", false},
                    NameCase{"writer_no_hex", "IM00001.tmp64f3e950538x", false},
                    NameCase{"writer_alone", ".tmp64f3e9505386", false}, NameCase{"list", "xlumo-list-x0dBxE", true},
                    NameCase{"signature", "xlumo-signature-x0dBxE", true},
                    NameCase{"list_seven", "xlumo-list-x0dBxE1", false},
                    NameCase{"other_prefix", "xlumo-image-x0dBxE", false}, NameCase{"sources", ".xlumo-sources", false},
                    NameCase{"image", "IM00001", false}, NameCase{"dirs", "dirs.txt", false},
                    NameCase{"folder_lock", ".xlumo-lock-1a2b3c", true}, NameCase{"dirs_lock", ".xlumo-lock-dirs.txt", true},
                    NameCase{"base_lock", ".xlumo-lock", false}, NameCase{"lock_of_nothing", ".xlumo-lock-", false}),
    [](const auto& i) { return std::string(i.param.name); });

}  // namespace

/*
 * Checks a folder search that is used like an iterator: findFirst takes a folder with a wildcard
 * mask and moves to the first hit, ++ moves on, and getName and isDirectory describe the current
 * hit. The fixture fills a temporary folder for its tests, and findAll runs a whole search into a
 * list, so one comparison covers names, folder flags and order. The last fixture tests cover the
 * calls around that loop, where stepping without a current hit throws.
 */
#include "QVException.h"
#include "QVFindFile.h"
#include "TempFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using Found = std::vector<std::pair<std::string, bool>>;  // name, is folder

// Leaves the search used up, so a further ++ would throw, but the same object can be passed in
// again because findFirst starts over.
Found findAll(QVFindFile& search, const std::string& pattern) {
  Found found;
  for (bool more = search.findFirst(TQVFilename(pattern)); more; more = ++search)
    found.emplace_back(search.getName(), search.isDirectory());
  return found;
}

class FindFile : public testing::Test {
protected:
  void SetUp() override {
    dir.makeFile("IMG1.DCM");
    dir.makeFile("img2.dcm");
    dir.makeFile("README");
    dir.makeFile("notes.txt");
    dir.makeFolder("Series");
    dir.makeFolder("b.d");
  }
  TempFolder dir;
};

TEST_F(FindFile, MatchesMaskCaseBlindAndSorted) {
  QVFindFile search;
  EXPECT_EQ(findAll(search, dir / "*.dcm"), (Found{{"IMG1.DCM", false}, {"img2.dcm", false}}));
  EXPECT_EQ(search.getFolder(), dir.path() + "/");
  EXPECT_EQ(findAll(search, dir / "img?.DCM"), (Found{{"IMG1.DCM", false}, {"img2.dcm", false}}));
  EXPECT_EQ(findAll(search, dir / "readme"), (Found{{"README", false}}));
}

TEST_F(FindFile, StarListsEverythingWithDotEntriesAsFolders) {
  // The order ignores case: b.d comes before IMG1.DCM and notes.txt before README, where a byte
  // order would put the capitals first.
  const Found all{{".", true},          {"..", true},       {"b.d", true},
                  {"IMG1.DCM", false},  {"img2.dcm", false}, {"notes.txt", false},
                  {"README", false},    {"Series", true}};
  QVFindFile search;
  EXPECT_EQ(findAll(search, dir / "*"), all);
  // README and Series have no dot and still match, so this mask means the same as a single star.
  EXPECT_EQ(findAll(search, dir / "*.*"), all);
}

TEST_F(FindFile, TrailingDotMatchesNamesWithoutDot) {
  QVFindFile search;
  EXPECT_EQ(findAll(search, dir / "*."), (Found{{"README", false}, {"Series", true}}));
}

TEST_F(FindFile, DirectoriesOnlySkipsFiles) {
  QVFindFile search;
  search.setDirectoriesOnly(true);
  EXPECT_EQ(findAll(search, dir / "*"),
            (Found{{".", true}, {"..", true}, {"b.d", true}, {"Series", true}}));
}

TEST_F(FindFile, BackslashPatternAndLinkIsNoFolder) {
  // The link points to a folder, yet it must be reported as no folder.
  ASSERT_EQ(symlink((dir / "Series").c_str(), (dir / "link").c_str()), 0);
  QVFindFile search;
  std::string pattern = dir / "l*";
  EXPECT_EQ(findAll(search, pattern), (Found{{"link", false}}));
  pattern[pattern.rfind('/')] = '\\';
  EXPECT_EQ(findAll(search, pattern), (Found{{"link", false}}));
}

TEST_F(FindFile, BarePatternSearchesCurrentFolder) {
  // With a null buffer getcwd allocates the result itself, hence the free below.
  char* previous = getcwd(nullptr, 0);
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  QVFindFile search;
  // The search has to run before the working directory is put back, as the bare mask is resolved
  // against it.
  const Found found = findAll(search, "*.txt");
  const std::string folder = search.getFolder();
  EXPECT_EQ(chdir(previous), 0);
  free(previous);
  EXPECT_EQ(found, (Found{{"notes.txt", false}}));
  EXPECT_EQ(folder, "./");
}

TEST_F(FindFile, MissingFolderOrNoMatchGivesFalseThenIncrementThrows) {
  QVFindFile search;
  EXPECT_FALSE(search.findFirst(TQVFilename(dir / "missing/*")));
  EXPECT_THROW(++search, QVException);
  EXPECT_FALSE(search.findFirst(TQVFilename(dir / "*.xml")));
  try {
    ++search;
    FAIL();
  } catch (const QVException& e) {
    EXPECT_STREQ(e.what(), "Misuse of QVFindFile++.");
  }
}

TEST_F(FindFile, IncrementAfterLastOrCloseThrows) {
  QVFindFile search;
  ASSERT_TRUE(search.findFirst(TQVFilename(dir / "notes.txt")));
  EXPECT_EQ(search.getName(), "notes.txt");
  // The end is reported once as false; only the step after that is misuse.
  EXPECT_FALSE(++search);
  EXPECT_THROW(++search, QVException);

  ASSERT_TRUE(search.findFirst(TQVFilename(dir / "*.dcm")));
  // img2.dcm is still to come here, so it is close and not the end of the list that makes ++
  // throw.
  search.close();
  EXPECT_THROW(++search, QVException);
  EXPECT_EQ(search.getName(), "");
  EXPECT_THROW(QVFindFile().operator++(), QVException);
}

TEST(WildcardMask, StarBacktracksAndQuestionTakesOneByte) {
  TempFolder dir;
  for (const char* name : {"abcabd", "ab", "abd", "xabd"}) dir.makeFile(name);
  QVFindFile search;
  // In abcabd the star first takes nothing, ab matches and c fails against d; the star must then
  // grow to abc for the rest to fit.
  EXPECT_EQ(findAll(search, dir / "*abd"), (Found{{"abcabd", false}, {"abd", false}, {"xabd", false}}));
  EXPECT_EQ(findAll(search, dir / "a?"), (Found{{"ab", false}}));
  EXPECT_EQ(findAll(search, dir / "a*b*"), (Found{{"ab", false}, {"abcabd", false}, {"abd", false}}));
}

}  // namespace

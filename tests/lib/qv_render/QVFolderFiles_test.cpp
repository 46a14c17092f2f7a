#include "QVFolderFiles.h"
#include "TempFolder.h"
#include <gtest/gtest.h>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct KindCase {
  const char* name;
  QVFolderFiles::Kind kind;
  bool reportName;
};
void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }
class FileKind : public testing::TestWithParam<KindCase> {};

// The builder, the reader and the scan ask the same question; "NOTESBDT" used to be a
// report to the scan and an image to the builder, and the index was written at every start.
TEST_P(FileKind, IsDecidedByTheNameAlone) {
  EXPECT_EQ(QVFolderFiles::kindOf(GetParam().name), GetParam().kind);
  EXPECT_EQ(QVFolderFiles::isReportName(GetParam().name), GetParam().reportName);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FileKind,
    testing::Values(KindCase{"IM00001", QVFolderFiles::Kind::Image, false},
                    KindCase{"x.rtf.bak", QVFolderFiles::Kind::Image, false},
                    KindCase{"BEFUND.BDT", QVFolderFiles::Kind::Report, true},
                    KindCase{"Brief.Rtf", QVFolderFiles::Kind::Report, true},
                    KindCase{"NOTESBDT", QVFolderFiles::Kind::NoImage, true},
                    KindCase{"briefrtf", QVFolderFiles::Kind::NoImage, true},
                    KindCase{"CONTENT.XML", QVFolderFiles::Kind::Skipped, false},
                    KindCase{"content.inv", QVFolderFiles::Kind::Skipped, false},
                    KindCase{".xlumo-a1b2c3.part", QVFolderFiles::Kind::Skipped, false}),
    [](const auto& info) {
      std::string name = info.param.name;
      for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return "n" + name;
    });

// What the index counts: regular files (links followed) but the indexes and the program's
// temporary files, case-blind in order; the bytes of a name as the file system gives them.
TEST(FolderFiles, ListsTheFilesAnIndexCounts) {
  TempFolder folder;
  const std::string latin1 = "B\xFC" "CKER01";
  for (const std::string name : {"b2", "A1", "a1", "content.xml", "CONTENT.INV", "NOTESBDT", "Befund.BDT"})
    folder.makeFile(name);
  folder.makeFile(latin1);
  folder.makeFile(".xlumo-a1b2c3.part");
  folder.makeFolder("Thumb");
  fs::create_symlink(folder / "b2", folder / "c3");
  fs::create_symlink(folder / "Thumb", folder / "d4");
  fs::create_symlink(folder / "none", folder / "e5");
  QVFolderFiles files(folder.path());
  ASSERT_TRUE(files.isListed());
  EXPECT_EQ(files.indexFiles(), (std::vector<std::string>{"A1", "a1", "b2", "Befund.BDT", latin1, "c3", "NOTESBDT"}));
  EXPECT_EQ(files.pathOf("A1"), folder / "A1");
  EXPECT_FALSE(QVFolderFiles(folder / "missing").isListed());
}

// The file of an entry's name: the one of exactly that name, else one that matches it
// without regard to case, but never a file whose own name the index gives.
TEST(FolderFiles, FindsTheFileOfAnEntryByOneRule) {
  TempFolder folder;
  folder.makeFile("im00003");
  folder.makeFile("IM00004");
  folder.makeFile("im00004");
  folder.makeFolder("IM00005");
  QVFolderFiles files(folder.path());
  EXPECT_EQ(files.fileOf("IM00003"), "im00003");
  EXPECT_EQ(files.fileOf("im00004"), "im00004");
  EXPECT_EQ(files.fileOf("Im00004"), "IM00004");
  EXPECT_EQ(files.fileOf("IM00005"), "");
  EXPECT_EQ(files.fileOf("IM00006"), "");
  // A file deleted, and another copied in under the name in small letters, which the
  // index lists as its own: the entry of the deleted file has none.
  files.claim("im00003");
  EXPECT_EQ(files.fileOf("IM00003"), "");
  EXPECT_EQ(files.fileOf("im00003"), "im00003");
  EXPECT_EQ(files.match("IM00005", QVFolderFiles::Match::Directory), "IM00005");
  EXPECT_EQ(files.match("im00005", QVFolderFiles::Match::File), "");
}

}  // namespace

#include "TIndexRowReader.h"

#include "DataformTestSupport.h"
#include "DicomFiles.h"
#include "QVConfigRepository.h"
#include "QVContentXML.h"
#include "RenderLibrary.h"
#include "TFileDigest.h"
#include "TImageStore.h"
#include "TNEWDATAFORM.h"
#include "TQVPath.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <initializer_list>
#include <ostream>

namespace {

using dicomfiles::Image;

// Columns 0 to 14 of a row, joined by '|'.
std::string Columns(const TIndexRow& row) {
  std::string text = row.Caption;
  for (const std::string& column : row.SubItems) text += "|" + column;
  return text;
}

// A content.inv record of the fields, joined by ";;;".
std::string Record(std::initializer_list<std::string> fields) {
  std::string line;
  for (const std::string& field : fields) line += (line.empty() ? "" : ";;;") + field;
  return line;
}

// ---- helpers -------------------------------------------------------------------

TEST(IndexRowHelpers, SeriesNumberFromUid) {
  EXPECT_EQ(TNEWDATAFORM::SeriesNumberFromUid("1.2.826.0.7"), 7);
  EXPECT_EQ(TNEWDATAFORM::SeriesNumberFromUid(" 1.2.34x \t"), 34);   // trimmed, leading digits
  EXPECT_EQ(TNEWDATAFORM::SeriesNumberFromUid("1.2.3."), 3);        // the last character is not looked at
  EXPECT_EQ(TNEWDATAFORM::SeriesNumberFromUid("12345"), 0);
  EXPECT_EQ(TNEWDATAFORM::SeriesNumberFromUid(".5"), 0);            // nor is the first
  EXPECT_EQ(TNEWDATAFORM::SeriesNumberFromUid("1.2.abc"), 0);
  EXPECT_EQ(TNEWDATAFORM::SeriesNumberFromUid("1.99999999999"), 2147483647);
}

TEST(IndexRowHelpers, PadLeftGivenNameSeparatorsAndDates) {
  EXPECT_EQ(TNEWDATAFORM::PadLeft("9", "0", 10), "0000000009");
  EXPECT_EQ(TNEWDATAFORM::PadLeft("12345678901", "0", 10), "12345678901");
  EXPECT_EQ(TNEWDATAFORM::PadLeft("ab", "xy", 4), "xyxyab");

  std::string given;
  TNEWDATAFORM::FillGivenName("Doe^", given);
  EXPECT_EQ(given, "");
  TNEWDATAFORM::FillGivenName("Doe^ John ^Jr", given);
  EXPECT_EQ(given, "John");
  given = "kept";
  TNEWDATAFORM::FillGivenName("Doe^ ^Jr", given);
  EXPECT_EQ(given, "kept");
  TNEWDATAFORM::FillGivenName("D^" + std::string(63, 'a') + "\xC3\xBC^", given);
  EXPECT_EQ(given, std::string(63, 'a'));  // 64 bytes at most, never half a letter

  EXPECT_EQ(TNEWDATAFORM::CountInvSeparators("a;;;b;;;c"), 2);
  // Counted as the split finds them: overlapping ones used to count twice.
  EXPECT_EQ(TNEWDATAFORM::CountInvSeparators(";;;;"), 1);
  EXPECT_EQ(TNEWDATAFORM::CountInvSeparators("a;;;;;;b"), 2);
  EXPECT_EQ(TNEWDATAFORM::CountInvSeparators(";;"), 0);

  EXPECT_EQ(TIndexRowReader::IndexDate("20120131"), "31.01.2012");
  EXPECT_EQ(TIndexRowReader::IndexDate(""), "");
}

// Fault: a birth date of another writer's content.xml was shown garbled ("01.01.1970" as
// "*19.1..01.0"): every date was taken as yyyymmdd. Each form that the rule of patients
// reads as a date is shown as dd.mm.yyyy; a text that is no date as it stands.
TEST(IndexRowHelpers, IndexDatesAreShownAsTheRuleReadsThem) {
  const std::pair<const char*, const char*> dates[] = {
      {"19700101", "01.01.1970"},  {"01.01.1970", "01.01.1970"}, {"1970-01-01", "01.01.1970"},
      {"01/01/1970", "01.01.1970"}, {"31-12-1970", "31.12.1970"}, {"1970.12.31", "31.12.1970"},
      {" 24.11.1958 ", "24.11.1958"}, {"241158", "24.11.58"},      {"24.11.58", "24.11.58"},
      {"unbekannt", "unbekannt"},   {"1970", "1970"},             {"19701301", "19701301"},
      {"32.01.1970", "32.01.1970"}, {"", ""}};
  for (const auto& date : dates) EXPECT_EQ(TIndexRowReader::IndexDate(date.first), date.second) << date.first;
}

TEST(IndexRowHelpers, CompareIndexRows) {
  auto row = [](std::string name, std::string date, std::string modality, std::string scout, std::string series,
                std::string image) {
    TIndexRow r;
    r.Caption = name;
    r.Column(2) = date;
    r.Column(7) = modality;
    r.Column(13) = scout;
    r.Column(14) = series;
    r.Column(4) = image;
    return r;
  };
  const TIndexRow nine = row("Doe", "31.01.2012\xC2\xA7" "1.2", "CT", "0", "5", "9");
  EXPECT_LT(TNEWDATAFORM::CompareIndexRows(nine, row("Doe", "31.01.2012", "CT", "0", "5", "10")), 0);
  // The date counts as yyyymmdd; the study key after it is ignored.
  EXPECT_GT(TNEWDATAFORM::CompareIndexRows(nine, row("Doe", "01.12.2011\xC2\xA7" "9", "CT", "0", "5", "9")), 0);
  // Scouts come before the other images of the study and modality.
  EXPECT_GT(TNEWDATAFORM::CompareIndexRows(nine, row("Doe", "31.01.2012", "CT", "1", "7", "99")), 0);
  // Letters without regard to case.
  EXPECT_EQ(TNEWDATAFORM::CompareIndexRows(nine, row("DOE", "31.01.2012\xC2\xA7" "other", "ct", "0", "5", "9")), 0);
  EXPECT_LT(TNEWDATAFORM::CompareIndexRows(row("Doe", "", "", "", "", "99999"), row("Doe", "", "", "", "", "100000")), 0);
  EXPECT_LT(TNEWDATAFORM::CompareIndexRows(row("Do", "", "", "", "", ""), row("Doe", "", "", "", "", "")), 0);
}

// A row of an image of the series and SOP Instance UID in the file at the path.
TIndexRow imageRow(const std::string& path, const std::string& series, const std::string& sop) {
  TIndexRow r;
  r.Column(IndexColumn::FileName) = path;
  r.Column(IndexColumn::SeriesInstanceUid) = series;
  r.Column(IndexColumn::SopInstanceUid) = sop;
  return r;
}

// The paths of the rows (or of the copies of a row) below the folder.
std::vector<std::string> below(const dicomfiles::TempFolder& folder, const std::vector<std::string>& paths) {
  std::vector<std::string> result;
  for (const std::string& path : paths) result.push_back(path.substr(folder.Path().size()));
  return result;
}
std::vector<std::string> below(const dicomfiles::TempFolder& folder, const std::vector<TFileCopy>& copies) {
  std::vector<std::string> paths;
  for (const TFileCopy& copy : copies) paths.push_back(copy.Path);
  return below(folder, paths);
}
std::vector<std::string> below(const dicomfiles::TempFolder& folder, const TIndexRowTable& rows) {
  std::vector<std::string> paths;
  for (const TIndexRow& r : rows) paths.push_back(r.Column(IndexColumn::FileName));
  return below(folder, paths);
}

// Rows listed first: they record their files.
void listNew(TIndexRowTable& rows) {
  TIndexRowTable none;
  TIndexRowReader::DropListedFiles(rows, none);
}

// A file of those bytes at the path, written anew (another inode).
void replaceFile(const std::string& path, const std::string& bytes) {
  ASSERT_TRUE(dicomfiles::writeBytes(path + ".new", bytes));
  ASSERT_EQ(rename((path + ".new").c_str(), path.c_str()), 0);
}

// Faults: a folder and a link to it, or a study in two folders, listed every image twice;
// images of a series that share their SOP Instance UID (some anonymisers write them so)
// were listed as one; a byte copy was read again each time it was listed.
TEST(IndexRowHelpers, EveryFileAndEveryImageIsListedOnceAndImagesThatOnlyShareUidsAll) {
  dicomfiles::TempFolder folder;
  for (const char* sub : {"CT", "copy", "other", "again", "hard"}) ASSERT_EQ(mkdir((folder / sub).c_str(), 0700), 0);
  for (const char* file : {"CT/IM1", "copy/IM1", "copy/IM3"}) ASSERT_TRUE(dicomfiles::writeBytes(folder / file, "x"));
  for (const char* file : {"other/IM1", "again/IM1"}) ASSERT_TRUE(dicomfiles::writeBytes(folder / file, "y"));
  ASSERT_EQ(link((folder / "CT/IM1").c_str(), (folder / "hard/IM1").c_str()), 0);
  ASSERT_EQ(symlink((folder / "CT").c_str(), (folder / "link").c_str()), 0);
  ASSERT_EQ(symlink((folder / "CT/IM1").c_str(), (folder / "file").c_str()), 0);
  const std::string real = folder / "CT/IM1";
  for (const std::string& path : {real, folder / "link/IM1", folder / "./link//IM1", folder / "file"})
    EXPECT_EQ(TIndexRowReader::FileKey(imageRow(path, "", "")), real) << path;
  // A file that is not there keeps its path, written plainly.
  EXPECT_EQ(TIndexRowReader::FileKey(imageRow(folder / "CT/../CT/gone", "", "")), folder / "CT/gone");

  TIndexRowTable listed{imageRow(real, "S", "1")};
  listNew(listed);
  TIndexRowTable rows{imageRow(folder / "link/IM1", "S", "9"),   // the listed file through a link
                      imageRow(folder / "copy/IM1", "S", "1"),   // a byte copy of the listed image
                      imageRow(folder / "hard/IM1", "S", "1"),   // the listed file under another name
                      imageRow(folder / "other/IM1", "S", "1"),  // the same UIDs, other bytes
                      imageRow(folder / "again/IM1", "S", "1"),  // a byte copy of that one
                      imageRow(folder / "gone/IM1", "S", "1"),   // a listed image whose file is missing
                      imageRow(folder / "copy/IM2", "S", "2"),   imageRow(folder / "again/IM2", "S", "2"),
                      imageRow(folder / "copy/IM3", "T", "1"),   // the same UID in another series
                      imageRow(folder / "copy/IM4", "S", ""),    imageRow(folder / "copy/IM5", "S", " "),
                      imageRow(folder / "copy/a.bdt", "7", "UN"), imageRow(folder / "copy/b.bdt", "7", "UN")};
  TIndexRowReader::DropListedFiles(rows, listed);
  EXPECT_EQ(below(folder, rows), (std::vector<std::string>{"/other/IM1", "/copy/IM2", "/copy/IM3", "/copy/IM4",
                                                           "/copy/IM5", "/copy/a.bdt", "/copy/b.bdt"}));
  EXPECT_EQ(below(folder, listed[0].Copies), (std::vector<std::string>{"/copy/IM1", "/hard/IM1"}));
  EXPECT_EQ(below(folder, rows[0].Copies), std::vector<std::string>{"/again/IM1"});

  // Read again, the copies add nothing, and no file is read a second time.
  const uint64_t read = TFileDigest::FilesRead();
  TIndexRowTable again{imageRow(folder / "copy/IM1", "S", "1"), imageRow(folder / "again/IM1", "S", "1"),
                       imageRow(folder / "other/IM1", "S", "1")};
  TIndexRowTable all = listed;
  all.insert(all.end(), rows.begin(), rows.end());
  TIndexRowReader::DropListedFiles(again, all);
  EXPECT_TRUE(again.empty());
  EXPECT_EQ(all[0].Copies.size(), 2u);
  EXPECT_EQ(TFileDigest::FilesRead(), read);
}

// Faults: when the folder of a listed image was deleted, or its medium removed, the
// copies of the image in other folders were never shown.
TEST(IndexRowHelpers, ACopyTakesThePlaceOfAFileThatGoes) {
  dicomfiles::TempFolder folder;
  for (const char* sub : {"CD", "copy", "second"}) {
    ASSERT_EQ(mkdir((folder / sub).c_str(), 0700), 0);
    ASSERT_TRUE(dicomfiles::writeBytes(folder / sub + "/IM1", "x"));
  }
  TIndexRowTable listed{imageRow(folder / "CD/IM1", "S", "1")};
  TIndexRowTable rows{imageRow(folder / "copy/IM1", "S", "1"), imageRow(folder / "second/IM1", "S", "1")};
  TIndexRowReader::DropListedFiles(rows, listed);
  ASSERT_TRUE(rows.empty());
  ASSERT_EQ(listed[0].Copies.size(), 2u);
  EXPECT_TRUE(TIndexRowReader::HasItsFile(listed[0]));
  EXPECT_EQ(below(folder, listed), std::vector<std::string>{"/CD/IM1"});

  // The medium goes: the row reads a copy, and keeps its own file among the copies.
  ASSERT_EQ(rename((folder / "CD").c_str(), (folder / "CD.away").c_str()), 0);
  EXPECT_TRUE(TIndexRowReader::HasItsFile(listed[0]));
  EXPECT_EQ(below(folder, listed), std::vector<std::string>{"/copy/IM1"});
  EXPECT_EQ(below(folder, listed[0].Copies), (std::vector<std::string>{"/CD/IM1", "/second/IM1"}));

  // The copy's folder is deleted: the next copy there takes its place; the deleted file
  // is no copy any more, and the medium's file stays one.
  ASSERT_EQ(unlink((folder / "copy/IM1").c_str()), 0);
  TIndexRowReader::RemoveDeletedFile(listed, folder / "copy/IM1");
  EXPECT_EQ(below(folder, listed), std::vector<std::string>{"/second/IM1"});
  EXPECT_EQ(below(folder, listed[0].Copies), std::vector<std::string>{"/CD/IM1"});
  // The medium comes back: its file is a copy again.
  ASSERT_EQ(rename((folder / "CD.away").c_str(), (folder / "CD").c_str()), 0);
  ASSERT_EQ(unlink((folder / "second/IM1").c_str()), 0);
  TIndexRowReader::RemoveDeletedFile(listed, folder / "second/IM1");
  EXPECT_EQ(below(folder, listed), std::vector<std::string>{"/CD/IM1"});
  TIndexRowReader::RemoveDeletedFile(listed, folder / "CD/IM1");
  EXPECT_TRUE(listed.empty());
}

// What a row whose file went is replaced by: a row of its image (the same UIDs) in the
// same series item whose file holds the bytes recorded for it; any other row is listed
// as its own.
struct GoneCase {
  const char* name;
  bool recorded;      // the gone file's digest was recorded (a copy had been compared with it)
  const char* bytes;  // of the new file; the gone one held "x"
  const char* name2;  // the new row's patient; the gone one's is "ALPHA^ANNA"
  bool replaces;
};
void PrintTo(const GoneCase& c, std::ostream* os) { *os << c.name; }
class GoneFile : public testing::TestWithParam<GoneCase> {};

// Fault: a listed ALPHA^ANNA row whose file went took BETA^BERT's file of the same UIDs,
// kept its texts, and Beta was not listed.
TEST_P(GoneFile, IsReplacedOnlyByItsOwnBytesInItsOwnSeriesItem) {
  const GoneCase& c = GetParam();
  dicomfiles::TempFolder folder;
  for (const char* sub : {"A", "B", "C"}) ASSERT_EQ(mkdir((folder / sub).c_str(), 0700), 0);
  ASSERT_TRUE(dicomfiles::writeBytes(folder / "A/IM1", "x"));
  TIndexRow alpha = imageRow(folder / "A/IM1", "S", "1");
  alpha.Caption = "ALPHA^ANNA";
  TIndexRowTable listed{alpha};
  listNew(listed);
  if (c.recorded) {
    // A copy compared with the listed file records its digest; then the copy goes.
    ASSERT_TRUE(dicomfiles::writeBytes(folder / "C/IM1", "x"));
    TIndexRowTable copy{imageRow(folder / "C/IM1", "S", "1")};
    copy[0].Caption = "ALPHA^ANNA";
    TIndexRowReader::DropListedFiles(copy, listed);
    ASSERT_TRUE(copy.empty());
    TIndexRowReader::RemoveDeletedFile(listed, folder / "C/IM1");
    ASSERT_EQ(unlink((folder / "C/IM1").c_str()), 0);
  }
  ASSERT_EQ(unlink((folder / "A/IM1").c_str()), 0);
  ASSERT_TRUE(dicomfiles::writeBytes(folder / "B/IM1", c.bytes));
  TIndexRowTable rows{imageRow(folder / "B/IM1", "S", "1")};
  rows[0].Caption = c.name2;
  TIndexRowReader::DropListedFiles(rows, listed);
  ASSERT_EQ(listed.size(), 1u);
  if (c.replaces) {
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(below(folder, listed), std::vector<std::string>{"/B/IM1"});
    EXPECT_EQ(below(folder, listed[0].Copies), std::vector<std::string>{"/A/IM1"});
  } else {
    ASSERT_EQ(below(folder, rows), std::vector<std::string>{"/B/IM1"});
    EXPECT_EQ(rows[0].Caption, c.name2);
    // The gone row keeps its texts and its own path, and has no file.
    EXPECT_EQ(listed[0].Caption, "ALPHA^ANNA");
    EXPECT_EQ(below(folder, listed), std::vector<std::string>{"/A/IM1"});
    EXPECT_FALSE(TIndexRowReader::HasItsFile(listed[0]));
  }
}

INSTANTIATE_TEST_SUITE_P(Table, GoneFile,
                         testing::Values(GoneCase{"its_bytes_in_its_item", true, "x", "ALPHA^ANNA", true},
                                         GoneCase{"its_bytes_of_another_patient", true, "x", "BETA^BERT", false},
                                         GoneCase{"other_bytes_of_another_patient", true, "y", "BETA^BERT", false},
                                         GoneCase{"other_bytes_in_its_item", true, "y", "ALPHA^ANNA", false},
                                         GoneCase{"nothing_recorded", false, "x", "ALPHA^ANNA", false}),
                         [](const auto& i) { return std::string(i.param.name); });

// A path counts as listed only while its listed file is there; a copy only while its
// file still holds the image.
struct PathCase {
  const char* name;
  const char* at;       // what the new row's path is: "listed" (the listed file's) or "copy"
  const char* bytes;    // written at that path before the new row comes; "" for none
  const char* how;      // "anew" (another inode), "in_place" (its old time put back), or
                        // "whole_seconds" (times of whole seconds, rewritten within the second)
  const char* patient;  // the new row's; the listed row's is ALPHA^ANNA
  const char* sop;      // the new row's SOP Instance UID; the listed row's is "1"
  bool listedAgain;     // the new row is listed as its own
  bool copyServes;      // once the listed file goes, the copy takes its place
};
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }
class ListedPath : public testing::TestWithParam<PathCase> {};

// The row of a file that names the patient and image: as the scan reads them.
TIndexRow namedRow(const std::string& path, const std::string& patient, const std::string& sop) {
  TIndexRow row = imageRow(path, "S", sop);
  row.Caption = patient;
  row.Identity = TFileIdentity{true, true, patient, "P1", "", "", "S", sop};
  return row;
}

// Writes the bytes into the file itself, and puts its times back.
void rewriteInPlace(const std::string& path, const std::string& bytes) {
  struct stat before {};
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  ASSERT_TRUE(dicomfiles::writeBytes(path, bytes));
  struct stat after {};
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  ASSERT_EQ(after.st_ino, before.st_ino);
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Faults: a second patient's disc at the same path (same file names, other UIDs) was
// dropped; a copy took over by its path alone, with another file standing there; a file
// of another patient or image with the listed file's device, inode, size and modification
// time (a disc of the same layout and dates, cp -p or touch -r, a rewrite within the
// second of a file system with whole seconds) was taken as the listed one, not listed, and
// shown under the listed patient.
TEST_P(ListedPath, CountsWhileItsFileIsThere) {
  const PathCase& c = GetParam();
  dicomfiles::TempFolder folder;
  for (const char* sub : {"cd", "copy"}) ASSERT_EQ(mkdir((folder / sub).c_str(), 0700), 0);
  ASSERT_TRUE(dicomfiles::writeBytes(folder / "cd/IM1", "x"));
  ASSERT_TRUE(dicomfiles::writeBytes(folder / "copy/IM1", "x"));
  if (std::string(c.how) == "whole_seconds")
    for (const char* file : {"cd/IM1", "copy/IM1"}) {
      const timespec times[2] = {{1700000000, 0}, {1700000000, 0}};
      ASSERT_EQ(utimensat(AT_FDCWD, (folder / file).c_str(), times, 0), 0);
    }
  TIndexRowTable listed{namedRow(folder / "cd/IM1", "ALPHA^ANNA", "1")};
  listNew(listed);
  TIndexRowTable copy{namedRow(folder / "copy/IM1", "ALPHA^ANNA", "1")};
  TIndexRowReader::DropListedFiles(copy, listed);
  ASSERT_EQ(listed[0].Copies.size(), 1u);

  const bool atListed = std::string(c.at) == "listed";
  const std::string path = folder / (atListed ? "cd/IM1" : "copy/IM1");
  if (*c.bytes && std::string(c.how) == "anew") replaceFile(path, c.bytes);
  if (*c.bytes && std::string(c.how) != "anew") rewriteInPlace(path, c.bytes);
  TIndexRowTable rows{namedRow(path, c.patient, c.sop)};
  TIndexRowReader::DropListedFiles(rows, listed);
  EXPECT_EQ(rows.size(), c.listedAgain ? 1u : 0u);

  // The listed row never reads another file at its path: a copy of its bytes serves.
  const bool ownReplaced = atListed && *c.bytes && std::string(c.bytes) != "x";
  EXPECT_TRUE(TIndexRowReader::HasItsFile(listed[0]));
  EXPECT_EQ(listed[0].Column(IndexColumn::FileName), folder / (ownReplaced ? "copy/IM1" : "cd/IM1"));

  ASSERT_EQ(unlink((folder / "cd/IM1").c_str()), 0);
  EXPECT_EQ(TIndexRowReader::HasItsFile(listed[0]), c.copyServes);
  if (c.copyServes) {
    EXPECT_EQ(listed[0].Column(IndexColumn::FileName), folder / "copy/IM1");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ListedPath,
    testing::Values(
        PathCase{"the_listed_file_again", "listed", "", "anew", "ALPHA^ANNA", "1", false, true},
        PathCase{"the_listed_file_rewritten_with_its_bytes", "listed", "x", "anew", "ALPHA^ANNA", "1", false, true},
        PathCase{"a_second_disc_at_the_same_path", "listed", "z", "anew", "BETA^BERT", "7", true, true},
        PathCase{"a_second_disc_with_the_same_uids", "listed", "z", "anew", "ALPHA^ANNA", "1", true, true},
        PathCase{"a_second_disc_of_the_same_layout_and_dates", "listed", "z", "in_place", "BETA^BERT", "1", true, true},
        PathCase{"another_image_copied_over_it_with_cp_p", "listed", "z", "in_place", "ALPHA^ANNA", "7", true, true},
        PathCase{"another_patient_within_the_same_whole_second", "listed", "z", "whole_seconds", "BETA^BERT", "1", true,
                 true},
        PathCase{"the_copy_again", "copy", "", "anew", "ALPHA^ANNA", "1", false, true},
        PathCase{"the_copy_rewritten_with_its_bytes", "copy", "x", "anew", "ALPHA^ANNA", "1", false, true},
        PathCase{"the_copy_replaced_by_another_image", "copy", "z", "anew", "ALPHA^ANNA", "7", true, false},
        PathCase{"the_copy_replaced_by_other_bytes_of_its_uids", "copy", "z", "anew", "ALPHA^ANNA", "1", true, false},
        PathCase{"the_copy_rewritten_by_another_patient_with_touch_r", "copy", "z", "in_place", "BETA^BERT", "1", true,
                 false}),
    [](const auto& i) { return std::string(i.param.name); });

// Images that share one SOP Instance UID are told apart by reading each file once:
// the work grows with the files, not with their pairs.
TEST(IndexRowHelpers, ImagesOfOneUidReadEachFileOnce) {
  dicomfiles::TempFolder folder;
  constexpr int kImages = 300;
  TIndexRowTable rows;
  for (int n = 0; n < kImages; ++n) {
    const std::string path = folder / ("IM" + std::to_string(n));
    ASSERT_TRUE(dicomfiles::writeBytes(path, "image " + std::to_string(n % 200)));
    rows.push_back(imageRow(path, "S", "1"));
  }
  TIndexRowTable listed, again = rows;
  const uint64_t read = TFileDigest::FilesRead();
  int pumped = 0;
  TIndexRowReader::DropListedFiles(rows, listed, [&] { return ++pumped > 0; });
  EXPECT_EQ(TFileDigest::FilesRead() - read, uint64_t(kImages));
  // 200 images; the last hundred files are copies of the first hundred.
  ASSERT_EQ(rows.size(), 200u);
  for (int n = 0; n < 100; ++n) EXPECT_EQ(rows[size_t(n)].Copies.size(), 1u) << n;
  TIndexRowReader::DropListedFiles(again, rows);
  EXPECT_TRUE(again.empty());
  EXPECT_EQ(TFileDigest::FilesRead() - read, uint64_t(kImages));
}

// ---- content.inv ---------------------------------------------------------------

class ContentInv : public testing::Test {
protected:
  void SetUp() override {
    mkdir((folder / "SUB").c_str(), 0755);
    for (const char* name : {"IM1", "SUB/im2", "IM3", "IM4", "IM5", "IM6", "befund.bdt"})
      ASSERT_TRUE(dicomfiles::writeBytes(folder / name, "x"));
  }
  int32_t Read(const std::string& text, bool noReports = false, const char* name = "CONTENT.INV") {
    EXPECT_TRUE(dicomfiles::writeBytes(folder / name, text));
    return reader.ReadContentInv(folder.Path(), noReports);
  }

  dicomfiles::TempFolder folder;
  TIndexRowTable images, reports;
  TIndexRowReader reader{images, reports};
};

TEST_F(ContentInv, ReadsRecordsOfEveryFormUpToTheReportLine) {
  const std::string inv =
      "11\r\n" +
      // 13 separators, Windows-1252 text.
      Record({"M\xFCller^J\xFCrgen", "P1", "31.01.2012\xA7" "1.9", "2", "5", "im1", "24.11.1958", "CT", "M",
              "Thorax", "SOP1", "Serie A", "1", "SER1"}) + "\r\n" +
      // 12 separators: no Series Instance UID.
      Record({"Doe", "P2", "d", "3", "1", "sub\\IM2", "b", "CT", "F", "S", "SOP2", "Serie B", "0"}) + "\r\n" +
      // 11 separators: the text after the last one is lost.
      Record({"Doe", "P3", "d", "3", "2", "IM3", "b", "MR", "F", "S", "SOP3", "Lost"}) + "\r\n" +
      Record({"Roe", "P4", "01.02.2012\xA7" "7.7.7", "1", "1", "IM4", "b", "CR", "F", "S", "SOP4", "", "0", "U"}) +
      "\r\n" + Record({"Roe", "P4", "01.02.2012", "1", "2", "IM5", "b", "Cr", "F", "S", "SOP5", "", "0", "U"}) +
      "\r\n" + Record({"Roe", "P4", "d", "1", "3", "IM6", "b", "pr", "F", "S", "SOP6", "", "0", "U"}) + "\r\n" +
      Record({"Roe", "P4", "d", "1", "4", "IM6", "b", "ST", "F", "S", "SOP7", "", "0", "U"}) + "\r\n" +
      Record({"Roe", "P4", "d", "1", "5", "..\\outside", "b", "CT", "F", "S", "SOP8", "", "0", "U"}) + "\r\n" +
      Record({"Roe", "P4", "d", "1", "6", "/etc/passwd", "b", "CT", "F", "S", "SOP9", "", "0", "U"}) + "\r\n" +
      Record({"Roe", "P4", "d", "1", "1", "befund.bdt", "b", "UN", "F", "BEFUND_BDT", "R1", "", "0", "RS"}) +
      "\r\n" + Record({"Late", "P5", "d", "1", "1", "IM6", "b", "CT", "F", "S", "SOP10", "", "0", "U"}) + "\r\n";
  const int32_t first = IndexRowNumber;
  ASSERT_EQ(Read(inv), kRowsOk);
  const std::string f = folder.Path();
  auto n = [&](int k) { return std::to_string(first + k); };
  ASSERT_EQ(images.size(), 5u);
  EXPECT_EQ(Columns(images[0]), "M\xC3\xBCller^J\xC3\xBCrgen|P1|31.01.2012\xC2\xA7" "1.9|2|5|" + f +
                                    "/IM1|24.11.1958|CT|M|Thorax|" + n(0) + "|SOP1|Serie A|1|SER1");
  EXPECT_EQ(Columns(images[1]), "Doe|P2|d|3|1|" + f + "/SUB/im2|b|CT|F|S|" + n(1) + "|SOP2|Serie B|0|");
  EXPECT_EQ(Columns(images[2]), "Doe|P3|d|3|2|" + f + "/IM3|b|MR|F|S|" + n(2) + "|SOP3|||");
  // CR rows of a patient and day share one study.
  EXPECT_EQ(images[3].Column(2), "01.02.2012\xC2\xA7" "1");
  EXPECT_EQ(images[4].Column(2), "01.02.2012\xC2\xA7" "1");
  EXPECT_EQ(IndexRowNumber, first + 5);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(Columns(reports[0]), "Roe|P4|d|1|1|" + f + "/befund.bdt|b|UN|F|BEFUND_BDT|" + n(5) + "|UN|UN|UN|RS");
}

// Fault: content.inv birth dates were shown as they stood ("*19581124", "*1958-11-24").
// Its dates are read as every date of an index; the study key after "§" stays.
TEST_F(ContentInv, DatesAreReadAsEveryIndexDate) {
  const std::string inv =
      "2\r\n" +
      Record({"Doe John", "P1", "20240312\xA7" "1.9", "1", "1", "IM1", "19581124", "CT", "M", "S", "SOP1", "", "0",
              "U"}) +
      "\r\n" +
      Record({"Doe John", "P1", "2024-03-12", "1", "2", "IM3", "1958-11-24", "CT", "M", "S", "SOP2", "", "0", "U"}) +
      "\r\n";
  ASSERT_EQ(Read(inv), kRowsOk);
  ASSERT_EQ(images.size(), 2u);
  for (const TIndexRow& row : images) EXPECT_EQ(row.Column(IndexColumn::BirthDate), "24.11.1958");
  EXPECT_EQ(images[0].Column(IndexColumn::StudyDate), "12.03.2024\xC2\xA7" "1.9");
  EXPECT_EQ(images[1].Column(IndexColumn::StudyDate), "12.03.2024");
}

// A record finds its file by its name, else by the same name in other letter case (a file
// renamed in case only), unless another record names that file: then its own file is
// gone, and its row keeps the name as written, to show as missing. Fault: the gone IM3's
// row took im3, the file of the record after it.
TEST_F(ContentInv, ARecordFindsItsFileInOtherCaseUnlessAnotherRecordNamesIt) {
  unlink((folder / "IM3").c_str());
  ASSERT_TRUE(dicomfiles::writeBytes(folder / "im3", "x"));
  const std::string im3 = Record({"Doe", "P1", "d", "1", "3", "IM3", "b", "CT", "F", "S", "SOP3", "", "0", "U"});
  const std::string other = Record({"Doe", "P1", "d", "1", "4", "im3", "b", "CT", "F", "S", "SOP4", "", "0", "U"});
  const std::string f = folder.Path();
  ASSERT_EQ(Read("1\r\n" + im3 + "\r\n"), kRowsOk);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].Column(IndexColumn::FileName), f + "/im3");
  // The other record comes first or last.
  for (const std::string& records : {im3 + "\r\n" + other + "\r\n", other + "\r\n" + im3 + "\r\n"}) {
    images.clear();
    ASSERT_EQ(Read("2\r\n" + records), kRowsOk);
    ASSERT_EQ(images.size(), 2u);
    for (const TIndexRow& row : images) {
      const bool gone = row.Column(IndexColumn::SopInstanceUid) == "SOP3";
      EXPECT_EQ(row.Column(IndexColumn::FileName), f + (gone ? "/IM3" : "/im3"));
    }
  }
}

TEST_F(ContentInv, ReportsCanBeLeftOutAndStillEndTheReading) {
  const std::string report =
      Record({"Roe", "P4", "d", "1", "1", "befund.bdt", "b", "UN", "F", "BEFUND_BDT", "R1", "", "0", "RS"});
  const std::string image = Record({"Roe", "P4", "d", "1", "1", "IM1", "b", "CT", "F", "S", "SOP", "", "0", "U"});
  ASSERT_EQ(Read("2\n" + report + "\n" + image + "\n", true, "content.inv"), kRowsOk);
  EXPECT_TRUE(images.empty());
  EXPECT_TRUE(reports.empty());
}

struct CountCase {
  const char* name;
  const char* count;
  const char* end;  // after the last record
  int32_t result;
  size_t rows;
};
void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }

class InvCounts : public ContentInv, public testing::WithParamInterface<CountCase> {};

// Fault: a content.inv cut short (fewer records than its count, or its last record cut)
// was used in part: the images after the cut were never listed. It is not used at all.
TEST_P(InvCounts, BoundTheRecords) {
  const CountCase& c = GetParam();
  const std::string image = Record({"Roe", "P", "d", "1", "1", "IM1", "b", "CT", "F", "S", "SOP", "", "0", "U"});
  EXPECT_EQ(Read(std::string(c.count) + "\r\n" + image + "\r\n" + image + c.end), c.result);
  EXPECT_EQ(images.size(), c.rows);
}

INSTANTIATE_TEST_SUITE_P(Table, InvCounts,
                         testing::Values(CountCase{"zero", "0", "", kRowsOk, 0},
                                         CountCase{"one_before_a_cut_line", " 1 ", "", kRowsOk, 1},
                                         CountCase{"two", "2", "\r\n", kRowsOk, 2},
                                         CountCase{"two_the_last_without_cr", "2", "\n", kRowsOk, 2},
                                         CountCase{"last_line_cut", "2", "", kRowsCut, 0},
                                         CountCase{"beyond_the_lines", "3", "\r\n", kRowsCut, 0},
                                         CountCase{"not_a_number", "zwei", "\r\n", kRowsCannotRead, 0},
                                         CountCase{"empty", "", "", kRowsCannotRead, 0}),
                         [](const auto& i) { return std::string(i.param.name); });

// The lines after the report line are not read: a cut after it is no cut of what is used.
TEST_F(ContentInv, ACutAfterTheReportLineTakesNothingUsed) {
  const std::string report =
      Record({"Roe", "P4", "d", "1", "1", "befund.bdt", "b", "UN", "F", "BEFUND_BDT", "R1", "", "0", "RS"});
  const std::string image = Record({"Roe", "P4", "d", "1", "1", "IM1", "b", "CT", "F", "S", "SOP", "", "0", "U"});
  EXPECT_EQ(Read("5\r\n" + image + "\r\n" + report + "\r\n" + image.substr(0, 20)), kRowsOk);
  EXPECT_EQ(images.size(), 1u);
  EXPECT_EQ(reports.size(), 1u);
  EXPECT_EQ(Read("2\r\n" + image + "\r\n" + report.substr(0, 40)), kRowsCut);
}

struct LineEndCase {
  const char* name;
  const char* end;
};

void PrintTo(const LineEndCase& c, std::ostream* os) { *os << c.name; }

class InvLineEnds : public ContentInv, public testing::WithParamInterface<LineEndCase> {};

// Lone CR line ends used to give no rows, and an empty field in a record of
// the older form (12 separators) used to cost it its scout flag.
TEST_P(InvLineEnds, ReadOlderRecordsWithEmptyFields) {
  const std::string end = GetParam().end;
  const std::string older = Record({"Doe", "P", "d", "1", "1", "IM1", "b", "CT", "F", "", "SOP1", "", "1"});
  const std::string full = Record({"Doe", "P", "d", "1", "2", "IM3", "b", "CT", "F", "", "SOP2", "", "0", "U"});
  ASSERT_EQ(Read("2" + end + older + end + full + end), kRowsOk);
  ASSERT_EQ(images.size(), 2u);
  EXPECT_EQ(images[0].Column(IndexColumn::SopInstanceUid), "SOP1");
  EXPECT_EQ(images[0].Column(IndexColumn::IsScout), "1");
  EXPECT_EQ(images[0].Column(IndexColumn::SeriesInstanceUid), "");
  EXPECT_EQ(images[1].Column(IndexColumn::ImageNumber), "2");
  EXPECT_EQ(images[1].Column(IndexColumn::SeriesInstanceUid), "U");
}

INSTANTIATE_TEST_SUITE_P(Table, InvLineEnds,
                         testing::Values(LineEndCase{"cr_lf", "\r\n"}, LineEndCase{"lf", "\n"},
                                         LineEndCase{"cr_only", "\r"}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(ContentInv, MissingIndexIsAnError) {
  EXPECT_EQ(reader.ReadContentInv(folder.Path(), false), kRowsCannotRead);
  mkdir((folder / "content.inv").c_str(), 0755);
  EXPECT_EQ(reader.ReadContentInv(folder.Path(), false), kRowsCannotRead);
}

// ---- content.xml ---------------------------------------------------------------

TEST(ContentXml, ImageAndReportRows) {
  dicomfiles::TempFolder folder;
  ASSERT_TRUE(dicomfiles::writeBytes(folder / "IM1", "x"));
  auto dicom = [](const std::string& modality, const std::string& file, const std::string& date,
                  const std::string& study = "") {
    return "<dicom><patient><name>Doe^John</name><birthdate>" + date +
           "</birthdate><id>P1</id><sex>M</sex></patient><study><description>Thorax</description><studydate>"
           "20120131</studydate>" + study + "</study><series><description>Serie</description><seriesinstanceuid>1.2.3"
           "</seriesinstanceuid><seriesnumber>2</seriesnumber><modality>" +
           modality + "</modality></series><image><sopinstanceuid>1.2.3.4</sopinstanceuid><imagenumber>5"
                      "</imagenumber><scout>1</scout><filename>" +
           file + "</filename></image></dicom>\n";
  };
  ASSERT_TRUE(dicomfiles::writeBytes(
      folder / "CONTENT.XML",
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<content>\n" + dicom("CT", "im1", "") + dicom("pr", "a", "") +
          dicom("St", "b", "") + dicom("MR", "IM7", "19581124", "<studyinstanceuid> 1.2.9 </studyinstanceuid>") +
          "<report><patient><name>Doe^John</name><birthdate>19581124</birthdate><sex>M</sex></patient><study>"
          "<description>Befund</description><studydate>20120131</studydate></study><info><filename>Befund.rtf"
          "</filename></info></report>\n</content>\n"));
  TIndexRowTable images, reports;
  TIndexRowReader reader(images, reports);
  const int32_t first = IndexRowNumber;
  ASSERT_EQ(reader.ReadContentXml(folder.Path(), false), kRowsOk);
  const std::string f = folder.Path();
  ASSERT_EQ(images.size(), 2u);
  EXPECT_EQ(Columns(images[0]), "Doe^John|P1|31.01.2012|2|5|" + f + "/IM1||CT|M|Thorax|" +
                                    std::to_string(first) + "|1.2.3.4|Serie|1|1.2.3");
  EXPECT_EQ(images[1].Column(6), "24.11.1958");
  // The Study Instance UID follows the date as in the rows of the files: a study item is
  // one study, whatever reader made its rows.
  EXPECT_EQ(images[1].Column(2), "31.01.2012\xC2\xA7" "1.2.9");
  EXPECT_EQ(images[1].Column(5), f + "/IM7");  // not on the medium: as written
  ASSERT_EQ(reports.size(), 1u);
  const std::string n = std::to_string(first + 2);
  EXPECT_EQ(Columns(reports[0]),
            "Doe^John||31.01.2012|1|1|" + f + "/Befund.rtf|24.11.1958|UN|M|Befund|" + n + "|UN|UN|UN|" + n);
  EXPECT_EQ(IndexRowNumber, first + 3);

  dicomfiles::TempFolder empty;
  EXPECT_EQ(reader.ReadContentXml(empty.Path(), false), kRowsCannotRead);
}

// An index that lists no image counts as none: its reports wait for one.
TEST(ContentXml, AnIndexWithoutImagesAddsNoRow) {
  dicomfiles::TempFolder folder;
  ASSERT_TRUE(dicomfiles::writeBytes(
      folder / "content.xml",
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<content><dicom><patient><name>Doe</name></patient>"
      "<series><modality>PR</modality></series><image><filename>ps</filename></image></dicom><report><patient>"
      "<name>Doe</name></patient><info><filename>b.rtf</filename></info></report></content>\n"));
  TIndexRowTable images, reports;
  TIndexRowReader reader(images, reports);
  EXPECT_EQ(reader.ReadContentXml(folder.Path(), false), kRowsNoImage);
  EXPECT_TRUE(images.empty());
  EXPECT_TRUE(reports.empty());
}

// The stamp an entry keeps of the file: as it is, or with another size.
std::string stampOf(const std::string& path, int64_t sizeChange = 0) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return "<file><size>1</size><modified>1.000000000</modified></file>";
  char modified[64];
  std::snprintf(modified, sizeof modified, "%lld.%09ld", static_cast<long long>(info.st_mtim.tv_sec),
                static_cast<long>(info.st_mtim.tv_nsec));
  return "<file><size>" + std::to_string(info.st_size + sizeChange) + "</size><modified>" + modified +
         "</modified></file>";
}

// Fault: an index the viewer wrote was read without a look at its files: files of another
// patient copied over the listed ones were shown under the listed patient.
TEST(ContentXml, AnEntryCountsWhileItsFileIsTheOneItWasMadeFrom) {
  dicomfiles::TempFolder folder;
  for (const char* name : {"IM1", "IM2", "IM4"}) ASSERT_TRUE(dicomfiles::writeBytes(folder / name, "x"));
  const auto entry = [](const std::string& file, const std::string& stamp) {
    return "<dicom><patient><name>Doe^John</name></patient><series><seriesinstanceuid>1.2.3</seriesinstanceuid>"
           "<modality>CT</modality></series><image><sopinstanceuid>1.2.3." +
           file + "</sopinstanceuid><filename>" + file + "</filename></image>" + stamp + "</dicom>\n";
  };
  const std::string report =
      "<report><patient><name>Doe^John</name></patient><info><filename>b.rtf</filename></info></report>\n";
  const auto read = [&](const std::string& body, TIndexRowTable& images, TIndexRowTable& reports) {
    EXPECT_TRUE(dicomfiles::writeBytes(folder / "content.xml",
                                       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<content>\n" + body +
                                           "</content>\n"));
    TIndexRowReader reader(images, reports);
    return reader.ReadContentXml(folder.Path(), false);
  };
  const auto files = [&](const TIndexRowTable& rows) { return below(folder, rows); };

  // The viewer's own index: each file as it was listed, one gone since.
  const std::string fits = entry("IM1", stampOf(folder / "IM1")) + entry("IM2", stampOf(folder / "IM2")) +
                           entry("IM3", stampOf(folder / "IM3"));
  TIndexRowTable images, reports;
  EXPECT_EQ(read(fits + report, images, reports), kRowsOk);
  EXPECT_EQ(files(images), (std::vector<std::string>{"/IM1", "/IM2", "/IM3"}));  // IM3 is shown as missing
  EXPECT_EQ(files(reports), std::vector<std::string>{"/b.rtf"});
  EXPECT_TRUE(images[0].Identity.Known);
  EXPECT_EQ(images[0].Identity.PatientName, "Doe^John");
  EXPECT_EQ(images[0].Identity.SopUid, "1.2.3.IM1");

  // A file changed since: no row of it, nor of the reports; the folder is to be read anew.
  images.clear();
  reports.clear();
  EXPECT_EQ(read(fits + entry("IM4", stampOf(folder / "IM4", 1)) + report, images, reports), kRowsStale);
  EXPECT_EQ(files(images), (std::vector<std::string>{"/IM1", "/IM2", "/IM3"}));
  EXPECT_TRUE(reports.empty());

  // Another writer's index keeps no stamps: its entries are taken as they stand.
  images.clear();
  EXPECT_EQ(read(entry("IM1", "") + entry("IM4", ""), images, reports), kRowsOk);
  EXPECT_EQ(files(images), (std::vector<std::string>{"/IM1", "/IM4"}));
}

// ---- one file ------------------------------------------------------------------

class FileRows : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(store.AllocStore(), kStoreOk);
    Library().WireStore(store);
    reader.Attach(&store, &Library(), nullptr);
  }
  void TearDown() override { store.ClearStore(); }

  // Writes the image and reads it; the row it got, or an empty one.
  TIndexRow Add(const Image& image, const std::string& name = "f.dcm") {
    const std::string path = folder / name;
    EXPECT_TRUE(dicomfiles::write(image, path));
    const size_t before = images.size();
    uint64_t size = 0;
    EXPECT_EQ(reader.AddFileToList(path, size), kRowsOk);
    EXPECT_EQ(images.size(), before + 1);
    return images.size() > before ? images.back() : TIndexRow();
  }

  dicomfiles::TempFolder folder;
  TImageStore store;
  TIndexRowTable images, reports;
  TIndexRowReader reader{images, reports};
};

TEST_F(FileRows, RowOfAnImageFile) {
  Image image;
  image.description = "Thorax nativ 5";
  image.instanceNumber = "12";
  const int32_t number = ScanRowNumber;
  const TIndexRow row = Add(image);
  EXPECT_EQ(Columns(row), "Doe^John|P1|\xC2\xA7" "1.2.826.0.1.3680043.9.7433.8|7|12|" + (folder / "f.dcm") +
                              "||CT|||" + std::to_string(number) +
                              "|1.2.826.0.1.3680043.9.7433.9.1|Thorax nativ 5|0|1.2.826.0.1.3680043.9.7433.9");
  EXPECT_EQ(ScanRowNumber, number + 1);
  // The scratch image holds no file afterwards.
  EXPECT_EQ(store.FileMemory(0, 0), nullptr);
}

struct FileCase {
  const char* name;
  std::function<void(Image&)> change;
  int column;
  const char* text;
};
void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

class FileValues : public FileRows, public testing::WithParamInterface<FileCase> {};

TEST_P(FileValues, Column) {
  Image image;
  GetParam().change(image);
  EXPECT_EQ(Add(image).Column(GetParam().column), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FileValues,
    testing::Values(
        FileCase{"series_from_uid",
                 [](Image& i) {
                   i.seriesNumber.clear();
                   i.seriesUid = "1.2.826.7";
                 },
                 3, "7"},
        FileCase{"uid_without_dot",
                 [](Image& i) {
                   i.seriesNumber.clear();
                   i.seriesUid = "12345";
                 },
                 3, "999"},
        FileCase{"negative_series", [](Image& i) { i.seriesNumber = "-4"; }, 3, "4"},
        FileCase{"negative_image", [](Image& i) { i.instanceNumber = "-3"; }, 4, "3"},
        // Used to read "1e+05", which sorted before 99999.
        FileCase{"image_number_100000", [](Image& i) { i.instanceNumber = "100000"; }, 4, "100000"},
        FileCase{"image_number_fraction", [](Image& i) { i.instanceNumber = "2.5"; }, 4, "2.5"},
        FileCase{"short_description",
                 [](Image& i) {
                   i.description = "Kopf";
                   i.bodyPart = "HEAD";
                 },
                 12, "Kopf HEAD"},
        FileCase{"ten_characters_extended",
                 [](Image& i) {
                   i.description = "0123456789";
                   i.bodyPart = "CHEST";
                 },
                 12, "0123456789 CHEST"},
        // The caption is the whole name as the index gives it, without empty components
        // at its end.
        FileCase{"family_name_only", [](Image& i) { i.patientName = "Doe^"; }, 0, "Doe"},
        FileCase{"given_name_only", [](Image& i) { i.patientName = "^John"; }, 0, "^John"},
        FileCase{"middle_name_kept", [](Image& i) { i.patientName = "Doe^John^Maria^^"; }, 0, "Doe^John^Maria"}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(FileRows, TheRowKeepsThePatientAndImageItsFileNames) {
  Image image;
  image.patientName = "M\xFCller^J\xFCrgen^Maria";  // Latin-1
  const TIndexRow row = Add(image);
  const TFileIdentity& identity = row.Identity;
  EXPECT_TRUE(identity.Known);
  EXPECT_TRUE(identity.Whole);
  EXPECT_EQ(identity.PatientName, "M\xC3\xBCller^J\xC3\xBCrgen^Maria");
  EXPECT_EQ(identity.PatientId, "P1");
  EXPECT_EQ(identity.StudyUid, image.studyUid);
  EXPECT_EQ(identity.SeriesUid, image.seriesUid);
  EXPECT_EQ(identity.SopUid, image.sopUid);
}

TEST_F(FileRows, ValuesOfOneFileNeverReachTheNext) {
  Image first;
  first.description = "Lange Beschreibung";
  first.bodyPart = "CHEST";
  Add(first, "a.dcm");
  Image second;
  second.sopUid = "1.2.3";
  const TIndexRow row = Add(second, "b.dcm");
  EXPECT_EQ(row.Column(12), " ");
  EXPECT_EQ(row.Column(11), "1.2.3");
}

struct KindCase {
  const char* name;
  std::function<bool(const std::string& path)> write;
  const char* caption;  // null: no row
};
void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

class FileKinds : public FileRows, public testing::WithParamInterface<KindCase> {};

// Files without pixel data used to become rows (a text file an "UNKNOWN" patient, a
// header alone a patient " *"); a bare explicit VR dataset used to be refused.
TEST_P(FileKinds, OnlyImagesGetARow) {
  const std::string path = folder / "f.dcm";
  ASSERT_TRUE(GetParam().write(path));
  uint64_t size = 0;
  EXPECT_EQ(reader.AddFileToList(path, size), kRowsOk);
  if (!GetParam().caption) {
    EXPECT_TRUE(images.empty());
  } else {
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].Caption, GetParam().caption);
    EXPECT_EQ(images[0].Column(5), path);
    EXPECT_EQ(size, static_cast<uint64_t>(FileSize(path)));
  }
  EXPECT_EQ(store.FileMemory(0, 0), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FileKinds,
    testing::Values(
        KindCase{"text", [](const std::string& p) { return dicomfiles::writeBytes(p, "not DICOM at all"); }, nullptr},
        KindCase{"zeros", [](const std::string& p) { return dicomfiles::writeBytes(p, std::string(1 << 20, '\0')); },
                 nullptr},
        KindCase{"header_without_pixels",
                 [](const std::string& p) {
                   Image header;
                   header.noPixels = true;
                   return dicomfiles::write(header, p);
                 },
                 nullptr},
        KindCase{"image_without_name",
                 [](const std::string& p) {
                   Image unnamed;
                   unnamed.patientName.clear();
                   return dicomfiles::write(unnamed, p);
                 },
                 "UNKNOWN"},
        KindCase{"bare_explicit_dataset",
                 [](const std::string& p) {
                   DcmFileFormat file = dicomfiles::make(Image());
                   file.getDataset()->putAndInsertString(DCM_SpecificCharacterSet, "ISO_IR 100");
                   return file.getDataset()->saveFile(p.c_str(), EXS_LittleEndianExplicit).good();
                 },
                 "Doe^John"}),
    [](const auto& i) { return std::string(i.param.name); });

// A patient's name in its file, and the caption that its rows have.
struct CaptionCase {
  const char* name;
  const char* patient;
  const char* caption;
};
void PrintTo(const CaptionCase& c, std::ostream* os) { *os << c.name; }
class OneCaption : public FileRows, public testing::WithParamInterface<CaptionCase> {};

// Fault: the rows of a file read by the scan were captioned "family given", those of its
// index entry "family^given": one patient was two items of the browser, in a read-only
// folder whose index lists part of it, and once a refused file was listed. A file and
// its index entry give one caption.
TEST_P(OneCaption, AFileAndItsIndexEntryGiveOne) {
  QVSingletonHolder<QVConfigRepository>::Instance().registerDirectory(TQVPath(XLUMO_BIN_DIR "/"));
  Image image;
  image.patientName = GetParam().patient;
  const TIndexRow scanned = Add(image, "IM1");
  EXPECT_EQ(scanned.Caption, GetParam().caption);
  QVContentXML().buildIndex(TQVString(folder.Path()), TQVString("*.*"));
  TIndexRowTable indexed, reports;
  TIndexRowReader reader(indexed, reports);
  ASSERT_EQ(reader.ReadContentXml(folder.Path(), false), kRowsOk);
  ASSERT_EQ(indexed.size(), 1u);
  EXPECT_EQ(indexed[0].Caption, scanned.Caption);
}

INSTANTIATE_TEST_SUITE_P(
    Table, OneCaption,
    testing::Values(CaptionCase{"family_and_given", "Albers^Anna", "Albers^Anna"},
                    CaptionCase{"a_middle_name", "Albers^Anna^Maria", "Albers^Anna^Maria"},
                    CaptionCase{"empty_components_at_the_end", "Albers^Anna^^^", "Albers^Anna"},
                    CaptionCase{"given_names_of_two_words", "Albers^Anna Maria", "Albers^Anna Maria"},
                    CaptionCase{"none", "", "UNKNOWN"}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(FileRows, ReportsAndMissingFilesGetNoRow) {
  uint64_t size = 0;
  // Report names are not even opened.
  for (const char* name : {"befund.BDT", "Brief.Rtf", "befundrtf"})
    EXPECT_EQ(reader.AddFileToList(folder / name, size), kRowsOk) << name;
  EXPECT_EQ(reader.AddFileToList(folder / "missing.dcm", size), kRowsCannotRead);
  EXPECT_EQ(reader.AddFileToList(folder.Path(), size), kRowsCannotRead);
  EXPECT_TRUE(images.empty());
  EXPECT_TRUE(reports.empty());
}

// ---- the main window ----------------------------------------------------------

TEST(DataformRows, ReadersFillTheTablesOfTheMainWindow) {
  ResetCore();
  dicomfiles::TempFolder folder;
  ASSERT_TRUE(dicomfiles::write(Image(), folder / "IM1"));
  ASSERT_TRUE(dicomfiles::writeBytes(
      folder / "content.inv",
      "2\r\n" + Record({"Doe", "P", "d", "1", "1", "IM1", "b", "CT", "F", "S", "SOP", "", "0", "U"}) + "\r\n" +
          Record({"Doe", "P", "d", "1", "1", "b.bdt", "b", "UN", "F", "BEFUND_BDT", "R", "", "0", "U"}) + "\r\n"));
  TImageStore store;
  ASSERT_EQ(store.AllocStore(), kStoreOk);
  TNEWDATAFORM form(nullptr);
  uint64_t size = 0;
  // Without the store the file scan makes no rows.
  EXPECT_EQ(form.AddFileToList(folder / "IM1", size), kRowsNoMemory);
  EXPECT_EQ(form.ReadContentInv(folder.Path(), false), kRowsOk);
  EXPECT_EQ(form.lvTempList.size(), 1u);
  EXPECT_EQ(form.lvBDTList.size(), 1u);

  ASSERT_TRUE(form.RenderLib.LoadRenderLibrary(XLUMO_BIN_DIR, "CalyxorV.dll"));
  form.RenderLib.BindEntries();
  form.RenderLib.WireStore(store);
  form.AttachIndexStore(store);
  EXPECT_EQ(form.AddFileToList(folder / "IM1", size), kRowsOk);
  ASSERT_EQ(form.lvTempList.size(), 2u);
  EXPECT_EQ(form.lvTempList[1].Caption, "Doe^John");
  EXPECT_TRUE(FileExists(folder / "Thumb/IM1.bmp"));
  store.ClearStore();
}

}  // namespace

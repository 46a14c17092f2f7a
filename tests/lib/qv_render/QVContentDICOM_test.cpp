/*
 * Checks how QVContentDICOM turns a DICOM file into an entry of a content index and reads it back.
 * EntryTest supplies a program folder with the scout rules, a medium folder for the image and an
 * index whose place 0 takes the entry; leaf or a second QVContentDICOM then reads it. The geometry
 * table compares the numbers written, while the stamp table alters the file after its entry was
 * made and asks fileState for the verdict. The last tests cover entries with part of a stamp or
 * none, and files that give no entry.
 */
#include "ContentFixture.h"
#include "QVContentDICOM.h"
#include "QVContentXML.h"
#include "QVException.h"
#include "QVTagAddress.h"
#include "QVXMLDataset.h"
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace content_test;

// The order is that of GeometryCase::expected: three numbers of the position, three of the row
// direction, three of the column direction, two of the spacing. The test pairs them by place, so a
// name added here needs a value in each case and a larger count in none().
const char* const kGeometry[] = {"impospatx",    "impospaty",    "impospatz",    "imorientrowx",
                                 "imorientrowy", "imorientrowz", "imorientcolx", "imorientcoly",
                                 "imorientcolz", "pixelspacingx", "pixelspacingy"};

struct GeometryCase {
  const char* name;
  Values values;
  std::vector<std::string> expected;  // the eleven numbers as written
};
void PrintTo(const GeometryCase& c, std::ostream* os) { *os << c.name; }

std::vector<std::string> none() { return std::vector<std::string>(11); }

class EntryTest : public testing::Test {
protected:
  // Runs before the test body, so the rules are registered before an entry is made. The copy
  // throws if the rule file already exists; GoogleTest builds a new fixture, and with it a new
  // program folder object, for each test.
  void SetUp() override { registerShippedRules(program); }

  // The entry of a file written with the values, as it stands in an index.
  void writeEntry(const Values& values) {
    writeDicom(medium.file("IM1.dcm"), values);
    QVContentDICOM(medium.file("IM1.dcm")).writeToDataset(&index, 0);
  }
  TQVString leaf(const std::string& path) { return index.getValue(QVTagAddress("dicom/" + path, 0)); }

  TempFolder program;
  TempFolder medium;
  // Declared after medium because its initializer calls medium.file, and members are built in the
  // order of their declaration.
  QVXMLDataset index{TQVFilename(medium.file("content.xml"))};
};

// EntryTest is a testing::Test already, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class Geometry : public EntryTest, public testing::WithParamInterface<GeometryCase> {};

TEST_P(Geometry, IsWrittenAsSingleNumbers) {
  writeEntry(GetParam().values);
  std::vector<std::string> written;
  for (const char* name : kGeometry) written.push_back(leaf(std::string("image/") + name));
  EXPECT_EQ(written, GetParam().expected);
}

// A missing attribute leaves just its own places empty, but an unusable value empties all eleven:
// a position of two numbers, 1e39 (a float ends near 3.4e38) or an instance number that is no
// integer. In the first and last of these a valid spacing of 0.5 is lost as well. The retired tags
// step in when the current one is missing or empty, and an empty piece between two separators is
// skipped. 0.48828125 is written as 0.488281.
INSTANTIATE_TEST_SUITE_P(
    Table, Geometry,
    testing::Values(
        GeometryCase{"ct_slice", ctSlice(),
                     {"-125.5", "-130", "45.25", "1", "0", "0", "0", "1", "0", "0.488281", "0.488281"}},
        GeometryCase{"imager_pixel_spacing_only", {{DCM_ImagerPixelSpacing, "0.15\\0.15"}},
                     {"", "", "", "", "", "", "", "", "", "0.15", "0.15"}},
        GeometryCase{"older_tags_only",
                     {{DCM_RETIRED_ImagePosition, "1\\2\\3"},
                      {DCM_RETIRED_ImageOrientation, "0\\1\\0\\0\\0\\-1"}},
                     {"1", "2", "3", "0", "1", "0", "0", "0", "-1", "", ""}},
        GeometryCase{"empty_current_tag_falls_back",
                     {{DCM_ImagePositionPatient, ""}, {DCM_RETIRED_ImagePosition, "4\\5\\6"}},
                     {"4", "5", "6", "", "", "", "", "", "", "", ""}},
        GeometryCase{"empty_piece_between_separators", {{DCM_PixelSpacing, "0.5\\\\0.5"}},
                     {"", "", "", "", "", "", "", "", "", "0.5", "0.5"}},
        GeometryCase{"no_geometry", {}, none()},
        GeometryCase{"too_few_numbers",
                     {{DCM_ImagePositionPatient, "1\\2"}, {DCM_PixelSpacing, "0.5\\0.5"}}, none()},
        GeometryCase{"beyond_float", {{DCM_ImagePositionPatient, "1e39\\0\\0"}}, none()},
        GeometryCase{"instance_number_not_an_integer",
                     {{DCM_InstanceNumber, "n/a"}, {DCM_PixelSpacing, "0.5\\0.5"}}, none()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EntryTest, WritesTheFileValuesAsStored) {
  writeEntry({{DCM_PatientBirthDate, "19700102"},
              {DCM_PatientSex, "M"},
              {DCM_StudyDate, "20240131"},
              {DCM_StudyTime, "101500.25"},
              {DCM_AccessionNumber, "ACC1"},
              {DCM_SeriesNumber, "3"},
              {DCM_InstanceNumber, "n/a"},
              {DCM_ImageComments, "first\\second"},
              {DCM_SliceLocation, "-45.5"}});
  EXPECT_EQ(leaf("patient/name"), "Doe^John");
  EXPECT_EQ(leaf("patient/birthdate"), "19700102");
  EXPECT_EQ(leaf("patient/sex"), "M");
  EXPECT_EQ(leaf("study/studytime"), "101500.25");
  EXPECT_EQ(leaf("study/accnumber"), "ACC1");
  EXPECT_EQ(leaf("study/description"), "");
  EXPECT_EQ(leaf("series/seriesnumber"), "3");
  EXPECT_EQ(leaf("series/modality"), "CT");
  // The text is kept although it is no integer; in the geometry table the same value empties the
  // image geometry.
  EXPECT_EQ(leaf("image/imagenumber"), "n/a");
  EXPECT_EQ(leaf("image/comment"), "first\\second");
  EXPECT_EQ(leaf("image/slicelocation"), "-45.5");
  EXPECT_EQ(leaf("image/scout"), "0");
  EXPECT_EQ(leaf("image/filename"), "IM1.dcm");
}

TEST_F(EntryTest, KeepsThePathOnlyWhenMadeFromAFile) {
  writeDicom(medium.file("IM1.dcm"), localizer());
  QVContentDICOM made(medium.file("IM1.dcm"));
  EXPECT_EQ(made.getFilePath(), medium.file("IM1.dcm"));
  EXPECT_EQ(made.getScout(), "1");
  made.writeToDataset(&index, 0);

  QVContentDICOM read;
  EXPECT_TRUE(read.readFromDataset(&index, QVTagAddress("dicom", 0)));
  EXPECT_EQ(read.getFileName(), "IM1.dcm");
  EXPECT_EQ(read.getScout(), "1");
  // The entry names the file without its folder, so after reading it back the caller has to hand
  // the full path to fileState.
  EXPECT_EQ(read.getFilePath(), "");
}

std::string fileBytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Sets the file's modification time, keeping its access time.
void setModified(const std::string& file, time_t seconds, long nanoseconds) {
  // The first element is the access time, the second the modification time. The call also sets the
  // file's change time to the present, which it offers no way to choose; the cases that restore
  // the old modification time rely on that.
  const timespec times[2] = {{0, UTIME_OMIT}, {seconds, nanoseconds}};
  ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0) << file;
}

// What becomes of the file after its entry was made, and what the entry then says of it.
struct StampCase {
  const char* name;
  std::function<void(const std::string& file)> change;
  QVContentDICOM::FileState state;
};
void PrintTo(const StampCase& c, std::ostream* os) { *os << c.name; }
class Stamp : public EntryTest, public testing::WithParamInterface<StampCase> {};

// Fault: an index was taken for its files whatever became of them, and listed another
// patient's images under the patient it named.
TEST_P(Stamp, TellsWhetherTheFileIsTheOneTheEntryWasMadeFrom) {
  const StampCase& c = GetParam();
  const std::string file = medium.file("IM1.dcm");
  writeDicom(file);
  setModified(file, 1700000000, 250000000);
  QVContentDICOM(file).writeToDataset(&index, 0);
  EXPECT_EQ(leaf("file/modified"), "1700000000.250000000");
  EXPECT_EQ(leaf("file/size"), std::to_string(fs::file_size(file)));
  c.change(file);
  // The stamp goes through the index as it is written and read.
  QVContentDICOM read;
  ASSERT_TRUE(read.readFromDataset(&index, QVTagAddress("dicom", 0)));
  EXPECT_EQ(read.fileState(file), c.state);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Stamp,
    testing::Values(
        StampCase{"unchanged", [](const std::string&) {}, QVContentDICOM::FileState::Fits},
        StampCase{"another_patient_copied_over_it",
                  [](const std::string& f) { writeDicom(f, {{DCM_PatientName, "Other^Patient"}}); },
                  QVContentDICOM::FileState::Changed},
        StampCase{"touched", [](const std::string& f) { setModified(f, 1700000000, 250000001); },
                  QVContentDICOM::FileState::Changed},
        StampCase{"same_size_another_second", [](const std::string& f) { setModified(f, 1700000001, 250000000); },
                  QVContentDICOM::FileState::Changed},
        // Fault: a file rewritten in place, its time set to the whole second (as a copy on a
        // disc or a FAT stick keeps it), skipped the check of change time and inode number
        // where the file system keeps them.
        StampCase{"rewritten_with_whole_seconds_of_the_same_second",
                  [](const std::string& f) {
                    // Read first, because opening with trunc empties the file. Size, whole second
                    // and inode number stay the same here, which leaves the change time to give
                    // the rewriting away.
                    const std::string bytes = fileBytes(f);
                    std::ofstream(f, std::ios::binary | std::ios::trunc) << bytes;
                    setModified(f, 1700000000, 0);
                  },
                  QVContentDICOM::FileState::Changed},
        StampCase{"whole_seconds_of_another_second", [](const std::string& f) { setModified(f, 1700000001, 0); },
                  QVContentDICOM::FileState::Changed},
        // Fault: files copied with cp -a over the listed ones (another disc of the same
        // layout and dates) kept their size and time and were taken as the listed ones.
        StampCase{"copied_over_it_with_its_size_and_time",
                  [](const std::string& f) {
                    // Written in place, the file keeps its inode number, and its size and
                    // modification time match the entry to the nanosecond. Only the change time
                    // differs.
                    const std::string bytes = fileBytes(f);
                    std::ofstream(f, std::ios::binary | std::ios::trunc) << bytes;
                    setModified(f, 1700000000, 250000000);
                  },
                  QVContentDICOM::FileState::Changed},
        StampCase{"a_copy_with_its_size_and_time_renamed_into_its_place",
                  [](const std::string& f) {
                    // The copy is made while the original still exists, so it has an inode number
                    // of its own, and the rename carries that number to the listed name.
                    fs::copy_file(f, f + ".new");
                    setModified(f + ".new", 1700000000, 250000000);
                    fs::rename(f + ".new", f);
                  },
                  QVContentDICOM::FileState::Changed},
        StampCase{"gone", [](const std::string& f) { fs::remove(f); }, QVContentDICOM::FileState::Gone},
        StampCase{"a_folder_in_its_place",
                  [](const std::string& f) {
                    // create_directory cannot replace a file, so the name is freed first. A folder
                    // under the name counts as Gone, not as Changed.
                    fs::remove(f);
                    fs::create_directory(f);
                  },
                  QVContentDICOM::FileState::Gone}),
    [](const auto& info) { return std::string(info.param.name); });

// An entry of the earlier form keeps size and modification time only: it is checked by
// them, as it was, and wants the full stamp where the file system keeps it.
TEST_F(EntryTest, AnEntryOfTheEarlierFormIsCheckedAsBeforeAndWantsItsStamp) {
  const std::string file = medium.file("IM1.dcm");
  writeDicom(file);
  QVContentDICOM made(file);
  // The temporary folder's file system has to supply both the change time and the inode number,
  // since the Dated verdict below is about an entry that lacks them where they are to be had.
  EXPECT_FALSE(made.getFile().getChanged().empty());
  EXPECT_FALSE(made.getFile().getInode().empty());
  // Gives the verdict on an entry with size and modification time but neither change time nor
  // inode number. The size is a parameter so that a wrong one can be tried.
  const auto earlier = [&](const std::string& size) {
    QVXMLDataset index{TQVFilename(medium.file("earlier.xml"))};
    index.loadFromMemory("<content><dicom><patient><name>Doe^John</name></patient><image><filename>IM1.dcm"
                         "</filename></image><file><size>" + size + "</size><modified>" +
                             std::string(made.getFile().getModified()) + "</modified></file></dicom></content>",
                         "");
    QVContentDICOM read;
    EXPECT_TRUE(read.readFromDataset(&index, QVTagAddress("dicom", 0)));
    return read.fileState(file);
  };
  // A copy put in its place since would fit as well: what the file holds is checked when
  // it is loaded.
  const std::string bytes = fileBytes(file);
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
  const std::string modified = made.getFile().getModified();
  // Rewriting gave the file a new modification time, so the stamped one is put back. The text is
  // cut at the point: 1700000000.250000000 would give 1700000000 seconds and 250000000
  // nanoseconds.
  setModified(file, std::stoll(modified.substr(0, modified.find('.'))), std::stol(modified.substr(modified.find('.') + 1)));
  EXPECT_EQ(earlier(made.getFile().getSize()), QVContentDICOM::FileState::Dated);
  // No DICOM file written here has a size of 1, as the preamble alone takes 128 bytes. The wrong
  // size leads to Changed even though the modification time fits.
  EXPECT_EQ(earlier("1"), QVContentDICOM::FileState::Changed);
}

TEST_F(EntryTest, AnEntryOfAnotherWriterKeepsNoStamp) {
  writeDicom(medium.file("IM1.dcm"));
  QVXMLDataset other{TQVFilename(medium.file("other.xml"))};
  other.loadFromMemory(
      "<content><dicom><patient><name>Doe^John</name></patient><image><filename>IM1.dcm</filename></image>"
      "</dicom></content>",
      "");
  QVContentDICOM read;
  ASSERT_TRUE(read.readFromDataset(&other, QVTagAddress("dicom", 0)));
  EXPECT_EQ(read.fileState(medium.file("IM1.dcm")), QVContentDICOM::FileState::Unstamped);
  // Without a stamp there is nothing to compare, so the verdict is Unstamped even where no file
  // exists, and not Gone.
  EXPECT_EQ(read.fileState(medium.file("missing.dcm")), QVContentDICOM::FileState::Unstamped);
}

TEST_F(EntryTest, AFileThatIsNotReadableDICOMGivesNoEntry) {
  medium.write("text.dcm", "plain text, no DICOM");
  // The constructor itself throws, so no object is left whose writeToDataset could put an entry
  // into the index.
  EXPECT_THROW(QVContentDICOM(medium.file("text.dcm")), QVException);
  EXPECT_THROW(QVContentDICOM(medium.file("missing.dcm")), QVException);
}

}  // namespace

#include "ContentFixture.h"
#include "QVContentDICOM.h"
#include "QVContentXML.h"
#include "QVException.h"
#include "QVTagAddress.h"
#include "QVXMLDataset.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace content_test;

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
  void SetUp() override { registerShippedRules(program); }

  // The entry of a file written with the values, as it stands in an index.
  void writeEntry(const Values& values) {
    writeDicom(medium.file("IM1.dcm"), values);
    QVContentDICOM(medium.file("IM1.dcm")).writeToDataset(&index, 0);
  }
  TQVString leaf(const std::string& path) { return index.getValue(QVTagAddress("dicom/" + path, 0)); }

  TempFolder program;
  TempFolder medium;
  QVXMLDataset index{TQVFilename(medium.file("content.xml"))};
};

class Geometry : public EntryTest, public testing::WithParamInterface<GeometryCase> {};

TEST_P(Geometry, IsWrittenAsSingleNumbers) {
  writeEntry(GetParam().values);
  std::vector<std::string> written;
  for (const char* name : kGeometry) written.push_back(leaf(std::string("image/") + name));
  EXPECT_EQ(written, GetParam().expected);
}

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
  EXPECT_EQ(read.getFilePath(), "");
}

TEST_F(EntryTest, AFileThatIsNotReadableDICOMGivesNoEntry) {
  medium.write("text.dcm", "plain text, no DICOM");
  EXPECT_THROW(QVContentDICOM(medium.file("text.dcm")), QVException);
  EXPECT_THROW(QVContentDICOM(medium.file("missing.dcm")), QVException);
}

}  // namespace

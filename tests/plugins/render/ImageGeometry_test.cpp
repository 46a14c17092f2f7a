/*
 * Builds small DICOM files in memory, passes them to the plugin's P_ functions and compares
 * labels, densities, scout flags, scan lines and display greys with values worked out by hand. In
 * the image tests a dataset becomes bytes, a Handle opens them, and an entry fills the caller's
 * buffer, record or bitmap. The scan line test needs no file: it fills a geometry record and
 * catches the drawn line through a callback. Default colours and the display table are set without
 * a handle and stay in force for later calls.
 */
#include "DicomFixture.h"
#include "RenderRecords.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace {

using fixture::Handle;

std::vector<uint8_t> withElement(const DcmTagKey& tag, const char* value, fixture::Image image = {}) {
  DcmFileFormat file = fixture::make(image);
  if (value) file.getDataset()->putAndInsertString(tag, value);
  return fixture::bytes(file);
}

// The first three cosines point to the right edge and the last three to the bottom; the opposite
// edges get the opposite letters. Axial has +x to the right, so L right and R left, and +y
// downwards, so P bottom and A top.
struct OrientationCase {
  const char* name;
  const char* orientation;
  const char* top;
  const char* bottom;
  const char* left;
  const char* right;
};
void PrintTo(const OrientationCase& c, std::ostream* os) { *os << c.name; }

class Orientation : public testing::TestWithParam<OrientationCase> {};

TEST_P(Orientation, LabelsTheFourEdges) {
  const OrientationCase& c = GetParam();
  Handle h(withElement(DCM_ImageOrientationPatient, c.orientation));
  char labels[256], text[256];
  // Stale bytes make a missing terminator show, because EXPECT_STREQ would then run on into the
  // z's.
  std::memset(text, 'z', sizeof text);
  ASSERT_EQ(P_GetPatOrientation(h.get(), labels, text), RL_OK);
  // labels holds four strings in slots of 8 bytes: top, bottom, left, right.
  EXPECT_STREQ(labels, c.top);
  EXPECT_STREQ(labels + 8, c.bottom);
  EXPECT_STREQ(labels + 16, c.left);
  EXPECT_STREQ(labels + 24, c.right);
  EXPECT_STREQ(text, c.orientation);
}

// Letters go by falling size of the component, and a zero gives none. The row 0.8, 0.1, 0.59 of
// double_oblique reads LHP at the right, while its column 0, 0.99, -0.14 reads PF at the bottom.
INSTANTIATE_TEST_SUITE_P(
    Table, Orientation,
    testing::Values(OrientationCase{"axial", "1\\0\\0\\0\\1\\0", "A", "P", "R", "L"},
                    OrientationCase{"coronal", "1\\0\\0\\0\\0\\-1", "H", "F", "R", "L"},
                    OrientationCase{"sagittal", "0\\1\\0\\0\\0\\-1", "H", "F", "A", "P"},
                    OrientationCase{"oblique", "0.866\\0.5\\0\\-0.5\\0.866\\0", "AL", "PR", "RA", "LP"},
                    OrientationCase{"double_oblique", "0.8\\0.1\\0.59\\0\\0.99\\-0.14", "AH", "PF", "RFA", "LHP"}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(Orientation, FallsBackToPatientOrientationOrFails) {
  // The two values name the right and the bottom edge, so the top is the opposite of FL, letter by
  // letter: HR.
  Handle given(withElement(DCM_PatientOrientation, "P\\FL"));
  char labels[256], text[256];
  ASSERT_EQ(P_GetPatOrientation(given.get(), labels, text), RL_OK);
  EXPECT_STREQ(labels, "HR");
  EXPECT_STREQ(labels + 24, "P");
  Handle none(withElement(DCM_PatientOrientation, nullptr));
  EXPECT_LT(P_GetPatOrientation(none.get(), labels, text), 0);
}

TEST(Density, MeasuresModalityValuesInTheClippedRegion) {
  fixture::Image image;
  image.rows = 2, image.columns = 3;
  image.values = {0, 10, 20, 30, 40, 50};
  image.slope = 2, image.intercept = -1024;
  Handle h(fixture::bytes(image));
  TConvertParams cp{};
  TWindowParams wp{};
  // From column 1, row 0 the image keeps 10, 20, 40 and 50. Times 2 minus 1024 they are -1004,
  // -984, -944 and -924, with the mean -964.
  TDensityRecord r{1, 0, 1, 5, 5, 0, 0, 0, 0, 0};  // runs past the right and bottom edges
  ASSERT_EQ(P_Density(h.get(), &cp, &wp, &r), RL_OK);
  EXPECT_EQ(r.Count, 4);
  EXPECT_EQ(r.Minimum, -1004);
  EXPECT_EQ(r.Maximum, -924);
  EXPECT_FLOAT_EQ(r.Mean, -964.0f);
  // The region misses the image altogether: still RL_OK, and fields preset to 5 must not come back
  // as results.
  TDensityRecord outside{7, 7, 1, 2, 2, 0, 5, 0, 5, 5};
  ASSERT_EQ(P_Density(h.get(), &cp, &wp, &outside), RL_OK);
  EXPECT_EQ(outside.Minimum, 0);
  EXPECT_EQ(outside.Maximum, 0);
  EXPECT_EQ(outside.Mean, 0.0f);
}

// 32-bit unsigned values above the int32 range used to overflow the record.
TEST(Density, ThirtyTwoBitUnsignedValuesSaturate) {
  fixture::Image image;
  image.rows = 1, image.columns = 3;
  image.bitsAllocated = 32;
  image.signedPixels = false;
  image.values = {7, static_cast<int32_t>(0x90000000u), static_cast<int32_t>(0xFFFFFFFFu)};
  Handle h(fixture::bytes(image));
  TConvertParams cp{};
  TWindowParams wp{};
  TDensityRecord r{0, 0, 1, 3, 1, 0, 0, 0, 0, 0};
  ASSERT_EQ(P_Density(h.get(), &cp, &wp, &r), RL_OK);
  EXPECT_EQ(r.Count, 3);
  EXPECT_EQ(r.Minimum, 7);
  EXPECT_EQ(r.Maximum, INT32_MAX);
  // The mean comes from the unclamped values, about 2236962135, though Maximum stops at INT32_MAX.
  // Starting the sum with 7.0 keeps it in double, and the tolerance covers single precision, whose
  // step is 256 here.
  EXPECT_NEAR(r.Mean, (7.0 + 0x90000000u + 0xFFFFFFFFu) / 3, 1e3);
}

struct ScoutCase {
  const char* name;
  const char* imageType;  // null: no Image Type
  int16_t scout;
};
void PrintTo(const ScoutCase& c, std::ostream* os) { *os << c.name; }
class Scout : public testing::TestWithParam<ScoutCase> {};
TEST_P(Scout, FollowsTheScoutRuleFile) {
  Handle h(withElement(DCM_ImageType, GetParam().imageType));
  EXPECT_EQ(P_IsScout(h.get()), GetParam().scout);
}
INSTANTIATE_TEST_SUITE_P(ImageType, Scout, testing::Values(
    ScoutCase{"localizer", "ORIGINAL\\PRIMARY\\LOCALIZER", 1},
    ScoutCase{"scout", "DERIVED\\SECONDARY\\SCOUT", 1},
    ScoutCase{"topogram", "ORIGINAL\\PRIMARY\\TOPOGRAM", 1},
    ScoutCase{"axial", "ORIGINAL\\PRIMARY\\AXIAL", 0},
    ScoutCase{"absent", nullptr, 0}),
    [](const auto& i) { return std::string(i.param.name); });

struct Line {
  int32_t x1, y1, x2, y2;
  uint32_t colour;
  int32_t width;
  int calls = 0;
};

void record(void* context, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour, int32_t width) {
  // The old count is read before the assignment replaces the whole struct, so calls adds up over
  // several lines while the other fields show the last one.
  auto* l = static_cast<Line*>(context);
  *l = Line{x1, y1, x2, y2, colour, width, l->calls + 1};
}

TEST(ScanLines, AxialSliceOnACoronalLocalizerIsHorizontal) {
  auto record_ = std::make_unique<TScoutLineRecord>();
  TScoutLineRecord& rec = *record_;
  std::memset(&rec, 0, sizeof rec);
  // Coronal localizer 100 x 100 pixels of 2 mm, top edge at z = 100, x from -100.
  rec.Target.Columns = rec.Target.Rows = 100;
  rec.Target.Geometry = TImageGeometry{{-100, 0, 100}, {1, 0, 0, 0, 0, -1}, 2, 2};
  // Axial slice at z = 40: 60 mm below the top, row 30.
  rec.Reference.Columns = rec.Reference.Rows = 512;
  rec.Reference.Geometry = TImageGeometry{{-100, -100, 40}, {1, 0, 0, 0, 1, 0}, 0.5, 0.5};
  Line line{};
  TScanLineSink sink{&line, record};
  // The second colour is the one this line takes, as the later 0x00FF00 shows. Here it equals the
  // transparent key and has to be replaced.
  P_SetDefaultColors(0xFF0000, 0xFF00FF, 0x8080);
  const int16_t none[3] = {0, 0, 0};
  ASSERT_EQ(P_AddScanLines(&sink, &rec, 0, 0, 0, 0, 0, 0, 0, 12, 8, 2, 0, 1.0f, 1.0f, none), RL_OK);
  EXPECT_EQ(line.calls, 1);
  EXPECT_EQ(line.y1, 31);  // pixel centre 30.5 rounds up
  EXPECT_EQ(line.y2, 31);
  // min and max leave the drawing direction open. The slice is wider than the localizer, so the
  // ends are the centres of columns 0 and 99, 0.5 and 99.5, rounded up.
  EXPECT_EQ(std::min(line.x1, line.x2), 1);
  EXPECT_EQ(std::max(line.x1, line.x2), 100);
  EXPECT_EQ(line.width, 2);
  EXPECT_NE(line.colour, 0xFF00FFu);  // never the caller's transparent key

  // Shown turned a quarter to the right and at half size, the line is vertical.
  const int16_t turned[3] = {0, 0, 90};
  P_SetDefaultColors(0xFF0000, 0x00FF00, 0x8080);
  ASSERT_EQ(P_AddScanLines(&sink, &rec, 0, 0, 0, 0, 0, 0, 0, 12, 8, 1, 0, 0.5f, 0.5f, turned), RL_OK);
  EXPECT_EQ(line.x1, line.x2);
  EXPECT_EQ(line.x1, 35);  // (99 - 30 + 0.5) / 2
  EXPECT_EQ(line.colour, 0x00FF00u);

  // A parallel plane gives no line.
  rec.Reference.Geometry = rec.Target.Geometry;
  rec.Reference.Geometry.Position[1] = 10;
  EXPECT_LT(P_AddScanLines(&sink, &rec, 0, 0, 0, 0, 0, 0, 0, 12, 8, 1, 0, 1.0f, 1.0f, none), 0);
  EXPECT_EQ(line.calls, 2);
}

TEST(DisplayLut, ReadsTablesAndShapesTheGreyLevels) {
  const std::string path = std::string(P_tmpdir) + "/render_lut_" + std::to_string(getpid()) + ".dat";
  {
    std::ofstream out(path, std::ios::binary);
    out.write("XLUT\x01\x02", 6);
    // Table 0 inverts and table 1 passes greys through. -1000 lies below the window of -50 to 50
    // and gives grey 0, which shows as 255 with table 0 and as 0 with table 1.
    for (int i = 0; i < 256; ++i) out.put(static_cast<char>(255 - i));
    for (int i = 0; i < 256; ++i) out.put(static_cast<char>(i));
  }
  EXPECT_EQ(P_ReadLUT(1, "/no/such/folder/crtlutL.dat"), RL_ERR_FILE);
  ASSERT_EQ(P_ReadLUT(1, path.c_str()), RL_OK);
  std::remove(path.c_str());
  EXPECT_LT(P_SetLUTIndex(2), 0);
  ASSERT_EQ(P_SetLUTIndex(0), RL_OK);
  fixture::Image image;
  image.rows = 1, image.columns = 2;
  image.values = {-1000, 1000};
  Handle h(fixture::bytes(image));
  fixture::Bitmap b;
  TConvertParams cp{};
  TWindowParams wp{};
  wp.Centre = 0, wp.Width = 100;
  ASSERT_EQ(P_ChangeCW(h.get(), &b.bmp, &cp, &wp), RL_OK);
  EXPECT_EQ(b.grey(0, 0), 255);
  ASSERT_EQ(P_SetLUTIndex(1), RL_OK);
  ASSERT_EQ(P_ChangeCW(h.get(), &b.bmp, &cp, &wp), RL_OK);
  EXPECT_EQ(b.grey(0, 0), 0);
}

}  // namespace

namespace {

// The program folder's generated data: the error image converts, the tables read.
TEST(ProgramData, ErrorImageAndLookupTables) {
  const std::string bin = XLUMO_BIN_DIR;
  EXPECT_EQ(P_ReadLUT(1, (bin + "/crtlutL.dat").c_str()), RL_OK);
  EXPECT_EQ(P_SetLUTIndex(1), RL_OK);
  EXPECT_EQ(P_SetLUTIndex(0), RL_OK);
  std::ifstream in(bin + "/error.dcm", std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration.
  std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Handle h(std::move(data));
  fixture::Bitmap b;
  TConvertParams cp{};
  TWindowParams wp{};
  EXPECT_EQ(P_ChangeCW(h.get(), &b.bmp, &cp, &wp), RL_OK);
  EXPECT_EQ(b.bmp.Width, 256);
  P_SetLUTIndex(1);
}

}  // namespace

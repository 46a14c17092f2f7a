/*
 * Builds small DICOM files in memory, opens them through a Handle and checks what the header
 * queries give back: a whole record, one element as text or as a number, or a lookup table from a
 * sequence item. Two builders supply most inputs, one for a patient header and one for a lookup
 * table; other tests edit the fixture's dataset directly before turning it into bytes. Output
 * variables are often filled with a marker value first, so that a failed call or a write too far
 * shows up. Text results are compared as UTF-8, whatever character set the file declares.
 */
#include "DicomFixture.h"
#include "RenderRecords.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcitem.h>
#include <dcmtk/dcmdata/dcrleerg.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/dcmdata/dcvrobow.h>
#include <dcmtk/dcmdata/dcvrus.h>
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>

namespace {

using fixture::Handle;

// The name and description bytes are stored as given, so the caller must already have encoded them
// in the named charset; null means that no character set is put in here. Rows and columns differ
// (3 and 5) so that swapping them would be noticed, and the series description is present but
// empty, which the queries must tell from absent.
std::vector<uint8_t> headerFile(const char* charset, const char* name, const char* description) {
  fixture::Image image;
  image.modality = "MR";
  image.rows = 3;
  image.columns = 5;
  DcmFileFormat file = fixture::make(image);
  DcmDataset* d = file.getDataset();
  if (charset) d->putAndInsertString(DCM_SpecificCharacterSet, charset);
  d->putAndInsertString(DCM_PatientName, name);
  d->putAndInsertString(DCM_PatientSex, "F");
  d->putAndInsertString(DCM_PatientBirthDate, "19700131");
  d->putAndInsertString(DCM_StudyDate, "20120131");
  d->putAndInsertString(DCM_StudyDescription, description);
  d->putAndInsertString(DCM_InstanceNumber, "-3");
  d->putAndInsertString(DCM_AcquisitionNumber, "7");
  d->putAndInsertString(DCM_ImageType, "ORIGINAL\\PRIMARY\\AXIAL");
  d->putAndInsertString(DCM_SeriesDescription, "");
  return fixture::bytes(file);
}

TEST(HeaderInfo, FillsTheRecordFromTheHeader) {
  // The literal is split after \xE4 because a hex escape takes in all hex digits that follow, and
  // the d and e of "del" would become part of it.
  Handle h(headerFile(nullptr, "M\xFC" "ller^J\xFCrgen^^Dr.", "Sch\xE4" "del"));
  THeaderInfo info{};
  ASSERT_EQ(P_GetDOHeaderInfoEx(h.get(), &info, 0), RL_OK);
  EXPECT_STREQ(info.PatientID, "P1");
  EXPECT_STREQ(info.PatientName, "Müller^Jürgen^^Dr.");  // no character set: Latin-1
  EXPECT_STREQ(info.LastName, "Müller");
  EXPECT_STREQ(info.FirstName, "Jürgen");
  EXPECT_STREQ(info.Sex, "F");
  EXPECT_STREQ(info.BirthDate, "31.01.1970");
  EXPECT_STREQ(info.StudyDate, "31.01.2012");
  EXPECT_STREQ(info.Modality, "MR");
  EXPECT_STREQ(info.StudyDescription, "Schädel");
  EXPECT_FLOAT_EQ(info.ImageNumber, -3.0f);
  // headerFile stores this 7 as the Acquisition Number.
  EXPECT_EQ(info.HeaderValue, 7);
  EXPECT_EQ(info.Columns, 5);
  EXPECT_EQ(info.Rows, 3);
  EXPECT_EQ(info.BitsAllocated, 16);
}

TEST(HeaderInfo, DecodesTheCharacterSetAndCutsAtCharacterBoundaries) {
  // One character here plus 200 from the loop make 201, or 402 bytes, far more than the field
  // holds.
  std::string longName = "\xC3\xA4";  // UTF-8 a-umlaut, repeated past the field
  for (int i = 0; i < 200; ++i) longName += "\xC3\xA4";
  Handle utf8(headerFile("ISO_IR 192", ("Stra\xC3\x9F" "e^" + longName).c_str(), "x"));
  THeaderInfo info{};
  ASSERT_EQ(P_GetDOHeaderInfoEx(utf8.get(), &info, 0), RL_OK);
  EXPECT_STREQ(info.LastName, "Straße");
  const size_t n = std::strlen(info.FirstName);
  EXPECT_EQ(n, 128u);  // 64 whole characters of two bytes in a field of 129
  // The last two bytes must be a whole character, so the one before the last is the lead byte
  // 0xC3. A cut at 127 bytes would leave 0xA4 in this place.
  EXPECT_EQ(static_cast<unsigned char>(info.FirstName[n - 2]), 0xC3u);

  // The record still holds the previous file's values, so this call must overwrite them. In this
  // set a letter's code point is the byte plus 0x360: 0xC8 becomes U+0428, the first letter
  // expected below.
  Handle cyrillic(headerFile("ISO_IR 144", "\xC8\xE0\xD0\xDD", "x"));  // Latin/Cyrillic
  ASSERT_EQ(P_GetDOHeaderInfoEx(cyrillic.get(), &info, 0), RL_OK);
  EXPECT_STREQ(info.PatientName, "Шран");
}

TEST(HeaderInfo, RejectsWhatIsNoDicomAndLeavesTheRecord) {
  // 400 bytes reach well past offset 128, where a DICOM file carries its DICM mark, so the content
  // and not the length is what fails here.
  Handle text(std::vector<uint8_t>(400, 'x'));
  THeaderInfo info{};
  std::strcpy(info.PatientName, "kept");
  EXPECT_LT(P_GetDOHeaderInfoEx(text.get(), &info, 0), 0);
  EXPECT_STREQ(info.PatientName, "kept");
  Handle empty(std::vector<uint8_t>{});
  EXPECT_LT(P_GetDOHeaderInfoEx(empty.get(), &info, 0), 0);
  EXPECT_LT(P_GetDOHeaderInfoEx(nullptr, &info, 0), 0);
  EXPECT_LT(P_GetDOHeaderInfoEx(text.get(), nullptr, 0), 0);
}

// Replaces the element by one of VR UN with the same bytes.
void storeAsUnknown(DcmDataset& d, const DcmTagKey& tag, const std::string& bytes) {
  // The dataset owns the element once it is inserted, so nothing deletes it here. OFTrue lets it
  // take the place of an element with the same tag.
  auto* element = new DcmOtherByteOtherWord(DcmTag(tag, EVR_UN));
  element->putUint8Array(reinterpret_cast<const Uint8*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
  d.insert(element, OFTrue);
}

// Standard attributes stored as UN used to read as "not text".
TEST(HeaderInfo, ReadsTextAttributesStoredAsUnknown) {
  DcmFileFormat file = fixture::make(fixture::Image{});
  DcmDataset& d = *file.getDataset();
  // The character set is itself stored as UN, so the name below decodes properly only if this
  // element is read as text first.
  storeAsUnknown(d, DCM_SpecificCharacterSet, "ISO_IR 144");
  // The trailing space pads the value to an even ten bytes and must not appear in the result.
  storeAsUnknown(d, DCM_PatientName, "\xC8\xE0\xD0\xDD^Ivan ");
  storeAsUnknown(d, DCM_PatientID, "P7");
  storeAsUnknown(d, DCM_Modality, "MR");
  // The explicit length 2 is needed because the second byte is zero and would end a plain C
  // string.
  storeAsUnknown(d, DCM_Rows, std::string("\x04\x00", 2));  // binary in the dictionary
  Handle h(fixture::bytes(file));
  THeaderInfo info{};
  ASSERT_EQ(P_GetDOHeaderInfoEx(h.get(), &info, 0), RL_OK);
  EXPECT_STREQ(info.PatientName, "Шран^Ivan");
  EXPECT_STREQ(info.LastName, "Шран");
  EXPECT_STREQ(info.PatientID, "P7");
  EXPECT_STREQ(info.Modality, "MR");
  char text[32];
  // Rows stored with its own VR does read as text, as the "number" case further down shows; stored
  // as UN it is refused.
  EXPECT_EQ(P_GetDOString(h.get(), 0x0028, 0x0010, text, sizeof text), RL_ERR_NOT_TEXT);
}

// charset and bytes go into the file unchanged; text is the expected result in UTF-8.
struct NameCase {
  const char* name;
  const char* charset;
  const char* bytes;
  const char* text;
};

// GoogleTest calls this to show the parameter; otherwise it would print the raw bytes of the
// struct, which are pointers.
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class PersonName : public testing::TestWithParam<NameCase> {};

// Multi-byte ISO 2022 sets used to show escape bytes and Latin-1 mojibake.
TEST_P(PersonName, DecodesCodeExtensions) {
  const NameCase& c = GetParam();
  DcmFileFormat file = fixture::make(fixture::Image{});
  file.getDataset()->putAndInsertString(DCM_SpecificCharacterSet, c.charset);
  file.getDataset()->putAndInsertString(DCM_PatientName, c.bytes);
  Handle h(fixture::bytes(file));
  char text[256];
  ASSERT_GE(P_GetDOString(h.get(), 0x0010, 0x0010, text, sizeof text), 0);
  EXPECT_STREQ(text, c.text);
}

// A charset that starts with a backslash has an empty first value, meaning the default set, and
// the second value adds one reached by escapes. ESC $ B switches to two-byte characters, so ";3"
// is 山, and ESC ( B returns to ASCII. The switch is repeated after each ^ and =, because these
// delimiters reset the active set. In the unreadable case a single byte 0x21 is left where two are
// needed; the escape is dropped and the byte shows as "!". The last case loses both 0x01 and the
// tab.
INSTANTIATE_TEST_SUITE_P(
    Table, PersonName,
    testing::Values(
        NameCase{"japanese", "\\ISO 2022 IR 87",
                 "Yamada^Tarou=\033$B;3ED\033(B^\033$BB@O:\033(B=\033$B$d$^$@\033(B^\033$B$?$m$&\033(B",
                 "Yamada^Tarou=山田^太郎=やまだ^たろう"},
        NameCase{"half_width_katakana", "ISO 2022 IR 13\\ISO 2022 IR 87",
                 "\xD4\xCF\xC0\xDE^\xC0\xDB\xB3=\033$B;3ED\033(J^\033$BB@O:\033(J=\033$B$d$^$@\033(J^\033$B$?$m$&\033(J",
                 "ﾔﾏﾀﾞ^ﾀﾛｳ=山田^太郎=やまだ^たろう"},
        NameCase{"japanese_supplementary_set", "ISO 2022 IR 6\\ISO 2022 IR 87\\ISO 2022 IR 159",
                 "Kanji=\033$B;3\033(B\033$(D\x22\x2F\033(B", "Kanji=山˘"},
        NameCase{"trailing_empty_groups", "\\ISO 2022 IR 87", "Yamada^Tarou==", "Yamada^Tarou=="},
        NameCase{"korean", "\\ISO 2022 IR 149",
                 "Hong^Gildong=\033$)C\373\363^\033$)C\321\316\324\327=\033$)C\310\253^\033$)C\261\346\265\277",
                 "Hong^Gildong=洪^吉洞=홍^길동"},
        NameCase{"chinese", "\\ISO 2022 IR 58", "Zhang^XiaoDong=\033$)A\325\305^\033$)A\320\241\266\253=",
                 "Zhang^XiaoDong=张^小东="},
        NameCase{"unreadable_keeps_no_escape", "\\ISO 2022 IR 87", "Abc\033$B\x21", "Abc!"},
        NameCase{"unknown_set_keeps_no_control", "ISO_IR 999", "A\x01" "B\tC", "ABC"}),
    [](const auto& i) { return std::string(i.param.name); });

// size is what the call is told about the buffer, including the terminating zero. A null text
// means that the buffer's content is not compared.
struct StringCase {
  const char* name;
  uint16_t group, element;
  int32_t size;
  int expectSign;  // 1 positive, 0 zero, -1 negative
  const char* text;
};
void PrintTo(const StringCase& c, std::ostream* os) { *os << c.name; }

class GetString : public testing::TestWithParam<StringCase> {};

TEST_P(GetString, StatusAndText) {
  // Static, so the cases run in one process share a single handle and file.
  static Handle h(headerFile(nullptr, "Doe^John", "Knie links"));
  const StringCase& c = GetParam();
  char buffer[64];
  std::memset(buffer, 'z', sizeof buffer);
  const int16_t rc = P_GetDOString(h.get(), c.group, c.element, buffer, c.size);
  // Reduces the status to its sign: -5 gives 0 - 1 = -1, and 3 gives 1 - 0 = 1.
  EXPECT_EQ((rc > 0) - (rc < 0), c.expectSign) << rc;
  if (c.text) {
    EXPECT_STREQ(buffer, c.text);
  }
  // The bounds keep the index inside the 64-byte buffer and leave out the case with size 0.
  if (c.size > 0 && c.size < 64) {
    EXPECT_EQ(buffer[c.size], 'z');  // nothing written past the size
  }
}

// With size 5, "Knie links" is cut to four characters and the terminator, and the status stays
// positive; size 1 leaves room for the terminator alone. An empty element gives zero while an
// absent one gives a negative status, so callers can tell them apart.
INSTANTIATE_TEST_SUITE_P(
    Table, GetString,
    testing::Values(StringCase{"multi_valued", 0x0008, 0x0008, 60, 1, "ORIGINAL\\PRIMARY\\AXIAL"},
                    StringCase{"cut_to_size", 0x0008, 0x1030, 5, 1, "Knie"},
                    StringCase{"size_one", 0x0008, 0x1030, 1, 1, ""},
                    StringCase{"present_empty", 0x0008, 0x103E, 60, 0, ""},
                    StringCase{"absent", 0x0018, 0x0015, 60, -1, nullptr},
                    StringCase{"number", 0x0028, 0x0010, 60, 1, "3"},
                    StringCase{"meta_header", 0x0002, 0x0010, 60, 1, "1.2.840.10008.1.2.1"},
                    StringCase{"binary_has_no_text", 0x7FE0, 0x0010, 60, -1, nullptr},
                    StringCase{"bad_size", 0x0008, 0x1030, 0, -1, nullptr}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(GetInt, ReadsNumbersAndLeavesTheOutputWhenAbsent) {
  Handle h(headerFile(nullptr, "Doe^John", "x"));
  int32_t value = 55;
  EXPECT_LT(P_GetDOInt(h.get(), 0x0028, 0x0008, &value), 0);
  EXPECT_EQ(value, 55);
  EXPECT_LT(P_GetDOInt(h.get(), 0x0008, 0x1030, &value), 0);  // not a number
  EXPECT_EQ(value, 55);
  ASSERT_EQ(P_GetDOInt(h.get(), 0x0028, 0x0011, &value), RL_OK);
  EXPECT_EQ(value, 5);
  // Instance Number is stored as the text "-3", whereas Columns above is a binary value; both must
  // arrive as integers.
  ASSERT_EQ(P_GetDOInt(h.get(), 0x0020, 0x0013, &value), RL_OK);
  EXPECT_EQ(value, -3);
}

// entries goes into the descriptor and dataWords sets the real length of the data, so the two can
// be chosen separately.
std::vector<uint8_t> lutFile(Uint16 entries, unsigned long dataWords) {
  DcmFileFormat file = fixture::make(fixture::Image{});
  DcmItem* item = nullptr;
  // Item number -2 asks DCMTK to append a new item, creating the sequence if needed.
  file.getDataset()->findOrCreateSequenceItem(DCM_VOILUTSequence, item, -2);
  const Uint16 descriptor[3] = {entries, 0, 12};
  item->putAndInsertUint16Array(DCM_LUTDescriptor, descriptor, 3);
  std::vector<Uint16> data(dataWords);
  // The modulo keeps values within the 12 bits the descriptor states: entry 4095 holds 4095 and
  // entry 4096 starts again at 0.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<Uint16>(i % 4096);
  item->putAndInsertUint16Array(DCM_LUTData, data.data(), static_cast<unsigned long>(data.size()));
  return fixture::bytes(file);
}

TEST(GetSeq, CopiesTheLookupTableUpToTheCallersArea) {
  // No table value exceeds 4095, so 0xFFFF marks words the call has not touched.
  std::vector<uint16_t> area(50000, 0xFFFF);
  int32_t count = -1, bits = -1;
  Handle small(lutFile(4096, 4096));
  ASSERT_EQ(P_GetDOSeq(small.get(), 0x0028, 0x3010, 0, area.data(), &count, &bits), RL_OK);
  EXPECT_EQ(count, 4096);
  EXPECT_EQ(bits, 12);
  EXPECT_EQ(area[4095], 4095);
  EXPECT_EQ(area[4096], 0xFFFF);
  EXPECT_LT(P_GetDOSeq(small.get(), 0x0028, 0x3010, 1, area.data(), &count, &bits), 0);  // no second item

  Handle big(lutFile(0, 65536));  // 0 entries in the descriptor means 65536
  count = 5;
  // The call is given no size for the area; 65536 entries would overrun these 50000 words, so it
  // must refuse and set the count back to 0.
  EXPECT_EQ(P_GetDOSeq(big.get(), 0x0028, 0x3010, 0, area.data(), &count, &bits), RL_ERR_TOO_LONG);
  EXPECT_EQ(count, 0);
}

// The check of a whole file: a file cut at any byte ends early, in native and in
// encapsulated pixel data alike, and the handle keeps no parse of the check.
TEST(HeaderInfo, TheCheckOfAWholeFileTellsEveryCutFromTheWholeFile) {
  // chooseRepresentation below can produce RLE only while the encoder is registered.
  DcmRLEEncoderRegistration::registerCodecs();
  fixture::Image image;
  image.rows = image.columns = 6;
  image.values.assign(36, 0);
  // The cast comes before the subtraction because size_t would wrap below zero. The values run
  // from -1000 for i = 0 to at most 295 for i = 35, where 1295 - 1000 is left.
  for (size_t i = 0; i < image.values.size(); ++i) image.values[i] = static_cast<int32_t>(i * 37 % 2000) - 1000;
  DcmFileFormat encapsulated = fixture::make(image);
  ASSERT_TRUE(encapsulated.getDataset()->chooseRepresentation(EXS_RLELossless, nullptr).good());
  DcmFileFormat native = fixture::make(image);
  for (const std::vector<uint8_t>& whole : {fixture::bytes(native), fixture::bytes(encapsulated, EXS_RLELossless)}) {
    THeaderInfo info{};
    Handle h(whole);
    ASSERT_EQ(P_GetDOHeaderInfoEx(h.get(), &info, RL_HEADER_CHECK_WHOLE), RL_OK);
    EXPECT_EQ(h.get()->Parse, nullptr);
    EXPECT_EQ(info.Rows, 6);
    for (size_t size = 1; size < whole.size(); ++size) {
      Handle cut(std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(size)));
      THeaderInfo part{};
      const int16_t r = P_GetDOHeaderInfoEx(cut.get(), &part, RL_HEADER_CHECK_WHOLE);
      // Two answers are allowed because the shortest cuts end before the DICM mark, while longer
      // ones are recognisable but incomplete.
      EXPECT_TRUE(r == RL_WARN_INCOMPLETE || r == RL_ERR_NOT_DICOM) << size << " of " << whole.size() << ": " << r;
      EXPECT_EQ(cut.get()->Parse, nullptr);
      // Without the flag the header of a cut file is read as before.
      if (r == RL_WARN_INCOMPLETE) {
        EXPECT_EQ(P_GetDOHeaderInfoEx(cut.get(), &part, 0), RL_OK) << size;
      }
    }
  }
  // DCMTK keeps its codecs in a process-wide list, so the registration would otherwise last into
  // later tests.
  DcmRLEEncoderRegistration::cleanup();
}

// A whole file without an image (no Rows) passes.
TEST(HeaderInfo, TheCheckOfAWholeFileTakesFilesWithoutAnImage) {
  DcmFileFormat report = fixture::make(fixture::Image{});
  report.getDataset()->findAndDeleteElement(DCM_PixelData);
  // Rows has to go along with the pixel data: the second half of this test keeps Rows, and the
  // same check then reports the file as incomplete.
  report.getDataset()->findAndDeleteElement(DCM_Rows);
  report.getDataset()->putAndInsertString(DCM_SOPClassUID, UID_BasicTextSRStorage);
  Handle h(fixture::bytes(report));
  THeaderInfo info{};
  EXPECT_EQ(P_GetDOHeaderInfoEx(h.get(), &info, RL_HEADER_CHECK_WHOLE), RL_OK);
  // An image header without its pixel data: a file cut between two elements.
  DcmFileFormat image = fixture::make(fixture::Image{});
  image.getDataset()->findAndDeleteElement(DCM_PixelData);
  Handle cut(fixture::bytes(image));
  EXPECT_EQ(P_GetDOHeaderInfoEx(cut.get(), &info, RL_HEADER_CHECK_WHOLE), RL_WARN_INCOMPLETE);
}

}  // namespace

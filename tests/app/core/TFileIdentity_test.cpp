#include "TFileIdentity.h"

#include "DicomFiles.h"
#include "QVConfigRepository.h"
#include "QVContentDICOM.h"
#include "TQVPath.h"
#include "TRenderLibTable.h"
#include "TempFolder.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcitem.h>
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace {

// An identity as a file's header gives it: every field, empty or not.
TFileIdentity header(const char* name, const char* id, const char* birth, const char* study, const char* series,
                     const char* sop) {
  return TFileIdentity{true, true, name, id, birth, study, series, sop};
}

TFileIdentity listed() {
  return header("M\xC3\xBCller^J\xC3\xBCrgen", "XL-0815", "19581124", "1.2.3", "1.2.3.4", "1.2.3.4.5");
}

struct IdentityCase {
  const char* name;
  TFileIdentity other;  // against listed()
  bool differs;
};
void PrintTo(const IdentityCase& c, std::ostream* os) { *os << c.name; }
class Identity : public testing::TestWithParam<IdentityCase> {};

TEST_P(Identity, NamesAnotherPatientOrImage) {
  const IdentityCase& c = GetParam();
  EXPECT_EQ(listed().differs(c.other), c.differs);
  EXPECT_EQ(c.other.differs(listed()), c.differs);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Identity,
    testing::Values(
        IdentityCase{"the_same", listed(), false},
        // An index writer that took UTF-8 for Latin-1, padding and letter case.
        IdentityCase{"the_same_through_another_writer",
                     header("M\xC3\x83\xC2\xBC" "ller^J\xC3\x83\xC2\xBC" "rgen ", " xl-0815", "24.11.1958", "1.2.3 ",
                            "1.2.3.4", "1.2.3.4.5"),
                     false},
        IdentityCase{"empty_components_at_the_end",
                     header("M\xC3\xBCller^J\xC3\xBCrgen^^", "XL-0815", "19581124", "1.2.3", "1.2.3.4", "1.2.3.4.5"),
                     false},
        // A name is matched by its components, never by its letters run together.
        IdentityCase{"components_split_elsewhere",
                     header("M\xC3\xBCllerJ^\xC3\xBCrgen", "XL-0815", "19581124", "1.2.3", "1.2.3.4", "1.2.3.4.5"),
                     true},
        IdentityCase{"a_letter_lost", header("Mller^Jrgen", "XL-0815", "19581124", "1.2.3", "1.2.3.4", "1.2.3.4.5"),
                     true},
        IdentityCase{"another_patient", header("Schmidt^Anna", "XL-0815", "19581124", "1.2.3", "1.2.3.4", "1.2.3.4.5"),
                     true},
        IdentityCase{"another_patient_id",
                     header("M\xC3\xBCller^J\xC3\xBCrgen", "XL-0816", "19581124", "1.2.3", "1.2.3.4", "1.2.3.4.5"),
                     true},
        IdentityCase{"another_birth_date",
                     header("M\xC3\xBCller^J\xC3\xBCrgen", "XL-0815", "19581125", "1.2.3", "1.2.3.4", "1.2.3.4.5"),
                     true},
        IdentityCase{"an_anonymised_copy", header("", "", "", "1.2.3", "1.2.3.4", "1.2.3.4.5"), true},
        IdentityCase{"another_image",
                     header("M\xC3\xBCller^J\xC3\xBCrgen", "XL-0815", "19581124", "1.2.3", "1.2.3.4", "1.2.3.4.6"),
                     true},
        IdentityCase{"another_series",
                     header("M\xC3\xBCller^J\xC3\xBCrgen", "XL-0815", "19581124", "1.2.3", "1.2.3.9", "1.2.3.4.5"),
                     true},
        IdentityCase{"another_study",
                     header("M\xC3\xBCller^J\xC3\xBCrgen", "XL-0815", "19581124", "1.2.9", "1.2.3.4", "1.2.3.4.5"),
                     true},
        IdentityCase{"unknown", TFileIdentity(), false}),
    [](const auto& i) { return std::string(i.param.name); });

// What each index form gives, field by field, against the file's header, each field in
// turn absent, empty (blanks), equal or different, the others equal: 'S' the same file,
// 'O' another. A field the form holds and fills is compared; one it does not hold or
// leaves empty is unknown, except in the viewer's own index, made from the file, which
// gives every field as the file does. Faults: an older content.inv (no Series Instance
// UID) and a content.xml of another writer without <seriesinstanceuid>, <sopinstanceuid>
// or <id> had every image refused; the name and birth date of a content.inv, and the
// birth date of a content.xml, were never compared, so another patient's file of the
// same UIDs showed under the row.
enum Field { Name, Id, Birth, Study, Series, Sop, FieldCount };
const char* const kFieldNames[] = {"name", "id", "birth", "study", "series", "sop"};
const char* const kValueNames[] = {"absent", "empty", "equal", "different"};

struct IndexForm {
  const char* name;
  bool whole;
  bool study;   // holds the Study Instance UID
  bool series;  // holds the Series Instance UID
  // The equal and the different name as the form writes it.
  const char* equalName;
  const char* otherName;
  // Per field, the result for absent, empty, equal, different.
  std::array<const char*, FieldCount> expected;
};

TEST(IdentityOfAnIndex, ComparesWhatTheFormHoldsAndFills) {
  const TFileIdentity file = listed();
  const std::vector<IndexForm> forms{
      {"own_content_xml", true, true, true, "M\xC3\xBCller^J\xC3\xBCrgen", "Albers^Anna",
       // An empty name is a name of fewer parts, taken by the agreeing Patient ID.
       {"SSSO", "OOSO", "OOSO", "SSSO", "OOSO", "OOSO"}},
      {"foreign_content_xml", false, true, true, "MUELLER^JUERGEN", "Albers^Anna",
       {"SSSO", "SSSO", "SSSO", "SSSO", "SSSO", "SSSO"}},
      {"foreign_content_xml_blank_names", false, true, true, "M\xC3\xBCller J\xC3\xBCrgen", "Albers Anna",
       {"SSSO", "SSSO", "SSSO", "SSSO", "SSSO", "SSSO"}},
      // Its study key need not be the UID.
      {"content_inv", false, false, true, "M\xC3\xBCller J\xC3\xBCrgen", "Albers Anna",
       {"SSSO", "SSSO", "SSSO", "SSSS", "SSSO", "SSSO"}},
      {"content_inv_older_form", false, false, false, "M\xC3\xBCller J\xC3\xBCrgen", "Albers Anna",
       {"SSSO", "SSSO", "SSSO", "SSSS", "SSSS", "SSSO"}},
  };
  for (const IndexForm& form : forms)
    for (int field = 0; field < FieldCount; ++field)
      for (int value = 0; value < 4; ++value) {
        std::array<std::string, FieldCount> equal{form.equalName, "XL-0815", "19581124", "1.2.3", "1.2.3.4",
                                                  "1.2.3.4.5"};
        const std::array<std::string, FieldCount> other{form.otherName, "XL-0816", "19650101", "1.2.9", "1.2.3.9",
                                                        "1.2.3.4.6"};
        std::array<std::string, FieldCount> entry = equal;
        // Absent: the leaf is not there, which reads as empty; empty padded with blanks.
        entry[size_t(field)] = value == 0 ? std::string() : value == 1 ? std::string("  ")
                               : value == 2 ? equal[size_t(field)] : other[size_t(field)];
        if (!form.study) entry[Study].clear();
        if (!form.series) entry[Series].clear();
        const TFileIdentity indexed =
            TFileIdentity::OfIndex(form.whole, entry[Name], entry[Id], entry[Birth], entry[Study], entry[Series],
                                   entry[Sop]);
        const bool differs = form.expected[size_t(field)][value] == 'O';
        SCOPED_TRACE(std::string(form.name) + " " + kFieldNames[field] + " " + kValueNames[value]);
        EXPECT_EQ(indexed.differs(file), differs);
        EXPECT_EQ(file.differs(indexed), differs);
      }
}

// The patient of an index entry of another writer against the file's header, by its
// name part by part, its birth date and Patient ID: 'S' the same patient, 'O' another.
// A name of fewer parts is the patient's only by a Patient ID or birth date that both
// give; an umlaut matches its spelling and its letter without dots. An entry
// that gives neither a name nor an ID vouches for no patient. Faults: a row "Albers^Anna
// Maria" showed files of "Albers^Anna Lena", a row "Albers" files of "Albers^Bert", a row
// born 1970 those of a namesake born 1965, and a row without name and ID anyone's.
struct PatientCase {
  const char* name;
  const char* indexName;
  const char* indexId;
  const char* indexBirth;
  const char* headerName;
  char expected;
};
void PrintTo(const PatientCase& c, std::ostream* os) { *os << c.name; }
class IdentityPatient : public testing::TestWithParam<PatientCase> {};

TEST_P(IdentityPatient, SamePatientOnlyByAllThatBothGive) {
  const PatientCase& c = GetParam();
  const TFileIdentity file = header(c.headerName, "A-1", "19700101", "1.2.3", "1.2.3.4", "1.2.3.4.5");
  const TFileIdentity indexed =
      TFileIdentity::OfIndex(false, c.indexName, c.indexId, c.indexBirth, "1.2.3", "1.2.3.4", "1.2.3.4.5");
  EXPECT_EQ(indexed.differs(file), c.expected == 'O');
  EXPECT_EQ(file.differs(indexed), c.expected == 'O');
}

constexpr const char* kMaria = "Albers^Anna Maria";

INSTANTIATE_TEST_SUITE_P(
    Table, IdentityPatient,
    testing::Values(
        PatientCase{"the_same", kMaria, "A-1", "19700101", kMaria, 'S'},
        PatientCase{"blank", "Albers Anna Maria", "", "", kMaria, 'S'},
        PatientCase{"comma", "ALBERS, ANNA MARIA", "", "", kMaria, 'S'},
        PatientCase{"capitals", "ALBERS^ANNA MARIA", "", "", kMaria, 'S'},
        PatientCase{"words_in_other_order", "Anna Maria Albers", "", "", kMaria, 'S'},
        PatientCase{"given_names_in_other_order", "Albers^Maria Anna", "", "", kMaria, 'O'},
        PatientCase{"other_second_given_name", "Albers^Anna Lena", "", "", kMaria, 'O'},
        PatientCase{"other_second_given_name_same_id", "Albers^Anna Lena", "A-1", "", kMaria, 'O'},
        PatientCase{"missing_given_name", "Albers", "", "", "Albers^Bert", 'O'},
        PatientCase{"missing_given_name_same_id", "Albers", "A-1", "", "Albers^Bert", 'S'},
        PatientCase{"missing_second_given_name", "Albers^Anna", "", "", kMaria, 'O'},
        PatientCase{"missing_second_given_name_same_birth_date", "Albers^Anna", "", "19700101", kMaria, 'S'},
        PatientCase{"missing_second_given_name_same_id", "Albers^Anna", "A-1", "", kMaria, 'S'},
        PatientCase{"missing_second_given_name_other_id", "Albers^Anna", "A-2", "", kMaria, 'O'},
        PatientCase{"more_given_names", "Albers^Anna Maria Luise", "", "", kMaria, 'O'},
        PatientCase{"birth_date_dotted", kMaria, "", "01.01.1970", kMaria, 'S'},
        PatientCase{"another_birth_date", kMaria, "", "19650101", kMaria, 'O'},
        PatientCase{"another_birth_date_same_id", kMaria, "A-1", "01.01.1965", kMaria, 'O'},
        PatientCase{"the_twin", "Albers^Anna Lena", "A-2", "19700101", kMaria, 'O'},
        PatientCase{"the_twins_id", kMaria, "A-2", "19700101", kMaria, 'O'},
        PatientCase{"the_same_id_another_name", "Becker^Bert", "A-1", "", kMaria, 'O'},
        PatientCase{"names_nobody", "", "", "19700101", kMaria, 'O'},
        PatientCase{"gives_nothing", "", "", "", kMaria, 'O'},
        PatientCase{"an_id_alone", "", "A-1", "", kMaria, 'S'},
        PatientCase{"umlauts_spelled", "Mueller^Juergen", "", "", "M\xC3\xBCller^J\xC3\xBCrgen", 'S'},
        PatientCase{"capital_umlauts", "M\xC3\x9CLLER J\xC3\x9CRGEN", "", "", "Mueller^Juergen", 'S'},
        PatientCase{"sharp_s", "Strauss^Eva", "", "", "Strau\xC3\x9F^Eva", 'S'},
        PatientCase{"umlaut_without_its_dots", "Muller^J\xC3\xBCrgen", "", "", "M\xC3\xBCller^J\xC3\xBCrgen", 'S'},
        PatientCase{"neither_writes_the_umlaut", "Muller^Jurgen", "", "", "Mueller^Juergen", 'O'},
        PatientCase{"another_family_name", "Becker^Anna Maria", "", "", kMaria, 'O'},
        PatientCase{"anonymised_header", kMaria, "", "", "", 'O'}),
    [](const auto& i) { return std::string(i.param.name); });

// A header that leaves a field empty knows none: against another writer's entry the
// field is unknown, and the rest decides. Fault: a header without birth date or Patient ID
// was another patient than an entry that gave one, so a real image was refused its row.
struct HeaderCase {
  const char* name;
  const char* headerName;
  const char* headerId;
  const char* headerBirth;
  const char* indexName;
  char expected;
  char own;  // against the viewer's own entry of the same values
};
void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.name; }
class IdentityOfAHeader : public testing::TestWithParam<HeaderCase> {};

TEST_P(IdentityOfAHeader, EmptyFieldsAreUnknownToAnotherWriter) {
  const HeaderCase& c = GetParam();
  const TFileIdentity file = header(c.headerName, c.headerId, c.headerBirth, "1.2.3", "1.2.3.4", "1.2.3.4.5");
  const TFileIdentity indexed =
      TFileIdentity::OfIndex(false, c.indexName, "A-1", "19700101", "1.2.3", "1.2.3.4", "1.2.3.4.5");
  EXPECT_EQ(indexed.differs(file), c.expected == 'O');
  EXPECT_EQ(file.differs(indexed), c.expected == 'O');
  // The viewer's own entry was made from the file: a field emptied since is a change.
  const TFileIdentity own =
      TFileIdentity::OfIndex(true, c.indexName, "A-1", "19700101", "1.2.3", "1.2.3.4", "1.2.3.4.5");
  EXPECT_EQ(own.differs(file), c.own == 'O');
}

INSTANTIATE_TEST_SUITE_P(
    Table, IdentityOfAHeader,
    testing::Values(HeaderCase{"all_given", kMaria, "A-1", "19700101", kMaria, 'S', 'S'},
                    HeaderCase{"no_birth_date", kMaria, "A-1", "", kMaria, 'S', 'O'},
                    HeaderCase{"no_id", kMaria, "", "19700101", kMaria, 'S', 'O'},
                    HeaderCase{"no_id_nor_birth_date", kMaria, "", "", kMaria, 'S', 'O'},
                    HeaderCase{"no_id_fewer_given_names", kMaria, "", "19700101", "Albers^Anna", 'S', 'O'},
                    HeaderCase{"no_id_nor_birth_date_fewer_given_names", kMaria, "", "", "Albers^Anna", 'O', 'O'},
                    HeaderCase{"no_id_another_name", "Becker^Bert", "", "", kMaria, 'O', 'O'},
                    HeaderCase{"no_birth_date_another_id", kMaria, "B-200", "", kMaria, 'O', 'O'},
                    HeaderCase{"no_name", "", "A-1", "19700101", kMaria, 'S', 'S'},
                    HeaderCase{"nothing", "", "", "", kMaria, 'O', 'O'}),
    [](const auto& i) { return std::string(i.param.name); });

// The header of a file read from its first bytes: a file shorter than them, one whose
// pixel data they cut at many places, and one whose header runs on past them, which
// gives nothing rather than the part before the patient.
TEST(IdentityOfAFilesHead, IsTheHeadersOrNone) {
  TRenderLibTable lib;
  ASSERT_TRUE(lib.LoadRenderLibrary(XLUMO_BIN_DIR "/", "CalyxorV.so"));
  lib.BindEntries();
  TempFolder folder;
  dicomfiles::Image image;
  image.patientName = "Albers^Anna Maria";
  image.patientId = "A-1";
  image.birthDate = "19700101";
  const auto expectHeaders = [&](const std::string& Path) {
    const TFileIdentity identity = TFileIdentity::ReadHead(lib, Path);
    EXPECT_TRUE(identity.Known);
    EXPECT_EQ(identity.PatientName, image.patientName);
    EXPECT_EQ(identity.PatientId, image.patientId);
    EXPECT_EQ(identity.BirthDate, image.birthDate);
    EXPECT_EQ(identity.StudyUid, image.studyUid);
    EXPECT_EQ(identity.SeriesUid, image.seriesUid);
    EXPECT_EQ(identity.SopUid, image.sopUid);
  };
  for (const uint16_t rows : {8, 120, 127, 128, 129, 136, 512}) {
    SCOPED_TRACE(rows);
    image.rows = rows;
    image.columns = 256;
    ASSERT_TRUE(dicomfiles::write(image, folder / "IM1"));
    expectHeaders(folder / "IM1");
  }
  // Three thousand referenced images stand before the patient.
  DcmFileFormat file = dicomfiles::make(image);
  for (int n = 0; n < 3000; ++n) {
    DcmItem* item = nullptr;
    ASSERT_TRUE(file.getDataset()->findOrCreateSequenceItem(DCM_ReferencedImageSequence, item, -2).good());
    item->putAndInsertString(DCM_ReferencedSOPInstanceUID, (image.sopUid + "." + std::to_string(n)).c_str());
  }
  ASSERT_TRUE(file.saveFile((folder / "IM2").c_str(), EXS_LittleEndianExplicit).good());
  EXPECT_FALSE(TFileIdentity::ReadHead(lib, folder / "IM2").Known);
  folder.write("notes.txt", "Albers^Anna Maria");
  for (const char* other : {"notes.txt", "gone", ""}) EXPECT_FALSE(TFileIdentity::ReadHead(lib, folder / other).Known);
}

// One decoding of a name: the rendering library (the file's identity, its row) and the
// content index read the same text from the same bytes, whatever the file declares.
// Fault: a file declaring UTF-8 that held Latin-1 bytes was "M?ller" to the library and
// "Müller" to the viewer's own index; its row showed "Bild nicht verfügbar".
TEST(IdentityOfAFile, ReadsANameAsTheIndexDoes) {
  TRenderLibTable lib;
  ASSERT_TRUE(lib.LoadRenderLibrary(XLUMO_BIN_DIR "/", "CalyxorV.so"));
  lib.BindEntries();
  // The index entry's scout rule is a configuration of the program folder.
  QVSingletonHolder<QVConfigRepository>::Instance().registerDirectory(TQVPath(XLUMO_BIN_DIR "/"));
  TempFolder folder;
  const std::string mueller = "M\xC3\xBCller^J\xC3\xBCrgen";
  struct Case {
    const char* declared;  // nullptr: none
    std::string bytes;
    std::string expected;
  };
  const std::vector<Case> cases{
      {"ISO_IR 192", "M\xFCller^J\xFCrgen", mueller},
      {"ISO_IR 192", mueller, mueller},
      {"ISO_IR 192", "M\xC3\xBCller^J\xFCrgen", mueller},
      {"ISO_IR 100", "M\xFCller^J\xFCrgen", mueller},
      {nullptr, "M\xFCller^J\xFCrgen", mueller},
      {"ISO-8859-1", "M\xFCller^J\xFCrgen", mueller},
      {"ISO_IR 101", "Ko\xB3odziej^Ma\xB3gorzata", "Ko\xC5\x82odziej^Ma\xC5\x82gorzata"},
      {"ISO_IR 148", "\xD6zt\xFCrk^Ay\xFE" "e", "\xC3\x96zt\xC3\xBCrk^Ay\xC5\x9F" "e"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.declared ? c.declared : "none") + " " + c.bytes);
    DcmFileFormat file = dicomfiles::make(dicomfiles::Image());
    if (c.declared) file.getDataset()->putAndInsertString(DCM_SpecificCharacterSet, c.declared);
    file.getDataset()->putAndInsertString(DCM_PatientName, c.bytes.c_str());
    ASSERT_TRUE(file.saveFile((folder / "IM1").c_str(), EXS_LittleEndianExplicit).good());
    const TFileIdentity identity = TFileIdentity::ReadHead(lib, folder / "IM1");
    const QVContentDICOM entry{TQVString(folder / "IM1")};
    EXPECT_EQ(identity.PatientName, c.expected);
    EXPECT_EQ(entry.getPatientName(), c.expected);
    const TFileIdentity indexed =
        TFileIdentity::OfIndex(true, entry.getPatientName(), entry.getPatientID(), entry.getPatientBirthDate(),
                               entry.getStudyInstanceUID(), entry.getSeriesInstanceUID(), entry.getSOPInstanceUID());
    EXPECT_FALSE(indexed.differs(identity));
  }
}

}  // namespace

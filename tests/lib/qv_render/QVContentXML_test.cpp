#include "ContentFixture.h"
#include "QVContentDICOM.h"
#include "QVContentReport.h"
#include "QVContentXML.h"
#include "QVException.h"
#include "QVTagAddress.h"
#include "QVXMLDataset.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using namespace content_test;

// "file name|patient name" of every dicom entry, in iteration order.
std::vector<std::string> dicomEntries(QVContentXML& index) {
  std::vector<std::string> out;
  for (auto entry = index.getFirstDICOM(); entry; entry = index.getNextDICOM())
    out.push_back(entry->getFileName() + "|" + entry->getPatientName());
  return out;
}

std::vector<std::string> reportEntries(QVContentXML& index) {
  std::vector<std::string> out;
  for (auto entry = index.getFirstReport(); entry; entry = index.getNextReport())
    out.push_back(entry->getFileName() + "|" + entry->getPatientName() + "|" +
                  entry->getStudyDescription());
  return out;
}

std::vector<std::string> names(const std::string& folder) {
  std::vector<std::string> out;
  for (const auto& entry : fs::directory_iterator(folder)) out.push_back(entry.path().filename());
  std::sort(out.begin(), out.end());
  return out;
}

// One dicom element of a hand-written index.
std::string dicom(const std::string& patient, const std::string& file,
                  const std::string& more = "") {
  return "<dicom><patient>" + patient + "</patient>" + more + "<image><filename>" + file +
         "</filename></image></dicom>\n";
}

class ContentIndex : public testing::Test {
protected:
  void SetUp() override { registerShippedRules(program); }

  void writeIndex(const std::string& name, const std::string& body) const {
    medium.write(name, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n" + body);
  }

  TempFolder program;
  TempFolder medium;
};

TEST_F(ContentIndex, BuildWritesOneEntryPerReadableFileInSearchOrder) {
  medium.write("0early.rtf", "{\\rtf1 early}");
  writeDicom(medium.file("a.dcm"), {{DCM_PatientName, "Alpha^A"}, {DCM_StudyDescription, "CT Thorax"}});
  medium.write("b.txt", "not a DICOM file");
  medium.write("Befund.BDT", "01380006311\r\n");
  writeDicom(medium.file("c"), {{DCM_PatientName, "Beta^B"}, {DCM_StudyDescription, "MR Knee"}});
  medium.write("content.inv", "old index");
  writeDicom(medium.file("d.rtf.bak"), {{DCM_PatientName, "Gamma^C"}});
  medium.write("REPORT.RTF", "{\\rtf1 report}");
  fs::create_directory(medium.file("sub"));
  writeDicom(medium.file("sub/e.dcm"));

  QVContentXML builder;
  builder.buildIndex(medium.path(), "*.*");

  const std::string text = medium.read("content.xml");
  EXPECT_NE(text.find("encoding=\"ISO8859-1\""), std::string::npos) << text;
  EXPECT_NE(text.find("<content>"), std::string::npos) << text;

  QVContentXML index;
  index.open(medium.file("content.xml"));
  EXPECT_EQ(dicomEntries(index),
            (std::vector<std::string>{"a.dcm|Alpha^A", "c|Beta^B", "d.rtf.bak|Gamma^C"}));
  // Reports that name no patient, beside the images of three patients, go to none.
  EXPECT_EQ(reportEntries(index), (std::vector<std::string>{"0early.rtf||", "Befund.BDT||", "REPORT.RTF||"}));
}

// A BDT line: length (with CR LF), field id, content.
std::string bdtLine(const std::string& id, const std::string& content) {
  char length[4];
  std::snprintf(length, sizeof length, "%03d", static_cast<int>(content.size() + 9));
  return length + id + content + "\r\n";
}

// A BDT report of surname, first name and birth date; without field 3103 for an empty
// birth date.
std::string bdtReport(const std::string& last, const std::string& first, const std::string& birth) {
  return bdtLine("8000", "6200") + bdtLine("3101", last) + bdtLine("3102", first) +
         (birth.empty() ? std::string() : bdtLine("3103", birth)) + bdtLine("6220", "Befund");
}

// "file name|patient name|birth date|study description" of every report entry.
std::vector<std::string> filedReports(QVContentXML& index) {
  std::vector<std::string> out;
  for (auto entry = index.getFirstReport(); entry; entry = index.getNextReport())
    out.push_back(entry->getFileName() + "|" + entry->getPatientName() + "|" + entry->getPatientBirthDate() + "|" +
                  entry->getStudyDescription());
  return out;
}

// The images of a folder: patient name (Latin-1), birth date, study description.
struct FolderImage {
  const char* name;
  const char* birth;
  const char* study;
};
using Folder = std::vector<FolderImage>;
const Folder kMeierWithoutBirthDate{{"Meier^Hans", "", "CT"}};
const Folder kMeier{{"Meier^Hans", "19581124", "CT"}};
const Folder kMeierSecondGivenName{{"Meier^Hans Peter", "19581124", "CT"}};
const Folder kUpperCaseMueller{{"MUELLER^JUERGEN", "19581124", "CT"}};
const Folder kMuellerInTwoForms{{"MUELLER^JUERGEN", "19581124", "CT"}, {"M\xFCller^J\xFCrgen", "", "MR"}};
// Two patients, the first one's images before and after the other's.
const Folder kTwoPatients{
    {"Odd^Uid", "19500101", "CR Hand"}, {"M\xFCller^J\xFCrgen", "19581124", "CT Thorax"}, {"Odd^Uid", "19500101", ""}};
const Folder kTwoOfOneName{{"Meier^Hans", "19581124", "CT"}, {"Meier^Hans", "19600101", "MR"}};
const Folder kMeierWithTitle{{"Meier^Hans^^Dr.", "19581124", "CT"}};
const Folder kHyphenated{{"M\xFCller-L\xFC" "denscheidt^Hans", "19581124", "CT"}};
const Folder kVanDerMeer{{"van der Meer^Anna", "19600101", "CT"}};
const Folder kDeLuca{{"De Luca^Mario", "", "CT"}, {"De Luca^Anna", "", "MR"}};
// Siblings: one family name, other first names and birth dates.
const Folder kSiblings{{"Meier^Hans", "19581124", "CT"}, {"Meier^Anna", "19900615", "MR"}};
// Twins: one family name and birth date, and one first given name.
const Folder kTwins{{"Albers^Anna Maria", "19700101", "CT"}, {"Albers^Anna Lena", "19700101", "MR"}};

// A folder and its report: a BDT report of surname, first name and birth date (code
// page 850), or an RTF report without patient; and where it is filed: "patient
// name|birth date|study description".
struct FilingCase {
  const char* name;
  const Folder* folder;
  bool rtf;
  const char* last;
  const char* first;
  const char* birth;
  const char* filed;
};
void PrintTo(const FilingCase& c, std::ostream* os) { *os << c.name; }

class ReportFiling : public ContentIndex, public testing::WithParamInterface<FilingCase> {};

// A report went with the first DICOM entry's patient, whoever it belonged to; then only
// with a patient of its exact name and birth date, and a one-patient medium lost it;
// then with the folder's only patient unless surname and birth date both differed, and
// with a patient whose first two name words matched ("van der Meer" = "van der Berg").
TEST_P(ReportFiling, AReportGoesToThePatientItNames) {
  const FilingCase& c = GetParam();
  int n = 0;
  for (const FolderImage& image : *c.folder)
    writeDicom(medium.file("im" + std::to_string(n++) + ".dcm"),
               {{DCM_SpecificCharacterSet, "ISO_IR 100"},
                {DCM_PatientName, image.name},
                {DCM_PatientBirthDate, image.birth},
                {DCM_StudyDescription, image.study}});
  if (c.rtf)
    medium.write("report.rtf", "{\\rtf1 Notiz}");
  else
    medium.write("report.bdt", bdtReport(c.last, c.first, c.birth));
  QVContentXML builder;
  builder.buildIndex(medium.path(), "*.*");
  QVContentXML index;
  index.open(medium.file("content.xml"));
  const std::vector<std::string> filed = filedReports(index);
  ASSERT_EQ(filed.size(), 1u);
  EXPECT_EQ(filed[0].substr(filed[0].find('|') + 1), c.filed);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReportFiling,
    testing::Values(
        FilingCase{"images_without_birth_date", &kMeierWithoutBirthDate, false, "Meier", "Hans", "24111958",
                   "Meier^Hans||CT"},
        // Upper-case ASCII in the images, umlauts in the report (0x81 is ü in code page 850).
        FilingCase{"umlauts_and_their_spelling", &kUpperCaseMueller, false, "M\x81ller", "J\x81rgen", "24111958",
                   "MUELLER^JUERGEN|19581124|CT"},
        FilingCase{"report_without_birth_date", &kMeier, false, "Meier", "Hans", "", "Meier^Hans|19581124|CT"},
        // A name of fewer parts than the images' names is their patient's only by a Patient
        // ID, which a BDT report does not give, or by the birth date.
        FilingCase{"second_given_name_in_the_images", &kMeierSecondGivenName, false, "Meier", "Hans", "24111958",
                   "Meier^Hans Peter|19581124|CT"},
        FilingCase{"second_given_name_in_the_images_no_birth_date", &kMeierSecondGivenName, false, "Meier", "Hans",
                   "", "Meier^Hans||"},
        FilingCase{"both_given_names", &kMeierSecondGivenName, false, "Meier", "Hans  Peter", "24111958",
                   "Meier^Hans Peter|19581124|CT"},
        FilingCase{"birth_date_with_points", &kMeier, false, "MEIER", "hans", "24.11.1958", "Meier^Hans|19581124|CT"},
        // Reports of other patients beside the images of one keep their own name and date.
        FilingCase{"other_patient_without_birth_date", &kMeier, false, "Schulz", "Karl", "", "Schulz^Karl||"},
        FilingCase{"other_patient_of_the_same_birth_date", &kMeier, false, "Schulz", "Karl", "24111958",
                   "Schulz^Karl|19581124|"},
        FilingCase{"other_given_name_and_birth_date", &kMeier, false, "Meier", "Anna", "15061990",
                   "Meier^Anna|19900615|"},
        FilingCase{"another_birth_date", &kMeier, false, "Meier", "Hans", "01011960", "Meier^Hans|19600101|"},
        FilingCase{"surname_alone", &kMeier, false, "Meier", "", "", "Meier^||"},
        FilingCase{"title_component_in_the_images", &kMeierWithTitle, false, "Meier", "Hans", "24111958",
                   "Meier^Hans^^Dr.|19581124|CT"},
        FilingCase{"hyphenated_name_spelled_out", &kHyphenated, false, "MUELLER-LUEDENSCHEIDT", "HANS", "",
                   "Müller-Lüdenscheidt^Hans|19581124|CT"},
        FilingCase{"family_name_of_one_prefix", &kVanDerMeer, false, "van der Berg", "Jan", "01011950",
                   "van der Berg^Jan|19500101|"},
        FilingCase{"family_name_with_blanks", &kVanDerMeer, false, "VAN DER  MEER", "Anna", "",
                   "van der Meer^Anna|19600101|CT"},
        FilingCase{"one_family_name_two_patients", &kDeLuca, false, "De Luca", "Anna", "", "De Luca^Anna||MR"},
        FilingCase{"sibling", &kSiblings, false, "Meier", "Anna", "15.06.1990", "Meier^Anna|19900615|MR"},
        FilingCase{"family_name_alone_among_siblings", &kSiblings, false, "Meier", "", "", "Meier^||"},
        // Fault: a twin's report went to the twin whose images the folder listed first.
        FilingCase{"twin_anna_maria", &kTwins, false, "Albers", "Anna Maria", "01011970",
                   "Albers^Anna Maria|19700101|CT"},
        FilingCase{"twin_anna_lena", &kTwins, false, "Albers", "Anna Lena", "01.01.1970",
                   "Albers^Anna Lena|19700101|MR"},
        FilingCase{"twins_first_given_name_alone", &kTwins, false, "Albers", "Anna", "01011970",
                   "Albers^Anna|19700101|"},
        FilingCase{"no_patient_one_patient_in_two_forms", &kMuellerInTwoForms, true, "", "", "",
                   "MUELLER^JUERGEN|19581124|CT"},
        // The two-patient folder; 0x9A is Ü in code page 850.
        FilingCase{"two_patients_name_and_birth_date", &kTwoPatients, false, "M\x9ALLER", "J\x81rgen", "24.11.1958",
                   "Müller^Jürgen|19581124|CT Thorax"},
        FilingCase{"two_patients_first_entry_of_its_patient", &kTwoPatients, false, "Odd", "Uid", "01011950",
                   "Odd^Uid|19500101|CR Hand"},
        FilingCase{"two_patients_spelled_name_alone", &kTwoPatients, false, "Mueller", "Juergen", "",
                   "Müller^Jürgen|19581124|CT Thorax"},
        FilingCase{"two_patients_name_of_one_birth_date_of_the_other", &kTwoPatients, false, "Odd", "Uid",
                   "24111958", "Odd^Uid|19581124|"},
        FilingCase{"two_patients_stranger", &kTwoPatients, false, "Gast", "Gustav", "05061980",
                   "Gast^Gustav|19800605|"},
        FilingCase{"two_patients_no_patient", &kTwoPatients, true, "", "", "", "||"},
        FilingCase{"one_name_told_apart_by_birth_date", &kTwoOfOneName, false, "Meier", "Hans", "01011960",
                   "Meier^Hans|19600101|MR"},
        FilingCase{"one_name_without_birth_date_stays_its_own", &kTwoOfOneName, false, "Meier", "Hans", "",
                   "Meier^Hans||"}),
    [](const testing::TestParamInfo<FilingCase>& i) { return std::string(i.param.name); });

// A report that names no patient takes the folder's patient when every image is of it.
TEST_F(ContentIndex, AReportNamingNoPatientTakesTheOnlyPatientOfTheFolder) {
  writeDicom(medium.file("a.dcm"), {{DCM_PatientName, "Doe^John"}, {DCM_StudyDescription, "CT"}});
  writeDicom(medium.file("b.dcm"), {{DCM_PatientName, "DOE^JOHN"}, {DCM_StudyDescription, "MR"}});
  medium.write("notes.rtf", "{\\rtf1 Notiz}");
  // A BDT without patient fields.
  medium.write("plain.bdt", bdtLine("8000", "6200") + bdtLine("6220", "Befund"));
  QVContentXML builder;
  builder.buildIndex(medium.path(), "*.*");
  QVContentXML index;
  index.open(medium.file("content.xml"));
  EXPECT_EQ(filedReports(index), (std::vector<std::string>{"notes.rtf|Doe^John||CT", "plain.bdt|Doe^John||CT"}));
}

TEST_F(ContentIndex, AControlCharacterInAValueDoesNotCostTheIndex) {
  writeDicom(medium.file("a.dcm"), {{DCM_PatientName, "Bad\x01Name"}});
  writeDicom(medium.file("b.dcm"));
  QVContentXML builder;
  builder.buildIndex(medium.path(), "*.*");
  QVContentXML index;
  index.open(medium.file("content.xml"));
  EXPECT_EQ(dicomEntries(index), (std::vector<std::string>{"a.dcm|Bad?Name", "b.dcm|Doe^John"}));
}

TEST_F(ContentIndex, BuildSkipsWhatIsNotAFile) {
  // A named pipe would block the build for ever in the DICOM reader.
  ASSERT_EQ(mkfifo(medium.file("pipe.dcm").c_str(), 0600), 0);
  writeDicom(medium.file("z.dcm"));
  fs::create_symlink("z.dcm", medium.file("link.dcm"));
  QVContentXML builder;
  builder.buildIndex(medium.path(), "*.*");
  QVContentXML index;
  index.open(medium.file("content.xml"));
  EXPECT_EQ(dicomEntries(index), (std::vector<std::string>{"link.dcm|Doe^John", "z.dcm|Doe^John"}));
}

// An index that lists no image used to be written, and hid the images copied into
// its folder later; a file without pixel data used to be listed as an image.
TEST_F(ContentIndex, BuildWritesNoIndexThatListsNoImage) {
  fs::create_directory(medium.file("sub"));
  medium.write("content.inv", "old index");
  medium.write("zeros.dcm", std::string(1 << 20, '\0'));
  medium.write("Befund.rtf", "{\\rtf1}");
  writeDicom(medium.file("header.dcm"), {}, false);
  QVContentXML builder;
  builder.buildIndex(medium.path() + "/", "*.*");
  EXPECT_FALSE(fs::exists(medium.file("content.xml")));

  writeDicom(medium.file("image.dcm"));
  builder.buildIndex(medium.path(), "*.*");
  QVContentXML index;
  index.open(medium.file("content.xml"));
  EXPECT_EQ(dicomEntries(index), (std::vector<std::string>{"image.dcm|Doe^John"}));
  EXPECT_EQ(reportEntries(index), (std::vector<std::string>{"Befund.rtf|Doe^John|"}));
}

TEST_F(ContentIndex, BuildThatCannotWriteLeavesNoIndexAndReportsNothing) {
  QVContentXML builder;
  EXPECT_NO_THROW(builder.buildIndex(medium.file("missing"), "*.*"));
  EXPECT_FALSE(fs::exists(medium.file("missing")));

  fs::create_directory(medium.file("content.xml"));
  writeDicom(medium.file("a.dcm"));
  EXPECT_NO_THROW(builder.buildIndex(medium.path(), "*.*"));
  EXPECT_TRUE(fs::is_directory(medium.file("content.xml")));
}

TEST_F(ContentIndex, BuildKeepsAnExistingIndexAndAddsOnlyNewKinds) {
  writeIndex("content.xml", "<content>" + dicom("<name>Old^Patient</name>", "old.dcm") + "</content>");
  writeDicom(medium.file("a.dcm"), {{DCM_PatientName, "New^Patient"}});
  writeDicom(medium.file("b.dcm"), {{DCM_PatientName, "New^Patient"}});
  medium.write("REPORT.RTF", "{\\rtf1}");

  QVContentXML builder;
  builder.buildIndex(medium.path(), "*.*");

  QVContentXML index;
  index.open(medium.file("content.xml"));
  EXPECT_EQ(dicomEntries(index), (std::vector<std::string>{"old.dcm|Old^Patient"}));
  EXPECT_EQ(reportEntries(index), (std::vector<std::string>{"REPORT.RTF|Old^Patient|"}));
}

// Fault: an index the viewer wrote kept listing the files it was made from after other
// files came under their names.
TEST_F(ContentIndex, BuildReplacesItsOwnIndexAndKeepsTheEntriesOfGoneFiles) {
  writeDicom(medium.file("a.dcm"), {{DCM_PatientName, "Alpha^A"}});
  writeDicom(medium.file("b.dcm"), {{DCM_PatientName, "Alpha^A"}, {DCM_SOPInstanceUID, "1.2.826.0.1.3680043.9.7.9"}});
  writeDicom(medium.file("c.dcm"), {{DCM_PatientName, "Alpha^A"}});
  QVContentXML builder;
  builder.buildIndex(medium.path(), "*.*");

  writeDicom(medium.file("a.dcm"), {{DCM_PatientName, "Beta^Bert"}, {DCM_Modality, "MR"}});
  fs::remove(medium.file("b.dcm"));
  writeDicom(medium.file("d.dcm"), {{DCM_PatientName, "Beta^Bert"}});
  builder.buildIndex(medium.path(), "*.*");

  QVContentXML index;
  index.open(medium.file("content.xml"));
  // The files as they are, then the gone one as it was listed.
  EXPECT_EQ(dicomEntries(index),
            (std::vector<std::string>{"a.dcm|Beta^Bert", "c.dcm|Alpha^A", "d.dcm|Beta^Bert", "b.dcm|Alpha^A"}));
  for (auto entry = index.getFirstDICOM(); entry; entry = index.getNextDICOM())
    EXPECT_EQ(entry->fileState(medium.file(entry->getFileName())),
              entry->getFileName() == "b.dcm" ? QVContentDICOM::FileState::Gone : QVContentDICOM::FileState::Fits)
        << entry->getFileName();
}

// Fault: the entry of a gone image without a SOP Instance UID was dropped while another
// image of its series remained, which no UID told apart from it. Only a file read anew
// (renamed) holds a gone entry's image; a file that its own entry stands for never does,
// nor does one of the images that share a UID.
TEST_F(ContentIndex, AGoneImageKeepsItsEntryUnlessItsFileCameUnderAnotherName) {
  struct Case {
    const char* name;
    const char* sop;  // of IM1 to IM3
    const char* renamedTo;  // IM2's new name; null: IM2 is deleted
    std::vector<std::string> entries;
  };
  const Case cases[] = {
      {"deleted_without_uid", "", nullptr, {"IM1|Alpha^A", "IM3|Alpha^A", "IM2|Alpha^A"}},
      {"deleted_of_a_shared_uid", "1.2.826.0.1.3680043.9.7.1", nullptr, {"IM1|Alpha^A", "IM3|Alpha^A", "IM2|Alpha^A"}},
      {"renamed_without_uid", "", "X2", {"IM1|Alpha^A", "IM3|Alpha^A", "X2|Alpha^A"}},
      {"renamed_of_a_shared_uid", "1.2.826.0.1.3680043.9.7.1", "X2", {"IM1|Alpha^A", "IM3|Alpha^A", "X2|Alpha^A"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    for (const char* n : {"1", "2", "3"})
      writeDicom(folder.file(std::string("IM") + n),
                 {{DCM_PatientName, "Alpha^A"}, {DCM_SOPInstanceUID, c.sop}, {DCM_InstanceNumber, n}});
    QVContentXML builder;
    builder.buildIndex(folder.path(), "*.*");
    if (c.renamedTo)
      fs::rename(folder.file("IM2"), folder.file(c.renamedTo));
    else
      fs::remove(folder.file("IM2"));
    builder.buildIndex(folder.path(), "*.*");
    QVContentXML index;
    index.open(folder.file("content.xml"));
    EXPECT_EQ(dicomEntries(index), c.entries);
  }
}

// A file that has its entry's stamp is not read again when the viewer's own index is
// written anew: its entry stands as it was (here its name changed in the index alone),
// and only the files that came or changed are read.
TEST_F(ContentIndex, BuildTakesTheEntriesOfTheFilesThatFitTheirStamps) {
  writeDicom(medium.file("a.dcm"), {{DCM_PatientName, "Alpha^A"}});
  writeDicom(medium.file("b.dcm"), {{DCM_PatientName, "Alpha^A"}});
  QVContentXML builder;
  builder.buildIndex(medium.path(), "*.*");
  const std::string index = medium.read("content.xml");
  const size_t at = index.find("Alpha^A");
  ASSERT_NE(at, std::string::npos);
  medium.write("content.xml", index.substr(0, at) + "Kept^K" + index.substr(at + 7));

  writeDicom(medium.file("b.dcm"), {{DCM_PatientName, "Beta^B"}});
  writeDicom(medium.file("c.dcm"), {{DCM_PatientName, "Gamma^G"}});
  builder.buildIndex(medium.path(), "*.*");
  QVContentXML rebuilt;
  rebuilt.open(medium.file("content.xml"));
  EXPECT_EQ(dicomEntries(rebuilt), (std::vector<std::string>{"a.dcm|Kept^K", "b.dcm|Beta^B", "c.dcm|Gamma^G"}));
}

// A change to an indexed folder (IM1 to IM3 of Alpha^A, each its own image), and the
// entries of the index written after it, in document order; "other" lists the files
// recorded as looked at without an entry.
struct FolderChangeCase {
  const char* name;
  void (*change)(const TempFolder& medium);
  std::vector<std::string> dicom;
  std::vector<std::string> other;
};
void PrintTo(const FolderChangeCase& c, std::ostream* os) { *os << c.name; }
class FolderChange : public ContentIndex, public testing::WithParamInterface<FolderChangeCase> {};

void writeImage(const TempFolder& medium, const std::string& name, const std::string& patient, const std::string& sop) {
  writeDicom(medium.file(name), {{DCM_PatientName, patient}, {DCM_SOPInstanceUID, "1.2.826.0.1.3680043.9.7." + sop}});
}

// Faults: the builder looked an entry's file up by its exact name, the reader without
// regard to case, and the scan by its own listing, so the index of a folder with a file
// renamed in case only, a name that is no UTF-8 or a "...BDT" without a dot was written
// again at every start, or grew at every start. The index written after the change lists
// every file once, by the name the file system gives, and writing it again changes no
// byte.
TEST_P(FolderChange, TheIndexListsEveryFileOnceAndSettles) {
  for (const char* n : {"1", "2", "3"}) writeImage(medium, std::string("IM") + n, "Alpha^A", n);
  QVContentXML builder;
  builder.buildIndex(medium.path(), "*.*");
  GetParam().change(medium);
  builder.buildIndex(medium.path(), "*.*");
  const std::string written = medium.read("content.xml");
  QVContentXML index;
  index.open(medium.file("content.xml"));
  EXPECT_EQ(dicomEntries(index), GetParam().dicom);
  std::vector<std::string> other;
  for (const QVEntryFile& file : index.getOtherFiles()) other.push_back(file.getName());
  EXPECT_EQ(other, GetParam().other);
  builder.buildIndex(medium.path(), "*.*");
  EXPECT_EQ(medium.read("content.xml"), written);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FolderChange,
    testing::Values(
        FolderChangeCase{"renamed_in_case_only",
                         [](const TempFolder& m) { fs::rename(m.file("IM3"), m.file("im3")); },
                         {"IM1|Alpha^A", "IM2|Alpha^A", "im3|Alpha^A"},
                         {}},
        // The gone file's entry stays, to be shown as missing.
        FolderChangeCase{"deleted_and_another_patients_copied_in_under_the_small_name",
                         [](const TempFolder& m) {
                           fs::remove(m.file("IM3"));
                           writeImage(m, "im3", "Beta^B", "9");
                         },
                         {"IM1|Alpha^A", "IM2|Alpha^A", "im3|Beta^B", "IM3|Alpha^A"},
                         {}},
        FolderChangeCase{"renamed",
                         [](const TempFolder& m) { fs::rename(m.file("IM3"), m.file("X3")); },
                         {"IM1|Alpha^A", "IM2|Alpha^A", "X3|Alpha^A"},
                         {}},
        FolderChangeCase{"a_name_that_is_no_utf8",
                         [](const TempFolder& m) { writeImage(m, "B\xFC" "CKER01", "Beta^B", "9"); },
                         {"B\xFC" "CKER01|Beta^B", "IM1|Alpha^A", "IM2|Alpha^A", "IM3|Alpha^A"},
                         {}},
        // Fault: the document gives text back without the blanks around it and a control
        // byte as '?', so these names were never listed: written again at every start.
        FolderChangeCase{"names_with_blanks_around_them_and_control_bytes",
                         [](const TempFolder& m) {
                           writeImage(m, " LEAD", "Beta^B", "4");
                           writeImage(m, "TRAIL ", "Beta^B", "5");
                           writeImage(m, "TAB\t", "Beta^B", "6");
                           writeImage(m, "BELL\a7", "Beta^B", "7");
                           writeImage(m, "\x1B" "ESC", "Beta^B", "8");
                           writeImage(m, "CR\rLF\n9", "Beta^B", "9");
                           m.write("notes\x01", "Patienten-CD");
                         },
                         {"\x1B" "ESC|Beta^B", " LEAD|Beta^B", "BELL\a7|Beta^B", "CR\rLF\n9|Beta^B",
                          "IM1|Alpha^A", "IM2|Alpha^A", "IM3|Alpha^A", "TAB\t|Beta^B", "TRAIL |Beta^B"},
                         {"notes\x01"}},
        FolderChangeCase{"a_report_name_without_its_dot_and_a_file_of_no_image",
                         [](const TempFolder& m) {
                           writeImage(m, "NOTESBDT", "Beta^B", "9");
                           m.write("readme", "Patienten-CD");
                         },
                         {"IM1|Alpha^A", "IM2|Alpha^A", "IM3|Alpha^A"},
                         {"NOTESBDT", "readme"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Fault: entries of the earlier form (neither change time nor inode number) were kept as
// they were, for good. Written anew, the index is the one a first build writes.
TEST_F(ContentIndex, BuildGivesEntriesOfAnEarlierFormTheirStamps) {
  writeImage(medium, "IM1", "Alpha^A", "1");
  medium.write("readme", "Patienten-CD");
  QVContentXML builder;
  builder.buildIndex(medium.path(), "*.*");
  const std::string whole = medium.read("content.xml");
  std::string earlier = whole;
  for (const char* element : {"changed", "inode"})
    for (size_t at = earlier.find(std::string("<") + element + ">"); at != std::string::npos;
         at = earlier.find(std::string("<") + element + ">"))
      earlier.erase(at, earlier.find(std::string("</") + element + ">", at) + std::strlen(element) + 3 - at);
  ASSERT_EQ(earlier.find("<inode>"), std::string::npos);
  medium.write("content.xml", earlier);
  {
    QVContentXML index;
    index.open(medium.file("content.xml"));
    EXPECT_EQ(index.getFirstDICOM()->fileState(medium.file("IM1")), QVContentDICOM::FileState::Dated);
  }
  builder.buildIndex(medium.path(), "*.*");
  EXPECT_EQ(medium.read("content.xml"), whole);

}

// Faults: an index cut short was kept, and listed the files before the cut for good; the
// viewer's own cut before or inside its first entry was taken for another writer's and
// never written anew. The viewer's own is written anew, wherever it was cut: it carries
// the viewer's mark before its root. Another writer's is left as it is.
TEST_F(ContentIndex, BuildReplacesItsOwnIndexCutShortOnly) {
  writeDicom(medium.file("a.dcm"), {{DCM_PatientName, "New^Patient"}});
  writeDicom(medium.file("b.dcm"), {{DCM_PatientName, "New^Patient"}});
  QVContentXML builder;
  builder.buildIndex(medium.path(), "*.*");
  const std::string own = medium.read("content.xml");
  ASSERT_LT(own.find("<!-- xLumo content index -->"), own.find("<content>"));
  const size_t first = own.find("<dicom>"), second = own.find("<dicom>", first + 1);
  for (const size_t at : {own.find("<content>") + 9, first + 30, second + 30}) {
    SCOPED_TRACE(at);
    medium.write("content.xml", own.substr(0, at));
    {
      QVContentXML index;
      index.open(medium.file("content.xml"));
      EXPECT_FALSE(index.isWhole());
    }
    builder.buildIndex(medium.path(), "*.*");
    QVContentXML index;
    index.open(medium.file("content.xml"));
    EXPECT_TRUE(index.isWhole());
    EXPECT_EQ(dicomEntries(index), (std::vector<std::string>{"a.dcm|New^Patient", "b.dcm|New^Patient"}));
  }

  const std::string foreign = "<?xml version=\"1.0\"?>\n<content>" + dicom("<name>Old^Patient</name>", "a.dcm") +
                              "<dicom><patient><name>Old^Pat";
  medium.write("content.xml", foreign);
  builder.buildIndex(medium.path(), "*.*");
  EXPECT_EQ(medium.read("content.xml"), foreign);
}

TEST_F(ContentIndex, ABuildThatIsStoppedWritesNothing) {
  writeDicom(medium.file("a.dcm"));
  writeDicom(medium.file("b.dcm"));
  QVContentXML builder;
  int asked = 0;
  builder.buildIndex(medium.path(), "*.*", [&] { return ++asked < 2; });
  EXPECT_GE(asked, 2);
  EXPECT_FALSE(fs::exists(medium.file("content.xml")));

  // An index there stays as it is.
  builder.buildIndex(medium.path(), "*.*");
  const std::string written = medium.read("content.xml");
  writeDicom(medium.file("a.dcm"), {{DCM_PatientName, "Beta^Bert"}});
  builder.buildIndex(medium.path(), "*.*", [] { return false; });
  EXPECT_EQ(medium.read("content.xml"), written);
}

TEST_F(ContentIndex, OpenFindsTheIndexWithoutRegardToCaseAndSavesUnderTheNameFound) {
  writeIndex("CONTENT.XML", "<content>" + dicom("<name>Doe^John</name>", "IM1") + "</content>");
  QVContentXML index;
  index.open(medium.file("content.xml"));
  EXPECT_EQ(dicomEntries(index), (std::vector<std::string>{"IM1|Doe^John"}));

  medium.write("Report.rtf", "{\\rtf1}");
  index.addFile(medium.file("Report.rtf"));
  index.save();
  EXPECT_EQ(names(medium.path()), (std::vector<std::string>{"CONTENT.XML", "Report.rtf"}));
  index.open(medium.file("content.xml"));
  EXPECT_EQ(reportEntries(index), (std::vector<std::string>{"Report.rtf|Doe^John|"}));
}

TEST_F(ContentIndex, AReportEntryIsWrittenOnceAndWithoutAccessionNumber) {
  QVXMLDataset empty(TQVFilename(medium.file("empty.xml")));
  QVContentReport("/medium/early.rtf").writeToDataset(&empty, 0);
  QVContentReport early;
  EXPECT_TRUE(early.readFromDataset(&empty, QVTagAddress("report", 0)));
  EXPECT_EQ(early.getPatientName(), "");
  EXPECT_EQ(early.getFileName(), "early.rtf");

  writeIndex("content.xml",
             "<content>" +
                 dicom("<name>Alpha^A</name>", "IM0",
                       "<study><description>CT</description><accnumber>ACC1</accnumber></study>") +
                 dicom("<name>Alpha^A</name>", "IM1") + "</content>");
  QVXMLDataset dataset(TQVFilename(medium.file("content.xml")));
  dataset.load("");
  QVContentReport report("/medium/REPORT.RTF");
  report.writeToDataset(&dataset, 0);
  try {
    report.writeToDataset(&dataset, 0);
    FAIL() << "report 0 is taken";
  } catch (const QVException& e) {
    EXPECT_STREQ(e.what(), "Element already exists");
  }
  dataset.save("");

  QVContentXML index;
  index.open(medium.file("content.xml"));
  EXPECT_EQ(reportEntries(index), (std::vector<std::string>{"REPORT.RTF|Alpha^A|CT"}));
  EXPECT_EQ(index.getFirstReport()->getAccessionNumber(), "");
}

TEST_F(ContentIndex, ReadsHandWrittenIndexesAsFarAsTheFirstEntryWithoutPatientName) {
  writeIndex("content.xml",
             "<medium version=\"2\">\n"
             "<!-- written by hand -->\n" +
                 dicom("<name>  Doe^John \n</name><id>P1</id>", "IM0") +
                 "<note>between</note>\n" +
                 dicom("<name/>", "IM1") +                         // empty name: present
                 dicom("<name><!-- c -->Hidden</name>", "IM2") +   // comment first: empty text
                 dicom("<id>P3</id>", "IM3") +                     // no name: the end
                 dicom("<name>After^Gap</name>", "IM4") +
                 "<report><patient><name>Doe^John</name></patient>"
                 "<study><accnumber> A-17 </accnumber></study>"
                 "<info><filename>Befund.bdt</filename></info></report>\n"
                 "</medium>\n");
  QVContentXML index;
  index.open(medium.file("content.xml"));
  EXPECT_EQ(dicomEntries(index), (std::vector<std::string>{"IM0|Doe^John", "IM1|", "IM2|"}));
  EXPECT_EQ(index.getNextDICOM(), nullptr);
  EXPECT_EQ(index.getNextDICOM(), nullptr);

  auto first = index.getFirstDICOM();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->getPatientID(), "P1");
  EXPECT_EQ(first->getModality(), "");
  EXPECT_EQ(first->getFilePath(), "");

  auto report = index.getFirstReport();
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(report->getAccessionNumber(), "A-17");
  EXPECT_EQ(report->getFileName(), "Befund.bdt");
  EXPECT_EQ(index.getNextReport(), nullptr);
}

TEST_F(ContentIndex, SkipsEntriesWhoseFileNameLeavesTheFolder) {
  std::string body = "<content>";
  for (const char* name : {"../IM0", "sub/IM1", "sub\\IM2", "C:IM3", "", ".", ".."})
    body += dicom("<name>Bad</name>", name);
  body += "<dicom><patient><name>NoFile</name></patient></dicom>";
  body += dicom("<name>Good</name>", "IM9");
  body += "<report><patient><name>Bad</name></patient><info><filename>/etc/passwd</filename>"
          "</info></report>";
  body += "<report><patient><name>Good</name></patient><info><filename>REPORT.RTF</filename>"
          "</info></report></content>";
  writeIndex("content.xml", body);

  QVContentXML index;
  index.open(medium.file("content.xml"));
  EXPECT_EQ(dicomEntries(index), (std::vector<std::string>{"IM9|Good"}));
  EXPECT_EQ(reportEntries(index), (std::vector<std::string>{"REPORT.RTF|Good|"}));
}

TEST_F(ContentIndex, AnIndexWithoutEntriesOfAKindEndsAtOnce) {
  writeIndex("content.xml", "<content>" + dicom("<name>Doe^John</name>", "IM0") + "</content>");
  QVContentXML index;
  index.open(medium.file("content.xml"));
  EXPECT_EQ(index.getFirstReport(), nullptr);
  // Fault guard: a next-call on a kind the file lacks once raised an error.
  EXPECT_EQ(index.getNextReport(), nullptr);
  EXPECT_EQ(index.getNextReport(), nullptr);
}

TEST_F(ContentIndex, WithoutOpenNothingIsReadOrWritten) {
  writeDicom(medium.file("a.dcm"));
  QVContentXML index;
  EXPECT_EQ(index.getFirstDICOM(), nullptr);
  EXPECT_EQ(index.getNextDICOM(), nullptr);
  EXPECT_EQ(index.getFirstReport(), nullptr);
  EXPECT_NO_THROW(index.addFile(medium.file("a.dcm")));
  EXPECT_NO_THROW(index.save());
  EXPECT_EQ(names(medium.path()), (std::vector<std::string>{"a.dcm"}));
}

TEST_F(ContentIndex, AFailedFileKeepsItsCursorAndATakenPositionIsRefused) {
  writeDicom(medium.file("a.dcm"), {{DCM_PatientName, "First"}});
  medium.write("broken.dcm", "not DICOM");
  writeDicom(medium.file("c.dcm"), {{DCM_PatientName, "Second"}});
  QVContentXML index;
  index.open(medium.file("content.xml"));
  index.addFile(medium.file("a.dcm"));
  EXPECT_THROW(index.addFile(medium.file("broken.dcm")), QVException);
  EXPECT_THROW(index.addFile(medium.file("missing.dcm")), QVException);
  index.addFile(medium.file("c.dcm"));
  index.save();
  index.open(medium.file("content.xml"));
  EXPECT_EQ(dicomEntries(index), (std::vector<std::string>{"a.dcm|First", "c.dcm|Second"}));

  QVXMLDataset dataset(TQVFilename(medium.file("content.xml")));
  dataset.load("");
  QVContentDICOM entry(medium.file("a.dcm"));
  try {
    entry.writeToDataset(&dataset, 1);
    FAIL() << "position 1 is taken";
  } catch (const QVException& e) {
    EXPECT_STREQ(e.what(), "Element already exists");
  }
  QVContentReport report(medium.file("r.rtf"));
  EXPECT_NO_THROW(report.writeToDataset(&dataset, 0));
  EXPECT_THROW(report.writeToDataset(&dataset, 0), QVException);
}

}  // namespace

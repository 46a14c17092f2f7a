#include "QVReportPatient.h"
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Two patients as a report and an image name them, and what the rule says of them.
struct PairCase {
  const char* name;
  const char* nameA;
  const char* birthA;
  const char* nameB;
  const char* birthB;
  bool namesAgree;
  bool datesAgree;
  bool datesDiffer;
};
void PrintTo(const PairCase& c, std::ostream* os) { *os << c.name; }

class ReportPatientPair : public testing::TestWithParam<PairCase> {};

TEST_P(ReportPatientPair, ComparesNamesAndBirthDatesBothWays) {
  const PairCase& c = GetParam();
  const QVReportPatient a(c.nameA, c.birthA), b(c.nameB, c.birthB);
  for (const auto& [x, y] : {std::make_pair(&a, &b), std::make_pair(&b, &a)}) {
    EXPECT_EQ(x->nameAgrees(*y), c.namesAgree);
    EXPECT_EQ(x->birthDateAgrees(*y), c.datesAgree);
    EXPECT_EQ(x->birthDateDiffers(*y), c.datesDiffer);
    EXPECT_EQ(x->isSamePatient(*y), c.namesAgree && !c.datesDiffer);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReportPatientPair,
    testing::Values(
        PairCase{"separators_are_one", "Meier^Hans", "", "MEIER,  hans", "", true, false, false},
        PairCase{"blank_form", "Meier^Hans", "", "Meier Hans", "", true, false, false},
        PairCase{"umlauts_and_their_spelling", "MUELLER^JUERGEN", "", "Müller Jürgen", "", true, false, false},
        PairCase{"capital_umlauts", "MÜLLER^JÜRGEN", "", "mueller juergen", "", true, false, false},
        PairCase{"sharp_s", "Strauß^Eva", "", "STRAUSS^EVA", "", true, false, false},
        // UTF-8 that a writer took for Windows-1252 and encoded again.
        PairCase{"encoded_twice", "M\xC3\x83\xC2\xBCller^J\xC3\x83\xC2\xBCrgen", "", "Mueller^Juergen", "", true,
                 false, false},
        PairCase{"sharp_s_encoded_twice", "Strau\xC3\x83\xC5\xB8^Eva", "", "Strauss^Eva", "", true, false, false},
        // The umlaut's spelling is "ue": Muller is another name.
        PairCase{"umlaut_without_its_e", "Müller^Hans", "", "Muller^Hans", "", false, false, false},
        PairCase{"second_given_name", "Meier^Hans Peter", "", "Meier Hans", "", true, false, false},
        PairCase{"prefix_and_suffix", "Meier^Hans^^Dr.^jun.", "", "Meier, Hans", "", true, false, false},
        PairCase{"given_name_on_one_side", "Meier", "", "Meier^Hans", "", true, false, false},
        PairCase{"other_given_name", "Meier^Hans", "", "Meier^Anna", "", false, false, false},
        PairCase{"other_surname", "Meier^Hans", "", "Maier^Hans", "", false, false, false},
        PairCase{"given_name_alone", "^Hans", "", "Hans", "", false, false, false},
        // The family name counts as a whole: both "van" and "De" were read as the family name.
        PairCase{"family_names_of_one_prefix", "van der Meer^Anna", "", "van der Berg^Anna", "", false, false, false},
        PairCase{"family_name_with_blanks", "van der Meer^Anna", "", "VAN  DER MEER^anna", "", true, false, false},
        PairCase{"given_name_after_a_family_name_with_blanks", "De Luca^Mario", "", "De Luca^Anna", "", false,
                 false, false},
        PairCase{"hyphenated_family_name", "Müller-Lüdenscheidt^Hans", "", "MUELLER-LUEDENSCHEIDT^HANS", "", true,
                 false, false},
        PairCase{"family_name_with_comma", "van der Meer, Anna", "", "van der Meer^Anna", "", true, false, false},
        // A name without "^" or comma splits at its first blank.
        PairCase{"blank_form_splits_at_the_first_blank", "van der Meer", "", "van der Meer^Anna", "", false, false,
                 false},
        PairCase{"first_of_several_representations", "Yamada^Tarou=\xE5\xB1\xB1\xE7\x94\xB0^\xE5\xA4\xAA", "",
                 "YAMADA^TAROU", "", true, false, false},
        PairCase{"no_names", "", "", "", "", false, false, false},
        PairCase{"digits_and_points", "", "19581124", "", "24.11.1958", false, true, false},
        PairCase{"short_form", "", "241158", "", "24.11.1958", false, true, false},
        PairCase{"short_form_with_points", "", "24.11.58", "", "19581124", false, true, false},
        PairCase{"blanks_around", "", " 19581124 ", "", "24.11.1958", false, true, false},
        PairCase{"missing_on_one_side", "", "", "", "24.11.1958", false, false, false},
        PairCase{"another_day", "", "19581124", "", "25.11.1958", false, false, true},
        PairCase{"another_century", "", "19581124", "", "24.11.2058", false, false, true},
        PairCase{"same_text_no_date", "", "unbekannt", "", "UNBEKANNT", false, true, false},
        PairCase{"no_date_and_a_date", "", "1958", "", "24.11.1958", false, false, true}),
    [](const testing::TestParamInfo<PairCase>& i) { return std::string(i.param.name); });

// The patient of the images that a report goes to: one that agrees by name and birth
// date, never one of two that agree, and no other leniency in a folder of one patient.
TEST(ReportPatient, AmongPatientsTheOneItNamesOrNone) {
  const std::vector<QVReportPatient> loaded{{"Meier^Hans", "24.11.1958"}, {"Schulz^Anna", "01.01.1960"},
                                            {"MEIER^HANS", ""},           {"Meier^Hans", "24.11.1958"},
                                            {"", ""},                     {"Meier^Hans", "02.02.1962"}};
  EXPECT_EQ(QVReportPatient("Meier^Hans", "24.11.1958").patientAmong(loaded), 0);
  EXPECT_EQ(QVReportPatient("Meier^Hans", "").patientAmong(loaded), -1);
  EXPECT_EQ(QVReportPatient("Schulz^Anna", "").patientAmong(loaded), 1);
  EXPECT_EQ(QVReportPatient("Schulz^Anna", "02.02.1962").patientAmong(loaded), -1);
  EXPECT_EQ(QVReportPatient("", "").patientAmong(loaded), -1);
  const std::vector<QVReportPatient> one{{"MEIER^HANS", ""}, {"Meier^Hans", "24.11.1958"}};
  EXPECT_EQ(QVReportPatient("Meier^Hans", "").patientAmong(one), 0);
  EXPECT_EQ(QVReportPatient("Meier^Hans", "241158").patientAmong(one), 0);
  // A report without given name agrees with two patients told apart by theirs: neither,
  // although the birth date of one of them agrees.
  const std::vector<QVReportPatient> family{{"Meier^Hans", "24.11.1958"}, {"Meier^Anna", ""}};
  EXPECT_EQ(QVReportPatient("Meier", "24.11.1958").patientAmong(family), -1);
  EXPECT_EQ(QVReportPatient("Meier^Anna", "24.11.1958").patientAmong(family), 1);
}

TEST(ReportPatient, InAFolderOfOnePatientOnlyItsOwnOrANamelessReport) {
  const std::vector<QVReportPatient> folder{{"Meier^Hans", "19581124"}, {"MEIER^HANS", ""}};
  EXPECT_EQ(QVReportPatient("", "").patientOfFolder(folder), 0);
  EXPECT_EQ(QVReportPatient("Meier^Hans", "").patientOfFolder(folder), 0);
  for (const auto& [name, birth] : {std::pair<const char*, const char*>{"Schulz^Karl", ""},
                                    {"Schulz^Karl", "19581124"},
                                    {"Meier^Anna", "19900615"},
                                    {"Meier^Hans", "19600101"},
                                    {"^Hans", ""},
                                    {"", "19581124"}})
    EXPECT_EQ(QVReportPatient(name, birth).patientOfFolder(folder), -1) << name << " " << birth;
  // Images of two patients take no nameless report.
  const std::vector<QVReportPatient> two{{"Meier^Hans", "19581124"}, {"Meier^Anna", "19900615"}};
  EXPECT_EQ(QVReportPatient("", "").patientOfFolder(two), -1);
  EXPECT_EQ(QVReportPatient("", "").patientOfFolder({}), -1);
}

}  // namespace

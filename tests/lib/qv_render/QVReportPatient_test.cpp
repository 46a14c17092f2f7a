#include "QVReportPatient.h"
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Two patients as two records give them (a report, an index entry, an image), and what
// the one rule says of them, either way round.
using Match = QVReportPatient::Match;
template <class Expected>
struct PatientPair {
  const char* name;
  const char* nameA;
  const char* birthA;
  const char* idA;
  const char* nameB;
  const char* birthB;
  const char* idB;
  Expected expected;
};
template <class Expected>
void PrintTo(const PatientPair<Expected>& c, std::ostream* os) {
  *os << c.name;
}
using PairCase = PatientPair<Match>;

class ReportPatientPair : public testing::TestWithParam<PairCase> {};

TEST_P(ReportPatientPair, ComparesWhatBothGiveBothWays) {
  const PairCase& c = GetParam();
  const QVReportPatient a(c.nameA, c.birthA, c.idA), b(c.nameB, c.birthB, c.idB);
  EXPECT_EQ(a.match(b), c.expected);
  EXPECT_EQ(b.match(a), c.expected);
  EXPECT_EQ(a.isSamePatient(b), c.expected == Match::Same);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReportPatientPair,
    testing::Values(
        PairCase{"separators_are_one", "Meier^Hans", "", "", "MEIER,  hans", "", "", Match::Same},
        PairCase{"blank_form", "Meier^Hans", "", "", "Meier Hans", "", "", Match::Same},
        PairCase{"umlauts_and_their_spelling", "MUELLER^JUERGEN", "", "", "Müller Jürgen", "", "", Match::Same},
        PairCase{"capital_umlauts", "MÜLLER^JÜRGEN", "", "", "mueller juergen", "", "", Match::Same},
        PairCase{"sharp_s", "Strauß^Eva", "", "", "STRAUSS^EVA", "", "", Match::Same},
        // UTF-8 that a writer took for Windows-1252 and encoded again.
        PairCase{"encoded_twice", "M\xC3\x83\xC2\xBCller^J\xC3\x83\xC2\xBCrgen", "", "", "Mueller^Juergen", "", "",
                 Match::Same},
        PairCase{"sharp_s_encoded_twice", "Strau\xC3\x83\xC5\xB8^Eva", "", "", "Strauss^Eva", "", "", Match::Same},
        PairCase{"title_in_front", "Meier^Hans^^Dr.", "", "", "Meier, Hans", "", "", Match::Same},
        PairCase{"first_of_several_representations", "Yamada^Tarou=\xE5\xB1\xB1\xE7\x94\xB0^\xE5\xA4\xAA", "", "",
                 "YAMADA^TAROU", "", "", Match::Same},
        // Every part of the name counts, in its place.
        PairCase{"other_given_name", "Meier^Hans", "", "", "Meier^Anna", "", "", Match::Other},
        PairCase{"other_surname", "Meier^Hans", "", "", "Maier^Hans", "", "", Match::Other},
        PairCase{"other_second_given_name", "Albers^Anna Maria", "", "", "Albers^Anna Lena", "", "", Match::Other},
        PairCase{"given_names_in_other_order", "Albers^Anna Maria", "", "", "Albers^Maria Anna", "", "", Match::Other},
        PairCase{"middle_name_as_second_given_name", "Albers^Anna^Maria", "", "", "Albers^Anna Maria", "", "",
                 Match::Same},
        PairCase{"other_suffix", "Meier^Hans^^^jun.", "", "", "Meier^Hans^^^sen.", "", "", Match::Other},
        // The family name counts as a whole: both "van" and "De" were read as the family name.
        PairCase{"family_names_of_one_prefix", "van der Meer^Anna", "", "", "van der Berg^Anna", "", "", Match::Other},
        PairCase{"family_name_with_blanks", "van der Meer^Anna", "", "", "VAN  DER MEER^anna", "", "", Match::Same},
        PairCase{"given_name_after_a_family_name_with_blanks", "De Luca^Mario", "", "", "De Luca^Anna", "", "",
                 Match::Other},
        PairCase{"hyphenated_family_name", "Müller-Lüdenscheidt^Hans", "", "", "MUELLER-LUEDENSCHEIDT^HANS", "", "",
                 Match::Same},
        PairCase{"family_name_with_comma", "van der Meer, Anna", "", "", "van der Meer^Anna", "", "", Match::Same},
        // A name of words cannot be split: its words count, in any order.
        PairCase{"words_of_a_family_name_with_blanks", "van der Meer Anna", "", "", "van der Meer^Anna", "", "",
                 Match::Same},
        PairCase{"words_in_other_order", "Anna Maria Albers", "", "", "Albers^Anna Maria", "", "", Match::Same},
        PairCase{"words_of_another_name", "Albers Anna Lena", "", "", "Albers^Anna Maria", "", "", Match::Other},
        // Fewer parts on one side: the same patient only by an ID or birth date that both give.
        PairCase{"no_given_name", "Meier", "", "", "Meier^Hans", "", "", Match::Other},
        PairCase{"no_given_name_same_id", "Meier", "", "P-1", "Meier^Hans", "", "p 1", Match::Same},
        PairCase{"no_given_name_id_on_one_side", "Meier^", "", "P-1", "Meier^Hans", "", "", Match::Other},
        PairCase{"one_given_name_of_two", "Meier^Hans", "", "", "Meier^Hans Peter", "", "", Match::Other},
        PairCase{"one_given_name_of_two_same_id", "Meier^Hans", "", "P1", "Meier^Hans Peter", "", "P1", Match::Same},
        PairCase{"fewer_words", "Meier Hans", "", "", "Meier^Hans Peter", "", "", Match::Other},
        PairCase{"no_family_name", "^Hans", "", "P1", "Meier^Hans", "", "P1", Match::Same},
        PairCase{"a_suffix_on_one_side", "Meier^Hans^^^jun.", "", "", "Meier^Hans", "", "", Match::Other},
        PairCase{"no_given_name_same_birth_date", "Meier^", "01.01.1970", "", "Meier^Anna", "19700101", "",
                 Match::Same},
        PairCase{"middle_name_on_one_side_same_birth_date", "Meier^Anna", "01.01.1970", "", "Meier^Anna^Maria",
                 "19700101", "", Match::Same},
        PairCase{"fewer_parts_and_a_birth_date_that_is_no_date", "Meier^Anna", "1970", "", "Meier^Anna^Maria",
                 "1970", "", Match::Other},
        // Patient IDs by their words, whatever the case and punctuation.
        PairCase{"same_id_other_form", "", "", "xl-0815", "", "", " XL 0815", Match::Same},
        PairCase{"other_id", "Meier^Hans", "", "P1", "Meier^Hans", "", "P2", Match::Other},
        // A number that a writer took from a database loses its leading zeros.
        PairCase{"id_without_leading_zeros", "Meier^Hans", "19581124", "0012345", "Meier^Hans", "24.11.1958", "12345",
                 Match::Same},
        PairCase{"id_of_zeros", "Meier^Hans", "", "000", "Meier^Hans", "", "0", Match::Same},
        PairCase{"id_zeros_within", "Meier^Hans", "", "12-0034", "Meier^Hans", "", "12-34", Match::Other},
        PairCase{"id_zeros_before_letters", "Meier^Hans", "", "00AB12", "Meier^Hans", "", "AB12", Match::Other},
        PairCase{"id_without_zeros_another_name", "Albers^Anna", "", "0012345", "Becker^Bert", "", "12345",
                 Match::Other},
        PairCase{"id_on_one_side", "Meier^Hans", "", "P1", "Meier^Hans", "", "", Match::Same},
        PairCase{"the_same_id_other_name", "Albers^Anna", "", "B-200", "Becker^Bert", "", "B-200", Match::Other},
        // Letters beyond ASCII count as they are, case aside.
        PairCase{"ids_of_other_umlauts", "Meier^Hans", "", "M\xC3\x9C" "1", "Meier^Hans", "", "M\xC3\x96" "1", Match::Other},
        PairCase{"id_of_an_umlaut_in_small_letters", "", "", "m\xC3\xBC-1", "", "", "M\xC3\x9C 1", Match::Same},
        // Birth dates as dates.
        PairCase{"digits_and_points", "Meier^Hans", "19581124", "", "Meier^Hans", "24.11.1958", "", Match::Same},
        PairCase{"short_form", "Meier^Hans", "241158", "", "Meier^Hans", "24.11.1958", "", Match::Same},
        PairCase{"short_form_with_points", "Meier^Hans", "24.11.58", "", "Meier^Hans", "19581124", "", Match::Same},
        PairCase{"blanks_around", "Meier^Hans", " 19581124 ", "", "Meier^Hans", "24.11.1958", "", Match::Same},
        PairCase{"birth_date_on_one_side", "Meier^Hans", "", "", "Meier^Hans", "24.11.1958", "", Match::Same},
        PairCase{"another_day", "Meier^Hans", "19581124", "", "Meier^Hans", "25.11.1958", "", Match::Other},
        PairCase{"another_century", "Meier^Hans", "19581124", "", "Meier^Hans", "24.11.2058", "", Match::Other},
        PairCase{"same_text_no_date", "Meier^Hans", "unbekannt", "", "Meier^Hans", "UNBEKANNT", "", Match::Same},
        // Unknown is not different: a text that is no date tells nothing against a date.
        PairCase{"no_date_and_a_date", "Meier^Hans", "1958", "", "Meier^Hans", "24.11.1958", "", Match::Same},
        PairCase{"dashes_year_first", "Meier^Hans", "1958-11-24", "", "Meier^Hans", "24.11.1958", "", Match::Same},
        PairCase{"slashes", "Meier^Hans", "24/11/1958", "", "Meier^Hans", "19581124", "", Match::Same},
        PairCase{"dashes_another_day", "Meier^Hans", "1958-11-25", "", "Meier^Hans", "19581124", "", Match::Other},
        PairCase{"no_month_of_the_year", "Meier^Hans", "24.13.1958", "", "Meier^Hans", "19581124", "", Match::Same},
        PairCase{"another_day_same_id", "Meier^Hans", "19581124", "P1", "Meier^Hans", "19650101", "P1", Match::Other},
        // Twins: one family name and birth date, told apart by given names and IDs.
        PairCase{"twins", "Albers^Anna Maria", "19700101", "A-1", "Albers^Anna Lena", "01.01.1970", "A-2",
                 Match::Other},
        PairCase{"twin_and_her_report", "Albers, Anna Maria", "01.01.1970", "", "Albers^Anna Maria", "19700101",
                 "A-1", Match::Same},
        // Nothing that names a patient.
        PairCase{"no_names", "", "", "", "", "", "", Match::Unknown},
        PairCase{"birth_dates_alone", "", "19581124", "", "", "24.11.1958", "", Match::Unknown},
        PairCase{"a_name_against_an_id", "Meier^Hans", "", "", "", "", "P1", Match::Unknown}),
    [](const testing::TestParamInfo<PairCase>& i) { return std::string(i.param.name); });

// Two spellings of names, and whether they are one name: both the filing (match, with
// the same birth date) and the report window's last check (contradicts) say so, either
// way round. Fault: "ue" was read as "u" whatever the other name wrote, so Bauer's
// images showed Baur's report; and the filing refused what the window took.
struct SpellingCase {
  const char* name;
  const char* a;
  const char* b;
  bool same;
};
void PrintTo(const SpellingCase& c, std::ostream* os) { *os << c.name; }
class NameSpelling : public testing::TestWithParam<SpellingCase> {};

TEST_P(NameSpelling, JoinsOnlySpellingsOfOneName) {
  const SpellingCase& c = GetParam();
  const QVReportPatient a(c.a, "19700101"), b(c.b, "01.01.1970"), header(c.b, "19700101", "P-1", true);
  EXPECT_EQ(a.match(b), c.same ? Match::Same : Match::Other);
  EXPECT_EQ(b.match(a), c.same ? Match::Same : Match::Other);
  EXPECT_EQ(a.contradicts(header), !c.same);
  EXPECT_EQ(header.contradicts(a), !c.same);
}

INSTANTIATE_TEST_SUITE_P(
    Table, NameSpelling,
    testing::Values(
        // Neither writes an umlaut: the letters as they are.
        SpellingCase{"bauer_baur", "Bauer^Hans", "Baur^Hans", false},
        SpellingCase{"sauer_saur", "SAUER^HANS", "Saur^Hans", false},
        SpellingCase{"kraemer_kramer", "Kraemer^Eva", "Kramer^Eva", false},
        SpellingCase{"michael_michal", "Meier^Michael", "Meier^Michal", false},
        SpellingCase{"koehler_kohler", "Koehler, Jan", "Kohler, Jan", false},
        SpellingCase{"mueller_muller", "Mueller^Hans", "Muller^Hans", false},
        // An umlaut against its spelling, its letter without dots, or itself in capitals.
        SpellingCase{"mueller", "Müller^Hans", "Mueller^Hans", true},
        SpellingCase{"muller", "Müller^Hans", "Muller^Hans", true},
        SpellingCase{"capitals_without_dots", "Müller^Hans", "MULLER^HANS", true},
        SpellingCase{"capital_umlaut", "MÜLLER^HANS", "müller^hans", true},
        SpellingCase{"kraemer_kramer_of_kraemer", "Krämer^Eva", "Kramer^Eva", true},
        SpellingCase{"koehler", "Köhler, Jan", "KOEHLER^JAN", true},
        SpellingCase{"sharp_s", "Strauß^Eva", "Strauss^Eva", true},
        SpellingCase{"umlauts_of_the_given_name", "Müller^Jürgen", "Muller^Juergen", true},
        SpellingCase{"umlauts_of_a_double_family_name", "Müller-Lüdenscheidt^Hans", "MULLER LUEDENSCHEIDT^HANS",
                     true},
        SpellingCase{"a_name_of_words", "Jürgen Müller", "Muller^Jurgen", true},
        // Umlauts that are not one another's, and letters an umlaut does not stand for.
        SpellingCase{"other_umlaut", "Müller^Hans", "Möller^Hans", false},
        SpellingCase{"umlaut_against_another_vowel", "Müller^Hans", "Moller^Hans", false},
        SpellingCase{"umlaut_against_its_spelling_and_more", "Müller^Hans", "Mueeller^Hans", false},
        SpellingCase{"sharp_s_against_one_s", "Strauß^Eva", "Straus^Eva", false},
        SpellingCase{"bauer_and_baur_with_an_umlaut_elsewhere", "Bauer^Jürgen", "Baur^Jurgen", false},
        // Punctuation, titles and parts left out.
        SpellingCase{"hyphen_for_a_blank", "Meier^Anna Lena", "Meier^Anna-Lena", true},
        SpellingCase{"title_in_the_family_name", "Meier^Anna", "Dr. Meier^Anna", true},
        SpellingCase{"titles_without_points", "Meier^Anna", "Prof Dr Meier^Anna", true},
        SpellingCase{"title_joined_to_the_name", "Meier^Anna", "Dr.Meier^Anna", true},
        SpellingCase{"middle_name_left_out", "Meier^Anna^Maria", "Meier^Anna", true},
        SpellingCase{"no_first_name", "Meier^Anna", "Meier^", true},
        SpellingCase{"other_second_given_name", "Meier^Anna Maria", "Meier^Anna-Lena", false},
        SpellingCase{"other_family_name", "Meier^Anna", "Maier^Anna", false},
        SpellingCase{"other_given_name", "Meier^Anna", "Meier^Anne", false}),
    [](const testing::TestParamInfo<SpellingCase>& i) { return std::string(i.param.name); });

// A report's own fields against the patient it was filed with: spellings of one name are
// no other name; another birth date, family name or given name is. Either way round.
// Fault: the report window refused the right patient's report for its spelling.
using ContradictionCase = PatientPair<bool>;

class ReportPatientContradiction : public testing::TestWithParam<ContradictionCase> {};

TEST_P(ReportPatientContradiction, OnlyAnotherPatientContradicts) {
  const ContradictionCase& c = GetParam();
  const QVReportPatient a(c.nameA, c.birthA, c.idA), b(c.nameB, c.birthB, c.idB, true);
  EXPECT_EQ(a.contradicts(b), c.expected);
  EXPECT_EQ(b.contradicts(a), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReportPatientContradiction,
    testing::Values(
        ContradictionCase{"the_same", "Albers^Anna", "19700101", "", "ALBERS^ANNA", "19700101", "A-1", false},
        ContradictionCase{"umlaut_dropped", "MULLER^ANNA", "19700101", "", "Müller^Anna", "19700101", "A-1", false},
        ContradictionCase{"umlaut_written_out", "Mueller^Juergen", "", "", "Müller^Jürgen", "19700101", "A-1", false},
        ContradictionCase{"umlauts_of_a_double_family_name", "MULLER-LUDENSCHEIDT^HANS", "", "",
                          "Müller-Lüdenscheidt^Hans", "", "", false},
        ContradictionCase{"hyphen_for_a_blank", "Albers^Anna-Lena", "19700101", "", "Albers^Anna Lena", "19700101",
                          "A-1", false},
        ContradictionCase{"middle_name_only_in_the_images", "Albers^Anna", "19700101", "", "Albers^Anna Maria",
                          "19700101", "A-1", false},
        ContradictionCase{"middle_name_only_in_the_report", "Albers^Anna Maria", "19700101", "", "Albers^Anna",
                          "19700101", "A-1", false},
        ContradictionCase{"no_first_name", "Albers^", "19700101", "", "Albers^Anna", "19700101", "A-1", false},
        ContradictionCase{"title_in_the_family_name", "Dr. Albers^Anna", "19700101", "", "Albers^Anna", "19700101",
                          "A-1", false},
        ContradictionCase{"titles_without_points", "Prof Dr Albers^Anna", "", "", "Albers^Anna", "", "", false},
        ContradictionCase{"a_name_of_words", "Albers Anna Maria", "", "", "Albers^Anna", "", "", false},
        ContradictionCase{"birth_date_on_one_side", "Albers^Anna", "", "", "Albers^Anna", "19700101", "", false},
        ContradictionCase{"no_name_on_one_side", "", "19700101", "", "Albers^Anna", "01.01.1970", "", false},
        ContradictionCase{"nothing_given", "", "", "", "Albers^Anna", "19700101", "A-1", false},
        // The refusals that stay.
        ContradictionCase{"another_birth_date", "Albers^Anna", "19700102", "", "Albers^Anna", "19700101", "A-1",
                          true},
        ContradictionCase{"another_family_name", "Becker^Anna", "19700101", "", "Albers^Anna", "19700101", "A-1",
                          true},
        ContradictionCase{"another_given_name", "Albers^Berta", "19700101", "", "Albers^Anna", "19700101", "A-1",
                          true},
        ContradictionCase{"given_names_neither_among_the_other", "Albers^Anna Maria", "", "", "Albers^Anna Lena", "",
                          "", true},
        ContradictionCase{"a_name_of_other_words", "Albers Berta", "", "", "Albers^Anna", "", "", true},
        ContradictionCase{"another_patient_id", "Albers^Anna", "", "A-2", "Albers^Anna", "", "A-1", true}),
    [](const testing::TestParamInfo<ContradictionCase>& i) { return std::string(i.param.name); });

// A record that gives every field, empty or not (a file's header), gives its empty ones
// only to another such record (the viewer's own entry of the file): to any other an
// empty field is unknown, and where nothing else is compared the two tell nothing.
TEST(ReportPatient, ARecordOfEveryFieldGivesItsEmptyOnesOnlyToItsLike) {
  const QVReportPatient anonymous("", "", "", true);
  EXPECT_TRUE(anonymous.namesPatient());
  EXPECT_FALSE(QVReportPatient("", "19700101", "").namesPatient());
  EXPECT_EQ(QVReportPatient("Albers^Anna", "", "").match(anonymous), Match::Unknown);
  EXPECT_EQ(QVReportPatient("", "", "A-1").match(anonymous), Match::Unknown);
  EXPECT_EQ(QVReportPatient("", "", "", true).match(anonymous), Match::Same);
  EXPECT_EQ(QVReportPatient("Albers^Anna", "", "A-1", true).match(anonymous), Match::Other);
  const QVReportPatient noBirthDate("Albers^Anna", "", "", true);
  EXPECT_EQ(noBirthDate.match(QVReportPatient("Albers^Anna", "", "")), Match::Same);
  EXPECT_EQ(noBirthDate.match(QVReportPatient("Albers^Anna", "19700101", "")), Match::Same);
  EXPECT_EQ(noBirthDate.match(QVReportPatient("Albers^Anna", "19700101", "", true)), Match::Other);
}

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
  // Images without birth date may be those of the namesake born on another day, whatever
  // their IDs (another hospital gives another): neither takes the report.
  const std::vector<QVReportPatient> namesakes{{"Schmidt^Anna", "", "P1"}, {"Schmidt^Anna", "01.01.1960", "P2"}};
  EXPECT_EQ(QVReportPatient("Schmidt^Anna", "20.05.1975").patientAmong(namesakes), -1);
  EXPECT_EQ(QVReportPatient("Schmidt^Anna", "01.01.1960").patientAmong(namesakes), -1);
  EXPECT_EQ(QVReportPatient("Schmidt^Anna", "01.01.1960", "P2").patientAmong(namesakes), 1);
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

// Fault: a folder of twins (one family name and birth date) filed the report of one of
// them under the first twin its images listed, by the first given name alone. Each
// twin's report goes to her, in either order of the images; one that tells them apart
// by nothing goes to neither.
TEST(ReportPatient, TwinsOfOneFamilyNameAndBirthDateStayApart) {
  const QVReportPatient maria("Albers^Anna Maria", "19700101", "A-1"), lena("Albers^Anna Lena", "19700101", "A-2");
  for (const bool mariaFirst : {true, false}) {
    SCOPED_TRACE(mariaFirst);
    const std::vector<QVReportPatient> folder =
        mariaFirst ? std::vector<QVReportPatient>{maria, maria, lena, lena} : std::vector<QVReportPatient>{lena, lena, maria, maria};
    const int mariaAt = mariaFirst ? 0 : 2, lenaAt = mariaFirst ? 2 : 0;
    EXPECT_EQ(QVReportPatient("Albers^Anna Maria", "19700101").patientOfFolder(folder), mariaAt);
    EXPECT_EQ(QVReportPatient("Albers^Anna Lena", "01.01.1970").patientOfFolder(folder), lenaAt);
    EXPECT_EQ(QVReportPatient("Albers^Anna", "19700101").patientOfFolder(folder), -1);
    EXPECT_EQ(QVReportPatient("Albers", "19700101").patientOfFolder(folder), -1);
    EXPECT_EQ(QVReportPatient("", "").patientOfFolder(folder), -1);
  }
}

}  // namespace

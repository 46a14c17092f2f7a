#include "TFileIdentity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace {

TFileIdentity identity(const char* name, const char* id, const char* study, const char* series, const char* sop) {
  return TFileIdentity{true, true, name, id, study, series, sop};
}

struct IdentityCase {
  const char* name;
  TFileIdentity other;  // against Müller^Jürgen, XL-0815, study 1.2.3, series 1.2.3.4, image 1.2.3.4.5
  bool differs;
};
void PrintTo(const IdentityCase& c, std::ostream* os) { *os << c.name; }
class Identity : public testing::TestWithParam<IdentityCase> {};

TEST_P(Identity, NamesAnotherPatientOrImage) {
  const IdentityCase& c = GetParam();
  const TFileIdentity listed = identity("M\xC3\xBCller^J\xC3\xBCrgen", "XL-0815", "1.2.3", "1.2.3.4", "1.2.3.4.5");
  EXPECT_EQ(listed.Differs(c.other), c.differs);
  EXPECT_EQ(c.other.Differs(listed), c.differs);
}

TFileIdentity withoutName(TFileIdentity value) {
  value.NameKnown = false;
  return value;
}

INSTANTIATE_TEST_SUITE_P(
    Table, Identity,
    testing::Values(
        IdentityCase{"the_same", identity("M\xC3\xBCller^J\xC3\xBCrgen", "XL-0815", "1.2.3", "1.2.3.4", "1.2.3.4.5"),
                     false},
        // An index writer that took UTF-8 for Latin-1, padding and letter case.
        IdentityCase{"the_same_through_another_writer",
                     identity("M\xC3\x83\xC2\xBC" "ller^J\xC3\x83\xC2\xBC" "rgen ", " xl-0815", "1.2.3 ", "1.2.3.4",
                              "1.2.3.4.5"),
                     false},
        IdentityCase{"empty_components_at_the_end",
                     identity("M\xC3\xBCller^J\xC3\xBCrgen^^", "XL-0815", "1.2.3", "1.2.3.4", "1.2.3.4.5"), false},
        // A name is matched by its components, never by its letters run together.
        IdentityCase{"components_split_elsewhere",
                     identity("M\xC3\xBCllerJ^\xC3\xBCrgen", "XL-0815", "1.2.3", "1.2.3.4", "1.2.3.4.5"), true},
        IdentityCase{"a_letter_lost", identity("Mller^Jrgen", "XL-0815", "1.2.3", "1.2.3.4", "1.2.3.4.5"), true},
        IdentityCase{"another_patient", identity("Schmidt^Anna", "XL-0815", "1.2.3", "1.2.3.4", "1.2.3.4.5"), true},
        IdentityCase{"another_patient_id", identity("M\xC3\xBCller^J\xC3\xBCrgen", "XL-0816", "1.2.3", "1.2.3.4",
                                                    "1.2.3.4.5"),
                     true},
        IdentityCase{"an_anonymised_copy", identity("", "", "1.2.3", "1.2.3.4", "1.2.3.4.5"), true},
        IdentityCase{"another_image", identity("M\xC3\xBCller^J\xC3\xBCrgen", "XL-0815", "1.2.3", "1.2.3.4", "1.2.3.4.6"),
                     true},
        IdentityCase{"another_series", identity("M\xC3\xBCller^J\xC3\xBCrgen", "XL-0815", "1.2.3", "1.2.3.9", "1.2.3.4.5"),
                     true},
        IdentityCase{"another_study", identity("M\xC3\xBCller^J\xC3\xBCrgen", "XL-0815", "1.2.9", "1.2.3.4", "1.2.3.4.5"),
                     true},
        // content.inv gives no study UID and the name in its own form.
        IdentityCase{"no_study_given", identity("M\xC3\xBCller^J\xC3\xBCrgen", "XL-0815", "", "1.2.3.4", "1.2.3.4.5"),
                     false},
        IdentityCase{"no_name_given", withoutName(identity("M\xC3\xBCller J\xC3\xBCrgen Maria", "XL-0815", "",
                                                           "1.2.3.4", "1.2.3.4.5")),
                     false},
        IdentityCase{"unknown", TFileIdentity(), false}),
    [](const auto& i) { return std::string(i.param.name); });

// What each index form gives, field by field, against the file's header: a field the
// form holds and fills is compared; one it does not hold, or leaves empty, is unknown and
// neither proves nor refutes. Faults: an older content.inv (no Series Instance UID) and a
// content.xml of another writer without <seriesinstanceuid>, <sopinstanceuid> or <id>
// had every image refused.
enum class Field { Name, Id, Study, Series, Sop };
enum class Value { Absent, Empty, Equal, Different };

struct IndexForm {
  const char* name;
  // The entry as the form gives it: what it does not hold is left out.
  TFileIdentity (*entry)(const std::string& name, const std::string& id, const std::string& study,
                         const std::string& series, const std::string& sop);
  std::vector<Field> held;
};

TEST(IdentityOfAnIndex, ComparesWhatTheFormHoldsAndFills) {
  const TFileIdentity header = identity("M\xC3\xBCller^J\xC3\xBCrgen", "XL-0815", "1.2.3", "1.2.3.4", "1.2.3.4.5");
  const std::vector<IndexForm> forms{
      {"content_xml",
       [](const std::string& n, const std::string& i, const std::string& st, const std::string& se,
          const std::string& so) { return TFileIdentity::OfIndex(true, n, i, st, se, so); },
       {Field::Name, Field::Id, Field::Study, Field::Series, Field::Sop}},
      // Its name stands as the file scan shows it, and its study key need not be the UID.
      {"content_inv",
       [](const std::string&, const std::string& i, const std::string&, const std::string& se,
          const std::string& so) { return TFileIdentity::OfIndex(false, std::string(), i, std::string(), se, so); },
       {Field::Id, Field::Series, Field::Sop}},
      {"content_inv_older_form",
       [](const std::string&, const std::string& i, const std::string&, const std::string&, const std::string& so) {
         return TFileIdentity::OfIndex(false, std::string(), i, std::string(), std::string(), so);
       },
       {Field::Id, Field::Sop}},
  };
  const std::map<Field, std::pair<std::string, std::string>> values{
      {Field::Name, {"M\xC3\xBCller^J\xC3\xBCrgen", "Albers^Anna"}},
      {Field::Id, {"XL-0815", "XL-0816"}},
      {Field::Study, {"1.2.3", "1.2.9"}},
      {Field::Series, {"1.2.3.4", "1.2.3.9"}},
      {Field::Sop, {"1.2.3.4.5", "1.2.3.4.6"}},
  };
  const char* const fieldNames[] = {"name", "id", "study", "series", "sop"};
  const char* const valueNames[] = {"absent", "empty", "equal", "different"};
  for (const IndexForm& form : forms)
    for (const auto& [field, equalAndOther] : values)
      for (Value value : {Value::Absent, Value::Empty, Value::Equal, Value::Different}) {
        SCOPED_TRACE(std::string(form.name) + " " + fieldNames[int(field)] + " " + valueNames[int(value)]);
        std::map<Field, std::string> entry;
        for (const auto& [f, v] : values) entry[f] = v.first;
        // Absent: the leaf is not there, which reads as empty; empty padded with blanks.
        entry[field] = value == Value::Absent  ? std::string()
                       : value == Value::Empty ? std::string("  ")
                       : value == Value::Equal ? equalAndOther.first
                                               : equalAndOther.second;
        const TFileIdentity indexed = form.entry(entry[Field::Name], entry[Field::Id], entry[Field::Study],
                                                 entry[Field::Series], entry[Field::Sop]);
        const bool held = std::find(form.held.begin(), form.held.end(), field) != form.held.end();
        const bool differs = held && value == Value::Different;
        EXPECT_EQ(indexed.Differs(header), differs);
        EXPECT_EQ(header.Differs(indexed), differs);
      }
}

// The name as other writers give it, compared by the reports' own rule: the same patient
// however the components are separated, in any case, with the umlauts spelled out; another
// family or given name differs. A header without name against an index that gives one is
// an anonymised file: another. Müller and Muller are two names (the umlaut is spelled
// "ue", never "u").
struct NameCase {
  const char* name;
  const char* indexName;
  const char* headerName;
  bool differs;
};
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }
class IdentityName : public testing::TestWithParam<NameCase> {};

TEST_P(IdentityName, SamePatientHoweverWritten) {
  const NameCase& c = GetParam();
  const TFileIdentity header = identity(c.headerName, "XL-0815", "1.2.3", "1.2.3.4", "1.2.3.4.5");
  const TFileIdentity indexed = TFileIdentity::OfIndex(true, c.indexName, "XL-0815", "1.2.3", "1.2.3.4", "1.2.3.4.5");
  EXPECT_EQ(indexed.Differs(header), c.differs);
  EXPECT_EQ(header.Differs(indexed), c.differs);
}

INSTANTIATE_TEST_SUITE_P(
    Table, IdentityName,
    testing::Values(NameCase{"blank", "Albers Anna", "Albers^Anna", false},
                    NameCase{"comma", "Albers, Anna", "Albers^Anna", false},
                    NameCase{"capitals", "ALBERS^ANNA", "Albers^Anna", false},
                    NameCase{"umlauts_spelled", "Mueller^Juergen", "M\xC3\xBCller^J\xC3\xBCrgen", false},
                    NameCase{"capital_umlauts", "M\xC3\x9CLLER J\xC3\x9CRGEN", "Mueller^Juergen", false},
                    NameCase{"sharp_s", "Strauss^Eva", "Strau\xC3\x9F^Eva", false},
                    NameCase{"given_name_on_one_side", "Albers", "Albers^Anna", false},
                    NameCase{"both_without_family_name", "^Anna", "^ANNA", false},
                    NameCase{"another_given_name", "Albers^Anne", "Albers^Anna", true},
                    NameCase{"another_family_name", "Becker^Anna", "Albers^Anna", true},
                    NameCase{"umlaut_without_its_e", "Muller^J\xC3\xBCrgen", "M\xC3\xBCller^J\xC3\xBCrgen", true},
                    NameCase{"anonymised_header", "Albers^Anna", "", true}),
    [](const auto& i) { return std::string(i.param.name); });

}  // namespace

#include "TFileIdentity.h"

#include <gtest/gtest.h>

#include <ostream>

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

}  // namespace

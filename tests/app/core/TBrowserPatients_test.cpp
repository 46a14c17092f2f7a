#include "TBrowserPatients.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

// Rows of patient keys, Patient IDs and studies, taken in order, and the patient item each
// gets.
struct PatientRow {
  PatientRow(std::string Key, std::string Id, std::string Study = "")
      : key(std::move(Key)), id(std::move(Id)), study(std::move(Study)) {}
  std::string key, id, study;
};
struct PatientsCase {
  const char* name;
  std::vector<PatientRow> rows;
  std::vector<int32_t> items;
};
void PrintTo(const PatientsCase& c, std::ostream* os) { *os << c.name; }

class BrowserPatients : public testing::TestWithParam<PatientsCase> {};

TEST_P(BrowserPatients, RowsMeetWhereNothingTellsThemApart) {
  const PatientsCase& c = GetParam();
  TBrowserPatients patients;
  std::vector<int32_t> items;
  for (const auto& [key, id, study] : c.rows) {
    const int32_t found = patients.Find(key, id, study);
    items.push_back(patients.Take(key, id, study));
    // Find answers as Take does, where Take finds an item.
    if (found) {
      EXPECT_EQ(found, items.back()) << key << " " << id;
    }
  }
  EXPECT_EQ(items, c.items);
}

const std::string meier = "meier^hans\xC2\xA6" "01.01.1950\xC2\xA6m";
const std::string anonymous = "anonymous\xC2\xA6\xC2\xA6";

INSTANTIATE_TEST_SUITE_P(
    Table, BrowserPatients,
    testing::Values(
        PatientsCase{"other_ids_are_other_patients", {{meier, "MH-1"}, {meier, "MH-9"}, {meier, "MH-1"}}, {1, 2, 1}},
        PatientsCase{"anonymised_patients_with_other_ids", {{anonymous, "A1"}, {anonymous, "A2"}}, {1, 2}},
        PatientsCase{"one_id_in_other_spellings", {{meier, "xl-0815"}, {meier, "XL 0815"}, {meier, " xl.0815"}},
                     {1, 1, 1}},
        PatientsCase{"a_row_without_id_joins_the_first", {{meier, "MH-1"}, {meier, "MH-9"}, {meier, " "}}, {1, 2, 1}},
        // An item of rows without ID takes the first ID that comes; another ID is another item.
        PatientsCase{"an_item_without_id_takes_the_first",
                     {{meier, ""}, {meier, "MH-9"}, {meier, "MH-1"}, {meier, "mh 9"}, {meier, ""}},
                     {1, 1, 2, 1, 1}},
        PatientsCase{"other_keys_never_meet", {{meier, "1"}, {anonymous, "1"}}, {1, 2}},
        // A row without ID joins the item that holds its study, else the first.
        PatientsCase{"a_row_without_id_joins_the_item_of_its_study",
                     {{meier, "MH-1", "s1"}, {meier, "MH-9", "s9"}, {meier, "", "s9"}, {meier, "", "s5"},
                      {meier, "", ""}, {meier, "mh 9", "s5"}},
                     {1, 2, 2, 1, 1, 2}}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(BrowserPatientsForget, AGoneItemTakesNoRowAndItsNumberIsNotGivenAgain) {
  TBrowserPatients patients;
  EXPECT_EQ(patients.Take(meier, "MH-1", "s1"), 1);
  patients.Forget(1);
  EXPECT_EQ(patients.Find(meier, "", "s1"), 0);
  EXPECT_EQ(patients.Take(meier, "MH-9", ""), 2);
  EXPECT_EQ(patients.Take(meier, "", "s1"), 2);
  EXPECT_EQ(patients.Take(meier, "MH-1", "s1"), 3);
}

}  // namespace

/*
 * Checks how index rows become patient, study and series items in the browser trees, and how keys,
 * selection, pruning and opening work on them. A test feeds rows to BuildBrowserTree and reads
 * texts, levels and keys back from the trees of two panels, which the fixture enters in the global
 * tables. Tests of selection, pruning or Patient IDs also call TakeBrowserPatient and keep their
 * rows in lvAllList, which SelectSeriesImages and PruneBrowserTree go by. The form records
 * openings in calls instead of loading images. Tables, flags and monitor count are globals, so
 * TearDown puts them back for the next test.
 */
#include "DataformTestSupport.h"

#include "BrowserKey.h"
#include "FormTables.h"
#include "ILoadViewport.h"
#include "MonitorList.h"
#include "Settings.h"
#include "TBitmap.h"
#include "TCanvas.h"
#include "TDOWNPANELFORM.h"
#include "TElTree.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <stdexcept>

namespace {

using Calls = std::vector<std::string>;

// An image row; the defaults make one CT image of one patient's study.
struct Row {
  // The date column carries the study date, a section sign and the study UID. The literal is split
  // before the UID because a hex escape takes every hex digit that follows, so "\xA71" would be
  // read as one escape.
  std::string name = "MUSTER^ERIKA", birth = "01.02.1950", sex = "F", date = "03.04.2020\xC2\xA7" "1.2.840.9";
  std::string modality = "CT", series = "2", seriesUid = "1.2.840.9.2", sopUid = "1.2.840.9.2.1", scout = "0";
  std::string description = "Thorax", path = "/nowhere/IM1";

  // The Patient ID is not among the fields, so a test that needs one writes it into the built row
  // through IndexColumn::PatientId.
  TIndexRow build() const {
    TIndexRow row;
    row.Column(0) = name;
    row.Column(2) = date;
    row.Column(3) = series;
    row.Column(5) = path;
    row.Column(6) = birth;
    row.Column(7) = modality;
    row.Column(8) = sex;
    row.Column(11) = sopUid;
    row.Column(12) = description;
    row.Column(13) = scout;
    row.Column(14) = seriesUid;
    return row;
  }
  // Takes a pointer to member, so one method can change whichever field a test names. It returns a
  // reference to the same row, even to a temporary: build from the chain or copy it within the
  // statement. Row(mh1).with(...) copies first and leaves mh1 as it is.
  Row& with(std::string Row::*field, std::string value) {
    this->*field = std::move(value);
    return *this;
  }
};

// Level 0 is a patient, 1 a study and 2 a series. The items are walked in the flat order of the
// tree, so the keys come parent by parent, and under one parent in the order of its children.
std::vector<std::string> keysAtLevel(TElTree* tree, int level) {
  std::vector<std::string> keys;
  for (int i = 0; i < tree->Items()->Count(); ++i)
    if (tree->Items()->Item(i)->Level() == level) keys.push_back(ItemKeyText(tree->Items()->Item(i)));
  return keys;
}

// Two monitors with a panel each, and a form that the tests reach by a raw pointer. TearDown
// empties the global tables and deletes the form while the panels still live; they go with the
// fixture afterwards, so the trees outlast the form.
class BrowserTree : public testing::Test {
protected:
  void SetUp() override {
    ResetCore();
    form = new RecordingDataform(nullptr);
    for (size_t m = 0; m < 2; ++m) {
      panels[m] = std::make_unique<TestPanel>();
      PanelFormTable[m] = panels[m].get();
    }
    MonitorCount = 2;
    // With this off, OpenTreeItem has to look at what the viewports show before it opens a study;
    // the test of later scans turns it on to see the difference.
    AutoLoadFromWP = false;
  }
  void TearDown() override {
    PanelFormTable.fill(nullptr);
    ViewportTable.fill(nullptr);
    MonitorCount = 0;
    AutoLoadFromWP = true;
    NEWDATAFORM = nullptr;
    delete form;
  }
  // Returns the new study item, or null when the row made no new study. The row does not enter
  // lvAllList and no patient is taken for it, so use this where a test looks at the items and not
  // at the rows behind them.
  TElTreeItem* add(const Row& row) { return form->BuildBrowserTree(nullptr, row.build()); }
  // Added as a scan lists it: with its patient item.
  TElTreeItem* list(const Row& row) {
    form->lvAllList.push_back(row.build());
    form->TakeBrowserPatient(form->lvAllList.back());
    return form->BuildBrowserTree(nullptr, form->lvAllList.back());
  }
  TElTree* tree(size_t m) const { return panels[m]->tree; }

  std::unique_ptr<TestPanel> panels[2];
  RecordingDataform* form = nullptr;
};

// The lower-case "sr" shows that the modality is compared without regard to case. A row turned
// away leaves no patient or study item behind either, hence the counts of 0.
TEST_F(BrowserTree, PresentationStatesAndStructuredReportsGetNoItem) {
  for (const char* modality : {"SR", "PS", "sr"}) EXPECT_EQ(add(Row().with(&Row::modality, modality)), nullptr);
  EXPECT_EQ(tree(0)->Items()->Count(), 0);
  EXPECT_EQ(tree(1)->Items()->Count(), 0);
}

TEST_F(BrowserTree, EveryImageOfCrDxAndXaIsAnItemOfItsOwn) {
  for (int i = 1; i <= 10; ++i) {
    TElTreeItem* study = add(Row().with(&Row::modality, "CR").with(&Row::sopUid, "1.2.7." + std::to_string(i)));
    // Only the first image makes a study, returned from the last monitor's tree.
    EXPECT_EQ(study != nullptr, i == 1);
    // The pointer is set for the first image alone, so the owner is checked once; tree(1) belongs
    // to the last of the two monitors.
    if (study) {
      EXPECT_EQ(study->Owner(), tree(1));
    }
  }
  const std::vector<std::string> series = keysAtLevel(tree(0), 2);
  ASSERT_EQ(series.size(), 10u);
  EXPECT_EQ(keysAtLevel(tree(0), 1).size(), 1u);
  for (size_t i = 0; i < series.size(); ++i) {
    EXPECT_EQ(TNEWDATAFORM::GetKeyImageCount(series[i]), 1);
    EXPECT_EQ(SplitBrowserKey(series[i])[7], "1.2.7." + std::to_string(i + 1));
  }
}

// The twenty rows differ in their SOP Instance UID and in nothing else, so they share one series
// item and its last key field climbs from 1 to 20. Both trees must count alike.
TEST_F(BrowserTree, ImagesOfOneSeriesRaiseTheCountOfItsItem) {
  for (int i = 1; i <= 20; ++i) add(Row().with(&Row::sopUid, "1.2.8." + std::to_string(i)));
  for (size_t m = 0; m < 2; ++m) {
    const std::vector<std::string> series = keysAtLevel(tree(m), 2);
    ASSERT_EQ(series.size(), 1u);
    const std::string tail = "\xC2\xA6" "Thorax\xC2\xA6" "20\xC2\xA6";
    EXPECT_EQ(series[0].substr(series[0].size() - tail.size()), tail);
  }
  // In flat order the patient is item 0, the study item 1 and the series item 2. The text of a
  // series item is just 51 blanks, so its data must be read from the key.
  TElTreeItem* item = tree(0)->Items()->Item(2);
  EXPECT_EQ(item->Text(), std::string(51, ' '));
  EXPECT_TRUE(item->OwnerHeight());
  EXPECT_EQ(item->Height(), 52);
}

TEST_F(BrowserTree, ScoutsOfTheSeriesOfAStudyGatherInOneItem) {
  add(Row());
  // Fault: scouts whose series number or UID differ in length made a second scout item.
  add(Row().with(&Row::scout, "1").with(&Row::series, "1").with(&Row::seriesUid, "1.2.840.9.1"));
  add(Row().with(&Row::scout, "1").with(&Row::series, "501").with(&Row::seriesUid, "1.2.840.9.501.77"));
  const std::vector<std::string> series = keysAtLevel(tree(1), 2);
  ASSERT_EQ(series.size(), 2u);
  // The second scout raised the count from 1 to 2 and put its own series number and UID in place
  // of the first one's: 501 replaced 1. Field 7 holds the scout mark "1" here, where an image of a
  // CR has its SOP Instance UID.
  const TBrowserKeyFields scout = SplitBrowserKey(series[1]);
  EXPECT_EQ(scout[5], "501");
  EXPECT_EQ(scout[6], "1.2.840.9.501.77");
  EXPECT_EQ(scout[7], "1");
  EXPECT_EQ(scout[9], "2");
  // Another modality of the study keeps its scouts apart.
  add(Row().with(&Row::scout, "1").with(&Row::modality, "MR").with(&Row::seriesUid, "1.2.840.9.9"));
  // The three are the CT series, the CT scouts and the MR scout.
  EXPECT_EQ(keysAtLevel(tree(0), 2).size(), 3u);
}

// The first two rows differ in letter case, umlauts included, and join one patient whose text and
// key keep the spelling that came first. Their SOP Instance UIDs differ, so the series counts 2.
// The third row has another birth date and becomes a second root item.
TEST_F(BrowserTree, PatientsDifferByBirthDateButNotByLetterCase) {
  add(Row().with(&Row::name, "MÜLLER^JÜRGEN").with(&Row::sex, "M"));
  add(Row().with(&Row::name, "Müller^Jürgen").with(&Row::sex, "M").with(&Row::sopUid, "1.2.840.9.2.2"));
  add(Row().with(&Row::name, "MÜLLER^JÜRGEN").with(&Row::sex, "M").with(&Row::birth, "02.02.1970"));
  TElTreeItems* items = tree(0)->Items();
  ASSERT_EQ(items->RootCount(), 2);
  EXPECT_EQ(items->RootItem(0)->Text(), "MÜLLER^JÜRGEN *01.02.1950");
  // A patient key has three fields and no separator after the last, unlike study and series keys,
  // which end in one. The text of the study item shows the modality and the date without the study
  // UID.
  EXPECT_EQ(ItemKeyText(items->RootItem(0)), "MÜLLER^JÜRGEN\xC2\xA6" "01.02.1950\xC2\xA6M");
  EXPECT_EQ(items->RootItem(0)->Children(0)->Text(), "CT 03.04.2020");
  EXPECT_EQ(TNEWDATAFORM::GetKeyImageCount(ItemKeyText(items->RootItem(0)->Children(0)->Children(0))), 2);
  EXPECT_EQ(items->RootItem(1)->Text(), "MÜLLER^JÜRGEN *02.02.1970");
}

// Umlaut capitals once lost their marks: keys were lowered two ways.
TEST_F(BrowserTree, ItemsOfANameWithUmlautCapitalsAreTickedHighlightedAndUnticked) {
  NEWDATAFORM = form;
  add(Row().with(&Row::name, "MÜLLER^JÖRG"));
  add(Row().with(&Row::name, "MÜLLER^JÖRG").with(&Row::series, "3").with(&Row::seriesUid, "1.2.840.9.3"));
  // Items 0 and 1 are the patient and the study, so 2 and 3 are the two series.
  TElTreeItem* first = tree(0)->Items()->Item(2);
  TElTreeItem* second = tree(0)->Items()->Item(3);
  const TBrowserKey key = ItemKey(first);
  ASSERT_TRUE(TNEWDATAFORM::IsSeriesKey(key.Text));
  form->MarkBrowserItemLoaded(first);
  form->HighlightBrowserItem(key);
  for (size_t m = 0; m < 2; ++m) {
    // Checked is the tick of a loaded series and Tag 1 the highlight. Both were asked for through
    // an item, or the key of an item, of the first tree, and must show in both trees.
    EXPECT_TRUE(tree(m)->Items()->Item(2)->Checked()) << m;
    EXPECT_EQ(tree(m)->Items()->Item(2)->Tag, 1) << m;
    EXPECT_FALSE(tree(m)->Items()->Item(3)->Checked()) << m;
  }
  // The highlight moves on to the other series, in any letter case of the key.
  form->HighlightBrowserItem(
      MakeBrowserKey(std::string(ItemKeyText(second)).replace(0, 7, "Müller"), ItemKey(second).Patient));
  // The seven bytes replaced in the key are MÜLLER, whose Ü takes two bytes in UTF-8. The
  // highlight leaves the first item when it reaches the second.
  EXPECT_EQ(first->Tag, 0);
  EXPECT_EQ(second->Tag, 1);
  // The tick is taken away by key although the highlight has moved to the other item: the two
  // states do not depend on each other.
  form->UnmarkBrowserItem(key);
  for (size_t m = 0; m < 2; ++m) EXPECT_FALSE(tree(m)->Items()->Item(2)->Checked()) << m;
}

// An empty name must remain an empty field 0, so the keys start with the separator. If splitting
// dropped empty fields, the birth date would move to field 0 and modality and series number would
// be read one place off.
TEST_F(BrowserTree, AKeyWithAnEmptyNameKeepsItsFields) {
  add(Row().with(&Row::name, ""));
  const std::string patient = ItemKeyText(tree(0)->Items()->Item(0));
  EXPECT_EQ(patient.rfind("\xC2\xA6", 0), 0u);
  const std::string series = ItemKeyText(tree(0)->Items()->Item(2));
  EXPECT_TRUE(TNEWDATAFORM::IsSeriesKey(series));
  EXPECT_EQ(TNEWDATAFORM::GetKeyModality(series), "CT");
  EXPECT_EQ(TNEWDATAFORM::GetKeySeriesNumber(series), "2");
  EXPECT_EQ(SplitBrowserKey(series)[0], "");
  EXPECT_EQ(SplitBrowserKey(series)[1], "01.02.1950");
}

TEST_F(BrowserTree, EveryMonitorGetsTheSameItemsAndAMissingPanelIsSkipped) {
  MonitorCount = 3;  // monitor 2 has no panel
  add(Row());
  add(Row().with(&Row::series, "3").with(&Row::seriesUid, "1.2.840.9.3"));
  add(Row().with(&Row::modality, "CR").with(&Row::date, "05.06.2021"));
  add(Row().with(&Row::name, "ANDERE^ANNA"));
  add(Row().with(&Row::scout, "1").with(&Row::seriesUid, "1.2.840.9.1"));
  TElTreeItems* a = tree(0)->Items();
  TElTreeItems* b = tree(1)->Items();
  // Two patients, three studies (CT and CR of the first patient, CT of the other) and five series
  // items (series 2, series 3, the CR image, the scout, the other patient's series) make 10.
  ASSERT_EQ(a->Count(), 10);
  ASSERT_EQ(b->Count(), a->Count());
  for (int i = 0; i < a->Count(); ++i) {
    EXPECT_EQ(a->Item(i)->Text(), b->Item(i)->Text());
    EXPECT_EQ(ItemKeyText(a->Item(i)), ItemKeyText(b->Item(i)));
    EXPECT_EQ(a->Item(i)->Level(), b->Item(i)->Level());
  }
}

// Deleting the study, item 1, takes its series with it and leaves the patient as the one item. The
// dragged item is that series, so DragItem must be cleared though the deletion was asked of its
// parent.
TEST_F(BrowserTree, DeletedItemsReleaseTheirKeysAndTheDraggedItem) {
  NEWDATAFORM = form;
  add(Row());
  form->DragItem = tree(0)->Items()->Item(2);
  tree(0)->Items()->Item(1)->Delete();
  EXPECT_EQ(form->DragItem, nullptr);
  EXPECT_EQ(tree(0)->Items()->Count(), 1);
}

// The name doubles as the suffix of the test's name, so it must be unique and made of letters,
// digits and underscores.
struct BrowserKeyCase {
  const char* name;
  std::string key;
  bool study, series;
  int32_t count;
};
// Lets GoogleTest name a failing case by its name instead of dumping the bytes of the struct.
void PrintTo(const BrowserKeyCase& c, std::ostream* os) { *os << c.name; }

class KeyReaders : public testing::TestWithParam<BrowserKeyCase> {};

TEST_P(KeyReaders, TellTheKindAndCount) {
  const BrowserKeyCase& c = GetParam();
  EXPECT_EQ(TNEWDATAFORM::IsStudyKey(c.key), c.study);
  EXPECT_EQ(TNEWDATAFORM::IsSeriesKey(c.key), c.series);
  EXPECT_EQ(TNEWDATAFORM::GetKeyImageCount(c.key), c.count);
}

const std::string S = "\xC2\xA6";
// A patient key has 2 separators, a study key 5 and a full series key 10. With 9, the tenth field
// is not closed: the key still counts as a series, but its "9" is not read and the count is 0. Two
// separators in a row are an empty field, which does not change the kind.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyReaders,
    testing::Values(BrowserKeyCase{"patient", "A" + S + "01.01.1950" + S + "M", false, false, 0},
                    BrowserKeyCase{"study", "A" + S + "b" + S + "M" + S + "03.04.2020" + S + "CT" + S, true, false, 0},
                    BrowserKeyCase{"study_without_date", S + S + S + S + "CT" + S, true, false, 0},
                    BrowserKeyCase{"series", "A" + S + "b" + S + "M" + S + "d" + S + "CT" + S + "2" + S + "1.2" + S +
                                                 "0" + S + "Desc" + S + "12" + S,
                            false, true, 12},
                    BrowserKeyCase{"image_of_a_cr", "A" + S + S + S + "d" + S + "CR" + S + S + "1.2" + S + "1.2.3" +
                                                        S + S + "1" + S,
                            false, true, 1},
                    BrowserKeyCase{"count_with_junk",
                                   S + S + S + "d" + S + "CT" + S + "2" + S + S + "0" + S + S + "7x" + S,
                            false, true, 7},
                    BrowserKeyCase{"count_without_separator",
                                   S + S + S + "d" + S + "CT" + S + "2" + S + S + "0" + S + S + "9",
                            false, true, 0},
                    BrowserKeyCase{"empty", "", false, false, 0}),
    [](const auto& i) { return std::string(i.param.name); });

// The text is cut at the first section sign, so what follows a second one does not matter. Without
// a section sign the whole text comes back, and an empty text stays empty.
TEST(StudyDateText, EndsBeforeTheStudyUid) {
  EXPECT_EQ(TNEWDATAFORM::StudyDateText("03.04.2020\xC2\xA7" "1.2.3\xC2\xA7x"), "03.04.2020");
  EXPECT_EQ(TNEWDATAFORM::StudyDateText("03.04.2020"), "03.04.2020");
  EXPECT_EQ(TNEWDATAFORM::StudyDateText(""), "");
}

// The rows of several series, two scouts and a second patient are mixed on purpose: a selection
// must pick its rows out of the list and keep their order.
TEST_F(BrowserTree, SelectSeriesImagesTakesTheRowsOfTheKeyInListOrder) {
  const std::vector<Row> rows = {
      Row().with(&Row::sopUid, "a1"),
      Row().with(&Row::scout, "1").with(&Row::series, "1").with(&Row::seriesUid, "9.1").with(&Row::sopUid, "s1"),
      Row().with(&Row::sopUid, "a2"),
      Row().with(&Row::modality, "CR").with(&Row::sopUid, "c1"),
      Row().with(&Row::modality, "CR").with(&Row::sopUid, "c2"),
      Row().with(&Row::scout, "1").with(&Row::series, "7").with(&Row::seriesUid, "9.7").with(&Row::sopUid, "s2"),
      // Another letter case of the name is the same patient's row, as in the tree.
      Row().with(&Row::name, "muster^erika").with(&Row::sopUid, "a3"),
      // Another patient of the name: another Patient ID.
      Row().with(&Row::sopUid, "x1"),
      Row().with(&Row::sopUid, "a4"),
  };
  for (const Row& row : rows) {
    TIndexRow built = row.build();
    // Row x1 has the same name, birth date, sex and series as the rows around it and differs by
    // this ID alone.
    built.Column(IndexColumn::PatientId) = row.sopUid == "x1" ? "P2" : "P1";
    // The patient is taken before the row is copied into the list and given to the tree, so both
    // get the row as TakeBrowserPatient leaves it.
    form->TakeBrowserPatient(built);
    form->lvAllList.push_back(built);
    form->BuildBrowserTree(nullptr, built);
  }
  // Selects by key and returns the SOP Instance UIDs of column 11, short names in this test, so
  // that the expected lists read easily.
  const auto selected = [&](const TBrowserKey& key) {
    form->SelectSeriesImages(key);
    std::vector<std::string> sops;
    for (const TIndexRow& row : form->lvSelectedList) sops.push_back(row.Column(11));
    return sops;
  };
  std::vector<TBrowserKey> series;
  for (int i = 0; i < tree(0)->Items()->Count(); ++i)
    if (tree(0)->Items()->Item(i)->Level() == 2) series.push_back(ItemKey(tree(0)->Items()->Item(i)));
  ASSERT_EQ(series.size(), 5u);  // the CT series, its scouts, two CR images; the other's series
  // a3 belongs here in spite of its lower-case name, and a4 although x1 of the other patient
  // stands before it. The scouts s1 and s2 have other series numbers but share one item, so its
  // key must select both.
  EXPECT_EQ(selected(series[0]), (std::vector<std::string>{"a1", "a2", "a3", "a4"}));
  EXPECT_EQ(selected(series[1]), (std::vector<std::string>{"s1", "s2"}));
  EXPECT_EQ(selected(series[3]), (std::vector<std::string>{"c2"}));
  EXPECT_EQ(selected(series[4]), (std::vector<std::string>{"x1"}));
  // An empty key selects nothing and also clears what the call before had selected.
  EXPECT_TRUE(selected(TBrowserKey()).empty());
}

// Fault: two patients of one name, birth date and sex but other Patient IDs were one
// patient item, whose study opened both patients' series as one. In every order of
// their rows, each patient is an item of its own (the ID in another spelling is the same
// patient), each study item one study (two of one day and modality are two), every
// series item selects its own patient's rows only, and the first scan opens nothing.
TEST_F(BrowserTree, PatientsOfOtherIdsAreItemsOfTheirOwnInEveryOrderOfTheirRows) {
  const Row mh1 = Row()
                      .with(&Row::name, "Meier^Hans")
                      .with(&Row::sex, "M")
                      .with(&Row::birth, "01.01.1950")
                      .with(&Row::date, "12.03.2024\xC2\xA7" "1.1")
                      .with(&Row::seriesUid, "1.1.2");
  const Row mh9 = Row(mh1).with(&Row::date, "12.03.2024\xC2\xA7" "1.9").with(&Row::seriesUid, "1.9.2");
  struct Taken {
    Row row;
    std::string id;
  };
  std::vector<Taken> rows = {
      {Row(mh1).with(&Row::sopUid, "a1"), "MH-1"},
      {Row(mh1).with(&Row::scout, "1").with(&Row::series, "1").with(&Row::seriesUid, "1.1.1").with(&Row::sopUid, "a0"),
       "MH-1"},
      // A second study of the day.
      {Row(mh1).with(&Row::date, "12.03.2024\xC2\xA7" "1.2").with(&Row::seriesUid, "1.2.2").with(&Row::sopUid, "b1"),
       "mh 1"},
      {Row(mh9).with(&Row::sopUid, "c1"), "MH-9"},
      {Row(mh9).with(&Row::name, "MEIER^HANS").with(&Row::sopUid, "c2"), "MH-9"},
      {Row(mh9).with(&Row::scout, "1").with(&Row::series, "1").with(&Row::seriesUid, "1.9.1").with(&Row::sopUid, "c0"),
       "MH-9"},
  };
  // Brings the spellings of one ID together for the check below: "mh 1" becomes "MH-1".
  const auto idOf = [](std::string id) {
    std::transform(id.begin(), id.end(), id.begin(), [](char c) { return c == ' ' ? '-' : char(std::toupper(c)); });
    return id;
  };
  std::vector<size_t> order(rows.size());
  // next_permutation ends at the last order in sorting sequence, so the indices must start
  // ascending for the loop to pass through all 720 orders of the six rows.
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  int orders = 0;
  do {
    ++orders;
    SCOPED_TRACE(orders);
    // The last order's rows leave as a removed portal folder's do, and their patient
    // items with them: the next order starts on a form that knows no patient.
    form->lvAllList.clear();
    for (size_t m = 0; m < 2; ++m) {
      // With lvAllList empty no item has a row left, so the prune must remove everything, in each
      // monitor's tree separately.
      form->PruneBrowserTree(tree(m));
      ASSERT_EQ(tree(m)->Items()->Count(), 0);
    }
    for (size_t i : order) {
      TIndexRow row = rows[i].row.build();
      row.Column(IndexColumn::PatientId) = rows[i].id;
      form->TakeBrowserPatient(row);
      form->lvAllList.push_back(row);
      form->BuildBrowserTree(nullptr, row);
    }
    TElTreeItems* items = tree(0)->Items();
    ASSERT_EQ(items->RootCount(), 2);
    ASSERT_EQ(tree(1)->Items()->Count(), items->Count());
    for (int p = 0; p < 2; ++p) {
      TElTreeItem* patient = items->RootItem(p);
      // ids gathers the Patient IDs of the rows that this patient's series select; more than one
      // would mean a mixed item. studies gathers key field 3, which tells 12.03.2024 with UID 1.1
      // from the same day with UID 1.2.
      std::set<std::string> ids, studies;
      for (int s = 0; s < patient->Count(); ++s) {
        TElTreeItem* study = patient->Children(s);
        studies.insert(SplitBrowserKey(ItemKeyText(study))[3]);
        for (int k = 0; k < study->Count(); ++k) {
          form->SelectSeriesImages(ItemKey(study->Children(k)));
          EXPECT_EQ(static_cast<int32_t>(form->lvSelectedList.size()),
                    TNEWDATAFORM::GetKeyImageCount(ItemKeyText(study->Children(k))));
          for (const TIndexRow& row : form->lvSelectedList) ids.insert(idOf(row.Column(IndexColumn::PatientId)));
        }
      }
      ASSERT_EQ(ids.size(), 1u);
      EXPECT_EQ(static_cast<size_t>(patient->Count()), studies.size());
      // MH-1 has the studies 1.1 and 1.2, MH-9 has 1.9 alone.
      EXPECT_EQ(patient->Count(), *ids.begin() == "MH-1" ? 2 : 1);
    }
    form->OpenFirstStudy();
    EXPECT_TRUE(form->calls.empty());
  } while (std::next_permutation(order.begin(), order.end()));
}

// Rows of Meier^Hans *01.01.1950: each with a Patient ID, study and SOP Instance UID; the
// patient item taken, listed and in the trees.
void addMeier(RecordingDataform& form, const std::string& id, const std::string& study, const std::string& sop,
              const std::string& sex = "M") {
  TIndexRow row = Row()
                      .with(&Row::name, "Meier^Hans")
                      .with(&Row::birth, "01.01.1950")
                      .with(&Row::sex, sex)
                      .with(&Row::date, "12.03.2024\xC2\xA7" + study)
                      .with(&Row::seriesUid, study + ".2")
                      .with(&Row::sopUid, sop)
                      .build();
  row.Column(IndexColumn::PatientId) = id;
  form.TakeBrowserPatient(row);
  form.lvAllList.push_back(row);
  form.BuildBrowserTree(nullptr, row);
}

// Root items stand in the order in which their patients were first added, so the expected lists
// follow the order of the calls.
std::vector<std::string> rootTexts(TElTree* tree) {
  std::vector<std::string> texts;
  for (int i = 0; i < tree->Items()->RootCount(); ++i) texts.push_back(tree->Items()->RootItem(i)->Text());
  return texts;
}

// Fault: two patients of one name and birth date were items that read the same. Where
// two would, each shows its Patient ID (of another sex too), once it has one; one that
// reads as no other shows none.
TEST_F(BrowserTree, PatientItemsThatWouldReadTheSameShowTheirIds) {
  addMeier(*form, "MH-1", "1.1", "a1");
  add(Row());
  EXPECT_EQ(rootTexts(tree(1)), (std::vector<std::string>{"Meier^Hans *01.01.1950", "MUSTER^ERIKA *01.02.1950"}));
  // The blanks around the ID are not shown in the item's text. This second patient also changes
  // the text of the first, which read without an ID until now.
  addMeier(*form, " MH-9 ", "1.9", "b1");
  addMeier(*form, "", "1.7", "c1", "F");
  const std::string meier = "Meier^Hans *01.01.1950";
  for (size_t m = 0; m < 2; ++m)
    EXPECT_EQ(rootTexts(tree(m)), (std::vector<std::string>{meier + " (ID MH-1)", "MUSTER^ERIKA *01.02.1950",
                                                            meier + " (ID MH-9)", meier}));
  // The item without ID takes the first that its rows give.
  TIndexRowTable later{Row()
                           .with(&Row::name, "Meier^Hans")
                           .with(&Row::birth, "01.01.1950")
                           .with(&Row::sex, "F")
                           .with(&Row::date, "12.03.2024\xC2\xA7" "1.7")
                           .with(&Row::sopUid, "c2")
                           .build()};
  later[0].Column(IndexColumn::PatientId) = "MH-7";
  // The rows go neither into lvAllList nor through BuildBrowserTree: taking the patients is enough
  // to change the text of an item already in the trees.
  form->TakeBrowserPatients(later);
  EXPECT_EQ(tree(1)->Items()->RootItem(3)->Text(), meier + " (ID MH-7)");
}

// Faults the reverts showed untested: the recount of a prune gave a series item patient 0,
// so that it selected no row; and the patient item of the pruned rows was kept, so that a
// later row without ID joined it and made a new item beside the other patient's.
TEST_F(BrowserTree, APruneRecountsTheSeriesOfItsPatientAndForgetsThePrunedPatient) {
  addMeier(*form, "MH-1", "1.1", "a1");
  for (const char* sop : {"b1", "b2", "b3"}) addMeier(*form, "MH-9", "1.9", sop);
  ASSERT_EQ(tree(0)->Items()->RootCount(), 2);
  // MH-1's rows and one of MH-9's leave.
  auto& rows = form->lvAllList;
  rows.erase(std::remove_if(rows.begin(), rows.end(),
                            [](const TIndexRow& row) { return row.Column(11) == "a1" || row.Column(11) == "b3"; }),
             rows.end());
  for (size_t m = 0; m < 2; ++m) form->PruneBrowserTree(tree(m));
  for (size_t m = 0; m < 2; ++m) {
    // The ID is gone from the text again, since no other item reads the same any more.
    ASSERT_EQ(rootTexts(tree(m)), std::vector<std::string>{"Meier^Hans *01.01.1950"});
    TElTreeItem* series = tree(m)->Items()->Item(2);
    // Three rows were added and b3 was removed, so the key must say 2, and selecting by that key
    // must still find both rows.
    EXPECT_EQ(TNEWDATAFORM::GetKeyImageCount(ItemKeyText(series)), 2);
    form->SelectSeriesImages(ItemKey(series));
    EXPECT_EQ(form->lvSelectedList.size(), 2u);
  }
  // A row without ID of another study joins the item that is left.
  addMeier(*form, "", "1.5", "d1");
  EXPECT_EQ(tree(0)->Items()->RootCount(), 1);
  // Studies 1.9 and 1.5 now stand under the one patient.
  EXPECT_EQ(tree(0)->Items()->RootItem(0)->Count(), 2);
}

// The calls that must do nothing come first: on an empty tree, and while SeriesBusy is set. The SR
// row has another date but gets no item, so it does not count as a second study.
TEST_F(BrowserTree, TheFirstScanOpensTheOnlyStudyOfTheOnlyPatient) {
  form->OpenFirstStudy();
  list(Row());
  list(Row().with(&Row::series, "3"));
  list(Row().with(&Row::modality, "SR").with(&Row::date, "01.01.2021"));  // gets no item
  SeriesBusy = true;  // a series is loading
  form->OpenFirstStudy();
  SeriesBusy = false;
  EXPECT_TRUE(form->calls.empty());

  form->OpenFirstStudy();
  TElTreeItem* patient = tree(0)->Items()->RootItem(0);
  // The word "busy" in the record shows that SeriesBusy was set while the study was being opened;
  // afterwards it must be clear again.
  EXPECT_EQ(form->calls, (Calls{"open busy " + ItemKeyText(patient->Children(0))}));
  EXPECT_TRUE(patient->Expanded());
  EXPECT_FALSE(SeriesBusy);

  form->calls.clear();
  // A second study of the patient is enough to stop the opening, and so is a second patient after
  // it.
  list(Row().with(&Row::date, "01.01.2021"));
  form->OpenFirstStudy();
  list(Row().with(&Row::name, "ANDERE^ANNA"));
  form->OpenFirstStudy();
  EXPECT_TRUE(form->calls.empty());
}

// The exception must not leave OpenFirstStudy, and the flag must be cleared on this path too,
// because a flag left set would hold back every later opening. The one recorded call proves that
// the opening was reached.
TEST_F(BrowserTree, AFailedOpeningClearsSeriesBusy) {
  form->onOpen = [](TElTreeItem*) { throw std::runtime_error("no memory"); };
  list(Row());
  form->OpenFirstStudy();
  EXPECT_EQ(form->calls.size(), 1u);
  EXPECT_FALSE(SeriesBusy);
}

// Four calls in a row must open nothing: no item, list not loaded, a series loading, and a
// viewport showing slot 4. Each obstacle is lifted before the next is tried, so each is tested by
// itself.
TEST_F(BrowserTree, ALaterScanOpensItsStudyOnlyWhenNoViewportShowsASeries) {
  TestViewport empty, showing;
  ViewportTable[1] = &empty;
  ViewportTable[6] = &showing;
  add(Row());
  TElTreeItem* study = add(Row().with(&Row::date, "01.01.2021"));
  ASSERT_NE(study, nullptr);

  form->OpenTreeItem(nullptr);
  form->OpenTreeItem(study);  // the PATH queue has not been drained yet
  ListLoaded = true;
  SeriesBusy = true;
  form->OpenTreeItem(study);
  SeriesBusy = false;
  showing.slot = 4;
  form->OpenTreeItem(study);
  EXPECT_TRUE(form->calls.empty());

  // AutoLoadFromWP overrides the viewport check: the study opens although one viewport still shows
  // slot 4.
  AutoLoadFromWP = true;
  form->OpenTreeItem(study);
  EXPECT_EQ(form->calls, (Calls{"open busy " + ItemKeyText(study)}));
  // The study and, walking back over the studies and series, its patient are open.
  EXPECT_TRUE(study->Expanded());
  EXPECT_TRUE(study->Parent()->Expanded());

  AutoLoadFromWP = false;
  // With AutoLoadFromWP off again, a viewport at slot 199 does not hold the opening back as slot 4
  // did.
  showing.slot = 199;
  form->calls.clear();
  form->OpenTreeItem(study);
  EXPECT_EQ(form->calls.size(), 1u);
}

// The picture is looked for in a thumbnail folder beside the image file. IM1.dcm is found with
// .bmp added to its full name, and IM2 in a folder and with an extension in capitals.
TEST_F(BrowserTree, SeriesItemsShowTheThumbnailBesideTheirFile) {
  TempFolder folder;
  const auto writeBmp = [&](const std::string& name, TColor color) {
    TBitmap bmp;
    bmp.SetPixelFormat(pf24bit);
    bmp.SetSize(50, 40);
    bmp.Canvas()->Brush->SetColor(color);
    bmp.Canvas()->FillRect(TRect(0, 0, 50, 40));
    bmp.SaveToFile(folder / name);
  };
  folder.makeFolder("a/Thumb");
  writeBmp("a/Thumb/IM1.dcm.bmp", clRed);
  folder.makeFolder("b/THUMBS");
  writeBmp("b/THUMBS/IM2.BMP", clBlue);
  folder.makeFolder("c/thumb");
  // IM3 has a broken picture in thumb and a good one in thumbs. The item is expected to stay
  // without a picture, so the good file does not stand in for the broken one.
  folder.write("c/thumb/IM3.bmp", "BM broken");
  folder.makeFolder("c/thumbs");
  writeBmp("c/thumbs/IM3.bmp", clLime);

  struct Case {
    const char* path;
    TColor color;  // clNone: no picture
  };
  const Case cases[] = {{"a/IM1.dcm", clRed}, {"b/IM2", clBlue}, {"c/IM3", clNone}, {"d/IM4", clNone}};
  int n = 0;
  for (const Case& c : cases)
    add(Row().with(&Row::path, folder / c.path).with(&Row::series, std::to_string(++n)));
  // One patient and one study come first, then the four series in the order of the cases.
  const int series[] = {2, 3, 4, 5};
  for (size_t m = 0; m < 2; ++m)
    for (size_t i = 0; i < 4; ++i) {
      SCOPED_TRACE(cases[i].path);
      TElTreeItem* item = tree(m)->Items()->Item(series[i]);
      // The count is asked first because an item without a picture may have no style at index 0.
      const bool picture = item->StylesCount() > 0 && item->Styles(0)->HasPicture();
      ASSERT_EQ(picture, cases[i].color != clNone);
      if (!picture) continue;
      EXPECT_EQ(item->Styles(0)->Picture()->Width(), 50);
      EXPECT_EQ(item->Styles(0)->Picture()->Canvas()->Pixel(10, 10), cases[i].color);
    }
}

// The gauges are set through a plain TNEWDATAFORM, the layouts through the recording form, whose
// calls list shows one entry per monitor.
TEST_F(BrowserTree, GaugesAndLayoutsReachEveryMonitor) {
  TNEWDATAFORM plain(nullptr);
  plain.SetPanelGauges("42.7");
  for (size_t m = 0; m < 2; ++m) {
    // The bar takes the whole number, 42 of "42.7", while the caption keeps the text as given and
    // adds two percent signs.
    EXPECT_EQ(panels[m]->gauge->Percent(), 42);
    EXPECT_EQ(panels[m]->gauge->Caption(), "42.7%%");
  }
  form->SetAllMonitorLayouts(3);
  EXPECT_EQ(form->calls, (Calls{"layout 0 3", "layout 1 3"}));
}

// Each control's position counts from its parent, so they add up along the chain: 100 - 20 + 3 =
// 83 from the left and 50 + 7 + 4 = 61 from the top. The negative offset must be subtracted.
TEST_F(BrowserTree, ScreenPositionsAddUpTheParents) {
  TestPanel& panel = *panels[0];
  panel.SetBounds(100, 50, 300, 500);
  auto* inner = new TForm(&panel);
  inner->SetParent(&panel);
  inner->SetBounds(-20, 7, 200, 200);
  panel.tree->SetParent(inner);
  panel.tree->SetBounds(3, 4, 100, 100);
  EXPECT_EQ(TNEWDATAFORM::GetScreenLeft(panel.tree), 83);
  EXPECT_EQ(TNEWDATAFORM::GetScreenTop(panel.tree), 61);
}

// Until BindPlatformEntries has run, SetFormAlpha leaves the window as it was. Afterwards it makes
// the window layered and uses the low byte of the value: 0x1B4 gives 0xB4, which is 180.
TEST_F(BrowserTree, FormAlphaNeedsTheLayeredWindowCall) {
  TestPanel& panel = *panels[0];
  panel.SetBounds(0, 0, 100, 100);
  panel.Show();
  form->SetFormAlpha(panel.Handle(), 180);
  EXPECT_FALSE(panel.AlphaBlend());
  form->RenderLib.BindPlatformEntries();
  form->SetFormAlpha(panel.Handle(), 0x1B4);
  EXPECT_TRUE(GetWindowLong(panel.Handle(), GWL_EXSTYLE) & WS_EX_LAYERED);
  EXPECT_EQ(panel.AlphaBlendValue(), 0xB4);
}

}  // namespace

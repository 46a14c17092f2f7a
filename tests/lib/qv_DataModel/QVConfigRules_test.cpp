/*
 * Checks how rule entries are read from XML configurations and turned into conditions evaluated on
 * a DICOM file. Each test writes a configuration, registers it and addresses it by name plus tag
 * address. QVConfigEvtMgrRules hands out conditions by position, a condition gives its composite
 * entry, and QVCompositeCondition must be configured from that entry before check is called. Lists
 * are read on demand, so some results depend on which getter ran first.
 */
#include "DataModelTestSupport.h"
#include "QVCompositeCondition.h"
#include "QVConfigEvtMgrRules.h"
#include "QVConfigRepository.h"
#include "QVConfigSimpleCondition.h"
#include "QVDataModelException.h"
#include "QVDebugOutput.h"
#include "QVDicomDataset.h"
#include "TQVPath.h"
#include "TempFolder.h"
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <gtest/gtest.h>
#include <vector>

namespace {

class ConfigRules : public testing::Test {
protected:
  // Registers the whole folder after writing, because registration is what makes the new file
  // known; the entry is then found under the name without its ending.
  void use(const std::string& name, const std::string& content) {
    folder.write(name + ".xml", content);
    QVSingletonHolder<QVConfigRepository>::Instance().registerDirectory(
        TQVPath(folder.path().c_str()));
  }
  void TearDown() override { QVSingletonHolder<QVConfigRepository>::Instance().destroyAll(); }

  TempFolder folder;
};

// A scout rule as the content index reads it: a CT image whose image type
// says LOCALIZER, or any image with at most 64 rows.
const char* const kScoutRules =
    "<REGISTERSCOUT>\n"
    "  <Condition>\n"
    "    <Description>Scout</Description>\n"
    "    <Composite>\n"
    "      <LogicOP>OR</LogicOP>\n"
    "      <Simple><EQVCondition>SMALLER_OR_EQUAL</EQVCondition><ValueSource>DCMFILE</ValueSource>"
    "<ValueType>CONSTANT</ValueType><Value>64</Value><TagAddress><TagElement><Group>0028</Group>"
    "<Element>0010</Element></TagElement></TagAddress></Simple>\n"
    "      <Composite>\n"
    "        <LogicOP>AND</LogicOP>\n"
    "        <Simple><EQVCondition>EQUAL</EQVCondition><ValueSource>DCMFILE</ValueSource>"
    "<ValueType>CONSTANT</ValueType><Value>CT</Value><TagAddress><TagElement><Group>0x0008</Group>"
    "<Element>0x0060</Element></TagElement></TagAddress></Simple>\n"
    "        <Simple><EQVCondition>LIKE</EQVCondition><ValueSource>DCMFILE</ValueSource>"
    "<ValueType>CONSTANT</ValueType><Value>LOCALIZER</Value><TagAddress><TagElement>"
    "<Group>0008</Group><Element>0008</Element></TagElement></TagAddress></Simple>\n"
    "      </Composite>\n"
    "    </Composite>\n"
    "  </Condition>\n"
    "</REGISTERSCOUT>\n";

TEST_F(ConfigRules, ScoutRuleIsCheckedAgainstADicomFile) {
  use("REGISTERSCOUT", kScoutRules);
  struct Case { const char* modality; const char* imageType; Uint16 rows; bool scout; };
  // Second case: 512 <= 64 fails, CT matches but LOCALIZER is not in the image type, so AND and
  // then OR give false. Last case: 64 <= 64 holds, so OR is true although the inner AND fails on
  // MR.
  const Case cases[] = {{"CT", "ORIGINAL\\PRIMARY\\LOCALIZER", 512, true},
                        {"CT", "ORIGINAL\\PRIMARY\\AXIAL", 512, false},
                        {"MR", "ORIGINAL\\PRIMARY\\LOCALIZER", 512, false},
                        {"MR", "ORIGINAL", 64, true}};
  for (const Case& c : cases) {
    DcmFileFormat file;
    file.getDataset()->putAndInsertString(DCM_Modality, c.modality);
    file.getDataset()->putAndInsertString(DCM_ImageType, c.imageType);
    file.getDataset()->putAndInsertUint16(DCM_Rows, c.rows);
    // QVDicomDataset is built from a file name, so each case is saved first, overwriting the image
    // of the one before.
    ASSERT_TRUE(file.saveFile(folder.file("image.dcm").c_str(), EXS_LittleEndianExplicit).good());
    QVDicomDataset dataset{TQVFilename(folder.file("image.dcm"))};

    // Declared before condition, so the entry whose pointer goes into configure still exists when
    // check runs.
    QVConfigEvtMgrRules rules("REGISTERSCOUT", QVTagAddress(std::string(""), 0));
    QVCompositeCondition condition;
    condition.configure(&rules.getCondition(0).getComposite());
    EXPECT_EQ(condition.check(&dataset, true), c.scout) << c.modality << " " << c.imageType;
  }
  const std::string before = folder.read("REGISTERSCOUT.xml");
  { QVConfigEvtMgrRules rules("REGISTERSCOUT", QVTagAddress()); }
  EXPECT_EQ(folder.read("REGISTERSCOUT.xml"), before);
}

TEST_F(ConfigRules, RulesByPosition) {
  use("RULES", "<RULES><Condition><Description>first</Description><Action>a0</Action>"
               "<Composite><Action>nested</Action></Composite><Action>a1</Action></Condition>"
               "<Other/><Condition/><Other/><Condition><Hidden>1</Hidden></Condition></RULES>");
  QVConfigEvtMgrRules rules("RULES", QVTagAddress());
  // Positions count Condition elements only. The Other siblings are skipped, so the third
  // Condition has index 2, not 4.
  QVConfigCondition& first = rules.getCondition(0);
  EXPECT_EQ(first.getTagAddress(), path("Condition", 0));
  EXPECT_EQ(first.getDescription().getValue(), "first");
  EXPECT_FALSE(first.areActionsRead());
  // getComposite also reads the actions. The second call must not append them again: the count
  // stays 2, for a0 and a1, and the Action nested in Composite is left out.
  first.getComposite();
  first.getComposite();
  ASSERT_EQ(first.getActions().size(), 2u);
  EXPECT_EQ(QVConfigString(first.getActions().at(1)).getValue(), "a1");

  // A copy reads its actions again, from its own address.
  QVConfigCondition copy(first);
  EXPECT_FALSE(copy.areActionsRead());
  copy.getComposite();
  EXPECT_EQ(copy.getActions().size(), 2u);

  QVConfigCondition& empty = rules.getCondition(1);
  EXPECT_EQ(empty.getTagAddress(), path("Condition", 1));
  EXPECT_TRUE(empty.getActive().getValue());
  EXPECT_FALSE(empty.getHidden().getValue());
  // After this call the empty action list counts as read, so the flag, not the size, tells whether
  // reading took place.
  empty.getComposite();
  EXPECT_TRUE(empty.areActionsRead());
  EXPECT_TRUE(empty.getActions().empty());
  EXPECT_EQ(empty.getComposite().getSimpleCount(), 0);
  EXPECT_TRUE(rules.getCondition(2).getHidden().getValue());

  // An index past the last rule gives a placeholder with an empty configuration name, the same
  // object on a repeated call. Index -1 gives an inactive condition, whereas the empty Condition
  // element above is active by default.
  QVConfigCondition& none = rules.getCondition(3);
  EXPECT_EQ(none.getConfigurationName(), "");
  EXPECT_EQ(&none, &rules.getCondition(3));
  EXPECT_FALSE(rules.getCondition(-1).getActive().getValue());
}

TEST_F(ConfigRules, BaseAddressAndMissingConfigurations) {
  use("RULES", "<RULES><Condition/><set><inner><Condition><Description>d</Description></Condition>"
               "</inner></set></RULES>");
  QVConfigEvtMgrRules below("RULES", path("set/inner"));
  // Positions are relative to the base address: index 0 is the Condition inside set/inner. The one
  // directly under RULES is not counted, so index 1 is already past the end.
  EXPECT_EQ(below.getCondition(0).getDescription().getValue(), "d");
  EXPECT_EQ(below.getCondition(1).getConfigurationName(), "");

  // An unknown configuration name raises nothing while the entry is fetched and configured; the
  // error appears in check.
  QVConfigEvtMgrRules unknown("NOSUCH", QVTagAddress());
  QVCompositeCondition condition;
  condition.configure(&unknown.getCondition(0).getComposite());
  EXPECT_THROW(condition.check(nullptr, false), QVDataModelException);

  // A rule made for an address holds its defaults before anything is read.
  QVConfigCondition made("NOSUCH", path("Condition"));
  EXPECT_TRUE(made.getActive().getValue());
  EXPECT_FALSE(made.getHidden().getValue());
}

TEST_F(ConfigRules, CompositeEntriesReadTheirListsOnce) {
  use("C", "<C><Composite><Simple><Value>A</Value></Simple><Composite><Composite/></Composite>"
           "<Simple><Value>B</Value><ValueType>CALCULATION<CalcVal>+1</CalcVal></ValueType></Simple>"
           "<Simple/><LogicOP>XOR</LogicOP></Composite></C>");
  std::vector<std::string> debug;
  QVDebugOutput::Sink previous =
      QVDebugOutput::setSink([&debug](const std::string& text) { debug.push_back(text); });
  {
    QVConfigCompositeCondition entry("C", path("Composite"));
    EXPECT_EQ(entry.getSimple(0), nullptr);  // nothing read yet
    // This count triggers the read. getSimple just looks at what has been read, so it needs a call
    // like this one first.
    EXPECT_EQ(entry.getSimpleCount(), 3);
    EXPECT_EQ(entry.getCompositeCount(), 1);
    EXPECT_EQ(entry.getLogicOPEntry().getValue(), "XOR");
    QVConfigSimpleCondition* second = entry.getSimple(1);
    // ValueType holds its own text and a nested CalcVal element; the two are read apart, so +1
    // does not run into CALCULATION.
    EXPECT_EQ(second->getValueTypeEntry().getValue(), "CALCULATION");
    EXPECT_EQ(second->getCalcValEntry().getValue(), "+1");
    EXPECT_TRUE(entry.getSimple(2)->getTagAddressEntry().getValue().isEmpty());
    EXPECT_EQ(entry.getSimple(3), nullptr);
    EXPECT_EQ(entry.getComposite(0)->getCompositeCount(), 1);

    // Re-addressed after reading: the entries stay, LogicOP follows the address.
    entry.setTagAddress(path("Elsewhere"));
    EXPECT_EQ(entry.getSimpleCount(), 3);
    EXPECT_EQ(entry.getLogicOPEntry().getValue(), "");

    QVConfigCompositeCondition copy(entry);
    EXPECT_EQ(copy.getSimpleCount(), 3);
    EXPECT_NE(copy.getSimple(0), entry.getSimple(0));
    // What arrives from here on is written by the destructors: each simple entry reports its
    // value, so copy and entry give A, B and an empty text apiece, six in total.
    debug.clear();
  }
  // Restored after the block, because the destructors must still reach the sink, but before debug,
  // which the lambda refers to, goes away.
  QVDebugOutput::setSink(previous);
  EXPECT_EQ(debug, (std::vector<std::string>{"A", "B", "", "A", "B", ""}));
}

}  // namespace

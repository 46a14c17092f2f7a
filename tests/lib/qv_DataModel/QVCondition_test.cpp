/*
 * Checks conditions configured from XML against a small event dataset. A helper writes the XML to
 * a temporary folder, registers that folder with the configuration repository, and lets a
 * condition configure itself from an entry that points into the file. The condition then answers
 * check, lists its event types, or is cloned or streamed. The repository is shared by the whole
 * process, so it is emptied after each test.
 */
#include "IQVCompareValue.h"
#include "QVCompositeCondition.h"
#include "QVConfigCompositeCondition.h"
#include "QVConfigRepository.h"
#include "QVConfigSimpleCondition.h"
#include "QVDataModelException.h"
#include "QVSimpleCondition.h"
#include "QVXMLDataset.h"
#include "TQVPath.h"
#include "TempFolder.h"
#include <gtest/gtest.h>
#include <memory>
#include <sstream>

namespace {

std::string tagByName(const std::string& name) {
  return "<TagAddress><TagElement><Name>" + name + "</Name></TagElement></TagAddress>";
}

std::string simpleXml(const std::string& op, const std::string& source, const std::string& type,
                      const std::string& value, const std::string& tag) {
  return "<Simple><EQVCondition>" + op + "</EQVCondition><ValueSource>" + source +
         "</ValueSource><ValueType>" + type + "</ValueType><Value>" + value + "</Value>" + tag +
         "</Simple>";
}

// The path to the event type: an element, an item inside it (FFFE,E000 is the DICOM item tag), and
// an element in that item. Conditions report event types only when they test this address.
std::string eventTypeTag() {
  return "<TagAddress><TagElement><Group>9911</Group><Element>1000</Element></TagElement>"
         "<TagElement><Group>FFFE</Group><Element>E000</Element></TagElement>"
         "<TagElement><Group>9911</Group><Element>1002</Element></TagElement></TagAddress>";
}

class Condition : public testing::Test {
protected:
  void SetUp() override {
    // Three cases in one dataset: an element with text, one without, and one whose text looks like
    // a number.
    event.loadFromMemory("<event><present>abc</present><empty/><num>10</num></event>", "");
  }
  void TearDown() override { QVSingletonHolder<QVConfigRepository>::Instance().destroyAll(); }

  // A composite condition configured from <Cond><Composite>content</Composite></Cond>.
  std::unique_ptr<QVCompositeCondition> composite(const std::string& content) {
    // Each call overwrites the same file and registers the folder again, so a test can build
    // several conditions one after the other.
    folder.write("Cond.xml", "<Cond><Composite>" + content + "</Composite></Cond>");
    QVSingletonHolder<QVConfigRepository>::Instance().registerDirectory(
        TQVPath(folder.path().c_str()));
    // The entry ends with this function, so the condition must take all it needs while it is being
    // configured.
    QVConfigCompositeCondition entry("COND", QVTagAddress(std::string("Composite"), 0));
    auto condition = std::make_unique<QVCompositeCondition>();
    condition->configure(&entry);
    return condition;
  }

  std::unique_ptr<QVSimpleCondition> simple(const std::string& xml) {
    folder.write("Cond.xml", "<Cond>" + xml + "</Cond>");
    QVSingletonHolder<QVConfigRepository>::Instance().registerDirectory(
        TQVPath(folder.path().c_str()));
    QVConfigSimpleCondition entry("COND", QVTagAddress(std::string("Simple"), 0));
    auto condition = std::make_unique<QVSimpleCondition>();
    condition->configure(&entry);
    return condition;
  }

  TempFolder folder;
  QVXMLDataset event{TQVFilename("event.xml")};
};

TEST_F(Condition, OperatorsOnAPresentOrMissingElement) {
  struct Case { const char* op; const char* element; const char* value; bool result; };
  // A missing element answers false for every operator here, even NOT_LIKE and UNKNOWN. The
  // comparison is by text: "10" is smaller than "9" because '1' comes before '9'.
  const Case cases[] = {
      {"EXISTS", "empty", "", true},          {"EXISTS", "missing", "", false},
      {"NOT_LIKE", "missing", "zzz", false},  {"NOT_LIKE", "present", "zzz", true},
      {"NOT_LIKE", "present", "b", false},    {"EXISTS_WITH_VALUE", "present", "other", false},
      {"EXISTS_WITH_VALUE", "present", "abc", true}, {"EQUAL", "present", "abc", true},
      {"LIKE", "present", "b", true},         {"GREATER", "present", "abb", true},
      {"SMALLER", "num", "9", true},          {"SMALLER_OR_EQUAL", "num", "10", true},
      {"GREATER_OR_EQUAL", "num", "1", true}, {"UNKNOWN", "missing", "", false},
  };
  for (const Case& c : cases) {
    auto condition = simple(simpleXml(c.op, "EVTDATASET", "CONSTANT", c.value, tagByName(c.element)));
    EXPECT_EQ(condition->check(&event, false), c.result) << c.op << " " << c.element;
  }
  // Operator names must match in case. An unknown one is kept as 9999 and does not fail while
  // configuring, only when a check finds the element.
  auto unknown = simple(simpleXml("equal", "EVTDATASET", "CONSTANT", "abc", tagByName("present")));
  EXPECT_EQ(unknown->getOperator(), 9999);
  EXPECT_THROW(unknown->check(&event, false), QVDataModelException);
}

TEST_F(Condition, ValueSourcesThatReadNothingAnswerFalse) {
  for (const char* source : {"CONDITION", "dcmfile", ""}) {
    // The element is there and the operator is EXISTS, so false can only mean that the source was
    // not read. Lower-case "dcmfile" counts as unknown.
    auto condition = simple(simpleXml("EXISTS", source, "CONSTANT", "", tagByName("present")));
    EXPECT_FALSE(condition->check(&event, true)) << source;
  }
  auto dicomFile = simple(simpleXml("EXISTS", "DCMFILE", "CONSTANT", "", tagByName("present")));
  EXPECT_FALSE(dicomFile->check(&event, true));  // checked alone: no file dataset
  // A simple condition does not turn the event into the file by the flag; it needs the file
  // dataset set directly. After that the event may even be null.
  dicomFile->setFileDataset(&event);
  EXPECT_TRUE(dicomFile->check(nullptr, false));
}

TEST_F(Condition, TheFlagMakesTheEventDatasetTheFile) {
  auto condition = composite("<LogicOP>AND</LogicOP>" +
                             simpleXml("EQUAL", "DCMFILE", "CONSTANT", "abc", tagByName("present")) +
                             simpleXml("EQUAL", "EVTDATASET", "CONSTANT", "abc", tagByName("present")));
  // With the flag the composite lets its conditions read the event as the file too, so both hold.
  // Without it the first has no dataset, answers false, and AND fails.
  EXPECT_TRUE(condition->check(&event, true));
  EXPECT_FALSE(condition->check(&event, false));
}

TEST_F(Condition, CompositeNeedsALogicalOperation) {
  const std::string entry = simpleXml("EXISTS", "EVTDATASET", "CONSTANT", "", tagByName("present"));
  // A lower-case name and a missing one come to the same: the condition is loaded and counted, but
  // the check throws because it does not know how to join the results.
  for (const std::string& op : {std::string("<LogicOP>and</LogicOP>"), std::string("")}) {
    auto condition = composite(op + entry);
    EXPECT_EQ(condition->getConditionCount(), 1u);
    try {
      condition->check(&event, false);
      // Records the failure without leaving the test, so the second case still runs.
      ADD_FAILURE() << op;
    } catch (const QVDataModelException& e) {
      EXPECT_STREQ(e.what(), "Error preparing for composite condition check. No logic ops available.");
    }
  }
  // The reverse case, an operation without conditions, answers false and does not throw.
  EXPECT_FALSE(composite("<LogicOP>AND</LogicOP>")->check(&event, false));
}

TEST_F(Condition, EveryConditionIsCheckedAndNestingCounts) {
  const std::string no = simpleXml("EXISTS", "EVTDATASET", "CONSTANT", "", tagByName("missing"));
  const std::string yes = simpleXml("EXISTS", "EVTDATASET", "CONSTANT", "", tagByName("present"));
  const std::string bad = simpleXml("bad", "EVTDATASET", "CONSTANT", "", tagByName("present"));
  // The first condition already decides the AND, but the second is checked all the same and its
  // unknown operator throws. An early exit would hide such errors.
  EXPECT_THROW(composite("<LogicOP>AND</LogicOP>" + no + bad)->check(&event, false),
               QVDataModelException);
  // A nested composite counts as one result: false OR (true AND true) is true.
  auto nested = composite("<LogicOP>OR</LogicOP>" + no +
                          "<Composite><LogicOP>AND</LogicOP>" + yes + yes + "</Composite>");
  EXPECT_TRUE(nested->check(&event, false));
  EXPECT_TRUE(nested->check(&event, false));  // nothing carries over between checks
  // True XOR true is false, so the nested result really takes part in the operation.
  EXPECT_FALSE(composite("<LogicOP>XOR</LogicOP>" + yes + "<Composite><LogicOP>OR</LogicOP>" + yes +
                         "</Composite>")->check(&event, false));
}

TEST_F(Condition, ClonesAreIndependent) {
  auto original = simple(simpleXml("EQUAL", "EVTDATASET", "CONSTANT", "abc", tagByName("present")));
  std::unique_ptr<IQVCondition> copy(original->clone());
  // The original goes first, so a clone that still pointed into it would fail in the check below.
  original.reset();
  EXPECT_TRUE(copy->check(&event, false));

  auto tree = composite("<LogicOP>AND</LogicOP>" +
                        simpleXml("EXISTS", "EVTDATASET", "CONSTANT", "", tagByName("present")));
  std::unique_ptr<IQVCondition> treeCopy(tree->clone());
  tree.reset();
  EXPECT_TRUE(treeCopy->check(&event, false));
}

TEST_F(Condition, StreamForms) {
  auto original = simple(simpleXml("LIKE", "DCMFILE", "EVENTTYPE", "REGISTER", tagByName("present")));
  original->setFlag(true);
  std::stringstream stream;
  original->writeToStream(stream);
  QVSimpleCondition read;
  read.readFromStream(stream);
  EXPECT_EQ(read.getOperator(), original->getOperator());
  EXPECT_EQ(read.getTagAddress(), original->getTagAddress());
  // REGISTER was translated to its number while configuring, and the number is what is written.
  EXPECT_EQ(read.getCompareValue()->getValue(), "17");
  EXPECT_TRUE(read.getFlag());
  // The value type and source are not part of the stream: EVENTTYPE and DCMFILE went in, and the
  // condition that was read holds CONSTANT and EVTDATASET.
  EXPECT_EQ(read.getValueType(), EQVValueType::CONSTANT);
  EXPECT_EQ(read.getValueSource(), EQVValueSource::EVTDATASET);

  auto tree = composite("<LogicOP>AND</LogicOP>" +
                        simpleXml("EXISTS", "EVTDATASET", "CONSTANT", "", tagByName("present")));
  std::stringstream treeStream;
  tree->writeToStream(treeStream);
  // The text holds nothing of the AND, so the composite read from it throws on check, like one
  // configured without an operation.
  EXPECT_EQ(treeStream.str(), "0  0  0 ");
  QVCompositeCondition treeRead;
  treeRead.readFromStream(treeStream);
  EXPECT_THROW(treeRead.check(&event, false), QVDataModelException);
}

TEST_F(Condition, WithoutCompareValueOnlyExistsAnswers) {
  // An unknown value type leaves the condition without a compare value. EXISTS needs none and
  // still answers, while EQUAL has nothing to compare with and gives false.
  auto exists = simple(simpleXml("EXISTS", "EVTDATASET", "OTHER", "", tagByName("present")));
  EXPECT_EQ(exists->getCompareValue(), nullptr);
  EXPECT_TRUE(exists->check(&event, false));
  auto equal = simple(simpleXml("EQUAL", "EVTDATASET", "OTHER", "abc", eventTypeTag()));
  EXPECT_FALSE(equal->check(&event, false));
  EXPECT_TRUE(equal->getEventTypes().empty());
  std::ostringstream out;
  equal->writeToStream(out);
  // The compare value comes last in the stream. A missing one is written as kind 0 and length 0,
  // just like an empty constant.
  EXPECT_EQ(out.str().substr(out.str().size() - 5), "0 0  ");
}

TEST_F(Condition, EventTypes) {
  auto at = simple(simpleXml("EQUAL", "EVTDATASET", "CONSTANT", "12", eventTypeTag()));
  // The constant "12" is read as the number of an event type. The same value at another address,
  // tested next, yields nothing.
  EXPECT_EQ(at->getEventTypes(), (std::list<IQVEvent::EQVEventType>{IQVEvent::RECEIVE_STORAGECMT_REQUEST}));
  auto elsewhere = simple(simpleXml("EQUAL", "EVTDATASET", "CONSTANT", "12", tagByName("present")));
  EXPECT_TRUE(elsewhere->getEventTypes().empty());
  // The inner composite has no operation, which matters only for check and not for listing types.
  // Simple conditions come before nested ones in the result, so ROUTE stands ahead of the inner
  // 17, and REGISTER is listed twice because duplicates are kept.
  auto tree = composite("<LogicOP>OR</LogicOP>" +
                        simpleXml("EQUAL", "EVTDATASET", "EVENTTYPE", "REGISTER", eventTypeTag()) +
                        "<Composite>" +
                        simpleXml("EQUAL", "EVTDATASET", "CONSTANT", "17", eventTypeTag()) +
                        "</Composite>" +
                        simpleXml("EQUAL", "EVTDATASET", "EVENTTYPE", "ROUTE", eventTypeTag()));
  EXPECT_EQ(tree->getEventTypes(), (std::list<IQVEvent::EQVEventType>{
                                       IQVEvent::REGISTER, IQVEvent::ROUTE, IQVEvent::REGISTER}));
}

}  // namespace

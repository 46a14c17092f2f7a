/*
 * Checks how the XML rules in REGISTERSCOUT.xml decide whether a DICOM image is a scout. Each test
 * first registers a program folder with its rules, then writes an image to a second folder and
 * asks a fresh QVScout about it. The last part of the rule-failure test runs the index builder
 * over that same image folder.
 */
#include "ContentFixture.h"
#include "QVContentXML.h"
#include "QVContentDICOM.h"
#include "QVContentReport.h"
#include "QVDataModelException.h"
#include "QVScout.h"
#include <gtest/gtest.h>
#include <string>

namespace {

using namespace content_test;

const char* const kNoLogicOps = "Error preparing for composite condition check. No logic ops available.";

// One simple condition on the file's Image Type.
std::string imageTypeIs(const std::string& value, const std::string& op = "LIKE") {
  // Both arguments go into the XML unescaped, so they must not contain markup characters such as &
  // or <.
  return "<Simple><EQVCondition>" + op +
         "</EQVCondition><ValueSource>DCMFILE</ValueSource><ValueType>CONSTANT</ValueType>"
         "<Value>" + value + "</Value><TagAddress><TagElement><Group>0008</Group>"
         "<Element>0008</Element><Index>0</Index></TagElement></TagAddress></Simple>";
}

class Scout : public testing::Test {
protected:
  // The file has to be written before the folder is registered; a later call overwrites the rules
  // of an earlier one.
  void useRules(const std::string& conditions) {
    program.write("REGISTERSCOUT.xml", "<?xml version=\"1.0\"?>\n<rules>" + conditions + "</rules>");
    registerProgramFolder(program);
  }
  // Overwrites the same image.dcm, so one test can try several images in turn.
  bool isScout(const Values& values) {
    writeDicom(medium.file("image.dcm"), values);
    return QVScout(medium.file("image.dcm")).isScout();
  }

  TempFolder program;
  TempFolder medium;
};

TEST_F(Scout, ShippedRuleSetFindsLocalizersScoutsAndTopograms) {
  registerShippedRules(program);
  EXPECT_TRUE(isScout(localizer()));
  EXPECT_TRUE(isScout({{DCM_ImageType, "DERIVED\\SECONDARY\\SCOUT"}}));
  EXPECT_TRUE(isScout({{DCM_ImageType, "ORIGINAL\\PRIMARY\\TOPOGRAM"}}));
  EXPECT_FALSE(isScout(ctSlice()));
  EXPECT_FALSE(isScout({}));
}

TEST_F(Scout, OnlyRuleZeroDecidesAndItsActiveFlagDoesNotMatter) {
  useRules("<Condition><Active>0</Active><Composite><LogicOP>OR</LogicOP>" +
           imageTypeIs("LOCALIZER") + "</Composite></Condition>"
           "<Condition><Composite><LogicOP>OR</LogicOP>" + imageTypeIs("AXIAL") +
           "</Composite></Condition>");
  EXPECT_TRUE(isScout(localizer()));
  EXPECT_FALSE(isScout(ctSlice()));
}

// A localizer matches both inner conditions, and XOR of two matches is false; DERIVED\LOCALIZER
// matches only the first, so it is true. The outer AND has this one operand and passes its result
// on.
TEST_F(Scout, ANestedCompositeIsEvaluatedThroughTheOuterOne) {
  useRules("<Condition><Composite><LogicOP>AND</LogicOP><Composite><LogicOP>XOR</LogicOP>" +
           imageTypeIs("LOCALIZER") + imageTypeIs("ORIGINAL") + "</Composite></Composite></Condition>");
  EXPECT_FALSE(isScout(localizer()));
  EXPECT_TRUE(isScout({{DCM_ImageType, "DERIVED\\LOCALIZER"}}));
}

TEST_F(Scout, WithoutAUsableRuleEveryFileFailsAndGetsNoEntry) {
  // The second rule set fails because of its lower-case "or": operator names are case-sensitive.
  for (const std::string& rules :
       {std::string(), "<Condition><Composite><LogicOP>or</LogicOP>" + imageTypeIs("X") +
                           "</Composite></Condition>"}) {
    SCOPED_TRACE(rules);
    useRules(rules);
    writeDicom(medium.file("image.dcm"), localizer());
    try {
      QVScout(medium.file("image.dcm")).isScout();
      FAIL() << "no rule to check";
    } catch (const QVDataModelException& e) {
      EXPECT_STREQ(e.what(), kNoLogicOps);
    }
  }
  // image.dcm from the loop is still on the medium, so the builder meets an image it cannot check
  // beside the report, and must not let the exception out.
  fs::remove(program.file("REGISTERSCOUT.xml"));
  registerProgramFolder(program);
  medium.write("REPORT.RTF", "{\\rtf1}");
  QVContentXML builder;
  builder.buildIndex(medium.path(), "*.*");
  // An index of the report alone would list no image: none is written.
  EXPECT_FALSE(fs::exists(medium.file("content.xml")));
}

// Valid rules are registered first, so that the missing file is what throws.
TEST_F(Scout, AFileThatCannotBeLoadedFails) {
  registerShippedRules(program);
  EXPECT_THROW(QVScout(medium.file("missing.dcm")).isScout(), QVException);
}

}  // namespace

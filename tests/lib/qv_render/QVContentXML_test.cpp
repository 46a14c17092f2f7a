#include "ContentFixture.h"
#include "QVContentDICOM.h"
#include "QVContentReport.h"
#include "QVContentXML.h"
#include "QVException.h"
#include "QVTagAddress.h"
#include "QVXMLDataset.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>
#include <string>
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
  void writeIndex(const std::string& name, const std::string& body) const {
    medium.write(name, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n" + body);
  }

  TempFolder medium;
};

TEST_F(ContentIndex, OpenFindsTheIndexWithoutRegardToCaseAndSavesUnderTheNameFound) {
  writeIndex("CONTENT.XML", "<content>" + dicom("<name>Doe^John</name>", "IM1") + "</content>");
  QVContentXML index;
  index.open(medium.file("content.xml"));
  EXPECT_EQ(dicomEntries(index), (std::vector<std::string>{"IM1|Doe^John"}));

  index.save();
  EXPECT_EQ(names(medium.path()), (std::vector<std::string>{"CONTENT.XML"}));
}

TEST_F(ContentIndex, AReportTakesPatientAndStudyOfDicomEntryZero) {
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
                 dicom("<name>Beta^B</name>", "IM1") + "</content>");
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
  QVContentXML index;
  EXPECT_EQ(index.getFirstDICOM(), nullptr);
  EXPECT_EQ(index.getNextDICOM(), nullptr);
  EXPECT_EQ(index.getFirstReport(), nullptr);
  EXPECT_NO_THROW(index.save());
  EXPECT_TRUE(names(medium.path()).empty());
}

}  // namespace

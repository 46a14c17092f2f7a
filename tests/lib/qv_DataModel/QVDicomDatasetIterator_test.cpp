/*
 * Checks how QVDatasetIterator steps through a QVDicomDataset. The tests build a DcmDataset in
 * memory, load() saves it as a file and reads it back, and walk() turns what the iterator visits
 * into strings of position, tag path and value. Comparing these lists pins the order of the
 * elements, the descent into sequence items and the sequences that yield nothing. Two tests call
 * next() and previous() directly to fix what happens at both ends.
 */
#include "IQVDataElement.h"
#include "QVDatasetIterator.h"
#include "QVDicomDataset.h"
#include "QVTagAddress.h"
#include "TempFolder.h"
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcsequen.h>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// The parent owns the inserted sequence, so the returned pointer is good for as long as the parent
// lives. The tag must not be in the parent yet, since insert() without its replace argument
// refuses a duplicate.
DcmSequenceOfItems* sequence(DcmItem& parent, const DcmTagKey& tag) {
  auto* s = new DcmSequenceOfItems(tag);
  parent.insert(s);
  return s;
}

DcmItem* item(DcmSequenceOfItems* s) {
  auto* i = new DcmItem();
  s->append(i);
  return i;
}

// The text holds no item index: both items of (0008,1140) give 0008:1140/fffe:e000/, so the
// expected lists tell them apart by value.
std::string pathOf(IQVDataElement& element) {
  std::string text;
  for (const auto& step : element.getTagAddress().getSteps())
    text += step.toString() + "/";
  return text;
}

class DicomIterator : public testing::Test {
protected:
  std::unique_ptr<QVDicomDataset> load(DcmDataset& source) {
    DcmFileFormat file(&source);
    const std::string path = folder.file("it.dcm");
    EXPECT_TRUE(file.saveFile(path.c_str(), EXS_LittleEndianExplicit).good());
    auto dataset = std::make_unique<QVDicomDataset>(TQVFilename(path));
    dataset->removeElement(QVTagAddress(0x0008, 0x0005, 0));  // added by the conversion
    return dataset;
  }

  std::vector<std::string> walk(QVDicomDataset& dataset) {
    std::vector<std::string> out;
    QVDatasetIterator it(&dataset);
    for (; !it.isAtEnd(); it.next()) {
      std::unique_ptr<IQVDataElement> element(it.getElement());
      out.push_back(it.getPosition() + "|" + pathOf(*element) + "|" + element->getString());
    }
    return out;
  }

  TempFolder folder;
};

TEST_F(DicomIterator, WalksSequencesItemByItem) {
  DcmDataset source;
  source.putAndInsertString(DCM_SOPClassUID, "1.2");
  DcmSequenceOfItems* images = sequence(source, DCM_ReferencedImageSequence);
  DcmItem* first = item(images);
  first->putAndInsertString(DCM_ReferencedSOPClassUID, "a");
  first->putAndInsertString(DCM_ReferencedSOPInstanceUID, "b");
  item(images)->putAndInsertString(DCM_ReferencedSOPClassUID, "c");
  source.putAndInsertString(DCM_PatientName, "Doe");
  auto dataset = load(source);
  EXPECT_EQ(walk(*dataset), (std::vector<std::string>{
      "0x8 , 0x16|0008:0016/|1.2",
      "0x8 , 0x1150|0008:1140/fffe:e000/0008:1150/|a",
      "0x8 , 0x1155|0008:1140/fffe:e000/0008:1155/|b",
      "0x8 , 0x1150|0008:1140/fffe:e000/0008:1150/|c",
      "0x10 , 0x10|0010:0010/|Doe"}));
}

TEST_F(DicomIterator, EmptySequencesAndNesting) {
  DcmDataset source;
  sequence(source, DCM_ReferencedImageSequence);  // no items
  DcmSequenceOfItems* outer = sequence(source, DCM_ContentSequence);
  DcmItem* outerItem = item(outer);
  item(sequence(*outerItem, DCM_ConceptNameCodeSequence));  // one empty item
  DcmSequenceOfItems* inner = sequence(*outerItem, DCM_ContentSequence);
  item(inner)->putAndInsertString(DCM_TextValue, "deep");
  // Inserted last but expected first: DcmItem keeps its elements sorted by tag, and (0040,a040)
  // comes before (0040,a730).
  outerItem->putAndInsertString(DCM_ValueType, "CONTAINER");
  source.putAndInsertString(DCM_PatientName, "Doe");
  auto dataset = load(source);
  EXPECT_EQ(walk(*dataset), (std::vector<std::string>{
      "0x10 , 0x10|0010:0010/|Doe",
      "0x40 , 0xA040|0040:a730/fffe:e000/0040:a040/|CONTAINER",
      "0x40 , 0xA160|0040:a730/fffe:e000/0040:a730/fffe:e000/0040:a160/|deep"}));
}

TEST_F(DicomIterator, StepsBackAndForth) {
  DcmDataset source;
  source.putAndInsertString(DCM_SOPClassUID, "1.2");
  source.putAndInsertString(DCM_PatientName, "Doe");
  auto dataset = load(source);
  QVDatasetIterator it(dataset.get());
  EXPECT_FALSE(it.isBeforeBegin());
  EXPECT_EQ(it.getPosition(), "0x8 , 0x16");
  it.previous();
  it.next();
  EXPECT_EQ(it.getPosition(), "0x8 , 0x16");
  // Two steps back from the first element take two steps forward to undo: after one next()
  // isBeforeBegin() is already false, and the second next() lands on (0008,0016).
  it.previous();
  it.previous();
  EXPECT_TRUE(it.isBeforeBegin());
  it.next();
  EXPECT_FALSE(it.isBeforeBegin());
  it.next();
  EXPECT_EQ(it.getPosition(), "0x8 , 0x16");
  it.next();
  it.next();
  EXPECT_TRUE(it.isAtEnd());
  EXPECT_EQ(it.getPosition(), "");
  // A step beyond the end is not counted: two previous() and one next() from there still arrive at
  // the second element, (0010,0010).
  it.next();
  EXPECT_TRUE(it.isAtEnd());
  it.previous();
  it.next();
  EXPECT_TRUE(it.isAtEnd());
  it.previous();
  it.previous();
  it.next();
  EXPECT_EQ(it.getPosition(), "0x10 , 0x10");
  EXPECT_EQ(it.reserved(), nullptr);
}

TEST_F(DicomIterator, EmptyDatasetAndIndependentCopy) {
  DcmDataset source;
  source.putAndInsertString(DCM_PatientName, "Doe");
  auto dataset = load(source);
  {
    QVDatasetIterator it(dataset.get());
    std::unique_ptr<IQVDataElement> element(it.current());
    // The element is a copy: changing it leaves the value in the dataset as it was.
    element->setString("Changed");
    EXPECT_EQ(dataset->getValue(QVTagAddress(0x0010, 0x0010, 0)), "Doe");
    it.next();
    EXPECT_TRUE(it.isAtEnd());
  }
  dataset->clear();
  QVDatasetIterator empty(dataset.get());
  // Without elements both end tests hold at once.
  EXPECT_TRUE(empty.isAtEnd());
  EXPECT_TRUE(empty.isBeforeBegin());
  EXPECT_EQ(std::unique_ptr<IQVDataElement>(empty.getElement()), nullptr);
  EXPECT_EQ(empty.getPosition(), "");
  empty.next();
  EXPECT_TRUE(empty.isAtEnd());
}

}  // namespace

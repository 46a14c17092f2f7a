/*
 * Exercises QVDicomDataset from loading to comparing, against files written with DCMTK. Typically
 * a test fills a DcmDataset, the fixture's write() saves it in a temporary folder and a
 * QVDicomDataset reads it from there, so values pass through the file encoding and the character
 * set conversion before they are checked. Elements are addressed by paths that tags() builds.
 * Errors are compared by their message through thrown(), or by its beginning where the toolkit's
 * own text follows. Elements returned by getElement() and createElement() belong to the test,
 * which holds them in a unique_ptr.
 */
#include "DataModelTestSupport.h"
#include "DicomFiles.h"
#include "QVDataModelException.h"
#include "QVDatasetIterator.h"
#include "QVDicomDataElement.h"
#include "QVDicomDataset.h"
#include "QVTagAddress.h"
#include "QVTrace.h"
#include "TempFolder.h"
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcdict.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcsequen.h>
#include <dcmtk/dcmdata/dcvrcs.h>
#include <dcmtk/dcmdata/dcvrus.h>
#include <gtest/gtest.h>
#include <array>
#include <memory>
#include <sstream>
#include <vector>

namespace {

// The third number of a step is an index counted from 0: {0x8, 0x1140, 1} followed by an element
// step reaches into the second item of that sequence. The numbers are int so that literals can
// stand in plain braces, and are narrowed to 16 bits here.
QVTagAddress tags(std::initializer_list<std::array<int, 3>> steps) {
  QVTagAddress address;
  for (const auto& s : steps)
    address.pushBack(static_cast<uint16_t>(s[0]), static_cast<uint16_t>(s[1]), s[2]);
  return address;
}

// Items of a sequence, each holding the given (tag, value) pairs.
void addSequence(DcmItem& parent, const DcmTagKey& tag,
                 const std::vector<std::vector<std::pair<DcmTagKey, const char*>>>& items) {
  auto* sequence = new DcmSequenceOfItems(tag);
  for (const auto& values : items) {
    auto* item = new DcmItem();
    for (const auto& [key, value] : values) item->putAndInsertString(key, value);
    sequence->append(item);
  }
  parent.insert(sequence);
}

// googletest makes a new fixture, and with it a new TempFolder, for each test. Within one test the
// files share the folder, so a test that has to keep several of them passes names to write(); the
// default name would overwrite the previous file.
class DicomDataset : public testing::Test {
protected:
  // Writes the dataset as a DICOM file (with meta header) and returns its path.
  std::string write(DcmDataset& dataset, const std::string& name = "fixture.dcm") {
    // DcmFileFormat copies the dataset by default, so the caller can change its own and write it
    // again, as the compare test does.
    DcmFileFormat file(&dataset);
    const std::string path = folder.file(name);
    EXPECT_TRUE(file.saveFile(path.c_str(), EXS_LittleEndianExplicit).good());
    return path;
  }

  // A dataset with a patient name, rows, an IS, a CS, a date and a time.
  std::unique_ptr<QVDicomDataset> standard() {
    DcmDataset dataset;
    // The leading space tells the two text reads apart: getString() drops it, getValue() returns
    // it.
    dataset.putAndInsertString(DCM_PatientName, " Doe^John");
    dataset.putAndInsertUint16(DCM_Rows, 512);
    dataset.putAndInsertString(DCM_InstanceNumber, "42");
    dataset.putAndInsertString(DCM_ImageType, "ORIGINAL\\PRIMARY");
    // The older notation with periods: getDate() has to read it as 31 January 2005, while the
    // stored text keeps its periods.
    dataset.putAndInsertString(DCM_ContentDate, "2005.01.31");
    dataset.putAndInsertString(DCM_ContentTime, "101530");
    return std::make_unique<QVDicomDataset>(TQVFilename(write(dataset)));
  }

  TempFolder folder;
};

TEST_F(DicomDataset, LoadErrors) {
  const std::string missing = folder.file("missing.dcm");
  EXPECT_EQ(thrown([&] { QVDicomDataset d{TQVFilename(missing)}; }),
            "File cannot be found[" + missing + "]");
  folder.write("text.dcm", "This is not a DICOM file at all, just some words.\n");
  EXPECT_THROW(QVDicomDataset{TQVFilename(folder.file("text.dcm"))}, QVException);
  EXPECT_THROW(QVDicomDataset{TQVFilename(folder.path())}, QVException);

  // After a failed load the dataset is empty: reads by address fail, nothing inserts.
  auto dataset = standard();
  // This dataset held data before, so the checks below show that a failed load drops the old
  // content and still takes over the new name.
  EXPECT_THROW(dataset->load(missing), QVException);
  EXPECT_EQ(dataset->getName(), missing);
  EXPECT_EQ(thrown([&] { dataset->getValue(tags({{0x10, 0x10, 0}})); }),
            "Invalid OFFIS dataset. Search for group/element information aborted");
  std::unique_ptr<IQVDataElement> element(dataset->createElement(tags({{0x10, 0x10, 0}})));
  EXPECT_EQ(thrown([&] { dataset->insertElement(*element); }),
            "Failed to insert Element - parent is not an item");
  std::ostringstream printed;
  dataset->print(printed);
  EXPECT_EQ(printed.str(), "");
}

// A file of zeros used to be walked as one empty element per 8 bytes.
TEST_F(DicomDataset, TheFirstBytesDecideAndReadingStopsAtThePixelData) {
  // At one element per 8 bytes these 1048576 zeros would make 131072 elements; the file has to be
  // refused instead.
  folder.write("zeros.dcm", std::string(1 << 20, '\0'));
  EXPECT_EQ(thrown([&] { QVDicomDataset d{TQVFilename(folder.file("zeros.dcm"))}; }),
            "No DICOM data[" + folder.file("zeros.dcm") + "]");

  DcmDataset dataset;
  dataset.putAndInsertString(DCM_SpecificCharacterSet, "ISO_IR 100");
  dataset.putAndInsertString(DCM_PatientName, "M\xFCller^J\xF6rg");
  const Uint16 pixels[4] = {1, 2, 3, 4};
  dataset.putAndInsertUint16Array(DCM_PixelData, pixels, 4);
  // Its tag (FFFC,FFFC) sorts behind the pixel data (7FE0,0010), so it shows where reading ended:
  // it is in the file but must not be found below.
  const Uint8 padding[4] = {};
  dataset.putAndInsertUint8Array(DCM_DataSetTrailingPadding, padding, 4);
  const std::string bare = folder.file("bare.dcm");
  // DcmDataset::saveFile() writes neither preamble nor meta header here, so the reader has just
  // the dataset's own bytes to judge by.
  ASSERT_TRUE(dataset.saveFile(bare.c_str(), EXS_LittleEndianExplicit).good());
  QVDicomDataset read{TQVFilename(bare)};
  EXPECT_EQ(read.getValue(tags({{0x10, 0x10, 0}})), "Müller^Jörg");
  // Pixel data is reported as present although no element for it can be fetched.
  EXPECT_TRUE(read.hasPixelData());
  EXPECT_FALSE(std::unique_ptr<IQVDataElement>(read.getElement(tags({{0x7FE0, 0x10, 0}}))));
  EXPECT_FALSE(std::unique_ptr<IQVDataElement>(read.getElement(tags({{0xFFFC, 0xFFFC, 0}}))));
  EXPECT_FALSE(standard()->hasPixelData());

  // Cut off behind the header, the rest never written: the header is read and the
  // zeros are not walked as empty elements (0000,0000).
  std::ifstream in(bare, std::ios::binary);
  std::string bytes(std::istreambuf_iterator<char>(in), {});
  // Cuts right before the tag (7FE0,0010), whose little endian bytes are E0 7F 10 00. The length 4
  // is needed because the last byte is a zero; without it the search text would end after three
  // bytes.
  bytes.resize(bytes.find(std::string("\xE0\x7F\x10\x00", 4)));
  folder.write("cut.dcm", bytes + std::string(1 << 20, '\0'));
  QVDicomDataset cut{TQVFilename(folder.file("cut.dcm"))};
  EXPECT_EQ(cut.getValue(tags({{0x10, 0x10, 0}})), "Müller^Jörg");
  EXPECT_FALSE(cut.hasPixelData());
  EXPECT_FALSE(std::unique_ptr<IQVDataElement>(cut.getElement(tags({{0x0000, 0x0000, 0}}))));
}

// Refused behind the meta header: a dataset that starts with a private creator and
// its private sequence.
TEST_F(DicomDataset, APrivateElementFirstIsRead) {
  for (const E_TransferSyntax xfer : {EXS_LittleEndianImplicit, EXS_LittleEndianExplicit}) {
    SCOPED_TRACE(DcmXfer(xfer).getXferName());
    DcmFileFormat file;
    dicomfiles::putPrivateSequence(*file.getDataset());
    const std::string path = folder.file("private.dcm");
    ASSERT_TRUE(file.saveFile(path.c_str(), xfer).good());
    QVDicomDataset read{TQVFilename(path)};
    EXPECT_EQ(read.getValue(tags({{0x3F03, 0x0010, 0}})), "ACME 1.1");
  }
}

TEST_F(DicomDataset, TypedReads) {
  auto dataset = standard();
  TQVString text;
  EXPECT_TRUE(dataset->getString(tags({{0x10, 0x10, 0}}), text));
  EXPECT_EQ(text, "Doe^John");
  EXPECT_EQ(dataset->getValue(tags({{0x10, 0x10, 0}})), " Doe^John");
  // Rows is a number, not a text: the element is found, so the result is true, but the text is
  // empty. The missing (0010,0020) below gives false instead.
  EXPECT_TRUE(dataset->getString(tags({{0x28, 0x10, 0}}), text));
  EXPECT_EQ(text, "");
  EXPECT_EQ(dataset->getValue(tags({{0x28, 0x10, 0}})), "");
  EXPECT_FALSE(dataset->getString(tags({{0x10, 0x20, 0}}), text));
  EXPECT_EQ(dataset->getValue(tags({{0x08, 0x08, 0}})), "ORIGINAL\\PRIMARY");

  uint16_t rows = 1;
  EXPECT_TRUE(dataset->getUint16(tags({{0x28, 0x10, 0}}), rows));
  EXPECT_EQ(rows, 512);
  // A missing element also resets the output: rows goes from 512 to 0. getDate() below does the
  // same with the date.
  EXPECT_FALSE(dataset->getUint16(tags({{0x28, 0x11, 0}}), rows));
  EXPECT_EQ(rows, 0);
  int32_t number = 0;
  EXPECT_TRUE(dataset->getSint32(tags({{0x20, 0x13, 0}}), number));
  EXPECT_EQ(number, 42);

  QVDate date;
  EXPECT_TRUE(dataset->getDate(tags({{0x08, 0x23, 0}}), date));
  EXPECT_EQ(date, QVDate(2005, 1, 31));
  EXPECT_FALSE(dataset->getDate(tags({{0x08, 0x22, 0}}), date));
  EXPECT_EQ(date, QVDate());
  OFTime time;
  EXPECT_TRUE(dataset->getTime(tags({{0x08, 0x33, 0}}), time));
  EXPECT_EQ(time, OFTime(10, 15, 30));
}

TEST_F(DicomDataset, TypedReadFailures) {
  DcmDataset source;
  // Puts a text under the tag of a 16 bit number. The explicit syntax that write() uses stores the
  // VR CS in the file, so the mismatch survives the reading and getUint16() throws.
  auto* codeAtRows = new DcmCodeString(DcmTag(DCM_Rows, EVR_CS));
  codeAtRows->putString("AB");
  source.insert(codeAtRows);
  // Present but without a value: getUint16() reports it like a missing element, with false and 0,
  // not as an error.
  source.insertEmptyElement(DCM_Columns);
  source.putAndInsertString(DCM_ContentDate, "20051341");
  source.putAndInsertString(DCM_ContentTime, "99");
  source.putAndInsertString(DCM_PatientName, "x");
  QVDicomDataset dataset{TQVFilename(write(source))};

  const std::string rows = thrown([&] {
    uint16_t value;
    dataset.getUint16(tags({{0x28, 0x10, 0}}), value);
  });
  // rfind() from position 0 can match only at the start, so the toolkit's text behind the prefix
  // is left open.
  EXPECT_EQ(rows.rfind("Error retrieving Uint16 from element. 0028:0010 OFCondition: ", 0), 0u)
      << rows;
  uint16_t columns = 7;
  EXPECT_FALSE(dataset.getUint16(tags({{0x28, 0x11, 0}}), columns));
  EXPECT_EQ(columns, 0);
  EXPECT_EQ(thrown([&] {
              int32_t value;
              dataset.getSint32(tags({{0x10, 0x10, 0}}), value);
            }).rfind("Error retrieving Sint32 from element. 0010:0010 OFCondition: ", 0),
            0u);
  EXPECT_EQ(thrown([&] {
              QVDate value;
              dataset.getDate(tags({{0x08, 0x23, 0}}), value);
            }).rfind("Error getting date. 0008:0023 OFCondition: ", 0),
            0u);
  EXPECT_EQ(thrown([&] {
              OFTime value;
              dataset.getTime(tags({{0x08, 0x33, 0}}), value);
            }).rfind("Error converting string into time. OFCondition: ", 0),
            0u);
}

TEST_F(DicomDataset, Latin1TextsAreReadAsUtf8) {
  DcmDataset declared;
  declared.putAndInsertString(DCM_SpecificCharacterSet, "ISO_IR 100");
  declared.putAndInsertString(DCM_PatientName, "M\xFCller^J\xFCrgen");
  QVDicomDataset one{TQVFilename(write(declared, "declared.dcm"))};
  EXPECT_EQ(one.getValue(tags({{0x10, 0x10, 0}})), "M\xC3\xBCller^J\xC3\xBCrgen");
  // The conversion also rewrites the declaration: ISO_IR 100 becomes ISO_IR 192, the term for
  // UTF-8, to match the converted bytes. The ü is byte FC in Latin-1 and C3 BC in UTF-8.
  EXPECT_EQ(one.getValue(tags({{0x08, 0x05, 0}})), "ISO_IR 192");

  DcmDataset undeclared;
  undeclared.putAndInsertString(DCM_PatientName, "M\xFCller");
  QVDicomDataset two{TQVFilename(write(undeclared, "undeclared.dcm"))};
  EXPECT_EQ(two.getValue(tags({{0x10, 0x10, 0}})), "M\xC3\xBCller");

  // A character set that cannot be converted is read as Latin-1, as the rendering
  // library reads it, and the load succeeds.
  DcmDataset unknown;
  unknown.putAndInsertString(DCM_SpecificCharacterSet, "NO_SUCH_SET");
  unknown.putAndInsertString(DCM_PatientName, "M\xFCller");
  QVDicomDataset three{TQVFilename(write(unknown, "unknown.dcm"))};
  EXPECT_EQ(three.getValue(tags({{0x10, 0x10, 0}})), "M\xC3\xBCller");

  // UTF-8 declared, Latin-1 written: the bytes that are no UTF-8 are Latin-1.
  DcmDataset mislabelled;
  mislabelled.putAndInsertString(DCM_SpecificCharacterSet, "ISO_IR 192");
  // Both forms in one value: FC alone is not valid UTF-8 and becomes C3 BC, while the C3 BC
  // already there stays and is not converted twice.
  mislabelled.putAndInsertString(DCM_PatientName, "M\xFCller^J\xC3\xBCrgen");
  QVDicomDataset four{TQVFilename(write(mislabelled, "mislabelled.dcm"))};
  EXPECT_EQ(four.getValue(tags({{0x10, 0x10, 0}})), "M\xC3\xBCller^J\xC3\xBCrgen");
}

// The Japanese code extensions, which the toolkit cannot convert here: each component
// group of a name in its own set (half-width katakana in the first), the institution
// inside a sequence item as well.
TEST_F(DicomDataset, JapaneseTextsAreReadAsUtf8GroupByGroup) {
  DcmDataset source;
  source.putAndInsertString(DCM_SpecificCharacterSet, "ISO 2022 IR 13\\ISO 2022 IR 87");
  source.putAndInsertString(DCM_PatientName,
                            "\xD4\xCF\xC0\xDE^\xC0\xDB\xB3=\033$B;3ED\033(J^\033$BB@O:\033(J=\033$B$d$^$@\033(J^\033$B$?$m$&\033(J");
  addSequence(source, DCM_ReferencedImageSequence, {{{DCM_InstitutionName, "\033$B;3ED\033(J"}}});
  QVDicomDataset dataset{TQVFilename(write(source))};
  EXPECT_EQ(dataset.getValue(tags({{0x10, 0x10, 0}})), "ﾔﾏﾀﾞ^ﾀﾛｳ=山田^太郎=やまだ^たろう");
  EXPECT_EQ(dataset.getValue(tags({{0x8, 0x1140, 0}, {0xFFFE, 0xE000, 0}, {0x8, 0x80, 0}})), "山田");
  EXPECT_EQ(dataset.getValue(tags({{0x08, 0x05, 0}})), "ISO_IR 192");
}

TEST_F(DicomDataset, SequencesAreAddressedByItem) {
  DcmDataset source;
  source.putAndInsertString(DCM_PatientName, "Top");
  addSequence(source, DCM_ReferencedImageSequence,
              {{{DCM_ReferencedSOPClassUID, "1.2"}}, {{DCM_ReferencedSOPClassUID, "3.4"}}});
  QVDicomDataset dataset{TQVFilename(write(source))};
  // An item can be named in two ways: by an item step (FFFE,E000) with its own index, or by the
  // index on the sequence step alone.
  EXPECT_EQ(dataset.getValue(tags({{0x8, 0x1140, 0}, {0xFFFE, 0xE000, 0}, {0x8, 0x1150, 0}})),
            "1.2");
  EXPECT_EQ(dataset.getValue(tags({{0x8, 0x1140, 1}, {0x8, 0x1150, 0}})), "3.4");
  EXPECT_EQ(dataset.getValue(tags({{0x8, 0x1140, 0}, {0xFFFE, 0xE000, 1}, {0x8, 0x1150, 0}})),
            "3.4");
  // An item that does not exist names nothing, not an element of the level above.
  EXPECT_EQ(std::unique_ptr<IQVDataElement>(
                dataset.getElement(tags({{0x8, 0x1140, 5}, {0x10, 0x10, 0}}))),
            nullptr);
  // As the last step, index 0 names the sequence itself, while index 1 names its second item, for
  // which nothing is returned.
  std::unique_ptr<IQVDataElement> sequence(dataset.getElement(tags({{0x8, 0x1140, 0}})));
  ASSERT_NE(sequence, nullptr);
  EXPECT_EQ(sequence->getString(), "");
  EXPECT_EQ(std::unique_ptr<IQVDataElement>(dataset.getElement(tags({{0x8, 0x1140, 1}}))),
            nullptr);  // an item is no element
}

TEST_F(DicomDataset, InsertingCreatesSequencesAndItems) {
  auto dataset = standard();
  const QVTagAddress byIndex = tags({{0x40, 0xA730, 1}, {0x40, 0xA160, 0}});
  std::unique_ptr<IQVDataElement> element(dataset->createElement(byIndex));
  element->setString("text");
  // Index 1 asks for a second item in a sequence that does not exist yet. The first call throws
  // but leaves the dataset changed, because the same call right after it succeeds; code that
  // catches the exception must not assume that nothing happened.
  EXPECT_EQ(thrown([&] { dataset->insertElement(*element); }),
            "Failed to insert Element - parent is not an item");
  dataset->insertElement(*element);
  EXPECT_EQ(dataset->getValue(byIndex), "text");
  EXPECT_EQ(dataset->getValue(tags({{0x40, 0xA730, 0}, {0x40, 0xA160, 0}})), "");

  const QVTagAddress byItem = tags({{0x40, 0xA731, 0}, {0xFFFE, 0xE000, 0}, {0x40, 0xA160, 0}});
  std::unique_ptr<IQVDataElement> second(dataset->createElement(byItem));
  second->setString("in item");
  // With an item step in the path one call is enough to create sequence, item and element. get()
  // passes the pointer without giving up ownership.
  dataset->addElement(second.get());
  EXPECT_EQ(dataset->getValue(byItem), "in item");

  // Below a sequence only an item step leads on.
  std::unique_ptr<IQVDataElement> direct(
      dataset->createElement(tags({{0x40, 0xA732, 0}, {0x40, 0xA160, 0}})));
  EXPECT_EQ(thrown([&] { dataset->insertElement(*direct); }),
            "Failed to insert Element - parent is not an item");
  EXPECT_EQ(thrown([&] { dataset->addElement(nullptr); }),
            "Failed to add element to dataset - element is NULL");

  // The caller keeps its element: changing it later leaves the dataset alone.
  second->setString("changed");
  EXPECT_EQ(dataset->getValue(byItem), "in item");
  // Replacing a top-level value.
  std::unique_ptr<IQVDataElement> name(dataset->createElement(tags({{0x10, 0x10, 0}})));
  name->setString("Roe^Jane");
  dataset->insertElement(*name);
  EXPECT_EQ(dataset->getValue(tags({{0x10, 0x10, 0}})), "Roe^Jane");
}

TEST_F(DicomDataset, RemovingElementsAndItems) {
  DcmDataset source;
  source.putAndInsertString(DCM_PatientName, "Top");
  addSequence(source, DCM_ContentSequence,
              {{{DCM_TextValue, "a"}}, {{DCM_TextValue, "b"}}, {{DCM_TextValue, "c"}}});
  QVDicomDataset dataset{TQVFilename(write(source))};
  dataset.removeElement(tags({{0x40, 0xA730, 0}, {0xFFFE, 0xE000, 1}}));
  // The items behind the removed one move up: c was at index 2 and now answers at index 1.
  EXPECT_EQ(dataset.getValue(tags({{0x40, 0xA730, 1}, {0x40, 0xA160, 0}})), "c");
  dataset.removeElement(tags({{0x40, 0xA730, 0}, {0xFFFE, 0xE000, 9}}));  // none: nothing
  dataset.removeElement(tags({{0x10, 0x10, 0}}));
  EXPECT_EQ(dataset.getValue(tags({{0x10, 0x10, 0}})), "");
  dataset.removeElement(tags({{0x10, 0x10, 0}}));  // already gone: nothing
  // A missing last step is ignored, but a missing sequence on the way to it throws.
  EXPECT_EQ(thrown([&] { dataset.removeElement(tags({{0x40, 0xA999, 0}, {0x40, 0xA160, 0}})); }),
            "Failed to remove existing Element from Dataset - Parent type does not match");
  QVDicomDataElement update(tags({{0x40, 0xA730, 1}, {0x40, 0xA160, 0}}), "ignored");
  // The stored value stays c although the element passed in carries another text.
  dataset.updateElement(&update);
  EXPECT_EQ(dataset.getValue(tags({{0x40, 0xA730, 1}, {0x40, 0xA160, 0}})), "c");
}

TEST_F(DicomDataset, SaveWritesTheBareDataset) {
  auto dataset = standard();
  // Kept because save() must not take over the name of the file it writes; it also serves as the
  // path of the loaded file further down.
  const TQVString loadedName = dataset->getName();
  dataset->save("");  // no name: nothing written
  dataset->save(folder.file("copy.dcm"));
  EXPECT_EQ(dataset->getName(), loadedName);
  const std::string written = folder.read("copy.dcm");
  // A meta header would put DICM at offset 128, behind the preamble, and so needs 128 + 4 = 132
  // bytes. The size test comes first because substr(128) throws on a text shorter than 128 bytes.
  EXPECT_TRUE(written.size() < 132 || written.substr(128, 4) != "DICM");
  QVDicomDataset copy{TQVFilename(folder.file("copy.dcm"))};
  EXPECT_EQ(copy.getValue(tags({{0x10, 0x10, 0}})), " Doe^John");

  // Saving over the loaded file itself keeps every value.
  dataset->save(loadedName);
  QVDicomDataset again{TQVFilename(loadedName)};
  EXPECT_EQ(again.getValue(tags({{0x08, 0x23, 0}})), "2005.01.31");

  EXPECT_THROW(dataset->save(folder.file("no/such/folder.dcm")), QVException);
}

TEST_F(DicomDataset, StreamFormsRoundTrip) {
  DcmDataset source;
  source.putAndInsertString(DCM_PatientName, "Doe^John");
  const Uint8 bytes[] = {1, 2, 3, 4};
  source.putAndInsertUint8Array(DCM_EncapsulatedDocument, bytes, 4);
  source.putAndInsertString(DCM_TextValue, "long text");
  addSequence(source, DCM_ContentSequence, {{{DCM_CodeValue, "X"}}});
  QVDicomDataset dataset{TQVFilename(write(source))};

  std::stringstream stream;
  dataset.writeDatasetToStream(stream);
  std::unique_ptr<DcmDataset> copy(dataset.getDcmDatasetCopy());
  EXPECT_GT(stream.str().size(), copy->calcElementLength(EXS_LittleEndianImplicit,
                                                         EET_UndefinedLength));

  DcmDataset other;
  other.putAndInsertString(DCM_StudyID, "7");
  QVDicomDataset target{TQVFilename(write(other, "other.dcm"))};
  // Loading gave both datasets a character set element; without this one the target shares no tag
  // with the stream. Reading then adds to the target, which keeps its StudyID 7.
  target.removeElement(tags({{0x08, 0x05, 0}}));
  target.readDatasetFromStream(stream);
  EXPECT_EQ(target.getValue(tags({{0x10, 0x10, 0}})), "Doe^John");
  EXPECT_EQ(target.getValue(tags({{0x20, 0x10, 0}})), "7");
  EXPECT_EQ(target.getValue(tags({{0x40, 0xA730, 1}, {0x08, 0x100, 0}})), "");
  EXPECT_EQ(target.getValue(tags({{0x40, 0xA730, 0}, {0xFFFE, 0xE000, 0}, {0x08, 0x100, 0}})),
            "X");
  std::unique_ptr<IQVDataElement> document(target.getElement(tags({{0x42, 0x11, 0}})));
  uint32_t length = 0;
  const uint8_t* read = document->getUint8Array(length);
  ASSERT_EQ(length, 4u);
  EXPECT_EQ(read[3], 4);

  std::stringstream empty;
  EXPECT_EQ(thrown([&] { target.readDatasetFromStream(empty); }), "Input stream size is 0");
  // A header for (0010,0010) of VR PN whose length, FF 7F, is 32767 in explicit little endian,
  // with no value behind it.
  std::stringstream garbage(std::string("\x10\x00\x10\x00PN\xFF\x7F", 8));
  EXPECT_THROW(target.readDatasetFromStream(garbage), QVException);
  target.clear();
  EXPECT_EQ(thrown([&] { target.writeDatasetToStream(stream); }), "Output stream size is 0");
}

TEST_F(DicomDataset, CopiesAndPrint) {
  auto dataset = standard();
  std::unique_ptr<DcmDataset> copy(dataset->getDcmDatasetCopy());
  // The copy has elements of its own, so this change must not show in the dataset.
  copy->putAndInsertString(DCM_PatientName, "Other");
  EXPECT_EQ(dataset->getValue(tags({{0x10, 0x10, 0}})), " Doe^John");
  std::ostringstream printed;
  dataset->print(printed);
  EXPECT_NE(printed.str().find("Doe^John"), std::string::npos);
}

TEST_F(DicomDataset, PrivateElementsKeepTheirVR) {
  folder.write("xlumo-test.dic", "(9913,\"BRENTHAVEL\",01)\tDA\tXlumoTestDate\t1\tPrivateTag\n");
  // The dictionary is global to the process: it is changed under the write lock, which must be
  // released before other code looks up a tag, and the added entry outlives this test.
  DcmDataDictionary& dictionary = dcmDataDict.wrlock();
  ASSERT_TRUE(dictionary.loadDictionary(folder.file("xlumo-test.dic").c_str()));
  dcmDataDict.wrunlock();

  auto dataset = standard();
  // Element 1001 is made up of the private block 10 and the entry's 01, so the VR DA of the
  // dictionary applies although the dataset holds no creator.
  const QVTagAddress address = tags({{0x9913, 0x1001, 0}});
  std::unique_ptr<IQVDataElement> element(dataset->createElement(address));
  EXPECT_EQ(element->getValueType(), 9);
  element->setString("20240229");
  dataset->insertElement(*element);
  QVDate date;
  EXPECT_TRUE(dataset->getDate(address, date));
  EXPECT_EQ(date, QVDate(2024, 2, 29));
  std::unique_ptr<IQVDataElement> read(dataset->getElement(address));
  EXPECT_EQ(read->getDate(), QVDate(2024, 2, 29));
  // No private creator element is written.
  EXPECT_EQ(dataset->getValue(tags({{0x9913, 0x0010, 0}})), "");
  // A private group that is not ours stays unknown.
  std::unique_ptr<IQVDataElement> foreign(dataset->createElement(tags({{0x9921, 0x1001, 0}})));
  EXPECT_EQ(foreign->getValueType(), 0);
}

TEST_F(DicomDataset, CompareSkipsTheFirstTwoElements) {
  DcmDataset a, b;
  a.putAndInsertString(DCM_PatientName, "A");
  QVDicomDataset one{TQVFilename(write(a, "a.dcm"))};   // 0008,0005 and 0010,0010
  QVDicomDataset empty{TQVFilename(write(a, "e.dcm"))};
  empty.clear();
  // Here one holds just the two elements that are skipped, so nothing is left to differ from a
  // dataset without elements.
  EXPECT_TRUE(one.compare(&empty));
  EXPECT_TRUE(empty.compare(&empty));

  a.putAndInsertString(DCM_PatientID, "1");
  b.putAndInsertString(DCM_PatientName, "B");
  b.putAndInsertString(DCM_PatientID, "2");
  // Both now have three elements. The names A and B stand in the skipped second place, so the IDs
  // 1 and 2 in the third place decide.
  QVDicomDataset three{TQVFilename(write(a, "a3.dcm"))}, other{TQVFilename(write(b, "b3.dcm"))};
  EXPECT_TRUE(three.compare(&three));
  std::ostringstream trace;
  // The global pointer refers to a local stream, so it has to be reset before the test returns; a
  // later trace would otherwise write to a destroyed object.
  g_pDebugStream = &trace;
  EXPECT_FALSE(three.compare(&other));
  EXPECT_EQ(trace.str(), "");
  b.findAndDeleteElement(DCM_PatientID);
  // Moves the difference from the value to the tag: the third element is now (0010,0030) against
  // (0010,0020). This case writes a trace text, while the differing value before wrote none.
  b.putAndInsertString(DCM_PatientBirthDate, "20000101");
  QVDicomDataset tagDiffers{TQVFilename(write(b, "b4.dcm"))};
  EXPECT_FALSE(three.compare(&tagDiffers));
  g_pDebugStream = nullptr;
  EXPECT_EQ(trace.str().rfind("datasets are not equal", 0), 0u);
}

}  // namespace

/*
 * Tests a wrapper around a single DCMTK element: typed access, date ranges, raw bytes, cloning and
 * tracing. The helper make builds an element from a tag and a text, and the value representation
 * (VR) of that tag then decides which accessors work. Failures show in different ways: some
 * getters throw, others return a default, and some setters leave the value alone. A wrapper owns
 * or borrows its toolkit element, as told at construction.
 */
#include "DataModelTestSupport.h"
#include "QVDataModelException.h"
#include "QVDicomDataElement.h"
#include "QVTagAddress.h"
#include "QVTrace.h"
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcvrcs.h>
#include <dcmtk/dcmdata/dcvrsl.h>
#include <dcmtk/dcmdata/dcvrus.h>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>

namespace {

QVDicomDataElement make(uint16_t group, uint16_t element, const char* text) {
  return QVDicomDataElement(QVTagAddress(group, element, 0), text);
}

TEST(DicomDataElement, ValueTypesFollowTheVR) {
  struct Case { uint16_t group, element; int code; };
  // The text is left empty, so the code can come from the tag alone. The tags with VR AS, OB and
  // SQ share code 0.
  const Case cases[] = {{0x0010, 0x0010, 12}, {0x0008, 0x0060, 1}, {0x0028, 0x0010, 3},
                        {0x0020, 0x0013, 4},  {0x0028, 0x1050, 8}, {0x0008, 0x0020, 9},
                        {0x0008, 0x0030, 10}, {0x0008, 0x002A, 11}, {0x0010, 0x1010, 0},
                        {0x0042, 0x0011, 0},  {0x0040, 0xA730, 0}, {0x0018, 0x9219, 2}};
  for (const Case& c : cases)
    EXPECT_EQ(make(c.group, c.element, "").getValueType(), c.code)
        << std::hex << c.group << "," << c.element;
}

TEST(DicomDataElement, TextsAndNumbers) {
  const QVDicomDataElement name = make(0x0010, 0x0010, "Doe^John");
  EXPECT_EQ(name.getString(), "Doe^John");
  EXPECT_EQ(make(0x0008, 0x0008, "A\\B").getString(), "A\\B");

  QVDicomDataElement rows = make(0x0028, 0x0010, "512\\256");
  // Text access to a numeric US list gives the first value, while the CS text above keeps its
  // backslash.
  EXPECT_EQ(rows.getString(), "512");
  EXPECT_EQ(rows.getUint16(), 512);
  // For a US element getUint64 returns this fixed value of nine F digits instead of 512; the IS
  // element below does convert.
  EXPECT_EQ(rows.getUint64(), 0xFFFFFFFFFull);

  // Passing true hands the new element over to the wrapper. The address given is empty, so it is
  // taken from the element's own tag.
  QVDicomDataElement slong(new DcmSignedLong(DcmTag(0x0018, 0x9219, EVR_SL)), true, QVTagAddress());
  EXPECT_EQ(slong.getTagAddress(), QVTagAddress(0x0018, 0x9219, 0));
  slong.setSint32(-5);
  EXPECT_EQ(slong.getSint64(), -5);
  // The low 32 bits are kept: 2^32 + 5 is stored as 5.
  slong.setSint64((int64_t(1) << 32) + 5);
  EXPECT_EQ(slong.getSint32(), 5);

  QVDicomDataElement number = make(0x0020, 0x0013, "");
  number.setUint64(12345);
  EXPECT_EQ(number.getString(), "12345");
  EXPECT_EQ(number.getUint64(), 12345u);
  QVDicomDataElement window = make(0x0028, 0x1050, "40.5");
  EXPECT_DOUBLE_EQ(window.getFloat64(), 40.5);

  EXPECT_TRUE(make(0x0010, 0x0010, "").isEmpty());
  QVDicomDataElement filled = make(0x0010, 0x0010, "");
  filled.setString("X");
  EXPECT_FALSE(filled.isEmpty());
  // DICOM values have even length, so the single X is padded to 2 bytes.
  EXPECT_EQ(filled.getLength(), 2u);
}

TEST(DicomDataElement, DatesAndTimes) {
  EXPECT_EQ(make(0x0008, 0x0020, "2005.01.31").getDate(), QVDate(2005, 1, 31));
  // Unreadable or empty text gives a default QVDate, whereas a VR that does not fit throws.
  EXPECT_EQ(make(0x0008, 0x0020, "abc").getDate(), QVDate());
  EXPECT_EQ(make(0x0008, 0x0020, "").getDate(), QVDate());
  EXPECT_EQ(thrown([] { make(0x0008, 0x0030, "101530").getDate(); }),
            "Attempted date access of non-date DataElement.");
  EXPECT_EQ(thrown([] { make(0x0008, 0x0020, "20050131").getTime(); }),
            "Attempted date access of non-date DataElement.");
  EXPECT_EQ(make(0x0008, 0x0030, "101530").getTime(), OFTime(10, 15, 30));
  const QVDateTime dateTime = make(0x0008, 0x002A, "20050131101530").getDateTime();
  EXPECT_EQ(dateTime.getDate(), OFDate(2005, 1, 31));

  const OFDate today = OFDate::getCurrentDate();
  struct Range { const char* text; bool ok; OFDate start; OFDate end; };
  // Without a hyphen the end equals the start. With one, a missing end or the four-digit 2006
  // gives today, and eight digits are parsed; the seven digits tested below throw.
  const Range ranges[] = {
      {"20050131", true, OFDate(2005, 1, 31), OFDate(2005, 1, 31)},
      {"20050131-", true, OFDate(2005, 1, 31), today},
      {"20050131-2006", true, OFDate(2005, 1, 31), today},
      {"20050131-20061231", true, OFDate(2005, 1, 31), OFDate(2006, 12, 31)},
  };
  for (const Range& r : ranges) {
    const QVDicomDataElement e = make(0x0008, 0x0020, r.text);
    EXPECT_EQ(e.getDateStart(), r.start) << r.text;
    EXPECT_EQ(e.getDateEnd(), r.end) << r.text;
  }
  EXPECT_EQ(thrown([] { make(0x0008, 0x0020, "20050131-2006123").getDateEnd(); }),
            "getDateEnd failed.");
  EXPECT_EQ(thrown([] { make(0x0008, 0x0020, "-20050131").getDateStart(); }),
            "getDateStart failed.");
  // An empty value throws for both ends of a range, although getDate accepts it.
  EXPECT_EQ(thrown([] { make(0x0008, 0x0020, "").getDateStart(); }), "getDateStart failed.");
  EXPECT_EQ(thrown([] { make(0x0008, 0x0020, "").getDateEnd(); }), "getDateEnd failed.");

  QVDicomDataElement date = make(0x0008, 0x0020, "");
  date.setDate(QVDate(2010, 2, 3));
  EXPECT_EQ(date.getString(), "20100203");
  // Setters adapt to the VR: DA drops the time, DT fills a missing time with zeros, and the LO
  // element further down ignores both calls without an error.
  date.setDateTime(QVDateTime(OFDate(2011, 4, 5), OFTime(1, 2, 3)));
  EXPECT_EQ(date.getString(), "20110405");
  QVDicomDataElement dt = make(0x0008, 0x002A, "");
  dt.setDate(QVDate(2010, 2, 3));
  // Compared to the second only, since DT text may go on with a fraction or an offset.
  EXPECT_EQ(dt.getString().substr(0, 14), "20100203000000");
  QVDicomDataElement tm = make(0x0008, 0x0030, "");
  tm.setTime(OFTime(8, 9, 10));
  EXPECT_EQ(tm.getString().substr(0, 6), "080910");
  QVDicomDataElement lo = make(0x0008, 0x1030, "text");
  lo.setDate(QVDate(2010, 2, 3));
  lo.setTime(OFTime(8, 9, 10));
  EXPECT_EQ(lo.getString(), "text");
}

TEST(DicomDataElement, RawBytes) {
  QVDicomDataElement document = make(0x0042, 0x0011, "");
  uint32_t length = 99;
  document.getUint8Array(length);
  EXPECT_EQ(length, 0u);
  const Uint8 bytes[] = {1, 2, 3, 4};
  static_cast<DcmElement*>(document.getDcmElement())->putUint8Array(bytes, 4);
  const uint8_t* read = document.getUint8Array(length);
  ASSERT_EQ(length, 4u);
  EXPECT_EQ(read[2], 3);

  length = 99;
  EXPECT_EQ(thrown([&] { make(0x0010, 0x0010, "x").getUint8Array(length); }),
            "Error getting Uint8Array value.");
  // An empty address leaves no toolkit element to read. Both failures leave length at 99, whereas
  // the empty but valid document set it to 0.
  EXPECT_EQ(thrown([&] { QVDicomDataElement(QVTagAddress(), "").getUint8Array(length); }),
            "Invalid value (NULL)");
  EXPECT_EQ(length, 99u);
}

TEST(DicomDataElement, CloneOwnsItsOwnToolkitElement) {
  DcmUnsignedShort borrowed(DcmTag(DCM_Rows));
  borrowed.putUint16(7);
  {
    // Passing false means borrowed: the element lives on the stack, so the wrapper's destructor
    // must not delete it. The clone is independent and belongs to the caller.
    QVDicomDataElement wrapper(&borrowed, false, QVTagAddress(0x0028, 0x0010, 0));
    std::unique_ptr<IQVDataElement> copy(wrapper.clone());
    copy->setUint16(9);
    EXPECT_EQ(wrapper.getUint16(), 7);
    EXPECT_EQ(copy->getUint16(), 9);
    EXPECT_EQ(copy->getTagAddress(), wrapper.getTagAddress());
    EXPECT_EQ(copy->getValueType(), 3);
  }
  EXPECT_EQ(borrowed.getLength(), 2u);  // still alive and unchanged
  Uint16 value = 0;
  borrowed.getUint16(value);
  EXPECT_EQ(value, 7);
}

TEST(DicomDataElement, FailedUint64IsTraced) {
  std::ostringstream trace;
  g_pDebugStream = &trace;
  QVDicomDataElement nothing(QVTagAddress(), "");
  // Without a toolkit element this setter does not throw; the failure shows in the trace.
  nothing.setUint64(1);
  // Reset before the local stream ends, or the global pointer would dangle.
  g_pDebugStream = nullptr;
  // Searching with rfind from position 0 matches a prefix only; the empty brackets stand for the
  // empty address.
  EXPECT_EQ(trace.str().rfind("Failed set Uint64 Value for DataElement []", 0), 0u) << trace.str();
}

}  // namespace

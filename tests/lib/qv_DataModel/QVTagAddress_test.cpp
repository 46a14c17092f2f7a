/*
 * Pins down the behaviour of QVTagAddress, an ordered path of QVTagAddressElement steps, each
 * holding a name or a DICOM group and element pair, plus an index. The tests build addresses from
 * slash-separated text, tags and single steps, then compare, join, print and serialise them. Two
 * helpers capture the readable print form and the stream form, which are separate formats.
 */
#include "QVTagAddress.h"
#include <dcmtk/dcmdata/dctag.h>
#include <gtest/gtest.h>
#include <sstream>

namespace {

std::string printed(const QVTagAddress& address) {
  std::ostringstream out;
  out << address;
  return out.str();
}

std::string serialised(const QVTagAddress& address) {
  std::ostringstream out;
  address.writeToStream(out);
  return out.str();
}

TEST(QVTagAddress, TextPathGivesTheIndexToTheLastStepOnly) {
  // Empty segments from leading, doubled or trailing slashes are dropped, leaving a and b; index 2
  // goes to b, while a gets 0.
  const QVTagAddress address(std::string("/a//b/"), 2);
  ASSERT_EQ(address.size(), 2u);
  EXPECT_EQ(address.getSteps().front(), QVTagAddressElement("a", 0));
  EXPECT_EQ(address.getSteps().back(), QVTagAddressElement("b", 2));

  const QVTagAddress nested(std::string("dicom/patient/name"), 3);
  EXPECT_EQ(nested, QVTagAddress(std::string("dicom/patient"), 0) + QVTagAddressElement("name", 3));

  const QVTagAddress empty(std::string(""), 5);
  EXPECT_TRUE(empty.isEmpty());
  EXPECT_EQ(empty.toString(), "");
  EXPECT_EQ(serialised(empty), "0 ");
}

TEST(QVTagAddress, DicomTagTextsAndPrintForm) {
  // The two text forms differ: printing gives unpadded hex (28, 10), while toString pads each
  // number to four hex digits and omits the index.
  const QVTagAddress rows(DcmTag(0x0028, 0x0010), 0);
  EXPECT_EQ(printed(rows), "(28, 10) - Name=[] - Index=[0]");
  EXPECT_EQ(rows.toString(), "0028:0010");

  QVTagAddress sequence(0x0040, 0xA730, 0);
  sequence.pushBack(0x0040, 0xA043, 0);
  EXPECT_EQ(sequence.toString(), "0040:a730; 0040:a043");

  // The print operator leaves the stream in decimal mode.
  std::ostringstream out;
  // If hex mode leaked out of the operator, 17 would appear as 11.
  out << QVTagAddressElement(0x0008, 0x0018, 0) << 17;
  EXPECT_EQ(out.str(), "(8, 18) - Name=[] - Index=[0]17");
}

TEST(QVTagAddress, EqualityIsOrderedAndCaseSensitive) {
  QVTagAddress ab, ba;
  ab.pushBack(QVTagAddressElement("a", 0));
  ab.pushBack(QVTagAddressElement("b", 0));
  ba.pushBack(QVTagAddressElement("b", 0));
  ba.pushBack(QVTagAddressElement("a", 0));
  EXPECT_NE(ab, ba);
  EXPECT_NE(QVTagAddressElement("Name", 0), QVTagAddressElement("name", 0));
  EXPECT_NE(QVTagAddressElement(1, 2, 0), QVTagAddressElement(1, 2, 1));
}

TEST(QVTagAddress, ConcatenationCopiesAndLeavesOperandsAlone) {
  const QVTagAddress empty;
  const QVTagAddress b(std::string("x/y"), 1);
  const QVTagAddress sum = empty + b;
  EXPECT_EQ(sum, b);
  EXPECT_TRUE(empty.isEmpty());
  // Uses one object as both operands: 2 + 2 steps give 4, and b keeps its own 2.
  EXPECT_EQ((b + b).size(), 4u);
  EXPECT_EQ(b.size(), 2u);
}

TEST(QVTagAddress, PushPopAndOwnPrivateGroups) {
  QVTagAddress address(0x0010, 0x0010, 0);
  address.pushFront("front", 1);
  address.pushBack(0x9913, 0x0001, 0);
  EXPECT_TRUE(address.isOwnPrivateTag());
  EXPECT_EQ(address.popFront(), QVTagAddressElement("front", 1));
  EXPECT_EQ(address.popBack(), QVTagAddressElement(0x9913, 0x0001, 0));
  // Only 0010:0010 is left once the 0x9913 step is popped, so the address no longer counts as
  // private.
  EXPECT_FALSE(address.isOwnPrivateTag());
  address.clear();
  EXPECT_TRUE(address.isEmpty());

  for (uint16_t group : {0x3333, 0x9911, 0x9913, 0x9915, 0x9917, 0x9919})
    EXPECT_TRUE(isOwnPrivateGroup(group)) << group;
  // 0x991B is odd like the accepted 0x99xx groups but lies past 0x9919, so it marks the upper
  // limit.
  for (uint16_t group : {0x0000, 0x0010, 0x3332, 0x9910, 0x9912, 0x9914, 0x9918, 0x991B})
    EXPECT_FALSE(isOwnPrivateGroup(group)) << group;
}

TEST(QVTagAddress, SerialisedFormRoundTrips) {
  // The fields are the step count, name length, name, group, element and index, in decimal. The
  // empty name leaves two adjacent spaces after its length 0.
  EXPECT_EQ(serialised(QVTagAddress(16, 16, 0)), "1 0  16 16 0 ");

  QVTagAddress address(0x0040, 0xA730, -1);
  // Blanks and a newline inside a name survive because the reader goes by the stored length, not
  // by whitespace.
  address.pushBack(QVTagAddressElement(0, 0, 7, TQVString("name with  blanks\n")));
  address.pushBack(QVTagAddressElement("", 0));
  // With two addresses back to back, the first read must stop exactly at its own end or the second
  // would start misaligned.
  std::stringstream stream(serialised(address) + serialised(QVTagAddress(1, 2, 3)));
  QVTagAddress first, second;
  first.readFromStream(stream);
  second.readFromStream(stream);
  EXPECT_EQ(first, address);
  EXPECT_EQ(second, QVTagAddress(1, 2, 3));

  // Reading appends behind the steps already held.
  std::stringstream again(serialised(QVTagAddress(5, 6, 0)));
  second.readFromStream(again);
  EXPECT_EQ(second.size(), 2u);
}

TEST(QVTagAddress, MalformedSerialisedFormStopsAtTheBrokenStep) {
  // The count promises 1000000 steps but only one follows, so reading must end when the stream
  // fails instead of running through the full count. The bound of 2 allows for the step on which
  // reading broke off.
  std::stringstream stream("1000000 3 abc 1 2 3 ");
  QVTagAddress address;
  address.readFromStream(stream);
  EXPECT_TRUE(stream.fail());
  EXPECT_LE(address.size(), 2u);
}

}  // namespace

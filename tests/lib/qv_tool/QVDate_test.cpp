/*
 * Checks that QVDate and QVDateTime work as values interchangeable with the toolkit's OFDate and
 * OFDateTime in construction, assignment and comparison.
 */
#include "QVDate.h"
#include "QVDateTime.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(QVDate, ToolkitDateWithVirtualDestructor) {
  // 2024 is a leap year, so February 29 is valid.
  const QVDate date(2024, 2, 29);
  EXPECT_TRUE(date.isValid());
  EXPECT_EQ(date.getYear(), 2024u);
  EXPECT_EQ(date.getMonth(), 2u);
  EXPECT_EQ(date.getDay(), 29u);
  EXPECT_FALSE(QVDate(2023, 13, 1).isValid());
  EXPECT_EQ(QVDate(), OFDate());
  EXPECT_LT(QVDate(2023, 12, 31), date);

  QVDate assigned;
  assigned = OFDate(1999, 12, 31);
  EXPECT_EQ(assigned, QVDate(1999, 12, 31));

  // The QVDate is deleted through an OFDate pointer, which is defined only while OFDate's
  // destructor is virtual.
  std::unique_ptr<OFDate> held = std::make_unique<QVDate>(2000, 1, 1);
  EXPECT_EQ(*held, OFDate(2000, 1, 1));
}

TEST(QVDateTime, FromDateAndTime) {
  const QVDateTime dateTime(QVDate(2024, 5, 17), OFTime(13, 45, 30));
  EXPECT_TRUE(dateTime.isValid());
  EXPECT_EQ(dateTime.getDate(), OFDate(2024, 5, 17));
  EXPECT_EQ(dateTime.getTime().getMinute(), 45u);
  // Goes through a plain OFDateTime and back; no part of the value may be lost.
  EXPECT_EQ(QVDateTime(OFDateTime(dateTime)), dateTime);
  EXPECT_EQ(QVDateTime(), OFDateTime());

  QVDateTime assigned;
  assigned = dateTime;
  EXPECT_EQ(assigned, dateTime);
  assigned = OFDateTime(OFDate(2001, 1, 1), OFTime(0, 0, 0));
  EXPECT_EQ(assigned.getDate().getYear(), 2001u);
}

}  // namespace

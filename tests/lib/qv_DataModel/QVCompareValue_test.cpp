/*
 * Checks the values that a condition compares with: how each kind takes its value from a
 * configuration entry, how it is cloned, and how it is written to a stream and read back. Reading
 * takes two steps, first the kind and then the rest.
 */
#include "QVConfigString.h"
#include "QVConstantValue.h"
#include "QVDateCalculation.h"
#include "QVEventTypeValue.h"
#include <gtest/gtest.h>
#include <memory>
#include <sstream>

namespace {

std::string written(const IQVCompareValue& value) {
  std::ostringstream out;
  value.writeToStream(out);
  return out.str();
}

// A configuration string that holds a value without any configuration.
QVConfigString text(const TQVString& value) {
  QVConfigString variable;
  variable.setValue(value);
  return variable;
}

TEST(CompareValue, StreamForm) {
  // The form is kind, length, value and a closing blank, so "AB" gives 0, 2, AB.
  EXPECT_EQ(written(QVConstantValue("AB")), "0 2 AB ");
  EXPECT_EQ(written(QVConstantValue("")), "0 0  ");
  // Two values in one stream show that the length, and not a blank or line break, ends a value,
  // and that reading stops exactly where the next one begins.
  std::stringstream stream(written(QVConstantValue("a b\nc")) + written(QVEventTypeValue("17")));
  QVConstantValue first("x");
  EXPECT_EQ(BQVCompareValue::readType(stream), 0);
  first.readFromStream(stream);
  EXPECT_EQ(first.getValue(), "a b\nc");
  QVConstantValue second("x");
  EXPECT_EQ(BQVCompareValue::readType(stream), 2);
  second.readFromStream(stream);
  EXPECT_EQ(second.getValue(), "17");
  EXPECT_EQ(written(second).substr(0, 2), "0 ");  // reading does not change the kind
}

TEST(CompareValue, EventTypes) {
  struct Case { const char* name; const char* value; };
  // Names must match in case; an unknown or empty name gives 0.
  for (const Case& c : {Case{"REGISTER", "17"}, Case{"register", "0"}, Case{"", "0"},
                        Case{"UPDATE_STATUS_INFO", "36"}, Case{"UNKNOWN_TYPE", "0"}}) {
    QVEventTypeValue value("");
    QVConfigString entry = text(c.name);
    value.configure(&entry);
    EXPECT_EQ(value.getValue(), c.value) << c.name;
  }
  EXPECT_EQ(parseEventTypeName("ROUTE"), IQVEvent::ROUTE);
}

TEST(CompareValue, DateCalculationStartsToday) {
  OFString today;
  OFDate::getCurrentDate().getISOFormattedDate(today);
  QVDateCalculation value{QVDate()};
  EXPECT_EQ(value.getValue(), today.c_str());
  QVConfigString empty = text("");
  value.configure(&empty);
  EXPECT_EQ(value.getValue(), "");
  value.configure(nullptr);
  EXPECT_EQ(value.getValue(), "");
}

TEST(CompareValue, ConfigureAndClone) {
  QVConstantValue constant("old");
  QVConfigString entry = text("new");
  constant.configure(&entry);
  EXPECT_EQ(constant.getValue(), "new");
  BQVConfigVariable other;
  // An entry of another type is ignored and the old value stays.
  constant.configure(&other);
  EXPECT_EQ(constant.getValue(), "new");

  const QVDateCalculation date{QVDate(2020, 1, 2)};
  for (const IQVCompareValue* value :
       std::initializer_list<const IQVCompareValue*>{&constant, &date}) {
    std::unique_ptr<IQVCompareValue> copy(value->clone());
    EXPECT_EQ(written(*copy), written(*value));
  }
  // The temporary is gone after this line, so the clone must hold its own value.
  std::unique_ptr<IQVCompareValue> event(QVEventTypeValue("5").clone());
  EXPECT_EQ(written(*event), "2 1 5 ");
}

}  // namespace

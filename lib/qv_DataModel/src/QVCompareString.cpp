/*
 * Compares two texts as values of one type. compare converts both through the fromText
 * specialisation for T and then applies the operator that the mode names. LIKE instead prints both
 * values again and searches one print in the other.
 */
#include "QVCompareString.h"
#include "EQVCondition.h"
#include "QVDate.h"
#include "QVPersonName.h"
#include "QVStringSplitter.h"
#include "TQVString.h"
#include <dcmtk/ofstd/oftime.h>
#include <locale>
#include <sstream>

namespace {

// Declared without a general body, so a type without its own specialisation does not build.
template <typename T> T fromText(const TQVString& text);

template <> TQVString fromText<TQVString>(const TQVString& text) { return text; }
template <> int32_t fromText<int32_t>(const TQVString& text) { return text.toLong(); }
template <> uint32_t fromText<uint32_t>(const TQVString& text) { return text.toUnsignedLong(); }
template <> int64_t fromText<int64_t>(const TQVString& text) { return text.toInt64(); }
template <> double fromText<double>(const TQVString& text) { return text.toDouble(); }
template <> QVPersonName fromText<QVPersonName>(const TQVString& text) { return QVPersonName(text); }

// "year-month-day"; missing parts read 0 and nothing is checked, so a
// DICOM date without dashes reads as a year of eight digits.
template <> QVDate fromText<QVDate>(const TQVString& text) {
  const QVStringSplitter parts(text, "-", false);
  // "2024-3" gives year 2024, month 3 and day 0.
  return QVDate(parts.getToken(0).toUnsignedLong(), parts.getToken(1).toUnsignedLong(),
                parts.getToken(2).toUnsignedLong());
}

// "hour:minute:second"; a fraction of the second is cut, nothing is checked.
template <> OFTime fromText<OFTime>(const TQVString& text) {
  const QVStringSplitter parts(text, ":", false);
  // The last argument is the time zone; 0 on both sides keeps it from shifting the comparison.
  return OFTime(parts.getToken(0).toUnsignedLong(), parts.getToken(1).toUnsignedLong(),
                parts.getToken(2).toUnsignedLong(), 0);
}

template <typename T> std::string printed(const T& value) {
  std::ostringstream text;
  // Under a global locale that groups digits, 1234 could print as "1,234" and no longer contain
  // "123 4" written without the separator; the classic locale rules that out.
  text.imbue(std::locale::classic());
  // A double prints with six significant digits, so LIKE sees 0.1234567 as "0.123457".
  text << value;
  return text.str();
}

// One printed value contains the other; an empty print (an invalid date or
// time) never matches.
template <typename T> bool like(const T& a, const T& b) {
  const std::string left = printed(a);
  const std::string right = printed(b);
  // Any string contains the empty one, so without this test an empty print would match everything.
  if (left.empty() || right.empty()) return false;
  // Searching both ways makes the order of the operands irrelevant: 12 and 3123 match either way
  // round.
  return left.find(right) != std::string::npos || right.find(left) != std::string::npos;
}

}  // namespace

template <typename T>
bool QVCompareString<T>::compare(const TQVString& first, const TQVString& second,
                                 int16_t mode) const {
  const T a = fromText<T>(first);
  const T b = fromText<T>(second);
  switch (static_cast<EQVCondition>(mode)) {
    case EQVCondition::EQUAL: return a == b;
    case EQVCondition::GREATER: return a > b;
    case EQVCondition::GREATER_OR_EQUAL: return a >= b;
    case EQVCondition::LIKE: return like(a, b);
    case EQVCondition::SMALLER: return a < b;
    case EQVCondition::SMALLER_OR_EQUAL: return a <= b;
    // EXISTS, EXISTS_WITH_VALUE and NOT_LIKE have no branch here and give false.
    default: return false;
  }
}

// The template's body is visible only here, so each type the factory creates needs its
// instantiation in this list or linking fails.
template class QVCompareString<TQVString>;
template class QVCompareString<int32_t>;
template class QVCompareString<uint32_t>;
template class QVCompareString<int64_t>;
template class QVCompareString<double>;
template class QVCompareString<QVDate>;
template class QVCompareString<OFTime>;
template class QVCompareString<QVPersonName>;

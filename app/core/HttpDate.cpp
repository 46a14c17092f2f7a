/*
 * Converts between HTTP date texts and seconds since 1970. Reading splits the text into words,
 * tries the three layouts in turn and hands the fields to combine, which checks the date and
 * builds the seconds. Writing floors the seconds to a day and takes it apart with civilOf, the
 * inverse of daysOf. Names come from fixed English tables, not from the locale, and Seconds is set
 * only when a text is accepted.
 */
#include "HttpDate.h"

#include <cctype>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kLongDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
int64_t daysOf(int64_t year, int month, int day) {
  // Years run from March here, so a leap day is the last day of its year. 1970-01-01 becomes day
  // 306 of year 1969: era 4, year 369 and day 135080 of that era, and 584388 + 135080 - 719468 =
  // 0.
  year -= month <= 2;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yearOfEra = year - era * 400;
  const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

bool isLeap(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must be 1 to 12; combine checks that before it calls.
int daysInMonth(int64_t year, int month) {
  static const int kLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeap(year) ? 29 : kLengths[month - 1];
}

bool digits(const std::string& text, size_t count, int64_t& value) {
  if (text.size() != count) return false;
  value = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

int indexIn(const char* const* names, int count, const std::string& text) {
  for (int i = 0; i < count; ++i)
    if (text == names[i]) return i;
  return -1;
}

// "08:49:37"
bool timeOf(const std::string& text, int64_t& seconds) {
  int64_t h = 0, m = 0, s = 0;
  if (text.size() != 8 || text[2] != ':' || text[5] != ':' || !digits(text.substr(0, 2), 2, h) ||
      !digits(text.substr(3, 2), 2, m) || !digits(text.substr(6, 2), 2, s) || h > 23 || m > 59 || s > 60)
    return false;
  // A leap second passes: 23:59:60 gives 86400, the next midnight.
  seconds = h * 3600 + m * 60 + s;
  return true;
}

// Runs of blanks give no empty words, so the padded "Nov  6" of asctime splits like "Nov 6".
std::vector<std::string> wordsOf(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    if (c == ' ') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

// The date of the proleptic Gregorian calendar of a count of days since 1970-01-01.
void civilOf(int64_t days, int64_t& year, int& month, int& day) {
  const int64_t z = days + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t dayOfEra = z - era * 146097;
  // Takes out the leap days so that dividing by 365 gives the year. The last term matters on day
  // 146096 of an era: 146096 - 100 + 4 - 1 = 145999 gives year 399, where 146000 would give 400.
  const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const int64_t mp = (5 * dayOfYear + 2) / 153;
  day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = yearOfEra + era * 400 + (month <= 2);
}

// Whole days since 1970 of a time in seconds (a day before 1970 starts below).
int64_t daysOfSeconds(int64_t seconds) { return seconds / 86400 - (seconds % 86400 < 0 ? 1 : 0); }

bool combine(int64_t year, int month, int64_t day, int64_t time, int64_t& seconds) {
  // An unknown month name arrives as 0, from indexIn's -1 plus 1, and is refused before
  // daysInMonth indexes its table.
  if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) return false;
  seconds = daysOf(year, month, static_cast<int>(day)) * 86400 + time;
  return true;
}

}  // namespace

bool ReadHttpDate(const std::string& Text, int64_t& Seconds) {
  return ReadHttpDate(Text, Seconds, static_cast<int64_t>(std::time(nullptr)));
}

bool ReadHttpDate(const std::string& Text, int64_t& Seconds, int64_t Now) {
  const std::vector<std::string> words = wordsOf(Text);
  int64_t day = 0, year = 0, time = 0;
  // IMF-fixdate: "Sun," "06" "Nov" "1994" "08:49:37" "GMT".
  if (words.size() == 6 && words[5] == "GMT" && words[0].size() == 4 && words[0][3] == ',' &&
      indexIn(kDays, 7, words[0].substr(0, 3)) >= 0 && digits(words[1], 2, day) && digits(words[3], 4, year) &&
      timeOf(words[4], time))
    return combine(year, indexIn(kMonths, 12, words[2]) + 1, day, time, Seconds);
  // The obsolete form of RFC 850: "Sunday," "06-Nov-94" "08:49:37" "GMT".
  if (words.size() == 4 && words[3] == "GMT" && !words[0].empty() && words[0].back() == ',' &&
      indexIn(kLongDays, 7, words[0].substr(0, words[0].size() - 1)) >= 0 && words[1].size() == 9 &&
      words[1][2] == '-' && words[1][6] == '-' && digits(words[1].substr(0, 2), 2, day) &&
      digits(words[1].substr(7, 2), 2, year) && timeOf(words[2], time)) {
    // A two-digit year more than 50 years ahead of this year lies in the century before.
    int64_t now = 0;
    int month = 0, dayOfMonth = 0;
    civilOf(daysOfSeconds(Now), now, month, dayOfMonth);
    // With Now in 2024, 94 becomes 2094, which is beyond 2074, and so 1994; 30 becomes 2030 and
    // stays.
    year += now / 100 * 100;
    if (year > now + 50) year -= 100;
    return combine(year, indexIn(kMonths, 12, words[1].substr(3, 3)) + 1, day, time, Seconds);
  }
  // asctime: "Sun" "Nov" "6" "08:49:37" "1994".
  if (words.size() == 5 && indexIn(kDays, 7, words[0]) >= 0 &&
      (digits(words[2], 1, day) || digits(words[2], 2, day)) && timeOf(words[3], time) && digits(words[4], 4, year))
    return combine(year, indexIn(kMonths, 12, words[1]) + 1, day, time, Seconds);
  return false;
}

std::string HttpDateText(int64_t Seconds) {
  // The day is floored, so time stays within 0 to 86399: -1 gives day -1 and 23:59:59 on 31 Dec
  // 1969.
  const int64_t days = daysOfSeconds(Seconds), time = Seconds - days * 86400;
  int64_t year = 0;
  int month = 0, day = 0;
  civilOf(days, year, month, day);
  // The remainder can be as low as -6; adding 11 makes it positive and puts day 0 on index 4.
  const int weekday = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  char text[64];
  std::snprintf(text, sizeof text, "%s, %02d %s %04lld %02d:%02d:%02d GMT", kDays[weekday], day, kMonths[month - 1],
                static_cast<long long>(year), static_cast<int>(time / 3600), static_cast<int>(time / 60 % 60),
                static_cast<int>(time % 60));
  return text;
}

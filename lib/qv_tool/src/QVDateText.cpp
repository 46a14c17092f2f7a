/*
 * Parses a date by its length and separator positions, then prints it in one day-first form.
 * shownDateText relies on readDateText for the parts and falls back to the trimmed input when that
 * fails.
 */
#include "QVDateText.h"

#include <cstdio>

namespace {

bool allDigits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// Callers check for digits first and pass at most four, so stoi neither throws nor overflows.
int number(const std::string& digits) { return std::stoi(digits); }

std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

bool readDateText(const std::string& text, QVDateText& date) {
  date = QVDateText();
  const std::string d = trimmed(text);
  // Indexes without a bounds check, so the length test must stand before it in each condition.
  const auto separated = [&](size_t a, size_t b) {
    return d[a] == d[b] && (d[a] == '.' || d[a] == '/' || d[a] == '-');
  };
  const bool dayFirst = (d.size() == 10 || d.size() == 8) && separated(2, 5) &&
                        allDigits(d.substr(0, 2) + d.substr(3, 2) + d.substr(6));
  const bool yearFirst = d.size() == 10 && separated(4, 7) &&
                         allDigits(d.substr(0, 4) + d.substr(5, 2) + d.substr(8));
  if (d.size() == 8 && allDigits(d)) {
    date.Year = number(d.substr(0, 4));
    date.Month = number(d.substr(4, 2));
    date.Day = number(d.substr(6, 2));
  } else if (dayFirst) {
    date.Day = number(d.substr(0, 2));
    date.Month = number(d.substr(3, 2));
    date.Year = number(d.substr(6));
    date.ShortYear = d.size() == 8;
  } else if (yearFirst) {
    date.Year = number(d.substr(0, 4));
    date.Month = number(d.substr(5, 2));
    date.Day = number(d.substr(8, 2));
  } else if (d.size() == 6 && allDigits(d)) {
    date.Day = number(d.substr(0, 2));
    date.Month = number(d.substr(2, 2));
    date.Year = number(d.substr(4, 2));
    date.ShortYear = true;
  }
  // Also catches text that matched no form, since Day is then still 0. Days are not checked
  // against the month: "31.02.2024" passes.
  if (date.Day < 1 || date.Day > 31 || date.Month < 1 || date.Month > 12) {
    date = QVDateText();
    return false;
  }
  return true;
}

std::string shownDateText(const std::string& text) {
  QVDateText date;
  if (!readDateText(text, date)) return trimmed(text);
  char shown[16];
  // "20240305" is shown as "05.03.2024", and "050324" as "05.03.24".
  std::snprintf(shown, sizeof shown, date.ShortYear ? "%02d.%02d.%02d" : "%02d.%02d.%04d", date.Day, date.Month,
                date.Year);
  return shown;
}

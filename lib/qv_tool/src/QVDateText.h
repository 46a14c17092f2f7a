#pragma once
// Dates as records and indexes write them, read by one rule: what the program compares
// as a date it shows as one. Compiled into the rendering library too.
#include <string>

struct QVDateText {
  int Day = 0;
  int Month = 0;
  int Year = 0;
  // The year was given with two digits (Year holds them).
  bool ShortYear = false;
};

// A date as yyyymmdd; day, month and year (two or four digits) with points, slashes or
// dashes between them; year, month and day with dashes or points; or ddmmyy. Blanks
// around it are ignored. False for a text that is no date (a day or month out of range).
bool readDateText(const std::string& text, QVDateText& date);

// The date as dd.mm.yyyy (dd.mm.yy for a two-digit year); a text that is no date as it
// stands, without the blanks around it.
std::string shownDateText(const std::string& text);

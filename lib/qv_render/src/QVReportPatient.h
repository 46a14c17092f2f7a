#pragma once
#include <string>
#include <vector>

// The patient a report is listed with, and the one rule that finds a report's patient
// among the patients of images: the content index files a report with it, and the
// report window offers a report with the loaded images by it.
class QVReportPatient {
public:
  // A name as "Last^First^Middle", "Last, First" or "Last First"; a birth date as
  // yyyymmdd, dd.mm.yyyy, or the short form ddmmyy (or dd.mm.yy).
  QVReportPatient(std::string name, std::string birthDate);

  // Neither a name nor a birth date.
  bool isEmpty() const;
  // Equal surnames, and equal first given names when both have one: without regard to
  // case, with ä, ö, ü and ß as ae, oe, ue and ss, and with '^', ',' and blanks as one
  // separator; further given names, prefixes and suffixes do not count. A patient
  // without surname agrees with none.
  bool nameAgrees(const QVReportPatient& other) const;
  // Both have a birth date and it is the same day; a two-digit year is compared with
  // the last two digits of the other's year.
  bool birthDateAgrees(const QVReportPatient& other) const;
  // Both have a birth date and they are not the same day.
  bool birthDateDiffers(const QVReportPatient& other) const;
  // The names agree and the birth dates do not differ.
  bool isSamePatient(const QVReportPatient& other) const;

  // The first of the patients that this report belongs to, or -1: of the patients whose
  // name agrees and whose birth date does not differ, when they are one patient; else of
  // those of them whose birth date agrees, when they are one patient.
  int patientAmong(const std::vector<QVReportPatient>& patients) const;
  // The patient of a folder's images (one per image, in their order) that the report
  // goes to, or -1. In a folder of one patient: the first, unless the report plainly
  // names another (its surname and birth date are there and both differ), or for a
  // report without name and birth date; in a folder of several: patientAmong, and none
  // for a report without name and birth date.
  int patientOfFolder(const std::vector<QVReportPatient>& patients) const;

  const std::string& getName() const { return m_strName; }
  const std::string& getBirthDate() const { return m_strBirthDate; }

  // Day, month and the year's last two digits of "DD.MM.YYYY", without separators.
  static std::string shortDate(const std::string& date);

private:
  // Every patient of the list, given by position, is the same patient as every other.
  static bool onePatient(const std::vector<QVReportPatient>& patients, const std::vector<int>& which);
  bool sameValues(const QVReportPatient& other) const;

  std::string m_strName;
  std::string m_strBirthDate;
  // As compared: small letters, umlauts spelled out.
  std::string m_strSurname;
  std::string m_strGivenName;
  // The birth date read as a date: year 0 when it is none; m_bShortYear for a
  // two-digit year. A text that is no date is compared as it stands.
  int m_nDay = 0;
  int m_nMonth = 0;
  int m_nYear = 0;
  bool m_bShortYear = false;
  std::string m_strDateText;
};

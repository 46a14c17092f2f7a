#pragma once
#include <string>
#include <vector>

// The patient a report is listed with, and the one rule that finds a report's patient
// among the patients of images: the content index files a report with it, and the
// report window offers a report with the loaded images by it.
class QVReportPatient {
public:
  // A name as "Family^Given^Middle^Prefix^Suffix"; one without "^" is "Family, Given"
  // or "Family Given" (split at the first comma, else at the first blank). A birth date
  // as yyyymmdd, dd.mm.yyyy, or the short form ddmmyy (or dd.mm.yy).
  QVReportPatient(const std::string& name, const std::string& birthDate);

  // Neither a family or given name nor a birth date.
  bool isEmpty() const;
  // The family names are equal as a whole, and the first words of the given names are
  // equal when both have one: without regard to case or the number of blanks, with ä,
  // ö, ü and ß as ae, oe, ue and ss, and UTF-8 that a writer encoded twice as it was;
  // middle names, prefixes and suffixes do not count. A patient without family name
  // agrees with none. Müller and Muller are two names.
  bool nameAgrees(const QVReportPatient& other) const;
  // Both have a birth date and it is the same day; a two-digit year is compared with
  // the last two digits of the other's year.
  bool birthDateAgrees(const QVReportPatient& other) const;
  // Both have a birth date and they are not the same day.
  bool birthDateDiffers(const QVReportPatient& other) const;
  // The names agree and the birth dates do not differ.
  bool isSamePatient(const QVReportPatient& other) const;
  // The same values as compared: family name, first given name and birth date (both
  // missing, or the same day).
  bool isSamePerson(const QVReportPatient& other) const;

  // The first of the patients that this report belongs to, or -1. The patients that
  // agree with the report by name and birth date must be one patient (where two agree,
  // the report belongs to neither); of them, the first that cannot as well be one of
  // the other patients.
  int patientAmong(const std::vector<QVReportPatient>& patients) const;
  // The patient of a folder's images (one per image, in their order) that the report
  // goes to, or -1: patientAmong; a report without name and birth date goes to the
  // folder's patient when all its images are of one patient.
  int patientOfFolder(const std::vector<QVReportPatient>& patients) const;

  // Day, month and the year's last two digits of "DD.MM.YYYY", without separators.
  static std::string shortDate(const std::string& date);

private:
  // The position of the first patient of each set of values: a folder lists a patient
  // once per image.
  static std::vector<int> distinctPatients(const std::vector<QVReportPatient>& patients);
  // Every patient of which, given by position, is the same patient as every one of others.
  static bool sameAs(const std::vector<QVReportPatient>& patients, const std::vector<int>& which,
                     const std::vector<int>& others);
  bool sameValues(const QVReportPatient& other) const;

  // As compared: small letters, umlauts spelled out, blanks collapsed.
  std::string m_strFamilyName;
  std::string m_strGivenName;
  // The birth date read as a date: year 0 when it is none; m_bShortYear for a
  // two-digit year. A text that is no date is compared as it stands.
  int m_nDay = 0;
  int m_nMonth = 0;
  int m_nYear = 0;
  bool m_bShortYear = false;
  std::string m_strDateText;
};

#pragma once
#include <string>

// The patient a report is listed with, and how it is matched with the patient of an
// image: by the content index when it files a report, and by the report window when it
// offers one with the loaded images. Both compare the same way, so a report is shown
// with the images it was filed under.
class QVReportPatient {
public:
  // Name and birth date as the report's index row gives them (the birth date dd.mm.yyyy).
  QVReportPatient(std::string name, std::string birthDate);

  // The name equals the image's whole name ("Last^First") or its last and first name
  // one blank apart, and the birth date equals the image's ("DD.MM.YYYY") or its short
  // form; all without regard to case.
  bool isPatientOf(const std::string& wholeName, const std::string& lastName, const std::string& firstName,
                   const std::string& birthDate) const;

  const std::string& getName() const { return m_strName; }
  const std::string& getBirthDate() const { return m_strBirthDate; }

  // Day, month and the year's last two digits of "DD.MM.YYYY", without separators.
  static std::string shortDate(const std::string& date);

private:
  std::string m_strName;
  std::string m_strBirthDate;
};

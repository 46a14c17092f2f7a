#include "QVReportPatient.h"
#include "QVUtf8.h"
#include <utility>

namespace {

// A part of a text; past its end the part is shorter or empty.
std::string part(const std::string& text, size_t start, size_t length) {
  return start >= text.size() ? std::string() : text.substr(start, length);
}

}  // namespace

QVReportPatient::QVReportPatient(std::string name, std::string birthDate)
    : m_strName(std::move(name)), m_strBirthDate(std::move(birthDate)) {}

bool QVReportPatient::isPatientOf(const std::string& wholeName, const std::string& lastName,
                                  const std::string& firstName, const std::string& birthDate) const {
  const bool named = sameTextNoCase(m_strName, wholeName) || sameTextNoCase(m_strName, lastName + " " + firstName);
  return named && (sameTextNoCase(m_strBirthDate, birthDate) || sameTextNoCase(m_strBirthDate, shortDate(birthDate)));
}

std::string QVReportPatient::shortDate(const std::string& date) {
  return part(date, 0, 2) + part(date, 3, 2) + part(date, 8, 2);
}

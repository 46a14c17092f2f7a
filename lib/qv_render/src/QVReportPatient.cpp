#include "QVReportPatient.h"
#include "QVUtf8.h"
#include "TQVString.h"
#include <utility>

namespace {

// A part of a text; past its end the part is shorter or empty.
std::string part(const std::string& text, size_t start, size_t length) {
  return start >= text.size() ? std::string() : text.substr(start, length);
}

std::string trimmed(const std::string& text) { return TQVString(text).trim(kQVBlanks); }

bool isSeparator(char c) { return c == '^' || c == ',' || c == ' ' || c == '\t'; }

// A name in small letters with the German umlauts and sharp s spelled out.
std::string comparedName(const std::string& name) {
  static const std::pair<const char*, const char*> spelled[] = {
      {"\xC3\xA4", "ae"}, {"\xC3\xB6", "oe"}, {"\xC3\xBC", "ue"}, {"\xC3\x9F", "ss"}};
  const std::string lower = lowerCaseText(name);
  std::string out;
  out.reserve(lower.size() + 4);
  for (size_t i = 0; i < lower.size(); ++i) {
    bool replaced = false;
    for (const auto& s : spelled)
      if (lower.compare(i, 2, s.first) == 0) {
        out += s.second;
        ++i;
        replaced = true;
        break;
      }
    if (!replaced) out += lower[i];
  }
  return out;
}

// The surname and the first given name: the first two words between separators. A name
// that begins with '^' or ',' has no surname.
void splitName(const std::string& name, std::string& surname, std::string& given) {
  const std::string text = trimmed(comparedName(name));
  std::string words[2];
  size_t count = !text.empty() && (text[0] == '^' || text[0] == ',') ? 1 : 0;
  for (size_t i = 0; i < text.size() && count < 2;) {
    while (i < text.size() && isSeparator(text[i])) ++i;
    const size_t start = i;
    while (i < text.size() && !isSeparator(text[i])) ++i;
    if (i > start) words[count++] = text.substr(start, i - start);
  }
  surname = words[0];
  given = words[1];
}

bool allDigits(const std::string& text) { return text.find_first_not_of("0123456789") == std::string::npos; }

int number(const std::string& digits) { return std::stoi(digits); }

}  // namespace

QVReportPatient::QVReportPatient(std::string name, std::string birthDate)
    : m_strName(std::move(name)), m_strBirthDate(std::move(birthDate)) {
  splitName(m_strName, m_strSurname, m_strGivenName);
  m_strDateText = lowerCaseText(trimmed(m_strBirthDate));
  const std::string& d = m_strDateText;
  const bool dotted = (d.size() == 10 || d.size() == 8) && d[2] == '.' && d[5] == '.' &&
                      allDigits(d.substr(0, 2) + d.substr(3, 2) + d.substr(6));
  if (d.size() == 8 && allDigits(d)) {
    m_nYear = number(d.substr(0, 4));
    m_nMonth = number(d.substr(4, 2));
    m_nDay = number(d.substr(6, 2));
  } else if (dotted) {
    m_nDay = number(d.substr(0, 2));
    m_nMonth = number(d.substr(3, 2));
    m_nYear = number(d.substr(6));
    m_bShortYear = d.size() == 8;
  } else if (d.size() == 6 && allDigits(d)) {
    m_nDay = number(d.substr(0, 2));
    m_nMonth = number(d.substr(2, 2));
    m_nYear = number(d.substr(4, 2));
    m_bShortYear = true;
  }
  if (m_nDay < 1 || m_nDay > 31 || m_nMonth < 1 || m_nMonth > 12) m_nDay = m_nMonth = m_nYear = 0;
}

bool QVReportPatient::isEmpty() const { return trimmed(m_strName).empty() && m_strDateText.empty(); }

bool QVReportPatient::nameAgrees(const QVReportPatient& other) const {
  if (m_strSurname.empty() || m_strSurname != other.m_strSurname) return false;
  return m_strGivenName.empty() || other.m_strGivenName.empty() || m_strGivenName == other.m_strGivenName;
}

bool QVReportPatient::birthDateAgrees(const QVReportPatient& other) const {
  if (m_strDateText.empty() || other.m_strDateText.empty()) return false;
  const bool dates = m_nMonth != 0 && other.m_nMonth != 0;
  if (!dates) return m_strDateText == other.m_strDateText;
  const bool shortYear = m_bShortYear || other.m_bShortYear;
  return m_nDay == other.m_nDay && m_nMonth == other.m_nMonth &&
         (shortYear ? m_nYear % 100 == other.m_nYear % 100 : m_nYear == other.m_nYear);
}

bool QVReportPatient::birthDateDiffers(const QVReportPatient& other) const {
  return !m_strDateText.empty() && !other.m_strDateText.empty() && !birthDateAgrees(other);
}

bool QVReportPatient::isSamePatient(const QVReportPatient& other) const {
  return nameAgrees(other) && !birthDateDiffers(other);
}

bool QVReportPatient::sameValues(const QVReportPatient& other) const {
  return m_strSurname == other.m_strSurname && m_strGivenName == other.m_strGivenName &&
         m_strDateText == other.m_strDateText;
}

bool QVReportPatient::onePatient(const std::vector<QVReportPatient>& patients, const std::vector<int>& which) {
  if (which.empty()) return false;
  // A folder lists a patient once per image: each set of values is compared once.
  std::vector<const QVReportPatient*> distinct;
  for (int n : which) {
    const QVReportPatient& patient = patients[size_t(n)];
    bool known = false;
    for (const QVReportPatient* seen : distinct) known = known || seen->sameValues(patient);
    if (known) continue;
    for (const QVReportPatient* seen : distinct)
      if (!seen->isSamePatient(patient)) return false;
    distinct.push_back(&patient);
  }
  // A patient without surname is no patient to file with.
  return !distinct.front()->m_strSurname.empty();
}

int QVReportPatient::patientAmong(const std::vector<QVReportPatient>& patients) const {
  std::vector<int> named;
  for (size_t n = 0; n < patients.size(); ++n)
    if (nameAgrees(patients[n]) && !birthDateDiffers(patients[n])) named.push_back(int(n));
  if (onePatient(patients, named)) return named.front();
  std::vector<int> born;
  for (int n : named)
    if (birthDateAgrees(patients[size_t(n)])) born.push_back(n);
  return onePatient(patients, born) ? born.front() : -1;
}

int QVReportPatient::patientOfFolder(const std::vector<QVReportPatient>& patients) const {
  std::vector<int> all;
  for (size_t n = 0; n < patients.size(); ++n) all.push_back(int(n));
  if (!onePatient(patients, all)) return isEmpty() ? -1 : patientAmong(patients);
  if (isEmpty()) return 0;
  // Only a report that names another patient in both ways is not the folder's.
  if (m_strSurname.empty() || m_strDateText.empty() || m_strSurname == patients.front().m_strSurname) return 0;
  for (const QVReportPatient& patient : patients)
    if (birthDateDiffers(patient)) return -1;
  return 0;
}

std::string QVReportPatient::shortDate(const std::string& date) {
  return part(date, 0, 2) + part(date, 3, 2) + part(date, 8, 2);
}

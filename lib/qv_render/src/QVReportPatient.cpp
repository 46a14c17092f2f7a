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

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// A name in small letters with the German umlauts and sharp s spelled out; UTF-8 that a
// writer encoded twice reads as it was.
std::string comparedName(const std::string& name) {
  static const std::pair<const char*, const char*> spelled[] = {
      {"\xC3\xA4", "ae"}, {"\xC3\xB6", "oe"}, {"\xC3\xBC", "ue"}, {"\xC3\x9F", "ss"}};
  const std::string lower = lowerCaseText(repairedUtf8(name));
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

// The words of a text joined by one blank.
std::string collapsed(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    while (i < text.size() && isBlank(text[i])) ++i;
    const size_t start = i;
    while (i < text.size() && !isBlank(text[i])) ++i;
    if (i > start) out += (out.empty() ? "" : " ") + text.substr(start, i - start);
  }
  return out;
}

// The first word of a text, ending at a blank or at the next name component.
std::string firstWord(const std::string& text) {
  size_t start = 0;
  while (start < text.size() && isBlank(text[start])) ++start;
  size_t end = start;
  while (end < text.size() && !isBlank(text[end]) && text[end] != '^') ++end;
  return text.substr(start, end - start);
}

// The family name as a whole and the first given name. Of a name in several
// representations ("=") the first counts.
void splitName(const std::string& name, std::string& family, std::string& given) {
  std::string text = comparedName(name);
  text = trimmed(text.substr(0, text.find('=')));
  size_t cut = text.find('^');
  if (cut == std::string::npos) cut = text.find(',');
  if (cut == std::string::npos) {
    cut = 0;
    while (cut < text.size() && !isBlank(text[cut])) ++cut;
  }
  family = collapsed(text.substr(0, cut));
  given = cut < text.size() ? firstWord(text.substr(cut + 1)) : std::string();
}

bool allDigits(const std::string& text) { return text.find_first_not_of("0123456789") == std::string::npos; }

int number(const std::string& digits) { return std::stoi(digits); }

}  // namespace

QVReportPatient::QVReportPatient(const std::string& name, const std::string& birthDate) {
  splitName(name, m_strFamilyName, m_strGivenName);
  m_strDateText = lowerCaseText(trimmed(birthDate));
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

bool QVReportPatient::isEmpty() const {
  return m_strFamilyName.empty() && m_strGivenName.empty() && m_strDateText.empty();
}

bool QVReportPatient::nameAgrees(const QVReportPatient& other) const {
  if (m_strFamilyName.empty() || m_strFamilyName != other.m_strFamilyName) return false;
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

bool QVReportPatient::isSamePerson(const QVReportPatient& other) const {
  const bool dates = m_strDateText.empty() ? other.m_strDateText.empty() : birthDateAgrees(other);
  return m_strFamilyName == other.m_strFamilyName && m_strGivenName == other.m_strGivenName && dates;
}

bool QVReportPatient::sameValues(const QVReportPatient& other) const {
  return m_strFamilyName == other.m_strFamilyName && m_strGivenName == other.m_strGivenName &&
         m_strDateText == other.m_strDateText;
}

std::vector<int> QVReportPatient::distinctPatients(const std::vector<QVReportPatient>& patients) {
  std::vector<int> distinct;
  for (size_t n = 0; n < patients.size(); ++n) {
    bool known = false;
    for (int seen : distinct) known = known || patients[size_t(seen)].sameValues(patients[n]);
    if (!known) distinct.push_back(int(n));
  }
  return distinct;
}

bool QVReportPatient::sameAs(const std::vector<QVReportPatient>& patients, const std::vector<int>& which,
                             const std::vector<int>& others) {
  for (int a : which)
    for (int b : others)
      if (!patients[size_t(a)].isSamePatient(patients[size_t(b)])) return false;
  return true;
}

int QVReportPatient::patientAmong(const std::vector<QVReportPatient>& patients) const {
  std::vector<int> same, others;
  for (int n : distinctPatients(patients)) (isSamePatient(patients[size_t(n)]) ? same : others).push_back(n);
  if (same.empty() || !sameAs(patients, same, same)) return -1;
  // A patient that may as well be one whom the report does not name is not the report's:
  // images without birth date beside those of a namesake born on another day.
  for (int a : same) {
    bool uncertain = false;
    for (int b : others) uncertain = uncertain || patients[size_t(a)].isSamePatient(patients[size_t(b)]);
    if (!uncertain) return a;
  }
  return -1;
}

int QVReportPatient::patientOfFolder(const std::vector<QVReportPatient>& patients) const {
  if (!isEmpty()) return patientAmong(patients);
  const std::vector<int> distinct = distinctPatients(patients);
  // A patient without family name is no patient to file with.
  const bool one = !distinct.empty() && !patients.front().m_strFamilyName.empty() &&
                   sameAs(patients, distinct, distinct);
  return one ? 0 : -1;
}

std::string QVReportPatient::shortDate(const std::string& date) {
  return part(date, 0, 2) + part(date, 3, 2) + part(date, 8, 2);
}

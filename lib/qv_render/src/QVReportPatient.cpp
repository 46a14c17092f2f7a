#include "QVReportPatient.h"
#include "QVDateText.h"
#include "QVUtf8.h"
#include "TQVString.h"
#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>

namespace {

// A part of a text; past its end the part is shorter or empty.
std::string part(const std::string& text, size_t start, size_t length) {
  return start >= text.size() ? std::string() : text.substr(start, length);
}

std::string trimmed(const std::string& text) { return TQVString(text).trim(kQVBlanks); }

// A text in small letters, whatever the script; UTF-8 that a writer encoded twice reads
// as it was.
std::string foldedText(const std::string& text) { return lowerCaseText(repairedUtf8(text)); }

// A German letter of a name in small letters (UTF-8), and how a writer without it puts
// it: spelled out, or without its dots (the sharp s has no such form).
struct Umlaut {
  const char* letter;
  const char* spelled;
  const char* dropped;
};
const Umlaut kUmlauts[] = {
    {"\xC3\xA4", "ae", "a"}, {"\xC3\xB6", "oe", "o"}, {"\xC3\xBC", "ue", "u"}, {"\xC3\x9F", "ss", nullptr}};

bool startsWith(const std::string& text, size_t at, const char* start) {
  return start && text.compare(at, std::strlen(start), start) == 0;
}

// Two spellings of one name (in small letters): the same letters, where an umlaut of
// one side stands against its spelling ("ue") or its letter without dots ("u") on the
// other. Where neither side writes the umlaut the letters count as they are, so that
// Bauer and Baur stay two names.
bool sameSpelling(const std::string& a, const std::string& b) {
  if (a == b) return true;
  const auto hasUmlaut = [](const std::string& text) { return text.find('\xC3') != std::string::npos; };
  if (!hasUmlaut(a) && !hasUmlaut(b)) return false;
  // agree[i * (m + 1) + j]: the rest of a from i agrees with the rest of b from j.
  const size_t n = a.size(), m = b.size();
  std::vector<char> agree((n + 1) * (m + 1), 0);
  const auto at = [&](size_t i, size_t j) -> char& { return agree[i * (m + 1) + j]; };
  at(n, m) = 1;
  for (size_t i = n + 1; i-- > 0;)
    for (size_t j = m + 1; j-- > 0;) {
      if (i == n && j == m) continue;
      bool same = i < n && j < m && a[i] == b[j] && at(i + 1, j + 1);
      for (const Umlaut& u : kUmlauts) {
        const size_t length = std::strlen(u.letter);
        // The letter on the side of a, a spelling of it on the side of b; and the other way round.
        if (startsWith(a, i, u.letter) && !startsWith(b, j, u.letter))
          same = same || (startsWith(b, j, u.spelled) && at(i + length, j + 2)) ||
                 (startsWith(b, j, u.dropped) && at(i + length, j + 1));
        if (startsWith(b, j, u.letter) && !startsWith(a, i, u.letter))
          same = same || (startsWith(a, i, u.spelled) && at(i + 2, j + length)) ||
                 (startsWith(a, i, u.dropped) && at(i + 1, j + length));
      }
      at(i, j) = same;
    }
  return at(0, 0);
}

// Each word of few pairs with a word of its own among many, by their spelling (a
// matching of the two lists, so that no word of many serves twice).
bool wordsAmong(const std::vector<std::string>& few, const std::vector<std::string>& many) {
  if (few.size() > many.size()) return false;
  std::vector<int> partner(many.size(), -1);
  std::vector<char> tried;
  // Finds a word of many for word w of few, moving earlier pairs where that frees one.
  std::function<bool(size_t)> pair = [&](size_t w) {
    for (size_t k = 0; k < many.size(); ++k) {
      if (tried[k] || !sameSpelling(few[w], many[k])) continue;
      tried[k] = 1;
      if (partner[k] < 0 || pair(size_t(partner[k]))) {
        partner[k] = int(w);
        return true;
      }
    }
    return false;
  };
  for (size_t w = 0; w < few.size(); ++w) {
    tried.assign(many.size(), 0);
    if (!pair(w)) return false;
  }
  return true;
}

std::vector<std::string> componentsOf(const std::string& text, char separator) {
  std::vector<std::string> components;
  size_t start = 0;
  for (size_t cut = text.find(separator); cut != std::string::npos; cut = text.find(separator, start)) {
    components.push_back(text.substr(start, cut - start));
    start = cut + 1;
  }
  components.push_back(text.substr(start));
  return components;
}

// A letter or digit of a text in small letters; bytes beyond ASCII are the letters of
// other scripts.
bool isLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || static_cast<unsigned char>(c) >= 0x80;
}

// The runs of letters and digits of a text in small letters; hyphens, blanks and other
// punctuation stand between them. With titles, a run that a point ends (an initial, an
// abbreviated title: "Dr.", "B.") and "dr" and "prof" are left out.
std::vector<std::string> lettersOf(const std::string& text, bool titles) {
  std::vector<std::string> words;
  std::string word;
  for (size_t i = 0; i <= text.size(); ++i) {
    const char c = i < text.size() ? text[i] : ' ';
    if (isLetter(c)) {
      word += c;
      continue;
    }
    const bool title = titles && (c == '.' || word == "dr" || word == "prof");
    if (!word.empty() && !title) words.push_back(word);
    word.clear();
  }
  return words;
}

// The words of a name without its titles.
std::vector<std::string> nameWordsOf(const std::string& text) { return lettersOf(text, true); }

std::string joined(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& word : words) out += (out.empty() ? "" : " ") + word;
  return out;
}

// An ID as words of letters and digits: case, padding, punctuation and the zeros in
// front of its first number aside; letters beyond ASCII count as they are.
std::vector<std::string> idWordsOf(const std::string& text) {
  std::vector<std::string> words = lettersOf(foldedText(text), false);
  // A number that a writer took from a database loses its leading zeros.
  if (!words.empty()) {
    std::string& first = words.front();
    size_t zeros = 0;
    while (zeros + 1 < first.size() && first[zeros] == '0' && first[zeros + 1] >= '0' && first[zeros + 1] <= '9')
      ++zeros;
    first.erase(0, zeros);
  }
  return words;
}

// Both given and of one spelling, or both left out; one given alone is a part fewer on
// the other side.
enum class PartMatch { Same, Fewer, Other };
PartMatch matchPart(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return a.empty() == b.empty() ? PartMatch::Same : PartMatch::Fewer;
  return sameSpelling(a, b) ? PartMatch::Same : PartMatch::Other;
}

}  // namespace

QVReportPatient::QVReportPatient(const std::string& name, const std::string& birthDate, const std::string& id,
                                 bool whole) {
  // Of a name in several representations ("=") the first counts.
  std::string text = foldedText(name);
  text = trimmed(text.substr(0, text.find('=')));
  std::vector<std::string> family, suffix;
  if (text.find('^') != std::string::npos) {
    // Family, given, middle, prefix (a title: not compared), suffix.
    const std::vector<std::string> parts = componentsOf(text, '^');
    family = nameWordsOf(parts[0]);
    for (size_t k = 1; k <= 2 && k < parts.size(); ++k)
      for (std::string& word : nameWordsOf(parts[k])) m_givenNames.push_back(std::move(word));
    if (parts.size() > 4) suffix = lettersOf(parts[4], false);
    m_bSplit = true;
  } else if (text.find(',') != std::string::npos) {
    const size_t comma = text.find(',');
    family = nameWordsOf(text.substr(0, comma));
    m_givenNames = nameWordsOf(text.substr(comma + 1));
    m_bSplit = true;
  }
  if (m_bSplit) {
    m_strFamilyName = joined(family);
    m_strSuffix = joined(suffix);
    m_words = family;
    m_words.insert(m_words.end(), m_givenNames.begin(), m_givenNames.end());
    m_words.insert(m_words.end(), suffix.begin(), suffix.end());
  } else {
    m_words = nameWordsOf(text);
  }
  std::sort(m_words.begin(), m_words.end());
  m_id = idWordsOf(id);
  m_strDateText = lowerCaseText(trimmed(birthDate));
  m_bWhole = whole;
  m_bNameGiven = !m_words.empty();
  m_bIdGiven = !m_id.empty();
  m_bBirthDateGiven = !m_strDateText.empty();

  QVDateText date;
  if (readDateText(m_strDateText, date)) {
    m_nDay = date.Day;
    m_nMonth = date.Month;
    m_nYear = date.Year;
    m_bShortYear = date.ShortYear;
  }
}

bool QVReportPatient::isEmpty() const { return m_words.empty() && m_strDateText.empty(); }

bool QVReportPatient::namesPatient() const { return m_bWhole || m_bNameGiven || m_bIdGiven; }

bool QVReportPatient::bothGive(bool mine, bool theirs, const QVReportPatient& other) const {
  return (mine && theirs) || (m_bWhole && other.m_bWhole);
}

QVReportPatient::NameMatch QVReportPatient::matchName(const QVReportPatient& other) const {
  // A name given empty (a header without name) has every part fewer than a name.
  if (m_words.empty() || other.m_words.empty())
    return m_words.empty() == other.m_words.empty() ? NameMatch::Same : NameMatch::Fewer;
  if (m_bSplit && other.m_bSplit) {
    bool fewer = false;
    for (const PartMatch part : {matchPart(m_strFamilyName, other.m_strFamilyName),
                                 matchPart(m_strSuffix, other.m_strSuffix)}) {
      if (part == PartMatch::Other) return NameMatch::Other;
      fewer = fewer || part == PartMatch::Fewer;
    }
    const size_t common = std::min(m_givenNames.size(), other.m_givenNames.size());
    if (!std::equal(m_givenNames.begin(), m_givenNames.begin() + std::ptrdiff_t(common), other.m_givenNames.begin(),
                    sameSpelling))
      return NameMatch::Other;
    fewer = fewer || m_givenNames.size() != other.m_givenNames.size();
    return fewer ? NameMatch::Fewer : NameMatch::Same;
  }
  // A name of words: the same words, or the words of the one among the other's.
  const bool mineFewer = m_words.size() < other.m_words.size();
  if (!wordsAmong(mineFewer ? m_words : other.m_words, mineFewer ? other.m_words : m_words)) return NameMatch::Other;
  return m_words.size() == other.m_words.size() ? NameMatch::Same : NameMatch::Fewer;
}

bool QVReportPatient::birthDateAgrees(const QVReportPatient& other) const {
  if (m_strDateText.empty() || other.m_strDateText.empty()) return m_strDateText.empty() == other.m_strDateText.empty();
  // Two texts that are no dates agree as they stand; a text that is no date against a
  // date tells nothing.
  if (m_nMonth == 0 || other.m_nMonth == 0)
    return m_nMonth != other.m_nMonth || m_strDateText == other.m_strDateText;
  const bool shortYear = m_bShortYear || other.m_bShortYear;
  return m_nDay == other.m_nDay && m_nMonth == other.m_nMonth &&
         (shortYear ? m_nYear % 100 == other.m_nYear % 100 : m_nYear == other.m_nYear);
}

bool QVReportPatient::birthDateConfirms(const QVReportPatient& other) const {
  return m_nMonth != 0 && other.m_nMonth != 0 && birthDateAgrees(other);
}

QVReportPatient::Match QVReportPatient::match(const QVReportPatient& other) const {
  if (contradicts(other)) return Match::Other;
  // Two empty IDs agree, but name nobody.
  const bool idAgrees = bothGive(m_bIdGiven, other.m_bIdGiven, other) && !m_id.empty();
  if (!bothGive(m_bNameGiven, other.m_bNameGiven, other)) return idAgrees ? Match::Same : Match::Unknown;
  // A name of fewer parts may be another patient's of the same family: only a Patient ID
  // or a birth date that both give tells.
  if (matchName(other) == NameMatch::Fewer && !idAgrees && !birthDateConfirms(other)) return Match::Other;
  return Match::Same;
}

bool QVReportPatient::isSamePatient(const QVReportPatient& other) const { return match(other) == Match::Same; }

bool QVReportPatient::contradicts(const QVReportPatient& other) const {
  if (bothGive(m_bIdGiven, other.m_bIdGiven, other) && m_id != other.m_id) return true;
  if (bothGive(m_bBirthDateGiven, other.m_bBirthDateGiven, other) && !birthDateAgrees(other)) return true;
  return bothGive(m_bNameGiven, other.m_bNameGiven, other) && matchName(other) == NameMatch::Other;
}

bool QVReportPatient::mayBe(const QVReportPatient& other) const {
  if (bothGive(m_bBirthDateGiven, other.m_bBirthDateGiven, other) && !birthDateAgrees(other)) return false;
  return bothGive(m_bNameGiven, other.m_bNameGiven, other) && matchName(other) != NameMatch::Other;
}

bool QVReportPatient::sameValues(const QVReportPatient& other) const {
  return m_bWhole == other.m_bWhole && m_bNameGiven == other.m_bNameGiven && m_bIdGiven == other.m_bIdGiven &&
         m_bBirthDateGiven == other.m_bBirthDateGiven && m_bSplit == other.m_bSplit &&
         m_strFamilyName == other.m_strFamilyName && m_givenNames == other.m_givenNames &&
         m_strSuffix == other.m_strSuffix && m_words == other.m_words && m_id == other.m_id &&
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
      if (a != b && !patients[size_t(a)].isSamePatient(patients[size_t(b)])) return false;
  return true;
}

int QVReportPatient::patientAmong(const std::vector<QVReportPatient>& patients) const {
  std::vector<int> same, others;
  for (int n : distinctPatients(patients)) (isSamePatient(patients[size_t(n)]) ? same : others).push_back(n);
  if (same.empty() || !sameAs(patients, same, same)) return -1;
  // A patient that may as well be one whom the report does not name is not the report's:
  // images without birth date beside those of a namesake born on another day, whatever
  // their Patient IDs (another hospital gives another). Nor is one where the report may
  // as well be another patient's: a name of fewer parts that another of the family fits,
  // whose birth date is not known.
  for (int a : same) {
    const QVReportPatient& patient = patients[size_t(a)];
    bool uncertain = false;
    for (int b : others) {
      const QVReportPatient& other = patients[size_t(b)];
      uncertain = uncertain || (patient.mayBe(other) && !mayBe(other)) ||
                  (mayBe(other) && !contradicts(other) && !patient.isSamePatient(other));
    }
    if (!uncertain) return a;
  }
  return -1;
}

int QVReportPatient::patientOfFolder(const std::vector<QVReportPatient>& patients) const {
  if (!isEmpty()) return patientAmong(patients);
  const std::vector<int> distinct = distinctPatients(patients);
  // A patient without a name is no patient to file with.
  const bool one = !distinct.empty() && !patients.front().m_words.empty() && sameAs(patients, distinct, distinct);
  return one ? 0 : -1;
}

std::string QVReportPatient::shortDate(const std::string& date) {
  return part(date, 0, 2) + part(date, 3, 2) + part(date, 8, 2);
}

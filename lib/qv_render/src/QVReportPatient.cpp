#include "QVReportPatient.h"
#include "QVDateText.h"
#include "QVUtf8.h"
#include "TQVString.h"
#include <algorithm>
#include <cstring>
#include <set>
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

// The words of a text, as they stand between blanks (and the separators given).
std::vector<std::string> wordsOf(const std::string& text, const char* separators = "") {
  std::vector<std::string> words;
  const auto separates = [&](char c) { return isBlank(c) || (c != '\0' && std::strchr(separators, c)); };
  for (size_t i = 0; i < text.size();) {
    while (i < text.size() && separates(text[i])) ++i;
    const size_t start = i;
    while (i < text.size() && !separates(text[i])) ++i;
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

// The words of a text joined by one blank.
std::string collapsed(const std::string& text) {
  std::string out;
  for (const std::string& word : wordsOf(text)) out += (out.empty() ? "" : " ") + word;
  return out;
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

// An ID as words of capitals and digits: case, padding, punctuation and the zeros in
// front of its first number aside, and each run of bytes beyond ASCII as one mark, so a
// character set that an index writer lost reads as the file's.
std::vector<std::string> idWordsOf(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  const auto endWord = [&] {
    if (!word.empty()) words.push_back(word);
    word.clear();
  };
  bool beyondAscii = false;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80) {
      if (!beyondAscii) word += '\x01';
      beyondAscii = true;
      continue;
    }
    beyondAscii = false;
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      word += c;
      continue;
    }
    endWord();
  }
  endWord();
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

// A title in front of a name, which tells no patient apart.
bool isTitle(const std::string& word) {
  return word.back() == '.' || word == "dr" || word == "prof";
}

// The words of a name (small letters, umlauts spelled out) as spellings of one name read
// alike: titles left out, hyphens and other punctuation between words, and an umlaut's
// spelling ("ue") as its letter without the dots ("u"); sorted, each once.
std::vector<std::string> looseWords(const std::vector<std::string>& words) {
  std::set<std::string> loose;
  for (const std::string& word : words) {
    if (isTitle(word)) continue;
    std::string piece;
    const auto endPiece = [&] {
      if (!piece.empty()) loose.insert(piece);
      piece.clear();
    };
    for (char c : word) {
      const bool letter = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || static_cast<unsigned char>(c) >= 0x80;
      if (!letter) {
        endPiece();
        continue;
      }
      // "ae", "oe" and "ue" read as the vowel alone.
      if (c == 'e' && !piece.empty() && (piece.back() == 'a' || piece.back() == 'o' || piece.back() == 'u')) continue;
      piece += c;
    }
    endPiece();
  }
  return {loose.begin(), loose.end()};
}

// One sorted list of words holds the other's.
bool oneAmongOther(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  return std::includes(a.begin(), a.end(), b.begin(), b.end()) || std::includes(b.begin(), b.end(), a.begin(), a.end());
}

// Both given and equal, or both left out; one given alone is a part fewer on the other side.
enum class PartMatch { Same, Fewer, Other };
PartMatch matchPart(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return a.empty() == b.empty() ? PartMatch::Same : PartMatch::Fewer;
  return a == b ? PartMatch::Same : PartMatch::Other;
}

}  // namespace

QVReportPatient::QVReportPatient(const std::string& name, const std::string& birthDate, const std::string& id,
                                 bool whole) {
  // Of a name in several representations ("=") the first counts.
  std::string text = comparedName(name);
  text = trimmed(text.substr(0, text.find('=')));
  if (text.find('^') != std::string::npos) {
    // Family, given, middle, prefix (a title: not compared), suffix.
    const std::vector<std::string> parts = componentsOf(text, '^');
    m_strFamilyName = collapsed(parts[0]);
    for (size_t k = 1; k <= 2 && k < parts.size(); ++k)
      for (std::string& word : wordsOf(parts[k])) m_givenNames.push_back(std::move(word));
    if (parts.size() > 4) m_strSuffix = collapsed(parts[4]);
    m_bSplit = true;
  } else if (text.find(',') != std::string::npos) {
    const size_t comma = text.find(',');
    m_strFamilyName = collapsed(text.substr(0, comma));
    m_givenNames = wordsOf(text.substr(comma + 1), ",");
    m_bSplit = true;
  }
  if (m_bSplit) {
    m_words = wordsOf(m_strFamilyName);
    m_words.insert(m_words.end(), m_givenNames.begin(), m_givenNames.end());
    for (std::string& word : wordsOf(m_strSuffix)) m_words.push_back(std::move(word));
  } else {
    m_words = wordsOf(text);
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
    if (!std::equal(m_givenNames.begin(), m_givenNames.begin() + std::ptrdiff_t(common), other.m_givenNames.begin()))
      return NameMatch::Other;
    fewer = fewer || m_givenNames.size() != other.m_givenNames.size();
    return fewer ? NameMatch::Fewer : NameMatch::Same;
  }
  // A name of words: the same words, or the words of the one among the other's.
  if (m_words == other.m_words) return NameMatch::Same;
  return oneAmongOther(m_words, other.m_words) ? NameMatch::Fewer : NameMatch::Other;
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

QVReportPatient::Match QVReportPatient::match(const QVReportPatient& other) const {
  bool idAgrees = false;
  if (bothGive(m_bIdGiven, other.m_bIdGiven, other)) {
    if (m_id != other.m_id) return Match::Other;
    // Two empty IDs agree, but name nobody.
    idAgrees = !m_id.empty();
  }
  if (bothGive(m_bBirthDateGiven, other.m_bBirthDateGiven, other) && !birthDateAgrees(other)) return Match::Other;
  bool named = false;
  if (bothGive(m_bNameGiven, other.m_bNameGiven, other)) {
    const NameMatch name = matchName(other);
    if (name == NameMatch::Other || (name == NameMatch::Fewer && !idAgrees)) return Match::Other;
    named = true;
  }
  return named || idAgrees ? Match::Same : Match::Unknown;
}

bool QVReportPatient::isSamePatient(const QVReportPatient& other) const { return match(other) == Match::Same; }

bool QVReportPatient::contradicts(const QVReportPatient& other) const {
  if (bothGive(m_bIdGiven, other.m_bIdGiven, other) && m_id != other.m_id) return true;
  if (bothGive(m_bBirthDateGiven, other.m_bBirthDateGiven, other) && !birthDateAgrees(other)) return true;
  if (m_words.empty() || other.m_words.empty()) return false;
  if (!m_bSplit || !other.m_bSplit) return !oneAmongOther(looseWords(m_words), looseWords(other.m_words));
  const std::vector<std::string> family = looseWords(wordsOf(m_strFamilyName));
  const std::vector<std::string> otherFamily = looseWords(wordsOf(other.m_strFamilyName));
  if (!family.empty() && !otherFamily.empty() && family != otherFamily) return true;
  return !oneAmongOther(looseWords(m_givenNames), looseWords(other.m_givenNames));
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
  // their Patient IDs (another hospital gives another).
  for (int a : same) {
    bool uncertain = false;
    for (int b : others)
      uncertain = uncertain || (patients[size_t(a)].mayBe(patients[size_t(b)]) && !mayBe(patients[size_t(b)]));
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

#pragma once
#include <string>
#include <vector>

// A patient as a record names it (a report, an index entry, a file's header), and the one
// rule by which two records name the same patient: the content index files a report with
// it, the report window offers a report with the loaded images by it, and an index row
// takes a file at its path as its own only by it.
class QVReportPatient {
public:
  // What two records say of their patients.
  enum class Match {
    Unknown,  // nothing that tells: no name or Patient ID that both give
    Same,     // every field both give agrees, and a name or Patient ID was compared
    Other,    // a field that both give disagrees
  };

  // A name as "Family^Given^Middle^Prefix^Suffix", or "Family, Given"; a name of words
  // without either ("Albers Anna Maria") cannot be split with certainty, and is compared
  // by its words, whatever their order. A birth date as yyyymmdd, dd.mm.yyyy (points,
  // slashes or dashes), yyyy-mm-dd, or the short form ddmmyy (or dd.mm.yy); a text that is
  // no date agrees with the same text, and tells nothing against a date. A field is
  // given where it is not empty. A record that gives every field, empty or not (a file's
  // header, or an entry made from it), is whole: its empty fields are given only to another
  // whole record, and unknown to any other (an empty birth date of a header is none known).
  QVReportPatient(const std::string& name, const std::string& birthDate, const std::string& id = std::string(),
                  bool whole = false);

  // Neither a name nor a birth date.
  bool isEmpty() const;
  // The record gives a name or a Patient ID: something that names a patient.
  bool namesPatient() const;
  // Every field that both give must agree. Patient IDs agree by their words of letters
  // and digits, without regard to case, padding, punctuation or the zeros in front of
  // the number it begins with ("0012345" = "12345"); letters beyond ASCII count as they
  // are. Birth dates as dates; a two-digit year agrees with the last two digits of the
  // other's year. Names part by part: the family name as a whole, each given-name word
  // (middle names included) in its place, and the suffix; without regard to case, blanks,
  // hyphens or other punctuation, with titles left out (a word that a point ends, "Dr",
  // "Prof") and UTF-8 that a writer encoded twice as it was. An umlaut or sharp s of one
  // name agrees with its spelling in the other (ü: "ue"), and ä, ö, ü with their letter
  // without dots ("u"); where neither writes it, letters count as they are (Müller =
  // Mueller = Muller, but Bauer and Baur are two names). A name of words is compared by
  // its words. A name with fewer parts than the other (no given name, one given name of
  // two) agrees only where a Patient ID or birth date that both give agrees.
  Match match(const QVReportPatient& other) const;
  // match gives Same.
  bool isSamePatient(const QVReportPatient& other) const;
  // The two name other patients: a Patient ID, birth date or name that both give
  // disagrees, as match compares them; a name of fewer parts (no given name, a middle
  // name on one side only) names no other patient. What isSamePatient cannot confirm may
  // still not contradict: a report filed by its Patient ID is shown unless its own
  // fields do.
  bool contradicts(const QVReportPatient& other) const;

  // The first of the patients that this report belongs to, or -1. The patients that
  // agree with the report must be one patient (where two agree, the report belongs to
  // neither); of them, the first that cannot as well be one of the other patients.
  int patientAmong(const std::vector<QVReportPatient>& patients) const;
  // The patient of a folder's images (one per image, in their order) that the report
  // goes to, or -1: patientAmong; a report without name and birth date goes to the
  // folder's patient when all its images are of one patient.
  int patientOfFolder(const std::vector<QVReportPatient>& patients) const;

  // Day, month and the year's last two digits of "DD.MM.YYYY", without separators.
  static std::string shortDate(const std::string& date);

private:
  enum class NameMatch { Same, Fewer, Other };
  NameMatch matchName(const QVReportPatient& other) const;
  bool birthDateAgrees(const QVReportPatient& other) const;
  // Both give a birth date that reads as a date, and they agree.
  bool birthDateConfirms(const QVReportPatient& other) const;
  // Nothing tells the two apart but, perhaps, their Patient IDs: the names agree or one
  // has fewer parts, and the birth dates do not differ.
  bool mayBe(const QVReportPatient& other) const;
  // The position of the first patient of each set of values: a folder lists a patient
  // once per image.
  static std::vector<int> distinctPatients(const std::vector<QVReportPatient>& patients);
  // Every patient of which, given by position, is the same patient as every one of others.
  static bool sameAs(const std::vector<QVReportPatient>& patients, const std::vector<int>& which,
                     const std::vector<int>& others);
  bool sameValues(const QVReportPatient& other) const;

  // Where both give a field: both fill it, or both are whole.
  bool bothGive(bool mine, bool theirs, const QVReportPatient& other) const;

  bool m_bWhole = false;
  bool m_bNameGiven = false;
  bool m_bIdGiven = false;
  bool m_bBirthDateGiven = false;
  // The name as compared (small letters, words of letters and digits without titles,
  // one blank between them): split into its parts, or only its words where it cannot be
  // split.
  bool m_bSplit = false;
  std::string m_strFamilyName;
  std::vector<std::string> m_givenNames;
  std::string m_strSuffix;
  // Every word of the name, sorted.
  std::vector<std::string> m_words;
  // The Patient ID as words of letters and digits, in small letters.
  std::vector<std::string> m_id;
  // The birth date read as a date: year 0 when it is none; m_bShortYear for a
  // two-digit year. A text that is no date is compared as it stands.
  int m_nDay = 0;
  int m_nMonth = 0;
  int m_nYear = 0;
  bool m_bShortYear = false;
  std::string m_strDateText;
};

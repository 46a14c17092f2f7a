#include "TFileIdentity.h"

#include "CoreText.h"
#include "DicomTags.h"
#include "Guarded.h"
#include "QVReportPatient.h"
#include "TRenderLibTable.h"

#include <vector>

namespace {

// Long enough for a person name of every component group in UTF-8.
constexpr int32_t kCapacity = 1024;

// An ID as words of capitals and digits: case, padding and punctuation aside, and each
// run of bytes beyond ASCII as one mark, so a character set that an index writer lost
// reads as the file's.
std::vector<std::string> wordsOf(const std::string& text) {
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
  return words;
}

// Two names of one patient by the reports' rule; two empty ones, or the same components,
// are one name too (the rule takes no name without family name for a patient).
bool sameName(const std::string& a, const std::string& b) {
  const QVReportPatient first(a, std::string()), second(b, std::string());
  return first.nameAgrees(second) || first.isSamePerson(second);
}

// A UID without the blanks and zero bytes that pad it.
std::string uidOf(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n", 0);
  if (first == std::string::npos) return std::string();
  const size_t last = text.find_last_not_of(std::string(" \t\r\n\0", 5));
  return text.substr(first, last - first + 1);
}

}  // namespace

TFileIdentity TFileIdentity::OfIndex(bool Name, const std::string& PatientName, const std::string& PatientId,
                                     const std::string& StudyUid, const std::string& SeriesUid,
                                     const std::string& SopUid) {
  TFileIdentity identity;
  identity.Known = true;
  identity.PatientName = PatientName;
  identity.PatientId = PatientId;
  identity.StudyUid = StudyUid;
  identity.SeriesUid = SeriesUid;
  identity.SopUid = SopUid;
  identity.NameKnown = Name && !wordsOf(PatientName).empty();
  identity.IdKnown = !wordsOf(PatientId).empty();
  identity.SeriesKnown = !uidOf(SeriesUid).empty();
  identity.SopKnown = !uidOf(SopUid).empty();
  return identity;
}

bool TFileIdentity::Differs(const TFileIdentity& Other) const {
  if (!Known || !Other.Known) return false;
  if (SeriesKnown && Other.SeriesKnown && uidOf(SeriesUid) != uidOf(Other.SeriesUid)) return true;
  if (SopKnown && Other.SopKnown && uidOf(SopUid) != uidOf(Other.SopUid)) return true;
  const std::string study = uidOf(StudyUid), otherStudy = uidOf(Other.StudyUid);
  if (!study.empty() && !otherStudy.empty() && study != otherStudy) return true;
  if (IdKnown && Other.IdKnown && wordsOf(PatientId) != wordsOf(Other.PatientId)) return true;
  return NameKnown && Other.NameKnown && !sameName(PatientName, Other.PatientName);
}

TFileIdentity TFileIdentity::Read(const TRenderLibTable& Lib, TDatasetHandle* File) {
  TFileIdentity identity;
  if (!File) return identity;
  const auto value = [&](const TDicomTag& Tag) {
    std::string text;
    guarded([&] {
      std::vector<char> buffer(kCapacity + 1, '\0');
      if (Lib.P_GetDOString(File, Tag.Group, Tag.Element, buffer.data(), kCapacity) < 0) return;
      text = FixedText(buffer.data(), buffer.size());
      // An element that is there, empty or not: the file was read.
      identity.Known = true;
    });
    return text;
  };
  identity.PatientName = value(DicomTag::PatientName);
  identity.PatientId = value(DicomTag::PatientID);
  identity.StudyUid = value(DicomTag::StudyInstanceUID);
  identity.SeriesUid = value(DicomTag::SeriesInstanceUID);
  identity.SopUid = value(DicomTag::SOPInstanceUID);
  identity.NameKnown = identity.Known;
  return identity;
}

#include "TFileIdentity.h"

#include "CoreText.h"
#include "DicomTags.h"
#include "Guarded.h"
#include "TRenderLibTable.h"

#include <vector>

namespace {

// Long enough for a person name of every component group in UTF-8.
constexpr int32_t kCapacity = 1024;

// A name's components (or an ID) as words of capitals and digits: case, padding and
// punctuation aside, and each run of bytes beyond ASCII as one mark, so a character set
// that an index writer lost ("MÃ¼ller", UTF-8 read as Latin-1) reads as the
// file's "Müller". Only the first component group counts; "^" keeps the components
// apart, so "AB^C" is not "A^BC". Empty trailing components do not count.
std::vector<std::vector<std::string>> partsOf(const std::string& text) {
  std::vector<std::vector<std::string>> parts(1);
  std::string word;
  const auto endWord = [&] {
    if (!word.empty()) parts.back().push_back(word);
    word.clear();
  };
  bool beyondAscii = false;
  for (char c : text.substr(0, text.find('='))) {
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
    if (c == '^') parts.emplace_back();
  }
  endWord();
  while (!parts.empty() && parts.back().empty()) parts.pop_back();
  return parts;
}

// A UID without the blanks and zero bytes that pad it.
std::string uidOf(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n", 0);
  if (first == std::string::npos) return std::string();
  const size_t last = text.find_last_not_of(std::string(" \t\r\n\0", 5));
  return text.substr(first, last - first + 1);
}

}  // namespace

bool TFileIdentity::Differs(const TFileIdentity& Other) const {
  if (!Known || !Other.Known) return false;
  if (uidOf(SeriesUid) != uidOf(Other.SeriesUid) || uidOf(SopUid) != uidOf(Other.SopUid)) return true;
  const std::string study = uidOf(StudyUid), otherStudy = uidOf(Other.StudyUid);
  if (!study.empty() && !otherStudy.empty() && study != otherStudy) return true;
  if (partsOf(PatientId) != partsOf(Other.PatientId)) return true;
  return NameKnown && Other.NameKnown && partsOf(PatientName) != partsOf(Other.PatientName);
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

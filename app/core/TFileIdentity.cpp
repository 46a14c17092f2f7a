#include "TFileIdentity.h"

#include "CoreText.h"
#include "DicomTags.h"
#include "Guarded.h"
#include "StoreFile.h"
#include "TRenderLibTable.h"

#include <vector>

namespace {

// Long enough for a person name of every component group in UTF-8.
constexpr int32_t kCapacity = 1024;
// The bytes read for a header: the patient and the UIDs stand before the pixel data,
// which the library does not need to reach.
constexpr uint64_t kHeadBytes = 64 << 10;

}  // namespace

TFileIdentity TFileIdentity::OfIndex(bool Whole, const std::string& PatientName, const std::string& PatientId,
                                     const std::string& BirthDate, const std::string& StudyUid,
                                     const std::string& SeriesUid, const std::string& SopUid) {
  return TFileIdentity{true, Whole, PatientName, PatientId, BirthDate, StudyUid, SeriesUid, SopUid};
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
  identity.BirthDate = value(DicomTag::PatientBirthDate);
  identity.StudyUid = value(DicomTag::StudyInstanceUID);
  identity.SeriesUid = value(DicomTag::SeriesInstanceUID);
  identity.SopUid = value(DicomTag::SOPInstanceUID);
  return identity;
}

TFileIdentity TFileIdentity::ReadHead(const TRenderLibTable& Lib, const std::string& Path) {
  std::vector<uint8_t> bytes;
  uint64_t size = 0;
  if (!ReadFileHead(Path, kHeadBytes, bytes, size) || bytes.empty()) return TFileIdentity();
  TDatasetHandle head{bytes.data(), bytes.size(), nullptr};
  TFileIdentity identity = Read(Lib, &head);
  // A head shorter than the file is whole as far as it gives an image's Rows: the
  // elements stand in the order of their tags, the patient and the UIDs before the Rows.
  if (bytes.size() < size) {
    int16_t status = RL_OK;
    guarded([&] {
      char unused[1] = {};
      status = Lib.P_GetDOString(&head, DicomTag::Rows.Group, DicomTag::Rows.Element, unused, sizeof unused);
    });
    if (status < 0) identity = TFileIdentity();
  }
  guarded([&] { Lib.P_FreeOffisDataset(&head); });
  return identity;
}

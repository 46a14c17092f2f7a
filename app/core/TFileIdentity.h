#pragma once
// Whose image a file holds, as its header names it: the patient and the UIDs. An index
// row keeps the identity of its file as the file's header (or an index entry made from
// it) gave it, so that a file found at the row's path later, or opened for the row, is
// taken as the row's only while it names the same patient and image.
#include <string>

class TRenderLibTable;
struct TDatasetHandle;

struct TFileIdentity {
  // Read from the file, or from an index entry made from it.
  bool Known = false;
  // The index gives the name as the header holds it (not so in content.inv).
  bool NameKnown = false;
  std::string PatientName;  // whole, "^" between its components
  std::string PatientId;
  std::string StudyUid;     // empty where the index gives none
  std::string SeriesUid;
  std::string SopUid;

  // Two known identities that name another patient or another image: Patient ID, Series
  // and SOP Instance UID, the Study Instance UID where both give one, and the name where
  // both give it. Names are compared component by component, and they and IDs by their
  // words of letters and digits, without regard to case, padding, punctuation or a
  // character set that an index writer lost; UIDs as written, trimmed. An unknown
  // identity differs from none.
  bool Differs(const TFileIdentity& Other) const;

  // The identity in the file parsed by the rendering library; unknown when the library
  // reads nothing of it.
  static TFileIdentity Read(const TRenderLibTable& Lib, TDatasetHandle* File);
};

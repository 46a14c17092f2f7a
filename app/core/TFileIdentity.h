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
  // The source gives the name as the header holds it.
  bool NameKnown = false;
  std::string PatientName;  // whole, "^" between its components
  std::string PatientId;
  std::string StudyUid;     // empty where the source gives none
  std::string SeriesUid;
  std::string SopUid;
  // The source gives the Patient ID, the Series and the SOP Instance UID. A file gives
  // each, empty or not; an index only what its form holds and fills.
  bool IdKnown = true;
  bool SeriesKnown = true;
  bool SopKnown = true;

  // The identity an index entry gives: a field that its form holds (the name only where
  // Name is set) and that is not empty; every other field is unknown.
  static TFileIdentity OfIndex(bool Name, const std::string& PatientName, const std::string& PatientId,
                               const std::string& StudyUid, const std::string& SeriesUid,
                               const std::string& SopUid);

  // Two known identities that name another patient or another image, by the fields that
  // both give: Patient ID, Series and SOP Instance UID, the Study Instance UID where both
  // give one, the name where both give it. A field that one side does not give neither
  // proves nor refutes. Names are compared by QVReportPatient's rule (the reports' own:
  // components however separated, case-blind, umlauts as their spelling); IDs by their
  // words of letters and digits, without regard to case, padding or punctuation; UIDs as
  // written, trimmed. An unknown identity differs from none.
  bool Differs(const TFileIdentity& Other) const;

  // The identity in the file parsed by the rendering library; unknown when the library
  // reads nothing of it.
  static TFileIdentity Read(const TRenderLibTable& Lib, TDatasetHandle* File);
};

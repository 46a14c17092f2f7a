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
  // The source gives every field, empty or not: a file's header, or an entry that the
  // viewer made from it. An index of another writer gives only what its form holds and
  // fills; a field it leaves out or empty is unknown.
  bool Whole = true;
  std::string PatientName;  // "^" between its components, or however an index writes it
  std::string PatientId;
  std::string BirthDate;    // yyyymmdd or dd.mm.yyyy
  std::string StudyUid;     // compared only where both give one
  std::string SeriesUid;
  std::string SopUid;

  // The identity an index entry gives.
  static TFileIdentity OfIndex(bool Whole, const std::string& PatientName, const std::string& PatientId,
                               const std::string& BirthDate, const std::string& StudyUid,
                               const std::string& SeriesUid, const std::string& SopUid);

  // It gives a patient's name or ID, empty or not. An index entry that gives neither
  // vouches for no patient: the file's header decides whose its file is.
  bool NamesPatient() const;
  // Two known identities that name another patient or another image: the patient by
  // QVReportPatient's rule (every field that both give agrees: Patient ID, birth date
  // and the name part by part; a name of fewer parts only with the same Patient ID), the
  // Series and SOP Instance UID where both give them, the Study Instance UID where both
  // give one, UIDs as written, trimmed. One that names a patient against one that names
  // none differs, and so do two that name a patient without a name or Patient ID that
  // both give. A field that one side does not give neither proves nor refutes; an empty
  // field of a whole source is given only to another whole source. An unknown identity
  // differs from none.
  bool Differs(const TFileIdentity& Other) const;

  // The identity in the file parsed by the rendering library; unknown when the library
  // reads nothing of it.
  static TFileIdentity Read(const TRenderLibTable& Lib, TDatasetHandle* File);
  // The identity in the header of the file at Path, read from its first bytes alone (as
  // far as a header runs in nearly every file); unknown when they end before the header
  // has given it whole.
  static TFileIdentity ReadHead(const TRenderLibTable& Lib, const std::string& Path);
};

#pragma once
#include <string>

// Whose image a file holds, as its header names it, or an index entry made from it: the
// patient and the UIDs; and the one rule by which two of them name another patient or
// image. An index row keeps it for its file, so that a file found at the row's path
// later, or opened for it, is taken as the row's only while it names the same patient
// and image; the index builder keeps an entry whose file is gone unless a file of the
// folder that it reads anew holds its image.
struct QVImageIdentity {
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

  // It gives a patient's name or ID, empty or not. An index entry that gives neither
  // vouches for no patient: the file's header decides whose its file is.
  bool namesPatient() const;
  // Two known identities that name another patient or another image: the patient by
  // QVReportPatient's rule (every field that both give agrees: Patient ID, birth date
  // and the name part by part; a name of fewer parts only with the same Patient ID or
  // birth date), the Series and SOP Instance UID where both give them, the Study
  // Instance UID where both give one, UIDs as written, trimmed. One that names a patient
  // against one that names none differs, and so do two that name a patient without a
  // name or Patient ID that both give. A field that one side does not give neither proves nor refutes; an empty
  // field of a whole source is given only to another whole source. An unknown identity
  // differs from none.
  bool differs(const QVImageIdentity& other) const;
};

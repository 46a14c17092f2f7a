#include "QVImageIdentity.h"
#include "QVReportPatient.h"

namespace {

// A UID without the blanks and zero bytes that pad it.
std::string uidOf(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n", 0);
  if (first == std::string::npos) return std::string();
  const size_t last = text.find_last_not_of(std::string(" \t\r\n\0", 5));
  return text.substr(first, last - first + 1);
}

QVReportPatient patientOf(const QVImageIdentity& identity) {
  return QVReportPatient(identity.PatientName, identity.BirthDate, identity.PatientId, identity.Whole);
}

}  // namespace

bool QVImageIdentity::namesPatient() const { return patientOf(*this).namesPatient(); }

bool QVImageIdentity::differs(const QVImageIdentity& other) const {
  if (!Known || !other.Known) return false;
  // A Series or SOP Instance UID that a whole source leaves empty is given as empty.
  const auto given = [](const QVImageIdentity& identity, const std::string& uid) {
    return identity.Whole || !uidOf(uid).empty();
  };
  if (given(*this, SeriesUid) && given(other, other.SeriesUid) && uidOf(SeriesUid) != uidOf(other.SeriesUid))
    return true;
  if (given(*this, SopUid) && given(other, other.SopUid) && uidOf(SopUid) != uidOf(other.SopUid)) return true;
  const std::string study = uidOf(StudyUid), otherStudy = uidOf(other.StudyUid);
  if (!study.empty() && !otherStudy.empty() && study != otherStudy) return true;
  const QVReportPatient patient = patientOf(*this), otherPatient = patientOf(other);
  if (patient.namesPatient() != otherPatient.namesPatient()) return true;
  // Two that name a patient are one only where a name or Patient ID that both give agrees.
  return patient.namesPatient() && patient.match(otherPatient) != QVReportPatient::Match::Same;
}

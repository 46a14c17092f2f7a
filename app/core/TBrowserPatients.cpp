/*
 * Groups browser rows into numbered patient items, kept in one list per patient key. Take, Find
 * and HoldsStudy share one matching routine, so a lookup gives the item that Take would choose;
 * Take alone adds items, IDs and studies. Forget removes an item but leaves the counter alone,
 * which keeps old numbers from coming back.
 */
#include "TBrowserPatients.h"

#include "QVReportPatient.h"

#include <algorithm>

namespace {

// Name and birth date stay empty, so that only the ID can decide a comparison.
QVReportPatient idOnly(const std::string& id) { return QVReportPatient(std::string(), std::string(), id); }

}  // namespace

bool TBrowserPatients::IdsDiffer(const std::string& A, const std::string& B) {
  return idOnly(A).match(idOnly(B)) == QVReportPatient::Match::Other;
}

bool TBrowserPatients::GivesId(const std::string& PatientId) { return idOnly(PatientId).namesPatient(); }

// A differing ID rules an item out even if it holds the study. With items "A" (study s) and "B"
// (study t), a row without ID goes to "B" for study t, but to "A", the first, for an unknown
// study.
int TBrowserPatients::of(const std::vector<TPatient>& Patients, const std::string& PatientId,
                         const std::string& StudyLower, bool& Holds) {
  Holds = false;
  int first = -1;
  for (size_t i = 0; i < Patients.size(); ++i) {
    if (IdsDiffer(Patients[i].Id, PatientId)) continue;
    if (!StudyLower.empty() && Patients[i].Studies.count(StudyLower)) {
      Holds = true;
      return static_cast<int>(i);
    }
    if (first < 0) first = static_cast<int>(i);
  }
  return first;
}

int TBrowserPatients::of(const std::string& KeyLower, const std::string& PatientId, const std::string& StudyLower,
                         bool& Holds) const {
  Holds = false;
  const auto at = FByKey.find(KeyLower);
  return at == FByKey.end() ? -1 : of(at->second, PatientId, StudyLower, Holds);
}

int32_t TBrowserPatients::Take(const std::string& KeyLower, const std::string& PatientId,
                               const std::string& StudyLower) {
  std::vector<TPatient>& patients = FByKey[KeyLower];
  bool holds = false;
  const int at = of(patients, PatientId, StudyLower, holds);
  // The reference below is taken only after push_back, which may move the list's elements. Numbers
  // start at 1, leaving 0 for Find's "none".
  if (at < 0) patients.push_back({++FLast, PatientId, {}});
  TPatient& patient = at < 0 ? patients.back() : patients[static_cast<size_t>(at)];
  if (!GivesId(patient.Id)) patient.Id = PatientId;
  if (!StudyLower.empty()) patient.Studies.insert(StudyLower);
  return patient.Number;
}

int32_t TBrowserPatients::Find(const std::string& KeyLower, const std::string& PatientId,
                               const std::string& StudyLower) const {
  bool holds = false;
  const int at = of(KeyLower, PatientId, StudyLower, holds);
  // A position of 0 or more means that the key was found, so at() does not throw here.
  return at < 0 ? 0 : FByKey.at(KeyLower)[static_cast<size_t>(at)].Number;
}

bool TBrowserPatients::HoldsStudy(const std::string& KeyLower, const std::string& PatientId,
                                  const std::string& StudyLower) const {
  bool holds = false;
  of(KeyLower, PatientId, StudyLower, holds);
  return holds;
}

// A key whose last item goes is erased too; erase returns the next iterator, so the loop must not
// advance again.
void TBrowserPatients::Forget(int32_t Patient) {
  for (auto at = FByKey.begin(); at != FByKey.end();) {
    auto& patients = at->second;
    patients.erase(std::remove_if(patients.begin(), patients.end(),
                                  [&](const TPatient& patient) { return patient.Number == Patient; }),
                   patients.end());
    at = patients.empty() ? FByKey.erase(at) : std::next(at);
  }
}

std::string TBrowserPatients::IdOf(int32_t Patient) const {
  for (const auto& key : FByKey)
    for (const TPatient& patient : key.second)
      if (patient.Number == Patient) return patient.Id;
  return std::string();
}

#include "TBrowserPatients.h"

#include "QVReportPatient.h"

#include <algorithm>

namespace {

QVReportPatient idOnly(const std::string& id) { return QVReportPatient(std::string(), std::string(), id); }

}  // namespace

bool TBrowserPatients::IdsDiffer(const std::string& A, const std::string& B) {
  return idOnly(A).match(idOnly(B)) == QVReportPatient::Match::Other;
}

const std::vector<TBrowserPatients::TPatient>* TBrowserPatients::of(const std::string& KeyLower,
                                                                const std::string& PatientId, int& First) const {
  First = -1;
  const auto at = FByKey.find(KeyLower);
  if (at == FByKey.end()) return nullptr;
  for (size_t i = 0; i < at->second.size() && First < 0; ++i)
    if (!IdsDiffer(at->second[i].Id, PatientId)) First = static_cast<int>(i);
  return &at->second;
}

int32_t TBrowserPatients::Take(const std::string& KeyLower, const std::string& PatientId) {
  int first = -1;
  of(KeyLower, PatientId, first);
  std::vector<TPatient>& patients = FByKey[KeyLower];
  if (first < 0) {
    patients.push_back({++FLast, PatientId});
    return FLast;
  }
  TPatient& patient = patients[static_cast<size_t>(first)];
  if (!idOnly(patient.Id).namesPatient()) patient.Id = PatientId;
  return patient.Number;
}

int32_t TBrowserPatients::Find(const std::string& KeyLower, const std::string& PatientId) const {
  int first = -1;
  const std::vector<TPatient>* patients = of(KeyLower, PatientId, first);
  return first < 0 ? 0 : (*patients)[static_cast<size_t>(first)].Number;
}

void TBrowserPatients::Forget(int32_t Patient) {
  for (auto at = FByKey.begin(); at != FByKey.end();) {
    auto& patients = at->second;
    patients.erase(std::remove_if(patients.begin(), patients.end(),
                                  [&](const TPatient& patient) { return patient.Number == Patient; }),
                   patients.end());
    at = patients.empty() ? FByKey.erase(at) : std::next(at);
  }
}

#pragma once
// Who the patient of a browser row is: the patient items of the browser trees, each a
// name, birth date and sex (as the patient key gives them, without regard to case), the
// Patient ID of its rows where they give one, and the studies of its rows. Two rows are
// one patient item only where nothing tells them apart: the same key, and Patient IDs
// that agree where both give one (QVReportPatient's rule for IDs: "xl-0815" = "XL 0815").
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class TBrowserPatients {
public:
  // The number (from 1) of the item that takes a row of that patient key (small letters),
  // Patient ID and study (TBrowserRow::KnownStudyLower; empty where the row gives no study
  // key): of the items of the key whose ID does not differ, the first that holds the study,
  // else the first; it takes the row's ID when it has none yet, and holds the study from
  // then on. A new item when none takes it. Numbers are never given twice.
  int32_t Take(const std::string& KeyLower, const std::string& PatientId, const std::string& StudyLower);
  // The item that Take would give the row, without changing anything; 0 when none.
  int32_t Find(const std::string& KeyLower, const std::string& PatientId, const std::string& StudyLower) const;
  // The item that Take would give the row holds its study already.
  bool HoldsStudy(const std::string& KeyLower, const std::string& PatientId, const std::string& StudyLower) const;
  // The item has gone from the trees: no row joins it again.
  void Forget(int32_t Patient);
  // The Patient ID that the item's rows gave first; empty while none did.
  std::string IdOf(int32_t Patient) const;

  // The Patient IDs differ: both are given and disagree.
  static bool IdsDiffer(const std::string& A, const std::string& B);
  // The ID names a patient (not blank).
  static bool GivesId(const std::string& PatientId);

private:
  struct TPatient {
    int32_t Number;
    std::string Id;  // the first ID its rows gave; empty while none did
    std::unordered_set<std::string> Studies;
  };
  // The position among the items of a key of the one that takes the row, or -1; Holds
  // tells whether it holds the study.
  static int of(const std::vector<TPatient>& Patients, const std::string& PatientId, const std::string& StudyLower,
                bool& Holds);
  // The same among the items of the key.
  int of(const std::string& KeyLower, const std::string& PatientId, const std::string& StudyLower, bool& Holds) const;

  std::unordered_map<std::string, std::vector<TPatient>> FByKey;
  int32_t FLast = 0;
};

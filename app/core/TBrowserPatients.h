#pragma once
// Who the patient of a browser row is: the patient items of the browser trees, each a
// name, birth date and sex (as the patient key gives them, without regard to case) and
// the Patient ID of its rows where they give one. Two rows are one patient item only
// where nothing tells them apart: the same key, and Patient IDs that agree where both
// give one (QVReportPatient's rule for IDs: "xl-0815" = "XL 0815").
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class TBrowserPatients {
public:
  // The number (from 1) of the item that takes a row of that patient key (small letters)
  // and Patient ID: the first item of the key whose ID does not differ, which takes the
  // row's ID when it has none yet; a new item when none takes it. Numbers are never
  // given twice.
  int32_t Take(const std::string& KeyLower, const std::string& PatientId);
  // The item that Take would give the row, without changing anything; 0 when none.
  int32_t Find(const std::string& KeyLower, const std::string& PatientId) const;
  // The item has gone from the trees: no row joins it again.
  void Forget(int32_t Patient);

  // The Patient IDs differ: both are given and disagree.
  static bool IdsDiffer(const std::string& A, const std::string& B);

private:
  struct TPatient {
    int32_t Number;
    std::string Id;  // the first ID its rows gave; empty while none did
  };
  // The patients of the key, and the position of the first whose ID does not differ, or
  // -1; null when the key has none.
  const std::vector<TPatient>* of(const std::string& KeyLower, const std::string& PatientId, int& First) const;

  std::unordered_map<std::string, std::vector<TPatient>> FByKey;
  int32_t FLast = 0;
};

#pragma once
// A study of the sample medium for another patient, written by DCMTK.
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>

#include <filesystem>
#include <string>

// The files of Source (a study of the sample medium) written into Target under the
// same names (after Prefix) for another patient; with a Suffix, the study's, series' and
// images' UIDs are others: the Suffix follows each. An Id or BirthDate given replaces the
// patient's. False when a file cannot be read or written.
inline bool PatientStudy(const std::string& Source, const std::string& Target, const char* Name, const char* Suffix,
                         const char* Id = nullptr, const char* BirthDate = nullptr, const std::string& Prefix = "") {
  namespace fs = std::filesystem;
  fs::create_directories(Target);
  for (const auto& entry : fs::directory_iterator(Source)) {
    if (!entry.is_regular_file()) continue;
    DcmFileFormat file;
    if (!file.loadFile(entry.path().c_str()).good()) return false;
    DcmDataset* data = file.getDataset();
    if (!data->putAndInsertString(DCM_PatientName, Name).good()) return false;
    if (Id && !data->putAndInsertString(DCM_PatientID, Id).good()) return false;
    if (BirthDate && !data->putAndInsertString(DCM_PatientBirthDate, BirthDate).good()) return false;
    for (const DcmTagKey& uid : {DCM_StudyInstanceUID, DCM_SeriesInstanceUID, DCM_SOPInstanceUID}) {
      OFString value;
      if (!data->findAndGetOFString(uid, value).good()) return false;
      if (!data->putAndInsertString(uid, (value + Suffix).c_str()).good()) return false;
    }
    const std::string target = Target + "/" + Prefix + entry.path().filename().string();
    if (!file.saveFile(target.c_str(), data->getOriginalXfer()).good()) return false;
  }
  return true;
}

#pragma once
// Fixtures of the content-index tests: temporary folders, DICOM files written
// with DCMTK, and the scout rule set registered with the configuration repository.
#include "QVConfigRepository.h"
#include "TempFolder.h"
#include "QVSingleton.h"
#include "TQVPath.h"
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace content_test {

namespace fs = std::filesystem;

using ::TempFolder;

using Values = std::vector<std::pair<DcmTagKey, std::string>>;

// A CT image of 2 x 2 pixels: identity, patient and study, then the values given
// (which may replace those); without pixel data when pixels is false.
inline void writeDicom(const std::string& file, const Values& values = {}, bool pixels = true) {
  DcmFileFormat format;
  DcmDataset* dataset = format.getDataset();
  if (pixels) {
    const Uint16 values2x2[4] = {0, 100, 200, 300};
    dataset->putAndInsertUint16(DCM_Rows, 2);
    dataset->putAndInsertUint16(DCM_Columns, 2);
    dataset->putAndInsertUint16(DCM_BitsAllocated, 16);
    dataset->putAndInsertUint16Array(DCM_PixelData, values2x2, 4);
  }
  const Values identity = {{DCM_SOPClassUID, UID_CTImageStorage},
                           {DCM_SOPInstanceUID, "1.2.826.0.1.3680043.9.7.1"},
                           {DCM_Modality, "CT"},
                           {DCM_PatientName, "Doe^John"},
                           {DCM_PatientID, "P1"},
                           {DCM_StudyInstanceUID, "1.2.826.0.1.3680043.9.7.2"},
                           {DCM_SeriesInstanceUID, "1.2.826.0.1.3680043.9.7.3"}};
  for (const auto& [tag, value] : identity) dataset->putAndInsertString(tag, value.c_str());
  for (const auto& [tag, value] : values) dataset->putAndInsertString(tag, value.c_str());
  ASSERT_TRUE(format.saveFile(file.c_str(), EXS_LittleEndianExplicit).good()) << file;
}

// Image type of a localizer, and geometry of a CT slice.
inline const Values& localizer() {
  static const Values values = {{DCM_ImageType, "ORIGINAL\\PRIMARY\\LOCALIZER"}};
  return values;
}
inline const Values& ctSlice() {
  static const Values values = {{DCM_ImageType, "ORIGINAL\\PRIMARY\\AXIAL"},
                                {DCM_ImagePositionPatient, "-125.5\\-130\\45.25"},
                                {DCM_ImageOrientationPatient, "1\\0\\0\\0\\1\\0"},
                                {DCM_PixelSpacing, "0.48828125\\0.48828125"}};
  return values;
}

// Makes the folder the program folder: its *.xml files become the configurations.
inline void registerProgramFolder(const TempFolder& folder) {
  QVSingletonHolder<QVConfigRepository>::Instance().registerDirectory(TQVPath(folder.path().c_str()));
}

// The program folder with the rule set that ships with the program.
inline void registerShippedRules(const TempFolder& folder) {
  fs::copy_file(XLUMO_DATA_DIR "/REGISTERSCOUT.xml", folder.file("REGISTERSCOUT.xml"));
  registerProgramFolder(folder);
}

}  // namespace content_test

#pragma once
// The DICOM elements the core asks the rendering library for, by name. The
// core reads DICOM data only through the library, so it names the elements
// here rather than through the toolkit's dictionary.
#include <cstdint>

struct TDicomTag {
  uint16_t Group;
  uint16_t Element;
};

namespace DicomTag {
constexpr TDicomTag SOPClassUID{0x0008, 0x0016};
constexpr TDicomTag SOPInstanceUID{0x0008, 0x0018};
constexpr TDicomTag SeriesDescription{0x0008, 0x103E};
constexpr TDicomTag RecommendedDisplayFrameRate{0x0008, 0x2144};
constexpr TDicomTag PatientName{0x0010, 0x0010};
constexpr TDicomTag PatientID{0x0010, 0x0020};
constexpr TDicomTag PatientBirthDate{0x0010, 0x0030};
constexpr TDicomTag BodyPartExamined{0x0018, 0x0015};
constexpr TDicomTag CineRate{0x0018, 0x0040};
constexpr TDicomTag FrameTime{0x0018, 0x1063};
constexpr TDicomTag FrameTimeVector{0x0018, 0x1065};
constexpr TDicomTag ImagerPixelSpacing{0x0018, 0x1164};
constexpr TDicomTag StudyInstanceUID{0x0020, 0x000D};
constexpr TDicomTag SeriesInstanceUID{0x0020, 0x000E};
constexpr TDicomTag SeriesNumber{0x0020, 0x0011};
constexpr TDicomTag AcquisitionNumber{0x0020, 0x0012};
constexpr TDicomTag ImagePosition{0x0020, 0x0030};     // retired, read when the patient's is missing
constexpr TDicomTag ImagePositionPatient{0x0020, 0x0032};
constexpr TDicomTag ImageOrientation{0x0020, 0x0035};  // retired, read when the patient's is missing
constexpr TDicomTag ImageOrientationPatient{0x0020, 0x0037};
constexpr TDicomTag FrameOfReferenceUID{0x0020, 0x0052};
constexpr TDicomTag SliceLocation{0x0020, 0x1041};
constexpr TDicomTag NumberOfFrames{0x0028, 0x0008};
constexpr TDicomTag Rows{0x0028, 0x0010};
constexpr TDicomTag Columns{0x0028, 0x0011};
constexpr TDicomTag PixelSpacing{0x0028, 0x0030};
constexpr TDicomTag WindowCenter{0x0028, 0x1050};
constexpr TDicomTag WindowWidth{0x0028, 0x1051};
constexpr TDicomTag VOILUTFunction{0x0028, 0x1056};
constexpr TDicomTag VOILUTSequence{0x0028, 0x3010};
constexpr TDicomTag PixelData{0x7FE0, 0x0010};
}  // namespace DicomTag

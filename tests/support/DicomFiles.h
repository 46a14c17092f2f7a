#pragma once
// DICOM files written by DCMTK for the tests that load images, and a
// temporary folder that removes itself.
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcsequen.h>
#include <dcmtk/dcmdata/dcuid.h>

#include <ftw.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace dicomfiles {

struct Image {
  std::string modality = "CT";
  std::string patientName = "Doe^John";
  std::string patientId = "P1";
  std::string birthDate;
  uint16_t rows = 8;
  uint16_t columns = 8;
  uint16_t bitsAllocated = 16;
  bool signedPixels = true;
  int32_t frames = 1;             // frames of pixel data
  std::string numberOfFrames;     // Number of Frames; empty: the count of frames above 1
  int32_t value = 100;            // stored pixel values: value, value + 1, ... value + 6
  std::string centre, width;      // empty: no window in the file
  std::string sopUid = "1.2.826.0.1.3680043.9.7433.9.1";
  std::string seriesUid = "1.2.826.0.1.3680043.9.7433.9";
  std::string studyUid = "1.2.826.0.1.3680043.9.7433.8";
  std::string seriesNumber = "7";
  std::string acquisitionNumber;
  std::string instanceNumber = "1";
  std::string description;
  std::string bodyPart;
  std::string pixelSpacing = "0.5\\0.5";
  std::string imagerSpacing;
  std::string position = "-10\\-20.5\\30";
  std::string orientation = "1\\0\\0\\0\\1\\0";
  std::string sliceLocation;
  std::string displayFrameRate;   // Recommended Display Frame Rate
  std::string frameTime;          // Frame Time
  std::string frameTimeVector;    // Frame Time Vector
  std::string cineRate;           // Cine Rate
  std::string lutFunction;        // VOI LUT Function
  std::vector<uint16_t> voiLut;   // VOI LUT Sequence item with these entries
  std::string referencedClass;    // one Referenced Image Sequence item
  std::string referencedInstance;
  bool noPixels = false;
  // When not empty: the stored values row by row, of one frame (then every frame
  // holds them) or of all frames one after the other.
  std::vector<uint16_t> pixels;
};

inline DcmFileFormat make(const Image& image) {
  DcmFileFormat file;
  DcmDataset* d = file.getDataset();
  auto put = [d](const DcmTagKey& tag, const std::string& value) {
    if (!value.empty()) d->putAndInsertString(tag, value.c_str());
  };
  d->putAndInsertString(DCM_SOPClassUID, UID_CTImageStorage);
  put(DCM_SOPInstanceUID, image.sopUid);
  put(DCM_StudyInstanceUID, image.studyUid);
  put(DCM_SeriesInstanceUID, image.seriesUid);
  put(DCM_FrameOfReferenceUID, "1.2.826.0.1.3680043.9.7433.7");
  put(DCM_PatientName, image.patientName);
  put(DCM_PatientID, image.patientId);
  put(DCM_PatientBirthDate, image.birthDate);
  put(DCM_Modality, image.modality);
  put(DCM_SeriesNumber, image.seriesNumber);
  put(DCM_AcquisitionNumber, image.acquisitionNumber);
  put(DCM_InstanceNumber, image.instanceNumber);
  put(DCM_SeriesDescription, image.description);
  put(DCM_BodyPartExamined, image.bodyPart);
  put(DCM_PixelSpacing, image.pixelSpacing);
  put(DCM_ImagerPixelSpacing, image.imagerSpacing);
  put(DCM_ImagePositionPatient, image.position);
  put(DCM_ImageOrientationPatient, image.orientation);
  put(DCM_SliceLocation, image.sliceLocation);
  put(DCM_WindowCenter, image.centre);
  put(DCM_WindowWidth, image.width);
  put(DCM_RecommendedDisplayFrameRate, image.displayFrameRate);
  put(DCM_FrameTime, image.frameTime);
  put(DCM_FrameTimeVector, image.frameTimeVector);
  put(DCM_CineRate, image.cineRate);
  put(DCM_VOILUTFunction, image.lutFunction);
  if (!image.voiLut.empty()) {
    DcmItem* item = nullptr;
    d->findOrCreateSequenceItem(DCM_VOILUTSequence, item, -2);
    const Uint16 descriptor[3] = {static_cast<Uint16>(image.voiLut.size()), 0, 12};
    item->putAndInsertUint16Array(DCM_LUTDescriptor, descriptor, 3);
    item->putAndInsertUint16Array(DCM_LUTData, image.voiLut.data(), static_cast<unsigned long>(image.voiLut.size()));
  }
  if (!image.referencedClass.empty()) {
    DcmItem* item = nullptr;
    d->findOrCreateSequenceItem(DCM_ReferencedImageSequence, item, -2);
    item->putAndInsertString(DCM_ReferencedSOPClassUID, image.referencedClass.c_str());
    if (!image.referencedInstance.empty())
      item->putAndInsertString(DCM_ReferencedSOPInstanceUID, image.referencedInstance.c_str());
  }
  if (image.noPixels) return file;
  d->putAndInsertUint16(DCM_Rows, image.rows);
  d->putAndInsertUint16(DCM_Columns, image.columns);
  d->putAndInsertUint16(DCM_SamplesPerPixel, 1);
  d->putAndInsertString(DCM_PhotometricInterpretation, "MONOCHROME2");
  d->putAndInsertUint16(DCM_BitsAllocated, image.bitsAllocated);
  d->putAndInsertUint16(DCM_BitsStored, image.bitsAllocated);
  d->putAndInsertUint16(DCM_HighBit, static_cast<Uint16>(image.bitsAllocated - 1));
  d->putAndInsertUint16(DCM_PixelRepresentation, image.signedPixels ? 1 : 0);
  if (!image.numberOfFrames.empty()) put(DCM_NumberOfFrames, image.numberOfFrames);
  else if (image.frames > 1) put(DCM_NumberOfFrames, std::to_string(image.frames));
  const size_t count = size_t{image.rows} * image.columns * static_cast<size_t>(image.frames);
  const size_t frame = size_t{image.rows} * image.columns;
  auto value = [&](size_t i) {
    if (image.pixels.size() == count) return static_cast<int32_t>(image.pixels[i]);
    if (image.pixels.size() == frame) return static_cast<int32_t>(image.pixels[i % frame]);
    return image.value + static_cast<int32_t>(i % 7);
  };
  if (image.bitsAllocated == 8) {
    std::vector<Uint8> px(count);
    for (size_t i = 0; i < count; ++i) px[i] = static_cast<Uint8>(value(i));
    d->putAndInsertUint8Array(DCM_PixelData, px.data(), static_cast<unsigned long>(px.size()));
  } else {
    std::vector<Uint16> px(count);
    for (size_t i = 0; i < count; ++i) px[i] = static_cast<Uint16>(value(i));
    d->putAndInsertUint16Array(DCM_PixelData, px.data(), static_cast<unsigned long>(px.size()));
  }
  return file;
}

// A private creator (3F03,0010) and its private sequence of one item: the datasets of
// some writers start with them.
inline void putPrivateSequence(DcmItem& dataset) {
  dataset.putAndInsertString(DcmTag(0x3F03, 0x0010, EVR_LO), "ACME 1.1");
  auto* sequence = new DcmSequenceOfItems(DcmTag(0x3F03, 0x1010, EVR_SQ));
  auto* item = new DcmItem();
  item->putAndInsertString(DcmTag(0x3F03, 0x1011, EVR_LO), "private value");
  sequence->append(item);
  dataset.insert(sequence);
}

inline bool write(const Image& image, const std::string& path, E_TransferSyntax xfer = EXS_LittleEndianExplicit) {
  DcmFileFormat file = make(image);
  return file.saveFile(path.c_str(), xfer).good();
}

inline bool writeBytes(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

// A copy of a DICOM file whose only window lies below all its values: every pixel
// shows white, so a picture of it shows the image's extent.
inline bool copyShownWhite(const std::string& from, const std::string& to) {
  DcmFileFormat file;
  if (file.loadFile(from.c_str()).bad()) return false;
  DcmDataset* d = file.getDataset();
  return d->putAndInsertString(DCM_WindowCenter, "-100000").good() &&
         d->putAndInsertString(DCM_WindowWidth, "1").good() && file.saveFile(to.c_str()).good();
}

class TempFolder {
public:
  TempFolder() {
    char name[] = "/tmp/xlumo_core_test_XXXXXX";
    if (mkdtemp(name)) FPath = name;
  }
  ~TempFolder() {
    if (!FPath.empty())
      nftw(FPath.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return ::remove(p); }, 16,
           FTW_DEPTH | FTW_PHYS);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& Path() const { return FPath; }
  std::string operator/(const std::string& name) const { return FPath + "/" + name; }

private:
  std::string FPath;
};

}  // namespace dicomfiles

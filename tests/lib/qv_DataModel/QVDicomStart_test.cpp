#include "QVDicomStart.h"
#include "TempFolder.h"
#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// A bare dataset of the given elements, written by the toolkit in the given encoding.
std::string bareDataset(const TempFolder& folder, E_TransferSyntax syntax,
                        std::initializer_list<std::pair<DcmTagKey, const char*>> values) {
  DcmDataset dataset;
  for (const auto& [tag, value] : values) dataset.putAndInsertString(tag, value);
  const std::string path = folder.file("bare.dcm");
  EXPECT_TRUE(dataset.saveFile(path.c_str(), syntax).good());
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string preamble() { return std::string(128, '\0') + "DICM"; }

bool startsDicom(const std::string& bytes) {
  return isDicomStart(reinterpret_cast<const uint8_t*>(bytes.data()), std::min(bytes.size(), kDicomStartBytes),
                      bytes.size());
}

}  // namespace

// Readable files used to be refused: an odd first length behind the preamble, a
// dataset at group 0000, bare datasets that start beyond group 0008.
TEST(DicomStart, FilesOfEveryShapeAreTakenAndJunkIsRefused) {
  TempFolder folder;
  const std::string ts = std::string("\x02\x00\x10\x00UI\x12\x00", 8) + "1.2.840.10008.1.2" + '\0';
  // (0010,0010) implicit, 5 bytes.
  const std::string oddImplicit = std::string("\x10\x00\x10\x00\x05\x00\x00\x00", 8) + "Doe^J";
  // (0000,0000) UL 4 and (0000,0100) US 2, implicit.
  const std::string commandGroup =
      std::string("\x00\x00\x00\x00\x04\x00\x00\x00\x08\x00\x00\x00\x00\x00\x00\x01\x02\x00\x00\x00\x30\x00", 22);
  const struct {
    const char* shape;
    std::string bytes;
    bool dicom;
  } cases[] = {
      {"preamble, implicit element of odd length", preamble() + ts + oddImplicit, true},
      {"preamble, dataset at group 0000", preamble() + ts + commandGroup, true},
      {"preamble only", preamble(), true},
      {"bare, group 0008 explicit", bareDataset(folder, EXS_LittleEndianExplicit, {{DCM_StudyDate, "20050131"}}), true},
      {"bare, group 0010 explicit",
       bareDataset(folder, EXS_LittleEndianExplicit, {{DCM_PatientName, "Doe^John"}}), true},
      {"bare, group 0010 implicit",
       bareDataset(folder, EXS_LittleEndianImplicit, {{DCM_PatientName, "Doe^John"}}), true},
      {"bare, group 0018 implicit", bareDataset(folder, EXS_LittleEndianImplicit, {{DCM_SliceThickness, "5"}}), true},
      {"bare, group 0020 big endian",
       bareDataset(folder, EXS_BigEndianExplicit, {{DCM_InstanceNumber, "1"}, {DCM_SliceLocation, "2"}}), true},
      {"bare, group 0028 big endian", bareDataset(folder, EXS_BigEndianExplicit, {{DCM_PixelSpacing, "1\\1"}}), true},
      {"bare, implicit odd length", oddImplicit, true},
      {"bare, command group", commandGroup, true},
      {"bare, sequence of undefined length", std::string("\x08\x00\x15\x11\xFF\xFF\xFF\xFF", 8), true},
      {"zeros", std::string(1 << 16, '\0'), false},
      {"text", std::string("Patienten-CD, bitte mit dem Viewer \xF6" "ffnen.\n") + std::string(4000, 'x'), false},
      {"odd group", std::string("\x09\x00\x10\x00\x02\x00\x00\x00\x41\x42", 10), false},
      {"group beyond the pixel data", std::string("\xFE\xFF\x00\xE0\x02\x00\x00\x00\x41\x42", 10), false},
      {"implicit length beyond the file", std::string("\x10\x00\x10\x00\x00\x10\x00\x00\x41\x42", 10), false},
      {"group length of the wrong size", std::string("\x08\x00\x00\x00\x02\x00\x00\x00\x41\x42", 10), false},
      {"seven bytes", std::string("\x08\x00\x20\x00" "DA\x00", 7), false},
      {"empty", std::string(), false},
      {"\"DICM\" one byte late", std::string(129, '\0') + "DICM", false},
      {"preamble, then zeros", preamble() + std::string(1 << 16, '\0'), false},
  };
  for (const auto& c : cases) EXPECT_EQ(startsDicom(c.bytes), c.dicom) << c.shape;
}

#include "QVDicomStart.h"
#include "TempFolder.h"
#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcitem.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>

namespace {

using ValueList = std::initializer_list<std::pair<DcmTagKey, const char*>>;

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A bare dataset of the given elements, written by the toolkit in the given encoding.
std::string bareDataset(const TempFolder& folder, E_TransferSyntax syntax, ValueList values) {
  DcmDataset dataset;
  for (const auto& [tag, value] : values) dataset.putAndInsertString(tag, value);
  const std::string path = folder.file("bare.dcm");
  EXPECT_TRUE(dataset.saveFile(path.c_str(), syntax).good());
  return readAll(path);
}

std::string preamble() { return std::string(128, '\0') + "DICM"; }

// Bytes that no header reads from, to fill a file to a size.
std::string filler(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(1 + (i * 7) % 250);
  return bytes;
}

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
  // (0008,1115) of undefined length, with an empty item and the sequence's end.
  const std::string sequence = std::string("\x08\x00\x15\x11\xFF\xFF\xFF\xFF", 8) +
                               std::string("\xFE\xFF\x00\xE0\x00\x00\x00\x00\xFE\xFF\xDD\xE0\x00\x00\x00\x00", 16);
  const struct {
    const char* shape;
    std::string bytes;
    bool dicom;
  } cases[] = {
      {"preamble, implicit element of odd length", preamble() + ts + oddImplicit, true},
      {"preamble, dataset at group 0000", preamble() + ts + commandGroup, true},
      {"preamble only", preamble(), true},
      {"bare, group 0008 explicit", bareDataset(folder, EXS_LittleEndianExplicit, {{DCM_StudyDate, "20050131"}}), true},
      {"bare, group 0008 implicit, two elements",
       bareDataset(folder, EXS_LittleEndianImplicit, {{DCM_SpecificCharacterSet, "ISO_IR 100"}, {DCM_Modality, "CT"}}),
       true},
      {"bare, group 0010 explicit",
       bareDataset(folder, EXS_LittleEndianExplicit, {{DCM_PatientName, "Doe^John"}}), true},
      {"bare, group 0010 implicit",
       bareDataset(folder, EXS_LittleEndianImplicit, {{DCM_PatientName, "Doe^John"}}), true},
      {"bare, group 0018 implicit", bareDataset(folder, EXS_LittleEndianImplicit, {{DCM_SliceThickness, "5"}}), true},
      {"bare, group 0020 big endian",
       bareDataset(folder, EXS_BigEndianExplicit, {{DCM_InstanceNumber, "1"}, {DCM_SliceLocation, "2"}}), true},
      {"bare, group 0028 big endian", bareDataset(folder, EXS_BigEndianExplicit, {{DCM_PixelSpacing, "1\\1"}}), true},
      {"bare, implicit odd length", oddImplicit, true},
      {"bare, implicit odd length, then a second element", oddImplicit + std::string("\x10\x00\x20\x00\x02\x00\x00\x00" "42", 10), true},
      {"bare, sequence of undefined length", sequence, true},
      {"bare, sequence of undefined length and nothing behind", sequence.substr(0, 8), false},
      {"bare, command group", commandGroup, false},
      {"bare, second element below the first",
       oddImplicit.substr(0, 8) + "Doe^J" + std::string("\x08\x00\x20\x00\x02\x00\x00\x00" "42", 10), false},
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
      {"preamble, meta header, then zeros", preamble() + ts + std::string(1 << 16, '\0'), false},
  };
  for (const auto& c : cases) EXPECT_EQ(startsDicom(c.bytes), c.dicom) << c.shape;
}

// These passed as bare datasets and were read whole, reporting success with an
// empty header: 16.9 s and 625 MB for a 300 MB video.
TEST(DicomStart, ForeignFilesAreRefused) {
  const auto little32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  const size_t size = 1 << 20;
  const std::string riffSize = little32(size - 8);
  const struct {
    const char* kind;
    std::string head;
  } cases[] = {
      {"ZIP (and DOCX, XLSX, ODT, JAR)", std::string("PK\x03\x04\x14\x00\x00\x00\x08\x00", 10)},
      {"RIFF AVI", "RIFF" + riffSize + "AVI LIST"},
      {"RIFF WAV", "RIFF" + riffSize + "WAVEfmt " + little32(16)},
      {"RIFF WebP", "RIFF" + riffSize + "WEBPVP8 "},
      {"BMP", "BM" + little32(size) + std::string(4, '\0') + little32(54) + little32(40)},
      {"MP3 with ID3", std::string("ID3\x04\x00\x00\x00\x00\x00\x23", 10)},
      {"MP4", std::string("\x00\x00\x00\x20", 4) + "ftypisom" + std::string("\x00\x00\x02\x00", 4) + "isomiso2"},
      {"MOV", std::string("\x00\x00\x00\x14", 4) + "ftypqt  " + std::string("\x00\x00\x00\x00", 4) + "qt  "},
      {"PDF", "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n"},
      {"PNG", std::string("\x89PNG\r\n\x1A\n\x00\x00\x00\x0DIHDR", 16)},
      {"JPEG", std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01", 13)},
      {"GIF", "GIF89a\x10\x00\x10\x00"},
      {"gzip", std::string("\x1F\x8B\x08\x00\x00\x00\x00\x00\x00\x03", 10)},
      {"7z", std::string("7z\xBC\xAF\x27\x1C\x00\x04", 8)},
      {"ELF", std::string("\x7F" "ELF\x02\x01\x01\x00\x00\x00", 10)},
      {"Windows executable", std::string("MZ\x90\x00\x03\x00\x00\x00\x04\x00", 10)},
      {"HTML", "<!DOCTYPE html>\n<html><head><title>Sitzung abgelaufen</title></head>"},
      {"XML", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<content>"},
      {"plain text", "Befund vom 12.03.2024: ohne Befund.\r\n"},
  };
  for (const auto& c : cases) {
    const std::string bytes = c.head + filler(size - c.head.size());
    EXPECT_FALSE(startsDicom(bytes)) << c.kind;
  }
}

namespace {

// A file written by the toolkit: with preamble and meta header, or a bare dataset.
std::string written(DcmDataset& dataset, E_TransferSyntax syntax, bool meta,
                    E_EncodingType sequences = EET_UndefinedLength) {
  TempFolder folder;
  const std::string path = folder.file("written.dcm");
  DcmFileFormat file(&dataset);
  EXPECT_TRUE(file.saveFile(path.c_str(), syntax, sequences, EGL_recalcGL, EPD_noChange, 0, 0,
                            meta ? EWM_fileformat : EWM_dataset)
                  .good());
  return readAll(path);
}

// Where a parse of the bytes would end, read as the first bytes tell.
uint64_t parseEnd(const std::string& bytes) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  const DicomStart start = readDicomStart(data, std::min(bytes.size(), kDicomStartBytes), bytes.size());
  EXPECT_TRUE(start.dicom && start.judged);
  return datasetParseEnd(
      [&](uint64_t position, uint8_t* out, size_t count) {
        if (position + count > bytes.size()) return false;
        std::memcpy(out, data + position, count);
        return true;
      },
      bytes.size(), start.datasetStart, start.encoding);
}

DcmItem* appendItem(DcmDataset& dataset, const DcmTagKey& sequence) {
  DcmItem* item = nullptr;
  EXPECT_TRUE(dataset.findOrCreateSequenceItem(sequence, item, -2).good());
  return item;
}

// An image header with a sequence of two items, one holding an encapsulated icon.
void fillHeader(DcmDataset& dataset, bool icon) {
  dataset.putAndInsertString(DCM_SOPClassUID, "1.2.840.10008.5.1.4.1.1.2");
  dataset.putAndInsertString(DCM_PatientName, "Meier^Hans");
  appendItem(dataset, DCM_ReferencedImageSequence)->putAndInsertString(DCM_ReferencedSOPInstanceUID, "1.2.3");
  DcmItem* second = appendItem(dataset, DCM_ReferencedImageSequence);
  second->putAndInsertString(DCM_ReferencedSOPInstanceUID, "1.2.4");
  if (icon) {
    DcmItem* iconItem = nullptr;
    dataset.findOrCreateSequenceItem(DCM_IconImageSequence, iconItem);
    iconItem->putAndInsertUint16(DCM_Rows, 2);
    iconItem->putAndInsertString(DCM_ImageComments, "icon");
  }
  dataset.putAndInsertString(DCM_SeriesDescription, std::string(3000, 's').c_str());
}

struct EndCase {
  const char* name;
  E_TransferSyntax syntax;
  bool meta;
  E_EncodingType sequences;
  bool pixels;
};
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class ParseEnd : public testing::TestWithParam<EndCase> {};

// A damaged file of a valid header and zeros behind it used to be walked as one
// empty element per 8 bytes, with two warnings each: 70 s for 50 MB.
TEST_P(ParseEnd, StopsWhereTheZerosBeginAndNowhereInAValidFile) {
  const EndCase& c = GetParam();
  DcmDataset dataset;
  fillHeader(dataset, true);
  if (c.pixels) {
    const Uint16 pixels[4] = {0, 0, 0, 0};
    dataset.putAndInsertUint16Array(DCM_PixelData, pixels, 4);
  }
  const std::string valid = written(dataset, c.syntax, c.meta, c.sequences);
  EXPECT_EQ(parseEnd(valid), valid.size());
  const std::string damaged = valid + std::string(1 << 20, '\0');
  // Zeros behind the pixel data are never parsed: the parse stops at the pixel data.
  EXPECT_EQ(parseEnd(damaged), c.pixels ? damaged.size() : valid.size());
}

INSTANTIATE_TEST_SUITE_P(
    Table, ParseEnd,
    testing::Values(EndCase{"explicit_with_meta", EXS_LittleEndianExplicit, true, EET_UndefinedLength, false},
                    EndCase{"explicit_sequences_of_known_length", EXS_LittleEndianExplicit, true,
                            EET_ExplicitLength, false},
                    EndCase{"implicit_with_meta", EXS_LittleEndianImplicit, true, EET_UndefinedLength, false},
                    EndCase{"implicit_bare", EXS_LittleEndianImplicit, false, EET_UndefinedLength, false},
                    EndCase{"big_endian_with_meta", EXS_BigEndianExplicit, true, EET_UndefinedLength, false},
                    EndCase{"explicit_with_pixel_data", EXS_LittleEndianExplicit, true, EET_UndefinedLength, true}),
    [](const auto& i) { return std::string(i.param.name); });

// Zeros inside an item of undefined length, and an encapsulated value whose
// fragments hold zeros.
TEST(ParseEnd, ZerosInsideAnItemAndFragmentsOfZeros) {
  DcmDataset dataset;
  dataset.putAndInsertString(DCM_PatientName, "Meier^Hans");
  appendItem(dataset, DCM_ReferencedImageSequence)->putAndInsertString(DCM_ReferencedSOPInstanceUID, "1.2.3");
  const std::string valid = written(dataset, EXS_LittleEndianExplicit, true);
  // Cut behind the item's first element: zeros follow where its next element or its end belongs.
  const size_t cut = valid.rfind("1.2.3") + 6;
  EXPECT_EQ(parseEnd(valid.substr(0, cut) + std::string(4096, '\0')), cut);

  // (0009,1010) OB of undefined length: an empty offset table, then a fragment of zeros.
  std::string fragments = std::string("\x09\x00\x10\x00" "OB\x00\x00\xFF\xFF\xFF\xFF", 12) +
                          std::string("\xFE\xFF\x00\xE0\x00\x00\x00\x00", 8) +
                          std::string("\xFE\xFF\x00\xE0\x10\x00\x00\x00", 8) + std::string(16, '\0') +
                          std::string("\xFE\xFF\xDD\xE0\x00\x00\x00\x00", 8);
  const std::string withFragments = valid + fragments;
  EXPECT_EQ(parseEnd(withFragments), withFragments.size());
}

}  // namespace

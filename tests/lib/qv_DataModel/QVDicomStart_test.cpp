#include "QVDicomStart.h"
#include "DicomFiles.h"
#include "QVDicomSequenceTag.h"
#include "TempFolder.h"
#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcistrmb.h>
#include <dcmtk/dcmdata/dcitem.h>
#include <dcmtk/dcmdata/dcmetinf.h>
#include <dcmtk/dcmdata/dcsequen.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>

#ifdef __SANITIZE_ADDRESS__
// A cut in a big endian length field claims up to 4 GiB. The toolkit asks for that
// much; the sanitizer would map it and mark its shadow, seconds for each cut. Such a
// request fails at once instead, as the toolkit's no-throw allocation expects.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1:max_allocation_size_mb=1024"; }
#endif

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

// A file with preamble and meta header, written by the toolkit, of the dataset that fill makes.
template <class Fill>
std::string withMeta(const TempFolder& folder, E_TransferSyntax syntax, Fill&& fill) {
  DcmFileFormat file;
  fill(*file.getDataset());
  const std::string path = folder.file("meta.dcm");
  EXPECT_TRUE(file.saveFile(path.c_str(), syntax).good());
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
      {"preamble, implicit, private creator first",
       withMeta(folder, EXS_LittleEndianImplicit, dicomfiles::putPrivateSequence), true},
      {"preamble, explicit, private creator first",
       withMeta(folder, EXS_LittleEndianExplicit, dicomfiles::putPrivateSequence), true},
      {"preamble, big endian, private creator first",
       withMeta(folder, EXS_BigEndianExplicit, dicomfiles::putPrivateSequence), true},
      {"preamble, group 0040 first",
       withMeta(folder, EXS_LittleEndianExplicit,
                [](DcmDataset& d) { d.putAndInsertString(DCM_PerformedProcedureStepStartDate, "20240312"); }),
       true},
      {"preamble, implicit, group above the pixel data's first",
       withMeta(folder, EXS_LittleEndianImplicit,
                [](DcmDataset& d) { d.putAndInsertString(DcmTag(0x7FE1, 0x0010, EVR_LO), "ACME 1.1"); }),
       true},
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

// A download judges an image by its first bytes while the rest is still coming: no
// prefix of a file that the whole-file test takes is refused, also where the first
// element, or the meta header, reaches beyond the bytes judged; junk is refused there.
TEST(DicomStart, AStartStillArrivingIsRefusedOnlyWhereTheWholeFileIs) {
  TempFolder folder;
  const std::string big(100000, 'A');
  // (0010,0010) implicit of 100000 bytes, then (0010,0020).
  const std::string longFirst = std::string("\x10\x00\x10\x00\xA0\x86\x01\x00", 8) + big +
                                std::string("\x10\x00\x20\x00\x02\x00\x00\x00" "42", 10);
  const std::string pixels = withMeta(folder, EXS_LittleEndianExplicit, [&](DcmDataset& d) {
    d.putAndInsertString(DCM_Modality, "CT");
    d.putAndInsertUint8Array(DCM_PixelData, reinterpret_cast<const Uint8*>(big.data()), big.size());
  });
  DcmFileFormat longMeta;
  longMeta.getMetaInfo()->putAndInsertUint8Array(DCM_PrivateInformation, reinterpret_cast<const Uint8*>(big.data()),
                                                 big.size());
  longMeta.getMetaInfo()->putAndInsertString(DCM_PrivateInformationCreatorUID, "1.2.3");
  longMeta.getDataset()->putAndInsertString(DCM_Modality, "CT");
  ASSERT_TRUE(longMeta.saveFile(folder.file("long-meta.dcm").c_str(), EXS_LittleEndianExplicit).good());
  const std::string files[] = {longFirst, pixels, readAll(folder.file("long-meta.dcm")),
                               bareDataset(folder, EXS_LittleEndianImplicit, {{DCM_PatientName, "Doe^John"}})};
  for (const std::string& file : files) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());
    ASSERT_TRUE(isDicomStart(bytes, file.size(), file.size()));
    for (size_t prefix = 0; prefix < file.size(); prefix += prefix < 300 ? 1 : 997)
      EXPECT_TRUE(mayStartDicom(bytes, prefix)) << file.size() << " bytes, judged at " << prefix;
  }
  // Under the whole-file rule of the first 4 KiB, the long first element was refused.
  EXPECT_FALSE(startsDicom(longFirst));
  const std::string junk[] = {std::string(kDicomStreamStartBytes, '\0'), preamble() + std::string(1 << 16, '\0'),
                              "<!DOCTYPE html>\n<html>" + filler(kDicomStreamStartBytes),
                              std::string("\x1F\x8B\x08\x00", 4) + filler(kDicomStreamStartBytes)};
  for (const std::string& bytes : junk)
    EXPECT_FALSE(mayStartDicom(reinterpret_cast<const uint8_t*>(bytes.data()), kDicomStreamStartBytes))
        << bytes.substr(0, 16);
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
      bytes.size(), start.datasetStart, start.encoding, dictionarySequence);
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

// ---- the walk and the toolkit agree ------------------------------------------------

// What the toolkit reads of the bytes up to end, as the program reads a header: the
// elements it takes, at every depth, and whether it took an empty element
// (0000,0000), which it reads only from zeros.
struct ToolkitRead {
  size_t elements = 0;
  bool emptyElement = false;
};

void countElements(DcmItem& item, ToolkitRead& read) {
  for (unsigned long i = 0; i < item.card(); ++i) {
    DcmElement* element = item.getElement(i);
    if (element->getTag() == DcmTagKey(0, 0))
      read.emptyElement = true;
    else
      ++read.elements;
    if (element->ident() != EVR_SQ) continue;
    auto* sequence = static_cast<DcmSequenceOfItems*>(element);
    for (unsigned long k = 0; k < sequence->card(); ++k) countElements(*sequence->getItem(k), read);
  }
}

ToolkitRead toolkitRead(const std::string& bytes, uint64_t end) {
  DcmInputBufferStream stream;
  stream.setBuffer(bytes.data(), static_cast<offile_off_t>(end));
  stream.setEos();
  DcmFileFormat file;
  file.transferInit();
  file.readUntilTag(stream, EXS_Unknown, EGL_noChange, 4096, DCM_PixelData);
  file.transferEnd();
  ToolkitRead read;
  countElements(*file.getDataset(), read);
  return read;
}

// The parse end of a file that its first bytes take; none for one they refuse.
std::optional<uint64_t> takenParseEnd(const std::string& bytes) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  const DicomStart start = readDicomStart(data, std::min(bytes.size(), kDicomStartBytes), bytes.size());
  if (!start.dicom) return std::nullopt;
  return parseEnd(bytes);
}

// The toolkit reads up to the parse end what it reads of the whole file, and no
// empty element: the parse ends where the toolkit would begin on the zeros. "" when
// so, else what differs.
std::string agreement(const std::string& bytes, uint64_t end) {
  const ToolkitRead bounded = toolkitRead(bytes, end), whole = toolkitRead(bytes, bytes.size());
  std::string differs;
  if (bounded.emptyElement) differs += " an empty element read up to the end";
  if (bounded.elements != whole.elements)
    differs += " " + std::to_string(bounded.elements) + " of " + std::to_string(whole.elements) + " elements read";
  return differs;
}

std::string le16(uint16_t v) { return std::string{char(v & 0xFF), char(v >> 8)}; }
std::string le32(uint32_t v) { return le16(static_cast<uint16_t>(v)) + le16(static_cast<uint16_t>(v >> 16)); }
std::string be16(uint16_t v) { return std::string{char(v >> 8), char(v & 0xFF)}; }

// Raw explicit VR little endian pieces.
std::string shortElement(uint16_t group, uint16_t element, const char* vr, const std::string& value) {
  return le16(group) + le16(element) + vr + le16(static_cast<uint16_t>(value.size())) + value;
}
std::string sequenceHeader(uint16_t group, uint16_t element, uint32_t length) {
  return le16(group) + le16(element) + "SQ" + std::string(2, '\0') + le32(length);
}
std::string itemHeader(uint32_t length) { return std::string("\xFE\xFF\x00\xE0", 4) + le32(length); }
const std::string kItemEnd("\xFE\xFF\x0D\xE0\0\0\0\0", 8);
const std::string kSequenceEnd("\xFE\xFF\xDD\xE0\0\0\0\0", 8);
constexpr uint32_t kUndefined = 0xFFFFFFFF;

// Preamble and meta header of explicit VR little endian, then the raw dataset.
std::string explicitFile(const std::string& dataset) {
  TempFolder folder;
  const std::string file = withMeta(folder, EXS_LittleEndianExplicit,
                                    [](DcmDataset& d) { d.putAndInsertString(DCM_Modality, "CT"); });
  const DicomStart start = readDicomStart(reinterpret_cast<const uint8_t*>(file.data()), file.size(), file.size());
  return file.substr(0, start.datasetStart) + dataset;
}

// A header as the program's images carry it, with the shapes real files add: a
// private creator and an unknown private element, a sequence nested in an item,
// an icon with pixel data of its own (zeros in a value), group lengths.
void fillCutFixture(DcmDataset& d) {
  d.putAndInsertString(DCM_SpecificCharacterSet, "ISO_IR 100");
  d.putAndInsertString(DCM_SOPClassUID, UID_CTImageStorage);
  d.putAndInsertString(DCM_SOPInstanceUID, "1.2.826.0.1.3680043.9.7433.2.1.1.7");
  d.putAndInsertString(DCM_Modality, "CT");
  d.putAndInsertString(DCM_PatientName, "M\xFCller^J\xFCrgen");
  d.putAndInsertString(DcmTag(0x0029, 0x0010, EVR_LO), "XLUMO TEST");
  const Uint8 opaque[6] = {1, 2, 3, 4, 5, 6};
  d.putAndInsertUint8Array(DcmTag(0x0029, 0x1010, EVR_UN), opaque, 6);
  DcmItem* first = appendItem(d, DCM_ReferencedImageSequence);
  first->putAndInsertString(DCM_ReferencedSOPClassUID, UID_CTImageStorage);
  first->putAndInsertString(DCM_ReferencedSOPInstanceUID, "1.2.3");
  DcmItem* code = nullptr;
  first->findOrCreateSequenceItem(DCM_PurposeOfReferenceCodeSequence, code);
  code->putAndInsertString(DCM_CodeValue, "121311");
  code->putAndInsertString(DCM_CodingSchemeDesignator, "DCM");
  code->putAndInsertString(DCM_CodeMeaning, "Localizer");
  appendItem(d, DCM_ReferencedImageSequence)->putAndInsertString(DCM_ReferencedSOPInstanceUID, "1.2.4");
  DcmItem* icon = nullptr;
  d.findOrCreateSequenceItem(DCM_IconImageSequence, icon);
  icon->putAndInsertUint16(DCM_Rows, 2);
  icon->putAndInsertUint16(DCM_Columns, 2);
  icon->putAndInsertUint16(DCM_BitsAllocated, 8);
  const Uint8 iconPixels[4] = {};
  icon->putAndInsertUint8Array(DCM_PixelData, iconPixels, 4);
  d.putAndInsertString(DCM_SeriesDescription, "Thorax 1.0 B31f mit Kontrastmittel");
  d.putAndInsertUint16(DCM_Rows, 2);
  d.putAndInsertUint16(DCM_Columns, 2);
  const Uint16 pixels[4] = {1, 2, 3, 4};
  d.putAndInsertUint16Array(DCM_PixelData, pixels, 4);
}

struct CutCase {
  const char* name;
  E_TransferSyntax syntax;
  E_EncodingType sequences;
};
void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }

class CutAtEveryByte : public testing::TestWithParam<CutCase> {};

// A header cut at its byte 1 to 5 and zeros behind it read as an element without a
// standard VR, and the parse went on to the file's end: the toolkit then walked the
// zeros, one empty element per 8 bytes (over 20 s for 20 MB).
TEST_P(CutAtEveryByte, TheParseEndsWhereTheToolkitWouldBeginOnTheZeros) {
  const CutCase& c = GetParam();
  TempFolder folder;
  DcmDataset dataset;
  fillCutFixture(dataset);
  DcmFileFormat format(&dataset);
  const std::string path = folder.file("cut.dcm");
  ASSERT_TRUE(format.saveFile(path.c_str(), c.syntax, c.sequences, EGL_recalcGL).good());
  std::string file = readAll(path);
  const bool big = c.syntax == EXS_BigEndianExplicit;
  const size_t pixelHeader = file.rfind(big ? std::string("\x7F\xE0\x00\x10", 4) : std::string("\xE0\x7F\x10\x00", 4));
  ASSERT_NE(pixelHeader, std::string::npos);
  if (c.syntax != EXS_LittleEndianImplicit) {
    // A private element of VR UN and undefined length, its item in implicit VR little endian.
    const std::string item = itemHeader(kUndefined) + le16(0x0010) + le16(0x0020) + le32(4) + "ID12" + kItemEnd;
    const std::string un = (big ? be16(0x0009) + be16(0x1011) : le16(0x0009) + le16(0x1011)) + "UN" +
                           std::string(2, '\0') + le32(kUndefined) + item + kSequenceEnd;
    file.insert(pixelHeader, un);
  }
  const auto* data = reinterpret_cast<const uint8_t*>(file.data());
  const DicomStart first = readDicomStart(data, std::min(file.size(), kDicomStartBytes), file.size());
  ASSERT_TRUE(first.judged);
  EXPECT_EQ(parseEnd(file), file.size());
  const size_t start = static_cast<size_t>(first.datasetStart);
  const size_t last = file.rfind(big ? std::string("\x7F\xE0\x00\x10", 4) : std::string("\xE0\x7F\x10\x00", 4)) + 12;
  std::string failures;
  int refused = 0;
  for (size_t cut = start; cut <= last; ++cut) {
    const std::string bytes = file.substr(0, cut) + std::string(file.size() + 256 - cut, '\0');
    const std::optional<uint64_t> end = takenParseEnd(bytes);
    if (!end) {
      ++refused;
      continue;
    }
    if (c.syntax != EXS_LittleEndianImplicit && cut < start + 6) {
      // A first element without a standard VR under an explicit VR is read as data
      // written without VRs, as some writers make it: cut in its VR, it leaves the
      // toolkit the zeros of one value to read, 255 bytes at the most.
      EXPECT_LE(*end, cut + 8 + 255) << cut;
      continue;
    }
    const std::string differs = agreement(bytes, *end);
    if (!differs.empty() && failures.size() < 2000)
      failures += "cut at " + std::to_string(cut) + " (end " + std::to_string(*end) + "):" + differs + "\n";
  }
  EXPECT_EQ(failures, "");
  // Only a cut in the first element leaves nothing that reads as one.
  EXPECT_LE(refused, 12);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CutAtEveryByte,
    testing::Values(CutCase{"explicit_little_endian", EXS_LittleEndianExplicit, EET_UndefinedLength},
                    CutCase{"explicit_little_endian_known_lengths", EXS_LittleEndianExplicit, EET_ExplicitLength},
                    CutCase{"implicit_little_endian", EXS_LittleEndianImplicit, EET_UndefinedLength},
                    CutCase{"implicit_little_endian_known_lengths", EXS_LittleEndianImplicit, EET_ExplicitLength},
                    CutCase{"explicit_big_endian", EXS_BigEndianExplicit, EET_UndefinedLength},
                    CutCase{"explicit_big_endian_known_lengths", EXS_BigEndianExplicit, EET_ExplicitLength}),
    [](const auto& i) { return std::string(i.param.name); });

struct VrCase {
  const char* name;
  std::string vr;
  size_t header;  // as the toolkit reads it; 0: it reads no element from it
};
void PrintTo(const VrCase& c, std::ostream* os) { *os << c.name; }

class VrBytes : public testing::TestWithParam<VrCase> {};

// Two VR bytes that name no standard VR, as a cut or a writer leaves them: the
// header is read with the length the toolkit reads, and the parse ends at the
// zeros behind its value, or at the header where the toolkit makes no element.
TEST_P(VrBytes, AreReadAsTheToolkitReadsThem) {
  const VrCase& c = GetParam();
  const std::string length = c.header == 12 ? std::string(2, '\0') + le32(4) : le16(4);
  const std::string before = shortElement(0x0008, 0x0060, "CS", "CT");
  const std::string file =
      explicitFile(before + le16(0x0010) + le16(0x0020) + c.vr + length + "ABCD" + std::string(4096, '\0'));
  const size_t header = file.size() - 4096 - 4 - c.vr.size() - length.size() - 4;
  const uint64_t end = parseEnd(file);
  EXPECT_EQ(end, c.header ? header + c.header + 4 : header);
  EXPECT_EQ(agreement(file, end), "");
}

INSTANTIATE_TEST_SUITE_P(Table, VrBytes,
                         testing::Values(VrCase{"zeros", std::string(2, '\0'), 8},
                                         VrCase{"a_letter_and_a_zero", std::string("O\0", 2), 8},
                                         VrCase{"question_marks", "??", 8},
                                         VrCase{"lower_case_unknown", "ob", 8},
                                         VrCase{"upper_case_unknown", "XY", 12},
                                         VrCase{"OX", "OX", 12},
                                         VrCase{"toolkit_ox", "ox", 12},
                                         VrCase{"toolkit_lt", "lt", 12},
                                         VrCase{"toolkit_xs", "xs", 8},
                                         VrCase{"toolkit_up", "up", 8},
                                         VrCase{"toolkit_na", "na", 0},
                                         VrCase{"toolkit_pi", "pi", 0}),
                         [](const auto& i) { return std::string(i.param.name); });

// At the depth limit the parse ends at that header instead of going on to the file's
// end; 40 nested sequences, deeper than real files nest, are walked whole.
TEST(ParseEnd, TheDepthLimitEndsTheParseThere) {
  for (const int nested : {40, 500}) {
    SCOPED_TRACE(nested);
    std::string dataset = shortElement(0x0008, 0x0060, "CS", "CT");
    for (int i = 0; i < nested; ++i) dataset += sequenceHeader(0x0008, 0x1115, kUndefined) + itemHeader(kUndefined);
    const std::string file = explicitFile(dataset + std::string(1 << 16, '\0'));
    const uint64_t zeros = file.size() - (1 << 16);
    const uint64_t end = parseEnd(file);
    if (nested == 40) {
      EXPECT_EQ(end, zeros);
      EXPECT_EQ(agreement(file, end), "");
    } else {
      EXPECT_LT(end, zeros);
      EXPECT_GT(end, zeros - 20 * (nested - 40));
    }
  }
}

// Some writers leave out the VRs of the meta header too: the dataset starts behind it.
TEST(ParseEnd, AMetaHeaderWithoutVrs) {
  const std::string uid = std::string("1.2.840.10008.1.2") + '\0';
  const std::string meta = le16(0x0002) + le16(0x0000) + le32(4) + le32(static_cast<uint32_t>(8 + uid.size())) +
                           le16(0x0002) + le16(0x0010) + le32(static_cast<uint32_t>(uid.size())) + uid;
  const std::string dataset = le16(0x0010) + le16(0x0010) + le32(8) + "Doe^John";
  const std::string file = preamble() + meta + dataset + std::string(4096, '\0');
  EXPECT_EQ(parseEnd(file), file.size() - 4096);
}

// Where the toolkit goes on past a length, the parse goes on; where the toolkit
// stops, the parse may stop.
TEST(ParseEnd, LengthsThatDoNotAddUp) {
  const std::string name = shortElement(0x0010, 0x0010, "PN", "Doe^John");
  const std::string uid = shortElement(0x0008, 0x1155, "UI", std::string("1.2.3\0", 6));
  // An item that overruns its sequence of known length: the toolkit reads it whole
  // and goes on behind it.
  const std::string overrun = explicitFile(shortElement(0x0008, 0x0060, "CS", "CT") +
                                           sequenceHeader(0x0008, 0x1140, 16) + itemHeader(14) + uid + name +
                                           std::string(4096, '\0'));
  EXPECT_EQ(parseEnd(overrun), overrun.size() - 4096);
  EXPECT_EQ(agreement(overrun, parseEnd(overrun)), "");
  // An element longer than the rest of its item of known length: the toolkit stops there.
  const std::string prefix = explicitFile(shortElement(0x0008, 0x0060, "CS", "CT") +
                                          sequenceHeader(0x0008, 0x1140, kUndefined) + itemHeader(10));
  const std::string tooLong = prefix + uid + kItemEnd + kSequenceEnd + name + std::string(4096, '\0');
  EXPECT_EQ(parseEnd(tooLong), prefix.size());
  EXPECT_EQ(agreement(tooLong, parseEnd(tooLong)), "");
}

}  // namespace

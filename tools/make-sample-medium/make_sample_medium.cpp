// Writes a realistic patient medium into a folder: one patient (a German name
// in ISO_IR 100) with a CT study of axial slices through a body phantom and the
// localizer they reference, an MR study with two series, a CR image and a
// multi-frame image. No index file: the viewer builds content.xml itself.
//
//   make-sample-medium FOLDER [SLICES] [--wrap KIND [--password TEXT]] [--reports]
//
// SLICES: 1 to 1000, default 60. --wrap writes every file as a wrapper of the KIND
// compressed, encrypted or both (encrypted after compression); the encrypted ones
// with the content key of the password. --reports adds two written reports of the
// patient, each in the folder of its study: a BDT file (umlauts in code page 850) of
// the CT and an RTF file of the MR.
//
// A medium without wrappers is written once per build of this tool into a cache beside
// it (sample-media/), keyed by the tool's own file and the arguments, and copied from
// there: the files are the same bytes, and the suites ask for the same media often.
#include "DicomWrapper.h"
#include "PasswordKey.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcitem.h>
#include <dcmtk/dcmdata/dcuid.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Builds DICOM files with DCMTK and writes them below one folder. The image writers start from
// base(), add geometry and pixels, and hand the file to save(), which also turns it into a wrapper
// when a kind is set. main() sets the globals wrapKind and wrapKey before the first file is
// written, and save() and wrap() read them. Without a kind, main() first tries copyFromCache(),
// which has writeMedium() fill a cache directory when needed and copies from it. If that fails, or
// a kind is set, writeMedium() writes straight into the folder.
const char* const kRoot = "1.2.826.0.1.3680043.9.7433.2";
// Width of the CT image in millimetres: 500 / 512 gives a pixel of about 0.977 mm, and images that
// start at -250 have the phantom's axis at column 256.
constexpr double kFov = 500.0;

// Fixed suffixes instead of generated UIDs give the same identities in each run.
std::string uid(const std::string& suffix) { return std::string(kRoot) + "." + suffix; }

// Six significant digits keep the text within the 16 characters of a DICOM decimal string: 500 /
// 512 becomes 0.976562.
std::string number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", v);
  return text;
}

// study and series hold UIDs. studyNumber also becomes the study ID and part of the accession
// number, and picks the study date in base().
struct Series {
  std::string study, series, modality, description;
  int studyNumber, seriesNumber;
};

// The instance number is appended to the series UID to form the SOP instance UID, so it must be
// unique within its series.
DcmFileFormat base(const Series& s, int instance, const char* sopClass) {
  DcmFileFormat file;
  DcmDataset* d = file.getDataset();
  d->putAndInsertString(DCM_SpecificCharacterSet, "ISO_IR 100");
  d->putAndInsertString(DCM_SOPClassUID, sopClass);
  d->putAndInsertString(DCM_SOPInstanceUID, (s.series + "." + std::to_string(instance)).c_str());
  d->putAndInsertString(DCM_PatientName, "M\xFCller^J\xFCrgen");  // Müller^Jürgen in Latin-1
  d->putAndInsertString(DCM_PatientID, "XL-0815");
  d->putAndInsertString(DCM_PatientBirthDate, "19581124");
  d->putAndInsertString(DCM_PatientSex, "M");
  d->putAndInsertString(DCM_StudyInstanceUID, s.study.c_str());
  d->putAndInsertString(DCM_StudyDate, s.studyNumber == 1 ? "20240312" : "20240405");
  d->putAndInsertString(DCM_StudyTime, "101500");
  d->putAndInsertString(DCM_StudyID, std::to_string(s.studyNumber).c_str());
  d->putAndInsertString(DCM_AccessionNumber, ("A" + std::to_string(s.studyNumber)).c_str());
  // The literal is split after \xE4 because a hex escape takes in all hex digits that follow, and
  // the d and e of the next letters would count as such.
  d->putAndInsertString(DCM_StudyDescription, s.modality == "MR" ? "MRT Sch\xE4" "del" : "CT Thorax/Abdomen");
  d->putAndInsertString(DCM_ReferringPhysicianName, "Sch\xE4" "fer^Anna");
  d->putAndInsertString(DCM_InstitutionName, "Klinikum S\xFC" "d");
  d->putAndInsertString(DCM_Modality, s.modality.c_str());
  d->putAndInsertString(DCM_SeriesInstanceUID, s.series.c_str());
  d->putAndInsertString(DCM_SeriesNumber, std::to_string(s.seriesNumber).c_str());
  d->putAndInsertString(DCM_SeriesDescription, s.description.c_str());
  d->putAndInsertString(DCM_InstanceNumber, std::to_string(instance).c_str());
  // Derived from the study UID, so the series of one study share a frame of reference. That puts
  // the localizer and the slices into one coordinate system.
  d->putAndInsertString(DCM_FrameOfReferenceUID, (s.study + ".9").c_str());
  return file;
}

// values must hold rows * columns entries, row by row. Signed samples are passed as their 16-bit
// pattern, and isSigned tells the reader how to take them.
void pixels16(DcmDataset* d, int rows, int columns, const std::vector<Uint16>& values, bool isSigned,
              const char* photometric = "MONOCHROME2") {
  d->putAndInsertUint16(DCM_Rows, static_cast<Uint16>(rows));
  d->putAndInsertUint16(DCM_Columns, static_cast<Uint16>(columns));
  d->putAndInsertUint16(DCM_SamplesPerPixel, 1);
  d->putAndInsertString(DCM_PhotometricInterpretation, photometric);
  d->putAndInsertUint16(DCM_BitsAllocated, 16);
  d->putAndInsertUint16(DCM_BitsStored, 16);
  d->putAndInsertUint16(DCM_HighBit, 15);
  d->putAndInsertUint16(DCM_PixelRepresentation, isSigned ? 1 : 0);
  // The length counts 16-bit words, not bytes. DCMTK copies the array, so callers can refill the
  // same vector for the next image.
  d->putAndInsertUint16Array(DCM_PixelData, values.data(), static_cast<unsigned long>(values.size()));
}

// x, y and z are the centre of the first pixel. orientation holds the direction along a row, then
// the one down a column; the backslash separates DICOM values.
void plane(DcmDataset* d, double x, double y, double z, const char* orientation, double rowSpacing,
           double columnSpacing) {
  d->putAndInsertString(DCM_ImagePositionPatient, (number(x) + "\\" + number(y) + "\\" + number(z)).c_str());
  d->putAndInsertString(DCM_ImageOrientationPatient, orientation);
  d->putAndInsertString(DCM_PixelSpacing, (number(rowSpacing) + "\\" + number(columnSpacing)).c_str());
}

// Set by --wrap: every file is written as a wrapper of this kind.
std::optional<dicomwrapper::Kind> wrapKind;
// Stays empty for the compressed kind; main() fills it from the password for the encrypted ones.
std::string wrapKey;

// Replaces the file at path by its wrapper. The content is read into memory in full before the
// same path is truncated. wrapKind must be set, as it is dereferenced here.
bool wrap(const std::string& path) {
  std::ostringstream bytes;
  bytes << std::ifstream(path, std::ios::binary).rdbuf();
  try {
    const std::string wrapper = dicomwrapper::WrapFile(bytes.str(), *wrapKind, wrapKey);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // The flush comes before the test, so that a full disk shows in the result instead of being
    // lost when the stream closes.
    return static_cast<bool>(out << wrapper << std::flush);
  } catch (const std::exception&) {
    // An exception from wrapping becomes a plain failure, which save() reports with the path.
    return false;
  }
}

bool save(DcmFileFormat& file, const std::string& path) {
  // The plain file has to be written first, since wrap() reads it back from disk.
  if (file.saveFile(path.c_str(), EXS_LittleEndianExplicit).good() && (!wrapKind || wrap(path))) return true;
  std::fprintf(stderr, "make-sample-medium: cannot write %s\n", path.c_str());
  return false;
}

// Hounsfield units of the body phantom at (x, y, z) in millimetres.
double phantom(double x, double y, double z) {
  // The body is widest at z = 0 and narrows both ways: the factor falls from 1 to 0.3 at 280 mm
  // and stays there.
  const double half = std::max(0.3, 1.0 - std::fabs(z) / 400.0);
  // Half axes of the body's ellipse: 200 by 140 mm at z = 0, and 81 by 56 mm where the factor is
  // 0.3.
  const double ax = 170 * half + 30, ay = 120 * half + 20;
  const double body = (x * x) / (ax * ax) + (y * y) / (ay * ay);
  // Air returns at once and gets no texture, so it is exactly -1000, the lowest value of the
  // phantom. The localizer's sum relies on that.
  if (body > 1.0) return -1000;
  // The shapes below overwrite this value in turn, so a later one wins where two overlap.
  double hu = body > 0.85 ? -100 : 40;  // fat under the skin, soft tissue inside
  const double sx = x, sy = y - ay * 0.6;  // spine
  // A core of 10 mm radius at 250 inside a ring of 900 that reaches out to 18 mm.
  if (sx * sx + sy * sy < 18 * 18) hu = sx * sx + sy * sy < 10 * 10 ? 250 : 900;
  if (z > 0) {  // lungs in the upper half
    for (double side : {-1.0, 1.0}) {
      // Scaled so that the ellipse's edge lies at 1. At the widest level the lungs are centred 90
      // mm to either side, 70 mm in half width and 84 mm in half height.
      const double lx = (x - side * ax * 0.45) / (ax * 0.35), ly = (y + ay * 0.05) / (ay * 0.6);
      if (lx * lx + ly * ly < 1.0) hu = -820 + 30 * std::sin(x * 0.2) * std::cos(y * 0.2);
    }
  } else {
    // Negative x is the patient's right in DICOM, hence the centre at -0.3 of the half axis.
    const double lx = (x + ax * 0.3) / (ax * 0.4), ly = y / (ay * 0.5);  // liver
    if (lx * lx + ly * ly < 1.0) hu = 60;
  }
  return hu + 8 * std::sin(x * 0.9 + y * 1.3 + z * 0.7);  // a little texture
}

// Writes the localizer as IM00000, then the slices from the top down as IM00001 onwards. Stops at
// the first file that fails.
bool writeCt(const std::string& folder, int slices) {
  const Series ct{uid("1"), uid("1.1"), "CT", "Thorax/Abdomen 2.5 mm", 1, 2};
  const Series scout{uid("1"), uid("1.2"), "CT", "Topogramm", 1, 1};
  const double spacing = kFov / 512, thickness = 2.5;
  // The localizer reaches 20 mm beyond the first and last slice. With 60 slices zTop is 93.75 and
  // zHeight 187.5, while the slices lie between 73.75 and -73.75.
  const double zTop = (slices - 1) * thickness / 2 + 20, zHeight = (slices - 1) * thickness + 40;

  // The coronal localizer: the phantom summed front to back.
  const std::string scoutUid = scout.series + ".1";
  {
    // Instance 1 gives this file the UID in scoutUid, which the slices refer to.
    DcmFileFormat file = base(scout, 1, UID_CTImageStorage);
    DcmDataset* d = file.getDataset();
    d->putAndInsertString(DCM_ImageType, "ORIGINAL\\PRIMARY\\LOCALIZER");
    // The 512 rows are stretched over the height of the stack, so the pixels are not square in
    // general: 60 slices give 0.366 mm per row against 0.977 mm per column.
    const double rowSpacing = zHeight / 512;
    // Columns run along x and rows down along -z, so row 0 lies at zTop. The mapping of r to z
    // below must match this.
    plane(d, -kFov / 2, 0, zTop, "1\\0\\0\\0\\0\\-1", rowSpacing, spacing);
    std::vector<Uint16> values(512 * 512);
    for (int r = 0; r < 512; ++r)
      for (int c = 0; c < 512; ++c) {
        const double x = -kFov / 2 + c * spacing, z = zTop - r * rowSpacing;
        double sum = 0;
        // 51 samples, 8 mm apart. Adding 1000 makes air count as zero, so the sum is not negative:
        // 35 samples of soft tissue at 40 give 35 * 1040 / 20 = 1820. The cap at 4000 bounds dense
        // paths.
        for (double y = -200; y <= 200; y += 8) sum += phantom(x, y, z) + 1000;
        values[static_cast<size_t>(r * 512 + c)] = static_cast<Uint16>(std::min(4000.0, sum / 20));
      }
    pixels16(d, 512, 512, values, false);
    d->putAndInsertString(DCM_WindowCenter, "1000");
    d->putAndInsertString(DCM_WindowWidth, "2000");
    if (!save(file, folder + "/CT/IM00000")) return false;
  }

  std::vector<Uint16> values(512 * 512);
  for (int i = 0; i < slices; ++i) {
    // Centres the stack on z = 0, so that from two slices on it cuts both the lungs above and the
    // liver below.
    const double z = zTop - 20 - i * thickness;
    DcmFileFormat file = base(ct, i + 1, UID_CTImageStorage);
    DcmDataset* d = file.getDataset();
    d->putAndInsertString(DCM_ImageType, "ORIGINAL\\PRIMARY\\AXIAL");
    plane(d, -kFov / 2, -kFov / 2, z, "1\\0\\0\\0\\1\\0", spacing, spacing);
    d->putAndInsertString(DCM_SliceThickness, number(thickness).c_str());
    d->putAndInsertString(DCM_SliceLocation, number(z).c_str());
    // Stored value = Hounsfield units + 1024, the offset added in the pixel loop below. Air is
    // stored as 24.
    d->putAndInsertString(DCM_RescaleIntercept, "-1024");
    d->putAndInsertString(DCM_RescaleSlope, "1");
    // Two windows, paired by position with the widths: 40/400 for soft tissue and -600/1500 for
    // the lungs.
    d->putAndInsertString(DCM_WindowCenter, "40\\-600");
    d->putAndInsertString(DCM_WindowWidth, "400\\1500");
    d->putAndInsertString(DCM_KVP, "120");
    DcmItem* ref = nullptr;
    // Item number -2 makes DCMTK append a new item, and ref then points to it inside the dataset,
    // which owns it.
    d->findOrCreateSequenceItem(DCM_ReferencedImageSequence, ref, -2);
    ref->putAndInsertString(DCM_ReferencedSOPClassUID, UID_CTImageStorage);
    ref->putAndInsertString(DCM_ReferencedSOPInstanceUID, scoutUid.c_str());
    for (int r = 0; r < 512; ++r)
      for (int c = 0; c < 512; ++c)
        values[static_cast<size_t>(r * 512 + c)] = static_cast<Uint16>(static_cast<Sint16>(
            std::lround(phantom(-kFov / 2 + c * spacing, -kFov / 2 + r * spacing, z) + 1024)));
    pixels16(d, 512, 512, values, true);
    char name[32];
    std::snprintf(name, sizeof name, "/CT/IM%05d", i + 1);
    if (!save(file, folder + name)) return false;
  }
  return true;
}

// Two series of twelve images in one study. Each picture is computed from the series, row and
// column; the slice number changes just its position and numbering.
bool writeMr(const std::string& folder) {
  const Series t1{uid("2"), uid("2.1"), "MR", "T1 axial", 2, 1};
  const Series t2{uid("2"), uid("2.2"), "MR", "T2 sagittal", 2, 2};
  std::vector<Uint16> values(256 * 256);
  for (int s = 0; s < 2; ++s) {
    const Series& series = s == 0 ? t1 : t2;
    for (int i = 0; i < 12; ++i) {
      DcmFileFormat file = base(series, i + 1, UID_MRImageStorage);
      DcmDataset* d = file.getDataset();
      d->putAndInsertString(DCM_ImageType, "ORIGINAL\\PRIMARY\\M\\ND");
      // Runs from -60 to 50 in steps of 10 mm. With a thickness of 5 mm that leaves gaps of 5 mm.
      const double p = -60 + i * 10;
      // The axial series steps along z, the sagittal one along x. 256 pixels of 0.9375 mm make 240
      // mm, so a start at -120 centres the image.
      if (s == 0) plane(d, -120, -120, p, "1\\0\\0\\0\\1\\0", 0.9375, 0.9375);
      else plane(d, p, -120, 120, "0\\1\\0\\0\\0\\-1", 0.9375, 0.9375);
      d->putAndInsertString(DCM_SliceThickness, "5");
      d->putAndInsertString(DCM_RepetitionTime, s == 0 ? "500" : "4000");
      d->putAndInsertString(DCM_EchoTime, s == 0 ? "12" : "96");
      for (int r = 0; r < 256; ++r)
        for (int c = 0; c < 256; ++c) {
          // q is 0 in the middle and 1 on an ellipse of 100 columns by 120 rows. Inside lies the
          // brain, from 1 to 1.1 a bright rim of 1200, and beyond it 0.
          const double x = (c - 128) / 100.0, y = (r - 128) / 120.0, q = x * x + y * y;
          const double brain = q < 1 ? (s == 0 ? 600 : 900) * (1 - 0.3 * q) + 80 * std::sin(c * 0.3) * std::cos(r * 0.25) : 0;
          values[static_cast<size_t>(r * 256 + c)] = static_cast<Uint16>(std::max(0.0, q < 1.1 && q >= 1 ? 1200 : brain));
        }
      pixels16(d, 256, 256, values, false);
      d->putAndInsertString(DCM_WindowCenter, "600");
      d->putAndInsertString(DCM_WindowWidth, "1200");
      char name[32];
      std::snprintf(name, sizeof name, "/MR/S%dIM%03d", s + 1, i + 1);
      if (!save(file, folder + name)) return false;
    }
  }
  return true;
}

// Writes the third study: one 12-bit CR image and an XA image of 16 frames in 8 bits.
bool writeCrAndMultiFrame(const std::string& folder) {
  const Series cr{uid("3"), uid("3.1"), "CR", "Thorax p.a.", 3, 1};
  DcmFileFormat file = base(cr, 1, UID_ComputedRadiographyImageStorage);
  DcmDataset* d = file.getDataset();
  // A projection has no position in the patient, so the spacing is given at the detector and
  // plane() is not used.
  d->putAndInsertString(DCM_ImagerPixelSpacing, "0.2\\0.2");
  d->putAndInsertString(DCM_BodyPartExamined, "CHEST");
  std::vector<Uint16> values(1024 * 1024);
  for (int r = 0; r < 1024; ++r)
    for (int c = 0; c < 1024; ++c) {
      const double x = (c - 512) / 400.0, y = (r - 520) / 460.0;
      double v = 3500;  // MONOCHROME1: high values are dark
      if (x * x + y * y < 1) v = 1800 - 600 * std::cos(x * 3) + 200 * std::sin(r * 0.05);
      // Clamped to 0 to 4095, the range of the 12 bits declared below.
      values[static_cast<size_t>(r * 1024 + c)] = static_cast<Uint16>(std::max(0.0, std::min(4095.0, v)));
    }
  pixels16(d, 1024, 1024, values, false, "MONOCHROME1");
  // Must follow pixels16(), which sets 16 bits and high bit 15; these calls replace those values.
  d->putAndInsertUint16(DCM_BitsStored, 12);
  d->putAndInsertUint16(DCM_HighBit, 11);
  d->putAndInsertString(DCM_WindowCenter, "2000");
  d->putAndInsertString(DCM_WindowWidth, "3000");
  if (!save(file, folder + "/CR/IM00001")) return false;

  const Series xa{uid("3"), uid("3.2"), "XA", "Kontrastmittel", 3, 2};
  DcmFileFormat cine = base(xa, 1, UID_XRayAngiographicImageStorage);
  DcmDataset* m = cine.getDataset();
  const int frames = 16;
  std::vector<Uint8> bytes(static_cast<size_t>(256 * 256 * frames));
  for (int f = 0; f < frames; ++f)
    for (int r = 0; r < 256; ++r)
      for (int c = 0; c < 256; ++c) {
        // A wavy dark band around column 128 that swings by 40 columns. It shifts with each frame,
        // and its half width grows from 6 to 10.5 pixels.
        const double vessel = std::fabs(c - 128 - 40 * std::sin(r * 0.03 + f * 0.2)) < 6 + f * 0.3 ? 90 : 0;
        // Frames lie one after another, each row by row. The value stays between 79 and 200, so it
        // fits a byte without clamping.
        bytes[static_cast<size_t>((f * 256 + r) * 256 + c)] = static_cast<Uint8>(200 - vessel - (r + c) / 16);
      }
  m->putAndInsertUint16(DCM_Rows, 256);
  m->putAndInsertUint16(DCM_Columns, 256);
  m->putAndInsertUint16(DCM_SamplesPerPixel, 1);
  m->putAndInsertString(DCM_PhotometricInterpretation, "MONOCHROME2");
  m->putAndInsertUint16(DCM_BitsAllocated, 8);
  m->putAndInsertUint16(DCM_BitsStored, 8);
  m->putAndInsertUint16(DCM_HighBit, 7);
  m->putAndInsertUint16(DCM_PixelRepresentation, 0);
  m->putAndInsertString(DCM_NumberOfFrames, std::to_string(frames).c_str());
  // Milliseconds per frame, about 15 frames a second.
  m->putAndInsertString(DCM_FrameTime, "66.7");
  m->putAndInsertUint8Array(DCM_PixelData, bytes.data(), static_cast<unsigned long>(bytes.size()));
  return save(cine, folder + "/XA/IM00001");
}

// One BDT line: the length with CR LF, the field id, the content.
std::string bdtLine(const char* id, const std::string& content) {
  // The 9 stands for three length digits, four of the id and two for CR LF: the content 6200 gives
  // 4 + 9 = 13, written as 013. The remainder keeps the number to three digits, so the padding
  // count below cannot go negative.
  std::string length = std::to_string((content.size() + 9) % 1000);
  length.insert(0, 3 - length.size(), '0');
  return length + id + content + "\r\n";
}

// The BDT is written two days after its CT.
bool writeReports(const std::string& folder) {
  // In code page 850 an umlaut is one byte, which the length in bdtLine() relies on: the surname
  // has 6 bytes and its line starts with 015.
  const std::string bdt = bdtLine("8000", "6200") + bdtLine("3101", "M\x81ller") + bdtLine("3102", "J\x81rgen") +
                          bdtLine("3103", "24111958") + bdtLine("6320", "Befund vom 14.03.2024") +
                          bdtLine("6220", "CT Thorax: Lunge beidseits frei, kein Nachweis einer Raumforderung.") +
                          bdtLine("6220", "Gr\x94\xE1" "e der Leber regelrecht.");
  // RTF writes the umlaut as a hex escape, so this file is plain ASCII.
  const std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs22 {\\b MR Kopf}\\par "
                          "Befund vom 05.04.2024: unauff\\'e4lliger Befund.\\par}";
  for (const auto& [name, bytes] :
       {std::pair<std::string, std::string>{"/CT/BEFUND01.BDT", bdt}, {"/MR/BEFUND02.RTF", rtf}}) {
    std::ofstream out(folder + name, std::ios::binary | std::ios::trunc);
    if (!(out << bytes << std::flush)) {
      std::fprintf(stderr, "make-sample-medium: cannot write %s\n", name.c_str());
      return false;
    }
  }
  return true;
}

bool writeMedium(const std::string& folder, int slices, bool reports, bool quiet) {
  // The empty entry comes first because mkdir makes one level at a time. The parent of folder must
  // therefore exist already; directories that are there are reused.
  for (const char* sub : {"", "/CT", "/MR", "/CR", "/XA"}) {
    const std::string path = folder + sub;
    if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
      if (!quiet) std::fprintf(stderr, "make-sample-medium: cannot create %s\n", path.c_str());
      return false;
    }
  }
  return writeCt(folder, slices) && writeMr(folder) && writeCrAndMultiFrame(folder) && (!reports || writeReports(folder));
}

// The cached medium of these arguments, written first when it is not there; empty when
// the cache cannot be used. Media of an earlier build of the tool are removed.
std::string cachedMedium(int slices, bool reports) {
  namespace fs = std::filesystem;
  std::error_code error;
  // The link names the running program itself, however it was called, so the cache lies beside the
  // real binary.
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  struct stat info {};
  if (error || stat(self.c_str(), &info) != 0) return "";
  const fs::path cache = self.parent_path() / "sample-media";
  // Size and modification time stand for the build, so a rebuilt tool gets a directory of its own
  // and does not serve older files.
  const std::string build = std::to_string(info.st_size) + "-" + std::to_string(info.st_mtim.tv_sec) + "." +
                            std::to_string(info.st_mtim.tv_nsec);
  // Named by the arguments that change the bytes, such as 60 or 60-reports. An argument that
  // changes the files has to become part of this name.
  const fs::path medium = cache / build / (std::to_string(slices) + (reports ? "-reports" : ""));
  if (fs::is_directory(medium, error)) return medium;
  fs::create_directories(cache / build, error);
  if (error) return "";
  for (const fs::directory_entry& old : fs::directory_iterator(cache, error))
    if (old.path().filename() != build) fs::remove_all(old.path(), error);
  // Written beside it and renamed, so that a medium in the cache is whole; of two
  // writers at once, the first rename wins.
  const fs::path part = medium.string() + ".part-" + std::to_string(getpid());
  // Clears what an interrupted run with the same process id may have left.
  fs::remove_all(part, error);
  if (!writeMedium(part, slices, reports, true)) {
    fs::remove_all(part, error);
    return "";
  }
  // Renaming onto a directory that has content fails, so the slower writer drops its own part, and
  // the check below finds the other's medium.
  if (rename(part.c_str(), medium.c_str()) != 0) fs::remove_all(part, error);
  return fs::is_directory(medium, error) ? medium.string() : "";
}

// Copies the cached medium into the folder, as writing it there would leave it.
bool copyFromCache(const std::string& folder, int slices, bool reports) {
  namespace fs = std::filesystem;
  const std::string medium = cachedMedium(slices, reports);
  if (medium.empty()) return false;
  std::error_code error;
  for (const char* sub : {"", "/CT", "/MR", "/CR", "/XA"}) {
    const std::string path = folder + sub;
    if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) return false;
    // The top level holds just the subdirectories, so there are no files to copy.
    if (!*sub) continue;
    // Files of the same name are overwritten and others in the folder stay, as with direct
    // writing.
    for (const fs::directory_entry& file : fs::directory_iterator(medium + sub, error))
      if (!fs::copy_file(file.path(), path + "/" + file.path().filename().string(),
                         fs::copy_options::overwrite_existing, error))
        return false;
    // A directory that cannot be opened gives a loop without passes, so the failure shows in error
    // alone.
    if (error) return false;
  }
  return true;
}

// Exit code 2 stands for wrong arguments, 1 for a medium that could not be written.
int usage() {
  std::fprintf(stderr, "usage: make-sample-medium FOLDER [SLICES] [--wrap compressed|encrypted|both [--password TEXT]] [--reports]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments;
  std::optional<std::string> password;
  bool reports = false;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    // An option without its value fails this test, reaches the branch for unknown options and ends
    // in the usage text.
    if (argument == "--wrap" && i + 1 < argc) {
      const std::string kind = argv[++i];
      if (kind == "compressed") wrapKind = dicomwrapper::Kind::Compressed;
      else if (kind == "encrypted") wrapKind = dicomwrapper::Kind::Encrypted;
      else if (kind == "both") wrapKind = dicomwrapper::Kind::EncryptedCompressed;
      else return usage();
    } else if (argument == "--password" && i + 1 < argc) {
      password = argv[++i];
    } else if (argument == "--reports") {
      reports = true;
    } else if (argument.rfind("--", 0) == 0) {
      return usage();
    } else {
      arguments.push_back(argument);
    }
  }
  if (arguments.empty() || arguments.size() > 2) return usage();
  // Checked after the loop, so --password may stand before or after --wrap.
  if (wrapKind && *wrapKind != dicomwrapper::Kind::Compressed) {
    if (!password) {
      std::fprintf(stderr, "make-sample-medium: encrypted wrappers need --password\n");
      return 2;
    }
    wrapKey = ContentKeyOfPassword(*password);
  }
  const std::string folder = arguments[0];
  // Text that is no number gives 0, which the range check below rejects.
  const int slices = arguments.size() == 2 ? std::atoi(arguments[1].c_str()) : 60;
  if (slices < 1 || slices > 1000) {
    std::fprintf(stderr, "make-sample-medium: SLICES must be 1 to 1000\n");
    return 2;
  }
  // Wrapped media bypass the cache, whose directory names hold neither kind nor password. A failed
  // copy is no error yet: the medium is then written directly, over whatever was copied.
  if (!wrapKind && copyFromCache(folder, slices, reports)) return 0;
  return writeMedium(folder, slices, reports, false) ? 0 : 1;
}

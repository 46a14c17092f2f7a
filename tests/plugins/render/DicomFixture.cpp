/*
 * Makes small DICOM files in memory with DCMTK and feeds them to the rendering library's entries.
 * An Image description becomes a DcmFileFormat in make, bytes saves that to a temporary file and
 * reads it back, and a Handle owns those bytes while the library works on them. The run over the
 * entries takes raw bytes, so a test can hand it damaged ones as well. A test that may crash or
 * hang can be started again in a child process, which then ends alone.
 */
#include "DicomFixture.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcuid.h>

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <thread>

namespace fixture {

// Two calls with equal images differ in their SOP Instance UID, while study and series stay the
// same.
DcmFileFormat make(const Image& image) {
  DcmFileFormat file;
  DcmDataset* d = file.getDataset();
  char uid[100];
  d->putAndInsertString(DCM_SOPClassUID, UID_SecondaryCaptureImageStorage);
  d->putAndInsertString(DCM_SOPInstanceUID, dcmGenerateUniqueIdentifier(uid, SITE_INSTANCE_UID_ROOT));
  d->putAndInsertString(DCM_StudyInstanceUID, "1.2.3.4");
  d->putAndInsertString(DCM_SeriesInstanceUID, "1.2.3.4.5");
  d->putAndInsertString(DCM_PatientName, "Doe^John");
  d->putAndInsertString(DCM_PatientID, "P1");
  d->putAndInsertString(DCM_Modality, image.modality.c_str());
  d->putAndInsertUint16(DCM_Rows, image.rows);
  d->putAndInsertUint16(DCM_Columns, image.columns);
  const bool rgb = image.photometric == "RGB";
  d->putAndInsertUint16(DCM_SamplesPerPixel, rgb ? 3 : 1);
  d->putAndInsertString(DCM_PhotometricInterpretation, image.photometric.c_str());
  if (rgb) d->putAndInsertUint16(DCM_PlanarConfiguration, 0);
  d->putAndInsertUint16(DCM_BitsAllocated, image.bitsAllocated);
  d->putAndInsertUint16(DCM_BitsStored, image.bitsAllocated);
  d->putAndInsertUint16(DCM_HighBit, static_cast<Uint16>(image.bitsAllocated - 1));
  // Colour samples are written as unsigned even when signedPixels keeps its default of true.
  d->putAndInsertUint16(DCM_PixelRepresentation, image.signedPixels && !rgb ? 1 : 0);
  if (image.frames > 1) d->putAndInsertString(DCM_NumberOfFrames, std::to_string(image.frames).c_str());
  if (image.window) {
    d->putAndInsertString(DCM_WindowCenter, std::to_string(image.centre).c_str());
    d->putAndInsertString(DCM_WindowWidth, std::to_string(image.width).c_str());
  }
  if (image.slope != 1 || image.intercept != 0) {
    d->putAndInsertString(DCM_RescaleSlope, std::to_string(image.slope).c_str());
    d->putAndInsertString(DCM_RescaleIntercept, std::to_string(image.intercept).c_str());
  }
  const size_t count = size_t{image.rows} * image.columns * static_cast<size_t>(image.frames) * (rgb ? 3 : 1);
  std::vector<int32_t> values = image.values;
  // The pixel data must have the size that the tags announce: a short list is filled up with zeros
  // and a long one is cut. An Image of 2 x 2 with 3 frames needs 12 values.
  values.resize(count, 0);
  if (image.bitsAllocated == 8) {
    std::vector<Uint8> px(values.begin(), values.end());
    d->putAndInsertUint8Array(DCM_PixelData, px.data(), static_cast<unsigned long>(px.size()));
  } else if (image.bitsAllocated == 32) {
    std::vector<Uint16> px;  // low word first, as little endian stores it
    for (int32_t v : values) {
      // The value -1 gives 0xFFFF twice; the cast to unsigned makes the shift for the high word
      // bring in zeros.
      px.push_back(static_cast<Uint16>(static_cast<uint32_t>(v) & 0xFFFF));
      px.push_back(static_cast<Uint16>(static_cast<uint32_t>(v) >> 16));
    }
    d->putAndInsertUint16Array(DCM_PixelData, px.data(), static_cast<unsigned long>(px.size()));
  } else {
    std::vector<Uint16> px;
    // A negative value keeps its two's complement pattern: -1000 is stored as 0xFC18.
    for (int32_t v : values) px.push_back(static_cast<Uint16>(v));
    d->putAndInsertUint16Array(DCM_PixelData, px.data(), static_cast<unsigned long>(px.size()));
  }
  return file;
}

// The process id and the counter keep the names apart when several test programs or threads save
// at once. A file that cannot be saved gives an empty vector.
std::vector<uint8_t> bytes(DcmFileFormat& file, E_TransferSyntax xfer, E_FileWriteMode mode) {
  static std::atomic<int> counter{0};
  const std::string path = std::string(P_tmpdir) + "/render_fixture_" + std::to_string(getpid()) + "_" +
                           std::to_string(counter++) + ".dcm";
  if (file.saveFile(path.c_str(), xfer, EET_UndefinedLength, EGL_recalcGL, EPD_noChange, 0, 0, mode).bad()) return {};
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(path.c_str());
  return data;
}

std::vector<uint8_t> bytes(const Image& image) {
  DcmFileFormat file = make(image);
  return bytes(file);
}

// The handle points into m_data, so growing that vector through data() would leave Bytes and Size
// stale.
Handle::Handle(std::vector<uint8_t> data) : m_data(std::move(data)) {
  m_handle.Bytes = m_data.data();
  m_handle.Size = m_data.size();
}

// Runs before the members are destroyed, so the library releases its parse while the bytes still
// exist.
Handle::~Handle() { P_FreeOffisDataset(&m_handle); }

// No return code is looked at: an entry may refuse the bytes, but it has to return.
void callEveryEntry(std::vector<uint8_t> data) {
  Handle h(std::move(data));
  THeaderInfo info{};
  P_GetDOHeaderInfoEx(h.get(), &info, 0);
  P_GetDOHeaderInfoEx(h.get(), &info, RL_HEADER_CHECK_WHOLE);
  char text[64];
  P_GetDOString(h.get(), 0x0008, 0x0008, text, sizeof text);
  int32_t value = 0;
  P_GetDOInt(h.get(), 0x0028, 0x0010, &value);
  std::vector<uint16_t> table(50000);
  int32_t count = 0, bits = 0;
  P_GetDOSeq(h.get(), 0x0028, 0x3010, 0, table.data(), &count, &bits);
  Bitmap b;
  TConvertParams cp{};
  TWindowParams wp{};
  PV_DO2LEAD(h.get(), &b.bmp, &cp, &wp);
  wp.Centre = 100, wp.Width = 50;
  P_ChangeCW(h.get(), &b.bmp, &cp, &wp);
  TDensityRecord r{0, 0, 1, 8, 8, 0, 0, 0, 0, 0};
  P_Density(h.get(), &cp, &wp, &r);
}

void runAlone(const std::string& filter, const char* marker, const std::string& asanOptions,
              std::chrono::seconds deadline) {
  std::vector<std::string> env;
  // The inherited entry is dropped because a merged one follows; two entries of one name would
  // leave open which the child reads.
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("ASAN_OPTIONS=", 0) != 0) env.emplace_back(*e);
  const char* asan = std::getenv("ASAN_OPTIONS");
  env.push_back("ASAN_OPTIONS=" + (asan ? std::string(asan) + ":" : std::string()) + asanOptions);
  // A test that restarts itself must look for the marker and do its real work then, or each child
  // would start another.
  env.push_back(std::string(marker) + "=1");
  std::vector<char*> envp;
  // Pointers are taken only once env is complete, since growing it could move the strings.
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string self = "/proc/self/exe", only = "--gtest_filter=" + filter;
  char* argv[] = {self.data(), only.data(), nullptr};
  pid_t child = 0;
  ASSERT_EQ(posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, envp.data()), 0);
  const auto end = std::chrono::steady_clock::now() + deadline;
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > end) {
      kill(child, SIGKILL);
      // Collects the killed child, which would otherwise stay as a zombie.
      waitpid(child, &status, 0);
      FAIL() << filter << " took longer than " << deadline.count() << " s";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(WIFEXITED(status)) << filter << " ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << filter;
}

}  // namespace fixture

#include "QVContentDICOM.h"
#include "IQVDataElement.h"
#include "QVContentXML.h"
#include "QVDicomDataset.h"
#include "QVException.h"
#include "QVImageInfo.h"
#include "QVScout.h"
#include "QVTagAddress.h"
#include "TQVFilename.h"
#include <dcmtk/dcmdata/dcdeftag.h>
#include <cstdio>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>

// Fields in the order they are written and read, with the tag each one is read
// from; the geometry, the scout flag and the file name have none.
struct QVContentDICOM::Field {
  TQVString QVContentDICOM::*value;
  const char* path;
  DcmTagKey tag;
};

namespace {
// Fields without a tag of their own.
const DcmTagKey kNoTag;

TQVString numberText(float value) { return TQVString(static_cast<double>(value)); }

std::string timeText(const struct timespec& time) {
  char nanoseconds[16];
  std::snprintf(nanoseconds, sizeof nanoseconds, "%09ld", static_cast<long>(time.tv_nsec));
  return std::to_string(static_cast<long long>(time.tv_sec)) + "." + nanoseconds;
}

// The regular file's stamp as an entry keeps it: size, modification time, change time
// and inode number; false when there is no regular file at the path.
bool stampOf(const TQVString& path, TQVString& size, TQVString& modified, TQVString& changed, TQVString& inode) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  size = TQVString(std::to_string(static_cast<unsigned long long>(info.st_size)));
  modified = TQVString(timeText(info.st_mtim));
  changed = TQVString(timeText(info.st_ctim));
  inode = TQVString(std::to_string(static_cast<unsigned long long>(info.st_ino)));
  return true;
}

// A time in whole seconds (a file system that keeps no finer one: a disc, a FAT stick) of
// the second of a finer time kept.
bool sameSecond(const std::string& now, const std::string& kept) {
  const size_t dot = now.find('.'), keptDot = kept.find('.');
  return dot != std::string::npos && dot == keptDot && now.compare(0, dot, kept, 0, keptDot) == 0 &&
         now.find_first_not_of('0', dot + 1) == std::string::npos;
}

// A copy or a replacement keeps size and modification time, never the change time and
// inode number: on a file system that keeps these. A read-only medium was made after its
// index (its files hold their own change times and numbers, and none can be replaced
// there); FAT and exFAT number a file anew at every mount and keep its creation time as
// change time; a FUSE file system numbers as its program likes.
bool keepsNodes(const TQVString& path) {
  struct statvfs volume {};
  if (statvfs(path.c_str(), &volume) == 0 && (volume.f_flag & ST_RDONLY)) return false;
  struct statfs system {};
  if (statfs(path.c_str(), &system) != 0) return false;
  constexpr long kMsdos = 0x4d44, kExfat = 0x2011BAB0, kFuse = 0x65735546;
  const long type = static_cast<long>(system.f_type);
  return type != kMsdos && type != kExfat && type != kFuse;
}
}  // namespace

const QVContentDICOM::Field QVContentDICOM::kFields[] = {
    {&QVContentDICOM::m_strPatientName, "patient/name", DCM_PatientName},
    {&QVContentDICOM::m_strPatientBirthDate, "patient/birthdate", DCM_PatientBirthDate},
    {&QVContentDICOM::m_strPatientID, "patient/id", DCM_PatientID},
    {&QVContentDICOM::m_strPatientSex, "patient/sex", DCM_PatientSex},
    {&QVContentDICOM::m_strStudyDescription, "study/description", DCM_StudyDescription},
    {&QVContentDICOM::m_strStudyDate, "study/studydate", DCM_StudyDate},
    {&QVContentDICOM::m_strStudyTime, "study/studytime", DCM_StudyTime},
    {&QVContentDICOM::m_strBodyPart, "study/bodypart", DCM_BodyPartExamined},
    {&QVContentDICOM::m_strStudyInstanceUID, "study/studyinstanceuid", DCM_StudyInstanceUID},
    {&QVContentDICOM::m_strStudyID, "study/studyid", DCM_StudyID},
    {&QVContentDICOM::m_strAccessionNumber, "study/accnumber", DCM_AccessionNumber},
    {&QVContentDICOM::m_strSeriesDescription, "series/description", DCM_SeriesDescription},
    {&QVContentDICOM::m_strSeriesDate, "series/seriesdate", DCM_SeriesDate},
    {&QVContentDICOM::m_strSeriesTime, "series/seriestime", DCM_SeriesTime},
    {&QVContentDICOM::m_strProtocolName, "series/protocolname", DCM_ProtocolName},
    {&QVContentDICOM::m_strSeriesInstanceUID, "series/seriesinstanceuid", DCM_SeriesInstanceUID},
    {&QVContentDICOM::m_strSeriesNumber, "series/seriesnumber", DCM_SeriesNumber},
    {&QVContentDICOM::m_strModality, "series/modality", DCM_Modality},
    {&QVContentDICOM::m_strImageComment, "image/comment", DCM_ImageComments},
    {&QVContentDICOM::m_strImageDate, "image/imagedate", DCM_ContentDate},
    {&QVContentDICOM::m_strImageTime, "image/imagetime", DCM_ContentTime},
    {&QVContentDICOM::m_strSOPInstanceUID, "image/sopinstanceuid", DCM_SOPInstanceUID},
    {&QVContentDICOM::m_strImageNumber, "image/imagenumber", DCM_InstanceNumber},
    {&QVContentDICOM::m_strImagePositionX, "image/impospatx", kNoTag},
    {&QVContentDICOM::m_strImagePositionY, "image/impospaty", kNoTag},
    {&QVContentDICOM::m_strImagePositionZ, "image/impospatz", kNoTag},
    {&QVContentDICOM::m_strOrientationRowX, "image/imorientrowx", kNoTag},
    {&QVContentDICOM::m_strOrientationRowY, "image/imorientrowy", kNoTag},
    {&QVContentDICOM::m_strOrientationRowZ, "image/imorientrowz", kNoTag},
    {&QVContentDICOM::m_strOrientationColX, "image/imorientcolx", kNoTag},
    {&QVContentDICOM::m_strOrientationColY, "image/imorientcoly", kNoTag},
    {&QVContentDICOM::m_strOrientationColZ, "image/imorientcolz", kNoTag},
    {&QVContentDICOM::m_strPixelSpacingX, "image/pixelspacingx", kNoTag},
    {&QVContentDICOM::m_strPixelSpacingY, "image/pixelspacingy", kNoTag},
    {&QVContentDICOM::m_strSliceLocation, "image/slicelocation", DCM_SliceLocation},
    {&QVContentDICOM::m_strScout, "image/scout", kNoTag},
    {&QVContentDICOM::m_strFileName, "image/filename", kNoTag},
    {&QVContentDICOM::m_strFileSize, "file/size", kNoTag},
    {&QVContentDICOM::m_strFileModified, "file/modified", kNoTag},
    {&QVContentDICOM::m_strFileChanged, "file/changed", kNoTag},
    {&QVContentDICOM::m_strFileInode, "file/inode", kNoTag},
};

QVContentDICOM::QVContentDICOM() = default;

QVContentDICOM::QVContentDICOM(const TQVString& path) {
  // Taken before the file is read: a file that changes meanwhile has another stamp than
  // its entry, and is read again.
  stampOf(path, m_strFileSize, m_strFileModified, m_strFileChanged, m_strFileInode);
  QVDicomDataset dataset{TQVFilename(path)};
  // A file without pixel data (a header alone, a presentation state) is no image.
  if (!dataset.hasPixelData()) throw QVException("No pixel data[" + path + "]");
  for (const Field& field : kFields) {
    if (field.tag == kNoTag) continue;
    const std::unique_ptr<IQVDataElement> element(
        dataset.getElement(QVTagAddress(field.tag.getGroup(), field.tag.getElement(), 0)));
    if (element) this->*field.value = element->getString();
  }

  // Geometry fields are set only once all three values are read; a value the
  // file has under neither of its tags leaves its own fields empty.
  try {
    QVImageInfo info;
    info.readFromDataset(dataset, QVDateTime(), 0, 0, 0, 0);
    float position[3] = {}, spacing[2] = {}, orientation[6] = {};
    const bool hasPosition = info.getImagePosition(position[0], position[1], position[2]);
    const bool hasSpacing = info.getPixelSpacing(spacing[0], spacing[1]);
    const bool hasOrientation =
        info.getImageOrientation(orientation[0], orientation[1], orientation[2], orientation[3],
                                 orientation[4], orientation[5]);
    if (hasPosition) {
      m_strImagePositionX = numberText(position[0]);
      m_strImagePositionY = numberText(position[1]);
      m_strImagePositionZ = numberText(position[2]);
    }
    if (hasOrientation) {
      m_strOrientationRowX = numberText(orientation[0]);
      m_strOrientationRowY = numberText(orientation[1]);
      m_strOrientationRowZ = numberText(orientation[2]);
      m_strOrientationColX = numberText(orientation[3]);
      m_strOrientationColY = numberText(orientation[4]);
      m_strOrientationColZ = numberText(orientation[5]);
    }
    if (hasSpacing) {
      m_strPixelSpacingX = numberText(spacing[0]);
      m_strPixelSpacingY = numberText(spacing[1]);
    }
  } catch (const std::exception&) {
  }

  m_strScout = QVScout(path).isScout() ? "1" : "0";
  m_strFileName = TQVFilename(path).getFileName();
  m_strFilePath = path;
}

QVContentDICOM::~QVContentDICOM() = default;

void QVContentDICOM::writeToDataset(IQVDataset* dataset, int position) {
  if (!dataset) return;
  const QVTagAddress entry("dicom", position);
  for (const Field& field : kFields)
    writeTextValue(dataset, entry + QVTagAddress(field.path, 0), this->*field.value);
}

QVContentDICOM::FileState QVContentDICOM::fileState(const TQVString& path) const {
  if (m_strFileSize.empty() || m_strFileModified.empty()) return FileState::Unstamped;
  TQVString size, modified, changed, inode;
  if (!stampOf(path, size, modified, changed, inode)) return FileState::Gone;
  if (size != m_strFileSize) return FileState::Changed;
  // A time in whole seconds against a finer one kept fits the same second (copied to a
  // file system of whole seconds since); change time and number are checked all the same
  // where the file system keeps them: a file rewritten in place may have its time set back.
  if (modified != m_strFileModified && !sameSecond(modified, m_strFileModified)) return FileState::Changed;
  // An entry of the earlier form keeps neither change time nor number: it is checked as
  // it was, by size and modification time.
  if (m_strFileChanged.empty() || m_strFileInode.empty()) return FileState::Fits;
  if (inode == m_strFileInode && changed == m_strFileChanged) return FileState::Fits;
  // A copy may have been put in its place, unless the file system cannot tell.
  return keepsNodes(path) ? FileState::Changed : FileState::Fits;
}

bool QVContentDICOM::readFromDataset(IQVDataset* dataset, const QVTagAddress& entry) {
  if (!dataset) return false;
  bool present = false;
  for (const Field& field : kFields) {
    const bool found = readTextValue(dataset, entry + QVTagAddress(field.path, 0), this->*field.value);
    if (field.value == &QVContentDICOM::m_strPatientName) present = found;
  }
  return present;
}

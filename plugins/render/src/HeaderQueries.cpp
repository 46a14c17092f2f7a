/*
 * Answers questions about a dataset's header: a record of patient, study and image fields, single
 * elements as text or integer, and the entries of a lookup table held in a sequence item. The
 * single-value and table queries check their arguments first, then turn the handle into a
 * RenderDataset, then look up the element, so the return code tells which of these stages failed.
 * Numbers held as text pass through one strict parser, which fillHeaderInfo answers with 0 on
 * failure and getInt with an error.
 */
#include "HeaderQueries.h"

#include "DicomText.h"
#include "QVDateText.h"
#include "RenderDataset.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcelem.h>
#include <dcmtk/dcmdata/dcitem.h>
#include <dcmtk/dcmdata/dcsequen.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace render {

namespace {

// The size comes from the array's type, so it cannot disagree with the field; a bare pointer does
// not compile here.
template <size_t N>
void put(char (&field)[N], const std::string& text) {
  copyText(field, N, text);
}

// The components of the first group of a person name.
std::string nameComponent(const std::string& name, size_t index) {
  // In "Last^First^Middle", index 1 starts at position 5 and ends before the next caret, giving
  // "First". Too few carets give an empty string.
  const std::string group = name.substr(0, name.find('='));
  size_t start = 0;
  for (size_t i = 0; i < index; ++i) {
    start = group.find('^', start);
    if (start == std::string::npos) return "";
    ++start;
  }
  return trim(group.substr(start, group.find('^', start) - start));
}

bool parseNumber(const std::string& text, double& value) {
  // Of several values only the first is read: "12\13" gives 12.
  const std::string t = trim(text.substr(0, text.find('\\')));
  if (t.empty()) return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtod(t.c_str(), &end);
  // The whole text must be a number, so "12a" fails. The output may already be written by then, so
  // callers must test the result before using it.
  return end && *end == '\0' && errno == 0 && std::isfinite(value);
}

}  // namespace

int16_t fillHeaderInfo(TDatasetHandle* handle, THeaderInfo* header, int32_t flags) {
  if (!header) return RL_ERR_ARGUMENT;
  std::unique_ptr<RenderDataset> own;
  RenderDataset* ds = nullptr;
  if (flags & RL_HEADER_CHECK_WHOLE) {
    // The separate parse is owned by this function, and ds points into it, so own has to live
    // until the last read.
    if (handle) own = RenderDataset::alone(handle->Bytes, handle->Size);
    ds = own.get();
  } else {
    ds = RenderDataset::of(handle);
  }
  if (!ds) return RL_ERR_NOT_DICOM;
  const std::string name = ds->text(DCM_PatientName);
  put(header->PatientID, ds->text(DCM_PatientID));
  put(header->PatientName, name);
  put(header->LastName, nameComponent(name, 0));
  put(header->FirstName, nameComponent(name, 1));
  put(header->Sex, ds->text(DCM_PatientSex));
  put(header->BirthDate, shownDateText(ds->text(DCM_PatientBirthDate)));
  put(header->Modality, ds->text(DCM_Modality));
  put(header->StudyDescription, ds->text(DCM_StudyDescription));
  put(header->StudyDate, shownDateText(ds->text(DCM_StudyDate)));
  double number = 0;
  // Unreadable numbers and those beyond 32767 either way become 0; a fraction is cut off, so 12.7
  // gives 12.
  header->HeaderValue =
      parseNumber(ds->text(DCM_AcquisitionNumber), number) && std::fabs(number) <= SHRT_MAX ? static_cast<int16_t>(number) : 0;
  header->ImageNumber = parseNumber(ds->text(DCM_InstanceNumber), number) ? static_cast<float>(number) : 0.0f;
  Uint16 value = 0;
  // The variable is shared by three reads, so each result counts only when its own read succeeded.
  header->Columns = ds->dataset().findAndGetUint16(DCM_Columns, value).good() ? value : 0;
  header->Rows = ds->dataset().findAndGetUint16(DCM_Rows, value).good() ? value : 0;
  header->BitsAllocated = ds->dataset().findAndGetUint16(DCM_BitsAllocated, value).good() ? value : 0;
  return (flags & RL_HEADER_CHECK_WHOLE) && ds->endsEarly() ? RL_WARN_INCOMPLETE : RL_OK;
}

int16_t getString(TDatasetHandle* handle, uint16_t group, uint16_t element, char* buffer, int32_t size) {
  if (!buffer || size < 1) return RL_ERR_ARGUMENT;
  RenderDataset* ds = RenderDataset::of(handle);
  if (!ds) return RL_ERR_NOT_DICOM;
  DcmElement* found = ds->find(group, element);
  if (!found) return RL_ERR_ABSENT;
  std::string value;
  if (!ds->text(found, value)) return RL_ERR_NOT_TEXT;
  value = trim(value);
  const size_t copied = copyText(buffer, static_cast<size_t>(size), value);
  if (value.empty()) return 0;
  // The count is capped at 32767 to fit the return type. A value that is not empty gives at least
  // 1, even when nothing was copied, so that 0 always means an empty value.
  return static_cast<int16_t>(copied == 0 ? 1 : (copied > SHRT_MAX ? SHRT_MAX : copied));
}

int16_t getInt(TDatasetHandle* handle, uint16_t group, uint16_t element, int32_t* value) {
  if (!value) return RL_ERR_ARGUMENT;
  RenderDataset* ds = RenderDataset::of(handle);
  if (!ds) return RL_ERR_NOT_DICOM;
  DcmElement* found = ds->find(group, element);
  if (!found) return RL_ERR_ABSENT;
  std::string text;
  double number = 0;
  if (!ds->text(found, text) || !parseNumber(text, number)) return RL_ERR_NOT_TEXT;
  // The range is tested before the cast, because casting a double outside it is undefined.
  // Fractions are cut toward zero: -3.9 gives -3.
  if (number < INT32_MIN || number > INT32_MAX) return RL_ERR_NOT_TEXT;
  *value = static_cast<int32_t>(number);
  return RL_OK;
}

int16_t getLookupTable(TDatasetHandle* handle, uint16_t group, uint16_t element, int32_t item, uint16_t* table,
                       int32_t* count, int32_t* bits) {
  // Negative items are refused here because DCMTK gives -1 a meaning of its own, the last item.
  if (!table || !count || !bits || item < 0) return RL_ERR_ARGUMENT;
  RenderDataset* ds = RenderDataset::of(handle);
  if (!ds) return RL_ERR_NOT_DICOM;
  DcmItem* entry = nullptr;
  if (ds->dataset().findAndGetSequenceItem(DcmTagKey(group, element), entry, item).bad() || !entry)
    return RL_ERR_ABSENT;
  const Uint16* descriptor = nullptr;
  unsigned long descriptorCount = 0;
  const Uint16* data = nullptr;
  unsigned long dataCount = 0;
  if (entry->findAndGetUint16Array(DCM_LUTDescriptor, descriptor, &descriptorCount).bad() || descriptorCount < 3 ||
      entry->findAndGetUint16Array(DCM_LUTData, data, &dataCount).bad() || !data)
    return RL_ERR_ABSENT;
  // A 16-bit descriptor writes 65536 entries as 0. That exceeds kMaxTableEntries, so such a table
  // ends in RL_ERR_TOO_LONG with a count of 0.
  const int32_t entries = descriptor[0] == 0 ? 65536 : descriptor[0];
  const int32_t depth = descriptor[2];
  if (entries > kMaxTableEntries) {
    *count = 0;
    return RL_ERR_TOO_LONG;
  }
  // With enough words, each holds one entry and any surplus is ignored. Otherwise 256 entries of 8
  // bits need 128 words, and a word 0x0201 gives 1, then 2.
  if (dataCount >= static_cast<unsigned long>(entries)) {
    for (int32_t i = 0; i < entries; ++i) table[i] = data[i];
  } else if (depth <= 8 && dataCount * 2 >= static_cast<unsigned long>(entries)) {
    // Two 8-bit entries packed into each 16-bit word, the first in the low byte.
    for (int32_t i = 0; i < entries; ++i)
      table[i] = static_cast<uint16_t>(i % 2 == 0 ? data[i / 2] & 0xFF : data[i / 2] >> 8);
  } else {
    return RL_ERR_ABSENT;
  }
  *count = entries;
  *bits = depth;
  return RL_OK;
}

}  // namespace render

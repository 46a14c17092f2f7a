/*
 * Loads DICOM files into the image store: reads the bytes, unwraps wrapped files, copies header
 * values into the store's records and converts each frame to a display bitmap. LoadSeries drives a
 * series through LoadImageInto, which sets the store's CurrentSeries and CurrentImage because
 * LoadFile takes its target from them. LoadFile runs UnwrapFile, QueryHeader and ConvertFrames in
 * that order, and ReadImageGeometry follows. Between images the sink lets other handlers run, so
 * records are looked up anew afterwards.
 */
#include "TImageLoader.h"

#include "CoreText.h"
#include "DicomTags.h"
#include "Guarded.h"
#include "MessageBox.h"
#include "StoreFile.h"
#include "SysUtils.h"
#include "TDicomUnwrapper.h"
#include "TImageStore.h"
#include "TRenderLibTable.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

static_assert(kLoadCannotOpen == kStoreFileCannotOpen && kLoadCannotSize == kStoreFileCannotSize &&
                  kLoadNoMemory == kStoreFileNoMemory,
              "loading passes the file-reading codes on");

namespace {

// Used while no sink is set, so FSink is never null and is called without a check.
ILoadSink NoLoadSink;

constexpr int32_t kShortText = 60;   // body part, description, numbers, spacing
constexpr int32_t kLongText = 120;   // UIDs and slice location
constexpr int32_t kGeometryText = 128;
constexpr int32_t kLutFunctionText = 31;
constexpr int32_t kFrameTimesText = 4096;  // Frame Time Vector: some hundred values
constexpr int32_t kLongestCineDelay = 500;  // the cine window's slowest setting
constexpr size_t kLutAreaEntries = 50000;  // 100,000 bytes
// GetReferenceString looks for class tags only in this many leading bytes; the value of a tag
// found there may lie beyond them.
constexpr uint64_t kReferenceWindow = 3000;
constexpr size_t kReferenceText = 255;
constexpr char kStorageClassPrefix[] = "1.2.840.10008.5.1.4.1.1";
constexpr int32_t kPetCentre = 4096;
constexpr int32_t kPetWidth = 8192;
constexpr int32_t kConvertFlags = 0x40;

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The number at the start of text in the C locale, as strtod reads it; 0 when
// there is none.
double leadingNumber(const std::string& text) {
  const std::string t = trim(text);
  const char* first = t.c_str();
  // from_chars takes a leading minus but no plus. Text after the number is ignored, so "+12.5 mm"
  // gives 12.5, and a value beyond the range of double gives 0.
  if (*first == '+') ++first;
  double value = 0;
  const auto [end, error] = std::from_chars(first, t.c_str() + t.size(), value);
  (void)end;
  return error == std::errc() && std::isfinite(value) ? value : 0;
}

// A whole value in the C locale, blanks removed; false when it is no number.
bool wholeNumber(std::string text, float& out) {
  // Spaces go wherever they stand, padding included; a tab or line break stays and makes the text
  // no number.
  text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
  const char* first = text.c_str();
  const char* last = first + text.size();
  if (first != last && *first == '+') ++first;
  double value = 0;
  const auto [end, error] = std::from_chars(first, last, value);
  if (error != std::errc() || end != last || first == last || !std::isfinite(value)) return false;
  out = static_cast<float>(value);
  return true;
}

// Converts the '\'-separated values into out[0..count-1]; the first value that
// is no number stops, the values before it stay. An empty text changes nothing.
void readValues(const std::string& text, float* out, size_t count) {
  if (text.empty()) return;
  size_t start = 0;
  for (size_t k = 0; k < count && start <= text.size(); ++k) {
    // For the last value find gives npos, which min turns into the end of the text; start then
    // passes the size and ends the loop. For "0.5\0.25" start runs through 0, 4 and 9.
    const size_t end = std::min(text.find('\\', start), text.size());
    if (!wholeNumber(text.substr(start, end - start), out[k])) return;
    start = end + 1;
  }
}

// A positive, finite number that is the whole text (blanks aside).
bool positiveNumber(const std::string& text, double& out) {
  float value = 0;
  if (!wholeNumber(text, value) || !(value > 0)) return false;
  out = value;
  return true;
}

// The mean step of a Frame Time Vector, whose first value (the first frame's) is 0;
// false with fewer than two values or a value that is no number. cut: the text may
// end in the middle of a value, which is then left out.
bool meanFrameStep(const std::string& text, bool cut, double& out) {
  std::vector<std::string> values;
  for (size_t start = 0; start <= text.size();) {
    const size_t end = std::min(text.find('\\', start), text.size());
    values.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  if (cut && !values.empty()) values.pop_back();
  if (values.size() < 2) return false;
  // The first value is skipped, so "0\33\34\33" gives 100 / 3, about 33.3 ms. A vector of zeros
  // ends with false, as a step of 0 is no usable delay.
  double sum = 0;
  for (size_t k = 1; k < values.size(); ++k) {
    float step = 0;
    if (!wholeNumber(values[k], step) || step < 0) return false;
    sum += step;
  }
  out = sum / static_cast<double>(values.size() - 1);
  return out > 0;
}

// A value of the file as text; empty when the query fails (its result in *result).
std::string queryText(const TRenderLibTable& lib, TDatasetHandle* file, const TDicomTag& tag, int32_t capacity,
                      int16_t* result = nullptr) {
  // The extra zero byte ends the text even when the call fills the whole capacity.
  std::vector<char> buffer(static_cast<size_t>(capacity) + 1, '\0');
  const int16_t r = lib.P_GetDOString(file, tag.Group, tag.Element, buffer.data(), capacity);
  if (result) *result = r;
  if (r < 0) return std::string();
  return FixedText(buffer.data(), static_cast<size_t>(capacity));
}

// atoi of a DICOM integer string, held to the int32 range.
int32_t integerOf(const std::string& text) {
  errno = 0;
  // strtoll stops at its own limits on overflow and clamp narrows the rest, so "99999999999" gives
  // 2147483647. Text without a leading number gives 0.
  const long long value = std::strtoll(text.c_str(), nullptr, 10);
  return static_cast<int32_t>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

int32_t truncated(float value) {
  // As a float INT32_MAX rounds up to 2147483648, so the comparison must be >= to keep out values
  // whose cast would overflow. These, NaN and the infinities give 0.
  if (!std::isfinite(value) || value <= static_cast<float>(INT32_MIN) || value >= static_cast<float>(INT32_MAX))
    return 0;
  return static_cast<int32_t>(value);
}

// ---- referenced UIDs in the raw bytes ----------------------------------------

bool tagAt(const uint8_t* bytes, uint64_t pos, uint16_t element) {
  // Matches group 0008 in little endian: element 0x1150 is the byte run 08 00 50 11. The caller
  // makes sure that four bytes can be read at pos.
  return bytes[pos] == 0x08 && bytes[pos + 1] == 0x00 && bytes[pos + 2] == (element & 0xFF) &&
         bytes[pos + 3] == (element >> 8);
}

bool isUpper(uint8_t c) { return c >= 'A' && c <= 'Z'; }

uint32_t little32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// ok says only that the tag and length fields lie inside the block. The value itself may run past
// the end, so whoever reads it has to bound it, as rawText does.
struct RawElement {
  bool ok = false;
  uint64_t valueStart = 0;
  uint64_t length = 0;
};

// The element whose tag starts at pos, little endian: explicit VR when two
// upper-case letters follow the tag, else implicit.
RawElement rawElement(const uint8_t* bytes, uint64_t size, uint64_t pos) {
  RawElement e;
  // Eight bytes are the shortest element head: the tag, then either a VR with a 16-bit length or a
  // 32-bit length alone.
  if (pos + 8 > size) return e;
  const uint8_t* p = bytes + pos;
  if (isUpper(p[4]) && isUpper(p[5])) {
    // These VRs have two reserved bytes after the VR and then a 32-bit length, so their value
    // starts 12 bytes after the tag instead of 8.
    static const char* const kLongForm[] = {"OB", "OD", "OF", "OL", "OV", "OW", "SQ",
                                            "SV", "UC", "UN", "UR", "UT", "UV"};
    const bool longForm = std::any_of(std::begin(kLongForm), std::end(kLongForm),
                                      [&](const char* vr) { return p[4] == vr[0] && p[5] == vr[1]; });
    if (longForm) {
      if (pos + 12 > size) return e;
      e.length = little32(p + 8);
      e.valueStart = pos + 12;
    } else {
      e.length = uint32_t{p[6]} | uint32_t{p[7]} << 8;
      e.valueStart = pos + 8;
    }
  } else {
    e.length = little32(p + 4);
    e.valueStart = pos + 8;
  }
  e.ok = true;
  return e;
}

// The value as text up to its first zero byte, at most 255 bytes, never beyond the block.
std::string rawText(const uint8_t* bytes, uint64_t size, const RawElement& e) {
  if (e.valueStart >= size) return std::string();
  // The smallest of the three bounds wins: a length of 0xFFFFFFFF with 100 bytes left in the block
  // reads 100, with 1000 left it reads 255.
  const size_t n = static_cast<size_t>(std::min<uint64_t>({e.length, kReferenceText, size - e.valueStart}));
  const char* first = reinterpret_cast<const char*>(bytes + e.valueStart);
  // A UID of odd length is padded with a zero byte, which strnlen leaves out.
  return std::string(first, strnlen(first, n));
}

}  // namespace

TImageLoader::TImageLoader(TImageStore& store, const TRenderLibTable& renderLib, std::string programFolder)
    : FStore(store), FLib(renderLib), FProgramFolder(std::move(programFolder)), FSink(&NoLoadSink) {}

void TImageLoader::SetSink(ILoadSink* sink) { FSink = sink ? sink : &NoLoadSink; }

// ---- a series ------------------------------------------------------------------

void TImageLoader::LoadSeries(ILoadViewport* viewport, int32_t slot, int32_t limit, std::vector<TLoadRow> rows) {
  TSeriesRecord* series = FStore.SeriesRecords(slot);
  if (!series) return;
  FStore.CurrentSeries = slot;
  FStore.CurrentImage = 0;
  size_t count = rows.size();
  // A limit of 0 or less means no limit: 500 rows with limit 200 load 200 images, with limit 0 all
  // 500, subject to kMaxSeriesImages.
  if (limit > 0) count = std::min(count, static_cast<size_t>(limit));
  count = std::min(count, static_cast<size_t>(kMaxSeriesImages));
  // The store may allocate fewer records than asked for, so the loop below also stops at this
  // number.
  const int32_t allocated = FStore.AllocImageRecords(slot, static_cast<int32_t>(count));
  series->EdgeEnhance = 0;
  series->EdgeDivisor = FStore.EdgeDivisorSetting;
  series->EdgeMatrixBase = FStore.EdgeMatrixBaseSetting;

  const size_t last = count == 0 ? 0 : count - 1;
  // The tries are shared by the whole series and not renewed per image. After a cancel they start
  // at 0, which keeps the dialog from appearing.
  int passwordTries = FPasswordCancelled ? 0 : TDicomUnwrapper::PasswordTries;
  for (size_t i = 0; i < count && static_cast<int32_t>(i) < allocated && !FSink->AbortRequested(); ++i) {
    // Images are numbered from 1 while rows count from 0, so rows[0] becomes image 1.
    const int32_t image = static_cast<int32_t>(i) + 1;
    // Another handler may have released the slot while the interface ran.
    series = FStore.SeriesRecords(slot);
    if (!series || !FStore.IsImageSlotUsed(slot, image)) break;
    // The count grows with the loop, so during the load it covers just the images reached so far.
    series->ImageCount = image;

    // Handlers that ran meanwhile may have moved CurrentSeries and CurrentImage.
    // An image that the content key does not decrypt asks for the password and is
    // loaded again; cancelling ends the asking until the user opens something anew.
    for (;;) {
      // LoadFile sets this only after the file has been read. Without the reset, a file that
      // cannot be read would keep the previous image's decrypt failure and ask for the password.
      FUnwrapResult = TDicomUnwrapper::UnwrapDone;
      LoadImageInto(slot, image, rows[i].FileName, rows[i].Identity);
      if (FUnwrapResult != TDicomUnwrapper::UnwrapDecryptFailed || passwordTries == 0) break;
      --passwordTries;
      bool given = false;
      guarded([&] { given = FSink->AskPassword(); });
      if (!given) {
        passwordTries = 0;
        FPasswordCancelled = true;
      }
      // The dialog let other handlers run.
      if (!FSink->LoadGoesOn(viewport)) return;
      // Without a password the error image that LoadFile put into the slot stays, and the series
      // goes on with the next row.
      if (!given || !FStore.IsImageSlotUsed(slot, image)) break;
    }
    guarded([&] { KeepParseIfShown(viewport, slot, image); });
    if (!HandleEvents(viewport)) return;

    TImageRecord* record = FStore.ImageRecords(slot, image);
    series = FStore.SeriesRecords(slot);
    if (!record || !series) break;
    // Image 1 decides for the whole series: if it is MR, CT or PT, the later images are selected
    // too, whatever their own modality.
    if (IsSliceModality(slot, 1)) {
      record->Selected = 1;
      if (i == 0) {
        series->ScoutAllLines = Settings.ScoutAllLines ? 1 : 0;
        if (viewport) viewport->SetScoutInImage(Settings.ScoutImageInImage);
        series->SliceSeries = 1;
      }
    }
    if (image == 1 && viewport) {
      record->Active = 1;
      // The first image becomes the reference for the scout lines, so RedrawScoutViewports below
      // already works with this series.
      FStore.ScoutRefSlot = slot;
      FStore.ScoutRefImage = 1;
    }
    if (rows[i].IsScout) series->ScoutSeries = 1;
    if (!HandleEvents(viewport)) return;

    if (viewport) {
      viewport->SetSeriesSlot(slot);
      viewport->UpdateScrollBar();
      if (image == 1) FSink->SelectViewport(viewport);
      // Scout lines are redrawn at images 1, 4, 7 and so on and at the last one; with 8 rows that
      // makes 1, 4, 7 and 8.
      if (i == last || i % 3 == 0) RedrawScoutViewports();
      if (i == 0) viewport->RedrawViewport();
      viewport->DrawLoadProgress();
      if (!HandleEvents(viewport)) return;
    }
  }
  // Also reached after an abort or with no rows, when the loop may not have given the viewport its
  // slot.
  if (viewport) {
    viewport->SetSeriesSlot(slot);
    viewport->UpdateScrollBar();
  }
}

bool TImageLoader::HandleEvents(ILoadViewport* viewport) {
  // Messages run first because their handlers can end the load. On false the callers return
  // without using the viewport again; on true they must fetch series and record pointers anew.
  FSink->ProcessMessages();
  return FSink->LoadGoesOn(viewport);
}

void TImageLoader::KeepParseIfShown(ILoadViewport* viewport, int32_t slot, int32_t image) {
  TDatasetHandle* file = FStore.FileMemory(slot, image);
  if (!file || !file->Parse) return;
  // The target viewport is asked on its own, so it counts even if the sink's list does not hold
  // it. The parsed dataset is freed only when none of them shows the image.
  bool shown = viewport && viewport->ShowsImage(slot, image);
  for (ILoadViewport* other : FSink->Viewports()) shown = shown || (other && other->ShowsImage(slot, image));
  if (!shown) FLib.P_FreeOffisDataset(file);
}

void TImageLoader::RedrawScoutViewports() {
  for (ILoadViewport* viewport : FSink->Viewports()) {
    if (!viewport) continue;
    const int32_t slot = viewport->SeriesSlot();
    const TSeriesRecord* series = FStore.SeriesRecords(slot);
    // Lines concern only viewports showing a scout series or one with scan lines for all images.
    if (!series || (!series->ScoutSeries && !series->ScanLinesAllImages)) continue;
    // The reference series gets no lines of its own unless its viewport forces them.
    if (slot != FStore.ScoutRefSlot || viewport->ForceScoutLines()) viewport->RedrawScoutLines();
  }
}

// ---- one file ----------------------------------------------------------------

int32_t TImageLoader::LoadImageFile(const std::string& path, uint64_t& size) { return LoadFile(path, size, false); }

int32_t TImageLoader::LoadImageInto(int32_t slot, int32_t image, const std::string& path,
                                    const TFileIdentity& expected) {
  int32_t result = kLoadCannotOpen;
  guarded([&] {
    FStore.CurrentSeries = slot;
    FStore.CurrentImage = image;
    uint64_t size = 0;
    result = LoadFile(path, size, false, expected);
  });
  // Geometry comes after the load because it uses the Reduced flag and the header, both filled by
  // QueryHeader. It runs even when the load has failed.
  guarded([&] { ReadImageGeometry(slot, image); });
  FStore.BuildOverlayTexts(slot, image, false);
  FStore.BuildOverlayTexts(slot, image, true);
  return result;
}

int TImageLoader::UnwrapFile(int32_t slot, int32_t image) {
  TDatasetHandle* file = FStore.FileMemory(slot, image);
  // The query parses the file, which the queries after it use.
  bool wrapped = false;
  guarded([&] { wrapped = TDicomUnwrapper::IsWrapperClass(QueryText(file, DicomTag::SOPClassUID, kLongText).c_str()); });
  // UnwrapDone therefore also stands for a file that had nothing to unwrap.
  if (!wrapped) return TDicomUnwrapper::UnwrapDone;
  // The class query parsed the wrapper; that parse has to go before UnwrapStoreFile works on the
  // same slot, or later queries could answer from the wrapper.
  FLib.P_FreeOffisDataset(file);
  return UnwrapStoreFile(FStore, slot, image,
                         TDicomUnwrapper::ForContentKey({FLib.Entries.P_GetDOString, FLib.Entries.P_FreeOffisDataset}));
}

void TImageLoader::LoadErrorImage(int32_t slot, int32_t image) {
  if (TImageRecord* record = FStore.ImageRecords(slot, image)) record->ErrorImage = 1;
  FStore.ReleaseFileMemory(slot, image);
  // LoadFile takes its target from these two, and handlers may have moved them since.
  FStore.CurrentSeries = slot;
  FStore.CurrentImage = image;
  uint64_t size = 0;
  // "/opt/app" and "/opt/app/" both give "/opt/app/"; an empty folder stays empty, so the name is
  // used as it stands.
  const std::string folder =
      FProgramFolder.empty() || FProgramFolder.back() == '/' ? FProgramFolder : FProgramFolder + "/";
  // With true, LoadFile leaves the ErrorImage flag set and skips unwrapping and the identity
  // check, and ConvertFrames does not call back here. That keeps a broken error image from
  // recursing.
  LoadFile(folder + Settings.ErrorImageName, size, true);
}

int32_t TImageLoader::LoadFile(const std::string& path, uint64_t& size, bool errorImage,
                               const TFileIdentity& expected) {
  // The target is copied at once, so the steps below keep to one image even if the store's current
  // pair moves. Callers must set the pair first.
  const int32_t slot = FStore.CurrentSeries;
  const int32_t image = FStore.CurrentImage;
  const int32_t read = ReadFileIntoStore(FStore, slot, image, path, size);
  // A read failure passes its code on and leaves header, frames and the ErrorImage flag untouched
  // by this method.
  if (read != kStoreFileOk) return read;
  if (!errorImage) {
    // The file may stand where the error image stood before.
    if (TImageRecord* record = FStore.ImageRecords(slot, image)) record->ErrorImage = 0;
    FUnwrapResult = UnwrapFile(slot, image);
    if (FUnwrapResult != TDicomUnwrapper::UnwrapDone) {
      LoadErrorImage(slot, image);
      // The error image now fills the slot, so this counts as loaded; LoadSeries learns of the
      // failure from FUnwrapResult.
      return kLoadOk;
    }
    // Another file at the row's path (another patient's disc, a file replaced since it was
    // listed) is never shown as the row's image.
    // It is listed as what it holds.
    if (expected.Known && TFileIdentity::Read(FLib, FStore.FileMemory(slot, image)).differs(expected)) {
      // The handle is fetched and its parse freed while the store still holds the file; after the
      // release it could no longer be asked for.
      FLib.P_FreeOffisDataset(FStore.FileMemory(slot, image));
      FStore.ReleaseFileMemory(slot, image);
      guarded([&] { FSink->FileHoldsOther(path); });
      return kLoadCannotOpen;
    }
  }

  FLib.P_GetDOImVrLittleEndian(FStore.FileMemory(slot, image));
  // Must precede ConvertFrames, which reads the frame count, modality and bit depth set here.
  QueryHeader(slot, image, errorImage);
  if (TFrameBitmaps* frames = FStore.FrameBitmaps(slot, image)) frames->Path = path;
  ConvertFrames(slot, image, errorImage);
  // Comes last, when the frames have been converted and their pixels exist.
  FStore.UpdateMemoryCharge(slot, image);
  return kLoadOk;
}

std::string TImageLoader::QueryText(TDatasetHandle* file, const TDicomTag& tag, int32_t capacity,
                                    int16_t* result) const {
  return queryText(FLib, file, tag, capacity, result);
}

void TImageLoader::ReadSpacing(const TRenderLibTable& lib, TDatasetHandle* file, float& row, float& column) {
  std::string spacing;
  guarded([&] {
    int16_t r = 0;
    spacing = queryText(lib, file, DicomTag::PixelSpacing, kGeometryText, &r);
    // The fallback depends on the query's result, not on the text: a Pixel Spacing that is present
    // but empty leaves both values as they were.
    if (r < 0) spacing = queryText(lib, file, DicomTag::ImagerPixelSpacing, kGeometryText);
  });
  // Starting from the caller's values keeps whatever the file does not give: "0.5\x" changes the
  // row spacing and leaves the column.
  float spacings[2] = {row, column};
  readValues(spacing, spacings, 2);
  row = spacings[0];
  column = spacings[1];
}

int32_t TImageLoader::CineDelayOf(const TRenderLibTable& lib, TDatasetHandle* file) {
  // Sources are tried in a fixed order: recommended display rate, frame time, frame time vector,
  // cine rate. The first usable one wins, and -1 means that none was. Rates turn into
  // milliseconds, so 25 frames a second give 40.
  double ms = 0, rate = 0;
  const auto text = [&](const TDicomTag& tag, int32_t capacity) { return queryText(lib, file, tag, capacity); };
  if (positiveNumber(text(DicomTag::RecommendedDisplayFrameRate, kShortText), rate)) {
    ms = 1000 / rate;
  } else if (!positiveNumber(text(DicomTag::FrameTime, kShortText), ms)) {
    const std::string steps = text(DicomTag::FrameTimeVector, kFrameTimesText);
    // A text of 4095 characters or more may have been cut at the capacity, so its last value is
    // left out of the mean.
    const bool cut = steps.size() + 1 >= static_cast<size_t>(kFrameTimesText);
    if (!meanFrameStep(steps, cut, ms)) {
      if (!positiveNumber(text(DicomTag::CineRate, kShortText), rate)) return -1;
      ms = 1000 / rate;
    }
  }
  // One frame a second would be 1000 ms and is held to 500. A rate of 3000 rounds to 0, which
  // differs from the -1 for no recorded delay.
  return static_cast<int32_t>(std::lround(std::clamp(ms, 0.0, static_cast<double>(kLongestCineDelay))));
}

void TImageLoader::QueryHeader(int32_t slot, int32_t image, bool errorImage) {
  TDatasetHandle* file = FStore.FileMemory(slot, image);
  THeaderInfo* header = FStore.HeaderInfos(slot, image);
  TImageRecord* record = FStore.ImageRecords(slot, image);
  TSeriesRecord* series = FStore.SeriesRecords(slot);
  if (!record || !header) return;

  // A value whose query fails stays absent and leaves its field as it was.
  struct Value {
    std::string text;
    bool present = false;
  };
  Value bodyPart, description, seriesNumber, acquisitionNumber, seriesUid, spacing;
  Value sopUid, frameOfReferenceUid, studyUid, sliceLocation;
  int32_t frames = 0;
  auto query = [&](Value& v, const TDicomTag& tag, int32_t capacity) {
    int16_t r = 0;
    v.text = QueryText(file, tag, capacity, &r);
    v.present = r >= 0;
  };
  guarded([&] {
    FLib.P_GetDOHeaderInfoEx(file, header, 0);
    query(bodyPart, DicomTag::BodyPartExamined, kShortText);
    query(description, DicomTag::SeriesDescription, kShortText);
    query(seriesNumber, DicomTag::SeriesNumber, kShortText);
    query(acquisitionNumber, DicomTag::AcquisitionNumber, kShortText);
    query(seriesUid, DicomTag::SeriesInstanceUID, kLongText);
    query(spacing, DicomTag::PixelSpacing, kShortText);
    // Here an empty Pixel Spacing leads to the fallback as well as a failed query.
    if (!spacing.present || spacing.text.empty()) query(spacing, DicomTag::ImagerPixelSpacing, kShortText);
    query(sopUid, DicomTag::SOPInstanceUID, kLongText);
    query(frameOfReferenceUid, DicomTag::FrameOfReferenceUID, kLongText);
    query(studyUid, DicomTag::StudyInstanceUID, kLongText);
    query(sliceLocation, DicomTag::SliceLocation, kLongText);
    FLib.P_GetDOInt(file, DicomTag::NumberOfFrames.Group, DicomTag::NumberOfFrames.Element, &frames);
  });
  // Set beforehand, so a failing query cannot leave the delay of the file that was here before.
  record->RecordedCineDelay = -1;
  guarded([&] { record->RecordedCineDelay = CineDelayOf(FLib, file); });

  // A reduced image: its UID carries the prefix "33." and its spacings are a quarter.
  if (sopUid.present) {
    std::string& uid = sopUid.text;
    record->Reduced = uid.compare(0, 2, "33") == 0 ? 1 : 0;
    if (record->Reduced) uid.erase(0, std::min<size_t>(3, uid.size()));
    else if (uid.compare(0, 2, "3.") == 0) uid.erase(0, 2);
    record->SopInstanceUid = uid;
  }
  // For a reduced image "0.125\0.125" gives 0.125 * 4 = 0.5. A missing spacing gives 0.
  record->PixelSpacing = ParsePixelSpacing(spacing.text) * (record->Reduced ? 4.0f : 1.0f);
  if (description.present && LowerCase(trim(description.text)) == "patient protocol") record->PatientProtocol = 1;

  // The error image belongs to no series: the series keeps what its own files gave.
  if (series && !errorImage) {
    if (bodyPart.present) series->BodyPart = bodyPart.text;
    if (description.present) series->Description = description.text;
    if (seriesNumber.present) series->SeriesNumber = integerOf(seriesNumber.text);
    if (acquisitionNumber.present) series->AcquisitionNumber = integerOf(acquisitionNumber.text);
    // SeriesNumber has to be stored first, because it replaces a missing UID: number 7 gives "7".
    // If the file has neither, a UID the series already holds stays.
    if (seriesUid.present && !seriesUid.text.empty()) series->SeriesUid = seriesUid.text;
    else if (seriesNumber.present || series->SeriesUid.empty())
      series->SeriesUid = std::to_string(series->SeriesNumber);
  }
  if (sliceLocation.present) record->SliceLocation = leadingNumber(sliceLocation.text);
  record->CurrentFrame = 0;
  if (studyUid.present) record->StudyInstanceUid = studyUid.text;
  if (frameOfReferenceUid.present) record->FrameOfReferenceUid = frameOfReferenceUid.text;

  try {
    // The call also refills the record's ReferencedUids; the string it returns is the first of
    // them, or empty.
    record->ReferenceUid = GetReferenceString(file, slot, image);
  } catch (...) {
    MessageBox(nullptr, "GetReferenceString Exception", "", 0);
  }
  // Without a Number of Frames value frames is still 0, and the maximum makes that one frame, so
  // ConvertFrames has something to convert.
  FStore.SetFrameCount(slot, image, std::max(frames, 1));
}

void TImageLoader::AttachVoiLut(int32_t slot, int32_t image) {
  TDatasetHandle* file = FStore.FileMemory(slot, image);
  int16_t r = 0;
  const std::string function = QueryText(file, DicomTag::VOILUTFunction, kLutFunctionText, &r);
  // A result of 0 ends here too, unlike in QueryHeader, where only negative results count as
  // absent.
  if (r <= 0) return;
  // The buffer is shared between images, so entries of an earlier table are cleared first.
  FLutArea.assign(kLutAreaEntries, 0);
  int32_t count = 0, bits = 0;
  const int16_t seq = FLib.P_GetDOSeq(file, DicomTag::VOILUTSequence.Group, DicomTag::VOILUTSequence.Element, 0,
                                      FLutArea.data(), &count, &bits);
  // Only a sigmoid function takes the table along. The count is held to the buffer's size before
  // AttachVoiLut is given that many entries.
  if (LowerCase(function) != "sigmoid" || seq < 0 || count <= 0 || static_cast<size_t>(count) > kLutAreaEntries)
    return;
  FStore.AttachVoiLut(slot, image, FLutArea.data(), count, bits);
}

void TImageLoader::ConvertFrames(int32_t slot, int32_t image, bool errorImage) {
  guarded([&] { AttachVoiLut(slot, image); });
  for (int32_t f = 0;; ++f) {
    // Fetched again for each frame, because LoadErrorImage below reloads the same slot and can
    // change the records and the frame count.
    TImageRecord* record = FStore.ImageRecords(slot, image);
    TFrameBitmaps* frames = FStore.FrameBitmaps(slot, image);
    THeaderInfo* header = FStore.HeaderInfos(slot, image);
    TWindowParams* window = FStore.WindowParams(slot, image);
    TConvertParams* convert = FStore.ConvertParams(slot, image);
    if (!record || !frames || !header || !window || !convert || f >= record->FrameCount) return;
    TDisplayBitmap* bitmap = frames->Frame(f);
    TDatasetHandle* file = FStore.FileMemory(slot, image);
    const std::string modality = upper(FixedText(header->Modality, sizeof header->Modality));

    convert->Rotation = convert->Mirrored = convert->Inverted = 0;
    convert->Flags = kConvertFlags;
    convert->Frame = f;
    window->FirstConversion = 1;
    window->IsCR = modality == "CR" ? 1 : 0;

    guarded([&] { FLib.PV_DO2LEAD(file, bitmap, convert, window); });
    // A 16-bit PET image whose centre and width are both still 0 after the first conversion gets
    // 4096 and 8192, a window from 0 to 8192.
    if (modality == "PT" && window->Centre == 0 && window->Width == 0 && header->BitsAllocated == 16) {
      window->Centre = kPetCentre;
      window->Width = kPetWidth;
    }
    // Recorded after the PET default but before zeros are replaced: a file without a window keeps
    // 0 here, while the conversion below works with 1.
    record->FileCentre = window->Centre;
    record->FileWidth = window->Width;
    record->BitmapColumns = header->Columns;
    record->BitmapRows = header->Rows;
    if (window->Width == 0) window->Width = 1;
    if (window->Centre == 0) window->Centre = 1;

    // An exception from the call counts as a failed conversion and takes the same path as a
    // negative result.
    int16_t r = kRenderCallFailed;
    try {
      r = FLib.P_ChangeCW(file, bitmap, convert, window);
    } catch (...) {
      r = kRenderCallFailed;
    }
    record->Converted = 1;

    // Only the first frame decides on the error image; a failure in a later frame is passed over.
    // An incomplete image is kept as far as it was converted.
    if (r < 0 && r != RL_WARN_INCOMPLETE && f == 0) {
      record->ErrorImage = 1;
      // The error image itself is loaded without this fallback: if it fails
      // too, the image stays empty.
      if (errorImage) return;
      // This runs ConvertFrames again for the error image. The loop here then goes on with f = 1
      // against the new frame count and ends at once if that is 1.
      LoadErrorImage(slot, image);
    }
  }
}

// ---- geometry and references ---------------------------------------------------

void TImageLoader::ReadImageGeometry(int32_t slot, int32_t image) {
  TImageRecord* record = FStore.ImageRecords(slot, image);
  if (!record) return;
  TDatasetHandle* file = FStore.FileMemory(slot, image);
  std::string position, orientation;
  int32_t rows = record->Rows, columns = record->Columns;  // kept when the query fails
  guarded([&] {
    position = QueryText(file, DicomTag::ImagePositionPatient, kGeometryText);
    int16_t r = 0;
    orientation = QueryText(file, DicomTag::ImageOrientationPatient, kGeometryText, &r);
    // The orientation query decides for both values, so position and orientation come from the
    // same pair of attributes and are not mixed.
    if (r < 0) {
      position = QueryText(file, DicomTag::ImagePosition, kGeometryText);
      orientation = QueryText(file, DicomTag::ImageOrientation, kGeometryText);
    }
  });
  ReadSpacing(FLib, file, record->SpacingRow, record->SpacingColumn);
  guarded([&] { FLib.P_GetDOInt(file, DicomTag::Rows.Group, DicomTag::Rows.Element, &rows); });
  guarded([&] { FLib.P_GetDOInt(file, DicomTag::Columns.Group, DicomTag::Columns.Element, &columns); });

  // Entries the text does not supply keep their old values: "10\20\x" changes the first two and
  // leaves the third.
  readValues(position, record->ImagePosition, 3);
  readValues(orientation, record->ImageOrientation, 6);
  // QueryHeader scaled only PixelSpacing; the row and column spacings read above need their own
  // factor, so 0.125 becomes 0.5.
  if (record->Reduced) {
    record->SpacingRow *= 4;
    record->SpacingColumn *= 4;
  }
  record->Rows = static_cast<int16_t>(rows);
  record->Columns = static_cast<int16_t>(columns);
  if (const THeaderInfo* header = FStore.HeaderInfos(slot, image)) {
    record->ImageNumber = truncated(header->ImageNumber);
    record->HeaderValue = header->HeaderValue;
  }
  // The file may be another one now: its labels are read anew while it is parsed.
  record->OrientationRead = 0;
  guarded([&] { OrientationLabels(slot, image); });
}

const TOrientationLabels* TImageLoader::OrientationLabels(int32_t slot, int32_t image) {
  TImageRecord* record = FStore.ImageRecords(slot, image);
  if (!record) return nullptr;
  TDatasetHandle* file = FStore.FileMemory(slot, image);
  // The answer is kept in the record, a failing result code included, so later calls do not ask
  // the library again. Without a file nothing is marked as read, and a later call tries again.
  if (!record->OrientationRead && file) {
    TOrientationLabels labels;
    char text[256] = {};
    labels.Result = FLib.P_GetPatOrientation(file, labels.Labels, text);
    // The last byte is forced to zero so that the labels end inside the array whatever the call
    // wrote.
    labels.Labels[sizeof labels.Labels - 1] = '\0';
    record->Orientation = labels;
    record->OrientationRead = 1;
  }
  return &record->Orientation;
}

bool TImageLoader::OrientationLabelsDiffer(int32_t slotA, int32_t imageA, int32_t slotB, int32_t imageB) {
  const TOrientationLabels* a = OrientationLabels(slotA, imageA);
  const TOrientationLabels* b = OrientationLabels(slotB, imageB);
  // Labels that are missing or could not be read count as different, so false means that both sets
  // were read and agree.
  if (!a || !b || a->Result != 0 || b->Result != 0) return true;
  // Only the first letter of each of the four labels counts: "LA" and "LP" agree, "LA" and "AL" do
  // not.
  for (int k = 0; k < 4; ++k)
    if (a->Label(k)[0] != b->Label(k)[0]) return true;
  return false;
}

bool TImageLoader::IsSliceModality(int32_t slot, int32_t image) {
  const THeaderInfo* header = FStore.HeaderInfos(slot, image);
  if (!header) return false;
  // The field has a fixed size, which bounds the read; upper case lets "ct" pass as CT.
  const std::string modality = upper(FixedText(header->Modality, sizeof header->Modality));
  return modality == "MR" || modality == "CT" || modality == "PT";
}

float TImageLoader::ParsePixelSpacing(const std::string& text) {
  const std::string t = trim(text);
  // Trimming first keeps end padding from passing as a separator. "0.5\0.4" gives 0.5, while a
  // single "0.5" has no separator and gives 0.
  const size_t separator = t.find_first_of("\\/ ");
  if (separator == std::string::npos) return 0;
  return static_cast<float>(leadingNumber(t.substr(0, separator)));
}

// Scans the raw bytes for a Referenced SOP Class UID (0008,1150) with a storage class value and
// takes the Referenced SOP Instance UID (0008,1155) directly behind it. With a record, the UIDs
// found go into ReferencedUids and the first is returned. With slot -1 the store is left alone and
// the first one found is returned at once.
std::string TImageLoader::GetReferenceString(const TDatasetHandle* file, int32_t slot, int32_t image) {
  TImageRecord* record = slot == -1 ? nullptr : FStore.ImageRecords(slot, image);
  // Cleared before the early return, so a slot without file bytes does not keep the UIDs of an
  // earlier file.
  if (record) record->ReferencedUids.clear();
  if (!file || !file->Bytes) return std::string();
  const uint8_t* bytes = file->Bytes;
  const uint64_t size = file->Size;
  const uint64_t window = std::min(size, kReferenceWindow);
  const size_t prefix = sizeof kStorageClassPrefix - 1;

  uint64_t pos = 0;
  // The bound covers the four bytes tagAt reads, since window never exceeds size.
  while (pos + 4 <= window) {
    if (!tagAt(bytes, pos, 0x1150)) {
      ++pos;
      continue;
    }
    const RawElement classUid = rawElement(bytes, size, pos);
    std::string text = classUid.ok && classUid.length ? rawText(bytes, size, classUid) : std::string();
    // The four tag bytes can turn up by chance inside other data; the prefix test rejects such a
    // match and the scan moves on by one byte.
    if (text.compare(0, prefix, kStorageClassPrefix) != 0) {
      ++pos;
      continue;
    }
    // With the tag at 100, a short-form head and a length of 26, the value starts at 108 and
    // resume is 134, where the instance UID's tag is expected.
    uint64_t resume = classUid.valueStart + classUid.length;
    const uint64_t next = resume;
    // Checked against the whole block and not the window, so a pair that begins near the window's
    // end is still read.
    if (next + 4 <= size && tagAt(bytes, next, 0x1155)) {
      const RawElement instanceUid = rawElement(bytes, size, next);
      if (!instanceUid.ok || instanceUid.length == 0) {
        ++pos;
        continue;
      }
      text = rawText(bytes, size, instanceUid);
      resume = instanceUid.valueStart + instanceUid.length;
    }
    // When no instance UID follows, text still holds the class UID, and that is what gets recorded
    // or returned.
    if (text.size() >= 2) {
      if (!record) {
        // A slot other than -1 without a record collects nothing, and the result is empty.
        if (slot == -1) return text;
      } else {
        record->ReferencedUids.push_back(text);
      }
    }
    // Jumps behind the elements just read, so their values are not scanned again; a length that
    // leads past the window ends the loop.
    pos = std::max(resume, pos + 1);
  }
  return record && !record->ReferencedUids.empty() ? record->ReferencedUids.front() : std::string();
}

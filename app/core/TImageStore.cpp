/*
 * Keeps loaded images in one flat table of entries and frees them with their files, bitmaps and
 * lookup tables. An image starts when AllocImageRecords makes its records; AllocFileMemory,
 * SetFrameCount and AttachVoiLut then add the large parts, and BuildOverlayTexts the texts.
 * Methods that change what an entry holds end in Recharge or ReleaseEntry, so FMemoryUsed stays
 * the sum of the entries' Charged values, against which FitsMemoryBudget tests new requests.
 * Releasing a series resets its record, frees its images and only then tells the sinks. AllocStore
 * has to run before slots are used, as it makes the series records and scout buffers.
 */
#include "TImageStore.h"

#include "CoreText.h"
#include "MemoryShare.h"
#include "OverlayTexts.h"
#include "QVReportPatient.h"

#include <malloc.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

namespace {

// Stands in while no sink is set, so Notify can call through FSink without a null test.
IStoreSink NoStoreSink;

// The records of one image before anything is loaded into them.
constexpr uint64_t kRecordBytes = sizeof(TFrameBitmaps) + sizeof(TDisplayBitmap) + sizeof(THeaderInfo) +
                                  sizeof(TWindowParams) + sizeof(TConvertParams) + sizeof(TImageRecord);

// AttachVoiLut refuses a longer table as a bad argument; it does not shorten it.
constexpr int32_t kMaxVoiLutEntries = 50000;

// Hands the heap's free pages back to the system once a series has freed memory:
// its file blocks and bitmaps lie between blocks still in use, where the heap
// itself only ever gives back its top.
void giveBackFreedMemory(uint64_t usedBefore, uint64_t usedAfter) {
  // The trim is skipped when nothing was freed, for example when an empty slot is freed before a
  // load.
  if (usedAfter < usedBefore) malloc_trim(0);
}

// A header gives every field, empty or not.
QVReportPatient patientOfHeader(const THeaderInfo& header) {
  return QVReportPatient(HeaderPatientName(header), FixedText(header.BirthDate, sizeof header.BirthDate),
                         FixedText(header.PatientID, sizeof header.PatientID), true);
}

}  // namespace

// The table gets its full 200 * 1200 = 240000 empty entries here and is not resized later, so
// entry pointers stay valid for the store's life.
TImageStore::TImageStore()
    : FEntries(static_cast<size_t>(kStoreSlots) * kStoreImages),
      FMemoryBudget(MachineMemoryShare()),
      FSink(&NoStoreSink) {}

// The members' own destructors would not be enough: the VOI tables are raw pointers, and the
// rendering library has to drop its parses while RenderEntries and the file blocks still exist.
TImageStore::~TImageStore() { ClearStore(); }

void TImageStore::SetSink(IStoreSink* sink) { FSink = sink ? sink : &NoStoreSink; }

void TImageStore::AddSink(IStoreSink* sink) {
  if (sink && std::find(FSinks.begin(), FSinks.end(), sink) == FSinks.end()) FSinks.push_back(sink);
}

void TImageStore::RemoveSink(IStoreSink* sink) { FSinks.erase(std::remove(FSinks.begin(), FSinks.end(), sink), FSinks.end()); }

// The set sink hears a call first, then the added ones in the order they were added. A sink must
// not add or remove sinks from within the call, because that would invalidate the running loop
// over FSinks.
template <class F>
void TImageStore::Notify(F&& call) {
  call(*FSink);
  for (IStoreSink* sink : FSinks) call(*sink);
}

// The one place where positions are checked and turned into an index: slot 2, image 5 is entry 2 *
// 1200 + 5 = 2405. The check on image matters as much as the one on slot, since image 1200 would
// otherwise land on image 0 of the next slot.
TImageStore::TStoreEntry* TImageStore::Entry(int32_t slot, int32_t image) {
  if (slot < 0 || slot >= kStoreSlots || image < 0 || image >= kStoreImages) return nullptr;
  return &FEntries[static_cast<size_t>(slot) * kStoreImages + static_cast<size_t>(image)];
}

// The cast is sound because the other overload only computes an address and changes nothing.
const TImageStore::TStoreEntry* TImageStore::Entry(int32_t slot, int32_t image) const {
  return const_cast<TImageStore*>(this)->Entry(slot, image);
}

// ---- records ---------------------------------------------------------------

bool TImageStore::AllocEntry(TStoreEntry& entry) {
  // All five records or none: ReleaseEntry drops those already made when a later one fails. This
  // is why a present Record can stand for the whole entry elsewhere. The file block is not part of
  // this; AllocFileMemory adds it.
  try {
    entry.Frames = std::make_unique<TFrameBitmaps>();
    entry.Header = std::make_unique<THeaderInfo>();
    entry.Window = std::make_unique<TWindowParams>();
    entry.Convert = std::make_unique<TConvertParams>();
    entry.Record = std::make_unique<TImageRecord>();
  } catch (const std::bad_alloc&) {
    ReleaseEntry(entry);
    return false;
  }
  Recharge(entry);
  return true;
}

void TImageStore::ReleaseFile(TStoreEntry& entry) {
  // The library goes first, while the handle and the bytes it parsed in place are still there;
  // freeing the block earlier would leave its parse pointing at freed memory.
  if (entry.File && RenderEntries.P_FreeOffisDataset) RenderEntries.P_FreeOffisDataset(entry.File.get());
  entry.File.reset();
  entry.FileBytes.reset();
}

// Works on a partly filled or empty entry and may run twice, as Charged is back at 0 after the
// first time. The VOI table needs its own delete[] before the window record goes, since that
// record holds it by raw pointer.
void TImageStore::ReleaseEntry(TStoreEntry& entry) {
  entry.Frames.reset();  // frees the frames' pixels
  entry.Record.reset();
  ReleaseFile(entry);
  entry.Header.reset();
  if (entry.Window) delete[] entry.Window->VoiLutData;
  entry.Window.reset();
  entry.Convert.reset();
  FMemoryUsed -= entry.Charged;
  entry.Charged = 0;
}

// Counts the entry afresh and swaps the new sum for the old one, so calling it too often does no
// harm: with 10000 bytes used, an entry charged 1000 that now holds 1500 gives 10500. Overlay
// items count by their structure size only, without the text they hold.
void TImageStore::Recharge(TStoreEntry& entry) {
  uint64_t bytes = 0;
  if (entry.File) bytes += sizeof(TDatasetHandle) + entry.File->Size;
  if (entry.Frames)
    bytes += sizeof(TFrameBitmaps) + static_cast<uint64_t>(entry.Frames->Count()) * sizeof(TDisplayBitmap) +
             entry.Frames->PixelBytes();
  if (entry.Header) bytes += sizeof(THeaderInfo);
  if (entry.Window) {
    bytes += sizeof(TWindowParams);
    // The extra entry is the zero that AttachVoiLut allocates behind the table.
    if (entry.Window->VoiLutData && entry.Window->VoiLutCount > 0)
      bytes += (static_cast<uint64_t>(entry.Window->VoiLutCount) + 1) * sizeof(uint16_t);
  }
  if (entry.Convert) bytes += sizeof(TConvertParams);
  if (entry.Record)
    bytes += sizeof(TImageRecord) +
             (entry.Record->ScreenOverlay.Items.size() + entry.Record->PrintOverlay.Items.size()) * sizeof(TOverlayItem);
  FMemoryUsed = FMemoryUsed - entry.Charged + bytes;
  entry.Charged = bytes;
}

// Starts at 1 so that the scratch image 0 survives. The slot must be in range, as the entry is
// used without a null test.
void TImageStore::ReleaseImages(int32_t slot) {
  for (int32_t image = 1; image < kStoreImages; ++image) ReleaseEntry(*Entry(slot, image));
}

void TImageStore::ResetSeriesRecord(int32_t slot) {
  TSeriesRecord* series = SeriesRecords(slot);
  if (!series) return;
  series->SliceSeries = 0;
  series->ScoutSeries = 0;
  series->ScanLinesAllImages = 0;
  series->ScoutAllLines = 0;
  series->Linked = 0;
  series->EdgeEnhance = 0;
  series->EdgeDivisor = EdgeDivisorSetting;
  series->EdgeMatrixBase = EdgeMatrixBaseSetting;
  series->BrowserKey = TBrowserKey();
  series->ImageCount = 0;
  series->ScoutImage = -1;
}

// ---- start-up --------------------------------------------------------------

void TImageStore::ClearStore() {
  // Unlike FreeAllSeries this also takes image 0 and the series records and tells no sink, so the
  // store needs AllocStore again before further use.
  for (TStoreEntry& entry : FEntries) ReleaseEntry(entry);
  for (auto& series : FSeries) series.reset();
}

// Makes only what is not there yet, so it can be called again; after a failure the parts already
// made stay.
int32_t TImageStore::AllocStore() {
  for (int32_t slot = 0; slot < kStoreSlots; ++slot) {
    TStoreEntry& scratch = *Entry(slot, 0);
    if (!scratch.Record && !AllocEntry(scratch)) return kStoreNoMemory;
    if (!FSeries[static_cast<size_t>(slot)]) {
      FSeries[static_cast<size_t>(slot)].reset(new (std::nothrow) TSeriesRecord());
      if (!FSeries[static_cast<size_t>(slot)]) return kStoreNoMemory;
      ResetSeriesRecord(slot);
    }
  }
  for (auto& buffer : FScoutLines) {
    if (buffer) continue;
    buffer.reset(new (std::nothrow) uint8_t[kScoutLineBufferSize]());
    if (!buffer) return kStoreNoMemory;
    // Creates the record object at the start of the zeroed bytes; ScoutLines later hands out a
    // pointer to it.
    new (buffer.get()) TScoutLineRecord();
  }
  FreeAllSeries();
  return kStoreOk;
}

// ---- slots -----------------------------------------------------------------

bool TImageStore::IsSeriesSlotUsed(int32_t slot) const { return IsImageSlotUsed(slot, 1); }

bool TImageStore::IsImageSlotUsed(int32_t slot, int32_t image) const {
  const TStoreEntry* entry = Entry(slot, image);
  return entry && entry->Record;
}

// Steps by two because odd slots hold scouts. As 0 is also the answer when the store is full, a
// caller has to test slot 0 itself to tell the two apart.
int32_t TImageStore::FindFreeSeriesSlot() const {
  for (int32_t slot = 0; slot < kStoreSlots; slot += 2)
    if (!IsSeriesSlotUsed(slot)) return slot;
  return 0;
}

int32_t TImageStore::AllocImageRecords(int32_t slot, int32_t count) {
  if (slot < 0 || slot >= kStoreSlots) return 0;
  count = std::clamp(count, 0, kMaxSeriesImages);
  ReleaseImages(slot);
  if (TSeriesRecord* series = SeriesRecords(slot)) series->ImageCount = 0;
  for (int32_t image = 1; image <= count; ++image) {
    // The budget is asked before anything is allocated. If image 8 fails, the result is 7 and
    // images 1 to 7 keep their records.
    if (!FitsMemoryBudget(kRecordBytes) || !AllocEntry(*Entry(slot, image))) return image - 1;
  }
  return count;
}

void TImageStore::ReleaseSeries(int32_t slot) {
  const TSeriesRecord* series = SeriesRecords(slot);
  // Copied before the reset blanks it, as the sinks need the key to find the browser item.
  const TBrowserKey key = series ? series->BrowserKey : TBrowserKey();
  ResetSeriesRecord(slot);
  ReleaseImages(slot);
  Notify([&](IStoreSink& sink) {
    sink.ImagesReleased(slot);
    sink.UnmarkBrowserItem(key);
  });
}

void TImageStore::FreeSeries(int32_t slot) {
  if (slot < 0 || slot >= kStoreSlots) return;
  // The scout reference is dropped whichever slot is freed, even if it pointed into another one.
  ScoutRefSlot = -1;
  ScoutRefImage = -1;
  const uint64_t used = FMemoryUsed;
  ReleaseSeries(slot);
  giveBackFreedMemory(used, FMemoryUsed);
}

void TImageStore::FreeAllSeries() {
  // Comes before any release, so the sinks can leave the 3D views while the images still exist.
  Notify([](IStoreSink& sink) { sink.Switch3DViewsOff(); });
  const uint64_t used = FMemoryUsed;
  for (int32_t slot = 0; slot < kStoreSlots; ++slot)
    if (IsSeriesSlotUsed(slot)) ReleaseSeries(slot);
  // One trim after the loop instead of one per slot, which is why the loop calls ReleaseSeries and
  // not FreeSeries.
  giveBackFreedMemory(used, FMemoryUsed);
  for (size_t i = 0; i < std::size(FScoutLines); ++i)
    if (FScoutLines[i] && FScoutLinesUsed[i]) {
      std::memset(FScoutLines[i].get(), 0, kScoutLineBufferSize);
      FScoutLinesUsed[i] = false;
    }
  std::fill(std::begin(NetTransform), std::end(NetTransform), int16_t(0));
  ScoutRefSlot = -1;
  ScoutRefImage = -1;
}

// Closes the gap that a removed image leaves, since images run from 1 without holes. Removing
// image 2 of 4 moves 3 to 2 and 4 to 3, and place 4 ends up empty. Image 0 and absent images are
// ignored.
void TImageStore::RemoveImage(int32_t slot, int32_t image) {
  if (image < 1 || !IsImageSlotUsed(slot, image)) return;
  TSeriesRecord* series = SeriesRecords(slot);
  const TBrowserKey key = series ? series->BrowserKey : TBrowserKey();
  int32_t remaining = 0;
  if (series) {
    series->ImageCount = std::max(0, series->ImageCount - 1);
    remaining = series->ImageCount;
  }

  // The lists and overlays of image 1 stay with the series: the image that
  // moves up into place 1 takes them over.
  TStoreEntry& removed = *Entry(slot, image);
  std::unique_ptr<TImageRecord> kept;
  // Taken out before ReleaseEntry would destroy it. With no image remaining there is no successor,
  // so the record goes with the rest.
  if (image == 1 && remaining > 0) kept = std::move(removed.Record);
  ReleaseEntry(removed);

  // Move the images behind it down by one; only images that exist move.
  int32_t place = image;
  // The target place is already empty at each step: first through ReleaseEntry, then because its
  // content has moved on. Moving onto a filled entry would lose its raw VOI table. The bound keeps
  // place + 1 within 1199.
  for (; place < kMaxSeriesImages && IsImageSlotUsed(slot, place + 1); ++place) {
    TStoreEntry& from = *Entry(slot, place + 1);
    *Entry(slot, place) = std::move(from);
    // A move empties the pointers but merely copies the number; left standing, these bytes would
    // be subtracted from FMemoryUsed a second time.
    from.Charged = 0;
  }

  if (remaining == 0) {
    FreeSeries(slot);
    FreeSeries(slot + GetScoutSlotOffset());
    Notify([&](IStoreSink& sink) { sink.UnmarkBrowserItem(key); });
    ScoutRefSlot = -1;
    ScoutRefImage = -1;
    return;
  }
  if (kept) {
    if (TImageRecord* first = ImageRecords(slot, 1)) {
      first->ReferencedUids = std::move(kept->ReferencedUids);
      first->ScoutImages = std::move(kept->ScoutImages);
      first->Annotations = std::move(kept->Annotations);
      first->ScreenOverlay = std::move(kept->ScreenOverlay);
      first->PrintOverlay = std::move(kept->PrintOverlay);
      // The overlay items that came over change what image 1 holds, so it is counted again.
      Recharge(*Entry(slot, 1));
    }
  }
  Notify([&](IStoreSink& sink) { sink.ImagesReleased(slot); });
  // The image that moved into the gap becomes active, or the one before it when the last was
  // removed: removing 4 of 4 activates 3.
  const int32_t active = IsImageSlotUsed(slot, image) ? image : image - 1;
  if (TImageRecord* record = active >= 1 ? ImageRecords(slot, active) : nullptr) {
    record->Active = 1;
    ScoutRefImage = active;
  }
}

// ---- tables ----------------------------------------------------------------

TSeriesRecord* TImageStore::SeriesRecords(int32_t slot) {
  return slot >= 0 && slot < kStoreSlots ? FSeries[static_cast<size_t>(slot)].get() : nullptr;
}

TImageRecord* TImageStore::ImageRecords(int32_t slot, int32_t image) {
  TStoreEntry* entry = Entry(slot, image);
  return entry ? entry->Record.get() : nullptr;
}

THeaderInfo* TImageStore::HeaderInfos(int32_t slot, int32_t image) {
  TStoreEntry* entry = Entry(slot, image);
  return entry ? entry->Header.get() : nullptr;
}

// The tests run from strongest to weakest: different study UIDs decide at once, then the browser
// items if both are known (0 means unknown), then the headers. A header comparison that is merely
// undecided counts as the same patient, and without both headers the equal study UID is enough.
bool TImageStore::OneStudyOfOnePatient(int32_t slotA, int32_t imageA, int32_t slotB, int32_t imageB) const {
  const TStoreEntry* a = Entry(slotA, imageA);
  const TStoreEntry* b = Entry(slotB, imageB);
  if (!a || !b || !a->Record || !b->Record || a->Record->StudyInstanceUid != b->Record->StudyInstanceUid) return false;
  // Indexing without a range check is fine here, because a non-null entry proves the slot valid.
  const TSeriesRecord* seriesA = FSeries[static_cast<size_t>(slotA)].get();
  const TSeriesRecord* seriesB = FSeries[static_cast<size_t>(slotB)].get();
  const int32_t itemA = seriesA ? seriesA->BrowserKey.Patient : 0, itemB = seriesB ? seriesB->BrowserKey.Patient : 0;
  if (itemA && itemB) return itemA == itemB;
  if (!a->Header || !b->Header) return true;
  return patientOfHeader(*a->Header).match(patientOfHeader(*b->Header)) != QVReportPatient::Match::Other;
}

TWindowParams* TImageStore::WindowParams(int32_t slot, int32_t image) {
  TStoreEntry* entry = Entry(slot, image);
  return entry ? entry->Window.get() : nullptr;
}

TConvertParams* TImageStore::ConvertParams(int32_t slot, int32_t image) {
  TStoreEntry* entry = Entry(slot, image);
  return entry ? entry->Convert.get() : nullptr;
}

TFrameBitmaps* TImageStore::FrameBitmaps(int32_t slot, int32_t image) {
  TStoreEntry* entry = Entry(slot, image);
  return entry ? entry->Frames.get() : nullptr;
}

TDatasetHandle* TImageStore::FileMemory(int32_t slot, int32_t image) {
  TStoreEntry* entry = Entry(slot, image);
  return entry ? entry->File.get() : nullptr;
}

// Handing out the pointer marks the buffer as used, even if the caller only reads. Writing through
// a pointer kept across FreeAllSeries would not set the mark, and the next clearing would pass the
// buffer over.
TScoutLineRecord* TImageStore::ScoutLines(int32_t index) {
  if (index < 0 || index > 1 || !FScoutLines[index]) return nullptr;
  FScoutLinesUsed[index] = true;
  return std::launder(reinterpret_cast<TScoutLineRecord*>(FScoutLines[index].get()));
}

// ---- what loading puts into an image ----------------------------------------

uint8_t* TImageStore::AllocFileMemory(int32_t slot, int32_t image, uint64_t size) {
  TStoreEntry* entry = Entry(slot, image);
  if (!entry || !entry->Record) return nullptr;
  // The old file goes first so that its bytes count as free for the new one; if the request then
  // fails, the image is left without a file.
  ReleaseFile(*entry);
  Recharge(*entry);
  // The first test protects the sum in the second: a size close to the 64-bit limit would wrap
  // around to a small number when the handle's size is added, and seem to fit.
  if (size > FMemoryBudget || !FitsMemoryBudget(size + sizeof(TDatasetHandle))) return nullptr;
  std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[size ? size : 1]);
  std::unique_ptr<TDatasetHandle> handle(new (std::nothrow) TDatasetHandle());
  if (!bytes || !handle) return nullptr;
  handle->Bytes = bytes.get();
  handle->Size = size;
  entry->FileBytes = std::move(bytes);
  entry->File = std::move(handle);
  Recharge(*entry);
  return entry->FileBytes.get();
}

void TImageStore::ReleaseFileMemory(int32_t slot, int32_t image) {
  TStoreEntry* entry = Entry(slot, image);
  if (!entry) return;
  ReleaseFile(*entry);
  Recharge(*entry);
}

void TImageStore::KeepFrameOrientation(int32_t slot, int32_t image) {
  TStoreEntry* entry = Entry(slot, image);
  if (!entry || !entry->Convert || !entry->Frames) return;
  const TDisplayBitmap* first = entry->Frames->Frame(0);
  // A frame without pixels says nothing about the orientation, so the conversion record then keeps
  // its values.
  if (!first || !(first->Flags & DISPLAY_BITMAP_ALLOCATED) || !first->Data) return;
  entry->Convert->Rotation = static_cast<uint8_t>(first->Rotation);
  entry->Convert->Mirrored = static_cast<uint8_t>(first->Mirrored);
  entry->Convert->Inverted = static_cast<uint8_t>(first->Inverted);
}

int32_t TImageStore::SetFrameCount(int32_t slot, int32_t image, int32_t frames) {
  TStoreEntry* entry = Entry(slot, image);
  if (!entry || !entry->Record || !entry->Frames) return kStoreBadArgument;
  const int32_t count = std::clamp(frames, 1, kMaxFrames);
  int32_t result = kStoreOk;
  // Negative when the image shrinks, which needs no budget. Going from 3 to 10 frames asks for 7
  // bitmap structures; their pixels are counted later through UpdateMemoryCharge.
  const int32_t growth = count - entry->Frames->Count();
  if (growth > 0 && !FitsMemoryBudget(static_cast<uint64_t>(growth) * sizeof(TDisplayBitmap))) {
    result = kStoreNoMemory;
  } else {
    try {
      entry->Frames->Resize(count);
    } catch (const std::bad_alloc&) {
      result = kStoreNoMemory;
    }
  }
  TImageRecord& record = *entry->Record;
  // Taken from the bitmaps and not from the request, so that after a failure the record does not
  // promise frames that do not exist.
  record.FrameCount = entry->Frames->Count();
  if (record.CurrentFrame >= record.FrameCount) record.CurrentFrame = 0;
  Recharge(*entry);
  return result;
}

int32_t TImageStore::AttachVoiLut(int32_t slot, int32_t image, const uint16_t* entries, int32_t count,
                                  int32_t bits) {
  TStoreEntry* entry = Entry(slot, image);
  if (!entry || !entry->Window || count < 0 || count > kMaxVoiLutEntries || (count > 0 && !entries))
    return kStoreBadArgument;
  // The copy is complete before the old table is deleted, so running out of memory leaves the old
  // one attached, and entries may even point into it. The parentheses zero the block, including
  // the one entry beyond count.
  uint16_t* table = new (std::nothrow) uint16_t[static_cast<size_t>(count) + 1]();
  if (!table) return kStoreNoMemory;
  std::copy(entries, entries + count, table);
  TWindowParams& window = *entry->Window;
  delete[] window.VoiLutData;
  window.VoiLutData = table;
  window.HasVoiLut = 1;
  window.VoiLutKind = 2;
  window.VoiLutCount = count;
  window.VoiLutBits = bits;
  Recharge(*entry);
  return kStoreOk;
}

// Subtracts instead of adding, so a huge request cannot overflow, and the first test keeps the
// subtraction from going below zero. With a budget of 100 and 90 used, 10 fits and 11 does not;
// with 110 used, nothing fits.
bool TImageStore::FitsMemoryBudget(uint64_t bytes) const {
  return FMemoryUsed <= FMemoryBudget && bytes <= FMemoryBudget - FMemoryUsed;
}

// Only reports; it frees nothing when the store is over budget, so the caller has to act on false.
// For an absent image it still answers for the store as a whole.
bool TImageStore::UpdateMemoryCharge(int32_t slot, int32_t image) {
  if (TStoreEntry* entry = Entry(slot, image)) Recharge(*entry);
  return FMemoryUsed <= FMemoryBudget;
}

// ---- overlay texts ---------------------------------------------------------

std::string TImageStore::ReadOverlayValue(TDatasetHandle* file, int32_t group, int32_t element) const {
  if (!file || !RenderEntries.P_GetDOString) return std::string();
  char text[256] = {};
  // The library is told 254 of the 256 zeroed bytes, so the text stays terminated. A negative
  // result gives an empty value, just like a missing file or entry.
  const int16_t result = RenderEntries.P_GetDOString(file, static_cast<uint16_t>(group),
                                                     static_cast<uint16_t>(element), text, 254);
  if (result < 0) return std::string();
  return std::string(text, strnlen(text, sizeof text - 1));
}

void TImageStore::BuildOverlayTexts(int32_t slot, int32_t image, bool forPrint) noexcept {
  TStoreEntry* entry = Entry(slot, image);
  if (!entry || !entry->Record || !entry->Header) return;
  try {
    const THeaderInfo& header = *entry->Header;
    // The length is bounded because a modality that fills its field has no terminating zero.
    const std::string modality(header.Modality, strnlen(header.Modality, sizeof header.Modality));
    const TOverlayLayout* layout = FindOverlayLayout(OverlayLayouts, modality, forPrint);
    // Without a layout for this modality the copy built earlier stays as it was.
    if (!layout) return;
    TOverlayLayout& target = forPrint ? entry->Record->PrintOverlay : entry->Record->ScreenOverlay;
    target.Font = layout->Font;
    target.Name = layout->Name;
    target.FontSize = layout->FontSize;
    target.Cols = layout->Cols;
    target.Rows = layout->Rows;
    target.Items.clear();
    const int32_t centre = entry->Window ? entry->Window->Centre : 0;
    const int32_t width = entry->Window ? entry->Window->Width : 0;
    const size_t count = std::min(layout->Items.size(), static_cast<size_t>(kMaxOverlayItems));
    // An item with group 0 ends the list, even if more items follow it.
    for (size_t k = 0; k < count && layout->Items[k].Group != 0; ++k) {
      const TOverlayItem& source = layout->Items[k];
      TOverlayItem item;
      item.Col = source.Col;
      item.Row = source.Row;
      item.LeftHalf = source.LeftHalf;
      item.UpperHalf = source.UpperHalf;
      item.Group = source.Group;
      item.Element = source.Element;
      item.Bold = source.Bold;
      item.Underline = source.Underline;
      item.Italic = source.Italic;
      item.StrikeOut = source.StrikeOut;
      item.Text = source.Text;
      item.Desc = FormatOverlayValue(source, ReadOverlayValue(entry->File.get(), source.Group, source.Element),
                                     centre, width);
      target.Items.push_back(std::move(item));
    }
  } catch (...) {
    // The items filled so far stay.
  }
  // Outside the try block, since items may have been added or dropped before an exception too.
  Recharge(*entry);
}

// The caret joins the parts as DICOM writes person names: Family^Given. It is added even if both
// parts are empty, so the result is then a lone caret and not an empty string.
std::string HeaderPatientName(const THeaderInfo& header) {
  const std::string whole = FixedText(header.PatientName, sizeof header.PatientName);
  return whole.empty() ? FixedText(header.LastName, sizeof header.LastName) + "^" +
                             FixedText(header.FirstName, sizeof header.FirstName)
                       : whole;
}

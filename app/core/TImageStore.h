#pragma once
// The image and series store: the whole bytes of every loaded DICOM file, the
// display bitmaps of its frames and the per-image and per-series records that
// loading fills and the viewports, tools and print job read and change.
//
// Addressing: slot 0..199 and image 0..1199. A series lies in an even slot,
// its scout images in the next one; images of a series are 1 .. ImageCount
// without gaps; image 0 of every slot is scratch. A viewport showing slot 199
// shows nothing. Records exist only for loaded images (and image 0): a present
// image record is the test for the presence of an image. Every table accessor
// returns null for a position out of range or without that record.
//
// Every allocation is checked and counted against a memory budget; a failed
// one fails that image and leaves the store consistent.
#include "IStoreSink.h"
#include "RenderRecords.h"
#include "TFrameBitmaps.h"
#include "TImageRecord.h"
#include "TOverlayLayout.h"
#include "TPrintTemplate.h"
#include "TSeriesRecord.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

constexpr int32_t kStoreSlots = 200;
constexpr int32_t kStoreImages = 1200;
constexpr int32_t kMaxSeriesImages = 1199;
constexpr int32_t kEmptySlot = 199;
constexpr size_t kScoutLineBufferSize = 7375128;

constexpr int32_t kStoreOk = 0;
constexpr int32_t kStoreBadArgument = -1;
constexpr int32_t kStoreNoMemory = -3;

// The patient's name that an image's header gives: the whole name, or, where it has
// none, the family and given names.
std::string HeaderPatientName(const THeaderInfo& header);

// The rendering-library entries the store calls; null while not bound. Clear
// them before the library is unloaded.
struct TStoreRenderEntries {
  P_GetDOString_t P_GetDOString = nullptr;
  P_FreeOffisDataset_t P_FreeOffisDataset = nullptr;
};

class TImageStore {
public:
  TImageStore();
  virtual ~TImageStore();
  TImageStore(const TImageStore&) = delete;
  TImageStore& operator=(const TImageStore&) = delete;

  // Start-up: ClearStore, then AllocStore.
  // Releases every record, image 0 and the series records included.
  void ClearStore();
  // Allocates image 0 of every slot, the series records and the scout-line
  // buffers, then runs FreeAllSeries. kStoreNoMemory when that fails.
  int32_t AllocStore();

  bool IsSeriesSlotUsed(int32_t slot) const;
  bool IsImageSlotUsed(int32_t slot, int32_t image) const;
  // The first unused even slot; 0 when every even slot is in use.
  int32_t FindFreeSeriesSlot() const;
  // Scouts of the series in slot s live in slot s + GetScoutSlotOffset().
  int32_t GetScoutSlotOffset() const { return 1; }

  // Releases the images the slot holds, then allocates the records of images
  // 1..count (count at most 1199) and sets ImageCount to 0; loading raises it
  // image by image. Returns how many images were allocated: fewer than count
  // when memory or the budget runs out.
  int32_t AllocImageRecords(int32_t slot, int32_t count);
  // Resets the series record, releases every image of the slot and unmarks
  // the series' browser items. Freed memory goes back to the system.
  void FreeSeries(int32_t slot);
  // Switches the 3D views off, releases every used slot and clears the scout
  // buffers and the net transform. Freed memory goes back to the system.
  void FreeAllSeries();
  // Removes one image and moves the later ones down; the last image removed
  // frees the series and its scouts.
  void RemoveImage(int32_t slot, int32_t image);

  // Fills the image's screen (or print) copy of the overlay layout of its
  // modality with the display texts of its items. Never throws.
  void BuildOverlayTexts(int32_t slot, int32_t image, bool forPrint) noexcept;

  TSeriesRecord* SeriesRecords(int32_t slot);
  TImageRecord* ImageRecords(int32_t slot, int32_t image);
  THeaderInfo* HeaderInfos(int32_t slot, int32_t image);
  // Both images are there and of one study of one patient: the same Study Instance UID,
  // and series opened from one patient item of the browser; where the item of either
  // series is not known, patients that their headers do not tell apart (QVReportPatient).
  bool OneStudyOfOnePatient(int32_t slotA, int32_t imageA, int32_t slotB, int32_t imageB) const;
  TWindowParams* WindowParams(int32_t slot, int32_t image);
  TConvertParams* ConvertParams(int32_t slot, int32_t image);
  TFrameBitmaps* FrameBitmaps(int32_t slot, int32_t image);
  // The dataset handle of the image's file, the one every rendering-library
  // call takes; null when no file is held.
  TDatasetHandle* FileMemory(int32_t slot, int32_t image);

  // A block of size bytes (not cleared) for the image's file, replacing the
  // one it holds; the caller fills it. Null when the image is absent,
  // memory runs out or the block would exceed the budget.
  uint8_t* AllocFileMemory(int32_t slot, int32_t image, uint64_t size);
  // Lets the rendering library drop its parse and frees the file block.
  void ReleaseFileMemory(int32_t slot, int32_t image);
  // Sizes the frame bitmaps to the file's number of frames, at least 1 and at
  // most kMaxFrames, and sets FrameCount.
  int32_t SetFrameCount(int32_t slot, int32_t image, int32_t frames);
  // The image's conversion record takes the orientation and inversion that its
  // frame 0 carries now, so that frames converted later get them too.
  void KeepFrameOrientation(int32_t slot, int32_t image);
  // Attaches a copy of a VOI lookup table (count entries of bits bits) to the
  // image's window record, replacing the one it has. The store owns that block
  // and frees it with the image: attach tables only this way.
  int32_t AttachVoiLut(int32_t slot, int32_t image, const uint16_t* entries, int32_t count, int32_t bits);

  // The budget: a fixed share of the machine's memory unless set.
  uint64_t MemoryBudget() const { return FMemoryBudget; }
  void SetMemoryBudget(uint64_t bytes) { FMemoryBudget = bytes; }
  uint64_t MemoryUsed() const { return FMemoryUsed; }
  bool FitsMemoryBudget(uint64_t bytes) const;
  // Counts what the image holds now (after its frames were converted, say);
  // false when the store is over its budget.
  bool UpdateMemoryCharge(int32_t slot, int32_t image);

  // The scout-line work buffers (0 and 1), each kScoutLineBufferSize bytes
  // with the record at its start; null before AllocStore. Fetch the pointer
  // for each use: FreeAllSeries clears only the buffers handed out since.
  TScoutLineRecord* ScoutLines(int32_t index);

  void SetSink(IStoreSink* sink);
  // Further sinks that hear the same as the one set; each added once.
  void AddSink(IStoreSink* sink);
  void RemoveSink(IStoreSink* sink);

  // Net flip top to bottom, mirror left to right and rotation of the image
  // being painted.
  int16_t NetTransform[3] = {0, 0, 0};
  std::array<TOverlayLayout, kOverlayLayoutCount> OverlayLayouts;
  TPrintTemplateTable PrintTemplates;
  TStoreRenderEntries RenderEntries;
  // The slot and image that loading fills.
  int32_t CurrentSeries = 0;
  int32_t CurrentImage = 0;
  // The image whose plane other viewports draw as the active scout line.
  int32_t ScoutRefSlot = -1;
  int32_t ScoutRefImage = -1;
  // The settings a released series record starts from.
  int32_t EdgeDivisorSetting = 12;
  int32_t EdgeMatrixBaseSetting = 1;

private:
  struct TStoreEntry {
    std::unique_ptr<uint8_t[]> FileBytes;
    std::unique_ptr<TDatasetHandle> File;
    std::unique_ptr<TFrameBitmaps> Frames;
    std::unique_ptr<THeaderInfo> Header;
    std::unique_ptr<TWindowParams> Window;
    std::unique_ptr<TConvertParams> Convert;
    std::unique_ptr<TImageRecord> Record;
    uint64_t Charged = 0;  // bytes counted in FMemoryUsed
  };

  TStoreEntry* Entry(int32_t slot, int32_t image);
  const TStoreEntry* Entry(int32_t slot, int32_t image) const;
  bool AllocEntry(TStoreEntry& entry);
  void ReleaseEntry(TStoreEntry& entry);
  void ReleaseFile(TStoreEntry& entry);
  void Recharge(TStoreEntry& entry);
  void ReleaseImages(int32_t slot);
  // Resets the series record, releases the images and unmarks the browser items.
  void ReleaseSeries(int32_t slot);
  void ResetSeriesRecord(int32_t slot);
  std::string ReadOverlayValue(TDatasetHandle* file, int32_t group, int32_t element) const;

  std::vector<TStoreEntry> FEntries;  // slot * kStoreImages + image
  std::array<std::unique_ptr<TSeriesRecord>, kStoreSlots> FSeries;
  std::unique_ptr<uint8_t[]> FScoutLines[2];
  // Handed out since they were last cleared: only those need clearing again.
  bool FScoutLinesUsed[2] = {true, true};
  uint64_t FMemoryBudget;
  uint64_t FMemoryUsed = 0;
  // Calls the member on the sink and on every further one.
  template <class F>
  void Notify(F&& call);
  IStoreSink* FSink;
  std::vector<IStoreSink*> FSinks;
};

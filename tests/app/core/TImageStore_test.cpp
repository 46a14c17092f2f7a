/*
 * Checks the image store through its public calls: a fixture builds a fresh store with a counting
 * free callback and a recording sink, then each fixture test fills slots and looks at what is left
 * after an operation. Most checks rest on the same few signals: which slots and images count as
 * used, how many file blocks were freed, which calls reached the sink, and whether the memory
 * charge returns to the value of an empty store. The callback and sink are bound before the store
 * is allocated, so releases during a test are counted. The last two tests cover a store with
 * neither of them bound and reading a file into a block.
 */
#include "TImageStore.h"

#include "StoreFile.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Global because the callback is a plain function with no context argument; SetUp zeroes it, so
// counts are per test.
int FreedDatasets = 0;
int16_t CountFree(TDatasetHandle*) {
  ++FreedDatasets;
  return 0;
}

// Keeps the calls as text in arrival order, so one vector comparison checks number, order and key
// together.
class RecordingStoreSink : public IStoreSink {
public:
  void UnmarkBrowserItem(const TBrowserKey& key) override { Calls.push_back("unmark " + key.Text); }
  void Switch3DViewsOff() override { Calls.push_back("3d off"); }
  std::vector<std::string> Calls;
};

class StoreTest : public testing::Test {
protected:
  void SetUp() override {
    FreedDatasets = 0;
    store = std::make_unique<TImageStore>();
    store->RenderEntries.P_FreeOffisDataset = CountFree;
    store->SetSink(&sink);
    ASSERT_EQ(store->AllocStore(), kStoreOk);
    // Taken after AllocStore, so it includes whatever an empty store is charged for; tests compare
    // against this value, not against zero.
    baseline = store->MemoryUsed();
    // Drops anything reported during allocation, so expected call lists begin with the test's own
    // actions.
    sink.Calls.clear();
  }

  // Loads a series the way loading does: records first, then image by image a
  // file block, two frames with pixels and the identifying UID.
  void Load(int32_t slot, int32_t count, const std::string& key) {
    // ASSERT macros need a void function and leave just this helper when they fail; the calling
    // test carries on.
    ASSERT_EQ(store->AllocImageRecords(slot, count), count);
    store->SeriesRecords(slot)->BrowserKey = MakeBrowserKey(key, 0);
    for (int32_t image = 1; image <= count; ++image) {
      // AllocImageRecords leaves ImageCount at 0, so the loader has to raise it as images arrive.
      store->SeriesRecords(slot)->ImageCount = image;
      ASSERT_NE(store->AllocFileMemory(slot, image, 64), nullptr);
      ASSERT_EQ(store->SetFrameCount(slot, image, 2), kStoreOk);
      // Frames count from 0, so this is the second of the two; frame 0 gets no pixels here.
      TDisplayBitmap* frame = store->FrameBitmaps(slot, image)->Frame(1);
      ASSERT_EQ(InitDisplayBitmap(frame, 4, 4, 8), kBitmapOk);
      ASSERT_EQ(AllocateDisplayBitmap(frame), kBitmapOk);
      TImageRecord* record = store->ImageRecords(slot, image);
      // Every value below is derived from the slot or image number, so a test can tell which image
      // a record came from after a shift.
      record->SopInstanceUid = Uid(slot, image);
      record->Annotations.push_back("note " + Uid(slot, image));
      record->ScoutImages.push_back(std::to_string(image));
      record->ScreenOverlay.Cols = image;
      // The bitmap was allocated without passing through the store, so its bytes enter the memory
      // total with this call.
      ASSERT_TRUE(store->UpdateMemoryCharge(slot, image));
    }
  }

  static std::string Uid(int32_t slot, int32_t image) {
    return "1.2." + std::to_string(slot) + "." + std::to_string(image);
  }

  // Walks from image 1, past the scratch image 0, to the first unused index; a gap left by a
  // removal would therefore shorten the list and fail the comparison.
  std::vector<std::string> Uids(int32_t slot) {
    std::vector<std::string> uids;
    for (int32_t image = 1; store->IsImageSlotUsed(slot, image); ++image)
      uids.push_back(store->ImageRecords(slot, image)->SopInstanceUid);
    return uids;
  }

  RecordingStoreSink sink;
  std::unique_ptr<TImageStore> store;
  uint64_t baseline = 0;
};

TEST_F(StoreTest, BoundsAndStartState) {
  EXPECT_FALSE(store->IsSeriesSlotUsed(-1));
  // 200 and 1200 are the first indexes past the end for slots and images.
  EXPECT_FALSE(store->IsSeriesSlotUsed(200));
  EXPECT_FALSE(store->IsImageSlotUsed(5, 1200));
  EXPECT_FALSE(store->IsImageSlotUsed(5, -1));
  EXPECT_EQ(store->ImageRecords(200, 0), nullptr);
  EXPECT_EQ(store->SeriesRecords(-1), nullptr);
  EXPECT_EQ(store->FileMemory(0, 1200), nullptr);
  for (int32_t slot = 0; slot < kStoreSlots; ++slot) {
    EXPECT_TRUE(store->IsImageSlotUsed(slot, 0)) << slot;  // scratch
    EXPECT_FALSE(store->IsSeriesSlotUsed(slot)) << slot;
    EXPECT_EQ(store->SeriesRecords(slot)->ScoutImage, -1);
  }
  EXPECT_FALSE(store->IsSeriesSlotUsed(kEmptySlot));
  EXPECT_EQ(store->FindFreeSeriesSlot(), 0);
  // A series in slot n keeps its scouts in slot n + 1, which is why the tests load series into
  // even slots.
  EXPECT_EQ(store->GetScoutSlotOffset(), 1);
  ASSERT_NE(store->ScoutLines(0), nullptr);
  EXPECT_EQ(store->ScoutLines(2), nullptr);
}

TEST_F(StoreTest, FindFreeSeriesSlotTakesEvenSlotsAndFallsBackToZero) {
  Load(0, 1, "a");
  Load(1, 1, "a scouts");
  EXPECT_EQ(store->FindFreeSeriesSlot(), 2);
  // Odd slots from 3 upward stay empty, yet the search below still reports 0: they are not offered
  // to a new series. A result of 0 thus means either that slot 0 is free or that no even slot is.
  for (int32_t slot = 2; slot < kStoreSlots; slot += 2) ASSERT_EQ(store->AllocImageRecords(slot, 1), 1);
  EXPECT_EQ(store->FindFreeSeriesSlot(), 0);
  store->FreeSeries(10);
  EXPECT_EQ(store->FindFreeSeriesSlot(), 10);
}

TEST_F(StoreTest, AllocImageRecordsStartsCleanRecords) {
  // A request above the limit is cut down, not refused, and the return value tells how many images
  // exist.
  EXPECT_EQ(store->AllocImageRecords(4, 1300), kMaxSeriesImages);
  EXPECT_TRUE(store->IsImageSlotUsed(4, 1199));
  EXPECT_EQ(store->SeriesRecords(4)->ImageCount, 0);
  const TImageRecord& record = *store->ImageRecords(4, 7);
  for (int k = 0; k < 8; ++k) EXPECT_EQ(record.TransformHistory[k], k + 1);
  EXPECT_TRUE(record.Annotations.empty());
  EXPECT_EQ(record.ScreenOverlay.Cols, 0);
  // A new image starts with one frame, before any SetFrameCount.
  EXPECT_EQ(store->FrameBitmaps(4, 7)->Count(), 1);
  EXPECT_EQ(store->FileMemory(4, 7), nullptr);
  EXPECT_EQ(store->HeaderInfos(4, 7)->Modality[0], '\0');
}

// A slot still holding a series is reused without FreeSeries when every slot is
// taken: its old images and files must not leak or linger past the new count.
TEST_F(StoreTest, AllocImageRecordsReleasesWhatTheSlotHolds) {
  Load(0, 5, "old");
  EXPECT_EQ(store->AllocImageRecords(0, 2), 2);
  // One free per old image, made by the allocation itself.
  EXPECT_EQ(FreedDatasets, 5);
  EXPECT_FALSE(store->IsImageSlotUsed(0, 3));
  EXPECT_EQ(store->SeriesRecords(0)->ImageCount, 0);
  EXPECT_TRUE(store->ImageRecords(0, 1)->SopInstanceUid.empty());
}

TEST_F(StoreTest, FreeSeriesResetsTheRecordAndReleasesEveryImage) {
  store->EdgeDivisorSetting = 20;
  store->EdgeMatrixBaseSetting = 3;
  Load(2, 3, "key-2");
  // The reference stays usable across FreeSeries because the record is reset in place.
  TSeriesRecord& series = *store->SeriesRecords(2);
  series.Linked = series.EdgeEnhance = series.ScoutSeries = series.SliceSeries = 1;
  series.ScoutImage = 4;
  series.Description = "kept";
  store->ScoutRefSlot = 2;
  store->ScoutRefImage = 1;

  store->FreeSeries(2);
  EXPECT_FALSE(store->IsSeriesSlotUsed(2));
  EXPECT_FALSE(store->IsImageSlotUsed(2, 3));
  EXPECT_TRUE(store->IsImageSlotUsed(2, 0));
  EXPECT_EQ(series.ImageCount, 0);
  EXPECT_EQ(series.ScoutImage, -1);
  EXPECT_EQ(series.Linked + series.EdgeEnhance + series.ScoutSeries + series.SliceSeries, 0);
  // The reset takes these two from the store's current settings instead of zeroing them.
  EXPECT_EQ(series.EdgeDivisor, 20);
  EXPECT_EQ(series.EdgeMatrixBase, 3);
  EXPECT_TRUE(series.BrowserKey.empty());
  // Description is left alone by the reset, so a freed slot can still show old text.
  EXPECT_EQ(series.Description, "kept");
  // The scout reference pointed into the freed slot, so it is dropped with it.
  EXPECT_EQ(store->ScoutRefSlot, -1);
  EXPECT_EQ(store->ScoutRefImage, -1);
  EXPECT_EQ(FreedDatasets, 3);
  EXPECT_EQ(sink.Calls, std::vector<std::string>{"unmark key-2"});
  EXPECT_EQ(store->MemoryUsed(), baseline);

  store->FreeSeries(-1);  // out of range: nothing
  store->FreeSeries(200);
}

TEST_F(StoreTest, FreeAllSeriesEmptiesEverySlotAndTheScoutBuffers) {
  Load(0, 2, "s0");
  Load(1, 1, "s0 scouts");
  Load(6, 3, "s6");
  store->ScoutLines(0)->Target.SeriesNumber = 7;
  store->ScoutLines(1)->Reference.ImageNumber = 3;
  store->NetTransform[2] = 90;

  store->FreeAllSeries();
  // The 3D views are switched off before the first series goes, then slots are freed in ascending
  // order; empty slots add no call.
  EXPECT_EQ(sink.Calls, (std::vector<std::string>{"3d off", "unmark s0", "unmark s0 scouts", "unmark s6"}));
  for (int32_t slot = 0; slot < kStoreSlots; ++slot) {
    EXPECT_FALSE(store->IsSeriesSlotUsed(slot));
    EXPECT_EQ(store->SeriesRecords(slot)->ScoutImage, -1);
  }
  for (int index = 0; index < 2; ++index) {
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(store->ScoutLines(index));
    // Counts zero bytes over the whole buffer, so a leftover in any field shows, not just in the
    // two written above.
    EXPECT_EQ(std::count(bytes, bytes + kScoutLineBufferSize, 0), static_cast<long>(kScoutLineBufferSize));
  }
  EXPECT_EQ(store->NetTransform[2], 0);
  EXPECT_EQ(FreedDatasets, 6);
  EXPECT_EQ(store->MemoryUsed(), baseline);

  // Written again after a clearing, a buffer is cleared again.
  store->ScoutLines(1)->Reference.ImageNumber = 4;
  store->FreeAllSeries();
  EXPECT_EQ(store->ScoutLines(1)->Reference.ImageNumber, 0);
}

TEST_F(StoreTest, RemoveImageInTheMiddleMovesTheLaterOnesDown) {
  Load(4, 5, "k");
  TDatasetHandle* fourth = store->FileMemory(4, 4);
  store->RemoveImage(4, 3);
  // With image 3 gone, 4 becomes 3 and 5 becomes 4.
  EXPECT_EQ(Uids(4), (std::vector<std::string>{Uid(4, 1), Uid(4, 2), Uid(4, 4), Uid(4, 5)}));
  EXPECT_EQ(store->SeriesRecords(4)->ImageCount, 4);
  // Same pointer as before: the shift moves file blocks along with their images instead of copying
  // them.
  EXPECT_EQ(store->FileMemory(4, 3), fourth);
  EXPECT_EQ(store->ImageRecords(4, 3)->Active, 1);  // the old image 4
  // The scout reference follows the image that took the removed index.
  EXPECT_EQ(store->ScoutRefImage, 3);
  EXPECT_EQ(FreedDatasets, 1);
  // The series still exists, so its browser item stays marked.
  EXPECT_TRUE(sink.Calls.empty());
}

TEST_F(StoreTest, RemoveLastImageActivatesThePreviousOne) {
  Load(4, 5, "k");
  store->RemoveImage(4, 5);
  EXPECT_EQ(Uids(4).size(), 4u);
  // No later image can fill index 5, so the selection falls back to 4.
  EXPECT_EQ(store->ImageRecords(4, 4)->Active, 1);
  EXPECT_EQ(store->ScoutRefImage, 4);
}

TEST_F(StoreTest, RemoveFirstImageKeepsTheSeriesListsAndOverlays) {
  Load(4, 3, "k");
  store->ImageRecords(4, 1)->ReferencedUids.push_back("ref");
  store->RemoveImage(4, 1);
  const TImageRecord& first = *store->ImageRecords(4, 1);
  EXPECT_EQ(first.SopInstanceUid, Uid(4, 2));
  // Image 1 carries the lists and overlay for the series, so they stay at index 1 while the rest
  // of the record comes from old image 2: the UID ends in 4.2 but the note still names 4.1.
  EXPECT_EQ(first.Annotations, std::vector<std::string>{"note " + Uid(4, 1)});
  EXPECT_EQ(first.ScoutImages, std::vector<std::string>{"1"});
  EXPECT_EQ(first.ReferencedUids, std::vector<std::string>{"ref"});
  EXPECT_EQ(first.ScreenOverlay.Cols, 1);
  EXPECT_EQ(first.Active, 1);
  // Later images keep their own lists: old image 3 arrives at index 2 with its own note.
  EXPECT_EQ(store->ImageRecords(4, 2)->Annotations, std::vector<std::string>{"note " + Uid(4, 3)});
}

TEST_F(StoreTest, RemoveTheOnlyImageFreesTheSeriesAndItsScouts) {
  Load(8, 1, "series");
  Load(9, 2, "scouts");
  store->ScoutRefSlot = 8;
  store->ScoutRefImage = 1;
  store->RemoveImage(8, 1);
  EXPECT_FALSE(store->IsSeriesSlotUsed(8));
  EXPECT_FALSE(store->IsSeriesSlotUsed(9));
  EXPECT_EQ(store->ScoutRefSlot, -1);
  EXPECT_EQ(store->ScoutRefImage, -1);
  // The series key is reported twice, around that of the scouts, so a sink must accept an item
  // that is already unmarked.
  EXPECT_EQ(sink.Calls, (std::vector<std::string>{"unmark series", "unmark scouts", "unmark series"}));
  EXPECT_EQ(store->MemoryUsed(), baseline);
}

// The shift once read the entry behind the last image, which for a full slot
// is image 0 of the next slot.
TEST_F(StoreTest, RemoveImageFromAFullSlotLeavesTheNextSlotAlone) {
  ASSERT_EQ(store->AllocImageRecords(2, kMaxSeriesImages), kMaxSeriesImages);
  // Set by hand because allocation leaves the count at 0 and the slot has to look completely
  // loaded.
  store->SeriesRecords(2)->ImageCount = kMaxSeriesImages;
  TImageRecord* scratch = store->ImageRecords(3, 0);
  TImageRecord* last = store->ImageRecords(2, kMaxSeriesImages);
  store->RemoveImage(2, 1);
  // Pointer comparison shows the top record moved down one index and the vacated top entry was
  // cleared.
  EXPECT_EQ(store->ImageRecords(2, kMaxSeriesImages - 1), last);
  EXPECT_FALSE(store->IsImageSlotUsed(2, kMaxSeriesImages));
  EXPECT_EQ(store->ImageRecords(3, 0), scratch);
  EXPECT_EQ(store->SeriesRecords(2)->ImageCount, kMaxSeriesImages - 1);
}

TEST_F(StoreTest, LastSlotsAreSafe) {
  Load(198, 1, "last");
  Load(199, 1, "in the empty slot");
  store->RemoveImage(199, 1);  // its scout slot would be 200
  EXPECT_FALSE(store->IsSeriesSlotUsed(199));
  // Freeing the odd slot must not reach back to its even neighbour.
  EXPECT_TRUE(store->IsSeriesSlotUsed(198));
  store->RemoveImage(198, 1);
  EXPECT_FALSE(store->IsSeriesSlotUsed(198));
  store->RemoveImage(198, 1);  // absent: nothing
  store->RemoveImage(198, 0);  // scratch is never removed
  EXPECT_TRUE(store->IsImageSlotUsed(198, 0));
}

TEST_F(StoreTest, FrameCountIsBoundedAndSizesTheBitmaps) {
  ASSERT_EQ(store->AllocImageRecords(2, 1), 1);
  struct Case {
    int32_t frames;
    int32_t expected;
  };
  // Counts below 1 become 1 and large ones stop at kMaxFrames; the final 2 checks that shrinking
  // from the maximum works too.
  for (const Case& c : {Case{0, 1}, Case{-3, 1}, Case{5, 5}, Case{5000, kMaxFrames}, Case{2, 2}}) {
    ASSERT_EQ(store->SetFrameCount(2, 1, c.frames), kStoreOk);
    EXPECT_EQ(store->ImageRecords(2, 1)->FrameCount, c.expected) << c.frames;
    EXPECT_EQ(store->FrameBitmaps(2, 1)->Count(), c.expected) << c.frames;
    EXPECT_NE(store->FrameBitmaps(2, 1)->Frame(c.expected - 1), nullptr);
    EXPECT_EQ(store->FrameBitmaps(2, 1)->Frame(c.expected), nullptr);
  }
  // Just image 1 was allocated, so image 2 is refused.
  EXPECT_EQ(store->SetFrameCount(2, 2, 1), kStoreBadArgument);
}

TEST_F(StoreTest, BudgetStopsAllocationsCleanly) {
  Load(0, 1, "a");
  TDisplayBitmap* frame = store->FrameBitmaps(0, 1)->Frame(0);
  ASSERT_EQ(InitDisplayBitmap(frame, 100, 100, 24), kBitmapOk);
  ASSERT_EQ(AllocateDisplayBitmap(frame), kBitmapOk);
  // Read after the pixels exist but before they are charged, so the difference below comes from
  // UpdateMemoryCharge.
  const uint64_t before = store->MemoryUsed();
  EXPECT_TRUE(store->UpdateMemoryCharge(0, 1));
  // 100 pixels at 24 bits make 300 bytes a row, and 100 rows make 30000 bytes.
  EXPECT_GE(store->MemoryUsed(), before + 100u * 300u);

  // Leaves 24576 bytes, enough for some of the 50 images but not all, so allocation has to stop
  // partway.
  store->SetMemoryBudget(store->MemoryUsed() + 3 * 8192);
  const int32_t loaded = store->AllocImageRecords(2, 50);
  EXPECT_GT(loaded, 0);
  EXPECT_LT(loaded, 50);
  // Images created before the limit was hit are kept, and the returned count is the last usable
  // index.
  EXPECT_TRUE(store->IsImageSlotUsed(2, loaded));
  EXPECT_FALSE(store->IsImageSlotUsed(2, loaded + 1));
  // 1 MiB exceeds what is left; the refusal must leave no half-made handle behind.
  EXPECT_EQ(store->AllocFileMemory(2, 1, 1u << 20), nullptr);
  EXPECT_EQ(store->FileMemory(2, 1), nullptr);
  EXPECT_FALSE(store->FitsMemoryBudget(1u << 20));

  store->SetMemoryBudget(1);
  EXPECT_FALSE(store->UpdateMemoryCharge(0, 1));
  // Even after a refused charge, releasing everything brings the total back exactly to the
  // baseline.
  store->FreeAllSeries();
  EXPECT_EQ(store->MemoryUsed(), baseline);
}

TEST_F(StoreTest, FileBlocksBelongToPresentImages) {
  EXPECT_EQ(store->AllocFileMemory(2, 1, 10), nullptr);  // no such image
  ASSERT_EQ(store->AllocImageRecords(2, 1), 1);
  uint8_t* bytes = store->AllocFileMemory(2, 1, 10);
  ASSERT_NE(bytes, nullptr);
  const TDatasetHandle* handle = store->FileMemory(2, 1);
  EXPECT_EQ(handle->Bytes, bytes);
  EXPECT_EQ(handle->Size, 10u);
  // A size of 0 still yields a block and a handle, distinct from having no file at all.
  ASSERT_NE(store->AllocFileMemory(2, 1, 0), nullptr);  // replaces the block
  EXPECT_EQ(FreedDatasets, 1);
  EXPECT_EQ(store->FileMemory(2, 1)->Size, 0u);
  store->ReleaseFileMemory(2, 1);
  EXPECT_EQ(store->FileMemory(2, 1), nullptr);
  // Dropping the file block leaves the image itself in place.
  EXPECT_TRUE(store->IsImageSlotUsed(2, 1));
}

TEST_F(StoreTest, VoiLutIsOwnedByTheWindowRecord) {
  ASSERT_EQ(store->AllocImageRecords(2, 1), 1);
  const uint16_t table[] = {1, 2, 3};
  ASSERT_EQ(store->AttachVoiLut(2, 1, table, 3, 12), kStoreOk);
  ASSERT_EQ(store->AttachVoiLut(2, 1, table, 2, 12), kStoreOk);  // replaces, no leak
  const TWindowParams& window = *store->WindowParams(2, 1);
  EXPECT_EQ(window.HasVoiLut, 1);
  EXPECT_EQ(window.VoiLutKind, 2);
  EXPECT_EQ(window.VoiLutCount, 2);
  EXPECT_EQ(window.VoiLutData[1], 2);
  // The first table had 3 here; the shorter replacement must clear it.
  EXPECT_EQ(window.VoiLutData[2], 0);
  EXPECT_EQ(store->AttachVoiLut(2, 1, nullptr, 2, 12), kStoreBadArgument);
  // The table has three entries, so the count has to be rejected before anything is copied.
  EXPECT_EQ(store->AttachVoiLut(2, 1, table, 50001, 12), kStoreBadArgument);
}

TEST(StoreWithoutSink, RunsWithTheDefaults) {
  auto store = std::make_unique<TImageStore>();
  ASSERT_EQ(store->AllocStore(), kStoreOk);
  ASSERT_EQ(store->AllocImageRecords(0, 2), 2);
  ASSERT_NE(store->AllocFileMemory(0, 1, 8), nullptr);  // no library bound
  // Releases an image with a file block while neither a free callback nor a sink is set.
  store->RemoveImage(0, 1);
  store->FreeAllSeries();
  EXPECT_FALSE(store->IsSeriesSlotUsed(0));
}

// A block asked larger than the file holds the file, the rest cleared, over
// whatever the block's memory held before.
TEST_F(StoreTest, ShortReadLeavesTheRestOfTheBlockZero) {
  ASSERT_EQ(store->AllocImageRecords(2, 1), 1);
  // Fills the old block with a nonzero pattern, so reused memory that was not cleared would show
  // up in the count.
  std::memset(store->AllocFileMemory(2, 1, 4096), 0xAB, 4096);
  TempFolder folder;
  folder.write("f", "abc");
  uint64_t size = 4096;
  ASSERT_EQ(ReadFileIntoStore(*store, 2, 1, folder / "f", size), kStoreFileOk);
  const TDatasetHandle* handle = store->FileMemory(2, 1);
  // The block keeps the requested size, not the 3 bytes the file holds.
  ASSERT_EQ(handle->Size, 4096u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(handle->Bytes), 3), "abc");
  // 4096 bytes less the 3 read from the file leaves 4093 zeros.
  EXPECT_EQ(std::count(handle->Bytes + 3, handle->Bytes + 4096, 0), 4093);
}

}  // namespace

// Opening browser items: a study replaces every loaded series and fills the empty
// viewports monitor by monitor, a series goes into one viewport; each series gets
// its scout images and the best of them; the browser trees mark the loaded series
// and the one the active viewport shows.
#include "BrowserKey.h"
#include "CoreFlags.h"
#include "FormTables.h"
#include "Guarded.h"
#include "MonitorList.h"
#include "Settings.h"
#include "SysUtils.h"
#include "TApplication.h"
#include "TElTree.h"
#include "TNEWDATAFORM.h"
#include "WinApi.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The Limit for loading scout images; OpenBrowserItem loads the series themselves with Limit 0.
constexpr int32_t kScoutImagesLoaded = 20;

bool isTopVisible(TForm* form) { return form && form->Visible(); }

// Keeps the viewports from painting while a study is laid out, so that each paints
// once: a viewport when its series is placed in it, the others when the opening ends.
// Handles, not forms: a form closed meanwhile is passed over.
class TRedrawHold {
public:
  TRedrawHold() = default;
  // A copy would switch painting on again in its destructor while the original still holds the
  // same windows.
  TRedrawHold(const TRedrawHold&) = delete;
  TRedrawHold& operator=(const TRedrawHold&) = delete;
  // Runs on every way out of the study branch, including an abort and a lack of free viewports, so
  // no window stays unable to paint.
  ~TRedrawHold() {
    for (HWND handle : FHeld) SendMessage(handle, WM_SETREDRAW, 1, 0);
  }
  void Hold(TForm* Form) {
    // Hidden forms are not held, because WM_SETREDRAW with a true value would make a hidden window
    // visible at the end.
    if (!isTopVisible(Form)) return;
    const HWND handle = Form->Handle();
    SendMessage(handle, WM_SETREDRAW, 0, 0);
    FHeld.push_back(handle);
  }
  void Release(TForm* Form) {
    if (!Form) return;
    const auto at = std::find(FHeld.begin(), FHeld.end(), Form->Handle());
    if (at == FHeld.end()) return;
    SendMessage(*at, WM_SETREDRAW, 1, 0);
    // Forgotten here, so the destructor does not switch this window on a second time. Release only
    // permits painting; the caller has to redraw.
    FHeld.erase(at);
  }

private:
  std::vector<HWND> FHeld;
};

// Ticks or unticks every item of the trees with that key; an untick also ends the
// item's highlight.
void tickItems(const std::vector<TElTree*>& trees, const TBrowserKey& key, bool on) {
  for (TElTree* tree : trees) {
    TElTreeItems* items = tree->Items();
    for (int i = 0; i < items->Count(); ++i) {
      TElTreeItem* item = items->Item(i);
      const TBrowserKey* itemKey = ItemBrowserKey(item);
      if (!itemKey || !itemKey->Same(key)) continue;
      item->SetChecked(on);
      if (!on) item->Tag = 0;
      item->RedrawItem();
    }
  }
}

}  // namespace

// Works on a copy of the rows in lvSelectedList, so SelectSeriesImages must have run for the
// wanted series first, as OpenBrowserItem and LoadScouts do.
void TNEWDATAFORM::LoadSelectedSeries(IViewport* Viewport, int32_t Slot, int32_t Limit) {
  std::vector<TLoadRow> rows;
  rows.reserve(lvSelectedList.size());
  for (const TIndexRow& row : lvSelectedList) rows.push_back({row.Column(5), row.Column(13) == "1", row.Identity});
  Loader.LoadSeries(Viewport, Slot, Limit, std::move(rows));
}

// Searches monitor by monitor, four viewports each: monitor 1 with k 2 is entry 6. Hidden
// viewports are passed over, so the layout must be set before. Null means that no visible viewport
// is empty.
IViewport* TNEWDATAFORM::FindEmptyViewport() {
  for (int32_t m = 0; m < MonitorsInUse(); ++m)
    for (size_t k = 0; k < 4; ++k) {
      TForm* form = ViewportTable[static_cast<size_t>(m) * 4 + k];
      auto* viewport = dynamic_cast<IViewport*>(form);
      if (viewport && viewport->SeriesSlot() == kEmptySlot && isTopVisible(form)) return viewport;
    }
  return nullptr;
}

// The index counts from 0, so this is the eighth field; only the exact text "1" makes a scout.
bool TNEWDATAFORM::IsScoutKey(const std::string& Key) { return SplitBrowserKey(Key)[7] == "1"; }

// Looks among the children of the item's parent and takes the first scout. An item without a
// parent has none.
TElTreeItem* TNEWDATAFORM::FindScoutItem(TElTreeItem* Item) {
  TElTreeItem* parent = Item ? Item->Parent() : nullptr;
  if (!parent) return nullptr;
  for (int i = 0; i < parent->Count(); ++i)
    if (IsScoutKey(ItemKeyText(parent->Children(i)))) return parent->Children(i);
  return nullptr;
}

bool TNEWDATAFORM::OrientationDiffers(int32_t SeriesSlot, int32_t SeriesImage, int32_t ScoutImage,
                                      int32_t ScoutSlot) {
  if (!Store.FileMemory(SeriesSlot, SeriesImage) || !Store.FileMemory(ScoutSlot, ScoutImage)) SeriesImage = 1;
  // The labels each image keeps; one that has none counts as another orientation.
  return Loader.OrientationLabelsDiffer(ScoutSlot, ScoutImage, SeriesSlot, SeriesImage);
}

// Builds the list of usable scouts in order of preference and takes the first as ScoutImage. Only
// scouts with another orientation than image 1 get in. With three such scouts of which only number
// 2 is referenced, the list becomes 2, 1, 3 and ScoutImage 2.
void TNEWDATAFORM::SelectScoutImage(int32_t SeriesSlot, int32_t ScoutSlot) {
  TImageRecord* first = Store.ImageRecords(SeriesSlot, 1);
  TSeriesRecord* series = Store.SeriesRecords(SeriesSlot);
  const TSeriesRecord* scouts = Store.SeriesRecords(ScoutSlot);
  if (!first || !series || !scouts) return;
  std::vector<std::string>& list = first->ScoutImages;
  const int32_t count = scouts->ImageCount;
  // Each image once: with several referenced UIDs an image would stand twice.
  const auto add = [&](int32_t image) {
    const std::string number = std::to_string(image);
    if (std::find(list.begin(), list.end(), number) != list.end()) return;
    if (OrientationDiffers(SeriesSlot, 1, image, ScoutSlot)) list.push_back(number);
  };

  for (int32_t i = 1; i <= count; ++i) {
    const TImageRecord* scout = Store.ImageRecords(ScoutSlot, i);
    if (!scout) continue;
    // The comparison of ReferenceUid stands inside this loop, so an image without referenced UIDs
    // finds nothing here and relies on the next step. The tests for empty UIDs keep two missing
    // values from counting as a match.
    for (const std::string& uid : first->ReferencedUids) {
      if (uid == scout->SopInstanceUid && !scout->SopInstanceUid.empty())
        add(i);
      else if (first->ReferenceUid == scout->ReferenceUid && !scout->ReferenceUid.empty())
        add(i);
    }
  }
  // Tried only when no reference matched: a shared frame of reference counts, and a single scout
  // is accepted without one.
  if (list.empty())
    for (int32_t j = 1; j <= count; ++j) {
      const TImageRecord* scout = Store.ImageRecords(ScoutSlot, j);
      if (!scout) continue;
      if (first->FrameOfReferenceUid == scout->FrameOfReferenceUid && !first->FrameOfReferenceUid.empty())
        add(j);
      else if (count == 1)
        add(j);
    }
  // Appends the remaining scouts behind the better matches; add skips those already listed.
  for (int32_t k = 1; k <= count; ++k)
    if (Store.ImageRecords(ScoutSlot, k)) add(k);
  if (!list.empty()) series->ScoutImage = std::atoi(list.front().c_str());
  // If no scout had another orientation, ScoutImage is still the -1 set at opening. A series that
  // names references then uses image 1, while one without keeps -1.
  if (!first->ReferencedUids.empty() && series->ScoutImage == -1) series->ScoutImage = 1;
}

// The scouts of a series live in the slot after it. They are loaded without a viewport, and the
// best one can be chosen only once both slots are filled, so this runs after the series itself is
// loaded.
void TNEWDATAFORM::LoadScouts(TElTreeItem* Item, int32_t Slot) {
  TElTreeItem* scout = FindScoutItem(Item);
  if (!scout) return;
  guarded([&] { Store.FreeSeries(Slot + 1); });
  // The scouts keep their item's patient item alone: their item is not ticked as open.
  if (TSeriesRecord* scouts = Store.SeriesRecords(Slot + 1))
    scouts->BrowserKey = MakeBrowserKey(std::string(), ItemKey(scout).Patient);
  guarded([&] { SelectSeriesImages(ItemKey(scout)); });
  guarded([&] { LoadSelectedSeries(nullptr, Slot + 1, kScoutImagesLoaded); });
  if (AbortFlag) return;
  SelectScoutImage(Slot, Slot + 1);
}

// A study key clears everything and spreads its series over the viewports; a series key fills one
// viewport and leaves the others alone. An item without a key, or with one of another kind, opens
// nothing.
void TNEWDATAFORM::OpenBrowserItem(TElTreeItem* Item, TForm* Viewport) {
  if (!Item || ItemKeyText(Item).empty()) return;
  Item->Expand(false);
  Loader.AskPasswordAgain();
  // A copy, and key refers into it, so both stay valid while messages are processed during the
  // loading, whatever happens to the item.
  const TBrowserKey itemKey = ItemKey(Item);
  const std::string& key = itemKey.Text;

  if (IsStudyKey(key)) {
    const TReportWindowsAside reports;
    TRedrawHold hold;
    for (TForm* form : ViewportTable) hold.Hold(form);
    Store.FreeAllSeries();
    const std::string modality = LowerCase(GetKeyModality(key));
    // The modality was put in lower case, so "MR" and "mr" lead to the same layout. The layout
    // comes before the loop because FindEmptyViewport accepts only visible viewports.
    SetAllMonitorLayouts(modality == "mr" || modality == "ct" ? VPCTMR : VPOTH);
    for (size_t i = 0; i < ViewportTable.size(); ++i)
      if (auto* viewport = dynamic_cast<IViewport*>(ViewportTable[i])) viewport->SetSeriesSlot(kEmptySlot);
    for (size_t entry : {21, 22})
      if (auto* viewport = dynamic_cast<IViewport*>(ControlTable[entry])) {
        viewport->ArrangeImagePanels(1);
        viewport->UpdateScrollBar();
        viewport->ClearImagePanels();
      }
    for (IViewport* viewport : PrintPageViewports()) {
      viewport->SetSeriesSlot(kEmptySlot);
      viewport->ArrangeImagePanels(viewport->ImageGrid());
      viewport->UpdateScrollBar();
      viewport->ClearImagePanels();
    }
    SetAllImageGrids(1);

    for (int i = 0; i < Item->Count(); ++i) {
      TElTreeItem* child = Item->Children(i);
      const TBrowserKey childKey = ItemKey(child);
      guarded([&] { SelectSeriesImages(childKey); });
      // Lets waiting input through, so that a request to stop can set AbortFlag before the next
      // series is started.
      Application->ProcessMessages();
      if (AbortFlag) return;
      const bool scout = IsScoutKey(childKey.Text);
      // Skipped before a viewport is searched, so a hidden scout series uses up neither a viewport
      // nor a slot.
      if (scout && ScoutHidden) continue;
      IViewport* viewport = FindEmptyViewport();
      // With no viewport left, the remaining series of the study are not loaded.
      if (!viewport) return;
      const int32_t slot = Store.FindFreeSeriesSlot();
      if (TSeriesRecord* series = Store.SeriesRecords(slot)) {
        // Set before the load: the key ties the slot to its browser item, and -1 means that no
        // scout is chosen yet, which SelectScoutImage relies on.
        series->BrowserKey = childKey;
        series->ScoutImage = -1;
      }
      // This viewport may paint from now on, while those still waiting for a series stay held.
      hold.Release(dynamic_cast<TForm*>(viewport));
      MarkBrowserItemLoaded(child);
      viewport->SetLoading(true);
      guarded([&] { LoadSelectedSeries(viewport, slot, 0); });
      if (!LoadGoesOn(viewport)) return;
      if (!scout) {
        LoadScouts(child, slot);
        if (!LoadGoesOn(viewport)) return;
        if (TSeriesRecord* series = Store.SeriesRecords(slot)) series->ScanLinesAllImages = ScoutScanlinesAllImages;
      } else if (ScoutOrientation4) {
        SetViewportImageGrid(dynamic_cast<TForm*>(viewport), 5);
      }
      viewport->SetLoading(false);
      viewport->RedrawViewport();
    }
    return;
  }

  if (!IsSeriesKey(key)) return;
  guarded([&] { SelectSeriesImages(itemKey); });
  Application->ProcessMessages();
  if (AbortFlag) return;
  IViewport* viewport = dynamic_cast<IViewport*>(Viewport);
  if (!viewport) viewport = GetCurrentViewport();
  if (!viewport || !isTopVisible(dynamic_cast<TForm*>(viewport))) return;
  int32_t slot = viewport->SeriesSlot();
  if (slot == kEmptySlot) {
    slot = Store.FindFreeSeriesSlot();
  } else {
    // An occupied viewport keeps its slot number; only the old content is freed.
    Store.FreeSeries(slot);
  }
  MarkBrowserItemLoaded(Item);
  if (TSeriesRecord* series = Store.SeriesRecords(slot)) {
    series->BrowserKey = itemKey;
    series->ScoutImage = -1;
  }
  viewport->SetLoading(true);
  guarded([&] { LoadSelectedSeries(viewport, slot, 0); });
  if (!LoadGoesOn(viewport)) return;
  Item->SetChecked(true);
  Item->RedrawItem();
  // LoadScouts also frees this slot, but only if it finds a scout item. Without this line, the
  // scouts of the series shown before could remain beside the new one.
  guarded([&] { Store.FreeSeries(slot + 1); });
  if (!IsScoutKey(key)) {
    LoadScouts(Item, slot);
    if (!LoadGoesOn(viewport)) return;
    if (TSeriesRecord* series = Store.SeriesRecords(slot)) series->ScanLinesAllImages = ScoutScanlinesAllImages;
  }
  viewport->SetLoading(false);
  viewport->SetForceScoutLines(true);
  viewport->RedrawViewport();
}

void TNEWDATAFORM::MarkBrowserItemLoaded(TElTreeItem* Item) {
  if (const TBrowserKey* key = ItemBrowserKey(Item)) tickItems(BrowserTrees(), *key, true);
}

// Tag 1 stands for the highlight. Items with another key lose it and matching ones get it in every
// tree; items whose state does not change are not redrawn unless they match.
void TNEWDATAFORM::HighlightBrowserItem(const TBrowserKey& Key) {
  if (Key.empty()) return;
  for (TElTree* tree : BrowserTrees()) {
    TElTreeItems* items = tree->Items();
    for (int i = 0; i < items->Count(); ++i) {
      TElTreeItem* item = items->Item(i);
      const TBrowserKey* itemKey = ItemBrowserKey(item);
      const bool same = itemKey && itemKey->Same(Key);
      if (!same && item->Tag == 1) {
        item->Tag = 0;
        item->RedrawItem();
      } else if (same) {
        item->Tag = 1;
        tree->SetItemFocused(item);
        tree->SetSelected(item);
        item->RedrawItem();
      }
    }
  }
}

// Call it after the slot was freed, since a slot still in use would tick its item again below. If
// the same series is in slots 2 and 6 and slot 2 is freed, the tick returns because of slot 6, but
// the highlight does not.
void TNEWDATAFORM::UnmarkBrowserItem(const TBrowserKey& Key) {
  if (Key.empty()) return;
  const std::vector<TElTree*> trees = BrowserTrees();
  tickItems(trees, Key, false);
  // A series still loaded in another slot keeps its mark.
  for (int32_t slot = 0; slot < kStoreSlots; ++slot) {
    const TSeriesRecord* series = Store.IsSeriesSlotUsed(slot) ? Store.SeriesRecords(slot) : nullptr;
    if (series && !series->BrowserKey.empty()) tickItems(trees, series->BrowserKey, true);
  }
}

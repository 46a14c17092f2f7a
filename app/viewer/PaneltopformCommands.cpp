// The toolbar's tool and image commands: the tool of every viewport, flips, turns and
// inversion of the active series (and of the linked ones), zoom, annotations and the
// display switches of the active viewport.
#include "Paneltopform_r.h"

#include "Dicom.h"
#include "FormTables.h"
#include "ImageTransforms.h"
#include "MonitorList.h"
#include "Settings.h"
#include "TImage.h"
#include "TNEWDATAFORM.h"
#include "ViewerFlags.h"
#include "ViewportGeometry.h"

#include <algorithm>
#include <map>
#include <vector>

namespace {

using dataform::store;

// Applies the toolbar's commands to the viewport that the data form reports as current. A command
// fetches that viewport afresh, changes viewport flags or records in the shared store, and then
// asks for a redraw, which is what makes the change visible. Image operations and zoom widen the
// one viewport to a list of targets when its series is linked and SyncZoomMove is on; annotations
// and display switches stay with the current viewport. Tools go to the data form's whole list of
// viewports instead. The click handlers mostly just choose an argument for a shared method.
TFORM_MAIN* activeViewport() {
  return NEWDATAFORM ? dynamic_cast<TFORM_MAIN*>(NEWDATAFORM->GetCurrentViewport()) : nullptr;
}

// Accepts null, so the result of activeViewport() can be tested here without a separate check.
bool shown(const TFORM_MAIN* viewport) { return viewport && viewport->Visible(); }

// Needs a viewport that is not null. An empty slot gives null without asking the store.
TSeriesRecord* seriesOf(const TFORM_MAIN* viewport) {
  return viewport->FSeriesSlot == kEmptySlot ? nullptr : store().SeriesRecords(viewport->FSeriesSlot);
}

bool linked(const TFORM_MAIN* viewport) {
  const TSeriesRecord* series = seriesOf(viewport);
  return series && series->Linked;
}

// What a command changes: V first, then, with a linked series of V and synchronised
// zoom, every other visible monitor viewport that shows a linked series.
struct TTargets {
  std::vector<TFORM_MAIN*> Viewports;
  // Can be true with just one viewport in the list, when no other linked one is visible.
  bool Linked = false;
};

TTargets targetsOf(TFORM_MAIN* active) {
  TTargets targets;
  targets.Viewports.push_back(active);
  targets.Linked = linked(active) && SyncZoomMove;
  if (!targets.Linked) return targets;
  for (int32_t m = 0; m < MonitorsInUse(); ++m)
    for (size_t k = 0; k < 4; ++k) {
      // The table is one flat row with four entries per monitor: viewport 2 of monitor 1 stands at
      // 1 * 4 + 2 = 6. An empty entry or a window of another class casts to null and is dropped by
      // the next test.
      auto* viewport = dynamic_cast<TFORM_MAIN*>(ViewportTable[static_cast<size_t>(m) * 4 + k]);
      // The active viewport already heads the list. Without the comparison it would be listed
      // twice, and a zoom command would fit and redraw it twice.
      if (viewport && viewport != active && shown(viewport) && linked(viewport))
        targets.Viewports.push_back(viewport);
    }
  return targets;
}

// The images of the slot that the image operations treat: active or selected ones.
std::vector<int32_t> treatedImages(int32_t slot) {
  std::vector<int32_t> images;
  const TSeriesRecord* series = store().SeriesRecords(slot);
  // Images are numbered from 1, so ImageCount itself is the last index. A null series ends the
  // loop before its count is read and gives an empty list.
  for (int32_t k = 1; series && k <= series->ImageCount; ++k) {
    const TImageRecord* record = store().ImageRecords(slot, k);
    if (record && (record->Active || record->Selected)) images.push_back(k);
  }
  return images;
}

// ImageOperation compares with this before it casts to TImageTransform, so the value must differ
// from the transforms that the buttons pass.
constexpr int32_t kInvert = 4;

// The result is 0 or 1 whatever the field held: 0 gives 1, while 1 and any other non-zero value
// give 0.
uint8_t toggled(uint8_t flag) { return flag == 0 ? 1 : 0; }

}  // namespace

// Static, so the tool buttons call it without a toolbar. Visibility is not tested, so hidden
// viewports get the tool too.
void TNEWTOPFORM_R::BroadcastTool(int32_t Tool) {
  if (!NEWDATAFORM) return;
  // The compare viewports stay in their slots while the compare tool closes.
  const bool compare = ControlTable[16] != nullptr;
  for (ILoadViewport* each : NEWDATAFORM->Viewports()) {
    auto* viewport = dynamic_cast<IViewport*>(each);
    if (!viewport) continue;
    const auto* form = dynamic_cast<const TForm*>(viewport);
    if (!compare && form && (form == ControlTable[21] || form == ControlTable[22])) continue;
    viewport->SetTool(Tool);
  }
}

void TNEWTOPFORM_R::NormalCursorClick(TObject*) {
  if (NEWDATAFORM) NEWDATAFORM->ResetAllTools();
}

// Works in two passes: each slot is changed once, then each target draws what changed in its slot.
// The image list is taken before the operation and kept in the map, so both passes treat the same
// images.
void TNEWTOPFORM_R::ImageOperation(int32_t Operation) {
  TFORM_MAIN* active = activeViewport();
  // Slot 199 holds the scouts of slot 198: another series' images.
  if (!shown(active) || active->FSeriesSlot == kEmptySlot) return;
  const TTargets targets = targetsOf(active);

  // Each slot once, also when two targets show it: two mirrors would cancel out.
  std::map<int32_t, std::vector<int32_t>> changed;
  for (TFORM_MAIN* target : targets.Viewports) {
    const int32_t slot = target->FSeriesSlot;
    // With targets A and B on slot 3 and C on slot 5, A changes slot 3, B is skipped and C changes
    // slot 5. The drawing loop still finds slot 3 for B, so B is drawn as well.
    if (slot == kEmptySlot || changed.count(slot)) continue;
    // The entry is created even when no image qualifies, hence the empty() test in the drawing
    // loop.
    std::vector<int32_t>& images = changed[slot];
    images = treatedImages(slot);
    for (int32_t k : images) {
      if (Operation == kInvert)
        InvertImage(store(), slot, k);
      else
        TransformImage(store(), slot, k, static_cast<TImageTransform>(Operation));
    }
  }
  for (TFORM_MAIN* target : targets.Viewports) {
    const auto at = changed.find(target->FSeriesSlot);
    if (at == changed.end() || at->second.empty()) continue;
    if (targets.Linked && Operation != kInvert) target->FRedrawPending = 1;
    for (int32_t k : at->second) target->DrawImageInPanel(target->PanelOfImage(k), k);
  }
  // activeViewport() gives null without a data form, so NEWDATAFORM is set once this point is
  // reached.
  NEWDATAFORM->SelectViewport(active);
}

void TNEWTOPFORM_R::SpeedButton15Click(TObject*) { ImageOperation(itFlip); }
void TNEWTOPFORM_R::SpeedButton24Click(TObject*) { ImageOperation(itMirror); }
void TNEWTOPFORM_R::SpeedButton25Click(TObject*) { ImageOperation(itRotateLeft); }
void TNEWTOPFORM_R::SpeedButton26Click(TObject*) { ImageOperation(itRotateRight); }
void TNEWTOPFORM_R::SpeedButton13Click(TObject*) { ImageOperation(kInvert); }

// True asks for 100 %, false for the fitted size; both drop the pan. The tool returns to normal
// even when there is no viewport to zoom, because the broadcast comes before the test.
void TNEWTOPFORM_R::SetZoomOfTargets(bool Actual) {
  TFORM_MAIN* active = activeViewport();
  BroadcastTool(tlNormal);
  if (!shown(active) || active->FSeriesSlot == kEmptySlot) return;
  for (TFORM_MAIN* target : targetsOf(active).Viewports) {
    // A fit left over from an earlier grid or layout would make 100 % wrong.
    target->FitAllImages();
    const int32_t slot = target->FSeriesSlot;
    const TSeriesRecord* series = store().SeriesRecords(slot);
    // MR and CT series are zoomed as a whole; in others just the active or selected images change.
    const bool everyImage = target->IsMrOrCt();
    const int32_t width = target->ImagePanel(1)->Width();
    for (int32_t k = 1; series && k <= series->ImageCount; ++k) {
      TImageRecord* record = store().ImageRecords(slot, k);
      if (!record || (!everyImage && !record->Active && !record->Selected)) continue;
      record->PanX = 0;
      record->PanY = 0;
      // Depends on the FitPercent current after FitAllImages. An image fitted at 40 % hands on 100
      // - 40 = 60, one at 100 % hands on 0, and one enlarged to 150 % hands on -50.
      record->ZoomIncrement = Actual ? PercentToWhole(100 - record->FitPercent, width) : 0;
    }
    target->FFullRedraw = 1;
    target->RedrawViewport();
  }
}

void TNEWTOPFORM_R::SpeedButton41Click(TObject*) { SetZoomOfTargets(true); }
void TNEWTOPFORM_R::SpeedButton40Click(TObject*) { SetZoomOfTargets(false); }

// Takes in every image of the series, selected or not, and does not follow the link to other
// viewports.
void TNEWTOPFORM_R::SpeedButton51Click(TObject*) {
  TFORM_MAIN* active = activeViewport();
  BroadcastTool(tlNormal);
  if (!shown(active) || active->FSeriesSlot == kEmptySlot) return;
  const int32_t slot = active->FSeriesSlot;
  const TSeriesRecord* series = store().SeriesRecords(slot);
  for (int32_t k = 1; series && k <= series->ImageCount; ++k)
    if (TImageRecord* record = store().ImageRecords(slot, k)) record->Annotations.clear();
  active->FFullRedraw = 1;
  active->RedrawViewport();
  NEWDATAFORM->SelectViewport(active);
}

void TNEWTOPFORM_R::ToggleViewFlag(TViewFlag Flag) {
  TFORM_MAIN* active = activeViewport();
  if (!active) return;
  switch (Flag) {
    case TViewFlag::ScoutInImage:
      // Returns rather than breaks, so a hidden viewport is neither redrawn nor selected. The
      // other flags also switch on a hidden viewport.
      if (!shown(active)) return;
      active->FScoutInImage = toggled(active->FScoutInImage);
      break;
    case TViewFlag::Orientation: active->FShowOrientation = toggled(active->FShowOrientation); break;
    case TViewFlag::Scale: active->FShowScale = toggled(active->FShowScale); break;
    case TViewFlag::Text: active->FShowText = toggled(active->FShowText); break;
    case TViewFlag::Buttons: active->FShowButtons = toggled(active->FShowButtons); break;
    case TViewFlag::Histogram: active->FShowHistogram = toggled(active->FShowHistogram); break;
  }
  active->RedrawViewport();
  NEWDATAFORM->SelectViewport(active);
}

void TNEWTOPFORM_R::SpeedButton31Click(TObject*) { ToggleViewFlag(TViewFlag::ScoutInImage); }
void TNEWTOPFORM_R::SpeedButton32Click(TObject*) { ToggleViewFlag(TViewFlag::Orientation); }
void TNEWTOPFORM_R::SpeedButton33Click(TObject*) { ToggleViewFlag(TViewFlag::Scale); }
void TNEWTOPFORM_R::SpeedButton35Click(TObject*) { ToggleViewFlag(TViewFlag::Text); }
void TNEWTOPFORM_R::SpeedButton21Click(TObject*) { ToggleViewFlag(TViewFlag::Buttons); }
void TNEWTOPFORM_R::SpeedButton12Click(TObject*) { ToggleViewFlag(TViewFlag::Histogram); }

// These flags sit in the series record, not in the viewport, so they hold for any viewport that
// shows the same slot. The Linked flag set here is what targetsOf reads for the next image or zoom
// command.
void TNEWTOPFORM_R::ToggleSeriesFlag(TSeriesFlag Flag) {
  TFORM_MAIN* active = activeViewport();
  if (!shown(active)) return;
  TSeriesRecord* series = seriesOf(active);
  if (!series) return;
  switch (Flag) {
    case TSeriesFlag::ScoutLines: series->ScanLinesAllImages = toggled(series->ScanLinesAllImages); break;
    case TSeriesFlag::Linked: series->Linked = toggled(series->Linked); break;
    case TSeriesFlag::Edges: series->EdgeEnhance = toggled(series->EdgeEnhance); break;
  }
  active->RedrawViewport();
  if (Flag == TSeriesFlag::ScoutLines) NEWDATAFORM->SelectViewport(active);
}

void TNEWTOPFORM_R::SpeedButton3Click(TObject*) { ToggleSeriesFlag(TSeriesFlag::ScoutLines); }
void TNEWTOPFORM_R::SpeedButton61Click(TObject*) { ToggleSeriesFlag(TSeriesFlag::Linked); }
void TNEWTOPFORM_R::ToggleEdgesClick(TObject*) { ToggleSeriesFlag(TSeriesFlag::Edges); }

void TNEWTOPFORM_R::SpeedButton7Click(TObject*) { KeepScoutLines = !KeepScoutLines; }

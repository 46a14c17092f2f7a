// Window application of the main window: a window centre and width applied to the
// frames of loaded images, the flips and rotations replayed after a re-conversion,
// linked stepping of the viewports, repaints of one image everywhere and the reset
// of every interaction tool.
#include "CoreFlags.h"
#include "FormTables.h"
#include "IToolWindows.h"
#include "Messages.h"
#include "Settings.h"
#include "TNEWDATAFORM.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

namespace {

// The cast also yields null for a null viewport, so callers may ask without testing the pointer
// first.
bool isVisible(IViewport* viewport) {
  const auto* form = dynamic_cast<const TForm*>(viewport);
  return form && form->Visible();
}

bool allocated(const TDisplayBitmap* bitmap) {
  // Both the flag and the data pointer must be there: the bitmap calls below work on the pixels
  // directly.
  return bitmap && (bitmap->Flags & DISPLAY_BITMAP_ALLOCATED) && bitmap->Data;
}

// A turn fills what it uncovers with palette entry 254.
constexpr uint32_t kRotationFill = 16777470;
constexpr int32_t kKindColour = 24;

enum class TReplayStep { Flip, Mirror, RotateRight, RotateLeft };

// The operations that bring fresh frames into the orientation the history records.
std::vector<TReplayStep> replaySteps(const int16_t (&h)[8]) {
  // The history is read as four pairs. The even entry must be 1 for its pair to count, and the odd
  // one, 2 or not, picks the steps. The pairs add up in order: {1, 0, 0, 0, 0, 0, 1, 2} gives
  // Mirror, RotateLeft, RotateLeft.
  std::vector<TReplayStep> steps;
  // The pair {1, 2} adds no step, unlike the later pairs, where a 2 picks another operation.
  if (h[0] == 1 && h[1] != 2) steps.insert(steps.end(), {TReplayStep::Mirror, TReplayStep::RotateLeft});
  if (h[2] == 1) steps.push_back(h[3] == 2 ? TReplayStep::RotateRight : TReplayStep::Mirror);
  if (h[4] == 1) {
    steps.push_back(TReplayStep::Mirror);
    steps.push_back(h[5] == 2 ? TReplayStep::Flip : TReplayStep::RotateRight);
  }
  if (h[6] == 1) steps.push_back(h[7] == 2 ? TReplayStep::RotateLeft : TReplayStep::Flip);
  return steps;
}

void applyStep(TDisplayBitmap* bitmap, TReplayStep step) {
  switch (step) {
    case TReplayStep::Flip: FlipDisplayBitmap(bitmap); break;
    case TReplayStep::Mirror: MirrorDisplayBitmap(bitmap); break;
    case TReplayStep::RotateRight: RotateDisplayBitmap(bitmap, 9000, true, kRotationFill); break;
    // 27000 is three times the 9000 of a right turn, so a left turn is made as one three-quarter
    // turn to the right.
    case TReplayStep::RotateLeft: RotateDisplayBitmap(bitmap, 27000, true, kRotationFill); break;
  }
}

// Colour frames and those of a library that keeps the orientation carry the
// history already.
bool replaysHistory(const TConvertParams* convert) {
  // Without conversion parameters the answer is no, so callers may pass the store's pointer
  // untested.
  return convert && convert->Kind != kKindColour && !(convert->Flags & RL_FLAG_KEEPS_ORIENTATION);
}

}  // namespace

std::vector<IViewport*> TNEWDATAFORM::MonitorViewports() const {
  std::vector<IViewport*> viewports;
  // Walks the whole table, hidden viewports included. Empty entries fall out at the cast, so
  // callers get no null pointers but must test visibility themselves.
  for (TForm* form : ViewportTable)
    if (auto* viewport = dynamic_cast<IViewport*>(form)) viewports.push_back(viewport);
  return viewports;
}

void TNEWDATAFORM::InvertFrames(int32_t Slot, int32_t Image, int32_t Frame) {
  TFrameBitmaps* frames = Store.FrameBitmaps(Slot, Image);
  if (!frames) return;
  // A negative Frame takes all frames, any other value just that one. Frames without pixels are
  // passed over.
  for (int32_t f = 0; f < frames->Count(); ++f)
    if (TDisplayBitmap* bitmap = frames->Frame(f); (Frame < 0 || f == Frame) && allocated(bitmap))
      InvertDisplayBitmap(bitmap);
  Store.KeepFrameOrientation(Slot, Image);
}

int32_t TNEWDATAFORM::ConvertFrames(int32_t Slot, int32_t Image) {
  TImageRecord* record = Store.ImageRecords(Slot, Image);
  TWindowParams* window = Store.WindowParams(Slot, Image);
  TConvertParams* convert = Store.ConvertParams(Slot, Image);
  TFrameBitmaps* frames = Store.FrameBitmaps(Slot, Image);
  if (!record || !window || !convert || !frames) return 0;
  TDatasetHandle* file = Store.FileMemory(Slot, Image);
  // The record and the bitmap list can differ in length; the smaller count keeps the loop inside
  // both.
  const int32_t count = std::min(record->FrameCount, frames->Count());
  int32_t converted = 0;
  for (int32_t f = 0; f < count; ++f) {
    // The library learns which frame to make from the parameters, so this must be set before each
    // call.
    convert->Frame = f;
    int16_t r = kRenderCallFailed;
    try {
      r = RenderLib.P_ChangeCW(file, frames->Frame(f), convert, window);
    } catch (...) {
      r = kRenderCallFailed;
    }
    record->Converted = 1;
    // A failure ends the loop and later frames keep what they held, while an incomplete frame
    // still counts. With three frames and a failure at the second, the result is 1.
    if (r < 0 && r != RL_WARN_INCOMPLETE) break;
    ++converted;
  }
  return converted;
}

void TNEWDATAFORM::ApplyWindow(int32_t Slot, int32_t Image, int32_t Centre, int32_t Width) {
  TImageRecord* record = Store.ImageRecords(Slot, Image);
  TWindowParams* window = Store.WindowParams(Slot, Image);
  TConvertParams* convert = Store.ConvertParams(Slot, Image);
  if (!record || !window || !convert) return;
  // The library reads the window from this record, so both values must be stored before the
  // conversion.
  window->Centre = Centre;
  window->Width = Width;
  // The library keeps the parses of the images on screen only (as after loading):
  // one made for this conversion is given back.
  TDatasetHandle* file = Store.FileMemory(Slot, Image);
  // Noted before the conversion, since afterwards a parse made by it could not be told from one
  // that was there already.
  const bool parsed = file && file->Parse;
  ConvertFrames(Slot, Image);
  if (file && !parsed && file->Parse) RenderLib.P_FreeOffisDataset(file);
  // Must follow the conversion, which overwrites the pixels that the replay turns or inverts.
  ReplayAfterConversion(Slot, Image);
}

bool TNEWDATAFORM::ConversionDropsTransforms(const TConvertParams& Convert) {
  // True needs a kind above 10 with both flags clear; one set flag is enough to make it false.
  return Convert.Kind > 10 && !(Convert.Flags & (RL_FLAG_BIT0 | RL_FLAG_BIT8));
}

void TNEWDATAFORM::ReplayAfterConversion(int32_t Slot, int32_t Image, int32_t Frame) {
  const TImageRecord* record = Store.ImageRecords(Slot, Image);
  const TConvertParams* convert = Store.ConvertParams(Slot, Image);
  if (!record || !convert) return;
  // Frames the library made anew carry no flips and no inversion unless it says
  // it keeps them (flag bit 2, tested in the replay).
  if (ConversionDropsTransforms(*convert)) {
    // Colour frames can reach this branch, but replaysHistory turns them down and they stay as
    // converted.
    if (replaysHistory(convert)) ReplayTransforms(Slot, Image, false, Frame);
  } else if (record->Inverted) {
    // On this path the turns are not replayed; the inversion alone is laid on the new pixels.
    InvertFrames(Slot, Image, Frame);
  }
}

void TNEWDATAFORM::ApplyWindowToImage(int32_t Slot, int32_t Image, int32_t Centre, int32_t Width) {
  // Changes the frames only: the texts and panels of the viewports are left to the caller.
  ApplyWindow(Slot, Image, Centre, Width);
}

// Takes Width before Centre, the reverse of ApplyWindow. Both are plain integers, so a swapped
// call would compile unnoticed.
void TNEWDATAFORM::ApplyWindowToSeries(int32_t Width, int32_t Centre) {
  IViewport* active = GetCurrentViewport();
  if (!active || !isVisible(active) || !Store.IsSeriesSlotUsed(active->SeriesSlot())) return;
  // Only the pair 0 and 0 is turned away; a single zero goes through.
  if (Width == 0 && Centre == 0) return;
  const TSeriesRecord* series = Store.SeriesRecords(active->SeriesSlot());
  std::vector<IViewport*> targets;
  // Both the series' link and the SyncCW setting are needed to reach other viewports; otherwise
  // the active one alone is changed.
  if (series && series->Linked && SyncCW) {
    for (IViewport* viewport : MonitorViewports()) {
      const TSeriesRecord* other = Store.SeriesRecords(viewport->SeriesSlot());
      if (isVisible(viewport) && other && other->Linked) targets.push_back(viewport);
    }
  } else {
    targets.push_back(active);
  }
  // Two viewports that show one series convert it once.
  std::set<int32_t> done;
  for (IViewport* viewport : targets) {
    const int32_t slot = viewport->SeriesSlot();
    // The insert reports true for the first viewport of a slot. For viewports on slots 5, 7 and 5
    // the third gets false: it is redrawn below without a second conversion.
    const bool convert = done.insert(slot).second;
    const TSeriesRecord* shown = Store.SeriesRecords(slot);
    const int32_t count = shown ? shown->ImageCount : 0;
    for (int32_t image = 1; image <= count; ++image) {
      // The image numbers of a series may have gaps, so an unused one is skipped and the loop goes
      // on.
      if (!Store.IsImageSlotUsed(slot, image)) continue;
      if (convert) ApplyWindow(slot, image, Centre, Width);
      viewport->UpdateWindowLevelTexts(slot, image, Centre, Width);
      viewport->DrawImageInPanel(viewport->PanelOfImage(image), image);
    }
  }
}

void TNEWDATAFORM::ResetWindowOfSeries() {
  IViewport* active = GetCurrentViewport();
  if (!active || !isVisible(active) || !Store.IsSeriesSlotUsed(active->SeriesSlot())) return;
  const int32_t slot = active->SeriesSlot();
  const TSeriesRecord* series = Store.SeriesRecords(slot);
  const int32_t count = series ? series->ImageCount : 0;
  for (int32_t image = 1; image <= count; ++image) {
    const TImageRecord* record = Store.ImageRecords(slot, image);
    if (!record) continue;
    // Each image returns to the window of its own file, so images of one series can end up with
    // different values. Linked viewports are not touched.
    const int32_t centre = record->FileCentre, width = record->FileWidth;
    ApplyWindow(slot, image, centre, width);
    active->UpdateWindowLevelTexts(slot, image, centre, width);
    active->DrawImageInPanel(active->PanelOfImage(image), image);
  }
}

void TNEWDATAFORM::ShowImageWindow() {
  TForm* presets = ControlTable[11];
  IViewport* active = GetCurrentViewport();
  if (!presets || !presets->Visible() || !active || !isVisible(active)) return;
  // Image 1 stands for the whole series here, whichever image is on screen.
  const TImageRecord* record = Store.ImageRecords(active->SeriesSlot(), 1);
  if (!record) return;
  if (auto* window = dynamic_cast<IPresetWindow*>(presets))
    window->ShowOriginalWindow(record->FileWidth, record->FileCentre);
}

void TNEWDATAFORM::ReconvertAllImages() {}

void TNEWDATAFORM::NotifyFrameChanged(int32_t, int32_t, int32_t, int32_t) {}

void TNEWDATAFORM::ReapplyImageTransforms(int32_t Slot, int32_t Image, bool SwapDimensions) {
  // Replays without asking ConversionDropsTransforms and leaves inversion alone. The frames must
  // be fresh: on frames already turned, the steps would be applied a second time.
  if (replaysHistory(Store.ConvertParams(Slot, Image))) ReplayTransforms(Slot, Image, SwapDimensions);
}

void TNEWDATAFORM::ReplayTransforms(int32_t Slot, int32_t Image, bool SwapDimensions, int32_t Frame) {
  const TImageRecord* record = Store.ImageRecords(Slot, Image);
  TFrameBitmaps* frames = Store.FrameBitmaps(Slot, Image);
  if (!record || !frames) return;
  const std::vector<TReplayStep> steps = replaySteps(record->TransformHistory);
  if (steps.empty()) return;
  // Only the frames made anew: the others carry the history already.
  for (int32_t f = 0; f < frames->Count(); ++f) {
    TDisplayBitmap* bitmap = frames->Frame(f);
    if ((Frame >= 0 && f != Frame) || !allocated(bitmap)) continue;
    // The order of the steps counts: mirroring and then turning gives another picture than turning
    // and then mirroring.
    for (TReplayStep step : steps) applyStep(bitmap, step);
  }
  // Comes after the last step, so that the store sees the frames in their final orientation.
  Store.KeepFrameOrientation(Slot, Image);
  if (!SwapDimensions) return;
  THeaderInfo* header = Store.HeaderInfos(Slot, Image);
  // Each quarter turn swaps the sides once: 512 columns by 256 rows become 256 by 512, and a
  // second turn swaps them back. Flip and Mirror leave the size alone.
  for (TReplayStep step : steps)
    if (header && (step == TReplayStep::RotateRight || step == TReplayStep::RotateLeft))
      std::swap(header->Columns, header->Rows);
}

void TNEWDATAFORM::SyncLinkedViewports(int32_t Slot, double SliceLocation) {
  for (IViewport* viewport : MonitorViewports()) {
    const int32_t slot = viewport->SeriesSlot();
    const TSeriesRecord* series = Store.SeriesRecords(slot);
    if (slot == Slot || !isVisible(viewport) || !series || !series->Linked) continue;
    // Type 1 looks for the image nearest to the given location; any other type moves each linked
    // viewport by one step.
    if (SyncType == 1) {
      double nearest = 3.4028234663852886e38;
      int32_t found = 0;
      bool elsewhere = false;
      for (int32_t image = 1; image <= series->ImageCount; ++image) {
        const TImageRecord* record = Store.ImageRecords(slot, image);
        if (!record) continue;
        const double distance = std::fabs(record->SliceLocation - SliceLocation);
        // Stays false when all images lie exactly at the wanted location. Image 1 would then win,
        // and the viewport would jump to its start for no reason.
        if (distance != 0) elsewhere = true;
        // On a tie the lower image stays. For locations 10, 15 and 20 and a wanted 17.5, the
        // distances are 7.5, 2.5 and 2.5, so image 2 is found.
        if (distance < nearest) {
          nearest = distance;
          found = image;
        }
      }
      if (elsewhere && found > 0) ScrollToImage(viewport, found);
    } else {
      // Stepping is asked for with a location of -1; any other value ends the whole call.
      if (SliceLocation != -1) return;
      viewport->SetSyncGuard(true);
      const int32_t position = viewport->ScrollPosition() + (ScrollDirection == 1 ? -1 : 1);
      // At position 0 a step back gives -1, which is raised to 0. The inner max keeps the upper
      // bound from falling below the lower one, which clamp does not allow.
      viewport->SetScrollPosition(std::clamp(position, 0, std::max(viewport->ScrollMax(), 0)));
    }
  }
}

void TNEWDATAFORM::ScrollToImage(IViewport* Viewport, int32_t Image) {
  if (!Viewport) return;
  // Keeps the division below from dividing by zero when the grid has no columns.
  const int32_t columns = std::max(Viewport->GridColumns(), 1);
  // Images count from 1, positions are rows from 0. With 3 columns image 6 gives 6 / 3 - 1 = 1,
  // the row of images 4 to 6; image 2 gives -1, which becomes 0.
  const int32_t position = std::clamp(Image / columns - 1, 0, std::max(Viewport->ScrollMax(), 0));
  Viewport->SetScrollPosition(position);
  Viewport->SetSyncGuard(true);
  Viewport->UpdateScrollBar();
}

void TNEWDATAFORM::RefreshImageInViewports(int32_t Slot, int32_t Image, int32_t FullRedraw) {
  // Viewports without a series share this slot number, so without the test they would all match.
  if (Slot == kEmptySlot) return;
  for (IViewport* viewport : MonitorViewports()) {
    if (viewport->SeriesSlot() != Slot) continue;
    viewport->SetFullRedraw(FullRedraw != 0);
    viewport->DrawImageInPanel(viewport->PanelOfImage(Image), Image);
  }
}

void TNEWDATAFORM::ResetAllTools() {
  std::vector<IViewport*> viewports = MonitorViewports();
  for (size_t entry : {21, 22})
    if (auto* viewport = dynamic_cast<IViewport*>(ControlTable[entry])) viewports.push_back(viewport);
  // These viewports and the two above are not among the monitors' own, so they would otherwise
  // keep their tool.
  for (IViewport* viewport : PrintPageViewports()) viewports.push_back(viewport);
  for (IViewport* viewport : viewports) viewport->SetTool(0);
  // The annotation state is one for the whole program: any viewport resets it.
  if (!viewports.empty()) viewports.front()->ResetAnnotationState();
}

void TNEWDATAFORM::HostFormKeyDown(TObject*, WORD& Key, TShiftState) {
  // Key is left as it is, so later handling still sees the Escape.
  if (Key == VK_ESCAPE) ResetAllTools();
}

void TNEWDATAFORM::EdgePanelMouseMove(TObject*, TShiftState, int, int) {}

void TNEWDATAFORM::HideBrowserPanels(TObject*) {}

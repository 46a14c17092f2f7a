// The right-button drag over an image: its window centre follows the mouse
// across, its width up and down, and the release gives the window to the
// selected images of the series (of every linked series with SyncCW). A drag
// that starts on the scout inset works on the scout image.
#include "Dicom.h"

#include "CoreFlags.h"
#include "FormTables.h"
#include "MonitorList.h"
#include "Settings.h"
#include "TImage.h"
#include "TNEWDATAFORM.h"
#include "ViewportGeometry.h"

#include <algorithm>

namespace {

using dataform::store;

// The image is loaded and holds its file; a key may unload it in mid-drag.
bool holdsFile(int32_t slot, int32_t image) {
  return store().ImageRecords(slot, image) && store().WindowParams(slot, image) && store().FileMemory(slot, image);
}

}  // namespace

void TFORM_MAIN::WindowDragMove(TObject* Sender, int32_t X, int32_t Y) {
  const int32_t slot = FSeriesSlot, image = ImageOfPanel(Sender);
  const TSeriesRecord* series = store().SeriesRecords(slot);
  if (!series) return;
  const int32_t scoutSlot = slot + store().GetScoutSlotOffset();
  if (FDragStartX == -1 && FDragStartY == -1) {
    int32_t dragSlot = slot, dragImage = image;
    // The inset is hit where it is drawn, below its button strip.
    if (FScoutInImage && store().ImageRecords(scoutSlot, series->ScoutImage) &&
        ScoutInsetArea(image).Contains(TPoint(X, Y))) {
      dragSlot = scoutSlot;
      dragImage = series->ScoutImage;
    }
    if (!holdsFile(dragSlot, dragImage)) return;
    const TWindowParams* window = store().WindowParams(dragSlot, dragImage);
    FDragStartX = X;
    FDragStartY = Y;
    FDragStartValue1 = window->Centre;
    FDragStartValue2 = window->Width;
    FDragSlot = dragSlot;
    FDragImage = dragImage;
    return;
  }
  int32_t w = 0, h = 0;
  const bool onImage = FDragSlot == slot && FDragImage == image;
  const bool onScout = FDragSlot == scoutSlot && FDragImage == series->ScoutImage;
  if (onImage) {
    const auto* control = dynamic_cast<const TControl*>(Sender);
    w = control ? control->Width() : 1;
    h = control ? control->Height() : 1;
  } else if (onScout) {
    ScoutInsetExtent(FDragImage, w, h);
  } else {
    return;
  }
  if (!holdsFile(FDragSlot, FDragImage)) return;
  if (auto* control = dynamic_cast<TControl*>(Sender)) SetCaptureControl(control);
  (onImage ? FWindowDrag : FScoutWindowDrag) = 1;
  TWindowParams* window = store().WindowParams(FDragSlot, FDragImage);
  window->Centre = WindowDragValue(FDragStartValue1, w, FDragStartX, X, window->Centre);
  // The library reads a width below 1 as 1, and 0/0 as the file's window:
  // the texts would show another window than the picture.
  window->Width = std::max(1, WindowDragValue(FDragStartValue2, h, FDragStartY, Y, window->Width));
  if (X == FDragStartX || Y == FDragStartY) return;
  RewindowShownFrame(FDragSlot, FDragImage);
  UpdateWindowLevelTexts(FDragSlot, FDragImage, window->Centre, window->Width);
  FFullRedraw = 0;
  DrawImageInPanel(PanelOfImage(image), image);
}

bool TFORM_MAIN::RewindowShownFrame(int32_t Slot, int32_t Image) {
  TImageRecord* record = store().ImageRecords(Slot, Image);
  TConvertParams* convert = store().ConvertParams(Slot, Image);
  TWindowParams* window = store().WindowParams(Slot, Image);
  TFrameBitmaps* frames = store().FrameBitmaps(Slot, Image);
  TDatasetHandle* file = store().FileMemory(Slot, Image);
  if (!record || !convert || !window || !frames || !file || frames->Count() < 1) return false;
  // Only the frame on screen follows the drag; the release converts them all.
  const int32_t frame = std::clamp(record->CurrentFrame, 0, frames->Count() - 1);
  if (TNEWDATAFORM::ConversionDropsTransforms(*convert)) FitBitmapGeometry(Slot, Image, frame);
  TDisplayBitmap* first = frames->Frame(0);
  first->WindowCentre = 0;
  first->WindowWidth = 0;
  convert->Frame = frame;
  int16_t result = -1;
  try {
    result = NEWDATAFORM->RenderLib.P_ChangeCW(file, frames->Frame(frame), convert, window);
  } catch (...) {
    result = -1;
  }
  if (result < 0 && result != RL_WARN_INCOMPLETE) return false;
  record->Converted = 1;
  NEWDATAFORM->ReplayAfterConversion(Slot, Image, frame);
  return true;
}

void TFORM_MAIN::ApplyWindowOnRelease(int32_t Centre, int32_t Width) {
  bool draggedDone = false;
  const auto applySelected = [&](TFORM_MAIN* viewport) {
    const int32_t slot = viewport->FSeriesSlot;
    const TSeriesRecord* series = store().SeriesRecords(slot);
    for (int32_t k = 1; series && k <= series->ImageCount && !AbortFlag; ++k) {
      const TImageRecord* record = store().ImageRecords(slot, k);
      if (!record || !record->Selected) continue;
      NEWDATAFORM->ApplyWindowToImage(slot, k, Centre, Width);
      UpdateWindowLevelTexts(slot, k, Centre, Width);
      if (slot == FDragSlot && k == FDragImage) {
        draggedDone = true;
        continue;
      }
      viewport->FFullRedraw = 1;
      viewport->DrawImageInPanel(viewport->PanelOfImage(k), k);
    }
  };
  const TSeriesRecord* series = ViewportSeries();
  if (series && series->Linked && SyncCW) {
    for (int32_t k = 0; k < std::min(MonitorCount, 10) * 4; ++k) {
      auto* viewport = dynamic_cast<TFORM_MAIN*>(ViewportTable[static_cast<size_t>(k)]);
      const TSeriesRecord* shown = viewport ? store().SeriesRecords(viewport->FSeriesSlot) : nullptr;
      if (viewport && viewport->Visible() && shown && shown->Linked) applySelected(viewport);
    }
  } else {
    applySelected(this);
  }
  // The drag converted only the frame on screen.
  if (!draggedDone && holdsFile(FDragSlot, FDragImage)) {
    NEWDATAFORM->ApplyWindowToImage(FDragSlot, FDragImage, Centre, Width);
    UpdateWindowLevelTexts(FDragSlot, FDragImage, Centre, Width);
  }
  FFullRedraw = 1;
  DrawImageInPanel(PanelOfImage(FDragImage), FDragImage);
}

// A press on an image panel that is no annotation gesture: the buttons drawn on
// the image, zooming while a button is held, and where a drag begins.
#include "Dicom.h"

#include "CoreFlags.h"
#include "Settings.h"
#include "TImage.h"
#include "TPanel.h"
#include "TNEWDATAFORM.h"
#include "ViewerFlags.h"
#include "ViewportGeometry.h"

#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace {

using dataform::store;

// The on-image buttons at the right edge: select all, then the scout-line pen.
constexpr int32_t kButtonsRight = 4;
// The press test in ClickEdgeButton takes the columns from w - 20 to w - 4, both ends included:
// 492 to 508 on a panel 512 wide.
constexpr int32_t kButtonsWidth = 16;

// The zoom loop's limits, in percent of the image size.
constexpr int32_t kZoomMax = 1000;
// Both limits apply to the fit percent plus the zoom's own points, not to the stored increment
// alone.
constexpr int32_t kZoomMin = 10;

// The step grows with the size p, in percent. The bounds are exclusive here and inclusive in
// zoomOutStep, so at a bound each direction takes the step of the range it moves into: from 100
// zooming in goes to 105, zooming out to 97.
int32_t zoomInStep(int32_t p) {
  if (p < 50) return 2;
  if (p < 100) return 3;
  if (p < 150) return 5;
  if (p < 200) return 10;
  if (p < 300) return 20;
  if (p < 400) return 30;
  if (p < 500) return 40;
  if (p < 700) return 50;
  return 100;
}

int32_t zoomOutStep(int32_t p) {
  if (p <= 50) return 2;
  if (p <= 100) return 3;
  if (p <= 150) return 5;
  if (p <= 200) return 10;
  if (p <= 300) return 20;
  if (p <= 400) return 30;
  if (p <= 500) return 40;
  if (p <= 700) return 50;
  return 100;
}

// GetAsyncKeyState sets the high bit while the button is held and the low bit when it was pressed
// since the previous query. These tests want the exact pattern, so 0x8001 is not "down" here. The
// cast to unsigned keeps the sign of an int16_t out of the comparison.
bool isDown(int16_t state) { return (static_cast<uint16_t>(state) & 0xFFFF) == 0x8000; }
bool wentDown(int16_t state) { return (static_cast<uint16_t>(state) & 0xFFFF) == 0x8001; }
// Pressed since the previous query but no longer held: a click that was shorter than the time
// between two queries.
bool wentUp(int16_t state) { return (static_cast<uint16_t>(state) & 0xFFFF) == 0x0001; }

}  // namespace

// ---- hit tests ------------------------------------------------------------------

bool TFORM_MAIN::HitScoutShowButton(int32_t X, int32_t Y) const {
  // The bounds are exclusive, so columns 2 to 46 and rows 2 to 16 count. They follow the box that
  // DrawScoutLabel draws and have to move with it.
  return FShowButtons && X > 1 && X < 47 && Y > 1 && Y < 17;
}

// The button strip above the inset exists only on screen with the buttons shown. The three tests
// below start from this one, so none of them can match while printing.
bool TFORM_MAIN::HitScoutInsetStrip(int32_t Y) const {
  return FShowButtons && !FPrintPage && !FPrinting && Y >= 2 && Y <= 13;
}

bool TFORM_MAIN::HitScoutHideButton(int32_t X, int32_t Y, int32_t, int32_t W) const {
  return HitScoutInsetStrip(Y) && X > W - 15 && X < W;
}

// Q is the left edge of the button group, W / 2 - 22. With an inset 200 wide Q is 78: "previous"
// takes columns 79 to 92 and "next" 109 to 122, with the image number between them.
bool TFORM_MAIN::HitScoutPrevButton(int32_t X, int32_t Y, int32_t Q, int32_t) const {
  return HitScoutInsetStrip(Y) && X > Q && X < Q + 15;
}

bool TFORM_MAIN::HitScoutNextButton(int32_t X, int32_t Y, int32_t Q, int32_t) const {
  return HitScoutInsetStrip(Y) && X > Q + 30 && X < Q + 45;
}

// ---- the press --------------------------------------------------------------------

void TFORM_MAIN::MouseDownButtonsAndZoom(TObject* Sender, TMouseButton Button, TShiftState Shift, int32_t X,
                                         int32_t Y) {
  const int32_t image = ImageOfPanel(Sender);
  // The drawn buttons come first, and a press they take ends here: it neither zooms nor sets the
  // start of a drag. The scout buttons are asked before the edge buttons, and the second call is
  // skipped when the first one took the press.
  if (ClickScoutButton(image, X, Y) || ClickEdgeButton(image, X, Y)) {
    FFullRedraw = 1;
    RedrawViewport();
    return;
  }
  const bool left = Button == mbLeft, right = Button == mbRight, shift = (Shift & ssShift) != 0;
  // ZoomLoop blocks while the button is held, so the drag fields below are set only after the
  // zooming has ended.
  if (left && (shift || CurrentTool == tlZoomIn)) ZoomLoop(Sender, true, X, Y);
  if ((right && shift) || (left && CurrentTool == tlZoomOut)) ZoomLoop(Sender, false, X, Y);
  if (left && CurrentTool == tlDragZoom) {
    ZoomDragStartX = X;
    ZoomDragStartY = Y;
  } else {
    // A press without the drag-zoom tool clears all three values, so no start of an earlier drag
    // is left behind.
    ZoomDragStartX = ZoomDragStartY = ZoomDragStartZoom = 0;
  }
  WindowDragOrigin = (Shift & ssRight) ? POINT{X, Y} : POINT{0, 0};
}

// Width is written in both cases, so the caller must go by the result.
bool TFORM_MAIN::ScoutInsetShown(int32_t Image, int32_t& Width) const {
  const TRect inset = ScoutInsetArea(Image);
  Width = inset.Width();
  return !inset.IsEmpty();
}

// Panel 1 stands for the size of the panels. The overload's returned bitmap is not needed here:
// without a usable scout image it leaves both sizes at 0, which ScoutInsetArea turns into an empty
// rectangle.
void TFORM_MAIN::ScoutInsetExtent(int32_t ScoutImage, int32_t& Width, int32_t& Height) const {
  const TImage* first = ImagePanel(1);
  ScoutInsetExtent(FSeriesSlot, ScoutImage, first->Width(), first->Height(), Width, Height);
}

// Gives the scout picture's place in panel coordinates, or an empty rectangle when no inset
// applies. It does not look at FScoutInImage, so a caller that cares whether the user has hidden
// the inset must test that itself.
TRect TFORM_MAIN::ScoutInsetArea(int32_t Image) const {
  const TSeriesRecord* series = store().SeriesRecords(FSeriesSlot);
  const TImageRecord* record = store().ImageRecords(FSeriesSlot, Image);
  if (!series || !record || series->ScoutImage == -1 || series->ScoutSeries || series->ScanLinesAllImages ||
      FCompareMember || record->PatientProtocol)
    return TRect();
  // The scout images lie in a slot of their own, a fixed offset from the series' slot, and both
  // slots must be in use.
  if (!store().IsSeriesSlotUsed(FSeriesSlot) || !store().IsSeriesSlotUsed(FSeriesSlot + store().GetScoutSlotOffset()))
    return TRect();
  int32_t w = 0, h = 0;
  ScoutInsetExtent(series->ScoutImage, w, h);
  if (w <= 0 || h <= 0) return TRect();
  // The picture starts below the button strip. The condition has to agree with ScoutInsetPlace, or
  // presses and drawing would be shifted against each other by the height of the strip.
  const int32_t top = FShowButtons && !FPrintPage && !FPrinting ? kScoutInsetStrip : 0;
  return TRect(0, top, w, top + h);
}

// Returns true when the press was taken by a scout button, and the caller then redraws. With the
// inset hidden only the "Scout " label can be hit; with the inset shown, only the buttons in its
// strip.
bool TFORM_MAIN::ClickScoutButton(int32_t Image, int32_t X, int32_t Y) {
  const TSeriesRecord* series = store().SeriesRecords(FSeriesSlot);
  const TImageRecord* record = store().ImageRecords(FSeriesSlot, Image);
  if (!series || !record || series->ScoutImage == -1) return false;
  if (!FScoutInImage) {
    // The "Scout " label that shows the inset again.
    const bool label = !series->ScoutSeries && !series->ScanLinesAllImages && !FCompareMember &&
                       !record->PatientProtocol && store().IsSeriesSlotUsed(FSeriesSlot + store().GetScoutSlotOffset());
    if (!label || !HitScoutShowButton(X, Y)) return false;
    FScoutInImage = 1;
    return true;
  }
  int32_t w = 0;
  if (!ScoutInsetShown(Image, w)) return false;
  // The group is three fields of 15 pixels, 45 in all, so it begins 22 left of the middle.
  // DrawScoutInsetLayer computes the same value as x0, and the two must stay equal.
  const int32_t q = w / 2 - 22;
  if (HitScoutHideButton(X, Y, q, w)) {
    FScoutInImage = 0;
    return true;
  }
  // The first image's list decides whether there is anything to step through. With fewer than two
  // scout images the step buttons are not drawn either.
  const TImageRecord* first = store().ImageRecords(FSeriesSlot, 1);
  if (!first || first->ScoutImages.size() < 2) return false;
  if (HitScoutPrevButton(X, Y, q, w)) {
    StepScoutImage(FSeriesSlot, 0, false);
    return true;
  }
  if (HitScoutNextButton(X, Y, q, w)) {
    StepScoutImage(FSeriesSlot, 0, true);
    return true;
  }
  return false;
}

bool TFORM_MAIN::ClickEdgeButton(int32_t Image, int32_t X, int32_t Y) {
  const int32_t w = ImagePanel(1)->Width();
  TSeriesRecord* series = store().SeriesRecords(FSeriesSlot);
  const TImageRecord* record = store().ImageRecords(FSeriesSlot, Image);
  // Only where the buttons are drawn: slice images with buttons shown.
  if (!FShowButtons || FCompareMember || !series || !record || record->PatientProtocol ||
      !store().IsSeriesSlotUsed(FSeriesSlot) || !NEWDATAFORM->Loader.IsSliceModality(FSeriesSlot, Image) ||
      X < w - kButtonsRight - kButtonsWidth || X > w - kButtonsRight)
    return false;
  // The rows surround the centres 57 and 77 that DrawButtonLayer uses: 46 to 64 for select all, 69
  // to 85 for the pen. Rows 65 to 68 between them hit nothing.
  if (Y > 45 && Y <= 64) {
    series->SliceSeries = series->SliceSeries ? 0 : 1;
    // The new state is written to each image of the series, replacing whatever was selected one by
    // one before. Image numbers start at 1, and numbers without a record are skipped.
    for (int32_t image = 1; image <= series->ImageCount; ++image)
      if (TImageRecord* r = store().ImageRecords(FSeriesSlot, image)) r->Selected = series->SliceSeries;
    return true;
  }
  if (Y > 68 && Y <= 85) {
    series->ScoutAllLines = series->ScoutAllLines ? 0 : 1;
    return true;
  }
  return false;
}

// ---- zoom steps and the zoom loop ----------------------------------------------------

int32_t TFORM_MAIN::ZoomInStep(int32_t Slot, int32_t Image) const { return ZoomStep(Slot, Image, true); }

int32_t TFORM_MAIN::ZoomOutStep(int32_t Slot, int32_t Image) const { return ZoomStep(Slot, Image, false); }

// Returns the new zoom increment without storing it. The increment is turned into points at the
// panel width and added to the fit percent, giving the shown size p. With 50 points and a fit of
// 60, p is 110, so zooming in yields 55 points, turned back into the stored unit.
int32_t TFORM_MAIN::ZoomStep(int32_t Slot, int32_t Image, bool In) const {
  const TImageRecord* record = store().ImageRecords(Slot, Image);
  if (!record) return 0;
  const int32_t w = ImagePanel(1)->Width();
  const int32_t points = PercentOf(record->ZoomIncrement, w);
  const int32_t p = points + record->FitPercent;
  const int32_t step = In ? zoomInStep(p) : -zoomOutStep(p);
  const int32_t limit = In ? kZoomMax : kZoomMin;
  // A step that would pass the limit is cut to land on it: at p = 950 the step of 100 would give
  // 1050, so the points become 1000 less the fit percent.
  if (In ? p + step <= limit : p + step >= limit) return PercentTo(points + step, w);
  // The limit stops the zoom; it never turns a step around.
  const bool beyond = In ? p >= limit : p <= limit;
  // When the fit alone is already past the limit the increment stays as it is. An image at 5
  // percent would otherwise grow to 10 on zooming out.
  return beyond ? record->ZoomIncrement : PercentTo(limit - record->FitPercent, w);
}

// Looks only at the first image and takes it for the whole series. Without a header the answer is
// no.
bool TFORM_MAIN::IsMrOrCt() const {
  const THeaderInfo* header = store().HeaderInfos(FSeriesSlot, 1);
  if (!header) return false;
  // The field has a fixed size and may be filled without a terminating zero, so the length is
  // bounded by it.
  std::string modality(header->Modality, strnlen(header->Modality, sizeof header->Modality));
  // toupper is undefined for negative values, which a plain char may hold; hence the cast.
  for (char& c : modality) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return modality == "MR" || modality == "CT";
}

// Each query also clears the "pressed since" bit, so the number of calls matters to ZoomLoop.
int16_t TFORM_MAIN::ReadZoomButton(bool In, bool Starting) const {
  if (In) return GetAsyncKeyState(VK_LBUTTON);
  // Zooming out follows the right button, or the left one with the zoom-out tool.
  if (Starting && CurrentTool == tlZoomOut) return GetAsyncKeyState(VK_LBUTTON);
  const int16_t right = GetAsyncKeyState(VK_RBUTTON);
  return right == 0 && CurrentTool == tlZoomOut ? GetAsyncKeyState(VK_LBUTTON) : right;
}

void TFORM_MAIN::ZoomLoop(TObject* Sender, bool In, int32_t X, int32_t Y) {
  int16_t state = ReadZoomButton(In, true);
  // The first query after a press may still carry the "pressed since" bit, 0x8001. Asking again
  // clears it and leaves 0x8000, which the loop accepts as held.
  if (wentDown(state)) state = ReadZoomButton(In, true);
  // Zooming out also accepts a click that is already released, so a quick one still gives a single
  // pass. Zooming in needs the button to be held.
  const auto running = [&] { return isDown(state) || (!In && wentUp(state)); };
  if (!running()) return;
  // A render for the printer or the drag picture may have left another fit.
  const int32_t image = ImageOfPanel(Sender);
  if (const TImage* panel = ImagePanel(PanelSlotOfControl(Sender)))
    ComputeFitRect(FSeriesSlot, image, panel->Height(), panel->Width());

  // Each pass ends at the next refresh of the display.
  const QScreen* screen = Widget()->screen();
  // Without a screen, or with a rate of 0, 60 passes a second are assumed, which also keeps the
  // division below valid.
  const double hz = screen && screen->refreshRate() > 0 ? screen->refreshRate() : 60.0;
  const auto period =
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(1.0 / hz));
  auto next = std::chrono::steady_clock::now();
  while (running()) {
    // ZoomPass has already cleared FZoomDrag when it fails, so leaving at once is enough.
    if (!ZoomPass(Sender, In, X, Y)) return;
    state = ReadZoomButton(In, false);
    next += period;
    const auto now = std::chrono::steady_clock::now();
    // After a pass longer than one period the schedule restarts from now. Otherwise the missed
    // periods would be made up by a burst of passes without any pause.
    if (next < now) next = now;
    std::this_thread::sleep_until(next);
  }
  // The passes run with the flag set. It is cleared before the closing repaint, so that one is no
  // longer drawn as part of a zoom.
  FZoomDrag = 0;
  const TSeriesRecord* series = store().SeriesRecords(FSeriesSlot);
  if (series && series->Linked) {
    NEWDATAFORM->RepaintLinkedViewports();
  } else {
    FFullRedraw = 1;
    RedrawViewport();
  }
}

bool TFORM_MAIN::ZoomPass(TObject* Sender, bool In, int32_t X, int32_t Y) {
  FZoomDrag = 1;
  const int32_t image = ImageOfPanel(Sender);
  if (!store().ImageRecords(FSeriesSlot, image) || !store().HeaderInfos(FSeriesSlot, image)) {
    FZoomDrag = 0;
    return false;
  }
  // The step is worked out anew from the stored zoom in each pass, so it grows with the size, and
  // at a limit the passes go on without changing the zoom.
  ZoomAbout(image, In ? ZoomInStep(FSeriesSlot, image) : ZoomOutStep(FSeriesSlot, image), X, Y);
  return true;
}

// Zooms so that the anchor point keeps its place: the pan is shifted by what the change of size
// would move it. The result is computed once, from the image under the pointer, and written alike
// to all images reached.
void TFORM_MAIN::ZoomAbout(int32_t Image, int32_t Zoom, int32_t AnchorX, int32_t AnchorY) {
  const TImageRecord* record = store().ImageRecords(FSeriesSlot, Image);
  const THeaderInfo* header = store().HeaderInfos(FSeriesSlot, Image);
  if (!record || !header) return;
  const int32_t w = ImagePanel(1)->Width();
  const int32_t newPoints = PercentOf(Zoom, w), oldPoints = PercentOf(record->ZoomIncrement, w);
  const TPixelAspect aspect = PixelAspect(*record);
  const int32_t dx = ZoomAnchorShiftX(newPoints, oldPoints, header->Columns * aspect.X, PercentOf(record->PanX, w),
                                      AnchorX, record->FitPercent);
  const int32_t dy = ZoomAnchorShiftY(newPoints, oldPoints, header->Rows * aspect.Y, PercentOf(record->PanY, w),
                                      AnchorY, record->FitPercent);
  // Computed before any record is changed, because the pan read here belongs to a record that the
  // change below may overwrite. The sum is formed in double so that it cannot overflow before the
  // conversion.
  const int32_t panX = TruncToInt32(static_cast<double>(PercentTo(dx, w)) + record->PanX);
  const int32_t panY = TruncToInt32(static_cast<double>(PercentTo(dy, w)) + record->PanY);
  ApplyToPanZoomImages(Image, [] { return AbortFlag; }, [&](TImageRecord& r) {
    r.ZoomIncrement = Zoom;
    r.PanX = panX;
    r.PanY = panY;
  });
}

// For MR and CT the change reaches every image of the series. For the rest it reaches the active
// or selected ones, and only if the image acted on is itself one of them. Stop is asked before
// each image, so an abort can leave part of the images changed.
void TFORM_MAIN::ApplyToPanZoomImages(int32_t Image, const std::function<bool()>& Stop,
                                      const std::function<void(TImageRecord& Record)>& Change) {
  const TImageRecord* under = store().ImageRecords(FSeriesSlot, Image);
  const bool chosen = under && (under->Active || under->Selected);
  const TSeriesRecord* series = store().SeriesRecords(FSeriesSlot);
  const bool mrOrCt = IsMrOrCt();
  if (!mrOrCt && !chosen) return;
  // The modality is that of this viewer's own series, and it decides for the images of the linked
  // series as well.
  const auto reached = [&](const TImageRecord* r) { return r && (mrOrCt || r->Active || r->Selected); };
  // With linked series and synchronous zoom the change goes through all used slots marked as
  // linked, this series included, and the data form refreshes the viewports.
  if (series && series->Linked && SyncZoomMove) {
    for (int32_t slot = 0; slot < kStoreSlots && !Stop(); ++slot) {
      const TSeriesRecord* linked = store().SeriesRecords(slot);
      if (!store().IsSeriesSlotUsed(slot) || !linked || !linked->Linked) continue;
      for (int32_t i = 1; i <= linked->ImageCount && !Stop(); ++i) {
        TImageRecord* r = store().ImageRecords(slot, i);
        if (!reached(r)) continue;
        Change(*r);
        NEWDATAFORM->RefreshImageInViewports(slot, i, 0);
      }
    }
    return;
  }
  bool shown = false;
  for (int32_t i = 1; series && i <= series->ImageCount && !Stop(); ++i) {
    TImageRecord* r = store().ImageRecords(FSeriesSlot, i);
    if (!reached(r)) continue;
    Change(*r);
    FFullRedraw = 0;
    // The render call stands before the "or" on purpose: the other way round, the first panel
    // shown would keep all later ones from being rendered.
    shown = RenderIntoPanel(PanelOfImage(i), i) || shown;
  }
  // The panels share their parent's buffer: one repaint shows them all.
  if (shown) PAN_IMG_BACK->Update();
}

// Mouse moves over the image panels: the annotation rubber bands, then the one
// drag that the tool and the buttons and keys held choose (window, drag-out,
// magnifier, edge parameters, pan, drag zoom) or the end of the drags; and the
// click and double click of a panel.
#include "Dicom.h"

#include "AnnotationState.h"
#include "CoreFlags.h"
#include "Dragdropview.h"
#include "FormTables.h"
#include "MonitorList.h"
#include "TCanvas.h"
#include "TImage.h"
#include "TNEWDATAFORM.h"
#include "TScrollBar.h"
#include "ViewerFlags.h"
#include "ViewportGeometry.h"
#include "WinApi.h"

#include <algorithm>
#include <cstdlib>

namespace {

using dataform::store;

// The point of a move the coordinator forwards to end a drag.
constexpr int32_t kForwardedMove = -333;
// A drag-out starts beyond this distance, an edge drag at it.
constexpr int32_t kDragOutDistance = 10;
constexpr int32_t kEdgeDragDistance = 10;

// A sender that is no control counts as one pixel wide, so EdgeDragValue gets a nonzero extent for
// it.
int32_t widthOf(const TObject* Sender) {
  const auto* control = dynamic_cast<const TControl*>(Sender);
  return control ? control->Width() : 1;
}

int32_t heightOf(const TObject* Sender) {
  const auto* control = dynamic_cast<const TControl*>(Sender);
  return control ? control->Height() : 1;
}

// One operand is widened before the subtraction, so points far apart cannot overflow 32 bits:
// 2147483647 and -1 give 2147483648.
int64_t distance(int32_t a, int32_t b) { return std::llabs(int64_t{a} - b); }

}  // namespace

// Records the mouse position, then hands the move to at most one drag. No drag has a separate
// start: each handler takes its first move as the start, and a move that fits none of them ends
// whatever drag was running.
void TFORM_MAIN::PAN_TEMP_1_MouseMove(TObject* Sender, TShiftState Shift, int32_t X, int32_t Y) {
  if (!NEWDATAFORM) return;
  LastMouseX = X;
  LastMouseY = Y;
  // A move with -333 in either coordinate is not propagated again; otherwise a forwarded move
  // would itself be forwarded.
  if (X != kForwardedMove && Y != kForwardedMove) NEWDATAFORM->PropagateMouseMove(this);
  auto* panel = dynamic_cast<TImage*>(Sender);
  // The creation tools take the whole move, even with no gesture pending, so while one of them is
  // selected no drag below starts, continues or ends here.
  if (CurrentTool >= tlLine && CurrentTool <= tlDensity) {
    if (AnnotationState.Pending()) DrawCreationRubberBand(X, Y, panel);
    return;
  }
  // Unlike the creation tools this one does not return: the buttons are still examined, so a
  // right-button window drag works with it too.
  if (CurrentTool == tlSelectAnnotation && AnnotationState.Pending() && AnnotationState.Selected >= 0)
    DrawMoveRubberBand(X, Y, AnnotationState.Selected, panel);

  const bool left = Shift & ssLeft, right = Shift & ssRight, middle = Shift & ssMiddle;
  const bool ctrl = Shift & ssCtrl, alt = Shift & ssAlt;
  // The first match wins, so the order decides mixed input. Right without Ctrl or Alt beats a left
  // button held as well, and Ctrl+Alt+left is the magnifier, not the pan, because Ctrl is tested
  // first. The modifiers work with any tool that gets this far.
  if (right && !ctrl && !alt)
    WindowDragMove(Sender, X, Y);
  else if (left && !ctrl && !alt && CurrentTool == tlNormal)
    DragOutMove(Sender, X, Y);
  else if ((ctrl && left) || (left && CurrentTool == tlMagnifier))
    MagnifierMove(Sender, X, Y);
  else if (left && CurrentTool == tlAdjustEdges)
    EdgeDragMove(Sender, X, Y);
  else if ((alt && left) || (left && CurrentTool == tlPan) || middle)
    PanMove(Sender, X, Y);
  else if (left && CurrentTool == tlDragZoom)
    DragZoomMove(Sender, Y);
  else
    EndDrags(Sender);
}

// ---- drag-out -------------------------------------------------------------------

void TFORM_MAIN::DragOutMove(TObject* Sender, int32_t X, int32_t Y) {
  const int32_t image = ImageOfPanel(Sender);
  // -1 in either coordinate means that no start is recorded. The first held move sets it, and only
  // over an image whose file is in memory, so an empty panel never begins a drag-out.
  if (FDragStartX == -1 || FDragStartY == -1) {
    if (store().FileMemory(FSeriesSlot, image)) {
      FDragStartX = X;
      FDragStartY = Y;
    }
    return;
  }
  // Going beyond the distance on one axis is enough. From a start at 100,100 a move to 110,110
  // does nothing, while 111,100 starts the drag.
  if (distance(X, FDragStartX) <= kDragOutDistance && distance(Y, FDragStartY) <= kDragOutDistance) return;
  auto* control = dynamic_cast<TControl*>(Sender);
  // A key may have unloaded the image since the press.
  if (!control || !store().FileMemory(FSeriesSlot, image)) {
    FDragStartX = FDragStartY = -1;
    return;
  }
  NEWDATAFORM->DragOriginViewport = this;
  auto* drag = new TDragDropViewport(this);
  NEWDATAFORM->DragImageWindow = drag;
  drag->SetFormStyle(fsStayOnTop);
  drag->Tag = image;
  drag->Image1->SetBounds(0, 0, kDragPictureSize, kDragPictureSize);
  // Puts the middle of the picture under the mouse: with the control at screen left 200, X at 50
  // and a picture 100 wide, the left edge is 200 + 50 - 50 = 200.
  const auto centre = [&] {
    drag->SetBounds(TNEWDATAFORM::GetScreenLeft(control) + X - kDragPictureSize / 2,
                    TNEWDATAFORM::GetScreenTop(control) + Y - kDragPictureSize / 2, kDragPictureSize,
                    kDragPictureSize);
  };
  centre();
  const TSeriesRecord* series = store().SeriesRecords(FSeriesSlot);
  if (series && (series->ScoutSeries || series->ScanLinesAllImages)) FForceScoutLines = 1;
  const HDC dc = drag->Image1->Canvas()->Handle();
  RenderViewport(dc, image, 0, kRenderDragPicture);
  DrawFrameRectOutlined(dc, 1, 1, kDragPictureSize - 1, kDragPictureSize - 1, 0);
  DrawFrameRectOutlined(dc, 0, 0, kDragPictureSize - 1, kDragPictureSize - 1, 4);
  drag->Show();
  centre();
  // The capture has to be given up first, or the panel would keep receiving the mouse that the
  // drag window is to follow.
  ReleaseCapture();
  // The drop deletes the window while messages run: only its handle is used from here.
  const HWND window = drag->Handle();
  // SendMessage returns only when the command has been handled, so the start point below is
  // cleared after the drag is over. Should the window be gone by then, a message to its old handle
  // merely fails, whereas the drag pointer would dangle.
  SendMessage(window, WM_SYSCOMMAND, 0xF012, 0);
  SendMessage(window, WM_KILLFOCUS, 0, 0);
  FDragStartX = FDragStartY = -1;
}

// ---- magnifier and edge parameters ------------------------------------------------

void TFORM_MAIN::MagnifierMove(TObject* Sender, int32_t X, int32_t Y) {
  const int32_t image = ImageOfPanel(Sender);
  MagnifierSlot = FSeriesSlot;
  MagnifierImage = image;
  if (!store().ImageRecords(FSeriesSlot, image)) return;
  // The capture is dropped on every move and taken again only while the point lies within the
  // viewport's width and height, limits included. Outside them it stays released.
  ReleaseCapture();
  if (X >= 0 && X <= Width() && Y >= 0 && Y <= Height()) {
    SetTool(-1);
    if (auto* control = dynamic_cast<TControl*>(Sender)) SetCaptureControl(control);
  }
  FMagnifierDrag = 1;
  MagnifierX = X;
  MagnifierY = Y;
  FFullRedraw = 0;
  DrawImageInPanel(PanelOfImage(image), image);
}

void TFORM_MAIN::EdgeDragMove(TObject* Sender, int32_t X, int32_t Y) {
  const int32_t image = ImageOfPanel(Sender);
  TSeriesRecord* series = store().SeriesRecords(FSeriesSlot);
  TImageRecord* record = store().ImageRecords(FSeriesSlot, image);
  if (!series || !record) return;
  if (FDragStartX == -1 || FDragStartY == -1) {
    FDragStartX = X;
    FDragStartY = Y;
    // The values at the start are kept because every later move is computed from them and the
    // whole distance from the start, not from the previous move's result, so the steps do not add
    // up.
    FDragStartValue1 = series->EdgeDivisor;
    FDragStartValue2 = series->EdgeMatrixBase;
    return;
  }
  // The distance matters only until the drag has begun. After that small offsets count too, so the
  // mouse can come back close to the start and the values follow it.
  if (!FEdgeDrag && distance(X, FDragStartX) < kEdgeDragDistance && distance(Y, FDragStartY) < kEdgeDragDistance)
    return;
  FEdgeDrag = 1;
  series->EdgeEnhance = 1;
  // Horizontal movement sets the divisor, vertical movement the matrix base. Both belong to the
  // series and so concern all its images, but only the image under the mouse is redrawn here;
  // EndDrags marks the others.
  series->EdgeDivisor = EdgeDragValue(FDragStartValue1, X - FDragStartX, widthOf(Sender), EdgeDivisorHighest);
  series->EdgeMatrixBase =
      EdgeDragValue(FDragStartValue2, Y - FDragStartY, heightOf(Sender), EdgeMatrixBaseHighest);
  NEWDATAFORM->NotifyFrameChanged(FSeriesSlot, image, record->CurrentFrame, 1);
  record->RenderDone = 1;
  record->Converted = 0;
  FFullRedraw = 0;
  DrawImageInPanel(PanelOfImage(image), image);
}

// ---- pan and drag zoom --------------------------------------------------------------

void TFORM_MAIN::PanMove(TObject* Sender, int32_t X, int32_t Y) {
  const int32_t image = ImageOfPanel(Sender);
  const TImageRecord* record = store().ImageRecords(FSeriesSlot, image);
  if (!record) {
    FPanDrag = 0;
    return;
  }
  // With the capture the pan goes on when the mouse leaves the panel; EndDrags releases it.
  if (auto* control = dynamic_cast<TControl*>(Sender)) SetCaptureControl(control);
  FPanDrag = 1;
  // Both axes are scaled by the width of the first panel, so equal mouse distances give equal pan
  // steps across and down.
  const int32_t w = ImagePanel(1)->Width();
  const int32_t panX = TruncToInt32(static_cast<double>(PercentTo(PanLastX - X, w)) + record->PanX);
  const int32_t panY = TruncToInt32(static_cast<double>(PercentTo(PanLastY - Y, w)) + record->PanY);
  // The first move only records where the pan is.
  ApplyToPanZoomImages(image, [] { return AbortFlag || PanLastX == 0 || PanLastY == 0; }, [&](TImageRecord& r) {
    // Every image reached gets the same absolute pan, worked out once from the image under the
    // mouse; they do not each add the step to a pan of their own.
    r.PanX = panX;
    r.PanY = panY;
  });
  // Updated last: the step above and the stop condition both need the previous point.
  PanLastX = X;
  PanLastY = Y;
}

void TFORM_MAIN::DragZoomMove(TObject* Sender, int32_t Y) {
  if (ZoomDragStartX == 0 || ZoomDragStartY == 0) return;
  const int32_t image = ImageOfPanel(Sender);
  TImageRecord* record = store().ImageRecords(FSeriesSlot, image);
  if (!record || !store().HeaderInfos(FSeriesSlot, image)) {
    // Nothing is zoomed, but the flag lets EndDrags clear the start point.
    FZoomDrag = 1;
    return;
  }
  // A render for the printer or the drag picture may have left another fit.
  if (const TImage* panel = ImagePanel(PanelSlotOfControl(Sender)))
    ComputeFitRect(FSeriesSlot, image, panel->Height(), panel->Width());
  // Zoom 0 is a zoom too: the drag's first move is the one that finds no drag.
  if (!FZoomDrag) ZoomDragStartZoom = record->ZoomIncrement;
  FZoomDrag = 1;
  const int32_t w = ImagePanel(1)->Width();
  const int32_t fit = record->FitPercent;
  // The stored zoom is relative to the fit, while DragZoomTotal works on the total. With a
  // converted zoom of 50 and a fit of 80 the start is 130; if the total becomes 150, then 150 - 80
  // = 70 is converted back.
  const int32_t start = TruncToInt32(static_cast<double>(PercentOf(ZoomDragStartZoom, w)) + fit);
  const int32_t total = DragZoomTotal(start, TruncToInt32(static_cast<double>(Y) - ZoomDragStartY));
  // The fixed point is where the drag started, not where the mouse is now, so the image does not
  // wander during the drag.
  ZoomAbout(image, PercentTo(TruncToInt32(static_cast<double>(total) - fit), w), ZoomDragStartX, ZoomDragStartY);
}

// ---- end of drags -----------------------------------------------------------------

void TFORM_MAIN::EndDrags(TObject* Sender) {
  // This also runs on plain moves without a button, so the repaint below is kept to moves that
  // really end a drag.
  if (FMagnifierDrag || FPanDrag || FWindowDrag || FScoutWindowDrag || FZoomDrag || FEdgeDrag) {
    if (FMagnifierDrag) {
      SetTool(tlMagnifier);
      FMagnifierDrag = 0;
    }
    if (FEdgeDrag) {
      // The edge filter of the other images is renewed when they are painted next.
      const int32_t under = ImageOfPanel(Sender);
      for (int32_t i = 1; i <= ImageCount(); ++i)
        if (TImageRecord* r = store().ImageRecords(FSeriesSlot, i); r && i != under) r->Converted = 1;
      FEdgeDrag = 0;
    }
    FDragStartX = FDragStartY = -1;
    if (FPanDrag) {
      ReleaseCapture();
      FPanDrag = 0;
    }
    const TSeriesRecord* series = store().SeriesRecords(FSeriesSlot);
    if (FWindowDrag) {
      FWindowDrag = 0;
      // The window is read from the image the drag began on, since the mouse may be over another
      // panel by now. FDragSlot and FDragImage may therefore be reset only at the end.
      if (const TWindowParams* window = store().WindowParams(FDragSlot, FDragImage))
        ApplyWindowOnRelease(window->Centre, window->Width);
      ReleaseCapture();
    } else if (series && series->Linked) {
      NEWDATAFORM->RepaintLinkedViewports();
    } else {
      FFullRedraw = 1;
      RedrawViewport();
    }
    if (FScoutWindowDrag) {
      FScoutWindowDrag = 0;
      ReleaseCapture();
    }
    if (FZoomDrag) {
      FZoomDrag = 0;
      ZoomDragStartX = ZoomDragStartY = ZoomDragStartZoom = 0;
    }
  }
  // Reset even when no drag was running: zero makes the next PanMove record its point without
  // jumping from an old one.
  PanLastX = PanLastY = 0;
  FDragSlot = -1;
  FDragImage = 0;
}

// ---- click and double click -------------------------------------------------------

void TFORM_MAIN::PAN_TEMP_1_Click(TObject* Sender) {
  if (!NEWDATAFORM) return;
  FocusKeyList();
  FActive = 1;
  // The flag is cleared in every slot, not just this viewport's, so that one image at most is
  // active in the whole store.
  for (int32_t slot = 0; slot < kStoreSlots; ++slot) {
    const TSeriesRecord* series = store().SeriesRecords(slot);
    for (int32_t i = 1; series && i <= series->ImageCount; ++i)
      if (TImageRecord* r = store().ImageRecords(slot, i)) r->Active = 0;
  }
  // Rows scrolled past are counted in full: panel 2 at scroll position 3 with 4 columns shows
  // image 2 + 3 * 4 = 14.
  const int32_t image = PanelSlotOfControl(Sender) + ScrollBar1->Position() * GridColumns();
  // A click on an empty panel leaves no image active and keeps the previous scout reference, but
  // still selects the viewport.
  if (store().FileMemory(FSeriesSlot, image)) {
    store().ImageRecords(FSeriesSlot, image)->Active = 1;
    store().ScoutRefSlot = FSeriesSlot;
    store().ScoutRefImage = image;
  }
  DrawPanelFrames();
  NEWDATAFORM->SelectViewport(this);
  NEWDATAFORM->ShowImageWindow();
}

void TFORM_MAIN::PAN_TEMP_1_DblClick(TObject*) {
  // The event brings no position, so the last move's is used. Zero counts as none, which also
  // ignores a double click exactly on the first pixel column or row.
  if (!NEWDATAFORM || !store().IsSeriesSlotUsed(FSeriesSlot) || LastMouseX == 0 || LastMouseY == 0) return;
  const TSeriesRecord* series = store().SeriesRecords(FSeriesSlot);
  const int32_t x = LastMouseX, y = LastMouseY;
  if (series && series->ScoutImage != -1 && store().IsSeriesSlotUsed(FSeriesSlot + store().GetScoutSlotOffset())) {
    // A double click on a scout button is two presses of it, nothing more.
    int32_t w = 0, h = 0;
    ScoutInsetExtent(series->ScoutImage, w, h);
    const int32_t q = w / 2 - 22;
    // Which buttons can be hit depends on the inset: hide, previous and next while it is shown,
    // otherwise only the one that shows it.
    if (FScoutInImage ? HitScoutHideButton(x, y, q, w) || HitScoutPrevButton(x, y, q, w) || HitScoutNextButton(x, y, q, w)
                      : HitScoutShowButton(x, y))
      return;
  }
  MaximisedView = !MaximisedView;
  // The limit keeps the index within 0 to 9; ControlTable holds other windows further on, such as
  // the cine window at 13, which must not be sent to the back.
  for (int32_t m = 0; m < std::min(MonitorCount, 10); ++m) {
    if (TForm* toolbar = ControlTable[static_cast<size_t>(m)]) toolbar->SendToBack();
    ForceLayout = true;
    if (const TForm* host = HostFormTable[static_cast<size_t>(m)])
      NEWDATAFORM->SetMonitorLayout(m, static_cast<int32_t>(host->Tag));
  }
}

// Dragging onto viewports: the drop mark that follows a dragged series or image,
// opening a dropped series, exchanging the series of two viewports, copying an
// image's series into a print-template viewport, and the drag picture of a series.
#include "BrowserKey.h"
#include "CoreFlags.h"
#include "FormTables.h"
#include "Gdi.h"
#include "IPrintPage.h"
#include "TBitmap.h"
#include "TCanvas.h"
#include "TElTree.h"
#include "TFont.h"
#include "TImage.h"
#include "TNEWDATAFORM.h"
#include "ThemeColors.h"

#include <algorithm>

namespace {

// The drag windows' sizes: the reported top-left corner plus half of them is the
// point that picks the viewport.
constexpr int kSeriesDragWidth = 207, kSeriesDragHeight = 52;
// The image's drag window is square, so half of it, 75, is added to both coordinates: a corner at
// (100, 200) picks the viewport under (175, 275).
constexpr int kImageDragSize = 150;

// Gives null for a null form and for a form that is no viewport, so entries of the form tables can
// be passed in unchecked.
IViewport* viewportOf(TForm* form) { return dynamic_cast<IViewport*>(form); }

bool isVisible(const TForm* form) { return form && form->Visible(); }

// Repaints the frames only when the mark really changes. Each drag move calls this for many
// viewports, and without the comparison every one of them would be redrawn on every move. A null
// viewport is accepted.
void setMark(IViewport* viewport, bool on) {
  if (!viewport || viewport->DropMarked() == on) return;
  viewport->SetDropMarked(on);
  viewport->DrawPanelFrames();
}

}  // namespace

// The tested area starts at the screen corner of the first image panel but has the size of the
// whole form. The borders do not count: with left 100 and width 400, X hits from 101 to 499. A
// null form, or one that is no viewport, leaves the panel null and is turned away before Form is
// used.
bool TNEWDATAFORM::HitTestViewport(TForm* Form, int X, int Y) {
  IViewport* viewport = viewportOf(Form);
  const TControl* panel = viewport ? viewport->FirstImagePanel() : nullptr;
  if (!panel || !Form->Visible()) return false;
  const int left = GetScreenLeft(panel), top = GetScreenTop(panel);
  return X > left && X < left + Form->Width() && Y > top && Y < top + Form->Height();
}

// Missing entries are left out, so the result may be empty. Visibility is not tested here;
// MarkDropTarget checks it on its own before it lets one of these viewports be hit.
std::vector<IViewport*> TNEWDATAFORM::CompareViewports() const {
  std::vector<IViewport*> viewports;
  for (size_t entry : {21, 22})
    if (IViewport* viewport = viewportOf(ControlTable[entry])) viewports.push_back(viewport);
  return viewports;
}

// Moves report the top-left corner of the drag window, which is shifted to its centre: a series
// window at (500, 300) marks the viewport under (603, 326). Drops ignore X and Y; they go to the
// viewport that the last move left marked.
void TNEWDATAFORM::HandleDragMessage(int X, int Y, int Code) {
  switch (Code) {
    case DragCodeSeriesMoved: MarkDropTarget(X + kSeriesDragWidth / 2, Y + kSeriesDragHeight / 2); break;
    case DragCodeImageMoved: MarkDropTarget(X + kImageDragSize / 2, Y + kImageDragSize / 2); break;
    case DragCodeSeriesDropped: DropDraggedSeries(); break;
    case DragCodeImageDropped: DropDraggedImage(); break;
    default: break;
  }
}

// Marks the viewport under the point and unmarks the others in the same pass. The flag found runs
// through all three groups, so at most one viewport is hit per call; where windows overlap, the
// compare viewports come before the print page and that before the monitors.
void TNEWDATAFORM::MarkDropTarget(int X, int Y) {
  bool found = false;
  // A hidden compare window cannot be hit, but its viewports still go through setMark below, which
  // takes away a mark left from before.
  const bool compareShown = isVisible(ControlTable[16]);
  for (size_t entry : {21, 22}) {
    TForm* form = ControlTable[entry];
    const bool hit = compareShown && !found && HitTestViewport(form, X, Y);
    setMark(viewportOf(form), hit);
    found = found || hit;
  }
  if (isVisible(ControlTable[17])) {
    const std::vector<IViewport*> page = PrintPageViewports();
    // Walked from the last viewport to the first, so the later one wins where two overlap.
    // DropDraggedImage walks the page in the same direction.
    for (auto it = page.rbegin(); it != page.rend(); ++it) {
      const bool hit = !found && HitTestViewport(dynamic_cast<TForm*>(*it), X, Y);
      setMark(*it, hit);
      found = found || hit;
    }
  }
  for (TForm* form : ViewportTable) {
    const bool hit = !found && HitTestViewport(form, X, Y);
    setMark(viewportOf(form), hit);
    found = found || hit;
  }
}

// Covers hidden windows too, unlike MarkDropTarget, which leaves the print page alone while it is
// hidden. Viewports without a mark are not repainted.
void TNEWDATAFORM::ClearDropMarks() {
  for (IViewport* viewport : MonitorViewports()) setMark(viewport, false);
  for (IViewport* viewport : CompareViewports()) setMark(viewport, false);
  for (IViewport* viewport : PrintPageViewports()) setMark(viewport, false);
}

// Opens the dragged browser item in the marked viewport. DragItem is given up after the first
// marked target, so a further marked one would only lose its mark and the series is opened once.
void TNEWDATAFORM::DropDraggedSeries() {
  std::vector<IViewport*> targets = MonitorViewports();
  for (IViewport* viewport : CompareViewports()) targets.push_back(viewport);
  const bool printShown = isVisible(ControlTable[17]);
  if (printShown)
    for (IViewport* viewport : PrintPageViewports()) targets.push_back(viewport);
  for (IViewport* viewport : targets) {
    if (!viewport->DropMarked()) continue;
    // A series still opening takes no second one; the mark goes with the drag.
    if (SeriesBusy) {
      ClearDropMarks();
      return;
    }
    // OpenBrowserItem processes window messages while it works, so another drop can arrive in the
    // middle of it; this flag turns that one away. An exception from the opening is caught below
    // so that the flag is reset in every case, as otherwise later drops would be refused.
    SeriesBusy = true;
    TElTreeItem* item = DragItem;
    if (item) {
      try {
        OpenBrowserItem(item, dynamic_cast<TForm*>(viewport));
      } catch (...) {
      }
    }
    SeriesBusy = false;
    DragItem = nullptr;
    setMark(viewport, false);
  }
  // The loop saw the print page only if it was shown; this also removes marks from viewports that
  // were not among the targets.
  ClearDropMarks();
  if (printShown)
    if (auto* print = dynamic_cast<IPrintPage*>(ControlTable[17])) print->UpdatePageCount();
}

// Leaves one active image in the series: with four images and Image 2, the flags become 0, 1, 0,
// 0. The last line sets the flag once more for an image that the loop did not reach, because the
// series record is missing or counts fewer images.
void TNEWDATAFORM::MakeImageActive(int32_t Slot, int32_t Image) {
  const TSeriesRecord* series = Store.SeriesRecords(Slot);
  for (int32_t i = 1; series && i <= series->ImageCount; ++i)
    if (TImageRecord* record = Store.ImageRecords(Slot, i)) record->Active = i == Image ? 1 : 0;
  if (TImageRecord* record = Store.ImageRecords(Slot, Image)) record->Active = 1;
}

// The drag window's Tag carries the number of the dragged image. Image 1 is taken when there is no
// window, when the Tag is below 1 or when the slot has no such image. It must be called before
// EndImageDrag, which gives up the window.
int32_t TNEWDATAFORM::DraggedImageIn(int32_t Slot) {
  const int32_t image = DragImageWindow ? static_cast<int32_t>(DragImageWindow->Tag) : 0;
  return image >= 1 && Store.IsImageSlotUsed(Slot, image) ? image : 1;
}

// Swaps the slot numbers of two viewports; no image is copied or read again. The scroll positions
// travel with the series, except on the print page. If the target was empty, the source is empty
// afterwards. Positions and the target's slot are read first because the swap overwrites them.
void TNEWDATAFORM::ExchangeSeries(IViewport* Target, IViewport* Source, bool ClearSelection) {
  const int32_t targetPosition = Target->ScrollPosition(), sourcePosition = Source->ScrollPosition();
  const int32_t targetSlot = Target->SeriesSlot();
  // The scout reference stands for an image that the viewer shows: a series that goes
  // onto the print page leaves no scout line in the viewports behind.
  const auto inViewer = [this](int32_t Slot) {
    for (const std::vector<IViewport*>& viewports : {MonitorViewports(), CompareViewports()})
      for (const IViewport* viewport : viewports)
        if (viewport->SeriesSlot() == Slot) return true;
    return false;
  };
  // Has to be known before the swap. If the reference is in slot 4 and that series changes places
  // with slot 6 on the print page, no viewer shows slot 4 afterwards and the reference is reset to
  // -1. A swap between two viewers keeps it, and a reference that was not shown before is left
  // alone.
  const bool referenceShown = Store.ScoutRefSlot >= 0 && inViewer(Store.ScoutRefSlot);
  Target->SetSeriesSlot(Source->SeriesSlot());
  Source->SetSeriesSlot(targetSlot);
  if (referenceShown && !inViewer(Store.ScoutRefSlot)) Store.ScoutRefSlot = Store.ScoutRefImage = -1;
  Target->SetDropMarked(false);
  // The target already holds the dragged series here, so the image number is checked against the
  // right slot.
  const int32_t image = DraggedImageIn(Target->SeriesSlot());
  // The print page is printed from image 1 on, so its viewports show it from there.
  const std::vector<IViewport*> page = PrintPageViewports();
  const auto onPage = [&page](const IViewport* viewport) {
    return std::find(page.begin(), page.end(), viewport) != page.end();
  };
  Source->UpdateScrollBar();
  Source->SetScrollPosition(onPage(Source) ? 0 : targetPosition);
  Source->SetForceScoutLines(true);
  Source->RedrawViewport();
  Target->UpdateScrollBar();
  Target->SetScrollPosition(onPage(Target) ? 0 : sourcePosition);
  Target->SetForceScoutLines(true);
  // Done before the target is selected; in the other order the target would lose its selection
  // again. Only drops on the print page ask for it.
  if (ClearSelection) ClearViewportSelection();
  SelectViewport(Target);
  MakeImageActive(Target->SeriesSlot(), image);
  Target->RedrawViewport();
}

// Fills a template viewport with a copy of the series, so the source viewport keeps its own. An
// empty target gets a free slot; an occupied one has its slot overwritten by DropSeries.
void TNEWDATAFORM::CopyIntoTemplate(IViewport* Target, IViewport* Source) {
  const int32_t sourceSlot = Source->SeriesSlot();
  const int32_t image = DraggedImageIn(sourceSlot);
  int32_t slot = Target->SeriesSlot();
  if (slot == kEmptySlot) slot = Store.FindFreeSeriesSlot();
  Target->SetSeriesSlot(slot);
  // A viewport that shows the dragged series already keeps it as it is.
  if (slot != sourceSlot) {
    // Takes as many images as the grid has panels, starting with the dragged one: with 2 rows, 3
    // columns and image 5, the images 5 to 10 become 1 to 6 of the copy.
    DropSeries(sourceSlot, image, Target, Target->GridRows() * Target->GridColumns(), 1, slot);
    const int32_t scouts = sourceSlot + Store.GetScoutSlotOffset();
    const TSeriesRecord* source = Store.SeriesRecords(sourceSlot);
    // Only the chosen scout image is copied, and it becomes image 1 of the copy's scouts.
    // ScoutImage is therefore set to 1, and the lists taken over from the source are emptied,
    // since their numbers count the source's scouts.
    if (source && source->ScoutImage > 0) {
      DropSeries(scouts, source->ScoutImage, nullptr, 1, 1, slot + 1);
      if (TSeriesRecord* copy = Store.SeriesRecords(slot)) copy->ScoutImage = 1;
      if (TImageRecord* first = Store.ImageRecords(slot, 1)) {
        first->ScoutImages.clear();
        first->ReferencedUids.clear();
      }
    } else if (const TSeriesRecord* scoutSeries = Store.SeriesRecords(scouts)) {
      // No scout was chosen, so all of them are copied from image 1 on; their numbers stay the
      // same and the copied lists still fit.
      DropSeries(scouts, 1, nullptr, scoutSeries->ImageCount, 1, slot + 1);
    }
  }
  Target->SetDropMarked(false);
  ClearViewportSelection();
  MakeImageActive(slot, 1);
  SelectViewport(Target);
  Target->RedrawViewport();
}

// Finishes an image drag over the marked viewports, first monitors and compare window, then the
// print page. The first target that takes the series sets DragOriginViewport to null, so one drag
// moves one series. The drag window is only hidden at first because its Tag is still needed for
// the image number.
void TNEWDATAFORM::DropDraggedImage() {
  if (DragImageWindow) DragImageWindow->Hide();
  // Tells whether this drop set SeriesBusy itself. If a series is still opening, it stays false
  // and EndImageDrag leaves the flag to that opening.
  bool ownBusy = false;
  if (DragOriginViewport) {
    if (SeriesBusy) {
      EndImageDrag(ownBusy);
      return;
    }
    SeriesBusy = ownBusy = true;
  }

  std::vector<IViewport*> viewports = MonitorViewports();
  for (IViewport* viewport : CompareViewports()) viewports.push_back(viewport);
  for (IViewport* target : viewports) {
    if (!target->DropMarked()) continue;
    IViewport* source = viewportOf(DragOriginViewport);
    DragOriginViewport = nullptr;
    if (source)
      ExchangeSeries(target, source, false);
    else
      setMark(target, false);
  }

  if (isVisible(ControlTable[17])) {
    const std::vector<IViewport*> page = PrintPageViewports();
    for (auto it = page.rbegin(); it != page.rend(); ++it) {
      IViewport* target = *it;
      if (!target->DropMarked()) continue;
      IViewport* source = viewportOf(DragOriginViewport);
      if (!source) {
        setMark(target, false);
        continue;
      }
      // A copy is made only when a template viewport receives a series from a viewport outside the
      // template; the other combinations exchange the two series.
      if (!target->FromTemplate() || source->FromTemplate()) {
        DragOriginViewport = nullptr;
        ExchangeSeries(target, source, true);
        continue;
      }
      DragOriginViewport = nullptr;
      if (target == source) {
        target->SetDropMarked(false);
        ClearViewportSelection();
        MakeImageActive(target->SeriesSlot(), 1);
        SelectViewport(target);
        target->DrawPanelFrames();
        break;
      }
      CopyIntoTemplate(target, source);
    }
    if (auto* print = dynamic_cast<IPrintPage*>(ControlTable[17])) print->UpdatePageCount();
  }
  EndImageDrag(ownBusy);
}

// The common end of a finished and of a refused drop: it gives up the window and the origin and
// removes the marks. ClearBusy may be true only if the caller set SeriesBusy.
void TNEWDATAFORM::EndImageDrag(bool ClearBusy) {
  if (DragImageWindow) {
    DragImageWindow->Hide();
    // Freed from the message loop: the drag's own code may still be on the stack.
    DragImageWindow->Release();
  }
  DragImageWindow = nullptr;
  DragOriginViewport = nullptr;
  ClearDropMarks();
  if (ClearBusy) SeriesBusy = false;
}

// Replaces the content of DstSlot with up to Count consecutive images of SrcSlot. The pixels are
// read again from each image's file, then the display state of the source is put over them.
// Viewport may be null, as for scouts; then nothing is drawn.
void TNEWDATAFORM::DropSeries(int32_t SrcSlot, int32_t SrcImage, IViewport* Viewport, int32_t Count,
                              int32_t DstImage, int32_t DstSlot) {
  // Freeing the target would free the source.
  if (SrcSlot == DstSlot || !Store.IsImageSlotUsed(SrcSlot, SrcImage)) return;
  const TSeriesRecord* sourceSeries = Store.SeriesRecords(SrcSlot);
  if (!sourceSeries || !Store.SeriesRecords(DstSlot)) return;
  // Counts the images that really exist, up to the first gap: Count 6 from image 9 of a series of
  // 12 gives 4.
  int32_t available = 0;
  while (available < Count && Store.IsImageSlotUsed(SrcSlot, SrcImage + available)) ++available;
  if (Store.IsSeriesSlotUsed(DstSlot)) {
    Store.FreeSeries(DstSlot);
    // Only a series slot owns the scout slot after it.
    if (DstSlot % 2 == 0) Store.FreeSeries(DstSlot + Store.GetScoutSlotOffset());
  }
  Store.AllocImageRecords(DstSlot, DstImage - 1 + available);
  TSeriesRecord* target = Store.SeriesRecords(DstSlot);
  // The record is copied whole, including its BrowserKey, but the source's image count would
  // promise images that the copy lacks. The slot's own count is kept and raised below with each
  // image read.
  const int32_t count = target->ImageCount;
  *target = *sourceSeries;
  target->ImageCount = count;

  for (int32_t i = 0; i < available; ++i) {
    const int32_t from = SrcImage + i, to = DstImage + i;
    const TImageRecord* source = Store.ImageRecords(SrcSlot, from);
    const TFrameBitmaps* sourceFrames = Store.FrameBitmaps(SrcSlot, from);
    if (!source || !sourceFrames || !Store.IsImageSlotUsed(DstSlot, to)) break;
    Loader.LoadImageInto(DstSlot, to, sourceFrames->Path);
    // The pointers into the target slot are fetched again after the read and tested, rather than
    // held across it. If one is missing, the copy ends with the images done so far.
    target = Store.SeriesRecords(DstSlot);
    TImageRecord* record = Store.ImageRecords(DstSlot, to);
    TFrameBitmaps* frames = Store.FrameBitmaps(DstSlot, to);
    if (!target || !record || !frames) break;
    target->ImageCount = std::max(target->ImageCount, to);

    // Copied after the read, so that the source's state replaces what the read left in the record.
    record->ErrorImage = source->ErrorImage;
    record->Active = source->Active;
    record->Selected = source->Selected;
    record->Inverted = source->Inverted;
    record->PatientProtocol = source->PatientProtocol;
    record->PixelSpacing = source->PixelSpacing;
    record->ReferenceUid = source->ReferenceUid;
    record->SopInstanceUid = source->SopInstanceUid;
    record->FrameOfReferenceUid = source->FrameOfReferenceUid;
    record->StudyInstanceUid = source->StudyInstanceUid;
    record->PanX = source->PanX;
    record->PanY = source->PanY;
    record->FileCentre = source->FileCentre;
    record->FileWidth = source->FileWidth;
    record->BitmapColumns = source->BitmapColumns;
    record->BitmapRows = source->BitmapRows;
    record->Reduced = source->Reduced;
    record->ZoomIncrement = source->ZoomIncrement;
    record->FitPercent = source->FitPercent;
    record->RenderMark = source->RenderMark;
    record->SliceLocation = source->SliceLocation;
    // The frames are those of the file just read; a failed read leaves one.
    record->FrameCount = std::min(source->FrameCount, frames->Count());
    // If the source stood on frame 7 of 10 but one frame was read, the count is 1 and the frame
    // becomes 0. The inner max keeps the upper bound at 0 for an empty count, as std::clamp needs
    // a range that is not reversed.
    record->CurrentFrame = std::clamp(source->CurrentFrame, 0, std::max(record->FrameCount - 1, 0));
    record->ScoutImages = source->ScoutImages;
    record->Annotations = source->Annotations;
    const TWindowParams* sourceWindow = Store.WindowParams(SrcSlot, from);
    TWindowParams* window = Store.WindowParams(DstSlot, to);
    if (sourceWindow && window) {
      window->Centre = sourceWindow->Centre;
      window->Width = sourceWindow->Width;
    }
    // The window values are in place before the conversion, the inversion works on the converted
    // frames, and the transforms come last. Keep this order.
    ConvertFrames(DstSlot, to);
    if (record->Inverted) InvertFrames(DstSlot, to);
    std::copy(std::begin(source->TransformHistory), std::end(source->TransformHistory),
              std::begin(record->TransformHistory));
    // The frames were read anew: nothing carries the history's flips yet.
    ReplayTransforms(DstSlot, to, true);

    // Drawn inside the loop, so the panels fill one by one while the remaining files are read.
    if (Viewport) {
      Viewport->UpdateScrollBar();
      Viewport->SetForceScoutLines(false);
      Viewport->DrawImageInPanel(Viewport->PanelOfImage(to), to);
    }
  }
}

void TNEWDATAFORM::DrawSeriesThumbnail(TImage* Image, TElTreeItem* Item, TElTree* Tree) {
  if (!Image || !Item || !Tree) return;
  // A series without picture still shows its number, description and count.
  TElCellStyle* style = Item->StylesCount() > 0 ? Item->Styles(0) : nullptr;
  TBitmap* picture = style && style->HasPicture() ? style->Picture() : nullptr;
  const std::string key = ItemKeyText(Item);
  const int width = Image->Width(), height = Image->Height();

  HDC dc = Image->Canvas()->Handle();
  // RestoreDC brings back the former font and pen, so the new ones are no longer selected when
  // they are deleted below. GDI objects must not be deleted while a device context uses them.
  const int saved = SaveDC(dc);
  HFONT font = CreateFont(-8, 0, 0, 0, Tree->Font()->Size(), 0, 0, 0, 0, 0, 0, 0, 0, Tree->Font()->Name().c_str());
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
  HBRUSH panel = CreateSolidBrush(static_cast<COLORREF>(ThemeColorLight));
  SelectObject(dc, font);
  SelectObject(dc, pen);
  SetTextColor(dc, RGB(255, 255, 255));
  SetBkMode(dc, TRANSPARENT);
  SetTextAlign(dc, TA_LEFT | TA_TOP);

  const RECT all{0, 0, width, height};
  FillRect(dc, &all, panel);
  if (picture) BitBlt(dc, 0, 0, picture->Width(), picture->Height(), picture->Canvas()->Handle(), 0, 0, SRCCOPY);

  // A key without digits in its count field gives 0, shown in the plural form; only exactly 1 uses
  // the singular.
  const int32_t count = GetKeyImageCount(key);
  const std::string lines[] = {"Serie #" + GetKeySeriesNumber(key), GetKeySeriesDescription(key),
                               count == 1 ? "1 Bild" : std::to_string(count) + "  Bilder"};
  // The three lines stand at y 4, 19 and 34, to the right of the picture's place.
  int y = 4;
  for (const std::string& line : lines) {
    TextOut(dc, 55, y, line.c_str(), static_cast<int>(line.size()));
    y += 15;
  }
  // With the null brush, Rectangle draws only the white outline; a filled one would cover the
  // picture and the text.
  SelectObject(dc, GetStockObject(NULL_BRUSH));
  Rectangle(dc, 0, 0, width, height);

  RestoreDC(dc, saved);
  DeleteObject(font);
  DeleteObject(pen);
  DeleteObject(panel);
  Image->Invalidate();
}

// The viewport window: construction, showing, the panel grid and its scroll
// range, the painting loop over the panels, fits, frames, the load progress bar
// and the small services the rest of the viewer calls.
#include "Dicom.h"

#include "Folders.h"
#include "Gdi.h"
#include "Settings.h"
#include "SysUtils.h"
#include "TApplication.h"
#include "TBitmap.h"
#include "TCanvas.h"
#include "TImage.h"
#include "TListView.h"
#include "TNEWDATAFORM.h"
#include "TPanel.h"
#include "TPicture.h"
#include "TScrollBar.h"
#include "TTimer.h"
#include "ThemeColors.h"
#include "ViewerFlags.h"
#include "WinApi.h"

#include <algorithm>

namespace {

// The cursor images of the tools, registered as screen cursors 20 to 31.
constexpr const char* kToolCursors[] = {"ZOOMIN", "ZOOMOUT", "POINTER", "PAN",  "LINE", "CIRCLE",
                                        "RECTANGLE", "ARROW", "ANGLE", "TEXT", "DIST", "DENSITY"};
// A cursor's number is this plus its index in kToolCursors: PAN, at index 3, is 23. Changing the
// order of the names changes which number shows which image.
constexpr TCursor kFirstToolCursor = 20;

using dataform::store;

// Measures on the canvas of a small scratch bitmap, so no window or panel is needed. The old font
// is selected back because the caller owns the font and may delete it afterwards. If the measuring
// fails, the size stays 0 by 0.
SIZE textExtentIn(const std::string& text, HFONT font) {
  TBitmap scratch;
  scratch.SetSize(10, 10);
  const HDC dc = scratch.Canvas()->Handle();
  const HGDIOBJ old = SelectObject(dc, font);
  SIZE size{};
  GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  return size;
}

// Fills a visible panel's bitmap black; its parent shows it at the next repaint.
bool fillBlack(TImage* panel) {
  // False tells ClearPanel that nothing changed and no repaint is needed.
  if (!panel || !panel->Visible()) return false;
  TCanvas* canvas = panel->Canvas();
  canvas->Brush->SetColor(clBlack);
  canvas->FillRect(TRect(0, 0, panel->Width(), panel->Height()));
  panel->Invalidate();
  return true;
}

TPanel* newPanel(TComponent* owner, TWinControl* parent, const char* name, TColor color) {
  auto* panel = new TPanel(owner);
  panel->Name = name;
  panel->SetCaption("");
  panel->SetParent(parent);
  panel->SetColor(color);
  return panel;
}

}  // namespace

// ---- construction -------------------------------------------------------------

TFORM_MAIN::TFORM_MAIN(TComponent* AOwner) : TForm(AOwner) { BuildControls(); }

// The two unnamed numbers are not used. The controls must be built first, because SetStartValues
// already sets the interval of ScoutRedrawTimer.
TFORM_MAIN::TFORM_MAIN(TComponent* AOwner, int32_t, int32_t, int32_t Left, int32_t Top, int32_t Width,
                       int32_t Height)
    : TForm(AOwner) {
  BuildControls();
  // The last viewport made shows the hints.
  Application->OnShowHint = [this](std::string& HintStr, bool& CanShow, THintInfo& HintInfo) {
    AppShowHint(HintStr, CanShow, HintInfo);
  };
  HintOwner = this;
  LoadToolCursors();
  SetTool(tlNormal);
  SetStartValues(Left, Top, Width, Height);
}

// The viewport whose handler is now in Application->OnShowHint, or null.
TFORM_MAIN* TFORM_MAIN::HintOwner = nullptr;

TFORM_MAIN::~TFORM_MAIN() {
  *FAlive = false;
  FCineRunning = 0;
  ForgetAnnotationPanels();
  if (FAnnotationFont) DeleteObject(FAnnotationFont);
  DeleteAnnotationInks();
  // A viewport that goes takes its hint handler with it.
  if (HintOwner == this) {
    // The handler captures this, so leaving it in place would let the application call into a
    // destroyed window. If a later viewport has taken over the hints, HintOwner is that one and
    // its handler must stay.
    Application->OnShowHint = nullptr;
    HintOwner = nullptr;
  }
}

// Shared by both constructors. The image panels and the scroll bar sit in PAN_IMG_BACK, which
// starts inside PAN_BACKGROUND; FormShow can move it straight into the form, and they go with it.
void TFORM_MAIN::BuildControls() {
  Name = "FORM_MAIN";
  SetBorderStyle(bsNone);
  SetColor(cl3DDkShadow);
  SetCaption("Qorbo Viewer");
  OnShow = [this](TObject* Sender) { FormShow(Sender); };
  OnClose = [this](TObject* Sender, TCloseAction& Action) { FormClose(Sender, Action); };
  OnPaint = [this](TObject* Sender) { FormPaint(Sender); };

  // This tiny list view is there for the keyboard: FocusKeyList gives it the focus, and its key
  // presses are passed on to FormKeyDown.
  FocusOutline = new TListView(this);
  FocusOutline->Name = "FocusOutline";
  FocusOutline->SetParent(this);
  FocusOutline->SetBounds(0, 0, 1, 1);
  FocusOutline->OnKeyDown = [this](TObject* Sender, WORD& Key, TShiftState Shift) {
    FocusOutlineKeyDown(Sender, Key, Shift);
  };

  PAN_TOOLBAR = newPanel(this, this, "PAN_TOOLBAR", clBtnFace);
  PAN_TOOLBAR->SetAlign(alBottom);
  PAN_TOOLBAR->SetHeight(41);
  // The gradient strip of the toolbar (7434553 to 3618588), plain until the
  // gradient panel exists.
  wBlendPaint1 = newPanel(this, PAN_TOOLBAR, "wBlendPaint1", static_cast<TColor>(7434553));
  wBlendPaint1->SetAlign(alClient);
  wBlendPaint1->SetBevelOuter(bvNone);

  PAN_BACKGROUND = newPanel(this, this, "PAN_BACKGROUND", static_cast<TColor>(0x202020));
  PAN_BACKGROUND->SetBorderStyle(bsSingle);
  PAN_BACKGROUND->SetAlign(alClient);

  PAN_IMG_BACK = newPanel(this, PAN_BACKGROUND, "PAN_IMG_BACK", clGray);
  PAN_IMG_BACK->SetBevelOuter(bvNone);

  for (int32_t n = 1; n <= kImagePanels; ++n) {
    auto* panel = new TImage(this);
    // The names count from 1 and the array from 0. PanelSlotOfControl and DrawPanelFrames find
    // panels by these names, so the pattern must stay the same in all three places.
    panel->Name = "PAN_TEMP_" + std::to_string(n);
    panel->SetParent(PAN_IMG_BACK);
    panel->SetStretch(true);
    panel->SetCursor(crCross);
    // Panels stay hidden until ArrangeImagePanels gives them a place in the grid.
    panel->SetVisible(false);
    PAN_TEMP[static_cast<size_t>(n - 1)] = panel;
  }

  ScrollBar1 = new TScrollBar(this);
  ScrollBar1->Name = "ScrollBar1";
  ScrollBar1->SetKind(sbVertical);
  ScrollBar1->SetParent(PAN_IMG_BACK);
  ScrollBar1->SetParams(0, 0, 0);
  ScrollBar1->SetTabStop(false);
  ScrollBar1->SetVisible(false);

  ScrollTimer = new TTimer(this);
  ScrollTimer->Name = "ScrollTimer";
  ScrollTimer->SetEnabled(false);
  ScrollTimer->SetInterval(1);
  ScoutRedrawTimer = new TTimer(this);
  ScoutRedrawTimer->Name = "ScoutRedrawTimer";
  ScoutRedrawTimer->SetEnabled(false);
  ScoutRedrawTimer->SetInterval(200);
  ScoutRedrawTimer->OnTimer = [this](TObject* Sender) { ScoutRedrawTimerTimer(Sender); };
  WireInput();
}

// Sets the state of a viewport made with a given place. The place is only stored in FPlacement
// here; FormShow applies it, and FPlaced is what makes it do so.
void TFORM_MAIN::SetStartValues(int32_t Left, int32_t Top, int32_t Width, int32_t Height) {
  FShown = 0;
  FSeriesSlot = 0;
  FCineDelay = 100;
  FCineRunning = 0;
  FLayout = 1;
  FScoutLinks.fill(-1);
  FShowOrientation = 1;
  FShowScale = 1;
  FShowText = 1;
  FShowButtons = 1;
  FShowHistogram = 0;
  FScoutInImage = 1;
  FFullRedraw = 1;
  FLoading = 0;
  FDropMarked = 0;
  FCompareMember = 0;
  FBlendSource = 0;
  FPrintPage = 0;
  FPrinting = 0;
  FShowPaletteBar = 0;
  FSyncGuard = 0;
  FPanClamped = 1;
  FShowMark = 0;
  FMarkPos = 100;
  FMarkWidth = 10;
  FCustomPalColors = {0x000000, 0xCDEBFF, 0xFFFFFF, 0x0000FF};
  FForceScoutLines = 0;
  FOnTemplatePage = 0;
  FPlacement = {Left, Top, Width, Height};
  FPlaced = 1;
  FActive = 0;
  FStandardPalette = 1;
  FPrinterFontHeight = 0;
  FDragStartX = FDragStartY = -1;
  FDragStartValue1 = FDragStartValue2 = -1;
  FDragSlot = FDragImage = -1;
  FScoutWindowDrag = FWindowDrag = FPanDrag = FMagnifierDrag = FEdgeDrag = FZoomDrag = 0;
  ScoutRedrawTimer->SetInterval(200);
}

void TFORM_MAIN::LoadToolCursors() {
  for (size_t k = 0; k < std::size(kToolCursors); ++k)
    Screen->SetCursors(kFirstToolCursor + static_cast<TCursor>(k), LoadCursor(nullptr, kToolCursors[k]));
}

// ---- showing ------------------------------------------------------------------

void TFORM_MAIN::FormShow(TObject*) {
  // Without a stored placement the window keeps its toolbar and its own bounds, and only this way
  // of showing reads the viewer settings.
  if (!FPlaced) {
    ReadViewerSettings();
    ArrangeImagePanels(FLayout);
    UpdateScrollBar();
    // Moves the key list 2 pixels past the right edge, where it cannot be seen but can still hold
    // the focus.
    FocusOutline->SetLeft(Width() + 2);
    return;
  }
  // A placed viewport is shown in two steps. The first show makes it 1 by 1 at the corner, sets
  // FShown and stops; a later show gives it the bounds from FPlacement and lays out the panels.
  SetBounds(FShown ? Left() : 0, FShown ? Top() : 0, 1, 1);
  PAN_TOOLBAR->SetHeight(0);
  if (FShown) SetBounds(FPlacement[0], FPlacement[1], FPlacement[2], FPlacement[3]);
  // Lifts the image area out of PAN_BACKGROUND into the form itself, so that it covers the whole
  // client area without the border of that panel. The bounds are taken after the window has its
  // new size.
  PAN_IMG_BACK->SetParent(this);
  PAN_IMG_BACK->SetBounds(0, 0, Width(), Height());
  PAN_IMG_BACK->BringToFront();
  if (!FShown) {
    FShown = 1;
    return;
  }
  ArrangeImagePanels(FLayout);
  UpdateScrollBar();
}

void TFORM_MAIN::FormClose(TObject*, TCloseAction&) {}

TColor TFORM_MAIN::ImageBackColor() const { return PAN_IMG_BACK->Color(); }

void TFORM_MAIN::SetImageBackColor(TColor Color) { PAN_IMG_BACK->SetColor(Color); }

void TFORM_MAIN::FocusKeyList() {
  // The VCL raises an exception when a control that cannot take the focus is given it, for example
  // in a hidden window.
  if (FocusOutline->CanFocus()) FocusOutline->SetFocus();
}

int32_t TFORM_MAIN::ScrollPosition() const { return ScrollBar1->Position(); }

void TFORM_MAIN::SetScrollPosition(int32_t Position) { ScrollBar1->SetPosition(Position); }

int32_t TFORM_MAIN::ScrollMax() const { return ScrollBar1->Max(); }

const TControl* TFORM_MAIN::FirstImagePanel() const { return ImagePanel(1); }

void TFORM_MAIN::ReadViewerSettings() {
  // The second argument is false for the normal read and true for the fallback, which runs only if
  // the first read reports failure. Both fill the same FViewportKeys.
  if (!TSettingsFile().ReadViewportKeys(FViewportKeys, false)) ReadViewerSettingsFallback();
}

void TFORM_MAIN::ReadViewerSettingsFallback() { TSettingsFile().ReadViewportKeys(FViewportKeys, true); }

// ---- the grid -----------------------------------------------------------------

int32_t TFORM_MAIN::GridRows() const { return LayoutGrid(FLayout).Rows; }

int32_t TFORM_MAIN::GridColumns() const { return LayoutGrid(FLayout).Columns; }

// Panels count from 1. Any other number gives null, so a caller with an unchecked number must test
// the result.
TImage* TFORM_MAIN::ImagePanel(int32_t N) const {
  return N >= 1 && N <= kImagePanels ? PAN_TEMP[static_cast<size_t>(N - 1)] : nullptr;
}

int32_t TFORM_MAIN::PanelSlotOfControl(const TObject* Control) const {
  for (int32_t n = 1; n <= kImagePanels; ++n)
    if (Control && FindComponent("PAN_TEMP_" + std::to_string(n)) == Control) return n;
  // A null or unknown control counts as panel 1, so the result can always be used as a panel
  // number but does not prove that the control is a panel.
  return 1;
}

// The scroll position counts grid rows, not images: with 3 columns and position 2, two rows of 3
// are scrolled away and the first image is 7.
int32_t TFORM_MAIN::FirstVisibleImage() const { return GridColumns() * ScrollBar1->Position() + 1; }

bool TFORM_MAIN::ShowsImage(int32_t Slot, int32_t Image) const {
  const int32_t first = FirstVisibleImage();
  // With 2 by 2 panels and position 1 the first image is 3, so images 3 to 6 count as shown. The
  // number of images in the series is not checked here.
  return Slot == FSeriesSlot && Image >= first && Image < first + LayoutGrid(FLayout).Panels();
}

void TFORM_MAIN::ArrangeImagePanels(int32_t LayoutCode) {
  // The layout is stored before the size check below, so a window too small to arrange still
  // remembers it for the next show.
  FLayout = LayoutCode;
  ScrollBar1->SetBounds(PAN_IMG_BACK->Width() - 27, 0, ScrollBar1->Width(), PAN_IMG_BACK->Height() - 4);
  ScrollBar1->SetVisible(false);
  // Leaves the panels and their bitmaps alone while the window has no usable size, as in the 1 by
  // 1 state of the first show.
  if (Width() < 2 || Height() < 2) return;
  const TGridSize grid = LayoutGrid(LayoutCode);
  for (int32_t n = 1; n <= kImagePanels; ++n) {
    TImage* panel = ImagePanel(n);
    TRect place;
    // PanelPlace returns false for panels the layout does not use; they are hidden, not destroyed,
    // and come back with a larger layout.
    if (PanelPlace(n, grid, PAN_IMG_BACK->Width(), PAN_IMG_BACK->Height(), place)) {
      panel->SetBoundsRect(place);
      panel->SetVisible(true);
    } else {
      panel->SetVisible(false);
    }
  }
  // The bitmaps must follow the new panel sizes. What was drawn is lost, so the viewport has to be
  // redrawn after a new arrangement.
  CreatePanelBitmaps();
}

void TFORM_MAIN::CreatePanelBitmaps() {
  for (TImage* panel : PAN_TEMP) {
    // Dropping the old bitmap makes the picture give out a new one, which is then set to the
    // panel's size. The limit at 0 keeps a negative width or height from reaching SetSize.
    panel->Picture()->SetBitmap(nullptr);
    TBitmap* bitmap = panel->Picture()->Bitmap();
    bitmap->SetPixelFormat(pf32bit);
    bitmap->SetSize(std::max(panel->Width(), 0), std::max(panel->Height(), 0));
  }
}

const TSeriesRecord* TFORM_MAIN::ViewportSeries() const {
  // Null when the main form is missing or the store has no record for this slot; ImageCount turns
  // that into 0.
  return NEWDATAFORM ? NEWDATAFORM->Store.SeriesRecords(FSeriesSlot) : nullptr;
}

int32_t TFORM_MAIN::ImageCount() const {
  const TSeriesRecord* series = ViewportSeries();
  return series ? series->ImageCount : 0;
}

// Needed after each change of the layout or of the number of images, since both decide the range.
// The bar is raised because it shares its parent with the image panels and could be covered by
// them.
void TFORM_MAIN::UpdateScrollBar() {
  UpdateScrollRange(GridColumns(), GridRows(), ImageCount());
  ScrollBar1->BringToFront();
}

void TFORM_MAIN::UpdateScrollRange(int32_t Columns, int32_t Rows, int32_t Count) {
  const int32_t max = ScrollRangeMax(TGridSize{Rows, Columns}, Count);
  ScrollBar1->SetMax(max);
  // With a maximum of 0 there is nothing to scroll and the bar is disabled.
  ScrollBar1->SetEnabled(max > 0);
}

// ---- painting -----------------------------------------------------------------

void TFORM_MAIN::RedrawViewport() { FormPaint(nullptr); }

void TFORM_MAIN::RedrawScoutLines() {
  // The flag is saved and put back rather than cleared, so a call inside another scout repaint
  // does not end the outer one. The counter next to it is raised and lowered in the same way.
  // Because FormPaint catches what a panel throws, the lines after it are reached.
  const bool outer = FScoutRepaint;
  FScoutRepaint = true;
  ++ScoutRepaintsRunning;
  FormPaint(nullptr);  // catches per panel
  --ScoutRepaintsRunning;
  FScoutRepaint = outer;
}

void TFORM_MAIN::FormPaint(TObject* Sender) {
  // The window's own paint event comes with a Sender and does nothing. The panels keep their
  // picture in bitmaps, so drawing happens just when RedrawViewport or RedrawScoutLines calls with
  // null.
  if (Sender) return;
  // Remembered at the start and set again before each panel is rendered, so that all panels are
  // drawn under the same guard even if drawing one of them resets it.
  const bool syncGuard = FSyncGuard != 0;
  const TGridSize grid = LayoutGrid(FLayout);
  const int32_t first = FirstVisibleImage();
  for (int32_t n = 1; n <= grid.Panels(); ++n) {
    TImage* panel = ImagePanel(n);
    // Panel n shows the n-th image from the first visible one: with first = 7, panel 3 shows image
    // 9.
    const int32_t image = first + n - 1;
    try {
      HDC dc = panel->Canvas()->Handle();
      // Panels past the end of the series are painted black, so no older image remains in them.
      if (image > ImageCount()) {
        TCanvas* canvas = panel->Canvas();
        canvas->Brush->SetColor(clBlack);
        canvas->FillRect(TRect(0, 0, panel->Width() + 4, panel->Height() + 4));
      } else {
        // The fit is worked out again for this panel's size on each pass, because rendering relies
        // on the record and the panels may have been resized since. Height comes before width in
        // this call.
        ComputeFitRect(FSeriesSlot, image, panel->Height(), panel->Width());
        if (syncGuard) FSyncGuard = 1;
        RenderViewport(dc, image, 0, n);
      }
    } catch (...) {
      // One panel that fails to paint leaves the others alone.
    }
    // Outside the try block, so a panel that failed halfway is still marked for repainting.
    panel->Invalidate();
  }
  // The panels share their parent's buffer: one repaint shows them all.
  PAN_IMG_BACK->Update();
}

void TFORM_MAIN::ClearPanel(TImage* Panel) {
  if (fillBlack(Panel)) PAN_IMG_BACK->Update();
}

void TFORM_MAIN::ClearImagePanels() {
  // Hidden panels are skipped by fillBlack. The parent is updated once after the loop instead of
  // once for each panel.
  for (TImage* panel : PAN_TEMP) fillBlack(panel);
  PAN_IMG_BACK->Update();
  if (FBlendSource) NEWDATAFORM->ReapplyBlendSlider();
}

// Works out how an image fits into an area and stores the percentage in its record. When it
// returns false, neither the record nor Rect has been changed. Rect may be null if only the
// percentage is wanted.
bool TFORM_MAIN::ComputeFitRect(int32_t Slot, int32_t Image, int32_t Height, int32_t Width, TRect* Rect) {
  TImageStore& s = store();
  const THeaderInfo* header = s.HeaderInfos(Slot, Image);
  TImageRecord* record = s.ImageRecords(Slot, Image);
  TFitResult fit;
  if (!s.IsImageSlotUsed(Slot, Image) || !header || !record) return false;
  const TPixelAspect aspect = PixelAspect(*record);
  // Image sides are multiplied by the pixel aspect before the fit. An image of 512 columns and 256
  // rows with aspect 1 to 2 is fitted as 512 by 512.
  if (!FitRect(header->Columns * aspect.X, header->Rows * aspect.Y, Height, Width, fit, !aspect.Square())) return false;
  record->FitPercent = fit.FitPercent;
  if (Rect) *Rect = fit.Rect;
  return true;
}

// Uses the size of panel 1 for the whole series, including images that are not on screen.
// FormPaint repeats the fit with the real panel before it draws.
void TFORM_MAIN::FitAllImages() {
  TImage* first = ImagePanel(1);
  for (int32_t image = 1; image <= ImageCount(); ++image)
    ComputeFitRect(FSeriesSlot, image, first->Height(), first->Width());
}

// ---- frames -------------------------------------------------------------------

void TFORM_MAIN::DrawPanelFrames() {
  const int32_t first = FirstVisibleImage();
  for (int32_t n = 1; n <= LayoutGrid(FLayout).Panels(); ++n)
    if (auto* panel = dynamic_cast<TImage*>(FindComponent("PAN_TEMP_" + std::to_string(n))))
      DrawFrameInto(panel, FSeriesSlot, first + n - 1);
  PAN_IMG_BACK->Update();
}

// Draws one frame and shows it at once. DrawPanelFrames calls DrawFrameInto directly, so that a
// full grid needs a single update.
void TFORM_MAIN::DrawPanelFrame(TImage* Panel, int32_t Slot, int32_t Image) {
  DrawFrameInto(Panel, Slot, Image);
  PAN_IMG_BACK->Update();
}

void TFORM_MAIN::DrawFrameInto(TImage* Panel, int32_t Slot, int32_t Image) {
  const TImageRecord* record = store().ImageRecords(Slot, Image);
  const bool exists = store().IsImageSlotUsed(Slot, Image) && record;
  const bool active = exists && record->Active;
  const bool selected = exists && record->Selected;
  // The first matching case wins, and a drop mark beats all others. In an active viewport an image
  // that is only selected gets kind 0, while the same image in an inactive one gets 2. An active
  // viewport without images still gets 1, so it can be recognised while empty.
  int32_t kind = 0;
  if (FDropMarked)
    kind = 4;
  else if (active && selected)
    kind = 3;
  else if (FActive && (active || ImageCount() == 0))
    kind = 1;
  else if (!FActive && selected)
    kind = 2;
  HDC dc = Panel->Canvas()->Handle();
  // Two nested rectangles: the inner one carries the kind, the outer one at the panel's edge is
  // always of kind 0.
  DrawFrameRect(dc, 1, 1, Panel->Width() - 2, Panel->Height() - 2, kind);
  DrawFrameRect(dc, 0, 0, Panel->Width(), Panel->Height(), 0);
  Panel->Invalidate();
}

// ---- load progress --------------------------------------------------------------

void TFORM_MAIN::DrawLoadProgress() {
  TImage* panel = ImagePanel(1);
  DrawLoadProgressInto(panel->Canvas()->Handle(), panel->Width(), panel->Height());
}

void TFORM_MAIN::DrawLoadProgressInto(HDC DC, int32_t Width, int32_t Height) {
  // Nothing is drawn unless the series is loading, or when the layout has more than 4 panels.
  if (!FLoading || LayoutGrid(FLayout).Panels() > 4) return;
  const TSeriesRecord* series = ViewportSeries();
  const int32_t loaded = series ? series->ImageCount : 0;
  const int32_t total = series ? TNEWDATAFORM::GetKeyImageCount(series->BrowserKey.Text) : 0;
  // An unknown total counts as 0 percent, which also avoids a division by zero. 5 of 20 images
  // give 25.
  const double percent = total > 0 ? static_cast<double>(loaded) / total * 100 : 0;
  // A series of a single image is complete as soon as it is there, so no bar flashes up for it.
  if (percent == 100 && loaded == 1) return;

  // RestoreDC at the end selects the earlier pen, brush, font and palette again. Windows does not
  // delete a pen or brush that is still selected, so the restore has to come before the
  // DeleteObject loop.
  const int32_t saved = SaveDC(DC);
  const TFrameBitmaps* frames = store().FrameBitmaps(FSeriesSlot, 1);
  const HPALETTE palette = SelectRenderPalette(DC, frames ? frames->Frame(0) : nullptr);
  const std::string text = FormatFloat("#,##0.00", percent) + " %";
  const HFONT font = CreateFont(-11, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, CLEARTYPE_QUALITY, 0, "Arial");
  const int32_t tw = TextWidthIn(text, font);
  const int32_t th = TextHeightIn(text, font);

  // The bar is 35 percent of the width and centred: for a width of 400 it is 140 long and runs
  // from 130 to 270.
  const int32_t length = TruncToInt32(Width * 0.35);
  const int32_t x0 = (Width - length) / 2;
  const int32_t y0 = Height - 45;
  const HPEN outerPen = CreatePen(PS_SOLID, 1, 0x505050);
  const HBRUSH outerBrush = CreateSolidBrush(0x505050);
  const HPEN innerPen = CreatePen(PS_SOLID, 1, 0x101010);
  const HBRUSH fillBrush = CreateSolidBrush(0xAAAAAA);
  SelectObject(DC, outerPen);
  SelectObject(DC, outerBrush);
  Rectangle(DC, x0 - 1, y0 - 2, x0 + length + 1, y0 + th + 2);
  SelectObject(DC, innerPen);
  Rectangle(DC, x0, y0 - 1, x0 + length, y0 + th + 1);
  SelectObject(DC, fillBrush);
  // Beyond 100 % (a key that counts fewer images) the fill stays in the box.
  const int32_t fillRight = std::min(TruncToInt32(x0 + length * percent * 0.01), x0 + length);
  // Drawn with the inner pen over the dark box, from the same left edge. At 50 percent of a bar
  // from 130 to 270 the fill ends at 200.
  Rectangle(DC, x0, y0 - 1, fillRight, y0 + th + 1);

  SelectObject(DC, font);
  SetBkMode(DC, TRANSPARENT);
  const int32_t tx = Width / 2 - tw / 2;
  SetTextColor(DC, 0x000000);
  // Four black copies, each shifted one pixel diagonally, form an outline, so the white text drawn
  // last can be read on both the light fill and the dark box.
  for (const POINT& d : {POINT{-1, -1}, POINT{1, -1}, POINT{-1, 1}, POINT{1, 1}})
    TextOut(DC, tx + d.x, y0 + d.y, text.c_str(), -1);
  SetTextColor(DC, 0xFFFFFF);
  TextOut(DC, tx, y0, text.c_str(), -1);

  RestoreDC(DC, saved);
  for (HGDIOBJ object : {static_cast<HGDIOBJ>(outerPen), static_cast<HGDIOBJ>(outerBrush),
                         static_cast<HGDIOBJ>(innerPen), static_cast<HGDIOBJ>(fillBrush),
                         static_cast<HGDIOBJ>(font), static_cast<HGDIOBJ>(palette)})
    if (object) DeleteObject(object);
  ImagePanel(1)->Invalidate();
}

// ---- services -----------------------------------------------------------------

void TFORM_MAIN::AppShowHint(std::string&, bool&, THintInfo& HintInfo) {
  // HideTimeout is in milliseconds, so a hint stays for 10 seconds. The text and CanShow are left
  // as they came.
  HintInfo.HintColor = ThemeColorLight;
  HintInfo.HintMaxWidth = 12;
  HintInfo.HideTimeout = 10000;
}

std::string TFORM_MAIN::ProgramFolder() { return GetExeFolder(); }

void TFORM_MAIN::ComputePrintFontHeight(int32_t Slot, int32_t Image) {
  const TImageRecord* record = store().ImageRecords(Slot, Image);
  // Outside a print run, or for an image that does not exist, the last height is kept.
  if (!record || !store().IsImageSlotUsed(Slot, Image) || !FPrinting) return;
  FPrinterFontHeight = PrinterFontHeight(record->PrintOverlay.FontSize, record->PrintDpi);
}

void TFORM_MAIN::UpdateWindowLevelTexts(int32_t Slot, int32_t Image, int32_t Centre, int32_t Width) {
  TImageRecord* record = store().ImageRecords(Slot, Image);
  if (!record) return;
  // Screen and print overlays hold their own items, so both are updated; otherwise a print would
  // show the old window values.
  for (TOverlayLayout* layout : {&record->ScreenOverlay, &record->PrintOverlay}) {
    for (TOverlayItem& item : layout->Items) {
      // An item with group or element 0 ends the list; what follows it is not looked at.
      if (item.Group == 0 || item.Element == 0) break;
      // In DICOM (0028,1050) is the window centre and (0028,1051) the window width. Items with
      // other tags keep their text.
      if (item.Group != 0x0028 || (item.Element != 0x1050 && item.Element != 0x1051)) continue;
      const int32_t value = item.Element == 0x1050 ? Centre : Width;
      // The item's label stands before the number if there is one: Text "C:" with centre 40 gives
      // "C: 40", an empty Text gives "40". Text itself is not changed, so the next update starts
      // from the bare label again.
      item.Desc = (item.Text.empty() ? std::string() : item.Text + " ") + std::to_string(value);
      if (item.Desc.size() > 255) item.Desc.resize(255);
    }
  }
}

void TFORM_MAIN::ScoutRedrawTimerTimer(TObject*) {
  // Scrolling goes on: the scout lines wait for it to rest.
  if (GetTickCount() - LastScrollTick <= 200) return;
  // The early return above leaves the timer running, so it asks again at the next tick. Once
  // scrolling has rested for more than 200 ms the timer stops itself and the scout lines are drawn
  // one time.
  ScoutRedrawTimer->SetEnabled(false);
  NEWDATAFORM->Loader.RedrawScoutViewports();
}

void TFORM_MAIN::MainButImgInImgClick(TObject*) {
  FScoutInImage = FScoutInImage ? 0 : 1;
  RedrawViewport();
}

void TFORM_MAIN::FocusOutlineKeyDown(TObject* Sender, WORD& Key, TShiftState Shift) {
  FormKeyDown(Sender, Key, Shift & 0xFF);
}

int32_t TFORM_MAIN::TextWidthIn(const std::string& Text, HFONT Font) { return textExtentIn(Text, Font).cx; }

int32_t TFORM_MAIN::TextHeightIn(const std::string& Text, HFONT Font) { return textExtentIn(Text, Font).cy; }

// ---- arithmetic ---------------------------------------------------------------

void TFORM_MAIN::ClampPan(int32_t& PanX, int32_t& PanY, int32_t Zoom, int32_t FitPercent, int32_t Height,
                          int32_t Width, double Rows, double Columns) {
  // The leading :: selects the free function; without it the method would call itself. The pan
  // values are references, and FPanClamped keeps the outcome for later.
  FPanClamped = ::ClampPan(PanX, PanY, Zoom, FitPercent, Height, Width, Rows, Columns) ? 1 : 0;
}

int32_t TFORM_MAIN::ZoomAnchorShiftX(int32_t NewPoints, int32_t OldPoints, double Columns, int32_t PanX,
                                     int32_t AnchorX, int32_t FitPercent) const {
  // Panel 1 stands for the whole grid here, so the anchor must be given in the coordinates of a
  // panel, not of the window.
  return ZoomAnchorShift(NewPoints, OldPoints, Columns, PanX, AnchorX, FitPercent, ImagePanel(1)->Width());
}

int32_t TFORM_MAIN::ZoomAnchorShiftY(int32_t NewPoints, int32_t OldPoints, double Rows, int32_t PanY,
                                     int32_t AnchorY, int32_t FitPercent) const {
  return ZoomAnchorShift(NewPoints, OldPoints, Rows, PanY, AnchorY, FitPercent, ImagePanel(1)->Height());
}

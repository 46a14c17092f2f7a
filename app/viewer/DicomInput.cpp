// Keys, wheel and scrolling of a viewport, and which panel shows which image.
#include "Dicom.h"

#include "AnnotationState.h"
#include "CoreFlags.h"
#include "FormTables.h"
#include "Gdi.h"
#include "IPrintPage.h"
#include "MessageBox.h"
#include "MonitorList.h"
#include "QVLanguage.h"
#include "Settings.h"
#include "TApplication.h"
#include "TBitmap.h"
#include "TCanvas.h"
#include "TClipboard.h"
#include "TImage.h"
#include "TListView.h"
#include "TNEWDATAFORM.h"
#include "TOnlineUpdate.h"
#include "TPanel.h"
#include "TPicture.h"
#include "TScrollBar.h"
#include "TTimer.h"
#include "ViewerFlags.h"
#include "WinApi.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

namespace {

using dataform::store;

// The print dialog as the viewer reaches it, or null.
IPrintPage* printPage() { return dynamic_cast<IPrintPage*>(ControlTable[17]); }

// Drops the last UTF-8 character.
void dropLastCharacter(std::string& text) {
  // Without this test size() - 1 would wrap around on an empty string.
  if (text.empty()) return;
  // Bytes of the form 10xxxxxx continue a character, so the loop walks back to its first byte. For
  // C3 A4 it steps from A4 to C3, and resize cuts both.
  size_t end = text.size() - 1;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
}

}  // namespace

// ---- panels and images --------------------------------------------------------

int32_t TFORM_MAIN::ImageOfPanel(const TObject* Control) const {
  // Panels and images count from 1 and the scroll position counts rows: at position 2 with 3
  // columns, panel 1 shows image 7. The result may lie beyond the last image, so callers have to
  // check it.
  for (int32_t n = 1; n <= kImagePanels; ++n)
    if (Control && Control == ImagePanel(n)) return ScrollBar1->Position() * GridColumns() + n;
  return -1;
}

int32_t TFORM_MAIN::PanelOfImage(int32_t Image) const {
  // The reverse of ImageOfPanel: image 7 at position 2 with 3 columns gives panel 1. A hidden
  // panel counts as not showing the image.
  const int32_t k = Image - ScrollBar1->Position() * GridColumns();
  return k >= 1 && k <= kImagePanels && ImagePanel(k)->Visible() ? k : -1;
}

int32_t TFORM_MAIN::ActiveImage() const {
  for (int32_t image = 1; image <= ImageCount(); ++image) {
    const TImageRecord* record = store().ImageRecords(FSeriesSlot, image);
    // The first marked image wins, and images without a record are passed over.
    if (record && record->Active) return image;
  }
  return -1;
}

void TFORM_MAIN::DrawImageInPanel(int32_t Panel, int32_t Image, int32_t) {
  // RenderIntoPanel only invalidates the panel; Update has it painted now instead of with the next
  // paint message.
  if (RenderIntoPanel(Panel, Image)) PAN_IMG_BACK->Update();
}

bool TFORM_MAIN::RenderIntoPanel(int32_t Panel, int32_t Image) {
  TImage* panel = ImagePanel(Panel);
  // False means there was nothing to draw into or no such image. A failed rendering still returns
  // true.
  if (!panel || Image > ImageCount()) return false;
  try {
    RenderViewport(panel->Canvas()->Handle(), Image, 0, Panel);
  } catch (...) {
    // A panel that fails to paint keeps its old picture.
  }
  panel->Invalidate();
  return true;
}

// ---- keys -------------------------------------------------------------------------

void TFORM_MAIN::FormKeyDown(TObject*, WORD& Key, TShiftState Shift) {
  const bool ctrl = (Shift & ssCtrl) != 0;
  // The tests below are separate and not an else chain, so their order counts: the text tool
  // returns before Delete, Ctrl+C and the arrows, while the shortcuts above it still work during
  // typing.
  TSeriesRecord* series = store().SeriesRecords(FSeriesSlot);

  if (Key == VK_ESCAPE) {
    NEWDATAFORM->ResetAllTools();
    RedrawViewport();
  }
  if (Key == VK_F10) {
    // Only these two results get a message here; any other one passes without a box.
    const int32_t update = NEWDATAFORM->CheckForUpdate();
    if (update == TOnlineUpdate::NothingNew)
      MessageBox(nullptr, "Kein neues Update verfügbar", "xLumo - Online Update", 0);
    else if (update == TOnlineUpdate::NotSetUp)
      MessageBox(nullptr, NEWDATAFORM->UpdateNotSetUpText(), "xLumo - Online Update", 0);
  }
  // Nothing is unloaded while FLoading is set; Ctrl+U and Ctrl+D hold to the same rule.
  if (Key == VK_DELETE && ctrl && !FLoading && FSeriesSlot != kEmptySlot) {
    store().FreeSeries(FSeriesSlot);
    // An odd slot holds scouts: the next one is another series.
    if (FSeriesSlot % 2 == 0) store().FreeSeries(FSeriesSlot + store().GetScoutSlotOffset());
    // Must be set before the scroll bar and the picture are refreshed, as the old slot no longer
    // holds a series.
    FSeriesSlot = kEmptySlot;
    UpdateScrollBar();
    RedrawViewport();
    // Scouts elsewhere drop the lines of the series that went.
    NEWDATAFORM->Loader.RedrawScoutViewports();
    IPrintPage* page = printPage();
    if (FPrintPage && page && page->PageVisible()) page->UpdatePageCount();
    // The record belonged to the freed series, so the pointer must not reach the code below.
    series = nullptr;
  }
  if (Key == 'S' && ctrl) {
    if (series) series->Linked = series->Linked ? 0 : 1;
    RedrawViewport();
  }
  if (Key == 'U' && ctrl && !FLoading) {
    const int32_t active = ActiveImage();
    // ActiveImage gives -1 when no image is marked, and then nothing is removed.
    if (active > 0) {
      store().RemoveImage(FSeriesSlot, active);
      // Removing the last image can leave the slot unused; the viewport then lets go of it before
      // it redraws.
      if (!store().IsSeriesSlotUsed(FSeriesSlot)) FSeriesSlot = kEmptySlot;
      FForceScoutLines = 1;
      UpdateScrollBar();
      RedrawViewport();
      NEWDATAFORM->Loader.RedrawScoutViewports();
      IPrintPage* page = printPage();
      if (FPrintPage && page && page->PageVisible()) page->UpdatePageCount();
    }
  }
  if (Key == 'D' && ctrl && !FLoading) UnloadEverything();
  if (Key == VK_F11) {
    FShowPaletteBar = FShowPaletteBar ? 0 : 1;
    RedrawViewport();
  }
  if (Key == VK_F9) {
    FStandardPalette = FStandardPalette ? 0 : 1;
    RedrawViewport();
  }
  if (Key == VK_F4) {
    PaletteIntoFirstBitmap();
    RedrawViewport();
  }
  // Every key that gets this far belongs to the text, arrows and Delete included.
  if (CurrentTool == tlText) {
    TypeAnnotationText(Key, Shift);
    return;
  }
  if (Key == VK_DELETE && CurrentTool == tlSelectAnnotation && AnnotationState.Selected != -1) {
    TAnnotationState& a = AnnotationState;
    TImageRecord* record = store().ImageRecords(a.Slot, a.Image);
    // The selection is just an index, so it is checked against the list as it is now before
    // anything is erased.
    if (record && static_cast<size_t>(a.Selected) < record->Annotations.size()) {
      record->Annotations.erase(record->Annotations.begin() + a.Selected);
      NEWDATAFORM->RefreshImageInViewports(a.Slot, a.Image, 1);
    }
    SetTool(CurrentTool);
    a.FirstPoint = POINT{-1, -1};
    a.MoveOffset = POINT{0, 0};
    // After the erase the same index would name the following annotation, and a second Delete
    // would remove that one.
    a.Selected = -1;
  }
  if (Key == 'C' && ctrl) CopyFirstPanelToClipboard();
  if (Key == VK_DOWN || Key == VK_RIGHT || Key == VK_UP || Key == VK_LEFT) {
    ScrollDirection = Key == VK_DOWN || Key == VK_RIGHT ? 1 : 2;
    // A focused scroll bar handles the arrow keys itself; moving the mark as well would step
    // twice.
    if (!ScrollBar1->Focused() && FocusOutline->Focused()) MoveActiveImage(Key);
  }
}

void TFORM_MAIN::TypeAnnotationText(WORD Key, TShiftState Shift) {
  TAnnotationState& a = AnnotationState;
  // The placeholder goes before the key is looked at, so that typed characters do not get appended
  // to it.
  if (a.Text == kOpenAnnotationText) a.Text.clear();
  // Until a first point is set there is nowhere to put text: the key is dropped and the
  // placeholder comes back.
  if (!a.Pending()) {
    a.Text = kOpenAnnotationText;
    return;
  }
  if (Key == VK_BACK) {
    dropLastCharacter(a.Text);
    DrawCreationRubberBand(a.FirstPoint.x, a.FirstPoint.y, a.Panel);
    return;
  }
  if (Key == VK_RETURN) {
    // An emptied text is measured as the placeholder, so the closing click still lies away from
    // the first point.
    const std::string shown = a.Text.empty() ? std::string(kOpenAnnotationText) : a.Text;
    // Return ends the text the way a second click would, at the far corner of it: from (100,50)
    // with a text of 80 by 14 the click lands on (180,64).
    PAN_TEMP_1_MouseDown(a.Panel, mbLeft, Shift, a.FirstPoint.x + TextWidthOf(shown),
                         a.FirstPoint.y + TextHeightOf(shown));
    return;
  }
  const std::string typed = TypedKeyText();
  // Keys that yield no character leave text and rubber band alone.
  if (typed.empty()) return;
  a.Text += typed;
  DrawCreationRubberBand(a.FirstPoint.x, a.FirstPoint.y, a.Panel);
}

void TFORM_MAIN::UnloadEverything() {
  store().FreeAllSeries();
  // Four table entries per monitor and at most ten monitors: two monitors give entries 0 to 7. The
  // cast yields null for an entry that is empty or of another type.
  for (int32_t k = 0; k < std::min(MonitorCount, 10) * 4; ++k) {
    if (auto* v = dynamic_cast<TFORM_MAIN*>(ViewportTable[static_cast<size_t>(k)])) {
      v->FSeriesSlot = kEmptySlot;
      v->RedrawViewport();
    }
  }
  // These viewports also go back to layout 1 and have their panels cleared, unlike those in the
  // loop above, which keep their layout.
  const auto clear = [](TFORM_MAIN* v) {
    v->FSeriesSlot = kEmptySlot;
    v->FLayout = 1;
    v->ArrangeImagePanels(1);
    v->UpdateScrollBar();
    v->ClearImagePanels();
  };
  for (size_t k : {size_t{21}, size_t{22}})
    if (auto* v = dynamic_cast<TFORM_MAIN*>(ControlTable[k])) clear(v);
  IPrintPage* page = printPage();
  if (!page) return;
  std::vector<IViewport*> viewports = page->PageViewports();
  for (auto it = viewports.rbegin(); it != viewports.rend(); ++it) {
    auto* v = dynamic_cast<TFORM_MAIN*>(*it);
    if (!v) continue;
    // For this one only the slot is emptied here; the page resets the rest itself.
    if (v != ControlTable[23]) {
      clear(v);
    } else {
      v->FSeriesSlot = kEmptySlot;
      page->ResetSeriesPage();
    }
  }
}

void TFORM_MAIN::PaletteIntoFirstBitmap() {
  TFrameBitmaps* frames = store().FrameBitmaps(FSeriesSlot, 1);
  TDisplayBitmap* frame = frames ? frames->Frame(0) : nullptr;
  // The colours are written into the existing bitmap, so one that is not allocated or has no data
  // is left alone.
  if (!store().IsSeriesSlotUsed(FSeriesSlot) || !frame || !(frame->Flags & DISPLAY_BITMAP_ALLOCATED) || !frame->Data)
    return;
  const HPALETTE palette = CreateCustomPalette();
  if (!palette) return;
  // Zeroed, so entries that GetPaletteEntries does not fill stay black.
  PALETTEENTRY entries[256]{};
  GetPaletteEntries(palette, 0, 256, entries);
  // The entries are copies, so the palette can go before they are used.
  DeleteObject(palette);
  TDisplayColor colours[256];
  // The order changes here: PALETTEENTRY starts with red, the display colour is built from blue,
  // green, red.
  for (int k = 0; k < 256; ++k)
    colours[k] = TDisplayColor{entries[k].peBlue, entries[k].peGreen, entries[k].peRed, entries[k].peFlags};
  SetDisplayBitmapColors(frame, 0, 256, colours);
}

void TFORM_MAIN::CopyFirstPanelToClipboard() {
  const TCursor saved = Screen->Cursor();
  Screen->SetCursor(crHourGlass);
  Application->ProcessMessages();
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // It is the picture of panel 1 that goes, whichever image is active.
  Clipboard()->Assign(ImagePanel(1)->Picture());
  Screen->SetCursor(saved);
}

// ---- the active image and the arrow keys ----------------------------------------

int32_t TFORM_MAIN::MoveActiveImage(WORD Key) {
  const int32_t c = GridColumns(), r = GridRows(), p = ScrollBar1->Position(), n = ImageCount();
  if (c < 1) return 0;
  // Stays 0 when no image is marked: Right then goes to image 1 and Down to image c, while Left
  // and Up make no step.
  int32_t i = 0;
  for (int32_t image = 1; image <= n; ++image) {
    TImageRecord* record = store().ImageRecords(FSeriesSlot, image);
    if (record && record->Active) {
      i = image;
      // The mark comes off before the target is known, so each way out without a step has to go
      // through stay, which puts it back.
      record->Active = 0;
      break;
    }
  }
  // No step: the image keeps its mark (none had one with nothing active).
  const auto stay = [&](int32_t result) {
    if (TImageRecord* record = i > 0 ? store().ImageRecords(FSeriesSlot, i) : nullptr) record->Active = 1;
    DrawPanelFrames();
    return result;
  };
  const bool forward = Key == VK_DOWN || Key == VK_RIGHT;
  int32_t j = 0;
  // With 3 columns and 8 images, Down leads from 5 to 8; from 6 it would reach 9, so the mark
  // stays and the result is -1. Left and Right return 0 in that case.
  if (Key == VK_DOWN) {
    if (i + c > n) return stay(-1);
    j = i + c;
  } else if (Key == VK_UP) {
    if (i - c < 1) return stay(-1);
    j = i - c;
  } else if (Key == VK_LEFT) {
    if (i < 2) return stay(0);
    j = i - 1;
  } else if (Key == VK_RIGHT) {
    if (i + 1 > n) return stay(0);
    j = i + 1;
  } else {
    return stay(0);
  }
  TImageRecord* next = store().ImageRecords(FSeriesSlot, j);
  if (!next) return stay(0);
  next->Active = 1;
  // Set before the scouts are redrawn below, so that they refer to the new image.
  store().ScoutRefSlot = FSeriesSlot;
  store().ScoutRefImage = j;
  // The page shows images c * p + 1 to c * (r + p). With 3 columns, 2 rows and p = 1 that is 4 to
  // 9: a step to 10 scrolls one row down, a step back to 3 one row up.
  if (forward && j > c * (r + p)) ScrollBar1->SetPosition(p + 1);
  if (!forward && j <= c * p) ScrollBar1->SetPosition(p - 1);
  if (RedrawScoutsAsynchrone)
    ScoutRedrawTimer->SetEnabled(true);
  else
    NEWDATAFORM->Loader.RedrawScoutViewports();
  DrawPanelFrames();
  return j;
}

void TFORM_MAIN::ApplyScrollPosition() {
  const int32_t c = GridColumns(), r = GridRows();
  if (c < 1) return;
  int32_t active = 0;
  for (int32_t image = 1; image <= ImageCount() && !AbortFlag; ++image) {
    const TImageRecord* record = store().ImageRecords(FSeriesSlot, image);
    // Takes the last marked image, whereas ActiveImage takes the first. With no mark there is
    // nothing to move.
    if (record && record->Active) active = image;
  }
  if (active > 0) KeepActiveImageOnPage(c, r, active);
}

void TFORM_MAIN::KeepActiveImageOnPage(int32_t Columns, int32_t Rows, int32_t Image) {
  const int32_t c = Columns, p = ScrollBar1->Position();
  TImageRecord* record = store().ImageRecords(FSeriesSlot, Image);
  if (!record || c < 1) return;
  // Taken off first; each path below sets one mark again, on this image if the other cannot take
  // it.
  record->Active = 0;
  // The column, from 1 to c: with 3 columns image 8 gives 2, while image 9 gives 0, which the next
  // line turns into 3.
  int32_t q = Image - c * (Image / c);
  if (q == 0) q = c;
  const int32_t first = c * p;
  // Any image of the series takes the mark, one whose file is missing too: the
  // wheel and the keys step on from the image the page shows.
  const auto mark = [&](int32_t image) {
    TImageRecord* r = image >= 1 && image <= ImageCount() ? store().ImageRecords(FSeriesSlot, image) : nullptr;
    if (!r) return false;
    r->Active = 1;
    return true;
  };
  // The value first is the number of images above the page. With 3 columns and 2 rows, image 8 at
  // position 0 lies below images 1 to 6 and hands its mark to 2 + 3 = 5; image 2 at position 2
  // lies above and hands it to 2 + 6 = 8.
  if (first < Image) {
    if (Image > c * (Rows + p)) {
      // Below the page: the same column of its last row, when there is an image.
      if (!mark(q + c * (Rows - 1 + p))) record->Active = 1;
    } else {
      record->Active = 1;
    }
  } else if (!mark(std::min(q + first, ImageCount()))) {
    // Above the page: the same column of its first row, or the row's last image
    // where the series ends before that column.
    record->Active = 1;
  }
}

// ---- wheel and scrolling --------------------------------------------------------

void TFORM_MAIN::FormMouseWheel(TObject*, TShiftState, int32_t WheelDelta, TPoint, bool& Handled) {
  // Set even when nothing happens below, so the default handling of the wheel does not run as
  // well.
  Handled = true;
  if (!FocusOutline->Focused()) return;
  const int32_t direction = WheelDelta < 0 ? 2 : 1;
  ScrollDirection = direction;
  LastScrollTick = GetTickCount();
  // Fine wheels and touchpads send parts of a notch: they add up per direction.
  if ((FWheelRest < 0) != (WheelDelta < 0)) FWheelRest = 0;
  FWheelRest += WheelDelta;
  // Three turns of 50 add up to 50, 100 and 150, which gives 0, 0 and 1 step and leaves 30. The
  // remainder keeps its sign, which the test for a change of direction needs.
  const int32_t steps = std::abs(FWheelRest / 120);
  FWheelRest %= 120;

  if (FMagnifierDrag) {
    // The magnifier changes by a tenth with each message, whatever steps says, and the return
    // keeps the images from scrolling.
    MagnifierFactor = direction == 1 ? MagnifierFactor * 1.1f : MagnifierFactor * (1.0f / 1.1f);
    MagnifierFactor = std::clamp(MagnifierFactor, 1.3f, 17.0f);
    return;
  }
  const int32_t active = ActiveImage();
  TImageRecord* record = active > 0 ? store().ImageRecords(FSeriesSlot, active) : nullptr;
  if (!record) return;
  bool scroll = record->FrameCount <= 0;
  if (!scroll) {
    const int32_t frame = record->CurrentFrame;
    // In 64 bits, so a large step cannot overflow before the range is checked.
    int64_t next = direction == 1 ? int64_t{frame} - steps : int64_t{frame} + steps;
    if (next < 0) {
      next = 0;
      // Past either end the frame stops there and the page scrolls too: frame 8 of 10 with 3 steps
      // gives 11, so the last frame, 9, is set and the bar moves.
      scroll = true;
    } else if (next >= record->FrameCount) {
      next = record->FrameCount - 1;
      scroll = true;
    }
    record->CurrentFrame = static_cast<int32_t>(next);
    if (!scroll) {
      // The bar has not moved, so its handler is called directly to start the delayed redraw. Part
      // of a notch gives no step and no redraw.
      if (next != frame) ScrollBar1Change(ScrollBar1);
      return;
    }
  }
  const int32_t p = ScrollBar1->Position();
  ScrollBar1->SetPosition(direction == 1 ? std::max(0, p - steps) : std::min(ScrollBar1->Max(), p + steps));
}

void TFORM_MAIN::ScrollBar1Scroll(TObject*, TScrollCode, int&) {
  LastScrollTick = GetTickCount();
  // The token has to be taken before messages run; afterwards it alone tells whether the members
  // may still be touched.
  const std::shared_ptr<const bool> alive = AliveToken();
  Application->ProcessMessages();
  if (*alive) ScrollTimer->SetEnabled(true);
}

// The viewport may be closed while messages run (cine changes the position).
void TFORM_MAIN::ScrollBar1Change(TObject*) {
  const std::shared_ptr<const bool> alive = AliveToken();
  Application->ProcessMessages();
  // Drawing is left to ScrollTimerTimer, so the handler returns quickly while the position keeps
  // changing.
  if (*alive) ScrollTimer->SetEnabled(true);
}

void TFORM_MAIN::ScrollTimerTimer(TObject*) {
  // Switched off first, so that each start gives one run and a scroll during the work below can
  // start it again.
  ScrollTimer->SetEnabled(false);
  // Moves the mark onto the new page before the other viewports are synchronised and this one is
  // drawn.
  ApplyScrollPosition();
  // The core checks that the compare tool is shown and keeps its viewports
  // in step.
  if (FBlendSource) NEWDATAFORM->SyncBlendScroll(this);
  const TSeriesRecord* series = store().SeriesRecords(FSeriesSlot);
  // Only the current viewport leads; a linked one that is not current starts no synchronisation.
  if (series && series->Linked && SyncType == 2 && NEWDATAFORM->GetCurrentViewport() == static_cast<IViewport*>(this))
    NEWDATAFORM->SyncLinkedViewports(FSeriesSlot, -1.0);
  const std::shared_ptr<const bool> alive = AliveToken();
  Application->ProcessMessages();
  if (*alive) RedrawViewport();
}

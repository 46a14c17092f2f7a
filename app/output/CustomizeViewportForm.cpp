/*
 * Runs the editor for print page templates, in which viewports are dragged onto a page grid, given
 * display options and linked to each other. Draft holds the page: the handlers pass it points,
 * options and commands, and repaint the bitmap according to its answer. A mouse press and a mouse
 * release both end in PressResult, which brings the controls and the picture in line with the
 * outcome. Filling marks changes made by code, so the control handlers do not mistake them for
 * user input. Templates come from the data form's table by list index and leave as one section of
 * the template ini file.
 */
#include "CustomizeViewportForm.h"

#include "EditorControls.h"
#include "MessageBox.h"
#include "PrintTemplateFile.h"
#include "QVLanguage.h"
#include "RoundTopCorners.h"
#include "SysUtils.h"
#include "TBitmap.h"
#include "TCanvas.h"
#include "TFont.h"
#include "TIniFile.h"
#include "TNEWDATAFORM.h"
#include "TPicture.h"
#include "TStrings.h"
#include "ThemeColors.h"

#include <algorithm>
#include <cmath>

// One flag for all windows of this class, which lets FillingScope set it without being given a
// form.
bool TCustomizeViewportForm::Filling = false;

using namespace EditorControls;

namespace {

// The page panel and its inner size.
constexpr int PageLong = PagePanelSize - 8;
// The factor is 5/7, so a long side of 420 would give a short side of 300. The starting grid of 20
// by 28 has the same ratio, which makes its cells roughly square.
const int PageShort = static_cast<int>(PageLong * 0.7142857142857143);
const char* const InfoCaption = "xLumo - Info";

// Sets Filling for the lifetime of the object and restores it after.
class FillingScope {
public:
  // Remembers the previous value instead of assuming false, so a scope opened inside another does
  // not lower the flag too early.
  FillingScope() : FPrevious(TCustomizeViewportForm::Filling) { TCustomizeViewportForm::Filling = true; }
  ~FillingScope() { TCustomizeViewportForm::Filling = FPrevious; }
  // A copy would restore the flag a second time, at a moment of its own.
  FillingScope(const FillingScope&) = delete;
  FillingScope& operator=(const FillingScope&) = delete;

private:
  bool FPrevious;
};

// Gives -1, 0 or 1.
int Sign(int v) { return (v > 0) - (v < 0); }

}  // namespace

// The handlers are attached after the controls have their start values, so these trigger nothing.
// SetOrientation comes last because it uses the page image, the name edit and both grid edits.
TCustomizeViewportForm::TCustomizeViewportForm(TComponent* AOwner) : TForm(AOwner) {
  Name = "CustomizeViewportForm";
  const TEditorFrame frame = BuildEditorFrame(this, LanguageText(112));
  TitlePanel = frame.TitlePanel;
  TitleGradient = frame.TitleGradient;
  TitleLabel = frame.TitleLabel;
  CloseLabel = frame.CloseLabel;
  ClientPanel = frame.ClientPanel;
  PagePanel = frame.PagePanel;

  PageImage = new TImage(this);
  PageImage->SetParent(PagePanel);
  PageImage->SetStretch(true);

  PageGroup = MakeGroup(this, ClientPanel, 45, 72, LanguageText(113));
  PortraitRadio = MakeBox<TwkRadioButton>(this, PageGroup, 14, 18, 65, LanguageText(96));
  LandscapeRadio = MakeBox<TwkRadioButton>(this, PageGroup, 90, 18, 90, LanguageText(97));
  PortraitRadio->SetChecked(true);
  MakeLabel(this, PageGroup, 14, 46, LanguageText(114));
  GridColumnsEdit = MakeEdit(this, PageGroup, 82, 43, 35, "20");
  GridColumnsEdit->SetAlignment(taRightJustify);
  MakeLabel(this, PageGroup, 117, 46, " x ");
  GridRowsEdit = MakeEdit(this, PageGroup, 134, 43, 35, "28");
  GridRowsEdit->SetAlignment(taRightJustify);

  TemplateGroup = MakeGroup(this, ClientPanel, 132, 110, LanguageText(109));
  NameEdit = MakeEdit(this, TemplateGroup, 14, 20, 105, LanguageText(115));
  SaveButton = MakeButton(this, TemplateGroup, 123, 20, 65, LanguageText(26));
  TemplateList = MakeList(this, TemplateGroup, 14, 50, 105);
  DeleteButton = MakeButton(this, TemplateGroup, 123, 50, 65, LanguageText(116));
  NewButton = MakeButton(this, TemplateGroup, 57, 80, 86, LanguageText(115));

  ViewportGroup = MakeGroup(this, ClientPanel, 257, 170, LanguageText(117));
  ViewportGroup->Font()->SetStyle(TFontStyles() << fsBold);
  ShowScoutBox = MakeBox<TwkCheckBox>(this, ViewportGroup, 14, 18, 150, LanguageText(118));
  ShowScaleBox = MakeBox<TwkCheckBox>(this, ViewportGroup, 14, 38, 150, LanguageText(119));
  ShowTextBox = MakeBox<TwkCheckBox>(this, ViewportGroup, 14, 58, 150, LanguageText(120));
  ShowAnnotationsBox = MakeBox<TwkCheckBox>(this, ViewportGroup, 14, 78, 150, LanguageText(121));
  ShowOrientationBox = MakeBox<TwkCheckBox>(this, ViewportGroup, 14, 78, 150, LanguageText(122));
  ShowPaletteBox = MakeBox<TwkCheckBox>(this, ViewportGroup, 14, 98, 150, "Farbpalette anzeigen");
  for (TwkCheckBox* box : {ShowScoutBox, ShowScaleBox, ShowTextBox, ShowAnnotationsBox, ShowOrientationBox,
                           ShowPaletteBox})
    box->SetChecked(true);
  // The two hidden boxes stay checked and are still read by CurrentOptions, so their options are
  // carried along with each viewport. The annotations box also shares its place with the
  // orientation box, and showing it would cover that one.
  ShowAnnotationsBox->Hide();
  ShowPaletteBox->Hide();
  LayoutList = MakeList(this, ViewportGroup, 14, 108, 180);
  for (const std::string& entry : LayoutListEntries()) LayoutList->Items()->Add(entry);
  // Gives CurrentOptions a layout to read before the user has chosen one.
  LayoutList->SetItemIndex(0);
  // 100 pixels, not 86, hold "Viewport löschen" in the fonts here; the centre stays.
  DeleteViewportButton = MakeButton(this, ViewportGroup, 50, 139, 100, LanguageText(123));

  LinksGroup = MakeGroup(this, ClientPanel, 442, 102, LanguageText(124));
  RemoveLinksButton = MakeButton(this, LinksGroup, 14, 20, 75, LanguageText(125));
  RemoveAllLinksButton = MakeButton(this, LinksGroup, 95, 20, 95, LanguageText(126));
  LinksLabel = MakeLabel(this, LinksGroup, 14, 50, "");
  // Automatic sizing is switched off before the text is set, so the long hint wraps inside the
  // fixed box instead of widening the label.
  LinksLabel->SetAutoSize(false);
  LinksLabel->SetWordWrap(true);
  LinksLabel->SetBounds(14, 50, 180, 45);
  LinksLabel->SetCaption(LanguageText(127));

  PageImage->OnMouseDown = [this](TObject* S, TMouseButton B, TShiftState Sh, int X, int Y) {
    PageMouseDown(S, B, Sh, X, Y);
  };
  PageImage->OnMouseMove = [this](TObject* S, TShiftState Sh, int X, int Y) { PageMouseMove(S, Sh, X, Y); };
  PageImage->OnMouseUp = [this](TObject* S, TMouseButton B, TShiftState Sh, int X, int Y) {
    PageMouseUp(S, B, Sh, X, Y);
  };
  PortraitRadio->OnClick = [this](TObject* S) { OrientationClick(S); };
  LandscapeRadio->OnClick = [this](TObject* S) { OrientationClick(S); };
  GridColumnsEdit->OnChange = [this](TObject* S) { GridEditChange(S); };
  GridRowsEdit->OnChange = [this](TObject* S) { GridEditChange(S); };
  for (TwkCheckBox* box : {ShowScoutBox, ShowScaleBox, ShowTextBox, ShowAnnotationsBox, ShowOrientationBox,
                           ShowPaletteBox})
    box->OnClick = [this](TObject* S) { OptionsChange(S); };
  LayoutList->OnChange = [this](TObject* S) { OptionsChange(S); };
  SaveButton->OnClick = [this](TObject*) { SaveTemplate(); };
  DeleteButton->OnClick = [this](TObject*) { DeleteTemplate(); };
  NewButton->OnClick = [this](TObject*) { NewTemplate(); };
  TemplateList->OnChange = [this](TObject*) { LoadTemplate(); };
  DeleteViewportButton->OnClick = [this](TObject* S) { DeleteViewportClick(S); };
  RemoveLinksButton->OnClick = [this](TObject* S) { RemoveLinksClick(S); };
  RemoveAllLinksButton->OnClick = [this](TObject* S) { RemoveAllLinksClick(S); };
  OnShow = [this](TObject* S) { FormShow(S); };

  // Sizes the bitmap and the draft and paints the first empty page.
  SetOrientation(true);
  if (NEWDATAFORM) NEWDATAFORM->SetFormAlpha(Handle(), 255);
}

void TCustomizeViewportForm::FormShow(TObject*) {
  RoundTopCorners(this);
  RefillTemplateList();
}

void TCustomizeViewportForm::RefillTemplateList() {
  TemplateList->Clear();
  if (!NEWDATAFORM) return;
  NEWDATAFORM->LoadPrintTemplates();
  // LoadTemplate uses the position in this list as index into the table, so the names have to
  // arrive in table order.
  for (const std::string& name : TemplateNames(NEWDATAFORM->Store.PrintTemplates)) TemplateList->Items()->Add(name);
}

TCanvas* TCustomizeViewportForm::PageCanvas() const { return PageImage->Picture()->Bitmap()->Canvas(); }

// Reads the controls as they stand, with or without a selected viewport. The result is used for a
// viewport being added as well as for changing the selected one.
TDraftOptions TCustomizeViewportForm::CurrentOptions() const {
  TDraftOptions o;
  o.ShowScout = ShowScoutBox->Checked();
  o.ShowScale = ShowScaleBox->Checked();
  o.ShowText = ShowTextBox->Checked();
  o.ShowAnnotations = ShowAnnotationsBox->Checked();
  o.ShowOrientation = ShowOrientationBox->Checked();
  o.ShowPalette = ShowPaletteBox->Checked();
  const int index = LayoutList->ItemIndex();
  // The list index is -1 when nothing is chosen, which PressResult can bring about; an empty entry
  // is then passed instead of reading the list at -1.
  LayoutListGrid(index >= 0 ? LayoutList->Items()->Get(index) : std::string(), o.Cols, o.Rows);
  return o;
}

// The control, the bitmap and the draft take the same pixel size, so mouse points, viewport edges
// and canvas positions agree without conversion. Changing one of them alone would break hit
// testing.
void TCustomizeViewportForm::SetOrientation(bool Portrait) {
  const int width = Portrait ? PageShort : PageLong;
  const int height = Portrait ? PageLong : PageShort;
  // Centres the page in the panel; its long side leaves 4 pixels free at each end.
  PageImage->SetBounds((PagePanelSize - width) / 2, (PagePanelSize - height) / 2, width, height);
  PageImage->Picture()->Bitmap()->SetSize(width, height);
  Draft.SetPage(width, height);
  FillPage();
  // Clears the viewports, which were placed on a page of the other shape. It also replaces the
  // name, so a caller with a name of its own must set it afterwards.
  NewTemplate();
  ApplyGridSize();
}

// Text that is not a number counts as 1. Has to be called after the edits change, since the draft
// keeps its own copy of the grid size.
void TCustomizeViewportForm::ApplyGridSize() {
  Draft.SetGrid(StrToIntDef(GridColumnsEdit->Text(), 1), StrToIntDef(GridRowsEdit->Text(), 1));
  DrawPage();
}

void TCustomizeViewportForm::NewTemplate() {
  NameEdit->SetText("Neue Vorlage");
  Draft.Clear();
  DrawPage();
}

void TCustomizeViewportForm::FillPage() {
  TCanvas* canvas = PageCanvas();
  canvas->Brush->SetStyle(bsSolid);
  canvas->Brush->SetColor(PageColor);
  canvas->FillRect(TRect(0, 0, Draft.PageWidth(), Draft.PageHeight()));
}

void TCustomizeViewportForm::DrawGrid() {
  TCanvas* canvas = PageCanvas();
  canvas->Pen->SetColor(GridColor);
  canvas->Pen->SetWidth(1);
  // One line more than there are columns, so that the grid is closed on both sides.
  for (int32_t i = 0; i <= Draft.GridColumns(); ++i) {
    canvas->MoveTo(Draft.ColumnLine(i), 0);
    canvas->LineTo(Draft.ColumnLine(i), Draft.PageHeight());
  }
  for (int32_t j = 0; j <= Draft.GridRows(); ++j) {
    canvas->MoveTo(0, Draft.RowLine(j));
    canvas->LineTo(Draft.PageWidth(), Draft.RowLine(j));
  }
  PageChanged();
}

// Paints each viewport with its divisions and marks, and after all of them the scout links, so
// that no viewport covers a link.
void TCustomizeViewportForm::DrawViewports() {
  TCanvas* canvas = PageCanvas();
  canvas->Pen->SetColor(clBlack);
  canvas->Pen->SetWidth(1);
  for (const TDraftViewport& v : Draft.Viewports) {
    canvas->Brush->SetStyle(bsSolid);
    canvas->Brush->SetColor(v.Selected ? SelectedColor : ViewportColor);
    canvas->Rectangle(v.Left, v.Top, v.Right, v.Bottom);
    // At least one column and row, as both are divisors in the next line.
    const int32_t cols = std::max(v.Options.Cols, 1), rows = std::max(v.Options.Rows, 1);
    // Whole pixels only, so the remainder goes to the last cell: a width of 100 in 3 columns gives
    // dividers at 33 and 66 and a last cell of 34.
    const int32_t w = (v.Right - v.Left) / cols, h = (v.Bottom - v.Top) / rows;
    for (int32_t j = 1; j < cols; ++j) {
      canvas->MoveTo(v.Left + j * w, v.Top);
      canvas->LineTo(v.Left + j * w, v.Bottom);
    }
    for (int32_t k = 1; k < rows; ++k) {
      canvas->MoveTo(v.Left, v.Top + k * h);
      canvas->LineTo(v.Right, v.Top + k * h);
    }
    for (int32_t r = 0; r < rows; ++r)
      for (int32_t c = 0; c < cols; ++c) {
        const int32_t x0 = v.Left + c * w, y0 = v.Top + r * h;
        // The scout takes the top left corner of the cell with a third of its width and height.
        if (v.Options.ShowScout) canvas->Rectangle(x0, y0, x0 + w / 3, y0 + h / 3);
        if (v.Options.ShowScale) {
          // The scale bar stands 15 pixels from the right edge and covers the middle half of the
          // height. A cell 80 high gets it from 20 to 60.
          const int32_t x = x0 + w - 15, y1 = y0 + h / 4, y2 = static_cast<int32_t>(y0 + h * 0.25 * 3);
          int32_t tick = (y2 - y1) / 4;
          // Keeps the end marks short in tall cells. A height of 80 gives marks of 10; a height of
          // 160 would give 20 and is set to 10.
          if (tick > 15) tick = 10;
          canvas->MoveTo(x, y1);
          canvas->LineTo(x, y2);
          canvas->MoveTo(x - tick, y1);
          canvas->LineTo(x, y1);
          canvas->MoveTo(x - tick, y2);
          canvas->LineTo(x, y2);
          const int32_t middle = y1 + (y2 - y1) / 2;
          // The middle mark has half the length of the end marks.
          canvas->MoveTo(x - tick / 2, middle);
          canvas->LineTo(x, middle);
        }
        if (v.Options.ShowText || v.Options.ShowOrientation) {
          canvas->Font->SetName("Arial");
          canvas->Font->SetSize(-8);
          canvas->Font->SetColor(clBlack);
          // Text is written without a filled background, so that it does not blot out the lines
          // beneath it.
          canvas->Brush->SetStyle(bsClear);
          // Sample text goes to three corners; the top left one is left to the scout rectangle.
          if (v.Options.ShowText) {
            canvas->TextOut(x0 + 3, y0 + h - 12, "xyz");
            canvas->TextOut(x0 + w - 14, y0 + h - 12, "xyz");
            canvas->TextOut(x0 + w - 14, y0 + 3, "xyz");
          }
          if (v.Options.ShowOrientation) {
            canvas->TextOut(x0 + w / 2 - 2, y0 + 3, "H");
            canvas->TextOut(x0 + w / 2 - 2, y0 + h - 12, "F");
            canvas->TextOut(x0 + 3, y0 + h / 2 - 2, "R");
            canvas->TextOut(x0 + w - 8, y0 + h / 2 - 2, "L");
          }
          // Needed again at once: the scout rectangle of the next cell would otherwise be drawn
          // unfilled.
          canvas->Brush->SetStyle(bsSolid);
        }
      }
  }
  canvas->Pen->SetColor(LinkColor);
  canvas->Brush->SetStyle(bsSolid);
  canvas->Brush->SetColor(LinkColor);
  for (const TScoutLink& link : Draft.ScoutLinks) {
    // Links store positions in Draft.Viewports, so they must match the current list whenever the
    // page is painted.
    const TPoint a = Draft.Viewports[static_cast<size_t>(link.first)].Centre();
    const TPoint b = Draft.Viewports[static_cast<size_t>(link.second)].Centre();
    for (const TPoint& c : {a, b}) canvas->Ellipse(c.x - 4, c.y - 4, c.x + 4, c.y + 4);
    TPoint bendA = a, bendB = b;
    // The line leaves each centre across its main direction for 10 pixels and then runs over. From
    // 50,50 to 200,90 it bends at 50,60 and 200,80. If the centres are level, Sign gives 0 and the
    // line is straight.
    if (std::abs(b.x - a.x) > std::abs(b.y - a.y)) {
      bendA.y += 10 * Sign(b.y - a.y);
      bendB.y -= 10 * Sign(b.y - a.y);
    } else {
      bendA.x += 10 * Sign(b.x - a.x);
      bendB.x -= 10 * Sign(b.x - a.x);
    }
    canvas->Polyline({a, bendA, bendB, b});
  }
  canvas->Pen->SetColor(clBlack);
  canvas->Brush->SetColor(clBlack);
  PageChanged();
}

// Paints from the bottom up: the blank page, the grid, then the viewports. The blank page is what
// removes anything no longer in the draft.
void TCustomizeViewportForm::DrawPage() {
  FillPage();
  DrawGrid();
  DrawViewports();
}

void TCustomizeViewportForm::PageChanged() { PageImage->Invalidate(); }

// Handles the outcome of a press and of a release alike.
void TCustomizeViewportForm::PressResult(TPagePress Result) {
  switch (Result) {
    // A drag has merely begun; PageMouseMove does the painting from here on.
    case TPagePress::Started: return;
    case TPagePress::Selected: {
      const TDraftViewport& v = Draft.Viewports[static_cast<size_t>(Draft.SelectedIndex())];
      {
        // Without the scope the first SetChecked would start OptionsChange, which would read the
        // boxes not yet updated and store them in the viewport just selected.
        FillingScope filling;
        ShowScoutBox->SetChecked(v.Options.ShowScout);
        ShowScaleBox->SetChecked(v.Options.ShowScale);
        ShowTextBox->SetChecked(v.Options.ShowText);
        ShowAnnotationsBox->SetChecked(v.Options.ShowAnnotations);
        ShowOrientationBox->SetChecked(v.Options.ShowOrientation);
        ShowPaletteBox->SetChecked(v.Options.ShowPalette);
        // IndexOf gives -1 for a division that is not in the list, which leaves the list without a
        // choice.
        LayoutList->SetItemIndex(LayoutList->Items()->IndexOf(LayoutListEntry(v.Options.Cols, v.Options.Rows)));
      }
      // The page need not be blanked here: a selection changes the fill of viewports that are
      // painted over anyway.
      DrawGrid();
      DrawViewports();
      return;
    }
    // Both outcomes can follow a drag, so the whole page is painted anew and the last rubber band
    // disappears.
    case TPagePress::Added:
    case TPagePress::Refused: DrawPage(); return;
  }
}

void TCustomizeViewportForm::PageMouseDown(TObject*, TMouseButton Button, TShiftState, int X, int Y) {
  // The current options go along because the press may lead to a new viewport, which takes them
  // over.
  PressResult(Draft.Press(TPoint(X, Y), Button == mbRight, CurrentOptions()));
}

void TCustomizeViewportForm::PageMouseMove(TObject*, TShiftState, int X, int Y) {
  TRect band;
  if (!Draft.RubberBand(TPoint(X, Y), band)) return;
  // Starts from a blank page at each move, or the bands of earlier moves would stay visible.
  FillPage();
  TCanvas* canvas = PageCanvas();
  canvas->Pen->SetColor(ViewportColor);
  canvas->Pen->SetWidth(1);
  canvas->Brush->SetStyle(bsSolid);
  canvas->Brush->SetColor(ViewportColor);
  canvas->Rectangle(band);
  // Counts whole cells: a band 100 pixels wide over cells of 13.5 gives 7. This is done for the
  // label and does not change the band.
  const int32_t cellsWide = static_cast<int32_t>(band.Width() / Draft.CellWidth());
  const int32_t cellsHigh = static_cast<int32_t>(band.Height() / Draft.CellHeight());
  // Painted after the band, so the grid lines and existing viewports remain visible on top of it.
  DrawGrid();
  DrawViewports();
  // The size is written once the band spans at least 4 cells both ways; 7 by 3 shows no label.
  if (cellsWide >= 4 && cellsHigh >= 4) {
    const std::string size = std::to_string(cellsWide) + " x " + std::to_string(cellsHigh);
    canvas->Font->SetName("Arial");
    canvas->Font->SetSize(24);
    canvas->Font->SetColor(clBlack);
    canvas->Brush->SetStyle(bsClear);
    // The font has to be set before this point, as the measured width and height centre the label.
    canvas->TextOut(band.left + (band.Width() - canvas->TextWidth(size)) / 2,
                    band.top + (band.Height() - canvas->TextHeight(size)) / 2, size);
    canvas->Brush->SetStyle(bsSolid);
  }
}

void TCustomizeViewportForm::PageMouseUp(TObject*, TMouseButton Button, TShiftState, int X, int Y) {
  // The draft is told of a right click on the press, so its release has nothing left to do.
  if (Button == mbRight) return;
  TPagePress result;
  // The result is read only when Release reports one; otherwise it is left unset.
  if (Draft.Release(TPoint(X, Y), CurrentOptions(), result)) PressResult(result);
}

void TCustomizeViewportForm::OrientationClick(TObject* Sender) {
  auto* radio = static_cast<TwkRadioButton*>(Sender);
  // Both radio buttons share this handler, and the one being switched off must not turn the page
  // as well.
  if (Filling || !radio->Checked()) return;
  {
    FillingScope filling;
    // Turning the page turns the grid: 20 x 28 becomes 28 x 20. The scope keeps the first SetText
    // from starting a template with 28 x 28.
    const std::string columns = GridColumnsEdit->Text();
    GridColumnsEdit->SetText(GridRowsEdit->Text());
    GridRowsEdit->SetText(columns);
  }
  // Follows the swap because it reads the grid from the edits.
  SetOrientation(radio == PortraitRadio);
}

void TCustomizeViewportForm::GridEditChange(TObject*) {
  if (Filling) return;
  // An empty, zero or unreadable edit is ignored, so clearing a field to retype it does not yet
  // cost the user the viewports.
  if (StrToIntDef(GridColumnsEdit->Text(), 0) == 0 || StrToIntDef(GridRowsEdit->Text(), 0) == 0) return;
  // A new grid starts an empty template, since the existing viewports were laid out on the old
  // lines.
  NewTemplate();
  ApplyGridSize();
}

void TCustomizeViewportForm::OptionsChange(TObject*) {
  // When the draft takes no options nothing is redrawn, but the boxes keep their state for the
  // next viewport.
  if (Filling || !Draft.SetSelectedOptions(CurrentOptions())) return;
  DrawGrid();
  DrawViewports();
}

void TCustomizeViewportForm::DeleteViewportClick(TObject*) {
  // A full repaint is required, as the viewport removed would otherwise remain in the bitmap.
  if (Draft.DeleteSelected()) DrawPage();
}

void TCustomizeViewportForm::RemoveLinksClick(TObject*) {
  if (Draft.RemoveSelectedLinks()) DrawPage();
}

void TCustomizeViewportForm::RemoveAllLinksClick(TObject*) {
  Draft.RemoveAllLinks();
  DrawPage();
}

// The order matters: page shape first, then name and grid, and the viewports last, because
// SetOrientation clears the draft and the name.
void TCustomizeViewportForm::LoadTemplate() {
  const int index = TemplateList->ItemIndex();
  if (TemplateList->Text().empty() || index < 0 || index >= kPrintTemplateCount || !NEWDATAFORM) return;
  const std::string name = TemplateList->Text();
  const TPrintTemplate& chosen = NEWDATAFORM->Store.PrintTemplates[static_cast<size_t>(index)];
  // An alignment of 1 is portrait; any other value is taken as landscape.
  const bool portrait = chosen.Alignment == 1;
  {
    // The radio buttons and grid edits take the template's values without starting a
    // new template, so the name and the viewports loaded here stay.
    FillingScope filling;
    PortraitRadio->SetChecked(portrait);
    LandscapeRadio->SetChecked(!portrait);
    SetOrientation(portrait);
    NameEdit->SetText(name);
    GridColumnsEdit->SetText(std::to_string(chosen.ClippingX));
    GridRowsEdit->SetText(std::to_string(chosen.ClippingY));
  }
  // Runs once after both edits are filled. The call inside SetOrientation still saw the previous
  // grid.
  ApplyGridSize();
  Draft.Load(chosen);
  DrawGrid();
  DrawViewports();
}

// The name is stored as a value inside the section, and the section itself is picked from the free
// ones. A template may therefore end up in a different section after being replaced.
void TCustomizeViewportForm::SaveTemplate() {
  const std::string name = NameEdit->Text();
  if (name.empty()) {
    MessageBox(Handle(), LanguageText(232), InfoCaption, MB_OK | MB_ICONINFORMATION);
    return;
  }
  if (TemplateExists(name)) {
    if (MessageBox(Handle(), LanguageText(233), InfoCaption, MB_YESNO | MB_ICONQUESTION) != IDYES) {
      MessageBox(Handle(), LanguageText(234), InfoCaption, MB_OK | MB_ICONINFORMATION);
      return;
    }
    // Erased before a free section is looked up, so the room it gives back can be used even when
    // all sections were taken.
    EraseTemplateSection(name);
  }
  // With all hundred sections in use nothing is written: a section in use would mix
  // two templates.
  const std::string section = FreeTemplateSection();
  if (section.empty()) {
    MessageBox(Handle(), LanguageText(234), InfoCaption, MB_OK | MB_ICONINFORMATION);
    return;
  }
  WriteTemplate(section);
  RefillTemplateList();
  MessageBox(Handle(), LanguageText(235), InfoCaption, MB_OK | MB_ICONINFORMATION);
}

// Deletes the template chosen in the list, whatever the name edit says, and then leaves an empty
// page.
void TCustomizeViewportForm::DeleteTemplate() {
  const std::string name = TemplateList->Text();
  if (name.empty()) return;
  if (MessageBox(Handle(), LanguageText(231), InfoCaption, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  EraseTemplateSection(name);
  RefillTemplateList();
  NewTemplate();
}

std::string TCustomizeViewportForm::FreeTemplateSection() const {
  // The leading :: reaches the free function; the member of the same name would hide it.
  return ::FreeTemplateSection(TNEWDATAFORM::GetTemplateIniPath());
}

bool TCustomizeViewportForm::TemplateExists(const std::string& Name) const {
  return ::TemplateExists(TNEWDATAFORM::GetTemplateIniPath(), Name);
}

void TCustomizeViewportForm::EraseTemplateSection(const std::string& Name) const {
  ::EraseTemplateSection(TNEWDATAFORM::GetTemplateIniPath(), Name);
}

void TCustomizeViewportForm::WriteTemplate(const std::string& Section) const {
  // The values come from the draft, with the name taken from the edit at the moment of saving, and
  // are passed on in a single call.
  TIniFile(TNEWDATAFORM::GetTemplateIniPath()).WriteValues(Section, Draft.SectionValues(NameEdit->Text(), Section));
}

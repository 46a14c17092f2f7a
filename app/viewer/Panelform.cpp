/*
 * Creates a monitor's browser panel from a table of positions and colours and turns what the user
 * does there into calls on the main window, NEWDATAFORM. The constructor fixes the window size,
 * then Build makes every control and connects its events. Handlers that depend on the monitor find
 * their panel by walking up from the clicked control, so the same code serves a left and a right
 * panel. The tree's rows are drawn, opened and dragged by the key text attached to each item,
 * which is freed with the item. While NEWDATAFORM is null, clicks and drags have no effect.
 */
#include "Panelform.h"

#include "Blend.h"
#include "BrowserKey.h"
#include "CoreFlags.h"
#include "Dragdropform.h"
#include "Gdi.h"
#include "MonitorList.h"
#include "QVLanguage.h"
#include "TBitmap.h"
#include "TCanvas.h"
#include "TDOWNPANELFORM.h"
#include "TElTree.h"
#include "TFont.h"
#include "TImage.h"
#include "TLabel.h"
#include "TNEWDATAFORM.h"
#include "TPanel.h"
#include "TPicture.h"
#include "TSpeedButton.h"
#include "ThemeColors.h"
#include "WinApi.h"
#include "wGauge.h"

#include <memory>
#include <utility>

namespace {

// The colour that the glyphs and the logo leave transparent.
constexpr TColor kKeyColor = clFuchsia;

// The index ties these names to kLayoutCells, to layoutClicks in Build and to LayoutLefts of the
// design, so a change of order has to be made in all four. It is also the code that the matching
// click handler sends, 0 to 3.
const char* const kLayoutNames[4] = {"BUTTON_1", "BUTTON_1X1", "BUTTON_1X1U", "BUTTON_2X2"};
// Columns and rows of the four arrangements and of the eight image grids.
constexpr std::pair<int, int> kLayoutCells[4] = {{1, 1}, {2, 1}, {1, 2}, {2, 2}};
// The codes skip 4, so from the fourth button on they differ from the button's number:
// SpeedButton4 sends 5 for 2 x 2, SpeedButton8 sends 9 for 5 x 4.
constexpr int32_t kGridCodes[8] = {1, 2, 3, 5, 6, 7, 8, 9};
constexpr std::pair<int, int> kGridCells[8] = {{1, 1}, {2, 1}, {1, 2}, {2, 2}, {3, 2}, {4, 2}, {4, 3}, {5, 4}};

// A 33 x 33 glyph of cells in a frame: viewports apart from each other, image panels
// side by side; the highlighted twin fills its cells.
void drawGridGlyph(TBitmap& glyph, int columns, int rows, bool apart, bool highlighted) {
  glyph.SetPixelFormat(pf24bit);
  glyph.SetSize(33, 33);
  TCanvas* c = glyph.Canvas();
  c->Brush->SetColor(kKeyColor);
  c->FillRect(TRect(0, 0, 33, 33));
  const TRect frame(2, 4, 31, 29);
  // Half of the gap is taken from each side of an inner edge, none from the frame's edges. With
  // two columns in the 29 pixel wide frame, the cells run from 2 to 15 and from 17 to 31 when
  // apart, and from 2 to 16 and from 16 to 31 when not.
  const int gap = apart ? 2 : 0;
  c->Pen->SetColor(clWhite);
  for (int row = 0; row < rows; ++row)
    for (int col = 0; col < columns; ++col) {
      // Multiplying before dividing spreads the rounding over the cells and lets the last one end
      // exactly on the frame: four columns without a gap have their edges at 2, 9, 16, 23 and 31.
      const TRect cell(frame.left + frame.Width() * col / columns + (col ? gap / 2 : 0),
                       frame.top + frame.Height() * row / rows + (row ? gap / 2 : 0),
                       frame.left + frame.Width() * (col + 1) / columns - (col + 1 < columns ? gap / 2 : 0),
                       frame.top + frame.Height() * (row + 1) / rows - (row + 1 < rows ? gap / 2 : 0));
      c->Brush->SetColor(highlighted ? LoadedSeriesTextColor : ThemeColorDark);
      c->Rectangle(cell);
    }
}

// The program's logo: its name beside a ring, on the transparent colour.
void drawLogo(TBitmap& logo) {
  logo.SetPixelFormat(pf24bit);
  logo.SetSize(128, 48);
  TCanvas* c = logo.Canvas();
  c->Brush->SetColor(kKeyColor);
  c->FillRect(TRect(0, 0, 128, 48));
  c->Pen->SetColor(LoadedSeriesTextColor);
  c->Pen->SetWidth(3);
  // Without a brush the ring's inside keeps the key colour filled in above and so stays
  // transparent; the fill must therefore come first.
  c->Brush->SetStyle(bsClear);
  c->Ellipse(TRect(3, 9, 33, 39));
  c->Pen->SetWidth(1);
  c->Font->SetName("Arial");
  c->Font->SetHeight(-30);
  c->Font->SetStyle(TFontStyles() << fsBold);
  c->Font->SetColor(clWhite);
  // Smoothed letters would have edge pixels mixed with the key colour. These no longer equal it,
  // so they would stay visible as a pink fringe.
  c->Font->SetQuality(fqNonAntialiased);
  c->TextOut(9, 6, "x");
  c->TextOut(38, 6, "Lumo");
}

// The form becomes the label's owner, while parent is the control it is shown in. The last
// argument is the number of a text for LanguageText, not the caption itself.
TLabel* newLabel(TNEWPANELFORM* form, TWinControl* parent, const char* name, int left, int top, int text) {
  auto* label = new TLabel(form);
  label->Name = name;
  label->SetParent(parent);
  label->SetTransparent(true);
  label->Font()->SetName("Sylfaen");
  label->Font()->SetHeight(-21);
  label->Font()->SetColor(clWhite);
  label->SetCaption(LanguageText(text));
  label->SetLeft(left);
  label->SetTop(top);
  return label;
}

TSpeedButton* newButton(TNEWPANELFORM* form, TWinControl* parent, const std::string& name, int left, int top,
                        const TBitmap& glyph, bool visible, TNotifyEvent click) {
  auto* button = new TSpeedButton(form);
  button->Name = name;
  button->SetParent(parent);
  button->SetBounds(left, top, 45, 45);
  button->SetFlat(true);
  button->SetGlyph(&glyph);
  // Tied to the bottom edge, the buttons keep their distance from it when the panel's height
  // changes, while Panel4 with the tree takes up the difference.
  button->SetAnchors(akLeft | akBottom);
  button->SetVisible(visible);
  button->OnClick = std::move(click);
  return button;
}

// The left panel as designed: client 266 x 599.
const TNEWPANELFORM::TDesign kLeftDesign{false, ThemeColorDark, ThemeColorLight, 69, 168, 302, 350, 446,
                                         {23, 84, 144, 203},  {23, 84, 144, 204}, 386, 482, 538};

}  // namespace

TNEWPANELFORM::TNEWPANELFORM(TComponent* AOwner) : TNEWPANELFORM(AOwner, kLeftDesign) {}

TNEWPANELFORM::TNEWPANELFORM(TComponent* AOwner, const TDesign& Design) : TForm(AOwner) {
  FRightSide = Design.RightSide;
  SetBorderStyle(bsNone);
  // The one-pixel border comes with the window: client 266 x 599 within 268 x 601.
  HandleNeeded();
  SetBounds(0, 0, 268, 601);
  Build(Design);
  // Set after Build, because FormShow uses GAU_COMPL and ElLabel2, which have no value until Build
  // has created them.
  OnShow = [this](TObject* Sender) { FormShow(Sender); };
}

void TNEWPANELFORM::Build(const TDesign& Design) {
  wBlendPaint1 = new TwBlendPaint(this);
  wBlendPaint1->Name = "wBlendPaint1";
  wBlendPaint1->SetParent(this);
  wBlendPaint1->SetAlign(alClient);
  wBlendPaint1->SetFillType(gHorz);
  // The tree below gets the same two colours as its own background gradient, so a change of the
  // design reaches both.
  wBlendPaint1->SetColor(Design.GradientStart);
  wBlendPaint1->SetEndColor(Design.GradientEnd);

  Image2 = new TImage(this);
  Image2->Name = "Image2";
  Image2->SetParent(wBlendPaint1);
  Image2->SetLeft(Design.LogoLeft);
  Image2->SetTop(8);
  Image2->SetAutoSize(true);
  Image2->SetTransparent(true);
  drawLogo(*Image2->Picture()->Bitmap());

  ElLabel1 = newLabel(this, wBlendPaint1, "ElLabel1", 6, 95 - 32, 1);

  Panel4 = new TPanel(this);
  Panel4->Name = "Panel4";
  Panel4->SetParent(wBlendPaint1);
  Panel4->SetBevelOuter(bvNone);
  Panel4->SetBounds(0, 128 - 32, 264, Design.TreeHeight);
  // Held at top and bottom, the tree's panel grows with the window; the labels, the gauge and the
  // buttons below it move along with the bottom edge.
  Panel4->SetAnchors(akLeft | akTop | akBottom);

  ElTree1 = new TElTree(this);
  ElTree1->Name = "ElTree1";
  ElTree1->SetParent(Panel4);
  ElTree1->SetAlign(alClient);
  ElTree1->SetBorderStyle(bsNone);
  ElTree1->Font()->SetName("MS Sans Serif");
  ElTree1->Font()->SetHeight(-12);
  ElTree1->Font()->SetStyle(TFontStyles() << fsBold);
  ElTree1->Font()->SetColor(clWhite);
  ElTree1->SetBackgroundGradient(Design.GradientStart, Design.GradientEnd);
  ElTree1->SetSelectionColor(DialogSelectColor);
  // A double click is handled by ElTree1_oldDblClick, which opens the selected item, so it must
  // not also expand or collapse the row.
  ElTree1->SetExpandOnDblClick(false);
  // Draws both signs alike and adds the upright stroke only to the plus. LineTo leaves out its end
  // point, so each stroke covers pixels 3 to 7, centred on 5 in the 11 pixel square.
  for (bool expanded : {false, true}) {
    TBitmap* sign = expanded ? ElTree1->MinusPicture() : ElTree1->PlusPicture();
    sign->SetPixelFormat(pf24bit);
    sign->SetSize(11, 11);
    TCanvas* c = sign->Canvas();
    c->Brush->SetColor(kKeyColor);
    c->FillRect(TRect(0, 0, 11, 11));
    c->Brush->SetColor(clWhite);
    c->FrameRect(TRect(1, 1, 10, 10));
    c->Pen->SetColor(clWhite);
    c->MoveTo(3, 5);
    c->LineTo(8, 5);
    if (!expanded) {
      c->MoveTo(5, 3);
      c->LineTo(5, 8);
    }
  }
  ElTree1->SetCustomPlusMinus(true);
  ElTree1->SetVertScrollBarStyle(TElScrollBarStyle{true, DialogSelectColor, clWhite, clWhite});
  ElTree1->OnItemPostDraw = [this](TObject* Sender, TCanvas* Canvas, TElTreeItem* Item, TRect ItemRect, bool Focus) {
    ElTree1ItemPostDraw(Sender, Canvas, Item, ItemRect, Focus);
  };
  ElTree1->OnItemDeletion = &TNEWPANELFORM::ElTree1ItemDeletion;
  ElTree1->OnDblClick = [this](TObject* Sender) { ElTree1_oldDblClick(Sender); };
  ElTree1->OnOleDragStart = [this](TObject* Sender) { ElTree1OleDragStart(Sender); };

  ElLabel2 = newLabel(this, wBlendPaint1, "ElLabel2", 6, Design.Label2Top, 2);
  GAU_COMPL = new TwGauge(this);
  GAU_COMPL->Name = "GAU_COMPL";
  GAU_COMPL->SetParent(wBlendPaint1);
  GAU_COMPL->SetBounds(119, Design.Label2Top + 6, 138, 17);
  GAU_COMPL->SetColor(DialogSelectColor);
  GAU_COMPL->SetBarColor(clWhite);
  GAU_COMPL->SetCaption("0%%");
  GAU_COMPL->OnClick = [this](TObject* Sender) { GAU_COMPLClick(Sender); };
  ElLabel3 = newLabel(this, wBlendPaint1, "ElLabel3", 6, Design.Label3Top, 3);
  ElLabel4 = newLabel(this, wBlendPaint1, "ElLabel4", 6, Design.Label4Top, 4);
  for (TControl* c : std::initializer_list<TControl*>{ElLabel2, GAU_COMPL, ElLabel3, ElLabel4})
    c->SetAnchors(akLeft | akBottom);

  using Handler = void (TNEWPANELFORM::*)(TObject*);
  const Handler layoutClicks[4] = {&TNEWPANELFORM::BUTTON_1Click, &TNEWPANELFORM::BUTTON_1X1Click,
                                   &TNEWPANELFORM::BUTTON_1X1UClick, &TNEWPANELFORM::BUTTON_2X2Click};
  const Handler gridClicks[8] = {&TNEWPANELFORM::SpeedButton1Click, &TNEWPANELFORM::SpeedButton2Click,
                                 &TNEWPANELFORM::SpeedButton3Click, &TNEWPANELFORM::SpeedButton4Click,
                                 &TNEWPANELFORM::SpeedButton5Click, &TNEWPANELFORM::SpeedButton6Click,
                                 &TNEWPANELFORM::SpeedButton7Click, &TNEWPANELFORM::SpeedButton8Click};
  // One bitmap is redrawn for all 24 buttons and is gone when Build returns, so this depends on
  // SetGlyph keeping a copy of the picture and not the pointer.
  TBitmap glyph;
  for (size_t i = 0; i < 4; ++i) {
    const TNotifyEvent click = [this, h = layoutClicks[i]](TObject* Sender) { (this->*h)(Sender); };
    const auto [columns, rows] = kLayoutCells[i];
    drawGridGlyph(glyph, columns, rows, true, false);
    LayoutButtons[i] = newButton(this, wBlendPaint1, kLayoutNames[i], Design.LayoutLefts[i], Design.LayoutTop,
                                 glyph, true, click);
    drawGridGlyph(glyph, columns, rows, true, true);
    // The twin stands at the same place, starts hidden and has the same click handler, so a click
    // does the same whichever of the two is showing.
    LayoutButtonsSel[i] = newButton(this, wBlendPaint1, std::string(kLayoutNames[i]) + "_sel",
                                    Design.LayoutLefts[i], Design.LayoutTop, glyph, false, click);
  }
  for (size_t i = 0; i < 8; ++i) {
    const TNotifyEvent click = [this, h = gridClicks[i]](TObject* Sender) { (this->*h)(Sender); };
    const auto [columns, rows] = kGridCells[i];
    // Four buttons to a row: i = 5, SpeedButton6, takes the second column of the second row, which
    // is 84, 538 in the left design. Its twin is named SpeedButton14.
    const int left = Design.GridLefts[i % 4];
    const int top = i < 4 ? Design.GridTop1 : Design.GridTop2;
    drawGridGlyph(glyph, columns, rows, false, false);
    GridButtons[i] =
        newButton(this, wBlendPaint1, "SpeedButton" + std::to_string(i + 1), left, top, glyph, true, click);
    drawGridGlyph(glyph, columns, rows, false, true);
    GridButtonsSel[i] =
        newButton(this, wBlendPaint1, "SpeedButton" + std::to_string(i + 9), left, top, glyph, false, click);
  }
}

void TNEWPANELFORM::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_NCCALCSIZE:
      // The rectangle comes first in the data for both forms of this message, so one cast serves
      // both. Taking a pixel off each side turns 268 x 601 into a client area of 266 x 599.
      if (auto* r = reinterpret_cast<RECT*>(Message.LParam)) InflateRect(r, -1, -1);
      return;
    case WM_NCPAINT: {
      DeviceContext* dc = NewDeviceContext(true);
      // Counted from the window's corner and not from the client area, so the one-pixel frame
      // falls on the border that WM_NCCALCSIZE set aside.
      const RECT r{0, 0, Width(), Height()};
      const HBRUSH frame = CreateSolidBrush(ColorToRGB(clWindowFrame));
      FrameRect(dc->Handle(), &r, frame);
      DeleteObject(frame);
      ReleaseDeviceContext(dc);
      return;
    }
    default:
      TForm::WndProc(Message);
  }
}

TNEWPANELFORM* TNEWPANELFORM::PanelOf(TObject* Sender) {
  auto* control = dynamic_cast<TControl*>(Sender);
  // Tests the sender itself first, which is why FormShow can pass the form. A sender that is null
  // or no control, or one with no panel within 20 parents, gives null, and callers then do
  // nothing.
  for (int step = 0; control && step <= 20; ++step, control = control->Parent())
    if (auto* panel = dynamic_cast<TNEWPANELFORM*>(control)) return panel;
  return nullptr;
}

void TNEWPANELFORM::FormShow(TObject* Sender) {
  // Uses the same offset of 6 as Build, measured from where the label stands at the moment of
  // showing.
  if (TNEWPANELFORM* panel = PanelOf(Sender)) panel->GAU_COMPL->SetTop(panel->ElLabel2->Top() + 6);
}

// The layout goes to the monitor of the panel that was clicked, whichever viewport is active.
// ChooseImageGrid passes no monitor and leaves the target to the main window.
void TNEWPANELFORM::ArrangeMonitor(TObject* Sender, int32_t Code) {
  TNEWPANELFORM* panel = PanelOf(Sender);
  if (panel && NEWDATAFORM) NEWDATAFORM->SetMonitorLayout(panel->MonitorIndex, Code);
}

void TNEWPANELFORM::ChooseImageGrid(int32_t Code) {
  if (NEWDATAFORM) NEWDATAFORM->SetImageGrid(Code);
}

void TNEWPANELFORM::BUTTON_1Click(TObject* Sender) { ArrangeMonitor(Sender, 0); }
void TNEWPANELFORM::BUTTON_1X1Click(TObject* Sender) { ArrangeMonitor(Sender, 1); }
void TNEWPANELFORM::BUTTON_1X1UClick(TObject* Sender) { ArrangeMonitor(Sender, 2); }
void TNEWPANELFORM::BUTTON_2X2Click(TObject* Sender) { ArrangeMonitor(Sender, 3); }
void TNEWPANELFORM::SpeedButton1Click(TObject*) { ChooseImageGrid(kGridCodes[0]); }
void TNEWPANELFORM::SpeedButton2Click(TObject*) { ChooseImageGrid(kGridCodes[1]); }
void TNEWPANELFORM::SpeedButton3Click(TObject*) { ChooseImageGrid(kGridCodes[2]); }
void TNEWPANELFORM::SpeedButton4Click(TObject*) { ChooseImageGrid(kGridCodes[3]); }
void TNEWPANELFORM::SpeedButton5Click(TObject*) { ChooseImageGrid(kGridCodes[4]); }
void TNEWPANELFORM::SpeedButton6Click(TObject*) { ChooseImageGrid(kGridCodes[5]); }
void TNEWPANELFORM::SpeedButton7Click(TObject*) { ChooseImageGrid(kGridCodes[6]); }
void TNEWPANELFORM::SpeedButton8Click(TObject*) { ChooseImageGrid(kGridCodes[7]); }

void TNEWPANELFORM::ElTree1ItemPostDraw(TObject*, TCanvas* Canvas, TElTreeItem* Item, TRect ItemRect, bool) {
  const std::string& key = ItemKeyText(Item);
  // Rows that are not series keep what the tree has drawn for them.
  if (key.empty() || !TNEWDATAFORM::IsSeriesKey(key)) return;
  // A series without picture still shows its number, description and count.
  TBitmap* picture = Item->StylesCount() > 0 && Item->Styles(0)->HasPicture() ? Item->Styles(0)->Picture() : nullptr;
  const HDC dc = Canvas->Handle();
  // Bold needs both the check mark and a Tag of 1; the check mark alone changes only the text
  // colour.
  const bool heavy = Item->Checked() && Item->Tag == 1;
  const HFONT font = CreateFont(-8, 0, 0, 0, heavy ? FW_BOLD : FW_THIN, 0, 0, 0, 0, 0, 0, 0, 0,
                                ElTree1->Font()->Name().c_str());
  if (Item->Checked()) SetTextColor(dc, ColorToRGB(LoadedSeriesTextColor));
  SetBkMode(dc, TRANSPARENT);
  const HGDIOBJ oldFont = SelectObject(dc, font);
  // With the empty brush, the closing Rectangle draws just the row's outline and does not paint
  // over the picture and the text.
  const HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  const HPEN pen = CreatePen(PS_SOLID, 1, ColorToRGB(ThemeColorDark));
  const HGDIOBJ oldPen = SelectObject(dc, pen);

  if (picture)
    BitBlt(dc, ItemRect.left, ItemRect.top, picture->Width(), picture->Height(), picture->Canvas()->Handle(), 0, 0,
           SRCCOPY);
  const UINT oldAlign = SetTextAlign(dc, TA_LEFT);
  const auto line = [&](int dy, const std::string& text) {
    TextOut(dc, ItemRect.left + 55, ItemRect.top + dy, text.c_str(), static_cast<int>(text.size()));
  };
  line(4, "Serie #" + TNEWDATAFORM::GetKeySeriesNumber(key));
  line(19, TNEWDATAFORM::GetKeySeriesDescription(key));
  const int32_t count = TNEWDATAFORM::GetKeyImageCount(key);
  // Only exactly one image gets the singular; a count of 0 gives "0  Bilder".
  line(34, count == 1 ? std::string("1 Bild") : std::to_string(count) + "  Bilder");
  Rectangle(dc, ItemRect.left, ItemRect.top, ItemRect.right, ItemRect.bottom);

  // White is the font colour Build gives the tree, so the colour of a checked row does not carry
  // over to what is drawn next on this canvas.
  SetTextColor(dc, RGB(255, 255, 255));
  SetTextAlign(dc, oldAlign);
  // Pen and font must be out of the device context before they are deleted, since GDI objects
  // should not be deleted while selected.
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldFont);
  DeleteObject(pen);
  DeleteObject(font);
}

// The series pictures go with their items' styles; the key is freed here.
void TNEWPANELFORM::ElTree1ItemDeletion(TObject*, TElTreeItem* Item) { FreeItemKey(Item); }

void TNEWPANELFORM::ElTree1_oldDblClick(TObject*) {
  // Turns away a double click that arrives while an earlier one is still opening its item.
  if (SeriesBusy) return;
  SeriesBusy = true;
  if (TElTreeItem* item = ElTree1->Selected()) {
    // An exception ends here so that SeriesBusy is cleared below; if it escaped, the flag would
    // stay set and later double clicks would be ignored.
    try {
      if (NEWDATAFORM) NEWDATAFORM->OpenBrowserItem(item, nullptr);
    } catch (...) {
    }
  }
  SeriesBusy = false;
}

void TNEWPANELFORM::ElTree1OleDragStart(TObject*) {
  // The high bit tells whether the button is down right now. If it was released before this event
  // arrived, no drag begins.
  if (!(GetAsyncKeyState(VK_LBUTTON) & 0x8000) || !NEWDATAFORM) return;
  TElTreeItem* item = ElTree1->Selected();
  if (!item || !TNEWDATAFORM::IsSeriesKey(ItemKeyText(item))) return;
  // The pointer is read before the drag form is made and again after it shows, and the form moves
  // by the difference. If the pointer went from 100, 200 to 112, 205 meanwhile, the form shifts by
  // 12 and 5 and keeps its place under it.
  POINT start{};
  GetCursorPos(&start);
  auto drag = std::make_unique<TDragForm>(this);
  drag->SetFormStyle(fsStayOnTop);
  const TRect r = ElTree1->GetItemRect(item);
  drag->SetLeft(r.left + TNEWDATAFORM::GetScreenLeft(ElTree1) + 54);
  drag->SetTop(r.top + TNEWDATAFORM::GetScreenTop(ElTree1));
  NEWDATAFORM->DrawSeriesThumbnail(drag->Image1, item, ElTree1);
  // Set before the form shows and left set at the end, because the drop is only posted here and is
  // handled after this method has returned.
  NEWDATAFORM->DragItem = item;
  drag->Show();
  POINT now{};
  GetCursorPos(&now);
  drag->SetBounds(drag->Left() + now.x - start.x, drag->Top() + now.y - start.y, drag->Width(), drag->Height());
  item->RedrawItem();
  // Mouse capture is given up first, so that the system's move loop started by the next message
  // can take over the mouse.
  ReleaseCapture();
  // Returns once the button is released; meanwhile the drag form posts its positions.
  SendMessage(drag->Handle(), WM_SYSCOMMAND, 0xF012, 0);
  // Deleting it takes its focus, which posts the drop.
  drag.reset();
}

void TNEWPANELFORM::GAU_COMPLClick(TObject* Sender) {
  TNEWPANELFORM* panel = PanelOf(Sender);
  if (!panel || !NEWDATAFORM) return;
  TDOWNPANELFORM* window = NEWDATAFORM->DownloadPanel;
  // The gauge works as a switch: a click while the download window is visible only hides it.
  if (window && window->Visible()) {
    window->Hide();
    return;
  }
  // The main window owns the download window, whoever makes it.
  NEWDATAFORM->ShowDownloadPanel();
  // Read again because the call above may have created the window; the pointer fetched earlier can
  // still be null.
  window = NEWDATAFORM->DownloadPanel;
  if (!window) return;
  // Placed before it shows: showing lets events run, and the end of the list may free it.
  const TMonitorRecord* monitor =
      panel->MonitorIndex >= 0 && panel->MonitorIndex < MaxMonitors ? MonitorList[size_t(panel->MonitorIndex) + 1].get()
                                                                     : nullptr;
  // MonitorList is read one entry higher than the 0-based MonitorIndex, so monitor 0 uses entry 1.
  // Without a record the window shows wherever it last stood.
  if (monitor) {
    // Both sides overlap the panel by 8 pixels. With a panel 268 wide, a left one on a monitor
    // starting at 0 puts the window at 260; a right one on a monitor ending at 1920 puts a 400
    // wide window at 1260, ending at 1660 where the panel begins at 1652.
    const int left = panel->FRightSide ? monitor->Right - panel->Width() - window->Width() + 8
                                       : panel->Width() + monitor->Left - 8;
    window->SetBounds(left, monitor->Top + panel->GAU_COMPL->Top(), window->Width(), window->Height());
  }
  window->Show();
}

/*
 * Builds the overlay editor window, draws its grid preview and moves layouts between the controls,
 * memory and the ini file. Control and mouse handlers change the working copy in Layout, and
 * DrawAll then repaints the grid bitmap from that copy. SelectedItem ties the item controls to one
 * entry of Layout.Items: SelectItem copies the entry into the controls, WriteItemFields copies the
 * controls back. Filling is raised while code sets those controls, so that their change events do
 * not write half-filled values. LoadLayout takes a record from the shared table by its list index,
 * so the list and the table must keep the same order.
 */
#include "CustomizeOverlayForm.h"

#include "CoreText.h"
#include "EditorControls.h"
#include "Gdi.h"
#include "MessageBox.h"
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
#include "ViewportGeometry.h"

#include <algorithm>
#include <cstdlib>

using namespace EditorControls;

namespace {

// Leaves a 10 pixel margin on each side of the page panel. The image control and its bitmap both
// take this size, so mouse positions serve as bitmap positions without scaling.
constexpr int GridSize = PagePanelSize - 20;
// Counts bytes, not characters: an umlaut takes two of them in UTF-8.
constexpr size_t TextBytes = 254;
// Both strings are stored in the item and also compared by SelectItem to pick the radio button.
// With a changed wording, items saved earlier would no longer be recognised as date or time.
const char* const DateFormat = "DD.MM.YYYY";
const char* const TimeFormat = "HH:MM:SS";
// Drawn in place of a blank description, so that such an item still has a box the mouse can hit.
const char* const NoText = "- KEIN TEXT -";

// The item's font selected into a device context for the lifetime of the object;
// its letters no taller than the grid image.
class ItemFont {
public:
  // Members are initialised in the order of their declaration, so FFont exists by the time FOld's
  // initialiser selects it. Keep FFont declared before FOld.
  ItemFont(HDC Dc, const std::string& Face, int32_t FontSize, const TOverlayItem& Item)
      : FDc(Dc),
        FFont(CreateFont(OverlayFontHeight(FontSize, GridSize), 0, 0, 0, Item.Bold ? 700 : 100, Item.Italic,
                         Item.Underline, Item.StrikeOut, 1, 0, 0, ANTIALIASED_QUALITY, 0, Face.c_str())),
        FOld(SelectObject(Dc, FFont)) {}
  ~ItemFont() {
    // The previous font goes back first, because a GDI font must not be deleted while a device
    // context still has it selected.
    SelectObject(FDc, FOld);
    DeleteObject(FFont);
  }
  // A copy would delete the same font handle twice.
  ItemFont(const ItemFont&) = delete;
  ItemFont& operator=(const ItemFont&) = delete;

private:
  HDC FDc;
  HFONT FFont;
  HGDIOBJ FOld;
};

TLabel* Bold(TLabel* Label) {
  Label->Font()->SetStyle(TFontStyles() << fsBold);
  return Label;
}

// Returns the type it was given, so the result fits a TOverlayTextEdit member without a cast.
template <class Edit>
Edit* RightAligned(Edit* E) {
  E->SetAlignment(taRightJustify);
  return E;
}

// Counts nothing, one space or two spaces as blank; a longer run of spaces is drawn as it is.
bool IsBlank(const std::string& Text) { return Text.empty() || Text == " " || Text == "  "; }

}  // namespace

// Value is written only on success, so a caller keeps its old number when the text is bad.
// "0x0010" gives 16, while "0" and "65536" are refused. Refusing zero matters because LoadLayout
// takes a zero group or element as the end of the items.
bool ParseOverlayTag(const std::string& Text, int32_t& Value) {
  int v = 0;
  if (!TryStrToInt(Text, v) || v < 1 || v > 0xFFFF) return false;
  Value = v;
  return true;
}

// Pads to four digits: 96 becomes "0x0060".
std::string OverlayTagText(int32_t Value) { return "0x" + IntToHex(static_cast<uint32_t>(Value), 4); }

// A bold, italic text item at row 15, column 10 with tag 8, 96 and the text "abc" gives
// "15,10,0x0008,0x0060,0,abc,BOLD|ITALIC,". The last field is empty but its comma stays, so the
// positions of the fields are fixed. The description is not part of the value; WriteLayout gives
// it a key of its own.
std::string OverlayItemValue(const TOverlayItem& Item) {
  std::string styles;
  const auto style = [&styles](bool On, const char* Word) {
    if (!On) return;
    if (!styles.empty()) styles += "|";
    styles += Word;
  };
  style(Item.Bold, "BOLD");
  style(Item.Underline, "UNDERLINED");
  style(Item.Italic, "ITALIC");
  style(Item.StrikeOut, "STRIKEOUT");
  // A format outranks the kind: an item with a date or time format is written with kind 0.
  const bool number = Item.Kind == 1 && Item.Format.empty();
  return std::to_string(Item.Row) + "," + std::to_string(Item.Col) + "," + OverlayTagText(Item.Group) + "," +
         OverlayTagText(Item.Element) + "," + (number ? "1" : "0") + "," + Item.Text + "," + styles + "," +
         Item.Format;
}

void TOverlayTextEdit::Change() {
  const std::string text = Text();
  if (text.find(',') == std::string::npos) {
    // The base class hears of the change only once the text is free of commas, so an OnChange
    // handler does not see one.
    TEdit::Change();
    return;
  }
  // Keep the caret where it was, less the commas dropped before it.
  const int caret = SelStart();
  std::string kept;
  int before = 0, position = 0;
  // Counts the commas left of the caret while copying the rest. With "1,5,2" and the caret at 4,
  // two commas lie before it, the text becomes "152" and the caret goes to 2, still behind the 5.
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // The caret counts characters and the loop counts bytes. UTF-8 continuation bytes have the
    // form 10xxxxxx and do not advance the position, so a two-byte letter counts once.
    const bool start = (c & 0xC0) != 0x80;
    if (text[i] == ',') {
      if (position < caret) ++before;
    } else {
      kept += text[i];
    }
    if (start) ++position;
  }
  SetText(kept);  // fires Change again, without commas
  SetSelStart(std::max(0, caret - before));
}

// Creates the controls first, then attaches the handlers, and draws last, because drawing reads
// the grid edits and needs the sized bitmap.
TCustomizeOverlayForm::TCustomizeOverlayForm(TComponent* AOwner) : TForm(AOwner) {
  Name = "CustomizeOverlayForm";
  Filling = true;  // the controls' own start values write nothing
  const TEditorFrame frame = BuildEditorFrame(this, LanguageText(128));
  TitlePanel = frame.TitlePanel;
  TitleGradient = frame.TitleGradient;
  TitleLabel = frame.TitleLabel;
  CloseLabel = frame.CloseLabel;
  ClientPanel = frame.ClientPanel;
  PagePanel = frame.PagePanel;

  GridImage = new TImage(this);
  GridImage->SetParent(PagePanel);
  GridImage->SetStretch(true);
  GridImage->SetBounds((PagePanelSize - GridSize) / 2, (PagePanelSize - GridSize) / 2, GridSize, GridSize);
  // The bitmap has to be given its size here: GridWidth and GridHeight read it back, and all
  // drawing and hit testing is scaled by them.
  GridImage->Picture()->Bitmap()->SetSize(GridSize, GridSize);

  GridGroup = MakeGroup(this, ClientPanel, 45, 90, LanguageText(129));
  Bold(MakeLabel(this, GridGroup, 14, 23, LanguageText(114)));
  GridColumnsEdit = RightAligned(MakeEdit(this, GridGroup, 103, 20, 35, "30"));
  MakeLabel(this, GridGroup, 139, 23, " x ");
  GridRowsEdit = RightAligned(MakeEdit(this, GridGroup, 155, 20, 35, "30"));
  MakeLabel(this, GridGroup, 14, 44, LanguageText(130));
  FontList = MakeFramedList<TwkFontComboBox>(this, GridGroup, 14, 60, 130);
  FontList->SetDevice(wkfdScreen);
  FontList->SetFontName("Arial");
  FontSizeEdit = RightAligned(MakeEdit(this, GridGroup, 150, 60, 40, "12"));

  LayoutGroup = MakeGroup(this, ClientPanel, 150, 110, LanguageText(131));
  // Empty until a layout is chosen or named.
  NameEdit = MakeEdit(this, LayoutGroup, 14, 20, 105, "");
  SaveButton = MakeButton(this, LayoutGroup, 123, 20, 65, LanguageText(26));
  LayoutList = MakeList(this, LayoutGroup, 14, 50, 105);
  DeleteButton = MakeButton(this, LayoutGroup, 123, 50, 65, LanguageText(116));
  NewButton = MakeButton(this, LayoutGroup, 57, 80, 86, LanguageText(115));

  ItemGroup = MakeGroup(this, ClientPanel, 275, 270, LanguageText(132));
  Bold(MakeLabel(this, ItemGroup, 14, 23, LanguageText(133)));
  // The start values of both tag edits pass ParseOverlayTag, so an item can be added without
  // typing a tag first.
  GroupEdit = RightAligned(MakeEdit(this, ItemGroup, 40, 20, 55, "0x0008"));
  MakeLabel(this, ItemGroup, 105, 23, LanguageText(134));
  ElementEdit = MakeEdit(this, ItemGroup, 130, 20, 55, "0x0060");
  MakeLabel(this, ItemGroup, 14, 53, LanguageText(135));
  DescEdit = RightAligned(MakeEdit(this, ItemGroup, 70, 50, 115, ""));
  MakeLabel(this, ItemGroup, 14, 83, LanguageText(136));
  // The comma-free edit is needed for this field alone of the two texts, as the description is
  // stored apart from the comma-separated value.
  TextEdit = RightAligned(MakeEdit<TOverlayTextEdit>(this, ItemGroup, 70, 80, 115, ""));
  MakeLabel(this, ItemGroup, 14, 110, LanguageText(137));
  BoldBox = MakeBox<TwkCheckBox>(this, ItemGroup, 14, 130, 60, LanguageText(138));
  UnderlineBox = MakeBox<TwkCheckBox>(this, ItemGroup, 80, 130, 100, LanguageText(140));
  ItalicBox = MakeBox<TwkCheckBox>(this, ItemGroup, 14, 150, 60, LanguageText(139));
  StrikeOutBox = MakeBox<TwkCheckBox>(this, ItemGroup, 80, 150, 115, LanguageText(141));
  MakeLabel(this, ItemGroup, 14, 175, LanguageText(142));
  NumberRadio = MakeBox<TwkRadioButton>(this, ItemGroup, 14, 192, 60, LanguageText(143));
  TextRadio = MakeBox<TwkRadioButton>(this, ItemGroup, 80, 192, 115, LanguageText(144));
  DateRadio = MakeBox<TwkRadioButton>(this, ItemGroup, 14, 212, 60, LanguageText(145));
  TimeRadio = MakeBox<TwkRadioButton>(this, ItemGroup, 80, 212, 65, LanguageText(146));
  TextRadio->SetChecked(true);
  AddItemButton = MakeButton(this, ItemGroup, 20, 240, 75, LanguageText(147));
  DeleteItemButton = MakeButton(this, ItemGroup, 110, 240, 75, LanguageText(116));

  GridImage->OnMouseDown = [this](TObject* S, TMouseButton B, TShiftState Sh, int X, int Y) {
    GridMouseDown(S, B, Sh, X, Y);
  };
  GridImage->OnMouseMove = [this](TObject* S, TShiftState Sh, int X, int Y) { GridMouseMove(S, Sh, X, Y); };
  GridImage->OnMouseUp = [this](TObject* S, TMouseButton B, TShiftState Sh, int X, int Y) {
    GridMouseUp(S, B, Sh, X, Y);
  };
  GridColumnsEdit->OnChange = [this](TObject* S) { GridEditChange(S); };
  GridRowsEdit->OnChange = [this](TObject* S) { GridEditChange(S); };
  FontList->OnChange = [this](TObject* S) { FontChange(S); };
  FontSizeEdit->OnChange = [this](TObject* S) { FontChange(S); };
  // A braced list needs one element type, hence the cast of the derived edit to its base.
  for (TwkEdit* edit : {GroupEdit, ElementEdit, DescEdit, static_cast<TwkEdit*>(TextEdit)})
    edit->OnChange = [this](TObject* S) { ItemControlChange(S); };
  for (TwkCheckBox* box : {BoldBox, UnderlineBox, ItalicBox, StrikeOutBox})
    box->OnClick = [this](TObject* S) { ItemControlChange(S); };
  for (TwkRadioButton* radio : {NumberRadio, TextRadio, DateRadio, TimeRadio})
    radio->OnClick = [this](TObject* S) { ItemControlChange(S); };
  SaveButton->OnClick = [this](TObject*) { SaveLayout(); };
  DeleteButton->OnClick = [this](TObject*) { DeleteLayout(); };
  NewButton->OnClick = [this](TObject*) { NewLayout(); };
  LayoutList->OnChange = [this](TObject*) { LoadLayout(); };
  AddItemButton->OnClick = [this](TObject*) { AddItem(); };
  DeleteItemButton->OnClick = [this](TObject*) { DeleteItem(); };
  OnShow = [this](TObject* S) { FormShow(S); };

  // Must be lowered before the user can act, or WriteItemFields and FontChange would ignore every
  // change.
  Filling = false;
  ApplyGridSize();
  DrawAll();
  if (NEWDATAFORM) NEWDATAFORM->SetFormAlpha(Handle(), 255);
}

TCustomizeOverlayForm* TCustomizeOverlayForm::ShowNew(TComponent* Owner) {
  auto* editor = new TCustomizeOverlayForm(Owner);
  editor->Show();
  return editor;
}

// Runs at each showing, so an editor that was hidden and is shown again lists the layouts as they
// are now.
void TCustomizeOverlayForm::FormShow(TObject*) {
  SetRoundedRegion();
  RefillLayoutList();
}

void TCustomizeOverlayForm::SetRoundedRegion() { RoundTopCorners(this); }

void TCustomizeOverlayForm::RefillLayoutList() {
  LayoutList->Clear();
  // Without the data form the list stays empty, but items can still be drawn and edited.
  if (!NEWDATAFORM) return;
  NEWDATAFORM->LoadOverlayLayouts();
  for (const TOverlayLayout& layout : NEWDATAFORM->Store.OverlayLayouts) {
    // Stops at the first unnamed record instead of skipping it. Skipping would shift the later
    // names against the table, and LoadLayout would open the wrong record.
    if (layout.Name.empty()) break;
    LayoutList->Items()->Add(layout.Name);
  }
}

TCanvas* TCustomizeOverlayForm::GridCanvas() const { return GridImage->Picture()->Bitmap()->Canvas(); }
int TCustomizeOverlayForm::GridWidth() const { return GridImage->Picture()->Bitmap()->Width(); }
int TCustomizeOverlayForm::GridHeight() const { return GridImage->Picture()->Bitmap()->Height(); }

// An edit that is empty, zero or not a number leaves the last valid grid on screen while the user
// types. Filling is not looked at, so the values LoadLayout sets can arrive here too; by then the
// old items have been dropped.
void TCustomizeOverlayForm::GridEditChange(TObject*) {
  int columns = 0, rows = 0;
  if (!TryStrToInt(GridColumnsEdit->Text(), columns) || !TryStrToInt(GridRowsEdit->Text(), rows) || columns == 0 ||
      rows == 0)
    return;
  ApplyGridSize();
  DrawAll();
}

// Text that is no number counts as 1, and zero or negative numbers are raised to 1. The lower
// bound must hold because both members are divisors in the drawing and hit testing code. Clears
// the image to its background, so the caller has to draw the grid and items afterwards.
void TCustomizeOverlayForm::ApplyGridSize() {
  // A grid line per pixel at most: the grid is drawn line by line.
  GridColumns = std::clamp(StrToIntDef(GridColumnsEdit->Text(), 1), 1, GridWidth());
  GridRows = std::clamp(StrToIntDef(GridRowsEdit->Text(), 1), 1, GridHeight());
  FillGrid();
}

std::string TCustomizeOverlayForm::ChosenFont() const {
  const std::string name = FontList->FontName();
  // The fallback keeps the working font when the list has no choice, so FontChange does not empty
  // Layout.Font.
  return name.empty() ? Layout.Font : name;
}

void TCustomizeOverlayForm::FontChange(TObject*) {
  if (Filling) return;
  const int size = StrToIntDef(FontSizeEdit->Text(), 0);
  // Zero or unreadable text keeps the last size, so the items do not vanish while the number is
  // being retyped.
  if (size != 0) Layout.FontSize = size;
  Layout.Font = ChosenFont();
  DrawAll();
}

void TCustomizeOverlayForm::FillGrid() {
  TCanvas* canvas = GridCanvas();
  canvas->Brush->SetStyle(bsSolid);
  canvas->Brush->SetColor(GridBackColor);
  canvas->FillRect(TRect(0, 0, GridWidth(), GridHeight()));
}

void TCustomizeOverlayForm::DrawGrid() {
  FillGrid();
  TCanvas* canvas = GridCanvas();
  canvas->Pen->SetStyle(psSolid);
  canvas->Pen->SetColor(GridLineColor);
  canvas->Pen->SetWidth(1);
  const int w = GridWidth(), h = GridHeight();
  for (int32_t i = 0; i <= GridColumns; ++i) {
    // Multiplying before dividing keeps rounding errors from adding up. On an image 400 wide with
    // 30 columns the lines fall at 13, 26 and 40, while a fixed step of 13 would end at 390. The
    // product is 64-bit, so it cannot overflow.
    const int x = static_cast<int>(static_cast<int64_t>(i) * w / GridColumns);
    canvas->MoveTo(x, 0);
    canvas->LineTo(x, h);
  }
  for (int32_t j = 0; j <= GridRows; ++j) {
    const int y = static_cast<int>(static_cast<int64_t>(j) * h / GridRows);
    canvas->MoveTo(0, y);
    canvas->LineTo(w, y);
  }
}

// DrawItems and ItemBox both take the text from here, which keeps the clickable box equal to what
// is seen. It is the description that is drawn, not the item's Text.
std::string TCustomizeOverlayForm::ShownText(const TOverlayItem& Item) {
  return IsBlank(Item.Desc) ? NoText : Item.Desc;
}

// Paints over the grid that is already there; callers redraw the grid first, or the previous item
// texts would remain.
void TCustomizeOverlayForm::DrawItems() {
  HDC dc = GridCanvas()->Handle();
  SetBkMode(dc, TRANSPARENT);
  const double w = GridWidth(), h = GridHeight();
  for (size_t i = 0; i < Layout.Items.size(); ++i) {
    const TOverlayItem& item = Layout.Items[i];
    // Made anew for each item because the styles differ, and released at the end of each pass.
    const ItemFont font(dc, Layout.Font, Layout.FontSize, item);
    // The item's position is the corner of the text nearest the image border, so the text grows
    // towards the middle: rightwards in the left half, leftwards in the right half, and likewise
    // down or up.
    SetTextAlign(dc, (item.LeftHalf ? TA_LEFT : TA_RIGHT) | (item.UpperHalf ? TA_TOP : TA_BOTTOM));
    SetTextColor(dc, static_cast<int32_t>(i) == SelectedItem ? SelectedItemColor : ItemColor);
    const std::string text = ShownText(item);
    // Column 15 of 30 on an image 400 wide lands at x 200.
    TextOut(dc, TruncToInt32(item.Col / static_cast<double>(GridColumns) * w),
            TruncToInt32(item.Row / static_cast<double>(GridRows) * h), text.c_str(), static_cast<int>(text.size()));
  }
  // The alignment belongs to the device context and would otherwise shift later text drawn on this
  // canvas.
  SetTextAlign(dc, TA_LEFT | TA_TOP);
  GridImage->Invalidate();
}

void TCustomizeOverlayForm::DrawAll() {
  DrawGrid();
  DrawItems();
}

// Measures with the same font and text as DrawItems and mirrors its alignment. Any change to the
// placing there has to be made here as well, or clicks miss the text.
TRect TCustomizeOverlayForm::ItemBox(const TOverlayItem& Item) {
  HDC dc = GridCanvas()->Handle();
  SIZE size{0, 0};
  {
    const ItemFont font(dc, Layout.Font, Layout.FontSize, Item);
    const std::string text = ShownText(Item);
    GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &size);
  }
  // For a right-aligned item the box is counted back from this point: at gx 200 with a text 50
  // wide it runs from 151 to 201.
  const double gx = Item.Col / static_cast<double>(GridColumns) * GridWidth();
  const double gy = Item.Row / static_cast<double>(GridRows) * GridHeight();
  // Rows and columns from the file may lie far outside the image: 64-bit edges.
  const int64_t left = Item.LeftHalf ? TruncToInt32(gx) : TruncToInt32(gx + 1 - size.cx);
  const int64_t top = Item.UpperHalf ? TruncToInt32(gy) : TruncToInt32(gy + 1 - size.cy);
  // Adding the text size could leave the 32-bit range, so the sum is made in 64 bits and cut back
  // to what TRect holds.
  const auto edge = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  return TRect(edge(left), edge(top), edge(left + size.cx), edge(top + size.cy));
}

// Fills the controls only; the caller sets SelectedItem. An index that is not negative must lie
// within Layout.Items. A negative one clears the edits and boxes and leaves the radio buttons as
// they are.
void TCustomizeOverlayForm::SelectItem(int32_t Index) {
  // Without this the first SetText would trigger WriteItemFields, which would copy the controls
  // still showing the previous item into the newly selected one.
  Filling = true;
  if (Index < 0) {
    GroupEdit->SetText("");
    ElementEdit->SetText("");
    DescEdit->SetText("");
    TextEdit->SetText("");
    for (TwkCheckBox* box : {BoldBox, UnderlineBox, ItalicBox, StrikeOutBox}) box->SetChecked(false);
  } else {
    const TOverlayItem& item = Layout.Items[static_cast<size_t>(Index)];
    GroupEdit->SetText(OverlayTagText(item.Group));
    ElementEdit->SetText(OverlayTagText(item.Element));
    DescEdit->SetText(item.Desc);
    TextEdit->SetText(item.Text);
    BoldBox->SetChecked(item.Bold);
    UnderlineBox->SetChecked(item.Underline);
    ItalicBox->SetChecked(item.Italic);
    StrikeOutBox->SetChecked(item.StrikeOut);
    // The format is tested before the kind, since date and time items are stored with kind 0 and
    // would otherwise show as text.
    if (item.Format == DateFormat)
      DateRadio->SetChecked(true);
    else if (item.Format == TimeFormat)
      TimeRadio->SetChecked(true);
    else if (item.Kind != 0)
      NumberRadio->SetChecked(true);
    else
      TextRadio->SetChecked(true);
  }
  Filling = false;
}

void TCustomizeOverlayForm::ItemControlChange(TObject*) { WriteItemFields(); }

// Copies all item controls into the selected item or none of them. While a tag is half typed and
// does not parse, the item keeps its last values, including those of the other fields, until a
// change finds both tags valid.
void TCustomizeOverlayForm::WriteItemFields() {
  if (SelectedItem < 0 || Filling) return;
  int32_t group = 0, element = 0;
  if (!ParseOverlayTag(GroupEdit->Text(), group) || !ParseOverlayTag(ElementEdit->Text(), element)) return;
  TOverlayItem& item = Layout.Items[static_cast<size_t>(SelectedItem)];
  item.Group = group;
  item.Element = element;
  item.Desc = Utf8Prefix(DescEdit->Text(), TextBytes);
  item.Text = Utf8Prefix(TextEdit->Text(), TextBytes);
  item.Bold = BoldBox->Checked();
  item.Underline = UnderlineBox->Checked();
  item.Italic = ItalicBox->Checked();
  item.StrikeOut = StrikeOutBox->Checked();
  item.Kind = NumberRadio->Checked() ? 1 : 0;
  item.Format = DateRadio->Checked() ? DateFormat : TimeRadio->Checked() ? TimeFormat : "";
  DrawAll();
}

void TCustomizeOverlayForm::AddItem() {
  int32_t group = 0, element = 0;
  // Checked before the item is created: WriteItemFields returns early on a bad tag, and the new
  // item would then stay in the list without its values.
  if (!ParseOverlayTag(GroupEdit->Text(), group) || !ParseOverlayTag(ElementEdit->Text(), element)) {
    MessageBox(Handle(), LanguageText(159), LanguageText(158), MB_OK | MB_ICONINFORMATION);
    return;
  }
  // A full layout takes no further item and shows no message.
  if (Layout.Items.size() >= static_cast<size_t>(kMaxOverlayItems)) return;
  TOverlayItem item;
  // Starts in the middle of the grid, at 15, 15 for 30 by 30, from where the user drags it.
  item.Col = GridColumns / 2;
  item.Row = GridRows / 2;
  Layout.Items.push_back(item);
  // Has to point at the new item before WriteItemFields runs, as that call fills whichever item is
  // selected.
  SelectedItem = static_cast<int32_t>(Layout.Items.size()) - 1;
  WriteItemFields();
  DrawAll();
}

void TCustomizeOverlayForm::DeleteItem() {
  if (SelectedItem < 0) {
    MessageBox(Handle(), LanguageText(157), LanguageText(156), MB_OK | MB_ICONINFORMATION);
    return;
  }
  Layout.Items.erase(Layout.Items.begin() + SelectedItem);
  // Erasing moves the later items down by one, so the old index would now name a different item or
  // none. The controls keep the deleted values, and AddItem can use them again.
  SelectedItem = -1;
  DrawAll();
}

void TCustomizeOverlayForm::GridMouseDown(TObject*, TMouseButton, TShiftState, int X, int Y) {
  // Capturing the mouse keeps the move and release events coming when a drag leaves the image.
  GridImage->SetMouseCapture(true);
  PressPoint = TPoint(X, Y);
  // Takes the first item in list order whose box holds the point, the border excluded, even if
  // another one overlaps it.
  for (size_t i = 0; i < Layout.Items.size(); ++i) {
    const TRect box = ItemBox(Layout.Items[i]);
    if (X > box.left && X < box.right && Y > box.top && Y < box.bottom) {
      SelectedItem = static_cast<int32_t>(i);
      Grabbed = true;
      SelectItem(SelectedItem);
      DrawAll();
      return;
    }
  }
  SelectedItem = -1;
  Grabbed = false;
  SelectItem(-1);
  DrawAll();
}

// Drags the grabbed item and snaps it to the grid line nearest the image border in the cell under
// the pointer.
void TCustomizeOverlayForm::GridMouseMove(TObject*, TShiftState Shift, int X, int Y) {
  if (!(Shift & ssLeft) || SelectedItem < 0) return;
  // A press that wanders less than 5 pixels counts as a click and leaves the item in place. Once
  // set, Moving stays set, so the item also follows the pointer back to the start.
  if (std::abs(X - PressPoint.x) >= 5 || std::abs(Y - PressPoint.y) >= 5) Moving = true;
  if (!Moving || !Grabbed) return;
  const int w = GridWidth(), h = GridHeight();
  // Keeps x at 1 or more, because the next steps divide by it, and pulls a pointer beyond the
  // image back inside.
  const int x = X <= 0 ? 1 : X > w ? w - 1 : X;
  const int y = Y <= 0 ? 1 : Y > h ? h - 1 : Y;
  TOverlayItem& item = Layout.Items[static_cast<size_t>(SelectedItem)];
  // Equals GridColumns * x / w, cut to a whole number. With w 400 and 30 columns, x 100 gives
  // column 7 and x 300 gives 22.
  item.Col = static_cast<int32_t>(GridColumns / (w / static_cast<double>(x)));
  item.Row = static_cast<int32_t>(GridRows / (h / static_cast<double>(y)));
  item.LeftHalf = item.Col < GridColumns / 2;
  // Right-half text ends at its column, so the item takes the right line of the cell: 22 becomes
  // 23. The half must be decided before this step.
  if (!item.LeftHalf) ++item.Col;
  item.UpperHalf = item.Row < GridRows / 2;
  if (!item.UpperHalf) ++item.Row;
  DrawAll();
}

void TCustomizeOverlayForm::GridMouseUp(TObject*, TMouseButton Button, TShiftState, int, int) {
  GridImage->SetMouseCapture(false);
  // Releasing the right button gives up the capture but leaves the drag flags alone.
  if (Button == mbRight || SelectedItem < 0) return;
  Grabbed = false;
  Moving = false;
}

// The selection and drag flags go together with the items, since an index kept from the old layout
// would point into an empty list.
void TCustomizeOverlayForm::ResetLayout() {
  SelectedItem = -1;
  Grabbed = false;
  Moving = false;
  Layout = TOverlayLayout();
}

// Empties the working copy and leaves the file alone. The grid size survives because it is held in
// GridColumns and GridRows outside Layout.
void TCustomizeOverlayForm::NewLayout() {
  NameEdit->SetText("Neue Modalität");
  ResetLayout();
  DrawGrid();
  // DrawGrid paints into the bitmap only; DrawItems, which is not called here, would otherwise
  // request the repaint.
  GridImage->Invalidate();
}

void TCustomizeOverlayForm::LoadLayout() {
  if (LayoutList->Text().empty() || !NEWDATAFORM) return;
  const int index = LayoutList->ItemIndex();
  // The list index is used directly as table index, which holds because RefillLayoutList adds the
  // names in table order without gaps.
  if (index < 0 || index >= kOverlayLayoutCount) return;
  // Comes before the edits are set, as their change events may redraw the grid and must not find
  // the old items.
  ResetLayout();
  const TOverlayLayout& record = NEWDATAFORM->Store.OverlayLayouts[static_cast<size_t>(index)];
  Filling = true;  // the controls take the record's values before the record is copied
  NameEdit->SetText(LayoutList->Text());
  GridColumnsEdit->SetText(std::to_string(record.Cols));
  GridRowsEdit->SetText(std::to_string(record.Rows));
  FontSizeEdit->SetText(std::to_string(record.FontSize));
  // Called explicitly because GridEditChange turns away a record with zero columns or rows,
  // whereas this raises them to 1.
  ApplyGridSize();
  Layout = record;
  size_t used = 0;
  // The items in use are the leading ones with both tag numbers set. Tags 8/96, 16/16 and 0/0 give
  // two items; whatever follows the first zero is dropped.
  while (used < Layout.Items.size() && used < static_cast<size_t>(kMaxOverlayItems) &&
         Layout.Items[used].Group != 0 && Layout.Items[used].Element != 0)
    ++used;
  // From here on the size of the list is the number of items in use, on which drawing, AddItem's
  // limit and WriteLayout rely.
  Layout.Items.resize(used);
  FontList->SetFontName(Layout.Font);
  Filling = false;
  DrawAll();
}

bool TCustomizeOverlayForm::LayoutExists(const std::string& Name) {
  return TIniFile(TNEWDATAFORM::GetOverlayIniPath()).SectionExists(Name);
}

// Reads the table afresh, then judges by its last record alone: a grid size there means it is
// taken. Without the data form the table counts as having room.
bool TCustomizeOverlayForm::LayoutTableFull() {
  if (!NEWDATAFORM) return false;
  NEWDATAFORM->LoadOverlayLayouts();
  const TOverlayLayout& last = NEWDATAFORM->Store.OverlayLayouts.back();
  return last.Cols > 0 && last.Rows > 0;
}

void TCustomizeOverlayForm::EraseLayoutSection(const std::string& Name) {
  TIniFile(TNEWDATAFORM::GetOverlayIniPath()).EraseSection(Name);
}

// Sets keys but removes none. An older section with more items has to be erased first, as
// SaveLayout does, or its surplus item keys would survive.
void TCustomizeOverlayForm::WriteLayout() const {
  TIniFile ini(TNEWDATAFORM::GetOverlayIniPath());
  const std::string section = NameEdit->Text();
  // The layout in one write: a viewer that reads it meanwhile finds it before or after.
  ini.BeginUpdate();
  ini.WriteInteger(section, "Cols", GridColumns);
  ini.WriteInteger(section, "Rows", GridRows);
  ini.WriteString(section, "Font", ChosenFont());
  ini.WriteString(section, "FontSize", FontSizeEdit->Text());
  for (size_t n = 0; n < Layout.Items.size(); ++n) {
    // Numbers the items without gaps: A0 with A0Desc, then A1 with A1Desc.
    const std::string key = "A" + std::to_string(n);
    ini.WriteString(section, key, OverlayItemValue(Layout.Items[n]));
    ini.WriteString(section, key + "Desc", Layout.Items[n].Desc);
  }
  ini.EndUpdate();
}

void TCustomizeOverlayForm::SaveLayout() {
  const std::string caption = LanguageText(148);
  const std::string name = NameEdit->Text();
  // A bracket would end the section's name in the file early.
  if (name.empty() || name.find_first_of("[]") != std::string::npos) {
    MessageBox(Handle(), LanguageText(149), caption, MB_OK | MB_ICONINFORMATION);
    return;
  }
  // Replacing a layout needs no additional record, so the table is checked for room only when the
  // name is new.
  if (LayoutExists(name)) {
    if (MessageBox(Handle(), LanguageText(150) + name + LanguageText(151), caption, MB_YESNO | MB_ICONQUESTION) !=
        IDYES) {
      MessageBox(Handle(), LanguageText(152), caption, MB_OK | MB_ICONINFORMATION);
      return;
    }
    EraseLayoutSection(name);
  } else if (LayoutTableFull()) {
    // A layout beyond the table would be written and never read.
    MessageBox(Handle(), LanguageText(152), caption, MB_OK | MB_ICONINFORMATION);
    return;
  }
  WriteLayout();
  RefillLayoutList();
}

// Works on the layout chosen in the list, not on the name typed into the edit.
void TCustomizeOverlayForm::DeleteLayout() {
  const std::string name = LayoutList->Text();
  if (name.empty()) return;
  if (MessageBox(Handle(), LanguageText(153) + name + LanguageText(154), LanguageText(155),
                 MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  EraseLayoutSection(name);
  RefillLayoutList();
  NameEdit->SetText(LanguageText(115));
  SelectedItem = -1;
  DrawGrid();
  GridImage->Invalidate();
}

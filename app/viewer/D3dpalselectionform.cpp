/*
 * Lists palettes from an ini file and hands the chosen one back as a number. The constructor
 * builds the window, fills the list once and then connects the handlers. List items and FNumbers
 * grow together, so an item's index finds its palette number. OK and the double click meet in
 * TakeSelection, while cancel and the close label just close and leave the caller's integer as it
 * was.
 */
#include "D3dpalselectionform.h"

#include "Blend.h"
#include "DragToolWindow.h"
#include "Folders.h"
#include "QVLanguage.h"
#include "RoundTopCorners.h"
#include "TFont.h"
#include "TIniFile.h"
#include "TLabel.h"
#include "TListView.h"
#include "TNEWDATAFORM.h"
#include "TPanel.h"
#include "TStrings.h"
#include "ThemeColors.h"
#include "ToolWindowFrame.h"
#include "wAnimate.h"

namespace {

constexpr int32_t kFirstPalette = 2;
// A file that never ends its list still gives a list a person can scroll.
constexpr int32_t kMaxPalettes = 1000;

}  // namespace

// Result is kept as a bare pointer and written when the user chooses, so the caller's integer must
// live at least as long as this window can take a selection.
Td3dPalSelection::Td3dPalSelection(TComponent* AOwner, int32_t* Result) : TForm(AOwner), FResult(Result) {
  Name = "d3dPalSelection";
  Panel1 = MakeToolWindowFrame(this, 284, 177, "Palettenauswahl", "Label7", wBlendPaint1, Label6, Label7);
  SetFormStyle(fsNormal);

  ListView1 = new TListView(this);
  ListView1->Name = "ListView1";
  ListView1->SetParent(Panel1);
  ListView1->SetBounds(3, 40, 277, 97);
  ListView1->SetViewStyle(vsReport);
  ListView1->SetRowSelect(true);
  ListView1->SetBorderStyle(bsNone);
  SetToolWindowFont(ListView1);
  ListView1->SetColor(DialogBackColor);
  // Each column has its German caption, its width and the number of its language text. The widths
  // add up to 275 of the list's 277 pixels.
  const struct {
    const char* Caption;
    int Width;
    int Text;
  } columns[] = {{"Paletten Name", 190, 248}, {"PalettenTyp", 85, 249}};
  for (const auto& design : columns) {
    TListColumn* column = ListView1->Columns()->Add();
    column->SetCaption(LanguageText(design.Text, design.Caption));
    column->SetWidth(design.Width);
  }

  wColorBtn16 = MakeToolWindowButton(this, Panel1, "wColorBtn16", 87, 143, 85, 26, LanguageText(27, "Abbrechen"));
  wColorBtn18 = MakeToolWindowButton(this, Panel1, "wColorBtn18", 178, 143, 85, 26, LanguageText(250, "OK"));
  Label6->SetCaption(LanguageText(247, Label6->Caption()));

  if (NEWDATAFORM) NEWDATAFORM->SetFormAlpha(Handle(), 255);
  RoundTopCorners(this);
  ReadPaletteList();

  ListView1->OnDblClick = [this](TObject* Sender) { ListView1DblClick(Sender); };
  wColorBtn18->OnClick = [this](TObject* Sender) { wColorBtn18Click(Sender); };
  wColorBtn16->OnClick = [this](TObject* Sender) { wColorBtn16Click(Sender); };
  Label7->OnClick = [this](TObject* Sender) { Label7Click(Sender); };
  const TMouseEvent drag = [this](TObject* S, TMouseButton B, TShiftState Sh, int X, int Y) {
    Label6MouseDown(S, B, Sh, X, Y);
  };
  wBlendPaint1->OnMouseDown = drag;
  Label6->OnMouseDown = drag;
}

// Appends to the list and to FNumbers without clearing either, so it is meant for an empty window;
// the constructor calls it once.
void Td3dPalSelection::ReadPaletteList() {
  const TIniFile ini(GetExeFolder() + "d3dsettings.ini");
  ListView1->Items()->BeginUpdate();
  for (int32_t n = kFirstPalette; n < kFirstPalette + kMaxPalettes; ++n) {
    const std::string key = "MPR_PAL_" + std::to_string(n);
    // For n = 2 the keys are MPR_PAL_2_FILE and MPR_PAL_2_TYPE.
    const std::string file = ini.ReadString("MPRPalette", key + "_FILE", "");
    // The numbering must have no gap: with entries 2, 3 and 5 the list ends after 3. A missing
    // type only leaves the second column empty.
    if (file.empty()) break;
    TListItem* item = ListView1->Items()->Add();
    item->SetCaption(file);
    item->SubItems()->Add(ini.ReadString("MPRPalette", key + "_TYPE", ""));
    // Pushed once for each item added, which keeps both lists in step.
    FNumbers.push_back(n);
  }
  ListView1->Items()->EndUpdate();
}

void Td3dPalSelection::TakeSelection() {
  const int index = ListView1->ItemIndex();
  // ItemIndex is -1 without a selection; the window then stays open.
  if (index < 0 || static_cast<size_t>(index) >= FNumbers.size()) return;
  // The palette number goes out, not the list index: the first item, index 0, gives 2.
  if (FResult) *FResult = FNumbers[static_cast<size_t>(index)];
  Close();
}

void Td3dPalSelection::ListView1DblClick(TObject*) { TakeSelection(); }
void Td3dPalSelection::wColorBtn18Click(TObject*) { TakeSelection(); }
void Td3dPalSelection::wColorBtn16Click(TObject*) { Close(); }
void Td3dPalSelection::Label7Click(TObject*) { Close(); }

void Td3dPalSelection::Label6MouseDown(TObject*, TMouseButton, TShiftState, int, int) { DragToolWindow(this); }

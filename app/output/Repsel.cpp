/*
 * Builds a borderless tool window in code, with a title bar for dragging above a tree that fills
 * the rest. The tree gets no items here; a click on an item hands its Tag to ShowReport of the
 * parent report window, so the Tag must hold the report number. The destructor takes the window
 * out of its slot in ControlTable.
 */
#include "Repsel.h"

#include "DialogControls.h"
#include "DragToolWindow.h"
#include "FormTables.h"
#include "Reportviewer.h"
#include "RoundTopCorners.h"
#include "TElTree.h"
#include "TFont.h"
#include "TLabel.h"
#include "TNEWDATAFORM.h"
#include "ThemeColors.h"

namespace {
constexpr int SelectionSlot = 10;
}

TReportSelect::TReportSelect(TComponent* AOwner) : TForm(AOwner) {
  Name = "ReportSelect";
  SetBorderStyle(bsNone);
  SetFormStyle(fsStayOnTop);
  SetPopupMode(pmAuto);
  SetColor(DialogBackColor);
  SetBounds(0, 0, 300, 108);

  wBlendPaint1 = NewDialogControl<TwBlendPaint>(this, this, "wBlendPaint1", 0, 0, 300, 25);
  wBlendPaint1->SetAlign(alTop);
  wBlendPaint1->SetFillType(gCenter);
  wBlendPaint1->SetColor(DialogBackColor);
  wBlendPaint1->SetEndColor(DialogAccentColor);
  const auto label = [this](const char* Name, int Left, const std::string& Caption) {
    TLabel* l = NewDialogControl<TLabel>(this, wBlendPaint1, Name, Left, 6, 12, 13);
    l->SetTransparent(true);
    l->Font()->SetColor(clWhite);
    l->Font()->SetStyle(TFontStyles() << fsBold);
    l->SetCaption(Caption);
    return l;
  };
  Label6 = label("Label6", 12, "Befunde");
  SetTitleControl(Label6);
  // The toolbar closes the list; the "X" has no action of its own.
  Label7 = label("Label7", 280, "X");
  Label7->SetAnchors(akTop | akRight);

  ReportList = NewDialogControl<TElTree>(this, this, "ReportList", 0, 25, 300, 83);
  ReportList->SetAlign(alClient);
  ReportList->SetBorderStyle(bsNone);
  ReportList->SetColor(DialogBackColor);
  ReportList->Font()->SetColor(clWhite);
  ReportList->Font()->SetHeight(-13);
  ReportList->Font()->SetStyle(TFontStyles() << fsBold);
  ReportList->SetExpandOnDblClick(false);

  ReportList->OnClick = [this](TObject* S) { ReportListClick(S); };
  wBlendPaint1->OnMouseDown = [this](TObject* S, TMouseButton B, TShiftState Sh, int X, int Y) {
    wBlendPaint1MouseDown(S, B, Sh, X, Y);
  };
  // The label lies on the bar and gets presses itself, so it needs the bar's handler too; the copy
  // works only after the bar's handler is set.
  Label6->OnMouseDown = wBlendPaint1->OnMouseDown;

  if (NEWDATAFORM) NEWDATAFORM->SetFormAlpha(Handle(), 255);
  SetRoundedRegion();
}

TReportSelect::~TReportSelect() {
  // The slot is cleared only while it names this window, so another window entered there since
  // keeps its place.
  if (ControlTable[SelectionSlot] == this) ControlTable[SelectionSlot] = nullptr;
}

void TReportSelect::SetRoundedRegion() { RoundTopCorners(this); }

void TReportSelect::ReportListClick(TObject*) {
  // The cast gives null without a report window as parent, and the click then does nothing.
  auto* report = dynamic_cast<TREPORT_FORM*>(Parent());
  TElTreeItem* item = ReportList->Selected();
  if (report && item) report->ShowReport(int(item->Tag));
}

void TReportSelect::wBlendPaint1MouseDown(TObject*, TMouseButton, TShiftState, int, int) { DragToolWindow(this); }

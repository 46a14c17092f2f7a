/*
 * Builds a small window with a title strip, a progress gauge and a cancel button, which reaches
 * the print dialog only through ControlTable. The cancel button clears the dialog's FJobRunning
 * flag and leaves this window open, while the close label shuts the window without touching that
 * flag. The gauge is not moved here; it is driven from outside through GAU_COMPL.
 */
#include "Druckstatus.h"

#include "Blend.h"
#include "FormTables.h"
#include "Printf.h"
#include "QVLanguage.h"
#include "TFont.h"
#include "TLabel.h"
#include "TNEWDATAFORM.h"
#include "DragToolWindow.h"
#include "RoundTopCorners.h"
#include "ToolWindowFrame.h"
#include "wAnimate.h"
#include "wGauge.h"

TPrintStat::TPrintStat(TComponent* AOwner) : TForm(AOwner) {
  Name = "PrintStat";
  MakeToolWindow(this, 370, 136);
  Font()->SetName("MS Sans Serif");
  Font()->SetHeight(-11);
  if (NEWDATAFORM) NEWDATAFORM->SetFormAlpha(Handle(), 255);
  RoundTopCorners(this);

  wBlendPaint1 = MakeToolWindowTitle(this, 30, labCaption, Label1);
  labCaption->SetCaption(LanguageText(77, "Druck Status"));
  Label4 = MakeToolWindowLabel(this, this, "Label4", 16, 44, LanguageText(78, "Druck Fortschritt:"));
  Label4->Font()->SetStyle(TFontStyles() << fsBold);

  GAU_COMPL = new TwGauge(this);
  GAU_COMPL->Name = "GAU_COMPL";
  GAU_COMPL->SetParent(this);
  GAU_COMPL->SetBounds(16, 65, 337, 17);
  GAU_COMPL->SetBarColor(clWhite);
  GAU_COMPL->SetCaption("0%%");

  wColorBtn4 = MakeToolWindowButton(this, this, "wColorBtn4", 265, 95, 88, 26, LanguageText(79, "Abbrechen"));

  wColorBtn4->OnClick = [this](TObject* Sender) { wColorBtn4Click(Sender); };
  Label1->OnClick = [this](TObject* Sender) { Label1Click(Sender); };
  wBlendPaint1->OnMouseDown = [this](TObject* S, TMouseButton B, TShiftState Sh, int X, int Y) {
    wBlendPaint1MouseDown(S, B, Sh, X, Y);
  };
  // Copied only after the strip's handler is set; an earlier copy would be empty.
  labCaption->OnMouseDown = wBlendPaint1->OnMouseDown;
}

TPrintStat::~TPrintStat() {
  // Another window may have taken the slot by now, so only an entry that still points here is
  // cleared.
  if (ControlTable[kPrintStatusSlot] == this) ControlTable[kPrintStatusSlot] = nullptr;
}

void TPrintStat::wColorBtn4Click(TObject*) {
  // An empty slot casts to null, so without a dialog the click does nothing.
  if (auto* dialog = dynamic_cast<TPrintForm*>(ControlTable[kPrintDialogSlot])) dialog->FJobRunning = false;
}

void TPrintStat::Label1Click(TObject*) { Close(); }

void TPrintStat::wBlendPaint1MouseDown(TObject*, TMouseButton, TShiftState, int, int) { DragToolWindow(this); }

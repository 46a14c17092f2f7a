#pragma once
// The print status: the running job's progress as a gauge, and "Abbrechen", which
// cancels the job of the print dialog.
#include "Controls.h"
#include "TForm.h"

class TLabel;
class TwBlendPaint;
class TwColorBtn;
class TwGauge;

class TPrintStat : public TForm {
public:
  explicit TPrintStat(TComponent* AOwner);
  ~TPrintStat() override;

  // "Abbrechen": the print dialog's job stops before its next image.
  void wColorBtn4Click(TObject* Sender);
  // "X": closes the window; the job goes on.
  void Label1Click(TObject* Sender);
  void wBlendPaint1MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);

  TwBlendPaint* wBlendPaint1;
  TLabel* labCaption;
  TLabel* Label1;
  TLabel* Label4;
  TwGauge* GAU_COMPL;
  TwColorBtn* wColorBtn4;
};

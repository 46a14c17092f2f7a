#pragma once
// The report selection "Befunde": one title per report of the loaded patients, placed
// in the upper left corner of the report window that shows it. A click shows that report.
#include "Blend.h"
#include "TForm.h"

class TElTree;
class TLabel;

class TReportSelect : public TForm {
public:
  explicit TReportSelect(TComponent* AOwner);
  ~TReportSelect() override;

  TwBlendPaint* wBlendPaint1;
  TLabel* Label6;
  TLabel* Label7;
  TElTree* ReportList;

  // The rounded top corners of the tool windows, for the current size.
  void SetRoundedRegion();
  // Shows the report whose number the clicked item carries.
  void ReportListClick(TObject* Sender);
  void wBlendPaint1MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
};

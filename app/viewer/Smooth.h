#pragma once
// The smoothing window ("Smooth", ControlTable 14): the zoom percentage above which
// the viewports paint their images smoothed.
#include "TForm.h"

#include <string>

class TEdit;
class TLabel;
class TPanel;
class TwBlendPaint;
class TwColorBtn;

class TSmoothForm : public TForm {
public:
  explicit TSmoothForm(TComponent* AOwner);
  ~TSmoothForm() override;

  // "Speichern": SmoothOn from the edit, every visible viewport repainted, closed.
  void wColorBtn19Click(TObject* Sender);
  // "Abbrechen" and "X".
  void wColorBtn1Click(TObject* Sender);
  void Label6MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void w3DLabel4MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);

  // The leading decimal number of the text: blanks, an optional sign, digits with at
  // most one '.'; 0 when none is there. No exponent, no "inf" or "nan".
  static float ParseThreshold(const std::string& Text);

  TPanel* Panel1;
  TwBlendPaint* wBlendPaint1;
  TLabel* Label6;
  TLabel* Label7;
  TLabel* Label72;
  TEdit* edSmoothFak;
  TLabel* Label75;
  TwColorBtn* wColorBtn19;
  TwColorBtn* wColorBtn1;
};

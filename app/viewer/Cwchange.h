#pragma once
// The preset editor ("Werte ändern"): description, width and centre of one preset
// (its number in Tag). "Speichern" puts them into the preset window's row and writes
// all ten presets to qorbo.ini.
#include "TForm.h"

class TLabel;
class TPanel;
class TwBlendPaint;
class TwColorBtn;
class TwkEdit;

class TChangeCWFormSave : public TForm {
public:
  explicit TChangeCWFormSave(TComponent* AOwner);
  ~TChangeCWFormSave() override;

  // "Speichern". When the presets cannot be written the row keeps the new values for
  // this run, the editor stays open and a box shows why.
  void wColorBtn18Click(TObject* Sender);
  // "Abbrechen" and "X".
  void wColorBtn16Click(TObject* Sender);
  void Label6MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);

  TPanel* Panel1;
  TwBlendPaint* wBlendPaint1;
  TLabel* Label6;
  TLabel* Label4;
  TLabel* Label1;
  TLabel* Label2;
  TLabel* Label3;
  TwkEdit* ed_CWDesc;
  TwkEdit* ed_CWCenter;  // the width: it stands under "Window:"
  TwkEdit* ed_CWLevel;   // the centre
  TwColorBtn* wColorBtn16;
  TwColorBtn* wColorBtn18;
};

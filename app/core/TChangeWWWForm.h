#pragma once
// The web-portal settings window. Its load and save steps are empty: the portal
// settings are edited on the settings dialog's web-portal tab.
#include "Blend.h"
#include "TForm.h"
#include "TLabel.h"
#include "wAnimate.h"

class TChangeWWWForm : public TForm {
public:
  explicit TChangeWWWForm(TComponent* AOwner);

  void FormShow(TObject* Sender);
  // "Speichern": saves nothing and closes.
  void wColorBtn4Click(TObject* Sender);
  // "Abbrechen" and "X": close.
  void wColorBtn1Click(TObject* Sender);
  void Label8Click(TObject* Sender);
  // Title strip and title: moves the window, translucent meanwhile.
  void Label7MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);

  TwBlendPaint* wBlendPaint1;
  TLabel* Label7;
  TLabel* Label8;
  TwColorBtn* wColorBtn1;
  TwColorBtn* wColorBtn4;

private:
  void LoadSettings() {}
  void SaveSettings() {}
};

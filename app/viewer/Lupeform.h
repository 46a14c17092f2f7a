#pragma once
// The magnifier window ("Lupe", ControlTable 12): the magnifier's enlargement and the
// size of its square. A panel in the accent colour marks each chosen value.
#include "TForm.h"

#include <cstdint>

class TLabel;
class TPanel;
class TSpeedButton;
class TwBlendPaint;

class TChangeMagGlasForm : public TForm {
public:
  explicit TChangeMagGlasForm(TComponent* AOwner);
  ~TChangeMagGlasForm() override;

  // "2x" and "4x".
  void SpeedButton3Click(TObject* Sender);
  void SpeedButton5Click(TObject* Sender);
  // The squares of 100, 150, 200 and 250 pixels.
  void SpeedButton1Click(TObject* Sender);
  void SpeedButton2Click(TObject* Sender);
  void SpeedButton4Click(TObject* Sender);
  void SpeedButton6Click(TObject* Sender);
  void Label3Click(TObject* Sender);
  void Label6MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void w3DLabel4MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);

  TPanel* Panel1;
  TwBlendPaint* wBlendPaint1;
  TLabel* Label6;
  TLabel* Label3;
  TLabel* Label1;
  TPanel* PAN_2x;
  TSpeedButton* SpeedButton3;
  TPanel* PAN_4x;
  TSpeedButton* SpeedButton5;
  TPanel* ZoomBorderPanel;
  TLabel* Label2;
  TPanel* PAN_100;
  TSpeedButton* SpeedButton1;
  TPanel* PAN_150;
  TSpeedButton* SpeedButton2;
  TPanel* PAN_200;
  TSpeedButton* SpeedButton4;
  TPanel* PAN_250;
  TSpeedButton* SpeedButton6;

private:
  void ChooseFactor(float Factor, TPanel* Chosen);
  void ChooseSize(int32_t Size, TPanel* Chosen);
};
